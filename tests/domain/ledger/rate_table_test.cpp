/*
 * Checks currency conversion through an anchor, CNY, and the snapshots and shares computed from
 * it. A rate says how much of a currency one anchor unit buys, so converting multiplies by the
 * target rate and divides by the source rate, then rounds half up to a whole minor unit. Lenient
 * calls keep going with a missing or unusable rate, while strict ones fail with a message for the
 * user. Snapshots record one bill or transfer in its source, account and base currencies, and
 * linked shares split an origin's base amount among its children.
 */
#include "domain/ledger/rate_table.h"

#include "core/money.h"
#include "domain/ledger/amount_limit.h"
#include "support/failure_expect.h"

#include <gtest/gtest.h>

#include <random>

using namespace zm;
using namespace zm::ledger;

namespace {

// Uses the constructor that throws on unreadable rate text, unlike RateTable::usable, which drops
// such rows. CNY needs no row of its own.
RateTable table(std::vector<std::pair<QString, QString>> rates) { return RateTable(rates, QStringLiteral("CNY")); }

const QString USD = QStringLiteral("USD");
const QString CNY = QStringLiteral("CNY");
const QString JPY = QStringLiteral("JPY");
const QString EUR = QStringLiteral("EUR");

} // namespace

TEST(RateTableTest, NormalizeCurrency)
{
    EXPECT_EQ(normalizeCurrency(QStringLiteral(" usd ")), USD);
    EXPECT_EQ(normalizeCurrency(QStringLiteral("USD")), USD);
    // A null, empty or whitespace-only code normalises to nullopt; the table's methods then read a
    // blank code as the anchor.
    EXPECT_EQ(normalizeCurrency(QString()), std::nullopt);
    EXPECT_EQ(normalizeCurrency(QStringLiteral("")), std::nullopt);
    EXPECT_EQ(normalizeCurrency(QStringLiteral("  \t")), std::nullopt);
    EXPECT_EQ(normalizeCurrency(std::optional<QString>()), std::nullopt);
}

TEST(RateTableTest, ConvertsHalfUpThroughTheAnchor)
{
    const RateTable t = table({{USD, QStringLiteral("0.14")}, {JPY, QStringLiteral("21.5")}});
    // 10000 / 0.14 = 71428.57 rounds to 71429, and the negative amount mirrors it. From JPY to
    // USD, 10000 * 0.14 / 21.5 = 65.1 gives 65.
    EXPECT_EQ(t.convert(BigInt(10000), USD, CNY), 71429);
    EXPECT_EQ(t.convert(BigInt(-10000), USD, CNY), -71429);
    EXPECT_EQ(t.convert(BigInt(10000), JPY, USD), 65);
    EXPECT_EQ(t.convert(BigInt(10000), QStringLiteral(" jpy"), QStringLiteral("usd ")), 65);
    EXPECT_EQ(t.convert(BigInt(10000), CNY, QString()), 10000) << "blank is the anchor";
    EXPECT_EQ(t.convert(BigInt(0), USD, CNY), 0);

    // The three rates straddle the rounding limit: 5/3 = 1.67 gives 2, 5/10 = 0.5 rounds up to 1,
    // and 5/11 = 0.45 gives 0.
    for (const auto& [rate, expected] : std::vector<std::pair<const char*, int>>{{"3", 2}, {"10", 1}, {"11", 0}}) {
        const RateTable r = table({{USD, QString::fromLatin1(rate)}});
        EXPECT_EQ(r.convert(BigInt(5), USD, CNY), expected) << rate;
    }
    EXPECT_FAILURE(table({{USD, QStringLiteral("11")}}).convertStrict(BigInt(5), USD, CNY), validation,
                   "跨币种折算后入账金额过小（0.00），请调整金额或汇率");
    // The last argument switches off the refusal of a non-zero amount that rounds to 0.
    EXPECT_EQ(table({{USD, QStringLiteral("11")}}).convertStrict(BigInt(5), USD, CNY, false), 0);
    EXPECT_EQ(table({{USD, QStringLiteral("3")}}).convertStrict(BigInt(5), USD, CNY), 2);
}

