/*
 * Checks the descriptive fields drawn from a payment text: merchant, account hints, category and
 * time. The merchant reader takes the first account hint as an argument, so hints are extracted
 * before it. The time reader takes the moment of capture as its reference, fills in missing date
 * parts from it and returns it unchanged when the text gives no usable date. Expected times are
 * built with localMs, so a row reads as local calendar time, and one test pins a zone with
 * daylight saving.
 */
#include "domain/auto_bill/noise_gates.h"
#include "domain/auto_bill/payment_details.h"
#include "sample_text.h"
#include "support/local_time.h"

#include <gtest/gtest.h>

using namespace zm;
using namespace zm::auto_bill;
using zm::test::localMs;
using zm::test::sampleText;

namespace {

const char* const kCmbMessage = "【招商银行】您账户1234于12月25日10:30在星巴克消费人民币35.00元，余额1,000.00元。";

// Runs the readers in the order the merchant needs: the lines and the first account hint come from
// the same body, and the source app is passed to both the hint and the merchant reader.
QString merchantOf(const char* text, const char* sourceApp = "自动识别")
{
    const QString body = sampleText(text);
    const QString app = QString::fromUtf8(sourceApp);
    return extractMerchant(body, paymentTextLines(body), extractAccountHints(body, app).accountHint1, app);
}

// A null pointer becomes nullopt and not an empty string, so a table can tell a missing hint from
// an empty one.
std::optional<QString> opt(const char* s) { return s ? std::optional<QString>(QString::fromUtf8(s)) : std::nullopt; }

} // namespace

TEST(PaymentDetailsTest, BankMessageFields)
{
    const QString body = QString::fromUtf8(kCmbMessage);
    EXPECT_EQ(merchantOf(kCmbMessage, "短信"), QStringLiteral("星巴克"));
    EXPECT_EQ(extractAccountHints(body, QStringLiteral("短信")).accountHint1, QStringLiteral("招商银行(1234)"));
    // The text's 10:30 lies ninety minutes after the reference, which is close enough to keep this
    // year's date.
    EXPECT_EQ(extractDateTimeMs(body, localMs(2026, 12, 25, 9, 0)), localMs(2026, 12, 25, 10, 30));
    EXPECT_EQ(inferCategoryKeyword(QStringLiteral("星巴克"), body, false), QStringLiteral("餐饮"));
}

TEST(PaymentDetailsTest, AccountHints)
{
    struct Case {
        const char* text;
        const char* sourceApp;
        const char* hint1;
        const char* hint2;
    };
    // With no account named, the source app supplies one: 微信 gives 微信零钱 and 支付宝 gives 支付宝, but 花呗
    // in the text takes precedence. A bracketed sender is joined with the card tail, also for a
    // bank named only as 某某农信. The tail of a pickup code is no account, so both hints stay unset.
    const Case cases[] = {
        {"您尾号5678的储蓄卡向尾号1234转出500.00元", "短信", "尾号5678", "1234"},
        {"支付方式：零钱", "微信", "微信零钱", nullptr},
        {"付款成功 12.00", "微信", "微信零钱", nullptr},
        {"付款成功 12.00", "支付宝", "支付宝", nullptr},
        {"花呗 付款成功 12.00", "支付宝", "花呗", nullptr},
        {"【工商银行】尾号为 8888 的卡消费", "短信", "工商银行(8888)", nullptr},
        {"【某某农信】您尾号6666的卡入账", "短信", "某某农信(6666)", nullptr},
        {"工商银行储蓄卡(4321)消费 5 元", "自动识别", "工商银行储蓄卡(4321)", nullptr},
        {"取件码尾号1234，请取件", "自动识别", nullptr, nullptr},
        {"零钱提现至招商银行(1234)", "微信", "微信零钱", "招商银行(1234"},
        {"付款方式：招商银行信用卡(1234)，金额 5", "自动识别", "招商银行信用卡(1234)", nullptr},
    };
    for (const auto& c : cases) {
        const auto hints = extractAccountHints(sampleText(c.text), QString::fromUtf8(c.sourceApp));
        EXPECT_EQ(hints.accountHint1, opt(c.hint1)) << c.text;
        EXPECT_EQ(hints.accountHint2, opt(c.hint2)) << c.text;
    }
}

