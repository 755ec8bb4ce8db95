#include "data/auto_bill/capture_log.h"

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::auto_bill;

namespace {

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
    for (int i = 1; i <= 61; ++i)
        log.add(entry(i));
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
    EXPECT_TRUE(log.bindCaptureIdToDraft(QStringLiteral(" c2 "), 7));
    EXPECT_EQ(log.entries().at(0).mergedCaptureIds, QStringList{QStringLiteral("c2")});
    const QString once = log.encode();
    EXPECT_FALSE(log.bindCaptureIdToDraft(QStringLiteral("c2"), 7));
    EXPECT_FALSE(log.bindCaptureIdToDraft(QStringLiteral("c1"), 7));
    EXPECT_FALSE(log.bindCaptureIdToDraft(QStringLiteral("  "), 7));
    EXPECT_EQ(log.encode(), once);

    EXPECT_TRUE(log.bindCaptureIdToDraft(QStringLiteral("c3"), 8));
    const QString text = log.encode();
    EXPECT_EQ(text.mid(text.indexOf(QLatin1Char('}')) + 1),
              QStringLiteral(R"(,{"fp":"cid:c3","xc":"cid:c3","cid":"c3","at":0,"did":8}])"));
}

TEST(RecentCaptureLogTest, WritesKeysInOrderAndUndoneOnlyWhenTrue)
{
    RecentCaptureEntry e = entry(1);
    e.draftId.reset();
    e.channel = QStringLiteral("notification");
    e.recordId = QStringLiteral("r1");
    e.sourceApp = QStringLiteral("微信");
    e.recordType = 0;
    e.moneyMinor = BigInt(2500);
    e.netMinor = BigInt(2400);
    e.merchant = QStringLiteral("星巴克");
    RecentCaptureLog log;
    log.add(e);
    const QString plain = QStringLiteral(
        R"([{"fp":"fp1","xc":"xc1","ch":"notification","at":1,"rid":"r1","app":"微信","rt":0,"mm":"2500","nm":"2400","mer":"星巴克"}])");
    EXPECT_EQ(log.encode(), plain);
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

} // namespace zm::test
