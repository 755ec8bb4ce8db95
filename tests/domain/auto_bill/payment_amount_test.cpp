/*
 * Checks how a payment text becomes an amount, a discount and a direction, first as one chain and
 * then function by function. In the chain, the discount and the primary amount are read from the
 * same body, the two are reconciled into a gross figure, and the signs seen beside the primary
 * amount help to choose the direction. Strictness affects only the choice of the primary amount.
 * The remaining tests pin rounding, the upper limit, the gross and net rule and the precedence of
 * words over signs.
 */
#include "domain/auto_bill/noise_gates.h"
#include "domain/auto_bill/payment_amount.h"

#include "sample_text.h"

#include <gtest/gtest.h>

using namespace zm;
using namespace zm::auto_bill;

namespace {

using S = AutoBillCaptureStrictness;
using ledger::RecordType;

// The money side as the payment parser reads it: discount, primary amount,
// gross against net, direction.
struct Read {
    // When this is empty the other fields hold only their defaults, so they say nothing about the
    // text.
    QString amount; // empty: no amount
    QString discount;
    RecordType direction = RecordType::expense;
    bool minusSeen = false;
};

// Without a primary amount the result is a default Read, even if a discount was found. Otherwise
// the amount and discount come from the reconciled figures, which may differ from the printed
// ones, while the direction uses the signs kept with the primary amount.
Read readMoney(const char* t, S strictness)
{
    const QString body = test::sampleText(t);
    const auto discount = extractDiscount(body);
    const auto primary = extractPrimaryAmount(body, paymentTextLines(body), strictness);
    if (!primary)
        return {};
    const auto r = reconcileGrossAndDiscount(body, primary->amount, discount);
    return {r.amount.decimal(), r.discount ? r.discount->decimal() : QString(),
            detectDirection(body, primary->minusSeen, primary->plusSeen), primary->minusSeen};
}

} // namespace

TEST(PaymentAmountTest, AmountDiscountAndDirectionByStrictness)
{
    struct Case {
        const char* text;
        S strictness;
        const char* amount; // "": none
        const char* discount;
        RecordType direction;
    };
    // Paid 28.50 with 1.50 off is reported as 30.00 gross. With an order of 100.00 and 90.00 paid,
    // the discount becomes the difference, 10.00, and the printed 5.00 is not used. A discount of
    // 8.00 on a payment of 5.00 is dropped. A figure over the limit is passed over, so the row
    // with 88,888,888,888.01 yields the 12.00 after it, while exactly 88,888,888,888.00 is still
    // accepted. Balances and card numbers are not taken as the amount.
    const Case cases[] = {
        {"付款成功/实付金额 28.50元/优惠 1.50元", S::strict, "30.00", "1.50", RecordType::expense},
        {"付款成功/实付金额 28.50元/优惠 1.50元", S::balanced, "30.00", "1.50", RecordType::expense},
        {"付款成功/实付金额 28.50元/优惠 1.50元", S::relaxed, "30.00", "1.50", RecordType::expense},
        {"订单金额 100.00元/实付金额 90.00元/优惠 5.00元", S::strict, "100.00", "10.00", RecordType::expense},
        {"支付成功/消费 5.00元/优惠 8.00元", S::strict, "5.00", "", RecordType::expense},
        {"星巴克/28.50", S::strict, "", "", RecordType::expense},
        {"星巴克/28.50", S::balanced, "", "", RecordType::expense},
        {"星巴克/28.50", S::relaxed, "28.50", "", RecordType::expense},
        {"微信支付/¥28.50", S::strict, "28.50", "", RecordType::expense},
        {"微信支付/¥28.50", S::balanced, "28.50", "", RecordType::expense},
        {"微信支付/¥28.50", S::relaxed, "28.50", "", RecordType::expense},
        {"+28.50", S::relaxed, "28.50", "", RecordType::income},
        {"+28.50", S::strict, "", "", RecordType::expense},
        {"交易提醒/您尾号1234的信用卡消费 -28.00", S::strict, "28.00", "", RecordType::expense},
        {"你有一笔88.00元的收款", S::strict, "88.00", "", RecordType::income},
        {"还款成功/本期账单已还清 1,234.00元", S::strict, "", "", RecordType::expense},
        {"还款成功/本期账单已还清 1,234.00元", S::balanced, "1234.00", "", RecordType::expense},
        {"支付成功/实付 88,888,888,888.01/¥ 12.00", S::strict, "12.00", "", RecordType::expense},
        {"支付成功/实付 88,888,888,888.00", S::strict, "88888888888.00", "", RecordType::expense},
        {"【招商银行】您账户1234于12月25日10:30在星巴克消费人民币35.00元，余额1,000.00元。", S::strict, "35.00", "",
         RecordType::expense},
        {"退款成功/退款金额 12.00元", S::strict, "12.00", "", RecordType::income},
        {"向张三转账 100.00元 储蓄卡向李四转账", S::strict, "100.00", "", RecordType::transfer},
        {"收款方：某某商户/付款成功 ￥9.90", S::strict, "9.90", "", RecordType::expense},
        {"二维码收款到账 15.00元", S::strict, "15.00", "", RecordType::income},
        {"您尾号1234的账户变动 50.00元", S::balanced, "50.00", "", RecordType::expense},
        {"您尾号1234的账户变动 50.00元", S::strict, "", "", RecordType::expense},
        {"Apple 消费 USD 12.00", S::strict, "12.00", "", RecordType::expense},
        {"余额 500.00元/收到 ¥ 20", S::relaxed, "20.00", "", RecordType::income},
    };
    for (const auto& c : cases) {
        const Read r = readMoney(c.text, c.strictness);
        const QString where = QStringLiteral("%1 (%2)").arg(QString::fromUtf8(c.text), wireKey(c.strictness));
        EXPECT_EQ(r.amount, QString::fromUtf8(c.amount)) << where.toStdString();
        // Rows that expect no amount carry filler in the discount and direction columns, so those
        // are compared only when an amount was read.
        if (!r.amount.isEmpty()) {
            EXPECT_EQ(r.discount, QString::fromUtf8(c.discount)) << where.toStdString();
            EXPECT_EQ(r.direction, c.direction) << where.toStdString();
        }
    }
    // The amount for this text is a positive 28.00, so the flag is the only trace of the minus
    // sign.
    EXPECT_TRUE(readMoney("交易提醒/您尾号1234的信用卡消费 -28.00", S::strict).minusSeen);
}