TEST(PaymentDetailsTest, Merchants)
{
    EXPECT_EQ(merchantOf("转账成功/向房东转账100.00元"), QStringLiteral("转账给房东"));
    EXPECT_EQ(merchantOf("收款方：全家便利店/付款成功"), QStringLiteral("全家便利店"));
    // A labelled value that is itself a generic title is passed over, and the search goes on to
    // 麦当劳.
    EXPECT_EQ(merchantOf("商户名称：微信支付/麦当劳"), QStringLiteral("麦当劳"));
    EXPECT_EQ(merchantOf("微信支付/付款成功/盒马鲜生 ¥ 56.00"), QStringLiteral("盒马鲜生"));
    EXPECT_EQ(merchantOf("【建设银行】/奈雪的茶 实付 18.00元"), QStringLiteral("奈雪的茶"));

    const QString fifty = QString(50, QChar(0x5e97));
    // A merchant taken from a plain line is cut to 40 characters, while a labelled one keeps all
    // 50. The temporary string behind c_str() lives until the end of the full expression, so the
    // pointer stays valid during the call.
    EXPECT_EQ(merchantOf(("微信支付/" + fifty.toStdString()).c_str()), fifty.left(40));
    EXPECT_EQ(merchantOf(("商户名称：" + fifty.toStdString()).c_str()), fifty);

    // Each line is an amount, time, account, title or balance and must not be mistaken for a shop.
    // QString() also compares equal to an empty string, so null and empty are not told apart.
    for (const char* line : {"¥ 28.50", "USD 12.00", "支付时间 2024-01-01", "招商银行信用卡", "微信支付",
                             "交易提醒 - 动账通知", "您尾号1234的信用卡消费", "余额 100.00元"})
        EXPECT_EQ(merchantOf(line), QString()) << line;
    // Joined together, such lines must not let one of them through as a fallback.
    EXPECT_EQ(merchantOf("¥ 28.50/USD 12.00/支付时间 2024-01-01/招商银行信用卡/微信支付/交易提醒 - 动账通知"),
              QString());
    // The source app's own name is no merchant, but "短信" is never compared.
    EXPECT_EQ(merchantOf("云闪付/付款成功", "云闪付"), QString());
}

TEST(PaymentDetailsTest, GenericTitles)
{
    // Titles are trimmed first, and an empty one counts as generic. A title followed by a status
    // is generic too, but 微信支付：星巴克 is not, since its second half is a name.
    for (const char* t :
         {"微信支付", " 交易提醒 ", "微信支付：付款成功", "交易提醒 - 动账通知", "支付宝积分", "", "收款方全称"})
        EXPECT_TRUE(isGenericTitleOrStatus(QString::fromUtf8(t))) << t;
    for (const char* t : {"星巴克", "微信支付：星巴克", "全家便利店"})
        EXPECT_FALSE(isGenericTitleOrStatus(QString::fromUtf8(t))) << t;
    EXPECT_TRUE(isBankCardNarrativeWithoutMerchant(QStringLiteral("您有一笔35.00元的支出")));
    EXPECT_TRUE(isBankCardNarrativeWithoutMerchant(QStringLiteral("尊敬的客户，您的储蓄卡入账")));
    EXPECT_FALSE(isBankCardNarrativeWithoutMerchant(QStringLiteral("星巴克")));
}

TEST(PaymentDetailsTest, CategoryKeyword)
{
    // Either source is enough: here the merchant is empty and the body decides, while the
    // following calls give a merchant and no body.
    EXPECT_EQ(inferCategoryKeyword(QString(), QStringLiteral("代发工资"), true), QStringLiteral("工资"));
    EXPECT_EQ(inferCategoryKeyword(QStringLiteral("瑞幸咖啡"), QString(), false), QStringLiteral("餐饮"));
    EXPECT_EQ(inferCategoryKeyword(QStringLiteral("滴滴出行"), QString(), false), QStringLiteral("交通"));
    EXPECT_EQ(inferCategoryKeyword(QStringLiteral("中国移动"), QString(), false), QStringLiteral("话费"));
    // No keyword: the last lexicon candidate, the group's parent.
    EXPECT_EQ(inferCategoryKeyword(QStringLiteral("优衣库"), QString(), false), QStringLiteral("购物"));
    EXPECT_EQ(inferCategoryKeyword(QStringLiteral("年终奖金"), QString(), true), QStringLiteral("奖金"));
    EXPECT_FALSE(inferCategoryKeyword(QStringLiteral("某某"), QStringLiteral("付款 5 元"), false).has_value());
}

