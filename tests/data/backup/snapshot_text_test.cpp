/*
 * Holds the text scanner and the table index built on it to the results of nlohmann's strict
 * parser. Fixed cases come first, then seeded random damage to one document, and both parsers must
 * give the same verdict. The middle tests index a snapshot text and compare its rows, failure
 * messages, typed validation and canonical sync text with what the decoded document yields. The
 * last test covers lone surrogate escapes, which nlohmann refuses, so there the reference is our
 * own writer: text that is written, scanned, decoded and written again must keep its bytes.
 */
#include "data/archive/snapshot_text.h"

#include "core/canonical_json.h"
#include "domain/backup/zorvel_manifest.h"
#include "domain/sync/sync_digest.h"
#include "support/failure_expect.h"

#include <gtest/gtest.h>

#include <random>

namespace zm::backup {
namespace {

using jsontext::Json;

bool scannerAccepts(const std::string& text)
{
    return archive::scanStrictJson(text.data(), qsizetype(text.size()), nullptr).has_value();
}

bool nlohmannAccepts(const std::string& text)
{
    // With exceptions off, a syntax error or an overflowing number comes back as a discarded
    // value, so a refusal is a plain false here. The iterator pair carries NUL bytes along, as the
    // scanner's length does.
    return !Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false).is_discarded();
}

TEST(SnapshotTextTest, AcceptsExactlyWhatTheStrictParserAccepts)
{
    // The text is a std::string because several cases hold a NUL byte, at which a plain C string
    // would end.
    struct Case {
        std::string text;
        bool json;
    };
    // Built by count and character: a literal such as "{}\0x" turned into a std::string would stop
    // at its NUL, and the case would test just "{}".
    const std::string nul(1, '\0');
    // Among the numbers, an integer beyond 64 bits is still accepted, since it falls back to a
    // double: 18446744073709551616 is 2^64. Underflow is accepted too (1e-400), while a value past
    // the largest double is refused, whether written 1e309 or as 1 followed by 400 zeros. In
    // strings, control characters below 0x20 must be escaped, but 0x7f may stand raw. The refused
    // UTF-8 covers cut sequences, overlong forms (C0 AF), surrogates (ED A0 80) and code points
    // above U+10FFFF (F4 90 80 80).
    const std::vector<Case> cases{
        // values and white space
        {"{}", true},
        {" \t\r\n[ ] \n", true},
        {"0", true},
        {"\"x\"", true},
        {"true", true},
        {"null", true},
        {"", false},
        {"   ", false},
        {"{} {}", false},
        {"{},", false},
        {"\f{}", false},
        {"{\"a\":1,}", false},
        {"[1,]", false},
        {"[,1]", false},
        {"{\"a\" 1}", false},
        {"{1:1}", false},
        {"{\"a\":1 \"b\":2}", false},
        {"[1 2]", false},
        {"[}", false},
        {"{]", false},
        {"tru", false},
        {"truex", false},
        {"nul", false},
        {"NaN", false},
        {"[Infinity]", false},
        // a NUL byte outside a string ends the input
        {"{}" + nul + "garbage", true},
        {"[1]  " + nul, true},
        {"12" + nul + "3", true},
        {"[1" + nul + "]", false},
        {nul + "{}", false},
        {"\"a" + nul + "\"", false},
        // numbers
        {"-0", true},
        {"[0.5,-1.25e-3,1E+9,2e9]", true},
        {"9223372036854775807", true},
        {"18446744073709551616", true},
        {"-9223372036854775809", true},
        {"1e308", true},
        {"1e-400", true},
        {"1e309", false},
        {"-1e400", false},
        {"1" + std::string(400, '0'), false},
        {"-", false},
        {"+1", false},
        {"01", false},
        {"-01", false},
        {".5", false},
        {"1.", false},
        {"1.e5", false},
        {"1e", false},
        {"1e+", false},
        {"0x1F", false},
        {"[1.5.3]", false},
        // strings and escapes
        {"\"\\\" \\\\ \\/ \\b \\f \\n \\r \\t\"", true},
        {"\"\\u0000 \\u00e9 \\uFFFF\"", true},
        {"\"\\ud83d\\ude00\"", true},
        {"\"\\ud800\"", false},
        {"\"\\ud800x\"", false},
        {"\"\\ud800\\u0041\"", false},
        {"\"\\udc00\"", false},
        {"\"\\u12\"", false},
        {"\"\\u12G4\"", false},
        {"\"\\x\"", false},
        {"\"\\'\"", false},
        {"\"tab\there\"", false},
        {"\"line\nbreak\"", false},
        {"\"\x7f\"", true},
        {"\"abc", false},
        {"\"abc\\", false},
        // UTF-8 inside strings
        {"\"\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF\"", true},
        {"\"\xC3\"", false},
        {"\"\xC0\xAF\"", false},
        {"\"\xC1\xBF\"", false},
        {"\"\xE0\x9F\x80\"", false},
        {"\"\xED\xA0\x80\"", false},
        {"\"\xF0\x8F\xBF\xBF\"", false},
        {"\"\xF4\x90\x80\x80\"", false},
        {"\"\xF5\x80\x80\x80\"", false},
        {"\"\xFF\"", false},
        {"\"\x80\"", false},
        {"[\"\xE4\xB8\"]", false},
        // outside strings no byte above ASCII is JSON; a byte-order mark is refused
        {"[\xC3\xA9]", false},
        {"\xEF\xBB\xBF{}", false},
        // nesting without a limit
        {std::string(5000, '[') + std::string(5000, ']'), true},
        {std::string(5000, '[') + std::string(4999, ']'), false},
    };
    for (const Case& c : cases) {
        // The scanner must match the table in each case, including the one with the byte-order
        // mark.
        EXPECT_EQ(scannerAccepts(c.text), c.json) << c.text;
        // The byte-order mark is the one deliberate difference.
        if (c.text.rfind("\xEF\xBB\xBF", 0) != 0) {
            // nlohmann skips a leading byte-order mark and would accept the "{}" after it, so that
            // case is left out of this half. The rfind call with position 0 tests for a prefix.
            EXPECT_EQ(nlohmannAccepts(c.text), c.json) << c.text;
        }
    }
}

TEST(SnapshotTextTest, AgreesWithTheStrictParserOnDamagedDocuments)
{
    // The document mixes raw multi-byte text, escapes, a surrogate pair, nesting and several
    // number forms, so that a random edit can hit each of these.
    const std::string document =
        "{\"account_book\":[{\"id\":1,\"name\":\"默认账本\",\"x\":null}],\"record\":[{\"record_id\":\"a\\u00e9\","
        "\"money_minor\":-12,\"rate\":1.5e-3,\"ok\":true,\"list\":[1,[2,{\"k\":\"\\ud83d\\ude00\"}]]}],\"tag\":[]}";
    // If the undamaged document were refused, the comparison below would start from a text that is
    // already broken.
    ASSERT_TRUE(scannerAccepts(document));
    // Bytes that matter to a JSON reader, the first bytes of UTF-8
    // sequences and a NUL among them.
    const std::string alphabet =
        std::string("{}[]:,\"\\/ \t\n0123456789-+.eEtrufalsn\x01\x7f\xC3\xA9\xE4\xED\xF0\xFF") + std::string(1, '\0');
    // A fixed seed makes each run produce the same texts, so a failure can be repeated. The output
    // of std::mt19937 is set by the standard, and taking remainders directly avoids the
    // distributions, whose results may differ between libraries.
    std::mt19937 random(20240305);
    int accepted = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string text = document;
        const int edits = 1 + int(random() % 3);
        for (int e = 0; e < edits; ++e) {
            // The position may equal the size, which is valid for an insertion at the end but not
            // for erasing or overwriting. Those two branches therefore check it and leave the text
            // as it is in that case.
            const size_t at = random() % (text.size() + 1);
            // The byte is drawn even when the edit turns out to be a deletion, so each edit uses
            // three random numbers. Neither the alphabet nor the document holds 0xEF, so no
            // damaged text can begin with a byte-order mark, on which the two parsers differ.
            const char byte = alphabet[random() % alphabet.size()];
            switch (random() % 3) {
            case 0: text.insert(at, 1, byte); break;
            case 1:
                if (at < text.size())
                    text.erase(at, 1);
                break;
            default:
                if (at < text.size())
                    text[at] = byte;
                break;
            }
        }
        const bool ours = scannerAccepts(text);
        // A mismatch ends the test at once and prints the damaged text, which is enough to turn it
        // into a fixed case above.
        ASSERT_EQ(ours, nlohmannAccepts(text)) << text;
        accepted += ours ? 1 : 0;
    }
    // Both outcomes were met often.
    EXPECT_GT(accepted, 1000);
    // With the line before, this asks that between 5 and 95 percent of the 20000 texts are
    // accepted. Agreement would mean little if nearly all of them fell on one side.
    EXPECT_LT(accepted, 19000);
}

