/*
 * Ranks the positive bills of a statistics run by size, and separately sums the counted entries
 * per account and ranks the accounts. Each ranking is written once as a template over the entry
 * type, and the public overloads for the two entry types only forward to it. The account path
 * filters an entry, resolves its account, converts the amount if needed and adds it to that
 * account's sum; rows and shares follow once all sums are complete. No state outlives a call.
 */
#include "domain/stats/hub_rankings.h"

#include "domain/stats/share_split.h"

#include <algorithm>

namespace zm::stats {

namespace {

QString targetCurrencyOf(const QString& code)
{
    return ledger::normalizeCurrency(code).value_or(QStringLiteral("CNY"));
}

} // namespace

namespace {

// Bills at or below 0 neither rank nor enter the sum. Every `entryIndex` must lie within
// `entries`, because ties read the entries without a bounds check.
template <typename Entry>
std::vector<RankedPeriodBill> rankBills(const std::vector<CategoryBill>& bills, std::span<const Entry> entries,
                                        const BigInt& total)
{
    // Pointers into `bills` let the sort move addresses rather than whole bills; only the ranked
    // ones are copied into the result.
    std::vector<const CategoryBill*> kept;
    BigInt keptSum = 0;
    for (const CategoryBill& bill : bills)
        if (bill.amountMinor > 0) {
            kept.push_back(&bill);
            keptSum += bill.amountMinor;
        }
    std::vector<RankedPeriodBill> out;
    if (kept.empty())
        return out;
    std::stable_sort(kept.begin(), kept.end(), [&entries](const CategoryBill* a, const CategoryBill* b) {
        if (a->amountMinor != b->amountMinor)
            return a->amountMinor > b->amountMinor;
        const Entry& ea = entries[a->entryIndex];
        const Entry& eb = entries[b->entryIndex];
        if (ea.recordTime != eb.recordTime)
            return ea.recordTime > eb.recordTime;
        return QString::compare(ea.recordId, eb.recordId, Qt::CaseSensitive) > 0;
    });
    // Negative bills can pull `total` below the sum of the positive ones. With bills 800, 200 and
    // -500, `total` may be 500 while `keptSum` is 1000; dividing by 1000 gives 800 a share of 8000
    // basis points, where 500 would give 160%. `keptSum` also covers bills beyond the limit, so
    // the listed shares can add up to less than 100%.
    const BigInt denominator = std::max(total, keptSum);
    const size_t n = std::min(kept.size(), size_t(kTopPeriodBillLimit));
    out.reserve(n);
    for (size_t i = 0; i < n; ++i)
        out.push_back({int(i) + 1, *kept[i], shareBasisPoints(kept[i]->amountMinor, denominator)});
    return out;
}

template <typename Entry>
qint64 accountIdOf(const Entry& e)
{
    // Falls back to the second id when the first is unset. A lending record with `fromAssetId` 7
    // and `assetId` 3 yields 7, and with no `fromAssetId` it yields 3. If both are unset, the
    // result is still `kNoAccount`.
    const auto either = [](qint64 first, qint64 second) { return first != ledger::kNoAccount ? first : second; };
    switch (e.type) {
    case ledger::RecordType::reimbursableExpense:
    case ledger::RecordType::lending:
    case ledger::RecordType::repayment: return either(e.fromAssetId, e.assetId);
    case ledger::RecordType::borrowing:
    case ledger::RecordType::collection: return either(e.toAssetId, e.assetId);
    // Loan interest can run either way, so the subtype picks the side; any other subtype uses
    // `assetId` alone.
    case ledger::RecordType::loanInterest:
        if (e.subType == ledger::RecordSubType::outgoing)
            return either(e.fromAssetId, e.assetId);
        if (e.subType == ledger::RecordSubType::incoming)
            return either(e.toAssetId, e.assetId);
        return e.assetId;
    case ledger::RecordType::fee: return either(e.assetId, e.fromAssetId);
    default: return e.assetId;
    }
}

} // namespace

std::vector<RankedPeriodBill> rankTopPeriodBills(const std::vector<CategoryBill>& bills,
                                                 std::span<const StatEntry> entries, const BigInt& total)
{
    return rankBills(bills, entries, total);
}

std::vector<RankedPeriodBill> rankTopPeriodBills(const std::vector<CategoryBill>& bills,
                                                 std::span<const ledger::LedgerEntry> entries, const BigInt& total)
{
    return rankBills(bills, entries, total);
}

qint64 resolveStatEntryAccountId(const StatEntry& entry) { return accountIdOf(entry); }
qint64 resolveStatEntryAccountId(const ledger::LedgerEntry& entry) { return accountIdOf(entry); }

bool hasExactTargetSnapshot(const ledger::SharedCurrencySnapshot& snapshot, const QString& targetCurrency)
{
    const QString target = targetCurrencyOf(targetCurrency);
    if (!snapshot || snapshot->sourceCurrency.trimmed().isEmpty())
        return false;
    // A code that fails to normalize gives an empty optional, which never equals `target`, so it
    // cannot match by accident.
    if (ledger::normalizeCurrency(snapshot->sourceCurrency) == target)
        return true;
    if (ledger::normalizeCurrency(snapshot->accountCurrency) == target && snapshot->accountMinor)
        return true;
    return ledger::normalizeCurrency(snapshot->baseCurrency) == target && snapshot->baseMinor.has_value();
}

namespace {

// The sum is signed and may end at 0 or below; the count includes negative records too.
struct AccountSum {
    BigInt sum;
    int count = 0;
};

// The amount of one counted record in the target: converted from the
// account's currency when the record has no amount in the target.
BigInt accountAmountInTarget(const BigInt& amount, const ledger::SharedCurrencySnapshot& curr,
                             const AccountStatMeta* meta, const ledger::RateTable* rates, const QString& target)
{
    // Converting an amount already in the target would apply the rate twice. Without rates or a
    // known account there is no source currency to convert from, so the amount is taken at face
    // value.
    if (amount == 0 || !rates || !meta || hasExactTargetSnapshot(curr, target))
        return amount;
    const QString currency = meta->currency.value_or(QString()).trimmed().toUpper();
    if (currency.isEmpty() || currency == target)
        return amount;
    return rates->convert(amount, currency, target);
}

// `key` is looked up again here, so `accounts` must be keyed by each account's own id. A negative
// key skips the lookup and gives the unlinked row.
AccountStatRowItem accountRow(qint64 key, const AccountSum& sum, const std::map<qint64, AccountStatMeta>& accounts,
                              const BigInt& total)
{
    AccountStatRowItem row;
    const auto it = key >= 0 ? accounts.find(key) : accounts.end();
    if (it != accounts.end()) {
        const AccountStatMeta& m = it->second;
        row.accountId = m.id;
        row.name = m.name;
        row.icon = m.icon;
        row.color = m.color;
        row.type = m.type;
        row.subType = m.subType;
    } else {
        row.accountId = -1;
        row.name = QStringLiteral("未关联账户");
        row.isUnlinked = true;
    }
    row.moneyMinor = sum.sum;
    row.count = sum.count;
    row.ratioBasisPoints = shareBasisPoints(sum.sum, total);
    return row;
}

template <typename Entry>
AccountStatsRankingResult accountRanking(const std::map<qint64, AccountStatMeta>& accounts, StatDimension dimension,
                                         std::span<const Entry> entries, const ledger::RateTable* rates,
                                         const QString& baseCurrency)
{
    const QString target = targetCurrencyOf(baseCurrency);
    std::vector<qint64> order;
    std::map<qint64, AccountSum> sums;
    for (const Entry& entry : entries) {
        if (entry.type == ledger::RecordType::balanceAdjustment)
            continue;
        const std::optional<CategoryCount> bill = processCategoryEntry(entry, true, target);
        if (!bill || bill->dimension != dimension)
            continue;
        const qint64 accountId = resolveStatEntryAccountId(entry);
        const auto it = accountId >= 0 ? accounts.find(accountId) : accounts.end();
        const AccountStatMeta* meta = it != accounts.end() ? &it->second : nullptr;
        // Entries without an account and entries whose account is not in the map share the key -1,
        // and so one row.
        const qint64 key = meta ? meta->id : -1;
        // This test must come before `sums[key]`, which creates the missing element; otherwise the
        // key would never enter `order`.
        if (!sums.count(key))
            order.push_back(key);
        AccountSum& s = sums[key];
        s.sum += accountAmountInTarget(bill->amountMinor, entry.curr, meta, rates, target);
        ++s.count;
    }
    // Only positive sums form the total, matching the rows that are kept. Sums of 700, 300 and
    // -200 give a total of 1000 and shares of 7000 and 3000 basis points; the third account gets
    // no row.
    BigInt total = 0;
    for (qint64 key : order)
        if (sums[key].sum > 0)
            total += sums[key].sum;
    AccountStatsRankingResult result;
    for (qint64 key : order)
        if (sums[key].sum > 0)
            result.rows.push_back(accountRow(key, sums[key], accounts, total));
    // On equal amount and count the unlinked row comes before accounts with ids from 0 up, as its
    // id is -1.
    std::stable_sort(result.rows.begin(), result.rows.end(), [](const auto& a, const auto& b) {
        if (a.moneyMinor != b.moneyMinor)
            return a.moneyMinor > b.moneyMinor;
        if (a.count != b.count)
            return a.count > b.count;
        return a.accountId < b.accountId;
    });
    return result;
}

} // namespace

AccountStatsRankingResult computeAccountStatsRanking(const std::map<qint64, AccountStatMeta>& accounts,
                                                     StatDimension dimension, std::span<const StatEntry> entries,
                                                     const ledger::RateTable* rates, const QString& baseCurrency)
{
    return accountRanking(accounts, dimension, entries, rates, baseCurrency);
}

AccountStatsRankingResult computeAccountStatsRanking(const std::map<qint64, AccountStatMeta>& accounts,
                                                     StatDimension dimension,
                                                     std::span<const ledger::LedgerEntry> entries,
                                                     const ledger::RateTable* rates, const QString& baseCurrency)
{
    return accountRanking(accounts, dimension, entries, rates, baseCurrency);
}

} // namespace zm::stats
