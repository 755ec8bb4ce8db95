/*
 * Reads accounts, their deposit lists, the income records those lists name and the currency rates
 * over one connection, and joins them in memory into a sorted overview with a header. readOverview
 * does the whole join as a static function of a connection, so the watch and a caller already
 * inside a read get the same result. The helpers above it pick host accounts, fetch records by id
 * and express a record's income in the base currency. The member functions hand these reads to the
 * database as a one-off read or a watch, and a watch must name every table its read depends on.
 */
#include "data/deposit/deposit_queries.h"

#include "data/db/query_rows.h"
#include "data/ledger/record_list_sql.h"
#include "data/ledger/ledger_records.h"
#include "data/db/tables/record_table.h"
#include "data/db/tables/asset_table.h"
#include "data/db/tables/currency_table.h"
#include "data/db/live_query.h"
#include "domain/ledger/ledger_entry.h"

#include <QHash>

namespace zm::deposit {

namespace {

using db::Connection;
using namespace db;

bool isEligibleHost(const db::Asset& a)
{
    return isFixedDepositEligibleAccount(static_cast<int>(a.status), static_cast<int>(a.type));
}

// Applies the same host rule and the same order as readOverview, so the account list and the
// overview's eligibleAssets agree.
FixedDepositQueries::Assets eligibleAssetsOf(Connection& c)
{
    FixedDepositQueries::Assets out;
    for (db::Asset& a : c.selectRows(db::AssetsTable(), QStringLiteral("ORDER BY sort ASC, id ASC"))) {
        if (isEligibleHost(a))
            out.push_back(std::move(a));
    }
    return out;
}

// The records of the given ids (text ids, bound as one JSON array), by id.
QHash<QString, db::LedgerRecord> recordsById(Connection& c, const QSet<QString>& ids)
{
    QHash<QString, db::LedgerRecord> out;
    if (ids.isEmpty())
        return out;
    // One bound parameter serves any number of ids. An id without a row gets no entry in the
    // result, which is how callers learn that the record is gone.
    for (db::LedgerRecord& r :
         c.selectRows(db::RecordsTable(), QStringLiteral("WHERE record_id IN (SELECT value FROM json_each(?1))"),
                      {ledger::sqlTextArrayParam(ids)}))
        out.insert(r.recordId, std::move(r));
    return out;
}

// The amount of a deposit's income record in the rate table's base: the
// snapshot's base, account or source amount when that one is in the base,
// else the record's amount converted from its account currency. Fails with
// corruptData "账单附加信息格式损坏" for unreadable extra_info.
BigInt recordBaseMinor(const db::LedgerRecord& record, const db::Asset& host, const ledger::RateTable& rates)
{
    const QString base = rates.anchor();
    const std::optional<ledger::CurrencySnapshot> snapshot =
        ledger::currencyOfExtraInfo(record.extraInfo, ledger::BadSideData::refuse);
    // Amounts fixed in the snapshot come before any conversion, so a later rate change does not
    // alter settled income. With base CNY and a snapshot of 10000 USD minor and 72000 CNY base
    // minor, the result is 72000 whatever the rates say now. A currency that does not normalise
    // equals no base and falls through.
    if (snapshot && snapshot->isValid()) {
        if (ledger::normalizeCurrency(snapshot->baseCurrency) == base && snapshot->baseMinor)
            return *snapshot->baseMinor;
        if (ledger::normalizeCurrency(snapshot->accountCurrency) == base && snapshot->accountMinor)
            return *snapshot->accountMinor;
        if (ledger::normalizeCurrency(snapshot->sourceCurrency) == base)
            return snapshot->sourceMinor;
        // The record's amount is in the account currency of its booking, so the snapshot's code
        // goes before the host's present one.
        return headerConvertMinorToBase(record.moneyMinor,
                                        snapshot->accountCurrency ? snapshot->accountCurrency : host.currency, rates);
    }
    return headerConvertMinorToBase(record.moneyMinor, host.currency, rates);
}

} // namespace

QString FixedDepositEntry::effectiveCurrency() const
{
    if (const std::optional<QString> code = ledger::normalizeCurrency(deposit.currency))
        return *code;
    if (const std::optional<QString> code = ledger::normalizeCurrency(hostAsset.currency))
        return *code;
    return ledger::kAnchorCurrency;
}

FixedDepositOverview FixedDepositQueries::readOverview(Connection& c, std::optional<qint64> hostAccountId)
{
    // Accounts: every row for the source names, the eligible ones as hosts.
    const std::vector<db::Asset> assets = c.selectRows(db::AssetsTable(), QStringLiteral("ORDER BY sort ASC, id ASC"));
    // Holds pointers into `assets`, which stays alive and unchanged until the function returns. It
    // covers accounts that are not eligible too, so a closed source account still yields its name.
    QHash<qint64, const db::Asset*> byId;
    FixedDepositOverview overview;
    for (const db::Asset& a : assets) {
        byId.insert(a.id, &a);
        if (isEligibleHost(a))
            overview.eligibleAssets.push_back(a);
    }
    const ledger::RateTable rates = ledger::loadRates(c);

    // Deposits of the considered hosts, in account and list order.
    QList<FixedDepositEntry> entries;
    QSet<QString> incomeIds;
    for (const db::Asset& host : overview.eligibleAssets) {
        if (hostAccountId && host.id != *hostAccountId)
            continue;
        // A missing or blank list means no deposits and must not reach the decoder, whose failure
        // would fail the whole overview.
        if (host.fixedDepositInfo.value_or(QString()).trimmed().isEmpty())
            continue;
        const QList<FixedDepositItem> deposits = decodeFixedDepositList(host.fixedDepositInfo);
        for (qsizetype i = 0; i < deposits.size(); ++i) {
            const FixedDepositItem& deposit = deposits[i];
            std::optional<QString> sourceName;
            if (deposit.fromAssetId != -1) {
                if (const db::Asset* source = byId.value(deposit.fromAssetId, nullptr))
                    sourceName = source->name;
            }
            // The index is the place in the stored list, taken before sorting, because the deposit
            // service's update and delete address a deposit by that place.
            entries.push_back(FixedDepositEntry{host, static_cast<qint64>(i), deposit, sourceName});
            // Trimming only tests for blankness; the id is kept as stored, since the lookups by id
            // are exact.
            if (deposit.incomeRecordId && !deposit.incomeRecordId->trimmed().isEmpty())
                incomeIds.insert(*deposit.incomeRecordId);
        }
    }

    // Settled income from the income records that still exist.
    const QHash<QString, db::LedgerRecord> incomeRecords = recordsById(c, incomeIds);
    // Keyed by record id. A deposit whose income record is gone has no entry here, so the summary
    // can tell it from an income of zero.
    QHash<QString, BigInt> settledIncome;
    for (const FixedDepositEntry& e : entries) {
        if (!e.deposit.incomeRecordId)
            continue;
        const auto it = incomeRecords.constFind(*e.deposit.incomeRecordId);
        if (it != incomeRecords.constEnd())
            settledIncome.insert(it.key(), recordBaseMinor(*it, e.hostAsset, rates));
    }

    // The second function breaks ties left by status and due date: host 3 at position 1 comes
    // before host 7 at position 0. It compares instead of subtracting, so wide ids cannot
    // overflow, and gives 0 only for the same host and position, which keeps the order the same
    // between runs.
    const QList<FixedDepositEntry> sorted = sortFixedDeposits<FixedDepositEntry>(
        entries, [](const FixedDepositEntry& e) -> const FixedDepositItem& { return e.deposit; },
        [](const FixedDepositEntry& a, const FixedDepositEntry& b) {
            if (a.hostAsset.id != b.hostAsset.id)
                return a.hostAsset.id < b.hostAsset.id ? -1 : 1;
            return a.depositIndex < b.depositIndex ? -1 : (a.depositIndex > b.depositIndex ? 1 : 0);
        });
    QList<FixedDepositItem> items;
    items.reserve(sorted.size());
    for (const FixedDepositEntry& e : sorted)
        items.push_back(e.deposit);
    // Computed from the collected entries, so the header covers one host when one was asked for,
    // while eligibleAssets still lists them all.
    overview.header = computeDepositHeaderSummary(items, rates, settledIncome);
    overview.entries.assign(sorted.begin(), sorted.end());
    return overview;
}

// The host id is captured by value because the read runs again long after this call has returned.
// Leaving one of the three tables out of the set would keep old names, incomes or rates on screen
// after a write to it.
std::unique_ptr<db::Subscription> FixedDepositQueries::watchOverview(std::optional<qint64> hostAccountId,
                                                                     std::function<void(FixedDepositOverview)> onResult,
                                                                     OnError onError)
{
    // The whole overview is read in one run of the watch, in one snapshot:
    // the watch runs one at a time and delivers in order.
    return m_db->watch([hostAccountId](Connection& c) { return readOverview(c, hostAccountId); }, std::move(onResult),
                       std::move(onError), db::tablesOf<db::AssetsTable, db::RecordsTable, db::CurrenciesTable>());
}

QCoro::Task<FixedDepositQueries::Assets> FixedDepositQueries::getEligibleAssets()
{
    // Passes a plain function, not a closure, so the closure problem described in getLiveRecord
    // does not arise here.
    Assets out = co_await m_db->read(eligibleAssetsOf);
    co_return out;
}

std::unique_ptr<db::Subscription> FixedDepositQueries::watchEligibleAssets(std::function<void(Assets)> onResult,
                                                                           OnError onError)
{
    return m_db->watch(eligibleAssetsOf, std::move(onResult), std::move(onError), db::tablesOf<db::AssetsTable>());
}

// The id is taken by value and copied into the closure, so neither the suspended coroutine nor the
// read depends on the caller's string.
QCoro::Task<std::optional<db::LedgerRecord>> FixedDepositQueries::getLiveRecord(QString recordId)
{
    // Named before the await: GCC 12 destroys a temporary closure inside
    // co_await twice (its captured text was freed twice).
    auto read = [recordId](Connection& c) -> std::optional<db::LedgerRecord> {
        return firstRow(c.selectRows(db::RecordsTable(), QStringLiteral("WHERE record_id = ?1"), {recordId}));
    };
    auto task = m_db->read(std::move(read));
    std::optional<db::LedgerRecord> out = co_await std::move(task);
    co_return out;
}

} // namespace zm::deposit
