/*
 * Runs the whole payment parser, from raw text to a filled result or none, at each strictness
 * level. Custom rules are tried before the built-in readers and can be made the only source. Below
 * relaxed, noise, chat messages and bank or shop texts without channel wording are refused. The
 * capture time is fixed, so results do not depend on when the tests run.
 */
#include "domain/auto_bill/payment_parser.h"

#include "sample_text.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace zm;
using namespace zm::auto_bill;

namespace {

using S = AutoBillCaptureStrictness;
const S kAll[] = {S::strict, S::balanced, S::relaxed};

// Earlier than the 10:30 in the bank message, so a time read from the text can be told from the
// capture time.
const qint64 kMorning = QDateTime(QDate(2026, 12, 25), QTime(8, 0), Qt::LocalTime).toMSecsSinceEpoch();

// Fixes the capture time and leaves the third argument empty; a test varies only what it is about.
std::optional<ParsedPaymentNotification> parse(const QString& text, S strictness,
                                               const std::optional<QString>& package = std::nullopt,
                                               const QList<CustomRegexExtractRule>& rules = {}, bool only = false)
{
    return parsePaymentText(text, rules, {}, kMorning, strictness, package, only);
}

// Builds the rule through JSON and validation instead of setting fields, so a test uses a rule
// that has passed the same checks. The id doubles as the name.
CustomRegexExtractRule parserRule(const char* id, const char* pattern, const char* filter = "")
{
    Json j{{"id", id}, {"name", id}, {"pattern", pattern}, {"sourceFilter", filter}};
    return validateCustomRegexExtractRule(CustomRegexExtractRule::fromJson(j));
}

QString pt(const char* s) { return QString::fromUtf8(s); }

} // namespace

TEST(PaymentParserTest, EmptyTextsAndVerificationCodesGiveNothingAtEveryStrictness)
{
    // Three of these texts hold a readable payment amount next to a code; the code must win even
    // at relaxed.
    for (S s : kAll) {
        for (const char* text : {"", "  \r\n ", "您的验证码为 123456，支付 28.50元", "动态码 8812 消费 20.00元",
                                 "校验码：5521，付款成功 12.00元"})
            EXPECT_FALSE(parse(test::sampleText(text), s)) << text << " at " << int(s);
    }
}

TEST(PaymentParserTest, ReadsTheGrossAmountAndDiscountOfAVoucher)
{
    for (S s : kAll) {
        const auto p = parse(test::sampleText("付款成功/实付金额 28.50元/优惠 1.50元"), s);
        ASSERT_TRUE(p) << int(s);
        EXPECT_EQ(p->direction, ledger::RecordType::expense);
        EXPECT_EQ(p->amount.decimal(), pt("30.00"));
        ASSERT_TRUE(p->discount);
        EXPECT_EQ(p->discount->decimal(), pt("1.50"));
        // Built-in readers leave the currency unset, whereas results from custom rules below carry
        // CNY. This tells which path produced a result.
        EXPECT_EQ(p->sourceCurrency, std::nullopt);
    }
}

TEST(PaymentParserTest, ABareAmountLineCountsOnlyWhenRelaxed)
{
    EXPECT_FALSE(parse(test::sampleText("星巴克/28.50"), S::strict));
    EXPECT_FALSE(parse(test::sampleText("星巴克/28.50"), S::balanced));
    const auto p = parse(test::sampleText("星巴克/28.50"), S::relaxed);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->amount.decimal(), pt("28.50"));
    EXPECT_EQ(p->merchant, pt("星巴克"));
    EXPECT_EQ(p->categoryHint, pt("餐饮"));
}

TEST(PaymentParserTest, ReadsEveryFieldOfABankMessage)
{
    const QString text = pt("【招商银行】您账户1234于12月25日10:30在星巴克消费人民币35.00元，余额1,000.00元。");
    const auto p = parse(text, S::strict);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->direction, ledger::RecordType::expense);
    EXPECT_EQ(p->amount.decimal(), pt("35.00"));
    EXPECT_EQ(p->merchant, pt("星巴克"));
    EXPECT_EQ(p->accountHint1, pt("招商银行(1234)"));
    EXPECT_EQ(p->cardTail, pt("1234"));
    EXPECT_EQ(p->sourceApp, pt("短信"));
    EXPECT_EQ(p->timeMs, QDateTime(QDate(2026, 12, 25), QTime(10, 30), Qt::LocalTime).toMSecsSinceEpoch());
    EXPECT_EQ(p->categoryHint, pt("餐饮"));
    // The raw text stays whole, including the balance that the amount reader has to ignore.
    EXPECT_EQ(p->rawText, text);
    EXPECT_FALSE(p->isRefund);
}

