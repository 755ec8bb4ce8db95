/*
 * Splits the counted accounts into assets and liabilities by the sign of their converted balance,
 * and words the label of a trend balance. Each side's total grows while its items are collected,
 * and the items are ranked and given shares once that total is final. The label function stands
 * apart and shares no state with the split.
 */
#include "domain/report/asset_distribution.h"

#include <algorithm>

namespace zm::report {

namespace {

// The items of one side, largest first, with their shares of `total`.
std::vector<AssetDistributionItem> rankedSide(std::vector<AssetDistributionItem> items, const BigInt& total)
{
    // The stable sort keeps accounts of equal amount in the order they were given.
    std::stable_sort(items.begin(), items.end(), [](const AssetDistributionItem& a, const AssetDistributionItem& b) {
        return a.amountMinor > b.amountMinor;
    });
    const double sum = total.convert_to<double>();
    for (AssetDistributionItem& item : items)
        item.share = total > 0 ? item.amountMinor.convert_to<double>() / sum : 0.0;
    return items;
}

} // namespace

AssetDistributionResult computeAssetDistribution(const std::vector<TrendAccount>& accounts,
                                                 const ledger::RateTable& rateTable)
{
    const QString base = rateTable.anchor();
    AssetDistributionResult out;
    std::vector<AssetDistributionItem> assets;
    std::vector<AssetDistributionItem> liabilities;
    for (const TrendAccount& account : accounts) {
        if (!account.isCounted())
            continue;
        const BigInt value = rateTable.convert(account.balanceMinor, account.currency, base);
        if (value == 0)
            continue;
        // A borrowed loan holds its debt as a positive balance.
        const bool positiveIsDebt = account.isBorrowedLoan();
        // True when sign and kind agree on debt: a borrowed loan at 500 or an ordinary account at
        // -500 is a liability, a borrowed loan at -500 an asset.
        const bool liability = (value > 0) == positiveIsDebt;
        // Stored as a magnitude, since the list it goes to carries the direction. The share stays
        // 0 until the side is ranked.
        AssetDistributionItem item{account.name, value < 0 ? BigInt(-value) : value, 0.0, base};
        if (liability) {
            out.totalLiabilityMinor += item.amountMinor;
            liabilities.push_back(std::move(item));
        } else {
            out.totalAssetMinor += item.amountMinor;
            assets.push_back(std::move(item));
        }
    }
    out.assetItems = rankedSide(std::move(assets), out.totalAssetMinor);
    out.liabilityItems = rankedSide(std::move(liabilities), out.totalLiabilityMinor);
    return out;
}

QString formatTrendBalance(const BigInt& balanceMinor, bool isCreditView, const QString& currencySymbol)
{
    const QString digits = scaledDecimalText(balanceMinor < 0 ? BigInt(-balanceMinor) : balanceMinor, 2);
    QString prefix;
    // A credit balance of exactly 0 takes the debt wording. Outside credit view the minus belongs
    // to the prefix, so it stands before the symbol: -12345 with "¥" reads "余额：-¥123.45".
    if (isCreditView)
        prefix = balanceMinor > 0 ? QStringLiteral("溢存款：") : QStringLiteral("欠款：");
    else
        prefix = balanceMinor < 0 ? QStringLiteral("余额：-") : QStringLiteral("余额：");
    return prefix + currencySymbol + digits;
}

} // namespace zm::report
