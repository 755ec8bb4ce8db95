/*
 * Exercises the recent-capture log as a value: entries are added or edited in memory, written with
 * encode() and read back with parse(). Several tests compare whole texts, so key order, omitted
 * keys and number forms are part of what is fixed here. The later tests turn to reading, where
 * damaged input costs single entries or fields instead of raising an error. The last test holds
 * the direct reader and writer against the Json-based fromJson() and toJson(), so a change to one
 * path must be made in the other as well.
 */
#include "data/auto_bill/capture_log.h"

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::auto_bill;

namespace {

// Derives each value it sets from n, so one number identifies an entry: entry(7) has fingerprint
// "fp7", time 7 and draft 7. The remaining fields keep their defaults, which lets a test set only
// what it is about.
RecentCaptureEntry entry(int n)
{
    RecentCaptureEntry e;
    e.fingerprint = QStringLiteral("fp%1").arg(n);
    e.crossChannelFingerprint = QStringLiteral("xc%1").arg(n);
    e.capturedAtMs = n;
    e.draftId = n;
    return e;
}

} // namespace

TEST(RecentCaptureLogTest, CapsAtSixtyDroppingTheOldest)
{
    RecentCaptureLog log;
    // One entry more than the cap: entry 1 has to go, and entries 2 to 61 are the sixty that
    // remain.
    for (int i = 1; i <= 61; ++i)
        log.add(entry(i));
    // Read back through the text, so the cap and the oldest-first order are checked on what would
    // be stored.
    const RecentCaptureLog read = RecentCaptureLog::parse(log.encode());
    ASSERT_EQ(read.entries().size(), 60);
    EXPECT_EQ(read.entries().first().capturedAtMs, 2);
    EXPECT_EQ(read.entries().last().capturedAtMs, 61);
}

TEST(RecentCaptureLogTest, BindingCaptureIdsToDrafts)
{
    RecentCaptureLog log;
    RecentCaptureEntry first = entry(7);
    first.captureId = QStringLiteral("c1");
    log.add(first);
    // The entry already has its own id c1, so the further id joins the merged list, without its
    // blanks.
    EXPECT_TRUE(log.bindCaptureIdToDraft(QStringLiteral(" c2 "), 7));
    EXPECT_EQ(log.entries().at(0).mergedCaptureIds, QStringList{QStringLiteral("c2")});
    const QString once = log.encode();
    // A merged id given again, the entry's own id and a blank one each return false and must leave
    // the encoded text as it was.
    EXPECT_FALSE(log.bindCaptureIdToDraft(QStringLiteral("c2"), 7));
    EXPECT_FALSE(log.bindCaptureIdToDraft(QStringLiteral("c1"), 7));
    EXPECT_FALSE(log.bindCaptureIdToDraft(QStringLiteral("  "), 7));
    EXPECT_EQ(log.encode(), once);

    // No entry holds draft 8, so binding creates one. Its two fingerprints are made from the id,
    // as "cid:c3", and its time is 0.
    EXPECT_TRUE(log.bindCaptureIdToDraft(QStringLiteral("c3"), 8));
    const QString text = log.encode();
    // Cuts off the first entry, up to its closing brace, so that only the added one is compared.
    EXPECT_EQ(text.mid(text.indexOf(QLatin1Char('}')) + 1),
              QStringLiteral(R"(,{"fp":"cid:c3","xc":"cid:c3","cid":"c3","at":0,"did":8}])"));
}

