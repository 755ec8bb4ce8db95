/*
 * Checks how an import row's amount, discount and fee become account and base amounts, and what a
 * new account gets from its name and rows. Each amount test builds a row and a rate table, passes
 * them with one or two accounts to importBillAmounts or importTransferAmounts, and reads the money
 * amount and the optional snapshot. Amounts are integers in hundredths, and a rate is the number
 * of foreign units to one CNY, so going to CNY divides and leaving it multiplies. The last test
 * feeds inferred currencies into newImportAccountFor.
 */
#include "domain/import/import_amounts.h"

#include "support/failure_expect.h"

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::imports;

namespace {

ledger::RateTable ratesOf(std::vector<ledger::RateRow> rows) { return ledger::RateTable::usable(rows); }

// Builds the smallest row the amount functions need. A row without a currency takes the account's,
// or CNY when there is no account.
ValidImportRow amountRow(ledger::RecordType type, qint64 minor, std::optional<QString> currency = std::nullopt)
{
    ValidImportRow r;
    r.type = type;
    r.amountMinor = minor;
    r.currency = std::move(currency);
    return r;
}

// kCny names no currency and kCny2 names it in lower case. The tests expect both to count as CNY,
// so a transfer between them needs no rate.
const ImportAccount kCny{1, 0, std::nullopt};
const ImportAccount kCny2{2, 0, QStringLiteral("cny")};
const ImportAccount kUsd{3, 0, QStringLiteral("USD")};
const ImportAccount kJpy{4, 0, QStringLiteral("JPY")};
const ImportAccount kEur{5, 0, QStringLiteral("EUR")};

} // namespace

TEST(ImportAmountsTest, AForeignBillOnACnyAccountIsConverted)
{
    const auto rates = ratesOf({{QStringLiteral("USD"), QStringLiteral("0.14")}});
    ValidImportRow r = amountRow(ledger::RecordType::expense, 10000, QStringLiteral("USD"));
    r.discountMinor = 500;
    const ImportBillAmounts a = importBillAmounts(r, kCny, rates);
    // 10000 / 0.14 = 71428.57, rounded to 71429. The discount isn't part of the money amount.
    EXPECT_EQ(a.moneyMinor, BigInt(71429));
    EXPECT_EQ(a.discountMinor, BigInt(500)); // stays in the file's currency
    ASSERT_TRUE(a.snapshot);
    EXPECT_EQ(a.snapshot->sourceCurrency, QStringLiteral("USD"));
    // The source amount is the price before the discount: 10000 + 500.
    EXPECT_EQ(a.snapshot->sourceMinor, BigInt(10500));
    EXPECT_EQ(a.snapshot->accountCurrency, QStringLiteral("CNY"));
    EXPECT_EQ(a.snapshot->accountMinor, BigInt(71429));
    EXPECT_EQ(a.snapshot->baseMinor, BigInt(71429));
    // 500 / 0.14 = 3571.43, rounded to 3571. The base is CNY, as the account is, so both discount
    // figures agree.
    EXPECT_EQ(a.snapshot->discountAccountMinor, BigInt(3571));
    EXPECT_EQ(a.snapshot->discountBaseMinor, BigInt(3571));

    // Without discount the source amount is the amount.
    r.discountMinor.reset();
    EXPECT_EQ(importBillAmounts(r, kCny, rates).snapshot->sourceMinor, BigInt(10000));
    // A negative bill keeps its sign everywhere.
    const ImportBillAmounts refund =
        importBillAmounts(amountRow(ledger::RecordType::expense, -10000, "USD"), kCny, rates);
    // Rounding mirrors the positive bill: -71428.57 goes to -71429, not to -71428.
    EXPECT_EQ(refund.moneyMinor, BigInt(-71429));
    EXPECT_EQ(refund.snapshot->sourceMinor, BigInt(-10000));
    EXPECT_EQ(refund.snapshot->baseMinor, BigInt(-71429));
}

