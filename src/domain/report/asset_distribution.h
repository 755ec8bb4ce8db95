// Today's asset distribution: how the counted accounts' balances split into
// assets and liabilities, with each account's share of its side, and the
// label text of one trend balance. Pure.
#pragma once

#include "core/decimal.h"
#include "domain/ledger/rate_table.h"
#include "domain/report/asset_trend.h"

#include <QString>

#include <vector>

namespace zm::report {

// One account of the distribution.
struct AssetDistributionItem {
    QString name;
    BigInt amountMinor; // in the base currency, a magnitude (> 0)
    double share = 0; // amount ÷ its side's total; 0 when that total is not positive
    QString currency; // the rate table's base currency
};

struct AssetDistributionResult {
    BigInt totalAssetMinor;
    std::vector<AssetDistributionItem> assetItems; // largest first
    BigInt totalLiabilityMinor; // positive
    std::vector<AssetDistributionItem> liabilityItems; // largest first

    BigInt netAssetMinor() const { return totalAssetMinor - totalLiabilityMinor; }
};

// The counted accounts among `accounts`, each converted to the rate table's
// base currency (a currency without a usable rate stays unconverted) and
// placed by the sign of its value: a borrowed loan's positive balance is a
// liability, any other account's positive balance an asset, negative
// balances the other side, zero neither. Never fails.
AssetDistributionResult computeAssetDistribution(const std::vector<TrendAccount>& accounts,
                                                 const ledger::RateTable& rateTable);

// The label of one trend balance, the magnitude written with two decimals
// and no grouping: in credit view "溢存款：" for a balance above 0, else
// "欠款："; otherwise "余额：-" for a negative balance, else "余额：". The
// symbol stands between the prefix and the digits.
QString formatTrendBalance(const BigInt& balanceMinor, bool isCreditView, const QString& currencySymbol);

} // namespace zm::report