TEST(RecentCaptureLogTest, WritesKeysInOrderAndUndoneOnlyWhenTrue)
{
    RecentCaptureEntry e = entry(1);
    // Without a draft id the "did" key must be missing from the text, not written as null.
    e.draftId.reset();
    e.channel = QStringLiteral("notification");
    e.recordId = QStringLiteral("r1");
    e.sourceApp = QStringLiteral("微信");
    // Zero is a set value and is written as "rt":0; only an absent type leaves its key out.
    e.recordType = 0;
    e.moneyMinor = BigInt(2500);
    e.netMinor = BigInt(2400);
    e.merchant = QStringLiteral("星巴克");
    RecentCaptureLog log;
    log.add(e);
    const QString plain = QStringLiteral(
        R"([{"fp":"fp1","xc":"xc1","ch":"notification","at":1,"rid":"r1","app":"微信","rt":0,"mm":"2500","nm":"2400","mer":"星巴克"}])");
    EXPECT_EQ(log.encode(), plain);
    // The first call changes the entry; the second finds it already undone and reports no change.
    EXPECT_TRUE(log.markUndone(QStringLiteral("r1")));
    EXPECT_FALSE(log.markUndone(QStringLiteral("r1")));
    EXPECT_TRUE(log.encode().endsWith(QStringLiteral(R"("mer":"星巴克","undone":true}])")));
    EXPECT_EQ(RecentCaptureLog::parse(log.encode()).entries().at(0), log.entries().at(0));
}