TEST(PaymentParserTest, PromotionLinesAfterACompletedPaymentAreIgnoredButKept)
{
    const QString text = test::sampleText("支付成功/¥ 12.00/恭喜获得 5 元红包/立即领取");
    const auto p = parse(text, S::strict);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->amount.decimal(), pt("12.00"));
    EXPECT_EQ(p->rawText, text);

    // Without 支付成功 in front, the promotion is not cut off as a tail, so the text is refused as
    // noise below relaxed.
    const QString promotion = test::sampleText("¥ 12.00/恭喜获得 5 元红包/立即领取");
    EXPECT_FALSE(parse(promotion, S::strict));
    EXPECT_FALSE(parse(promotion, S::balanced));
    const auto relaxed = parse(promotion, S::relaxed);
    ASSERT_TRUE(relaxed);
    EXPECT_EQ(relaxed->amount.decimal(), pt("12.00"));
}

TEST(PaymentParserTest, AModuleTitleRefusesBelowRelaxed)
{
    // The title decides here, even though 付款成功 and a marked amount follow it.
    const QString text = test::sampleText("支付宝积分/付款成功 ¥12.00");
    EXPECT_FALSE(parse(text, S::strict));
    EXPECT_FALSE(parse(text, S::balanced));
}

TEST(PaymentParserTest, WeChatChatterIsReadOnlyByFilteredRulesBelowRelaxed)
{
    const QString chat = pt("晚上吃饭我垫了 ¥30.00，记得转我");
    const std::optional<QString> wechat = pt("com.tencent.mm");
    // The two rules differ only in their source filter, so the filter alone explains the different
    // outcomes.
    const auto unfiltered = parserRule("open", "垫了 ¥(?<amount>\\d+\\.\\d{2})");
    const auto filtered = parserRule("mine", "垫了 ¥(?<amount>\\d+\\.\\d{2})", "微信");
    for (S s : {S::strict, S::balanced}) {
        EXPECT_FALSE(parse(chat, s, wechat)) << int(s);
        EXPECT_FALSE(parse(chat, s, wechat, {unfiltered})) << int(s);
        // The unfiltered rule comes first and would match, but it is passed over for chat, and the
        // one filtered to 微信 supplies the 30.00.
        const auto p = parse(chat, s, wechat, {unfiltered, filtered});
        ASSERT_TRUE(p) << int(s);
        EXPECT_EQ(p->amount.decimal(), pt("30.00"));
        EXPECT_EQ(p->sourceCurrency, pt("CNY"));
    }
    // Relaxed needs no rule at all for the same message.
    EXPECT_TRUE(parse(chat, S::relaxed, wechat));
    EXPECT_TRUE(parse(chat, S::relaxed, wechat, {unfiltered}));
}

TEST(PaymentParserTest, CustomRulesComeFirstAndCanStandAlone)
{
    const QString voucher = test::sampleText("付款成功/实付金额 28.50元");
    const auto custom = parserRule("c", "实付金额 (?<amount>\\d+\\.\\d{2})", "");
    auto other = parserRule("o", "收到(?<amount>\\d+)");
    // A disabled rule is skipped; the first rule that yields wins.
    auto disabled = parserRule("d", "(?<amount>\\d+)\\.50");
    // Its pattern fits the voucher and would capture 28, so an amount of 28.00 instead of 28.50
    // would show that it had run.
    disabled.enabled = false;
    const auto p = parse(voucher, S::strict, std::nullopt, {disabled, other, custom});
    ASSERT_TRUE(p);
    EXPECT_EQ(p->amount.decimal(), pt("28.50"));
    EXPECT_EQ(p->sourceCurrency, pt("CNY"));
    // With the last argument true there is no fallback: a rule that finds nothing, or an empty
    // list, ends without a result. The same rule with false reaches the built-in readers.
    EXPECT_FALSE(parse(voucher, S::strict, std::nullopt, {other}, true));
    EXPECT_FALSE(parse(voucher, S::strict, std::nullopt, {}, true));
    EXPECT_TRUE(parse(voucher, S::strict, std::nullopt, {other}, false));
}

TEST(PaymentParserTest, BankAndShopPackagesNeedTheirChannelWords)
{
    // This text names neither a bank nor an account, so the package alone does not vouch for it
    // below relaxed; the message with a bank header passes at strict.
    const QString bare = pt("消费 35.00元");
    EXPECT_FALSE(parse(bare, S::strict, pt("cmb.pb")));
    EXPECT_FALSE(parse(bare, S::strict, pt("com.taobao.taobao")));
    EXPECT_TRUE(parse(bare, S::relaxed, pt("cmb.pb")));
    EXPECT_TRUE(parse(pt("【招商银行】您账户1234于12月25日10:30消费人民币35.00元"), S::strict, pt("cmb.pb")));
}
