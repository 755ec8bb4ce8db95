// The rankings of the statistics hub beside its overview: the largest
// single bills of the period and the accounts that carried the money. Pure
// and exact: amounts in minor units of the hub's base currency, shares in
// basis points.
#pragma once

#include "core/decimal.h"
#include "domain/ledger/ledger_entry.h"
#include "domain/ledger/rate_table.h"
#include "domain/stats/category_stats.h"

#include <map>
#include <optional>
#include <span>
#include <vector>

namespace zm::stats {

struct RankedPeriodBill {
    int rank = 0; // from 1
    CategoryBill bill;
    int ratioBasisPoints = 0;
    QString ratioText() const { return formatBasisPoints(ratioBasisPoints); }
};

// An account as the ranking sees it (a copy of the account row's columns).
struct AccountStatMeta {
    qint64 id = -1;
    QString name;
    QString icon;
    std::optional<QString> color;
    qint64 type = 0;
    qint64 subType = 0;
    std::optional<QString> currency;
};

template <typename Asset>
AccountStatMeta accountStatMetaOf(const Asset& a)
{
    return AccountStatMeta{a.id, a.name, a.icon, a.color, qint64(a.type), qint64(a.subType), a.currency};
}

struct AccountStatRowItem {
    qint64 accountId = -1;
    QString name;
    QString icon;
    std::optional<QString> color;
    qint64 type = 0;
    qint64 subType = 0;
    BigInt moneyMinor; // above 0
    int count = 0;
    int ratioBasisPoints = 0;
    bool isUnlinked = false;
    QString ratioText() const { return formatBasisPoints(ratioBasisPoints); }
};

struct AccountStatsRankingResult {
    std::vector<AccountStatRowItem> rows;
};

inline constexpr int kTopPeriodBillLimit = 20;

// The bills above 0, largest first (then newest, then the larger record id
// text), at most 20, each with its share of the larger of `total` and the
// kept bills' sum. `entries` are the run's entries the bills index; the
// ranked bills keep their indexes into them.
std::vector<RankedPeriodBill> rankTopPeriodBills(const std::vector<CategoryBill>& bills,
                                                 std::span<const StatEntry> entries, const BigInt& total);
std::vector<RankedPeriodBill> rankTopPeriodBills(const std::vector<CategoryBill>& bills,
                                                 std::span<const ledger::LedgerEntry> entries, const BigInt& total);

// The account a record's amount belongs to, by record type; -1 for none.
qint64 resolveStatEntryAccountId(const StatEntry& entry);
qint64 resolveStatEntryAccountId(const ledger::LedgerEntry& entry);

// Whether the amount the statistics took for a record with this snapshot is
// already in `targetCurrency` (blank: "CNY"): the snapshot's source, or its
// account or base currency with that amount present, is the target.
bool hasExactTargetSnapshot(const ledger::SharedCurrencySnapshot& snapshot, const QString& targetCurrency);

// The accounts of the counted records of `dimension` (balance adjustments
// never), amounts converted from the account's currency when the record has
// no amount in the target; rows summing to 0 or less dropped; unknown
// accounts in one row "未关联账户"; sorted by amount, count, account id.
// `rates` may be null (nothing converted). Fails only with the link parser's
// corruptData.
AccountStatsRankingResult computeAccountStatsRanking(const std::map<qint64, AccountStatMeta>& accounts,
                                                     StatDimension dimension, std::span<const StatEntry> entries,
                                                     const ledger::RateTable* rates, const QString& baseCurrency);
AccountStatsRankingResult computeAccountStatsRanking(const std::map<qint64, AccountStatMeta>& accounts,
                                                     StatDimension dimension,
                                                     std::span<const ledger::LedgerEntry> entries,
                                                     const ledger::RateTable* rates, const QString& baseCurrency);

} // namespace zm::stats