TEST(PaymentAmountTest, PositiveMoneyWithinTheCeiling)
{
    struct Case {
        const char* text;
        const char* decimal; // null: none
    };
    // Rounding to two decimals comes before the range check: 0.005 becomes 0.01 and passes, 0.004
    // becomes zero and fails, 88888888888.004 rounds down onto the limit, and 88888888888.005
    // rounds up past it. Grouping commas and outer spaces are accepted, exponents are not.
    const Case cases[] = {
        {"1,234.5", "1234.50"},
        {" 12 ", "12.00"},
        {"0.005", "0.01"},
        {"0.004", nullptr},
        {"0", nullptr},
        {"-5", nullptr},
        {"abc", nullptr},
        {"1e3", nullptr},
        {"", nullptr},
        {"88888888888", "88888888888.00"},
        {"88888888888.004", "88888888888.00"},
        {"88888888888.005", nullptr},
    };
    for (const auto& c : cases) {
        const auto m = tryParsePositiveMoney(QString::fromUtf8(c.text));
        if (c.decimal) {
            // ASSERT leaves the test here, so the dereferences below cannot touch an empty
            // optional.
            ASSERT_TRUE(m.has_value()) << c.text;
            EXPECT_EQ(m->decimal(), QString::fromUtf8(c.decimal)) << c.text;
            EXPECT_EQ(m->currency(), QStringLiteral("CNY"));
        } else {
            EXPECT_FALSE(m.has_value()) << c.text;
        }
    }
}

TEST(PaymentAmountTest, GrossAndNetFigures)
{
    const Money amount = *tryParsePositiveMoney(QStringLiteral("1234.57"));
    const Money one = *tryParsePositiveMoney(QStringLiteral("1"));
    // Four decimals are read in a labelled figure and rounded half up.
    const auto net = reconcileGrossAndDiscount(QStringLiteral("实付 1,234.5678"), amount, one);
    // The labelled 1,234.5678 rounds to 1234.57 and so equals the amount, which marks the amount
    // as net; adding the discount of 1 gives 1235.57. Cut to 1234.56 it would not have matched.
    EXPECT_EQ(net.amount.decimal(), QStringLiteral("1235.57"));
    EXPECT_EQ(net.discount, one);
    // A gross equal to amount plus discount is the amount.
    const auto gross = reconcileGrossAndDiscount(QStringLiteral("原价 1,235.57"), amount, one);
    EXPECT_EQ(gross.amount.decimal(), QStringLiteral("1235.57"));
    // No discount, or a zero one, leaves the amount alone.
    EXPECT_FALSE(reconcileGrossAndDiscount(QStringLiteral("实付 5"), amount, Money::zero()).discount.has_value());
    EXPECT_EQ(reconcileGrossAndDiscount(QStringLiteral("x"), amount, std::nullopt).amount, amount);
}

TEST(PaymentAmountTest, DirectionRules)
{
    struct Case {
        const char* text;
        bool minus, plus;
        RecordType direction;
    };
    // Transfer wording wins over a minus sign, a minus wins over refund wording, and with both
    // signs set the minus wins. 收款 after a merchant label is not income by itself; it takes a plus
    // sign to make it so.
    const Case cases[] = {
        {"信用卡还款 -500.00", true, false, RecordType::transfer},
        {"零钱提现 100.00", false, false, RecordType::transfer},
        {"退款到账 -5.00", true, false, RecordType::expense},
        {"已原路退回 5.00", false, false, RecordType::income},
        {"收入 5.00", false, false, RecordType::income},
        {"商户：某店 收款", false, false, RecordType::expense},
        {"商户：某店 收款", false, true, RecordType::income},
        {"12.00", false, true, RecordType::income},
        {"12.00", true, true, RecordType::expense},
        {"转入余额宝 100", false, false, RecordType::transfer},
        {"12.00元的支出", false, false, RecordType::expense},
    };
    for (const auto& c : cases)
        EXPECT_EQ(detectDirection(QString::fromUtf8(c.text), c.minus, c.plus), c.direction) << c.text;
    // The cue allows an amount between 退款 and 已到账, but a mere request for a refund does not count.
    EXPECT_TRUE(refundCue().matchesIn(QStringLiteral("退款 12.00 已到账")));
    EXPECT_FALSE(refundCue().matchesIn(QStringLiteral("申请退款")));
}