TEST(SnapshotTextTest, IndexesTheTablesAsADecodedDocumentHoldsThem)
{
    // A repeated key counts with its last value; an escaped key is the same
    // key; null is an empty table; other members are ignored.
    const QByteArray text(
        "{\"tag\":[{\"tag_id\":1}],\"other\":[1,2,3],\"re\\u0063ord\":[{\"record_id\":\"a\"},{\"record_id\":\"b\"}],"
        "\"tag\":[{\"tag_id\":2},{\"tag_id\":3,\"n\":[{},[]]}],\"note\":null}");
    const archive::SnapshotTables tables = archive::SnapshotTables::index(text);
    const Json decoded = Json::parse(text.toStdString());
    EXPECT_EQ(tables.rowCount(QStringLiteral("record")), 2);
    // The first tag array has one row and the second has two, so a count of 2 shows that the later
    // value replaced the earlier one; joined arrays would give 3.
    EXPECT_EQ(tables.rowCount(QStringLiteral("tag")), 2);
    EXPECT_EQ(tables.rowCount(QStringLiteral("note")), 0);
    // The value of other is a real array of numbers, yet it yields no rows and no failure, because
    // rows are checked only for the known tables.
    EXPECT_EQ(tables.rowCount(QStringLiteral("other")), 0);
    EXPECT_EQ(tables["record"], decoded["record"]);
    EXPECT_EQ(tables["tag"], decoded["tag"]);
    EXPECT_EQ(tables["note"], Json::array());
    EXPECT_EQ(tables["other"], Json::array());
    const Json all = tables.toJson();
    // The result has a member for each of the 22 tables, though the text names just three of them.
    // The first is account_book, which the text does not mention at all.
    ASSERT_EQ(all.size(), 22u);
    EXPECT_EQ(all.begin().key(), "account_book");
    EXPECT_EQ(all["tag"][1], (Json{{"tag_id", 3}, {"n", Json::array({Json::object(), Json::array()})}}));

    // A null message marks a text that must be indexed without a failure.
    struct Case {
        const char* text;
        const char* message;
    };
    // Damaged syntax is reported as such, and a sound text is then judged by its top level, its
    // tables and their rows. In the case with tag before record both are wrong, but the failure
    // names record, which comes first in table order. With a repeated tag, a bad first value does
    // no harm once a good one follows, and a good first value does not help a bad last one.
    const std::vector<Case> cases{
        {"{\"record\":[{}]", "备份数据库 JSON 内容损坏"},
        {"\xEF\xBB\xBF{}", "备份数据库 JSON 内容损坏"},
        {"[{}]", "备份数据库 JSON 顶层结构必须为对象"},
        {"\"record\"", "备份数据库 JSON 顶层结构必须为对象"},
        {"{\"tag\":{}}", "备份表 tag 格式必须为数组"},
        {"{\"tag\":[{},1]}", "备份表 tag 行记录必须为对象"},
        // in document order, whatever the order of the text
        {"{\"tag\":[1],\"record\":7}", "备份表 record 格式必须为数组"},
        // the last value decides
        {"{\"tag\":[1],\"tag\":[]}", nullptr},
        {"{\"tag\":[],\"tag\":[1]}", "备份表 tag 行记录必须为对象"},
    };
    for (const Case& c : cases) {
        if (!c.message) {
            EXPECT_NO_THROW(archive::SnapshotTables::index(QByteArray(c.text))) << c.text;
            continue;
        }
        test::expectFailure([&] { archive::SnapshotTables::index(QByteArray(c.text)); }, FailureCode::corruptData,
                            QString::fromUtf8(c.message));
    }
}

