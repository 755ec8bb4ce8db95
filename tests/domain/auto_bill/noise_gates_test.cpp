/*
 * Exercises the text filters that surround payment reading: rejecting noise at three strictness
 * levels, cutting a trailing promotion, blanking balances and coupons, and matching excluded
 * keywords. Each test calls the functions directly on literal texts and keeps no state, so rows
 * can be added in any order. A false from the noise gate means only that nothing rejected the
 * text, not that it holds a payment.
 */
#include "domain/auto_bill/noise_gates.h"

#include "sample_text.h"

#include <gtest/gtest.h>

using namespace zm;
using namespace zm::auto_bill;

namespace {

using S = AutoBillCaptureStrictness;

} // namespace

TEST(NoiseGatesTest, NoiseByStrictness)
{
    struct Case {
        const char* text;
        bool strict, balanced, relaxed;
    };
    // Rejection only loosens from strict to relaxed. Payment wording can outweigh a promotion, as
    // in the 20.00元 row with points to collect, but a spending threshold such as 满100元可用 still
    // rejects below relaxed.
    const Case cases[] = {
        {"订单已取消", true, true, true},
        {"交易失败 50.00元", true, true, true},
        {"您的验证码是 123456", true, true, true},
        {"您有一张5元优惠券即将过期", true, true, false},
        {"您有一笔50.00元的支出", false, false, false},
        {"本月账单已出，应还1,234.00元", true, true, false},
        {"还款成功，本月账单已还清", false, false, false},
        {"支付宝积分/恭喜获得10积分", true, true, false},
        {"会员中心：支付成功/¥ 12.00", false, false, false},
        {"微信支付/付款成功 12.00元/满100元可用", true, true, false},
        {"消费 20.00元，点击领取20积分", false, false, false},
        {"付款成功 28.50元/领取积分", false, false, false},
        {"领取20积分", false, false, false},
        {"", false, false, false},
        {"  \r\n ", false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isExplicitlyRejectedPaymentNoise(test::sampleText(c.text), S::strict), c.strict) << c.text;
        EXPECT_EQ(isExplicitlyRejectedPaymentNoise(test::sampleText(c.text), S::balanced), c.balanced) << c.text;
        EXPECT_EQ(isExplicitlyRejectedPaymentNoise(test::sampleText(c.text), S::relaxed), c.relaxed) << c.text;
    }
    // What follows the title decides: a payment status clears 会员中心, a coupon offer does not.
    EXPECT_FALSE(nonLedgerTitlePattern().matchesIn(QStringLiteral("会员中心：支付成功")));
    EXPECT_TRUE(nonLedgerTitlePattern().matchesIn(QStringLiteral("会员中心：领券")));
    EXPECT_FALSE(nonLedgerTitlePattern().matchesIn(QStringLiteral("山姆会员店")));
}

TEST(NoiseGatesTest, StripTrailingLoyaltyTail)
{
    struct Case {
        const char* in;
        const char* out;
    };
    // Where other text precedes the tail, the tail goes only after payment wording: ¥ 12.00 alone
    // keeps its promotion, and a promotion placed in front stays.
    const Case cases[] = {
        {"消费 20.00元，点击领取20积分", "消费 20.00元"},
        {"支付成功/¥ 12.00/恭喜获得 5 元红包/立即领取", "支付成功/¥ 12.00"},
        {"¥ 12.00/恭喜获得 5 元红包/立即领取", "¥ 12.00/恭喜获得 5 元红包/立即领取"},
        {"恭喜获得 5 元红包/支付成功", "恭喜获得 5 元红包/支付成功"},
        {"领取20积分", ""},
        {"支付成功 ¥ 5 /  / 立即领取积分 ", "支付成功 ¥ 5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stripTrailingLoyaltyTail(test::sampleText(c.in)), test::sampleText(c.out)) << c.in;
}

TEST(NoiseGatesTest, ScrubsBlankBalancesAndCoupons)
{
    EXPECT_EQ(scrubPaymentText(QStringLiteral("消费 30元，余额 1,000.00元")), QStringLiteral("消费 30元， "));
    EXPECT_EQ(scrubPaymentText(QStringLiteral("实付 28.50元 优惠 1.50元")), QStringLiteral("实付 28.50元  "));
    EXPECT_EQ(scrubPaymentText(QStringLiteral("获 5元红包")), QStringLiteral("获 "));
    EXPECT_EQ(scrubPaymentText(QStringLiteral("打 8折")), QStringLiteral("打 "));
}

TEST(NoiseGatesTest, ExcludedKeywords)
{
    // Blank and null keywords have to be skipped, because a null one counts as contained in any
    // text and would exclude everything.
    const QStringList keywords{QStringLiteral("  "), QStringLiteral("abc"), QString()};
    EXPECT_TRUE(matchesAutoBillExcludedKeywords(QStringLiteral("xxABCxx"), keywords));
    EXPECT_FALSE(matchesAutoBillExcludedKeywords(QStringLiteral("ab c"), keywords));
    EXPECT_FALSE(matchesAutoBillExcludedKeywords(QString(), {QStringLiteral("a")}));
    EXPECT_FALSE(matchesAutoBillExcludedKeywords(QStringLiteral("任何文字"), {QStringLiteral(" ")}));
    EXPECT_TRUE(matchesAutoBillExcludedKeywords(QStringLiteral("拼团成功"), {QStringLiteral(" 拼团 ")}));
}
