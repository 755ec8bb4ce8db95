/*
 * Drives an open record editor through foreign currencies, fixed conversions, transfers and
 * places, checking both what the form shows and, in two tests, what a save writes. A rate gives
 * units of a currency per one CNY here, so an amount is divided by its source rate and multiplied
 * by its target rate. The source currency comes from the user's choice or from the account, the
 * target currency from the account. Rates have to be stored before a converted amount can appear,
 * and a save reads them again and does not rely on the text last shown.
 */
#include "features/record_editor/editor_fixture.h"

#include "domain/ledger/record_extra.h"

namespace zm::test {
using namespace zm::editor;
namespace {

using editor::RecordEditorParams;

class EditorConversion : public EditorFixture {};

TEST_F(EditorConversion, AMissingRateLeavesTheConvertedAmountEmptyAndRefusesTheSave)
{
    // The cash account holds CNY, so choosing USD as the source is enough to make a conversion
    // necessary.
    auto m = open();
    m->selectCategory(food);
    m->selectAccount(cash);
    // The code is passed in lower case on purpose: the editor has to report it, and later store
    // it, as USD.
    m->selectSourceCurrency(QStringLiteral("usd"));
    EXPECT_EQ(m->sourceCurrencyCode(), QStringLiteral("USD"));
    EXPECT_EQ(m->targetCurrencyCode(), QStringLiteral("CNY"));
    type(*m, {"1", "0", "0"});
    EXPECT_TRUE(m->rateMissing());
    EXPECT_TRUE(m->targetAmountText().isEmpty()); // never the unconverted 100.00
    // A refused save returns an empty id and writes no row, and the editor stays usable: the same
    // form is saved further down.
    EXPECT_TRUE(save(*m).isEmpty());
    EXPECT_EQ(m->errorMessage(), QStringLiteral("请先设置 USD 的有效汇率"));
    EXPECT_TRUE(records().empty());

    // The rate arrives: the converted amount fills in.
    changeAndSettle(*m, [&] { addCurrency(QStringLiteral("USD"), QStringLiteral("0.125")); });
    EXPECT_FALSE(m->rateMissing());
    // 100.00 / 0.125 = 800.00.
    EXPECT_EQ(m->targetAmountText(), QStringLiteral("800.00"));

    // The rate changes behind the editor's back: the save converts with the
    // rates current at that moment.
    execBehind(QStringLiteral("UPDATE currency SET rate_to_anchor = '0.2' WHERE code = 'USD'"));
    // At the new rate 100.00 / 0.2 = 500.00, stored as 50000 minor units. The form had shown
    // 800.00, so 80000 here would mean that the save used a stale rate.
    const QString id = save(*m);
    ASSERT_FALSE(id.isEmpty()) << m->errorMessage().toStdString();
    const auto rows = records();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].moneyMinor, 50000);
    // The snapshot in extraInfo keeps both sides of the conversion. Its account side has to equal
    // moneyMinor, or the record would contradict itself when it is opened again.
    const auto curr = ledger::RecordExtra::parse(rows[0].extraInfo).currency();
    ASSERT_TRUE(curr);
    EXPECT_EQ(curr->sourceCurrency, QStringLiteral("USD"));
    EXPECT_EQ(curr->sourceMinor, BigInt(10000));
    EXPECT_EQ(curr->accountMinor, BigInt(50000));
}

TEST_F(EditorConversion, AFixedConvertedAmountIsKeptThroughKeysRatesAndTheSave)
{
    addCurrency(QStringLiteral("USD"), QStringLiteral("0.125"));
    auto m = open();
    m->selectCategory(food);
    m->selectAccount(cash);
    m->selectSourceCurrency(QStringLiteral("USD"));
    type(*m, {"1", "0"});
    // 10 / 0.125 = 80.00.
    EXPECT_EQ(m->targetAmountText(), QStringLiteral("80.00"));
    // A discount of 2 converts 8; one of 12 converts nothing.
    m->applyDiscount(QStringLiteral("2"));
    // The discount comes off the source amount before the conversion: (10 - 2) / 0.125 = 64.00.
    EXPECT_EQ(m->targetAmountText(), QStringLiteral("64.00"));
    // An empty text removes the discount, so the steps below work on the full amount again.
    m->applyDiscount(QString());

    // Passing true pins the converted amount. The text stays as entered, "70" and not "70.00",
    // while the save still stores 7000 minor units.
    m->applyConversionResult(true, QStringLiteral("70"));
    EXPECT_TRUE(m->targetAmountManual());
    type(*m, {"0"});
    // The amount is now 100, which would convert to 800.00 if the pin had not held.
    EXPECT_EQ(m->targetAmountText(), QStringLiteral("70"));
    changeAndSettle(*m, [&] { addCurrency(QStringLiteral("USD"), QStringLiteral("0.5")); });
    // At the new rate of 0.5 an unpinned amount would read 200.00.
    EXPECT_EQ(m->targetAmountText(), QStringLiteral("70"));
    ASSERT_FALSE(save(*m).isEmpty()) << m->errorMessage().toStdString();
    EXPECT_EQ(records()[0].moneyMinor, 7000);

    // Another currency releases the pin.
    auto n = open();
    n->selectAccount(cash);
    n->selectSourceCurrency(QStringLiteral("USD"));
    n->applyConversionResult(true, QStringLiteral("1"));
    // CNY is the cash account's own currency, so there is nothing left to convert and the pinned
    // value must not linger.
    n->selectSourceCurrency(QStringLiteral("CNY"));
    EXPECT_FALSE(n->targetAmountManual());
    EXPECT_TRUE(n->targetAmountText().isEmpty());
}

