// The text-to-candidate rules over the layouts they read: receipts, bill
// lists, payment detail pages and colloquial lines, with their dates, noise
// lines, titles and category names. TZ is Asia/Shanghai (the test runner).
#include "domain/recognition/ocr_bill_rules.h"

#include "support/local_time.h"

#include <gtest/gtest.h>

using namespace zm;
using namespace zm::recognition;
using zm::test::localMs;

namespace {

// The fixed "now" for these tests. A candidate whose text yields no date gets exactly this time,
// so expecting it in a table means that no date was found.
const qint64 kOcrNow = localMs(2024, 6, 1, 9, 30);

QString ocrLines(std::initializer_list<const char*> parts)
{
    QStringList out;
    for (const char* p : parts)
        out << QString::fromUtf8(p);
    return out.join(u'\n');
}

// Takes the year from "now", as month-day dates carry none. Passing another "now" therefore moves
// both the year and the fallback time.
QList<OcrBillCandidate> ocrParse(const QString& text, qint64 now = kOcrNow)
{
    return parseOcrBillCandidates(text, QDateTime::fromMSecsSinceEpoch(now).date().year(), now);
}

// Units are hundredths, so 5000 stands for ¥50.00.
Money ocrCny(qint64 units) { return Money(units, QStringLiteral("CNY")); }

// One expected candidate. In type, 0 is money spent and 1 is money received. The optional fields
// mean "must be absent" when empty, and the last two default to that so that most rows can leave
// them out.
struct OcrExpected {
    int index;
    int type;
    qint64 units;
    const char* title;
    const char* remark;
    std::optional<const char*> categoryHint;
    qint64 time;
    std::optional<const char*> assetHint = std::nullopt;
    std::optional<const char*> currency = std::nullopt;
};

void expectOcrCandidate(const OcrBillCandidate& c, const OcrExpected& e)
{
    EXPECT_EQ(c.index, e.index);
    EXPECT_EQ(c.type, e.type);
    // The money is in CNY in all rows, even where the currency field is empty: that field is
    // filled only when the text itself shows a ¥ sign.
    EXPECT_EQ(c.money, ocrCny(e.units));
    EXPECT_EQ(c.title, QString::fromUtf8(e.title));
    EXPECT_EQ(c.remark, QString::fromUtf8(e.remark));
    // The expected pointer is turned into a QString first, since comparing char pointers would
    // compare addresses and not text.
    EXPECT_EQ(c.categoryHint, e.categoryHint ? std::optional(QString::fromUtf8(*e.categoryHint)) : std::nullopt);
    EXPECT_EQ(c.recordTime, e.time) << QDateTime::fromMSecsSinceEpoch(c.recordTime).toString().toStdString();
    EXPECT_EQ(c.assetHint, e.assetHint ? std::optional(QString::fromUtf8(*e.assetHint)) : std::nullopt);
    EXPECT_EQ(c.currency, e.currency ? std::optional(QString::fromUtf8(*e.currency)) : std::nullopt);
    // A fresh candidate starts out selected, and its ids and discount stay empty: the parser gives
    // hints by name and does not resolve them to records.
    EXPECT_TRUE(c.selected);
    EXPECT_FALSE(c.categoryId);
    EXPECT_FALSE(c.assetId);
    EXPECT_FALSE(c.discount);
}

} // namespace