TEST(RateTableTest, MissingAndUnusableRates)
{
    const RateTable t = table({{USD, QStringLiteral("0")}, {JPY, QStringLiteral("21.5")}});
    QStringList missing;
    // A missing rate leaves the amount unchanged and notes the currency in the list once, however
    // often it is met. When both sides are missing just the source is noted, so AUD does not
    // appear.
    EXPECT_EQ(t.convert(BigInt(500), EUR, CNY, &missing), 500);
    EXPECT_EQ(t.convert(BigInt(500), CNY, EUR, &missing), 500);
    EXPECT_EQ(t.convert(BigInt(500), QStringLiteral("GBP"), QStringLiteral("AUD"), &missing), 500);
    EXPECT_EQ(missing, (QStringList{EUR, QStringLiteral("GBP")}));

    // A rate that is present but zero gives 0, unlike a missing one, which keeps 500. Returning
    // early also avoids a division by zero.
    EXPECT_EQ(t.convert(BigInt(500), USD, CNY), 0) << "zero source rate";
    EXPECT_EQ(t.convert(BigInt(500), CNY, USD), 0) << "zero target rate";
    // A negative target rate must not turn the amount's sign.
    const RateTable negative = table({{QStringLiteral("GBP"), QStringLiteral("-2")}});
    EXPECT_EQ(negative.convert(BigInt(500), CNY, QStringLiteral("GBP")), 0);
    EXPECT_EQ(negative.convert(BigInt(500), QStringLiteral("GBP"), CNY), 0);
    EXPECT_FALSE(t.hasValidPositiveRate(USD));
    EXPECT_FALSE(t.hasValidPositiveRate(EUR));
    EXPECT_TRUE(t.hasValidPositiveRate(JPY));
    EXPECT_TRUE(t.hasValidPositiveRate(CNY)) << "the anchor without an entry has rate 1";
    EXPECT_TRUE(t.hasValidPositiveRate(QString()));
    EXPECT_FAILURE(t.convertStrict(BigInt(500), USD, CNY), validation, "请先设置 USD 的有效汇率");
    EXPECT_FAILURE(t.convertStrict(BigInt(500), CNY, QStringLiteral(" eur")), validation, "请先设置 EUR 的有效汇率");
    EXPECT_FAILURE(t.requireValidRate(QStringLiteral("usd")), validation, "请先设置 USD 的有效汇率");
    // The constructor takes an explicit anchor row as it stands, so -1 makes even CNY invalid; the
    // implied rate of 1 applies when there is no row.
    EXPECT_FALSE(table({{CNY, QStringLiteral("-1")}}).hasValidPositiveRate(CNY));

    EXPECT_FAILURE(table({{USD, QStringLiteral("abc")}}), validation, "请输入十进制金额");
}

TEST(RateTableTest, UsableSkipsBadRows)
{
    // One row for each kind of bad input. The anchor's zero rate gives way to 1, codes and rate
    // texts are trimmed, and unreadable or blank rates and blank codes are dropped. A negative
    // number is readable and therefore kept.
    const RateTable t = RateTable::usable({{CNY, QStringLiteral("0")},
                                           {QStringLiteral("usd"), QStringLiteral(" 0.14 ")},
                                           {EUR, QStringLiteral("abc")},
                                           {QStringLiteral(" "), QStringLiteral("1")},
                                           {JPY, QStringLiteral("   ")},
                                           {QStringLiteral("GBP"), QStringLiteral("-2")}});
    EXPECT_EQ(t.anchor(), CNY);
    EXPECT_EQ(t.rateOf(CNY), DecimalValue::parse(QStringLiteral("1")));
    EXPECT_EQ(t.rateOf(USD), DecimalValue::parse(QStringLiteral("0.14")));
    EXPECT_EQ(t.rateOf(EUR), std::nullopt);
    EXPECT_EQ(t.rateOf(JPY), std::nullopt);
    EXPECT_EQ(t.rateOf(QStringLiteral("GBP")), DecimalValue::parse(QStringLiteral("-2"))) << "kept but unusable";
    EXPECT_FALSE(t.hasValidPositiveRate(QStringLiteral("GBP")));

    // A later row replaces an earlier one.
    EXPECT_EQ(RateTable::usable({{USD, QStringLiteral("0.1")}, {USD, QStringLiteral("0.2")}}).rateOf(USD),
              DecimalValue::parse(QStringLiteral("0.2")));
}