TEST(PaymentDetailsTest, PaymentTimes)
{
    struct Case {
        const char* text;
        qint64 reference;
        qint64 expected;
    };
    const qint64 april = localMs(2026, 4, 15, 12, 0);
    const qint64 february = localMs(2023, 2, 15, 12, 0);
    // Missing parts come from the reference, and a date too far ahead moves back: 25日 seen on 5
    // March is 25 February. 31日 seen in mid-April becomes 31 March, but seen on 1 May it finds no
    // 31 April and yields the reference. 16日 08:00 is only twenty hours ahead and stays.
    // Out-of-range days, hours or seconds give the reference, yet month 13 with a year rolls into
    // January, and 13月05日 keeps just its day.
    const Case cases[] = {
        {"31日 10:30", april, localMs(2026, 3, 31, 10, 30)},
        {"29日 10:30", february, localMs(2023, 1, 29, 10, 30)},
        {"32日 10:30", april, april},
        {"10日 24:00", april, april},
        {"10日 10时05分 08秒", april, localMs(2026, 4, 10, 10, 5, 8)},
        {"10日 10:05:60", april, april},
        {"2024-13-05 10:30", april, localMs(2025, 1, 5, 10, 30)},
        {"2024年3月5日 8时5分6秒", april, localMs(2024, 3, 5, 8, 5, 6)},
        {"交易时间 03-05 10:30:15", april, localMs(2026, 3, 5, 10, 30, 15)},
        {"13月05日 10:30", april, localMs(2026, 4, 5, 10, 30)},
        {"无时间", april, april},
        // A payment text reports the past.
        {"12月31日23:50", localMs(2027, 1, 1, 0, 5), localMs(2026, 12, 31, 23, 50)},
        {"25日 10:30", localMs(2026, 3, 5, 9, 0), localMs(2026, 2, 25, 10, 30)},
        {"12月25日10:30", localMs(2026, 12, 25, 9, 0), localMs(2026, 12, 25, 10, 30)},
        {"16日 08:00", localMs(2026, 4, 15, 12, 0), localMs(2026, 4, 16, 8, 0)},
        {"31日 10:30", localMs(2026, 5, 1, 9, 0), localMs(2026, 5, 1, 9, 0)},
        {"2月29日 10:00", localMs(2025, 1, 10, 9, 0), localMs(2024, 2, 29, 10, 0)},
        {"2月29日 10:00", localMs(2024, 1, 10, 9, 0), localMs(2023, 12, 29, 10, 0)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(extractDateTimeMs(sampleText(c.text), c.reference), c.expected) << c.text;
}

// A date without a clock time is that day: at the time of the capture when
// it is the capture's own day, else at 12:00; a month-day more than a day
// ahead of the capture is last year's. Text without a date stays the capture.
TEST(PaymentDetailsTest, ADateWithoutAClockTimeGivesThatDay)
{
    struct Case {
        const char* text;
        qint64 reference;
        qint64 expected;
    };
    const qint64 dec30 = localMs(2026, 12, 30, 19, 0);
    const qint64 dec28Morning = localMs(2026, 12, 28, 8, 15);
    // Noon on 29 December is sixteen hours after the capture on the 28th and stays in 2026,
    // whereas the 31st seen on the morning of the 28th goes back to 2025. Unlike with a clock
    // time, 13月05日 gives the capture here. 3日内 is a span and the order number is no date, so
    // neither moves the time.
    const Case cases[] = {
        {"【招商银行】您尾号1234的储蓄卡于12月28日消费人民币35.50元，余额1,000.00元。", dec30,
         localMs(2026, 12, 28, 12, 0)},
        {"您尾号1234的储蓄卡于12月28日消费人民币35.50元", dec28Morning, dec28Morning},
        {"交易日期：2026年12月28日 付款 35.50 元", dec30, localMs(2026, 12, 28, 12, 0)},
        {"交易日期 2026-12-05 付款 35.50 元", dec30, localMs(2026, 12, 5, 12, 0)},
        {"交易日期 2026.12.05", dec30, localMs(2026, 12, 5, 12, 0)},
        {"于12月29日消费", localMs(2026, 12, 28, 20, 0), localMs(2026, 12, 29, 12, 0)},
        {"于12月31日消费", localMs(2027, 1, 1, 0, 5), localMs(2026, 12, 31, 12, 0)},
        {"于12月31日消费", dec28Morning, localMs(2025, 12, 31, 12, 0)},
        {"2月29日消费", localMs(2025, 3, 1, 9, 0), localMs(2025, 3, 1, 9, 0)},
        {"2月30日消费", dec30, dec30},
        {"2026年2月30日消费", dec30, dec30},
        {"13月05日消费", dec30, dec30},
        // A clock time still wins; no date at all stays the capture.
        {"于12月28日 09:41消费", dec30, localMs(2026, 12, 28, 9, 41)},
        {"预计3日内到账", dec30, dec30},
        {"订单号20261228123456", dec30, dec30},
    };
    for (const auto& c : cases)
        EXPECT_EQ(extractDateTimeMs(sampleText(c.text), c.reference), c.expected) << c.text;
}

TEST(PaymentDetailsTest, PaymentTimesInAZoneWithDaylightSaving)
{
    // The zone is pinned before the first localMs call, because expected and actual values must
    // both be computed in it.
    test::ScopedTimeZone pin("America/New_York");
    EXPECT_EQ(extractDateTimeMs(QStringLiteral("12月31日23:50"), localMs(2027, 1, 1, 0, 5)),
              localMs(2026, 12, 31, 23, 50));
    // The day after clocks move forward: the time before the change keeps its offset.
    EXPECT_EQ(extractDateTimeMs(QStringLiteral("8日 01:30"), localMs(2026, 3, 9, 10, 0)), localMs(2026, 3, 8, 1, 30));
    EXPECT_EQ(extractDateTimeMs(QStringLiteral("8日 03:30"), localMs(2026, 3, 9, 10, 0)), localMs(2026, 3, 8, 3, 30));
    // Two hours on the clock are one hour elapsed, since 02:00 to 03:00 is skipped that day. In a
    // zone without the change this would be 7200 seconds, so the line also proves that the pin
    // took effect.
    EXPECT_EQ(localMs(2026, 3, 8, 3, 30) - localMs(2026, 3, 8, 1, 30), 3600 * 1000);
    // A full date needs nothing from the reference, so zero will do.
    EXPECT_EQ(extractDateTimeMs(QStringLiteral("2026-11-01 12:00"), 0), localMs(2026, 11, 1, 12, 0));
}