TEST_F(EditorConversion, TransfersConvertTheFullAmountAndSummariseTheDiscount)
{
    addCurrency(QStringLiteral("USD"), QStringLiteral("0.125"));
    const qint64 wallet = addAccount(QStringLiteral("钱包"));
    // The account's currency is stored with blanks and in lower case; the editor must still treat
    // it as USD, as the check on the source currency below shows.
    const qint64 dollars = addAccount(QStringLiteral("美元"), QStringLiteral(" usd "));
    RecordEditorParams p;
    // Type 2 is a transfer, which uses a from and a to account in place of the single account.
    p.initialType = 2;
    auto m = open(p);
    m->selectFromAccount(cash);
    m->selectToAccount(wallet);
    type(*m, {"1", "0", "0"});
    m->applyDiscount(QStringLiteral("5"));
    // The discount lowers only what leaves the source account, 100 - 5 = 95.00; the full 100.00
    // arrives.
    EXPECT_EQ(m->discountSummary(), QStringLiteral("转出实扣 95.00 · 转入到账 100.00"));
    m->applyDiscount(QString());
    m->pressKey(QStringLiteral("CLEAR"));
    type(*m, {"3"});
    m->applyDiscount(QStringLiteral("5"));
    // With an amount of 3 and a discount of 5 the summary text carries the error itself, so
    // discountSummaryError is what tells a warning from a normal summary.
    EXPECT_EQ(m->discountSummary(), QStringLiteral("优惠金额不能大于转账金额"));
    EXPECT_TRUE(m->discountSummaryError());

    m->pressKey(QStringLiteral("CLEAR"));
    m->applyDiscount(QString());
    // No currency is chosen here: in a transfer the source currency follows the from account.
    m->selectFromAccount(dollars);
    EXPECT_EQ(m->sourceCurrencyCode(), QStringLiteral("USD"));
    type(*m, {"1", "0"});
    EXPECT_EQ(m->targetAmountText(), QStringLiteral("80.00"));
    m->swapTransferAccounts();
    // After the swap the 10 is CNY going into a USD account: 10 × 0.125 = 1.25.
    EXPECT_EQ(m->targetAmountText(), QStringLiteral("1.25"));
    EXPECT_EQ(m->symbolForCurrency(QStringLiteral("USD")), QStringLiteral("$"));
    // An empty code falls back to the CNY symbol, and a code without a known symbol is returned
    // unchanged.
    EXPECT_EQ(m->symbolForCurrency(QString()), QStringLiteral("¥"));
    EXPECT_EQ(m->symbolForCurrency(QStringLiteral("ZZZ")), QStringLiteral("ZZZ"));
}

TEST_F(EditorConversion, ChoosingTheAccountsOwnCurrencyKeepsItWhenTheAccountChanges)
{
    const qint64 dollars = addAccount(QStringLiteral("美元"), QStringLiteral("USD"));
    addCurrency(QStringLiteral("USD"), QStringLiteral("0.125"));
    auto m = open();
    m->selectAccount(cash);
    // CNY is already the account's currency, yet the explicit choice is stored. Were it treated as
    // "follow the account", the bill would turn to USD with the next account.
    m->selectSourceCurrency(QStringLiteral("cny"));
    EXPECT_EQ(m->billCurrencyCode(), QStringLiteral("CNY"));
    m->selectAccount(dollars);
    EXPECT_EQ(m->sourceCurrencyCode(), QStringLiteral("CNY")); // stored, so it stays
    EXPECT_EQ(m->targetCurrencyCode(), QStringLiteral("USD"));

    m->selectSourceCurrency(QString()); // follow the account again
    EXPECT_TRUE(m->billCurrencyCode().isEmpty());
    EXPECT_EQ(m->sourceCurrencyCode(), QStringLiteral("USD"));
}

TEST_F(EditorConversion, ThePlaceFormKeepsCoordinatesAndOnlyAnEmptyResultClearsThePlace)
{
    auto m = open();
    // The first name is empty, so the place must be recognised by its second name and its
    // coordinates.
    m->setPlace(QString(), QStringLiteral("人民广场"), 31.23, 121.47);
    EditorLocation shown = m->location();
    EXPECT_EQ(shown.simpleName, QStringLiteral("人民广场"));
    EXPECT_DOUBLE_EQ(shown.lat, 31.23);
    EXPECT_DOUBLE_EQ(shown.lng, 121.47);

    // Both names blanked in the form: the coordinates the place has keep it.
    m->setPlaceNames(QString(), QString());
    EXPECT_TRUE(m->location().present);
    EXPECT_DOUBLE_EQ(m->location().lat, 31.23);

    m->clearPlace(); // "清除地点"
    EXPECT_FALSE(m->location().present);
}

} // namespace
} // namespace zm::test