TEST(SnapshotTextTest, TypedValidationOverTheTextEqualsTheDecodedDocuments)
{
    // The manifest counts one row in each of two tables, so the document below with two
    // account_book rows and no record disagrees with it on both.
    ZorvelManifest manifest;
    manifest.tableCounts = {{QStringLiteral("account_book"), 1}, {QStringLiteral("record"), 1}};
    // In the document with the keys out of order, id is first 7 and then -0, and the last value is
    // what account_book_id 0 refers to. The amount -9007199254740993 is one past 2^53 in size, so
    // it would lose its last digit if it went through a double. The string "}" inside x would
    // mislead a reader that only counts braces.
    const std::vector<std::string> documents{
        "{\"account_book\":[{\"id\":\" 42 \",\"name\":\"a\"}],\"record\":[{\"record_id\":\"r\",\"type\":1,"
        "\"money_minor\":\"12\",\"record_time\":5,\"account_book_id\":42}],"
        "\"currency\":[{\"code\":\" cny \",\"name\":\"人民币\"}]}",
        // the first bad column in key order
        "{\"account_book\":[{\"id\":1}],\"record\":[{\"money_minor\":1.5,\"record_id\":\"r\",\"type\":\"x\"}]}",
        // counts against the manifest
        "{\"account_book\":[{\"id\":1},{\"id\":2}]}",
        // the seed invariants
        "{\"account_book\":[{\"id\":1}],\"record\":[{\"record_id\":\"r\",\"type\":1,\"money_minor\":\"1\","
        "\"record_time\":5,\"account_book_id\":1}]}",
        // keys out of order, given twice or escaped, unknown keys holding
        // nested values, white space, nulls, booleans as 0 and 1, number forms
        "{ \"account_book\" : [ { \"name\" : \"b\\u00e9\\n\" , \"id\" : 7 , \"x\" : [ {\"y\":\"}\"} , [ ] ] , "
        "\"id\" : -0 , \"sort\" : null } ],\"record\":[{\"record_id\":\"r\\\"1\",\"type\":1,\"money_minor\":"
        "-9007199254740993,\"record_time\":123456789012345678,\"account_book_id\":0,\"exclude_budget\":1,"
        "\"exclude_ex_in\":0,\"re\\u006dark\":\"\\ud83d\\ude00\",\"discount_minor\":\"-12\"}],"
        "\"currency\":[{\"code\":\"CNY\",\"rate_to_anchor\":1.5e0,\"enable\":true}]}",
        // numbers a column refuses: too large, fractional, as a string of a fraction
        "{\"account_book\":[{\"id\":18446744073709551615}]}",
        "{\"account_book\":[{\"id\":1.0}]}",
        "{\"account_book\":[{\"id\":1,\"sort\":{\"a\":1}}]}",
        "{\"account_book\":[{\"id\":1,\"name\":12}]}",
        "{\"account_book\":[{\"id\":1}],\"record\":[{\"record_id\":\"r\",\"type\":1,\"money_minor\":\"1.5\","
        "\"record_time\":5,\"account_book_id\":1,\"exclude_budget\":2}]}",
    };
    for (const std::string& text : documents) {
        const Json decoded = Json::parse(text);
        const archive::SnapshotTables tables = archive::SnapshotTables::index(QByteArray::fromStdString(text));
        // Each document runs four ways, with seed on and off and with and without the manifest,
        // since a document may pass one combination and fail another.
        for (const bool seed : {true, false}) {
            for (const ZorvelManifest* m : std::vector<const ZorvelManifest*>{&manifest, nullptr}) {
                // A run that fails leaves its rows empty and sets the message, and a run that
                // succeeds does the opposite. Comparing both pairs therefore covers the outcome,
                // the rows and which failure was met first.
                std::optional<archive::ValidatedDatabaseRows> expected, actual;
                QString expectedFailure, actualFailure;
                try {
                    expected = archive::parseAndValidateAll22Tables(decoded, m, seed);
                } catch (const Failure& f) {
                    expectedFailure = f.message();
                }
                try {
                    actual = archive::parseAndValidateAll22Tables(tables, m, seed);
                } catch (const Failure& f) {
                    actualFailure = f.message();
                }
                EXPECT_EQ(actual, expected) << text;
                EXPECT_EQ(actualFailure, expectedFailure) << text;
            }
        }
    }
}

