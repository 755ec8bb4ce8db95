/*
 * Checks how account balances are split into an asset side and a liability side, with shares per
 * side and a net amount, and how a single balance is put into words. The table test builds
 * accounts with account and with, runs computeAssetDistribution at given rates, and flattens each
 * side through sideOf so that names, amounts and order are compared at once.
 */
#include "domain/report/asset_distribution.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace zm;
using namespace zm::report;

namespace {

// The effective flag is inverted for type 4: those accounts count with 0 and are left out with 1,
// so the value set here makes an account of either kind count.
TrendAccount account(QString name, qint64 balance, int type = 0, int subType = 0, QString currency = "CNY")
{
    TrendAccount a;
    a.id = 1;
    a.name = std::move(name);
    a.type = type;
    a.subType = subType;
    a.balanceMinor = balance;
    a.isEffectiveAsset = type == 4 ? 0 : 1;
    a.currency = std::move(currency);
    return a;
}

TrendAccount with(TrendAccount a, int status, int effective)
{
    a.status = status;
    a.isEffectiveAsset = effective;
    return a;
}

using Side = std::vector<std::pair<QString, qint64>>;

// Keeps the order of the items, so comparing with a literal list also checks the sorting, and
// narrows the wide amounts to qint64, which the small test values fit.
Side sideOf(const std::vector<AssetDistributionItem>& items)
{
    Side out;
    for (const AssetDistributionItem& item : items)
        out.emplace_back(item.name, item.amountMinor.convert_to<qint64>());
    return out;
}

struct DistributionCase {
    const char* name;
    std::vector<TrendAccount> accounts;
    Side assets;
    Side liabilities;
    qint64 net;
};

} // namespace

TEST(AssetDistribution, PlacesCountedAccountsBySignAndKind)
{
    const std::vector<DistributionCase> cases = {
        {"uncounted accounts are left out",
         {with(account("隐藏", 100), 1, 1), with(account("已结清", 100), 2, 1), with(account("不计入", 100), 0, 0),
          with(account("计入的借款", 100, 4, 99), 0, 1), account("现金", 50)},
         {{"现金", 50}},
         {},
         50},
        {"a card in debt is a liability, an overpaid one an asset",
         {account("欠款卡", -30000, 6), account("溢存卡", 2000, 6)},
         {{"溢存卡", 2000}},
         {{"欠款卡", 30000}},
         -28000},
        {"a borrowed loan is a liability, a lent one an asset",
         {account("借入", 500000, 4, 100), account("借出", 200000, 4, 99)},
         {{"借出", 200000}},
         {{"借入", 500000}},
         -300000},
        {"a zero balance is on neither side", {account("空", 0), account("空卡", 0, 6)}, {}, {}, 0},
        {"sides run largest first and the net subtracts liabilities",
         {account("小", 40000), account("大", 60000), account("卡", -25000, 6)},
         {{"大", 60000}, {"小", 40000}},
         {{"卡", 25000}},
         75000},
        {"a currency without a rate keeps its amount",
         {account("美元", 1000, 0, 0, "USD")},
         {{"美元", 1000}},
         {},
         1000},
        {"no counted accounts", {}, {}, {}, 0},
    };
    // USD has no entry here, so the USD account passes through at 1000 unconverted, and its item
    // is still labelled CNY.
    const ledger::RateTable rates = ledger::RateTable::usable({{"CNY", "1"}});
    for (const DistributionCase& c : cases) {
        SCOPED_TRACE(c.name);
        const AssetDistributionResult r = computeAssetDistribution(c.accounts, rates);
        EXPECT_EQ(sideOf(r.assetItems), c.assets);
        EXPECT_EQ(sideOf(r.liabilityItems), c.liabilities);
        EXPECT_EQ(r.netAssetMinor(), c.net);
        for (const AssetDistributionItem& item : r.assetItems)
            EXPECT_EQ(item.currency, "CNY");
    }
}

TEST(AssetDistribution, SharesAreOfTheirSideTotal)
{
    const ledger::RateTable rates = ledger::RateTable::usable({{"CNY", "1"}});
    const AssetDistributionResult r =
        computeAssetDistribution({account("大", 60000), account("小", 40000), account("卡", -25000, 6)}, rates);
    ASSERT_EQ(r.assetItems.size(), 2u);
    // 60000 / 100000; the card's 25000 is not part of the asset divisor and forms the whole of its
    // own side.
    EXPECT_DOUBLE_EQ(r.assetItems[0].share, 0.6);
    EXPECT_DOUBLE_EQ(r.assetItems[1].share, 0.4);
    ASSERT_EQ(r.liabilityItems.size(), 1u);
    EXPECT_DOUBLE_EQ(r.liabilityItems[0].share, 1.0);
    EXPECT_EQ(r.totalAssetMinor, 100000);
    EXPECT_EQ(r.totalLiabilityMinor, 25000);
}

TEST(AssetDistribution, ConvertsToTheBaseCurrency)
{
    const ledger::RateTable rates = ledger::RateTable::usable({{"CNY", "1"}, {"USD", "0.5"}});
    const AssetDistributionResult r = computeAssetDistribution({account("美元", 1000, 0, 0, "USD")}, rates);
    ASSERT_EQ(r.assetItems.size(), 1u);
    // Rates are foreign units per yuan, so conversion to the base divides: 1000 / 0.5 = 2000.
    EXPECT_EQ(r.assetItems[0].amountMinor, 2000);
}

TEST(FormatTrendBalance, PrefixesBySignAndView)
{
    struct Case {
        qint64 balance;
        bool credit;
        const char* symbol;
        const char* text;
    };
    // In the credit view the sign goes into the wording and the number is shown without it: -5000
    // is a debt of 50.00, 100 an overpayment of 1.00, and 0 still reads as a debt. Outside that
    // view a minus stands before the symbol.
    const Case cases[] = {
        {-123450, false, "¥", "余额：-¥1234.50"}, {123450, false, "$", "余额：$1234.50"},
        {0, false, "¥", "余额：¥0.00"},           {0, true, "¥", "欠款：¥0.00"},
        {-5000, true, "¥", "欠款：¥50.00"},       {100, true, "¥", "溢存款：¥1.00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatTrendBalance(c.balance, c.credit, QString::fromUtf8(c.symbol)), QString::fromUtf8(c.text))
            << c.balance << " " << c.credit;
}