TEST(ImportAmountsTest, AnAccountsOwnCurrencyNeedsItsRate)
{
    // With no currency of its own the row is in the account's JPY, so the money amount stays 10000
    // and the rate serves the base amount alone: 10000 / 20 = 500.
    const ValidImportRow r = amountRow(ledger::RecordType::expense, 10000);
    const auto withJpy = ratesOf({{QStringLiteral("JPY"), QStringLiteral("20")}});
    const ImportBillAmounts a = importBillAmounts(r, kJpy, withJpy);
    EXPECT_EQ(a.moneyMinor, BigInt(10000));
    ASSERT_TRUE(a.snapshot);
    EXPECT_EQ(a.snapshot->sourceCurrency, QStringLiteral("JPY"));
    EXPECT_EQ(a.snapshot->accountMinor, BigInt(10000));
    EXPECT_EQ(a.snapshot->baseMinor, BigInt(500));
    // The account amount needs no conversion here, yet the row is refused, because the base amount
    // can't be worked out without the JPY rate.
    EXPECT_FAILURE(importBillAmounts(r, kJpy, ratesOf({})), validation,
                   "缺少外币账单折算汇率（JPY），请先维护汇率后再导入");
    // Both the row's and the account's currency lack a rate, and one message names the two of
    // them.
    EXPECT_FAILURE(importBillAmounts(amountRow(ledger::RecordType::income, 100, "EUR"), kJpy, ratesOf({})), validation,
                   "缺少外币账单折算汇率（EUR, JPY），请先维护汇率后再导入");
    // No account: the row's currency or CNY, no conversion; CNY gives no snapshot.
    const ImportBillAmounts none = importBillAmounts(r, std::nullopt, ratesOf({}));
    EXPECT_EQ(none.moneyMinor, BigInt(10000));
    EXPECT_FALSE(none.snapshot);
    EXPECT_FALSE(importBillAmounts(r, kCny2, ratesOf({})).snapshot);
    // Past the limit once converted.
    EXPECT_FAILURE(importBillAmounts(amountRow(ledger::RecordType::expense, 8888888888800, "USD"), kCny,
                                     ratesOf({{QStringLiteral("USD"), QStringLiteral("0.5")}})),
                   validation, "金额不能超过 88888888888.00");
}

TEST(ImportAmountsTest, TransfersNameTheRatesTheyMiss)
{
    const ValidImportRow cnyRow = amountRow(ledger::RecordType::transfer, 10000);
    EXPECT_FAILURE(importTransferAmounts(cnyRow, kCny, kUsd, ratesOf({})), validation,
                   "缺少外币转账所需汇率（USD），请先维护汇率后再导入");
    // Three currencies meet here: the row's USD, the paying account's EUR and the receiving
    // account's CNY. CNY isn't listed, as it needs no rate.
    EXPECT_FAILURE(importTransferAmounts(amountRow(ledger::RecordType::transfer, 100, "USD"), kEur, kCny, ratesOf({})),
                   validation, "缺少跨币种转账所需汇率（EUR, USD），请先维护汇率后再导入");
    // Once EUR has a rate, the message names USD alone.
    EXPECT_FAILURE(importTransferAmounts(amountRow(ledger::RecordType::transfer, 100, "USD"), kEur, kCny,
                                         ratesOf({{QStringLiteral("EUR"), QStringLiteral("0.13")}})),
                   validation, "缺少跨币种转账所需汇率（USD），请先维护汇率后再导入");

    // An empty rate table is enough for a CNY pair, and without a discount there is nothing to
    // record in a snapshot.
    const ImportTransferAmounts plain = importTransferAmounts(cnyRow, kCny, kCny2, ratesOf({}));
    EXPECT_EQ(plain.moneyMinor, BigInt(10000));
    EXPECT_FALSE(plain.snapshot);
    EXPECT_FALSE(plain.feeMinor);

    const auto rates = ratesOf({{QStringLiteral("USD"), QStringLiteral("0.14")}});
    const ImportTransferAmounts toUsd = importTransferAmounts(cnyRow, kCny, kUsd, rates);
    // The money amount stays in the paying account's currency, while the snapshot's account side
    // is the receiving one: 10000 * 0.14 = 1400.
    EXPECT_EQ(toUsd.moneyMinor, BigInt(10000));
    ASSERT_TRUE(toUsd.snapshot);
    EXPECT_EQ(toUsd.snapshot->sourceCurrency, QStringLiteral("CNY"));
    EXPECT_EQ(toUsd.snapshot->accountCurrency, QStringLiteral("USD"));
    EXPECT_EQ(toUsd.snapshot->accountMinor, BigInt(1400));

    // A CNY pair with a discount keeps a snapshot.
    ValidImportRow discounted = cnyRow;
    discounted.discountMinor = 100;
    EXPECT_TRUE(importTransferAmounts(discounted, kCny, kCny2, rates).snapshot);
}

