/*
 * Pins down the canonical digest of tables and attachments, and the check that tells an untouched
 * seed from user data. The digest is compared with fixed vectors and then, on random tables, with
 * a Python script that builds the same JSON text and hashes it, so escaping, key order and path
 * order must agree byte for byte. The seed check starts from seedTables and applies one change per
 * case. The Python comparison needs python3 on the search path.
 */
#include "domain/sync/sync_digest.h"

#include "support/failure_expect.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zm::sync {
namespace {

// Entries end up in key order whatever order they are written in, and a repeated key keeps its
// last value.
QMap<QString, QString> att(std::initializer_list<std::pair<QString, QString>> entries)
{
    QMap<QString, QString> out;
    for (const auto& [k, v] : entries)
        out.insert(k, v);
    return out;
}

TEST(SyncDigestTest, KnownVectorsGiveTheirDigests)
{
    // Tables that are absent still appear in the hashed text as empty lists, as in the Python
    // script below, so this is not the hash of an empty object.
    const Json empty = Json::object();
    EXPECT_EQ(computeCanonicalSyncDataSha256({}, empty),
              QStringLiteral("b52df9dc6c4de5d364e5983bff832da9e895cdadad2d5589d58c11bc6fc49649"));
    // The bare name gets the attachments/ prefix, and the checksum is trimmed and lowered before
    // it is hashed.
    EXPECT_EQ(
        computeCanonicalSyncDataSha256(
            att({{QStringLiteral("a.jpg"), QStringLiteral(" ") + QString(64, QLatin1Char('A')) + QStringLiteral(" ")}}),
            empty),
        QStringLiteral("72d05dd0f17cb7762b491e4803b7b885f8f4651ebabacc5612dad2b4fdb49346"));

    Json book = Json::object();
    book["id"] = 1;
    // Mixes what JSON must escape (a control character, a tab, a quote) with what must stay as it
    // is (the slash and the Chinese text). Escaping either of the latter would change the digest.
    book["name"] = "日常/账本\u0001\t\"";
    book["sort"] = -3;
    book["is_hide"] = false;
    book["extra_info"] = nullptr;
    Json books = Json::object();
    books["account_book"] = Json::array({book});
    EXPECT_EQ(computeCanonicalSyncDataSha256({}, books),
              QStringLiteral("aa6a55807de912f184caa43e08a9a274d7790334165156d8e0b1a06b8d068c2c"));

    // A lone surrogate travels in the three-byte form and is escaped.
    Json lone = Json::object();
    lone["id"] = 1;
    // The literal is split before the b because b is a hex digit and would otherwise be read as
    // part of the escape \x80.
    lone["name"] = std::string("a\xED\xA0\x80"
                               "b\x7F/\xC3\xA9");
    Json loneTables = Json::object();
    loneTables["account_book"] = Json::array({lone});
    EXPECT_EQ(computeCanonicalSyncDataSha256({}, loneTables),
              QStringLiteral("03cd270434d6c63f93cf81aa4dd07fbb5accf0ef07693760e0efd7c4a169182e"));

    Json r1 = Json::object();
    r1["record_id"] = "r1";
    // One amount is text and the other a number, and they differ by one at 2^53. Text must stay
    // quoted and the number must keep all its digits; going through a double could lose the
    // difference.
    r1["money_minor"] = "9007199254740992";
    Json r2 = Json::object();
    r2["record_id"] = "r2";
    r2["money_minor"] = 9007199254740991LL;
    Json records = Json::object();
    records["record"] = Json::array({r1, r2});
    // The list holds a number where a row would be expected, and the digest still has to come out.
    records["not_a_table"] = Json::array({1});
    EXPECT_EQ(computeCanonicalSyncDataSha256(
                  att({{QStringLiteral("attachments/b.jpg"), QString(64, QLatin1Char('B'))},
                       {QStringLiteral("a.jpg"), QStringLiteral(" ") + QString(64, QLatin1Char('a'))}}),
                  records),
              QStringLiteral("47881075768295bd7465c970c49c71c55e3f65d1cfc5f405c1c880a95ba03337"));

    // U+1F600 is a surrogate pair (0xD83D…), sorting before U+FF5E.
    const auto emoji = att({{QStringLiteral("～.jpg"), QString(64, QLatin1Char('1'))},
                            {QStringLiteral("😀.jpg"), QString(64, QLatin1Char('2'))}});
    // By code point U+FF5E would come first, and sorting the UTF-8 bytes gives that same order. By
    // UTF-16 units 0xD83D is less than 0xFF5E, so the emoji leads. The prefix of the text shows
    // the order directly, where a digest would just differ.
    EXPECT_TRUE(canonicalSyncAttachmentsText(emoji).startsWith("{\"attachments/\xF0\x9F\x98\x80.jpg\""));
    EXPECT_EQ(computeCanonicalSyncDataSha256(emoji, empty),
              QStringLiteral("c14768cca4096242d1bd11890ee14eca207fbd7eb4aa176a87661bd97b5bd57e"));
}

TEST(SyncDigestTest, AMalformedChecksumOrPathFailsTheDigest)
{
    // One value is a digit short; the other has the right length but ends in g, which is not a hex
    // digit.
    for (const QString& bad : {QString(63, QLatin1Char('a')), QString(63, QLatin1Char('a')) + QStringLiteral("g")}) {
        SCOPED_TRACE(bad.toStdString());
        // The message shows the path with its prefix, though the entry was given as a.jpg.
        test::expectFailure(
            [&] {
                computeCanonicalSyncDataSha256(att({{QStringLiteral("a.jpg"), bad}}), Json::object());
            },
            FailureCode::validation, QStringLiteral("附件摘要格式无效：attachments/a.jpg"));
    }
    // The prefix is added first and does not hide the traversal. A bad path is corruptData, while
    // a bad checksum is a validation failure.
    EXPECT_FAILURE(computeCanonicalSyncDataSha256(att({{QStringLiteral("../a.jpg"), QString(64, QLatin1Char('a'))}}),
                                                  Json::object()),
                   corruptData, "拒绝包含路径穿越的 ZIP 条目：attachments/../a.jpg");
    // Two spellings of one path: one key, the later (in map order) wins.
    EXPECT_EQ(canonicalSyncAttachmentsText(att({{QStringLiteral("a.jpg"), QString(64, QLatin1Char('1'))},
                                                {QStringLiteral("attachments/a.jpg"), QString(64, QLatin1Char('2'))}})),
              QByteArray("{\"attachments/a.jpg\":\"") + QByteArray(64, '2') + "\"}");
}

// Random text without unpaired surrogates: ASCII with controls, CJK, emoji.
QString randomText(QRandomGenerator& random)
{
    // The emoji takes two places in this string, a high and a low surrogate, so an index can land
    // on either half.
    static const QString pool =
        QStringLiteral("aZ09 /\\\"\t\n\r\b\f\u0001\u001f\u007f\u00e9\u4e2d\u6587\uff5e\U0001F600");
    QString out;
    const int length = random.bounded(0, 12);
    for (int i = 0; i < length; ++i) {
        const int at = random.bounded(0, static_cast<int>(pool.size()));
        // Landing on the low half adds nothing, and landing on the high half adds both, so no half
        // is left alone. The result can therefore be shorter than length, or longer by the added
        // halves.
        if (pool[at].isLowSurrogate())
            continue;
        out += pool[at];
        if (pool[at].isHighSurrogate())
            out += pool[at + 1];
    }
    return out;
}

Json randomValue(QRandomGenerator& random)
{
    // The upper bound is exclusive: 0 to 4 come out, and both 3 and 4 end in the default, which
    // makes text twice as likely as any other kind.
    switch (random.bounded(0, 5)) {
    case 0: return Json(nullptr);
    case 1: return Json(random.bounded(0, 2) == 1);
    case 2:
        // A shift of 1 to 62 clears the top bit, so the value fits a signed 64-bit integer and can
        // be negated without overflow. The varying shift gives small numbers too: after 62 just 0
        // to 3 are left.
        return Json(static_cast<qint64>(random.generate64() >> random.bounded(1, 63))
                    * (random.bounded(0, 2) ? 1 : -1));
    default: return Json(randomText(random).toStdString());
    }
}

// Each case goes to the script as one line of JSON and comes back as one line of hex; the digests
// computed here are collected in the same order.
TEST(SyncDigestTest, PythonJsonDumpsOfRandomTablesGivesTheSameDigest)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The table order comes from the argument, not from the input, and a table missing in the
    // input becomes an empty list. Row columns are not sorted and keep the order they arrive in.
    // Encoding the paths as big-endian UTF-16 makes Python sort by code unit, as the C++ side
    // does.
    const QString script = QStringLiteral(R"(
import hashlib, json, sys
names = sys.argv[1].split(",")
for line in sys.stdin:
    case = json.loads(line)
    tables = {n: case["tables"].get(n, []) for n in names}
    attachments = {}
    for k, v in case["attachments"].items():
        attachments[k if k.startswith("attachments/") else "attachments/" + k] = v.strip().lower()
    attachments = dict(sorted(attachments.items(), key=lambda kv: kv[0].encode("utf-16-be")))
    text = json.dumps({"tables": tables, "attachments": attachments}, ensure_ascii=False, separators=(",", ":"))
    print(hashlib.sha256(text.encode("utf-8")).hexdigest())
)");
    // A fixed seed makes a failing case come back on the next run.
    QRandomGenerator random(20261219);
    QByteArray input;
    QStringList expected;
    for (int n = 0; n < 60; ++n) {
        Json tables = Json::object();
        for (const QString& name : syncTableNames()) {
            // About two of three tables are left out, which exercises the filling in of empty
            // lists.
            if (random.bounded(0, 3) != 0)
                continue;
            Json rows = Json::array();
            for (int r = random.bounded(0, 4); r > 0; --r) {
                Json row = Json::object();
                // Random names can repeat within a row; the later value then overwrites the
                // earlier one, and the row has fewer columns.
                for (int c = random.bounded(1, 6); c > 0; --c)
                    row[(QStringLiteral("c") + randomText(random)).toStdString()] = randomValue(random);
                rows.push_back(row);
            }
            tables[name.toStdString()] = rows;
        }
        QMap<QString, QString> attachments;
        Json attachmentJson = Json::object();
        for (int a = random.bounded(0, 4); a > 0; --a) {
            // Separators are removed so that the text stays a single file name. The p keeps the
            // name from being empty and from starting with attachments/, so the prefix is added on
            // both sides.
            QString path = QStringLiteral("p") + randomText(random).remove(QLatin1Char('/')).remove(QLatin1Char('\\'))
                + QStringLiteral(".jpg");
            path.remove(QChar(u'\0'));
            QString digest;
            // The 22 characters are the hex digits in both cases, so lowering the checksum matters
            // in nearly every attachment.
            for (int i = 0; i < 64; ++i)
                digest += QLatin1Char("0123456789abcdefABCDEF"[random.bounded(0, 22)]);
            attachments.insert(path, QStringLiteral(" ") + digest);
        }
        // Copied from the finished map, so both sides get the same entries even if a path came up
        // twice, as p.jpg does for two empty texts.
        for (auto it = attachments.cbegin(); it != attachments.cend(); ++it)
            attachmentJson[it.key().toStdString()] = it.value().toStdString();
        Json line = Json::object();
        line["tables"] = tables;
        line["attachments"] = attachmentJson;
        // Line breaks inside strings are escaped by dump, so the added one is the only one and the
        // script can read case by case.
        input += QByteArray::fromStdString(line.dump()) + '\n';
        expected << computeCanonicalSyncDataSha256(attachments, tables);
    }
    QStringList names;
    for (const QString& name : syncTableNames())
        names << name;
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), script, names.join(QLatin1Char(','))});
    ASSERT_TRUE(python.waitForStarted());
    python.write(input);
    // The script reads until its input ends; without this it would wait for more lines and the
    // wait below would time out.
    python.closeWriteChannel();
    ASSERT_TRUE(python.waitForFinished(60000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QStringList got =
        QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Comparing whole lists also catches a missing or extra line of output.
    EXPECT_EQ(got, expected);
}

// The seed of a new installation: one book, the 16 categories, CNY.
Json seedTables()
{
    static const char* const names[16] = {"餐饮", "购物", "交通",   "娱乐", "零食", "日用品", "生活居家", "话费",
                                          "运动", "医疗", "发红包", "捐款", "工资", "零花钱", "奖金",     "收红包"};
    Json book = {{"id", 1},     {"name", "日常账本"}, {"type", 1},        {"cover", ""},          {"sort", 1},
                 {"status", 0}, {"start_day", 1},     {"display_way", 0}, {"extra_info", nullptr}};
    Json categories = Json::array();
    // Ids count from 1 and sort from 0. The first 12 names get type 0, and the four from index 12
    // on get type 1. The order of the names therefore matters: moving one changes its id, its sort
    // and perhaps its type.
    for (int i = 0; i < 16; ++i)
        categories.push_back({{"id", i + 1},
                              {"name", names[i]},
                              {"type", i < 12 ? 0 : 1},
                              {"sort", i},
                              {"parent_cat_id", -1},
                              {"account_book_id", 1},
                              {"is_hide", false},
                              {"icon", ""},
                              {"color_fill", nullptr},
                              {"extra_info", ""}});
    Json tables = Json::object();
    tables["account_book"] = Json::array({book});
    tables["record"] = Json::array();
    tables["record_category"] = categories;
    tables["currency"] = Json::array({{{"code", "CNY"}, {"rate", "1"}}});
    return tables;
}

TEST(SyncDigestTest, OnlyTheUntouchedSeedIsFresh)
{
    EXPECT_TRUE(isFreshSeedSnapshot(seedTables(), 0));
    // Missing tables count as untouched, so having no data at all is fresh.
    EXPECT_TRUE(isFreshSeedSnapshot(Json::object(), 0));
    // The defaults describe the common case, no attachments and not fresh, so the cases that stay
    // fresh have to say so.
    struct Case {
        const char* what;
        std::function<void(Json&)> change;
        qint64 attachments = 0;
        bool fresh = false;
    };
    // A missing column or a null is_hide reads as the default, and 0 is as good as false. Text is
    // not converted: type "0" and id "1" are changes.
    const std::vector<Case> cases{
        {"renamed book", [](Json& t) { t["account_book"][0]["name"] = "家庭"; }},
        {"hidden category", [](Json& t) { t["record_category"][3]["is_hide"] = true; }},
        {"category is_hide 1", [](Json& t) { t["record_category"][3]["is_hide"] = 1; }},
        {"category is_hide 0", [](Json& t) { t["record_category"][3]["is_hide"] = 0; }, 0, true},
        {"category is_hide null", [](Json& t) { t["record_category"][3]["is_hide"] = nullptr; }, 0, true},
        {"category defaults",
         [](Json& t) {
             // Index 2 has sort 2 in the seed, so the default for a missing sort follows the
             // position in the list and is not a plain 0.
             t["record_category"][2].erase("sort");
             t["record_category"][2].erase("icon");
         },
         0, true},
        {"category type as text", [](Json& t) { t["record_category"][0]["type"] = "0"; }},
        {"17th category",
         [](Json& t) {
             t["record_category"].push_back({{"id", 17}, {"name", "x"}, {"type", 0}});
         }},
        {"second currency",
         [](Json& t) {
             t["currency"].push_back({{"code", "USD"}});
         }},
        {"other currency", [](Json& t) { t["currency"][0]["code"] = "USD"; }},
        {"one record",
         [](Json& t) {
             t["record"].push_back({{"record_id", "r"}});
         }},
        {"one tag",
         [](Json& t) {
             t["tag"] = Json::array({{{"tag_id", "t"}}});
         }},
        {"one referenced image", [](Json&) {}, 1},
        {"book extra text", [](Json& t) { t["account_book"][0]["extra_info"] = "{}"; }},
        {"book id as text", [](Json& t) { t["account_book"][0]["id"] = "1"; }},
        {"book columns by default", [](Json& t) { t["account_book"][0] = Json::object(); }, 0, true},
        {"no category list", [](Json& t) { t.erase("record_category"); }, 0, true},
        {"empty category list with the book", [](Json& t) { t["record_category"] = Json::array(); }},
        {"empty categories without a book",
         [](Json& t) {
             // An empty category list is accepted here because the book list is empty too. With
             // the seed book in place the same empty list means that the categories were deleted,
             // while a list that is missing altogether stays fresh.
             t["record_category"] = Json::array();
             t["account_book"] = Json::array();
         },
         0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each case, because the change edits the tables in place.
        Json tables = seedTables();
        c.change(tables);
        EXPECT_EQ(isFreshSeedSnapshot(tables, c.attachments), c.fresh);
    }
}

} // namespace
} // namespace zm::sync