// Our writer escapes a surrogate that is not part of a pair as \uxxxx; such
// a text is read back to the same code units, while raw bytes of a
// surrogate, which the writer never writes, stay refused.
TEST(SnapshotTextTest, CanonicalSyncTextRowByRowEqualsTheDecodedDocuments)
{
    // Tables out of order, repeated, null, absent and unknown; rows with
    // nested values, numbers of every kind, escapes and a lone surrogate
    // of our writer: the digest's text must not move by one byte.
    QByteArray lone;
    // The writer adds the quotes itself, which is why the result can be spliced in below directly
    // as the value of remark.
    jsontext::appendCanonicalString(lone, QStringLiteral("备注") + QChar(0xd800));
    // The integers are the smallest signed and the largest unsigned 64-bit value. The last tag
    // array repeats tag_id within one row, so the rule of the last value is needed at both levels.
    const QByteArray text = QByteArray("{\"currency\":[{\"code\":\"USD\",\"rate\":7.1}],\"other\":[1],"
                                       "\"re\\u0063ord\":[{\"record_id\":\"b\",\"money_minor\":-9223372036854775808,"
                                       "\"remark\":")
        + lone
        + QByteArray(",\"rel_info\":{\"z\":[{},[]],\"a\":null}},{\"record_id\":\"a\",\"x\":2.5e-3,"
                     "\"y\":18446744073709551615,\"s\":\"\\u00e9\\n\\/\\\"\"}],"
                     "\"tag\":[{\"tag_id\":1}],\"note\":null,\"tag\":[{\"tag_id\":2,\"tag_id\":3}]}");
    const archive::SnapshotTables tables = archive::SnapshotTables::index(text);
    // The left side works from the indexed text and the right side from the fully decoded tables.
    // Their text feeds the digest, so a single differing byte would make equal data look changed.
    EXPECT_EQ(tables.canonicalSyncTablesText(), sync::canonicalSyncTablesText(tables.toJson()));
    // With no table present, the two must also agree on how empty tables are written.
    const archive::SnapshotTables empty = archive::SnapshotTables::index(QByteArray("{}"));
    EXPECT_EQ(empty.canonicalSyncTablesText(), sync::canonicalSyncTablesText(empty.toJson()));
}