TEST(RateTableTest, FixedWidthPathAgreesWithExactArithmetic)
{
    // The fixed seed makes the 3000 cases repeatable.
    std::mt19937_64 rng(42);
    const std::vector<const char*> rates = {
        "0.14", "21.5", "0.000000000001",         "7.123456789012",
        "3",    "1",    "123456789.123456789012", "0.000000000000000000000000000001",
        "-0.5"};
    for (int i = 0; i < 3000; ++i) {
        // The index stops one short of the end, so the source rate, which is the divisor, is never
        // the negative last entry. That entry has to stay last; target rates may be negative.
        const DecimalValue rf = DecimalValue::parse(QString::fromLatin1(rates[rng() % (rates.size() - 1)]));
        const DecimalValue rt = DecimalValue::parse(QString::fromLatin1(rates[rng() % rates.size()]));
        // Shifting by a random 0 to 63 bits varies the magnitude, so tiny amounts turn up as well
        // as ones near the 64-bit limit.
        BigInt minor = BigInt(static_cast<std::int64_t>(rng() >> (rng() % 64)));
        if (rng() % 2)
            minor = -minor;
        // Every 50th round uses the largest signed 64-bit value, negated every 100th, where
        // multiplying by a long rate needs far more than 64 bits.
        if (i % 50 == 0)
            minor = BigInt("9223372036854775807") * (i % 100 == 0 ? -1 : 1);
        // A decimal is units divided by ten to its scale, so 0.14 is 14 at scale 2. Dividing by
        // the source rate moves its scale to the numerator and the target's scale to the
        // denominator, leaving a single rounding at the end.
        const BigInt expected = divideRounded(BigInt(minor * rt.units() * powerOfTen(rf.scale())),
                                              BigInt(rf.units() * powerOfTen(rt.scale())), RoundingMode::halfUp);
        ASSERT_EQ(convertMinorByRates(minor, rf, rt), expected)
            << minor << " " << rf.text().toStdString() << " " << rt.text().toStdString();
    }
}

