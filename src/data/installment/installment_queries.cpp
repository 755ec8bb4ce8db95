/*
 * Reads instalment plans and their ledger records from the database and turns the rows into the
 * values the tabs and the detail page show. Single reads and streams share the row readers plansOf
 * and planOf; a tab's stream then passes the rows through a summary cache and on to activeOf or
 * finishedOf, which filter and sort. A summary is computed from its row alone, so it can be reused
 * for as long as the row compares equal. Composing a detail view and adding up tab totals work on
 * values already in memory and run no query.
 */
#include "data/installment/installment_queries.h"

#include "data/installment/installment_credit_sync.h"

#include "data/db/query_rows.h"
#include "data/db/tables/record_table.h"
#include "data/db/live_query.h"
#include "domain/ledger/ledger_entry.h"

#include <algorithm>
#include <unordered_set>

namespace zm::installment {

namespace {

using db::Connection;
using namespace db;

// The plan streams below name this table as the one to watch, so a write to records alone does not
// run them again. The record stream watches the records table instead.
const QString kInstallmentTable = QStringLiteral("installment");

InstallmentQueries::Plans plansOf(Connection& c, std::optional<qint64> bookId)
{
    // Both statements end in id DESC, which settles plans with the same create_date, so the list
    // has one fixed order from run to run.
    const db::InstallmentsTable table;
    if (bookId)
        return c.selectRows(table, QStringLiteral("WHERE book_id = ?1 ORDER BY create_date DESC, id DESC"), {*bookId});
    return c.selectRows(table, QStringLiteral("ORDER BY create_date DESC, id DESC"));
}

std::optional<db::Installment> planOf(Connection& c, qint64 id)
{
    return firstRow(c.selectRows(db::InstallmentsTable(), QStringLiteral("WHERE id = ?1"), {id}));
}

// The plan id a record's key names, none for a key that does not parse.
std::optional<InstallmentRecordKey> keyOf(const db::LedgerRecord& record)
{
    return parseInstallmentRecordKey(record.installment);
}

// Fee records after the others; on each side the later record first.
bool listedBefore(const db::LedgerRecord& a, const db::LedgerRecord& b)
{
    // When exactly one of the two is a fee, a goes first if b is the fee: an expense at time 100
    // stands before a fee at time 200. Equal kind and time give false both ways, as a sort needs,
    // and the stable sort then keeps the given order.
    const bool aFee = ledger::recordTypeOf(a.type) == ledger::RecordType::fee;
    const bool bFee = ledger::recordTypeOf(b.type) == ledger::RecordType::fee;
    if (aFee != bFee)
        return bFee;
    return a.recordTime > b.recordTime;
}

} // namespace

InstallmentSummaryView InstallmentSummaryView::fromRow(const db::Installment& row)
{
    InstallmentSummaryView view;
    view.row = row;
    // Parsed first because the schedule marks its periods from this list, and the progress below
    // is in turn computed from that schedule.
    const QList<qint64> credited = parseCreditedPeriods(row.credited, row.periods);
    view.schedule = buildInstallmentSchedule(static_cast<InstallmentRounding>(row.calWay), row.chargeMinor,
                                             static_cast<FeeCharging>(row.chargeWay), row.periods, row.principalMinor,
                                             static_cast<RemainderPeriod>(row.remainderIn), row.startDate, credited);
    view.progress =
        computeInstallmentProgress(row.chargeMinor, row.nextPeriod, row.principalMinor, view.schedule, row.startDate);
    view.extra = InstallmentExtra::parse(row.exi);
    return view;
}

const std::vector<db::LedgerRecord>& InstallmentDetailView::recordsOfPeriod(qint64 period) const
{
    // A static empty list, so the returned reference stays valid after the call. A reference to a
    // real group points into this view and must not outlive it.
    static const std::vector<db::LedgerRecord> kNone;
    for (const InstallmentPeriodRecords& group : recordsByPeriod) {
        if (group.period == period)
            return group.records;
    }
    return kNone;
}

InstallmentDetailView InstallmentDetailView::compose(const db::Installment& row,
                                                     const std::vector<db::LedgerRecord>& records)
{
    InstallmentDetailView view;
    view.summary = InstallmentSummaryView::fromRow(row);
    for (const db::LedgerRecord& record : records) {
        // Records without a readable key and records of other plans are passed over here, so
        // callers may hand in a wider list than the plan's own.
        const std::optional<InstallmentRecordKey> key = keyOf(record);
        if (!key || key->installmentId != row.id)
            continue;
        view.allRecords.push_back(record);
        // A new group goes to the end, which gives the order of first occurrence: records of
        // periods 3, 1, 3 make group 3 with two records, then group 1 with one.
        auto group = std::find_if(view.recordsByPeriod.begin(), view.recordsByPeriod.end(),
                                  [&](const InstallmentPeriodRecords& g) { return g.period == key->period; });
        // The iterator is taken from insert because adding a group can move the vector's storage
        // and leave the old one dangling.
        if (group == view.recordsByPeriod.end())
            group = view.recordsByPeriod.insert(view.recordsByPeriod.end(), InstallmentPeriodRecords{key->period, {}});
        group->records.push_back(record);
    }
    for (InstallmentPeriodRecords& group : view.recordsByPeriod)
        std::stable_sort(group.records.begin(), group.records.end(), listedBefore);
    return view;
}

InstallmentTabTotals InstallmentTabTotals::fromItems(const std::vector<InstallmentSummaryView>& items,
                                                     const std::map<qint64, std::optional<QString>>& accountCurrencies,
                                                     const std::optional<ledger::RateTable>& rateTable)
{
    // The base is settled before the loop because it is both the target of the conversion and the
    // fallback currency of a plan.
    const QString base = rateTable ? rateTable->anchor() : ledger::kAnchorCurrency;
    InstallmentTabTotals totals;
    for (const InstallmentSummaryView& item : items) {
        ++totals.planCount;
        QString currency = base;
        // Three cases leave the plan in the base currency: its account is not in the map, the
        // account has no code, or normalizeCurrency yields none for it.
        if (const auto it = accountCurrencies.find(item.row.assetId); it != accountCurrencies.end()) {
            if (const std::optional<QString> code = ledger::normalizeCurrency(it->second))
                currency = *code;
        }
        // Each amount is converted on its own and then added. A zero amount, or one already in the
        // base, goes in as it is without asking the rate table.
        auto toBase = [&](const BigInt& amount) -> BigInt {
            if (!rateTable || currency == base || amount == 0)
                return amount;
            return rateTable->convert(amount, currency, base);
        };
        totals.principalTotalMinor += toBase(item.row.principalMinor);
        totals.feeTotalMinor += toBase(item.row.chargeMinor);
        totals.remainingPrincipalMinor += toBase(item.progress.remainingPrincipalMinor);
        totals.remainingFeeMinor += toBase(item.progress.remainingFeeMinor);
    }
    return totals;
}

std::vector<InstallmentSummaryView> InstallmentSummaryCache::summariesOf(const std::vector<db::Installment>& plans)
{
    std::vector<InstallmentSummaryView> out;
    out.reserve(plans.size());
    for (const db::Installment& plan : plans) {
        const auto kept = m_byId.find(plan.id);
        // The whole row is compared, not just its id, so a change in any column the comparison
        // covers builds the summary again.
        if (kept != m_byId.end() && kept->second.row == plan) {
            out.push_back(kept->second);
            continue;
        }
        // This can throw, and runs before the map is touched. The old entry then stays with its
        // old row, which no longer equals the plan, so a later call builds it again instead of
        // returning stale data.
        InstallmentSummaryView view = InstallmentSummaryView::fromRow(plan);
        m_byId.insert_or_assign(plan.id, view);
        out.push_back(std::move(view));
    }
    // Plan ids are unique, so more entries than plans means some are gone.
    if (m_byId.size() > plans.size()) {
        // Example: the map holds plans 1 and 3 and the list now has 1 and 2. After the loop the
        // map has three entries against two plans, so 3 is erased.
        std::unordered_set<qint64> listed;
        for (const db::Installment& plan : plans)
            listed.insert(plan.id);
        std::erase_if(m_byId, [&](const auto& entry) { return !listed.contains(entry.first); });
    }
    return out;
}

// Takes the list by value, so a caller that moves its list in pays for no copy. The next period
// date comes from the computed progress, not from the row order, hence the sort.
InstallmentQueries::Summaries InstallmentQueries::activeOf(Summaries all)
{
    std::erase_if(all, [](const InstallmentSummaryView& v) { return v.isFinished(); });
    std::stable_sort(all.begin(), all.end(), [](const InstallmentSummaryView& a, const InstallmentSummaryView& b) {
        if (a.progress.nextPeriodDateMs != b.progress.nextPeriodDateMs)
            return a.progress.nextPeriodDateMs < b.progress.nextPeriodDateMs;
        return a.row.id > b.row.id;
    });
    return all;
}

InstallmentQueries::Summaries InstallmentQueries::finishedOf(Summaries all)
{
    std::erase_if(all, [](const InstallmentSummaryView& v) { return !v.isFinished(); });
    // Repeats the order plansOf reads in, so the result is the same when the summaries arrive in
    // some other order.
    std::stable_sort(all.begin(), all.end(), [](const InstallmentSummaryView& a, const InstallmentSummaryView& b) {
        if (a.row.createDate != b.row.createDate)
            return a.row.createDate > b.row.createDate;
        return a.row.id > b.row.id;
    });
    return all;
}

// Builds every summary before filtering, since whether a plan is finished is read from its
// progress and not from the row. One row that fromRow rejects therefore fails the whole list, even
// if it belongs on the other tab.
InstallmentQueries::Summaries InstallmentQueries::activeSummaries(const Plans& plans)
{
    Summaries all;
    all.reserve(plans.size());
    for (const db::Installment& plan : plans)
        all.push_back(InstallmentSummaryView::fromRow(plan));
    return activeOf(std::move(all));
}

InstallmentQueries::Summaries InstallmentQueries::finishedSummaries(const Plans& plans)
{
    Summaries all;
    all.reserve(plans.size());
    for (const db::Installment& plan : plans)
        all.push_back(InstallmentSummaryView::fromRow(plan));
    return finishedOf(std::move(all));
}

QCoro::Task<std::optional<db::Installment>> InstallmentQueries::getInstallment(qint64 id)
{
    std::optional<db::Installment> plan = co_await m_db->read([id](Connection& c) { return planOf(c, id); });
    co_return plan;
}

std::unique_ptr<db::Subscription>
InstallmentQueries::watchInstallment(qint64 id, std::function<void(std::optional<db::Installment>)> onResult,
                                     OnError onError)
{
    return m_db->watch([id](Connection& c) { return planOf(c, id); }, std::move(onResult), std::move(onError),
                       {kInstallmentTable});
}

std::unique_ptr<db::Subscription> InstallmentQueries::watchInstallments(std::optional<qint64> bookId,
                                                                        std::function<void(Plans)> onResult,
                                                                        OnError onError)
{
    // The book id is captured by value because the read runs again long after this call has
    // returned.
    return m_db->watch([bookId](Connection& c) { return plansOf(c, bookId); }, std::move(onResult), std::move(onError),
                       {kInstallmentTable});
}

std::unique_ptr<db::Subscription> InstallmentQueries::watchSummaries(std::optional<qint64> bookId, bool finished,
                                                                     std::function<void(Summaries)> onResult,
                                                                     OnError onError)
{
    // Re-runs of this read build again only the plans whose rows changed.
    auto cache = std::make_shared<InstallmentSummaryCache>();
    // The shared pointer keeps the cache alive as long as the stored reader, and copies of the
    // lambda share the one cache.
    auto summaries = [bookId, finished, cache](Connection& c) {
        // All plans go through the cache before the filter. Filtering first would make the cache
        // forget the plans of the other tab, though their summaries are needed on each run to
        // decide which tab they are on.
        Summaries all = cache->summariesOf(plansOf(c, bookId));
        return finished ? finishedOf(std::move(all)) : activeOf(std::move(all));
    };
    return m_db->watch(summaries, std::move(onResult), std::move(onError), {kInstallmentTable});
}

std::unique_ptr<db::Subscription> InstallmentQueries::watchActiveInstallments(std::optional<qint64> bookId,
                                                                              std::function<void(Summaries)> onResult,
                                                                              OnError onError)
{
    return watchSummaries(bookId, false, std::move(onResult), std::move(onError));
}

std::unique_ptr<db::Subscription> InstallmentQueries::watchFinishedInstallments(std::optional<qint64> bookId,
                                                                                std::function<void(Summaries)> onResult,
                                                                                OnError onError)
{
    return watchSummaries(bookId, true, std::move(onResult), std::move(onError));
}

std::unique_ptr<db::Subscription>
InstallmentQueries::watchRecordsForInstallment(qint64 planId, std::function<void(Records)> onResult, OnError onError)
{
    auto records = [planId](Connection& c) {
        // The key range also lets through keys such as "12-x" or "12-0"; only
        // keys that parse and name the plan are kept.
        Records rows =
            c.selectRows(db::RecordsTable(),
                         QStringLiteral("WHERE ") + installment::kPlanRecordKeyRange
                             + QStringLiteral(" ORDER BY record_time DESC, create_date DESC, record_id DESC"),
                         installment::planRecordKeyRangeArgs(planId));
        // Erasing keeps the remaining rows in the order of the query, so no second sort is needed.
        std::erase_if(rows, [planId](const db::LedgerRecord& r) {
            const std::optional<InstallmentRecordKey> key = keyOf(r);
            return !key || key->installmentId != planId;
        });
        return rows;
    };
    return m_db->watch(records, std::move(onResult), std::move(onError), db::tablesOf<db::RecordsTable>());
}

} // namespace zm::installment