TEST(SnapshotTextTest, LoneSurrogateEscapesOfOurWriterReadBackToTheSameText)
{
    auto scans = [](const std::string& text) {
        return archive::scanStrictJson(text.data(), qsizetype(text.size()), nullptr, archive::LoneSurrogates::accepted)
            .has_value();
    };
    const QChar high(0xd800), low(0xdc00), otherHigh(0xdbff);
    // The order matters: a low surrogate before a high one is not a pair, and neither are two high
    // ones. In the sixth text an escaped control character follows the surrogate and must not be
    // taken as its second half. The seventh has a true pair followed by a lone one, d83d de00
    // d800.
    const std::vector<QString> texts{
        QString(high),
        QString(low),
        QString(low) + high,
        QString(high) + high,
        QStringLiteral("ab") + high + QStringLiteral("cd"),
        QStringLiteral("x") + otherHigh + QChar(0x01) + QStringLiteral("y"),
        QString::fromUcs4(U"\U0001F600") + high,
        QStringLiteral("备注") + low + QStringLiteral("\"\\"),
    };
    for (const QString& text : texts) {
        QByteArray written;
        jsontext::appendCanonicalString(written, text);
        const std::string json = written.toStdString();
        ASSERT_TRUE(scans(json)) << json;
        EXPECT_FALSE(scannerAccepts(json)) << json; // nlohmann's strict form refuses it
        // The decoded string holds a lone surrogate in generalized UTF-8, so U+D800 becomes the
        // three bytes ED A0 80. The conversions below check this in both directions.
        const Json decoded = archive::decodeScannedJson(json.data(), json.data() + json.size());
        ASSERT_TRUE(decoded.is_string()) << json;
        EXPECT_EQ(jsontext::fromGeneralizedUtf8(decoded.get<std::string>()), text) << json;
        EXPECT_EQ(jsontext::toGeneralizedUtf8(text).toStdString(), decoded.get<std::string>()) << json;
        // Written again, byte for byte.
        EXPECT_EQ(jsontext::canonicalJson(decoded), written) << json;
    }
    // An escaped pair is one character, as everywhere.
    const std::string pair = "\"\\ud83d\\ude00\"";
    EXPECT_EQ(archive::decodeScannedJson(pair.data(), pair.data() + pair.size()), Json::parse(pair));

    // Even when lone surrogates are accepted, they must come as complete escapes. Refused are the
    // raw bytes ED A0 80, an escape with three digits, one followed by a cut escape, and one with
    // a digit that is not hexadecimal.
    for (const std::string& refused : {std::string("\"\xED\xA0\x80\""), std::string("\"\\ud80\""),
                                       std::string("\"\\ud800\\u12\""), std::string("\"\\udc0g\"")})
        EXPECT_FALSE(scans(refused)) << refused;

    // Without lone surrogates the decoder gives what nlohmann gives.
    const std::string document =
        "{\"a\":[1,-0,2.5e-3,18446744073709551616,-9223372036854775808,true,false,null],\"b\":{\"c\":[{},[]],"
        "\"d\":\"\\u00e9\\n\\/\\\"\"},\"a\":\"last\",\"e\" : [ \"x\" , { } ] }";
    ASSERT_TRUE(scans(document));
    EXPECT_EQ(archive::decodeScannedJson(document.data(), document.data() + document.size()), Json::parse(document));

    // The index decodes only the rows that hold such an escape on its own.
    const QByteArray snapshot = QByteArray("{\"remark\":[{\"id\":1,\"content\":\"a\"},{\"id\":2,\"content\":")
        + jsontext::canonicalJson(Json(jsontext::toGeneralizedUtf8(texts[4]).toStdString())) + "}]}";
    const archive::SnapshotTables tables = archive::SnapshotTables::index(snapshot);
    // Table 13 is remark and rows count from 0. This row has no surrogate escape, and the next one
    // holds "ab", U+D800 and "cd".
    EXPECT_EQ(tables.row(13, 0), (Json{{"id", 1}, {"content", "a"}}));
    EXPECT_EQ(jsontext::fromGeneralizedUtf8(tables.row(13, 1)["content"].get<std::string>()), texts[4]);
}

} // namespace
} // namespace zm::backup