TEST(RateTableTest, BillSnapshots)
{
    const RateTable t = table({{USD, QStringLiteral("0.14")}, {JPY, QStringLiteral("21.5")}});
    // When account, source and anchor are the same currency there is nothing to record, so no
    // snapshot is made; a blank account currency counts as the anchor.
    EXPECT_EQ(billSnapshot(CNY, BigInt(1000), t, CNY, BigInt(1000)), std::nullopt);
    EXPECT_EQ(billSnapshot(QString(), BigInt(1000), t, QStringLiteral(" cny"), BigInt(1000)), std::nullopt);

    // The account amount 137 is kept as given, though the rate would make it 140. The base is the
    // source less its discount, 1000 - 100 = 900, and the discount of 100 becomes 14 in USD.
    const auto s = billSnapshot(USD, BigInt(137), t, CNY, BigInt(1000), BigInt(100), true);
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(ledger::sidejson::dump(s->toJson()),
              QStringLiteral(
                  R"({"sc":"CNY","sm":"1000","ac":"USD","am":"137","bc":"CNY","bm":"900","dam":"14","dbm":"100"})"));

    // Foreign source on a CNY account: base is the account amount.
    const auto s2 = billSnapshot(CNY, BigInt(71429), t, USD, BigInt(10000), BigInt(500));
    // The discount converts to 500 / 0.14 = 3571 and is the same in both columns, because the
    // account currency is the base currency.
    EXPECT_EQ(
        ledger::sidejson::dump(s2->toJson()),
        QStringLiteral(
            R"({"sc":"USD","sm":"10000","ac":"CNY","am":"71429","bc":"CNY","bm":"71429","dam":"3571","dbm":"3571"})"));
    // Foreign source on a foreign account: base converts from the account.
    const auto s3 = billSnapshot(JPY, BigInt(1535714), t, USD, BigInt(10000));
    EXPECT_EQ(s3->baseMinor, t.convert(BigInt(1535714), JPY, CNY));
    EXPECT_EQ(s3->discountAccountMinor, std::nullopt);
    EXPECT_EQ(s3->discountBaseMinor, std::nullopt);
    // A discount not below the source leaves a net source of 0.
    EXPECT_EQ(billSnapshot(USD, BigInt(10), t, CNY, BigInt(100), BigInt(150))->baseMinor, 0);
    // Negative discounts count as none.
    EXPECT_EQ(billSnapshot(USD, BigInt(10), t, CNY, BigInt(100), BigInt(-5))->discountAccountMinor, std::nullopt);

    // The limit is inclusive, 8888888888800 minor units, and applies to source and account amounts
    // alike, negative ones by magnitude.
    EXPECT_FAILURE(billSnapshot(USD, BigInt(1), t, CNY, BigInt("8888888888801"), std::nullopt, true), validation,
                   "金额不能超过 88888888888.00");
    EXPECT_FAILURE(billSnapshot(USD, BigInt("-8888888888801"), t, CNY, BigInt(1), std::nullopt, true), validation,
                   "金额不能超过 88888888888.00");
    EXPECT_NO_THROW(billSnapshot(USD, BigInt(1), t, CNY, BigInt("8888888888800"), std::nullopt, true));
    EXPECT_FAILURE(billSnapshot(EUR, BigInt(1), t, CNY, BigInt(1), std::nullopt, true), validation,
                   "请先设置 EUR 的有效汇率");
    // The rate check comes before the limit check.
    EXPECT_FAILURE(billSnapshot(EUR, BigInt(1), t, CNY, BigInt("9999999999999"), std::nullopt, true), validation,
                   "请先设置 EUR 的有效汇率");
    // Lenient: a missing rate keeps the amount.
    EXPECT_EQ(billSnapshot(EUR, BigInt(77), t, USD, BigInt(10))->baseMinor, 77);
}

TEST(RateTableTest, TransferSnapshots)
{
    const RateTable t = table({{USD, QStringLiteral("0.14")}});
    EXPECT_EQ(transferSnapshot(BigInt(1000), t, CNY, CNY, BigInt(1000)), std::nullopt);
    // A discount is worth recording even within one currency, so this transfer gets a snapshot
    // where the one above had none.
    const auto fee = transferSnapshot(BigInt(1000), t, CNY, CNY, BigInt(1000), BigInt(100));
    ASSERT_TRUE(fee.has_value());
    EXPECT_EQ(ledger::sidejson::dump(fee->toJson()),
              QStringLiteral(
                  R"({"sc":"CNY","sm":"1000","ac":"CNY","am":"1000","bc":"CNY","bm":"1000","dam":"100","dbm":"100"})"));

    const auto toUsd = transferSnapshot(BigInt(1000), t, CNY, USD, BigInt(140), std::nullopt, true);
    EXPECT_EQ(ledger::sidejson::dump(toUsd->toJson()),
              QStringLiteral(R"({"sc":"CNY","sm":"1000","ac":"USD","am":"140","bc":"CNY","bm":"1000"})"));
    // From USD to CNY without discount: base is the received amount.
    EXPECT_EQ(transferSnapshot(BigInt(140), t, USD, CNY, BigInt(990))->baseMinor, 990);
    // With a discount the base converts from the source.
    const auto disc = transferSnapshot(BigInt(140), t, USD, CNY, BigInt(990), BigInt(14));
    // 140 / 0.14 = 1000, not the 990 received, and the discount of 14 USD becomes 100 in CNY.
    EXPECT_EQ(disc->baseMinor, 1000);
    EXPECT_EQ(disc->discountAccountMinor, 100);
    EXPECT_EQ(disc->discountBaseMinor, 100);
    EXPECT_EQ(transferSnapshot(BigInt(0), t, USD, QStringLiteral("JPY"), BigInt(5))->baseMinor, 0);

    // In strict mode a received amount of 0 for a non-zero transfer is refused as too small.
    EXPECT_FAILURE(transferSnapshot(BigInt(1000), t, CNY, USD, BigInt(0), std::nullopt, true), validation,
                   "跨币种折算后入账金额过小（0.00），请调整金额或汇率");
    // The source alone is exactly at the limit; the discount of 1 is what carries the two together
    // past it.
    EXPECT_FAILURE(transferSnapshot(BigInt("8888888888800"), t, CNY, USD, BigInt(5), BigInt(1), true), validation,
                   "金额不能超过 88888888888.00");
    EXPECT_FAILURE(transferSnapshot(BigInt(5), t, CNY, QStringLiteral("GBP"), BigInt(5), std::nullopt, true),
                   validation, "请先设置 GBP 的有效汇率");
}