TEST(RecentCaptureLogTest, LenientReading)
{
    struct Case {
        const char* text;
        int entries;
    };
    // An entry needs "fp", "xc" and a numeric "at". In the fourth text only the first of four
    // items has them: the second lacks "xc", the third has its time as a string, and the last is a
    // bare number.
    const Case cases[] = {
        {"", 0},
        {"not json", 0},
        {R"({"fp":"a","xc":"b","at":1})", 0},
        {R"([{"fp":"a","xc":"b","at":1},{"fp":"a","at":1},{"fp":"a","xc":"b","at":"1"},7])", 1},
        // A wrongly typed optional key drops that entry alone.
        {R"([{"fp":"a","xc":"b","at":1,"rid":5},{"fp":"c","xc":"d","at":2,"did":"x"},{"fp":"e","xc":"f","at":3}])", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RecentCaptureLog::parse(QString::fromUtf8(c.text)).entries().size(), c.entries) << c.text;

    // Amounts are more lenient than the optional keys above: a number in "mm" or a text that is no
    // integer in "nm" reads as absent and the entry stays. Blank and non-string ids leave the
    // list, and only a real true sets undone.
    const RecentCaptureEntry read =
        RecentCaptureLog::parse(
            QStringLiteral(R"([{"fp":"a","xc":"b","at":1,"mm":2500,"nm":"x","cids":[" c1 ","",3],"undone":"yes"}])"))
            .entries()
            .at(0);
    EXPECT_EQ(read.moneyMinor, std::nullopt);
    EXPECT_EQ(read.netMinor, std::nullopt);
    EXPECT_EQ(read.mergedCaptureIds, QStringList{QStringLiteral("c1")});
    EXPECT_FALSE(read.undone);
}

// The log is read as JSON events and written as text directly; both must
// agree with the decoded document read entry by entry (fromJson) and with
// the compact dump of toJson(), which this table checks them against.
TEST(RecentCaptureLogTest, ReadingAndWritingAgreeWithTheDecodedDocument)
{
    const char* const documents[] = {
        R"([{"fp":"a","xc":"b","at":1,"ch":"notification","cid":"c1","cids":["c2"," c3 ",""],"rid":"r","did":4,"app":"微信","rt":1,"mm":"2500","nm":"2400","mer":"星巴克","undone":true}])",
        // Later members replace earlier ones; null reads as absent.
        R"([{"fp":"a","xc":"b","at":1,"rid":"r1","rid":null,"did":"x","did":3,"cids":["c1"],"cids":"c2"}])",
        R"([{"fp":"a","xc":"b","at":1,"cids":["c1"],"cids":[["c2"],{"c":"c3"},"c4",5]}])",
        // Unknown members of every kind, nested entries that are no entries.
        R"([{"fp":"a","xc":"b","at":18446744073709551615,"x":{"fp":"z","at":2},"y":[{"fp":"q"}],"did":-2}])",
        R"([[{"fp":"a","xc":"b","at":1}],{"fp":"c","xc":"d","at":2,"rt":1.0},{"fp":"e","xc":"f","at":-3,"mer":"\u661f\"q\""}])",
        R"([{"fp":"a","xc":"b","at":1,"did":18446744073709551615},{"fp":"a","xc":"b","at":1.5},{"xc":"b","at":1}])",
        R"({"entries":[{"fp":"a","xc":"b","at":1}]})",
        R"([{"fp":"a","xc":"b","at":1}] trailing)",
        R"([{"fp":"a","xc":"b","at":1},])",
        "7",
        "[]",
        // Beside the log's own compact form: blanks, every escape, numbers
        // of other forms, nested values.
        " [ {\"fp\" : \"a\", \"xc\":\"b\",\"at\":1} ] \n",
        R"([{"fp":"\u0061\u00e9\u4e2d\/\"\\\b\f\n\r\t","xc":"\ud83d\ude00","at":1,"mer":"\u0000"}])",
        R"([{"fp":"a","xc":"b","at":1,"ch":"\ud800"}])",
        R"([{"fp":"a","xc":"b","at":-0,"did":1234567890123456789,"rt":1}])",
        R"([{"fp":"a","xc":"b","at":1,"rt":01}])",
        R"([{"fp":"a","xc":"b","at":-0,"did":123456789012345678,"rt":-12}])",
        R"([{"fp":"a","xc":"b","at":1e3},{"fp":"a","xc":"b","at":12,"x":nul}])",
        R"([{"fp":"a","xc":"b","at":1,"undone":true,"mm":"12","nm":"-3"},{},{"fp":"é€😀","xc":"b","at":2,"x":[]}])",
        "[{\"fp\":\"a\tb\",\"xc\":\"b\",\"at\":1}]",
        "[{\"fp\":\"\xc0\x80\",\"xc\":\"\xed\xa0\x80\",\"at\":1},{\"fp\":\"\xf4\x90\x80\x80\",\"xc\":\"b\",\"at\":1}]",
    };
    // The expected entries are computed from the same document, so a new row in the table needs no
    // result of its own.
    for (const char* document : documents) {
        SCOPED_TRACE(document);
        QList<RecentCaptureEntry> expected;
        // The log arrives as text: any bytes that are no UTF-8 were replaced.
        const Json decoded = Json::parse(QString::fromUtf8(document).toStdString(), nullptr, false);
        // Broken JSON and a top level that is no array both expect an empty list.
        if (!decoded.is_discarded() && decoded.is_array())
            for (const Json& item : decoded)
                if (std::optional<RecentCaptureEntry> e = RecentCaptureEntry::fromJson(item))
                    expected.append(*e);
        EXPECT_EQ(RecentCaptureLog::parse(QString::fromUtf8(document)).entries(), expected);
    }

    RecentCaptureLog log;
    // Strings that strain the escaping: quotes and backslashes, control characters, a character
    // outside the basic plane, a lone surrogate and a null string.
    const QString texts[] = {QStringLiteral("plain"),
                             QStringLiteral("引号\"与\\反斜杠"),
                             QStringLiteral("\b\f\n\r\t\x01\x1f\x7f"),
                             QStringLiteral("表情😀"),
                             QString(QChar(0xD800)) + QStringLiteral("孤立代理"),
                             QString()};
    for (const QString& text : texts) {
        // Sets all the optional fields, with a negative time; the entry(8) added after it leaves
        // most of them out, so both shapes are written side by side.
        RecentCaptureEntry e = entry(-7);
        e.fingerprint = text;
        e.crossChannelFingerprint = text;
        e.channel = text;
        e.captureId = text;
        e.mergedCaptureIds = QStringList{text, QStringLiteral("c2")};
        e.recordId = text;
        e.sourceApp = text;
        e.recordType = 2;
        // The product is -123456789000000000000, beyond 64 bits, so an amount squeezed through
        // qint64 would show.
        e.moneyMinor = BigInt(-123456789) * BigInt(1000000000000LL);
        e.netMinor = BigInt(0);
        e.merchant = text;
        e.undone = true;
        log.add(e);
        log.add(entry(8));
    }
    // Six rounds add at most twelve entries, well under the cap, so none is dropped before the
    // comparison.
    Json all = Json::array();
    for (const RecentCaptureEntry& e : log.entries())
        all.push_back(e.toJson());
    EXPECT_EQ(log.encode(), jsontext::dump(all));
    EXPECT_EQ(RecentCaptureLog().encode(), QStringLiteral("[]"));
}

} // namespace zm::test