TEST(ImportAmountsTest, AFeeInTheRowsCurrencyIsConverted)
{
    const auto rates = ratesOf({{QStringLiteral("USD"), QStringLiteral("0.14")}});
    ValidImportRow r = amountRow(ledger::RecordType::transfer, 10000, QStringLiteral("USD"));
    // The fee is in the row's currency as well and is converted on its own: 200 / 0.14 = 1428.57,
    // rounded to 1429.
    r.feeMinor = 200;
    const ImportTransferAmounts a = importTransferAmounts(r, kCny, kCny2, rates);
    EXPECT_EQ(a.moneyMinor, BigInt(71429));
    ASSERT_TRUE(a.feeMinor);
    EXPECT_EQ(*a.feeMinor, BigInt(1429));
    ASSERT_TRUE(a.feeSnapshot);
    EXPECT_EQ(a.feeSnapshot->sourceCurrency, QStringLiteral("USD"));
    EXPECT_EQ(a.feeSnapshot->sourceMinor, BigInt(200));
    EXPECT_EQ(a.feeSnapshot->accountMinor, BigInt(1429));

    // Without a currency the row falls back to the account's CNY, so the fee passes unchanged and
    // has no snapshot.
    r.currency.reset();
    const ImportTransferAmounts cny = importTransferAmounts(r, kCny, kCny2, rates);
    EXPECT_EQ(*cny.feeMinor, BigInt(200));
    EXPECT_FALSE(cny.feeSnapshot);
}

TEST(ImportAmountsTest, NewAccountsGetTypeIconAndCurrency)
{
    // Type 6 comes from words in the name, Chinese or English; a name with none of them gets type
    // 0.
    EXPECT_EQ(inferAutoCreatedFundingType(QStringLiteral("招商银行信用卡")), 6);
    EXPECT_EQ(inferAutoCreatedFundingType(QStringLiteral("My Credit Card")), 6);
    EXPECT_EQ(inferAutoCreatedFundingType(QStringLiteral("花呗")), 6);
    EXPECT_EQ(inferAutoCreatedFundingType(QStringLiteral("储蓄卡")), 0);

    const QHash<QString, QString> none;
    EXPECT_EQ(newImportAccountFor(QStringLiteral(" 现金 "), none).icon, QStringLiteral("builtin:type.cash"));
    EXPECT_EQ(newImportAccountFor(QStringLiteral("现金"), none).color, std::nullopt);
    EXPECT_EQ(newImportAccountFor(QStringLiteral("储蓄卡"), none).icon, QStringLiteral("builtin:type.other_account"));
    // No known institution is in this name, so the credit card type supplies both icon and colour.
    const NewImportAccount card = newImportAccountFor(QStringLiteral("某某信用卡"), none);
    EXPECT_EQ(card.type, 6);
    EXPECT_EQ(card.icon, QStringLiteral("builtin:type.credit_card"));
    EXPECT_EQ(card.color, QStringLiteral("#9C27B0"));
    const NewImportAccount bank = newImportAccountFor(QStringLiteral("招商银行信用卡"), none);
    EXPECT_EQ(bank.type, 6);
    EXPECT_NE(bank.icon, QStringLiteral("builtin:type.credit_card")); // the institution's icon
    // The name is cut to 50 characters.
    EXPECT_EQ(newImportAccountFor(QString(60, QChar(u'名')), none).name, QString(50, QChar(u'名')));

    auto r = [](const char16_t* account, const char* currency, qint64 minor = 100,
                ledger::RecordType type = ledger::RecordType::expense, const char16_t* to = u"") {
        ValidImportRow v = amountRow(type, minor, QString::fromLatin1(currency));
        v.accountName = QString::fromUtf16(account);
        v.toAccountName = QString::fromUtf16(to);
        return v;
    };
    // Case doesn't split a currency: USD and usd agree for 美元卡. Two different ones leave an
    // account out of the map, as for 混合卡. A transfer speaks for both its accounts, which is how
    // 收款卡 gets EUR.
    const QHash<QString, QString> inferred = inferNewAccountCurrencies({
        r(u"美元卡", "USD"), r(u"美元卡", "usd"), r(u"混合卡", "USD"), r(u"混合卡", "EUR"), r(u"付款卡", "USD"),
        r(u"付款卡", "EUR", 100, ledger::RecordType::transfer, u"收款卡"), // strong EUR for 付款卡: mixed
        r(u"零卡", "JPY", 0), r(u"美元卡", "EUR", 0), // zero rows count only when nothing else names it
    });
    EXPECT_EQ(inferred.value(QStringLiteral("美元卡")), QStringLiteral("USD"));
    EXPECT_FALSE(inferred.contains(QStringLiteral("混合卡")));
    EXPECT_FALSE(inferred.contains(QStringLiteral("付款卡")));
    EXPECT_EQ(inferred.value(QStringLiteral("收款卡")), QStringLiteral("EUR"));
    EXPECT_EQ(inferred.value(QStringLiteral("零卡")), QStringLiteral("JPY"));
    EXPECT_EQ(newImportAccountFor(QStringLiteral("美元卡"), inferred).currency, QStringLiteral("USD"));
    // An account left out of the map is created without a currency, not with a guess between the
    // two.
    EXPECT_EQ(newImportAccountFor(QStringLiteral("混合卡"), inferred).currency, std::nullopt);
}

} // namespace zm::test