TEST(OcrBillRulesTest, LayoutsGiveTheirCandidates)
{
    struct Case {
        const char* name;
        QString text;
        std::vector<OcrExpected> expected;
    };
    // Two amounts compete: the 50.00 actually paid wins over the total of 58.00. The greeting is
    // passed over and the shop name becomes the title.
    const QString receipt = ocrLines({"欢迎光临", "某某超市", "合计 ¥58.00", "实付 ¥50.00", "2024-03-05 18:20"});
    // Labels and values stand on separate lines, and the payment time is even split into a date
    // line and a clock line, which have to be joined to give 19:45:10.
    const QString detail = ocrLines({"商户消费", "-36.00", "交易成功", "商品说明", "晚餐套餐", "支付时间", "2024-03-06",
                                     "19:45:10", "支付方式", "零钱"});
    // A date without a clock time is placed at noon, while a missing date gives kOcrNow. In lists
    // the sign sets the type, so +8000.00 is type 1. On a detail page the status can overrule the
    // sign: -99.00 with a successful refund is type 1. The payee label 收款方 must not be taken for a
    // sign of income, so that row stays at type 0.
    const std::vector<Case> cases = {
        {"empty", QString(), {}},
        {"blanks and breaks", QStringLiteral("  \n\r\n\t \u3000\n"), {}},
        {"receipt",
         receipt,
         {{0, 0, 5000, "某某超市", "某某超市", std::nullopt, localMs(2024, 3, 5, 18, 20), std::nullopt, "CNY"}}},
        {"receipt with CRLF",
         QString(receipt).replace(u'\n', QStringLiteral("\r\n")),
         {{0, 0, 5000, "某某超市", "某某超市", std::nullopt, localMs(2024, 3, 5, 18, 20), std::nullopt, "CNY"}}},
        {"receipt without a date",
         ocrLines({"12.50 -", "便利店", "合计：12.50"}),
         {{0, 0, 1250, "便利店", "便利店", "购物", kOcrNow}}},
        {"receipt date without a time",
         ocrLines({"某某超市", "实付 ¥9.90", "日期 2024-03-05"}),
         {{0, 0, 990, "某某超市", "某某超市", std::nullopt, localMs(2024, 3, 5, 12), std::nullopt, "CNY"}}},
        {"bill list",
         ocrLines({"2024年3月", "美团外卖", "-25.50", "03-02 12:10", "工资", "+8000.00"}),
         {{0, 0, 2550, "美团外卖", "美团外卖", "餐饮", localMs(2024, 3, 2, 12, 10)},
          {1, 1, 800000, "工资", "工资", "工资", kOcrNow}}},
        {"month heading dates the line below",
         ocrLines({"2023年12月", "午餐", "-18.00", "12-31 09:00"}),
         {{0, 0, 1800, "午餐", "午餐", "餐饮", localMs(2023, 12, 31, 9)}}},
        {"inline amounts with their dates",
         ocrLines({"滴滴出行 -23.50 03-04 08:15", "退款 +5.00"}),
         {{0, 0, 2350, "滴滴出行", "滴滴出行", "交通", localMs(2024, 3, 4, 8, 15)},
          {1, 1, 500, "退款", "退款", std::nullopt, kOcrNow}}},
        {"detail page",
         detail,
         {{0, 0, 3600, "商户消费", "商户消费 晚餐套餐", "餐饮", localMs(2024, 3, 6, 19, 45, 10), "零钱"}}},
        {"detail page with a refund",
         ocrLines({"某某商城", "-99.00", "退款成功", "商品说明", "衬衫", "支付时间", "2024-03-06 10:00", "支付方式",
                   "零钱"}),
         {{0, 1, 9900, "某某商城", "某某商城 衬衫", std::nullopt, localMs(2024, 3, 6, 10), "零钱"}}},
        {"payee label is no income",
         ocrLines({"某某咖啡", "-12.00", "收款方", "某某咖啡", "支付方式", "零钱", "交易单号 123"}),
         {{0, 0, 1200, "某某咖啡", "某某咖啡", "餐饮", kOcrNow, "零钱"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = ocrParse(c.text);
        // Stops this test when the count differs, as the loop below would otherwise index past the
        // end of the result.
        ASSERT_EQ(size_t(got.size()), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i)
            expectOcrCandidate(got[qsizetype(i)], c.expected[i]);
    }
}

TEST(OcrBillRulesTest, SecondHeadlineHandsThePageToTheListReader)
{
    // Same page as the detail layout above, but with a second amount in place of the status line.
    const QString text = ocrLines({"商户消费", "-36.00", "¥36.00", "商品说明", "晚餐套餐", "支付时间", "2024-03-06",
                                   "19:45:10", "支付方式", "零钱"});
    // The detail reader is called directly to show that it declines; the full parse then has to
    // fall through to the list reader. Two amount lines still give just one candidate.
    EXPECT_FALSE(parseBillDetailCandidate(text.split(u'\n'), 2024, kOcrNow, text));
    const auto got = ocrParse(text);
    ASSERT_EQ(got.size(), 1);
    // The list reader: the amount line absorbs no date (the next line is an
    // amount) and the title is the context line above it.
    EXPECT_EQ(got[0].title, QStringLiteral("商户消费"));
    EXPECT_EQ(got[0].remark, QStringLiteral("商户消费"));
    // The page does contain a payment date, but the list reader does not link it to the amount, so
    // the time falls back to "now".
    EXPECT_EQ(got[0].recordTime, kOcrNow);
}

// Calls the list reader directly, so that no other layout can claim the lines first. 账单识别 is the
// title given when no usable context line precedes the amount.
TEST(OcrBillRulesTest, ListLinesThatAreNoBills)
{
    struct Case {
        const char* name;
        QStringList lines;
        std::vector<qint64> units;
        std::vector<QString> titles;
    };
    // An amount alone on its line may be a whole number, so "- 12" gives 1200 units, but behind
    // other text it needs decimals. In the last row five lines compete for four places: "a" drops
    // out and the oldest one left, "b", becomes the title.
    const std::vector<Case> cases = {
        // '-0.00' is dropped and the context stays for the next amount.
        {"zero amount", {QStringLiteral("咖啡"), QStringLiteral("-0.00"), QStringLiteral("-3.00")}, {300}, {"咖啡"}},
        {"sign and spaces", {QStringLiteral("- 12")}, {1200}, {"账单识别"}},
        {"inline amount needs decimals", {QStringLiteral("午餐 - 12")}, {}, {}},
        {"noise lines are no titles",
         {QStringLiteral("账单明细"), QStringLiteral("交易成功"), QStringLiteral("123456789012"),
          QStringLiteral("-8.00")},
         {800},
         {"账单识别"}},
        {"context keeps four lines",
         {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("e"),
          QStringLiteral("-1.00")},
         {100},
         {"b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = parseLedgerListCandidates(c.lines, 2024, kOcrNow);
        ASSERT_EQ(size_t(got.size()), c.units.size());
        for (size_t i = 0; i < c.units.size(); ++i) {
            EXPECT_EQ(got[qsizetype(i)].money, ocrCny(c.units[i]));
            EXPECT_EQ(got[qsizetype(i)].title, c.titles[i]);
            // Indexes count the candidates, not the lines, so a dropped zero amount leaves no gap.
            EXPECT_EQ(got[qsizetype(i)].index, int(i));
        }
    }
}

TEST(OcrBillRulesTest, TitlesAreCutToThirtyTwoCharacters)
{
    const QString forty = QString(40, u'店');
    const QString thirtyTwo = QString(32, u'店');
    // Forty characters must be cut, while thirty-two sit exactly on the limit and must come
    // through whole.
    for (const QString& title : {forty, thirtyTwo}) {
        // The total line leads to the receipt reader, and the payment labels further down to the
        // detail reader, so the limit is checked in both. Here the label and its value share a
        // line, unlike in the detail layout above, and the asset hint is still found.
        const auto receipt = ocrParse(title + QStringLiteral("\n合计 12.00"));
        ASSERT_EQ(receipt.size(), 1);
        EXPECT_EQ(receipt[0].title, title.left(32));
        const auto detail = ocrParse(title + QStringLiteral("\n-5.00\n支付方式 零钱\n交易单号 1"));
        ASSERT_EQ(detail.size(), 1);
        EXPECT_EQ(detail[0].title, title.left(32));
        EXPECT_EQ(detail[0].assetHint, QStringLiteral("零钱"));
    }
}

TEST(OcrBillRulesTest, LineDates)
{
    struct Case {
        const char* line;
        std::optional<qint64> ms;
    };
    // Without a clock time the result is noon. Month 0, day 32, hour 24 and minute 60 are refused,
    // whereas a day such as February 30 rolls over: 2024 is a leap year, so it lands on March 1.
    const Case cases[] = {
        {"2024-03-05 18:20", localMs(2024, 3, 5, 18, 20)},
        {"2024年3月5日 07:08:09", localMs(2024, 3, 5, 7, 8, 9)},
        {"2024/03/05", localMs(2024, 3, 5, 12)},
        {"2024.3.5 23:59", localMs(2024, 3, 5, 23, 59)},
        // A day past the month's end and seconds of 60 roll over.
        {"2024-02-30", localMs(2024, 3, 1, 12)},
        {"2024-03-05 10:59:60", localMs(2024, 3, 5, 11)},
        // The full form fails on the month; the month-day form finds
        // '24-13' and rejects it.
        {"2024-13-05", std::nullopt},
        // A bad time fails the full form, and the month-day form then finds
        // '24-03'.
        {"2024-03-05 24:00", std::nullopt},
        {"03-02 12:10", localMs(2024, 3, 2, 12, 10)},
        {"3月2日", localMs(2024, 3, 2, 12)},
        {"3/2 08:00:30", localMs(2024, 3, 2, 8, 0, 30)},
        {"00-02", std::nullopt},
        {"03-32", std::nullopt},
        {"03-02 12:60", std::nullopt},
        {"今天", std::nullopt},
        {"１２-０１", std::nullopt}, // full-width digits are no digits
    };
    // The 2024 passed here matters only for the month-day rows; full dates bring their own year.
    for (const Case& c : cases)
        EXPECT_EQ(tryExtractLineDateMs(QString::fromUtf8(c.line), 2024), c.ms) << c.line;
}

// A month-day date is first placed in the current year and moved back a year if that lies too far
// ahead. On 2 January 2025, "12-30" would be almost twelve months away, so it becomes 30 December
// 2024. A date 23 hours ahead is left alone.
TEST(OcrBillRulesTest, MonthDayDatesAheadOfNowAreLastYears)
{
    const qint64 now = localMs(2025, 1, 2, 10);
    struct Case {
        const char* name;
        QString text;
        qint64 time;
    };
    // A year written in the text, in a heading or in the date itself, is taken at its word even
    // when the result lies in the future.
    const Case cases[] = {
        {"list read in January", ocrLines({"美团外卖", "-25.50", "12-30 18:00"}), localMs(2024, 12, 30, 18)},
        {"23 hours ahead stands", ocrLines({"美团外卖", "-25.50", "01-03 09:00"}), localMs(2025, 1, 3, 9)},
        {"the heading's year", ocrLines({"2024年12月", "美团外卖", "-25.50", "12-30 18:00"}),
         localMs(2024, 12, 30, 18)},
        {"a heading of this year", ocrLines({"2025年12月", "美团外卖", "-25.50", "12-30 18:00"}),
         localMs(2025, 12, 30, 18)},
        {"full dates stand", ocrLines({"美团外卖", "-25.50", "2025-12-30 18:00"}), localMs(2025, 12, 30, 18)},
        {"receipt", ocrLines({"某某超市", "实付 ¥50.00", "12-30 18:00"}), localMs(2024, 12, 30, 18)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The explicit "now" replaces the default, which also makes 2025 the year for month-day
        // dates.
        const auto got = ocrParse(c.text, now);
        ASSERT_EQ(got.size(), 1);
        EXPECT_EQ(got[0].recordTime, c.time)
            << QDateTime::fromMSecsSinceEpoch(got[0].recordTime).toString().toStdString();
    }
}

TEST(OcrBillRulesTest, WhiteSpaceAndDigits)
{
    // U+3000 is blank around lines and between sign and amount.
    const auto got = ocrParse(QStringLiteral("\u3000早餐\u3000\n-\u30008.00"));
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0].title, QStringLiteral("早餐"));
    EXPECT_EQ(got[0].money, ocrCny(800));
    // Full-width digits read as no amount at all.
    EXPECT_TRUE(
        parseLedgerListCandidates({QStringLiteral("早餐"), QStringLiteral("-１２.００")}, 2024, kOcrNow).isEmpty());
    // The amount parser refuses full-width digits as well, so the rule does not depend on the line
    // patterns.
    EXPECT_FALSE(parsePositiveMoney(QStringLiteral("１２")));
}

TEST(OcrBillRulesTest, Amounts)
{
    // Surrounding blanks and grouping commas are ignored, and a single decimal is read as tenths:
    // 1,234.5 is 123450 units.
    EXPECT_EQ(parsePositiveMoney(QStringLiteral(" 1,234.5 ")), ocrCny(123450));
    // Half a unit is rounded up, which keeps this amount from becoming zero and being refused.
    EXPECT_EQ(parsePositiveMoney(QStringLiteral("0.005")), ocrCny(1));
    // This is 9223372036854775807 units, the largest qint64. The list below has the amount one
    // unit higher, which must be refused rather than wrap around.
    EXPECT_EQ(parsePositiveMoney(QStringLiteral("92233720368547758.07")), ocrCny(std::numeric_limits<qint64>::max()));
    // Signs are refused, a plus included, so a caller has to strip the sign before handing over
    // the digits.
    for (const char* bad : {"0", "0.00", "-1", "abc", "", "92233720368547758.08", "1e3", "+5"})
        EXPECT_FALSE(parsePositiveMoney(QString::fromUtf8(bad))) << bad;
}

TEST(OcrBillRulesTest, CategoryNamesAndNoise)
{
    // The order of the tables matters: 美团打车 fits both food and transport, and food is tried first.
    // A bare 超市 fits none, so the shop titles in the layouts above have no category hint.
    const std::pair<const char*, const char*> names[] = {
        {"瑞幸咖啡", "餐饮"}, {"滴滴打车", "交通"}, {"罗森便利店", "购物"},
        {"视频会员", "娱乐"}, {"社区药房", "医疗"}, {"中国移动话费", "话费"},
        {"年终奖金", "工资"}, {"超市", nullptr},    {"美团打车", "餐饮"}, // the first table that fires decides
    };
    for (const auto& [text, name] : names)
        EXPECT_EQ(inferOcrCategory(QString::fromUtf8(text)),
                  name ? std::optional(QString::fromUtf8(name)) : std::nullopt)
            << text;

    // Noise must match as a whole line. These rows cover headings, totals with an amount,
    // balances, a bare month, long digit runs and status words.
    for (const char* noise :
         {"账单", "支出 ¥1,234.00", "收入￥", "余额:5", "剩余额度", "2024年3月", "202403051234567", "已完成"})
        EXPECT_TRUE(isLedgerNoiseLine(QString::fromUtf8(noise))) << noise;
    // Near misses that must survive as possible titles: a full date unlike a bare month, eleven
    // digits where twelve were noise in the list test, and 余额宝, which merely begins like a balance
    // line.
    for (const char* line : {"2024年3月5日", "12345678901", "交易成功了", "美团外卖", "余额宝"})
        EXPECT_FALSE(isLedgerNoiseLine(QString::fromUtf8(line))) << line;
}

TEST(OcrBillRulesTest, ColloquialLines)
{
    // Neither a sign nor decimals are needed here: 35元 gives 3500 units. The greeting on the
    // second line has no amount and adds no candidate.
    const auto got = ocrParse(QStringLiteral("今天午饭花了35元\n你好"));
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0].index, 0);
    EXPECT_EQ(got[0].type, 0);
    EXPECT_EQ(got[0].money, ocrCny(3500));
    // The exact wording of the title is left open; it only has to be non-empty and the same as the
    // remark.
    EXPECT_FALSE(got[0].title.isEmpty());
    EXPECT_EQ(got[0].title, got[0].remark);
    // Transfers between accounts are no candidates.
    EXPECT_TRUE(ocrParse(QStringLiteral("从招商银行转账500到支付宝")).isEmpty());
}

TEST(OcrBillRulesTest, CopyWithKeepsWhatIsNotGiven)
{
    // The ids are given values first, so that a copy which silently cleared them would be noticed.
    OcrBillCandidate c;
    c.categoryId = 5;
    c.assetId = 7;
    c.remark = QStringLiteral("r");
    const OcrBillCandidate same = c.copyWith({});
    EXPECT_EQ(same, c);
    // Designated initialisers must follow the declaration order of the fields, so a new one has to
    // be inserted at its place.
    const OcrBillCandidate changed =
        c.copyWith({.assetId = 8, .money = ocrCny(100), .remark = QStringLiteral("x"), .selected = false, .type = 1});
    EXPECT_EQ(changed.assetId, 8);
    // The category was not given and keeps its 5, although the asset beside it changed.
    EXPECT_EQ(changed.categoryId, 5);
    EXPECT_EQ(changed.money, ocrCny(100));
    EXPECT_EQ(changed.remark, QStringLiteral("x"));
    EXPECT_FALSE(changed.selected);
    EXPECT_EQ(changed.type, 1);
}