TEST(RateTableTest, AnchoredLinkedBaseShares)
{
    // The second argument is a fallback base amount, used when the origin amount is 0. The last
    // two are the origin amount and base already taken by earlier children.
    const std::optional<BigInt> none;
    // origin 1000 (base 143): 300 then the completing 700.
    EXPECT_EQ(computeAnchoredLinkedBaseMinor(BigInt(300), none, BigInt(1000), BigInt(143), BigInt(0), BigInt(0)), 43);
    // The first share is 300 * 143 / 1000 = 42.9, so 43. The child that completes the origin takes
    // the remainder, 143 - 43 = 100, so rounding cannot make the shares miss 143. In the capped
    // case below, 14.3 would be due but just 143 - 140 = 3 remains.
    EXPECT_EQ(computeAnchoredLinkedBaseMinor(BigInt(700), none, BigInt(1000), BigInt(143), BigInt(300), BigInt(43)),
              100);
    // Capped at what remains.
    EXPECT_EQ(computeAnchoredLinkedBaseMinor(BigInt(100), none, BigInt(1000), BigInt(143), BigInt(800), BigInt(140)),
              3);
    // Children beyond the origin.
    EXPECT_EQ(computeAnchoredLinkedBaseMinor(BigInt(500), none, BigInt(1000), BigInt(143), BigInt(800), BigInt(114)),
              29 + 43);
    // With the origin used up, the child is priced at the origin's own ratio: 500 * 143 / 1000 =
    // 71.5, rounded up to 72. In the case above, 200 completes the origin for 29 and the other 300
    // is priced this way for 43.
    EXPECT_EQ(computeAnchoredLinkedBaseMinor(BigInt(500), none, BigInt(1000), BigInt(143), BigInt(1000), BigInt(143)),
              72);
    // Degenerate inputs.
    EXPECT_EQ(computeAnchoredLinkedBaseMinor(BigInt(0), BigInt(5), BigInt(1000), BigInt(143), BigInt(0), BigInt(0)), 0);
    // With an origin of 0 there is no ratio, so the fallback is used, floored at 0; without a
    // fallback the share is 0.
    EXPECT_EQ(computeAnchoredLinkedBaseMinor(BigInt(10), BigInt(5), BigInt(0), BigInt(143), BigInt(0), BigInt(0)), 5);
    EXPECT_EQ(computeAnchoredLinkedBaseMinor(BigInt(10), BigInt(-5), BigInt(0), BigInt(143), BigInt(0), BigInt(0)), 0);
    EXPECT_EQ(computeAnchoredLinkedBaseMinor(BigInt(10), none, BigInt(0), BigInt(143), BigInt(0), BigInt(0)), 0);
    EXPECT_EQ(computeAnchoredLinkedBaseMinor(BigInt(10), none, BigInt(100), BigInt(0), BigInt(0), BigInt(0)), 0);
}

// The limit's text in every message is the minor limit formatted, and the
// big-number form is the same amount.
TEST(RateTableTest, TheAmountLimitTextIsTheMinorLimitFormatted)
{
    // The number and its text are separate constants, so changing one without the other makes
    // messages quote a wrong limit; this comparison catches that.
    EXPECT_EQ(Money::minor(BigInt(kMaxStrictBillAmountMinor)).decimal(), QStringLiteral(ZM_MAX_AMOUNT_TEXT));
    EXPECT_EQ(maxStrictBillAmountMinor(), BigInt(kMaxStrictBillAmountMinor));
}
