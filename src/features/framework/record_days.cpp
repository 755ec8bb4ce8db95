/*
 * Turns a flat list of records into day cards: records are grouped by local day, each day is
 * summed, and each record becomes a display row. Categories and accounts are converted once per
 * call and shared by every row's label. Grouping sees only the record times and hands back
 * indices, through which both the totals and the rows read the original records. Lock, refund and
 * category rules come from the row rule helpers.
 */
#include "features/framework/record_days.h"

#include "core/dropped.h"
#include "core/failure.h"
#include "domain/ledger/income_expense.h"
#include "domain/ledger/ledger_entry.h"
#include "domain/ledger/record_labels.h"
#include "domain/ledger/record_types.h"
#include "ui/kit/display_format.h"

#include <QDateTime>

namespace zm {

std::vector<HomeDay> buildRecordDays(const std::vector<db::LedgerRecord>& records,
                                     const std::vector<db::RecordCategory>& categories,
                                     const std::vector<db::Asset>& accounts, const QHash<QString, QStringList>& tags,
                                     const ledger::RecordLockSet& locks)
{
    std::vector<HomeDay> days;
    std::vector<stats::CategoryMeta> metas;
    metas.reserve(categories.size());
    for (const auto& c : categories)
        metas.push_back(stats::categoryMetaOf(c));
    std::vector<ledger::LabelAccount> labelAccounts;
    labelAccounts.reserve(accounts.size());
    for (const auto& a : accounts)
        labelAccounts.push_back(ledger::labelAccountOf(a));
    // Kept parallel to the records, one time for each in the same order, because the groups'
    // indices are used directly on the records below. Skipping a record here would shift every
    // later row onto the wrong one.
    std::vector<qint64> times;
    times.reserve(records.size());
    for (const auto& r : records)
        times.push_back(r.recordTime);
    for (const ui::DayGroup& g : ui::groupByLocalDay(times)) {
        HomeDay day;
        day.day = g.day;
        std::vector<ledger::LedgerEntry> dayEntries;
        dayEntries.reserve(g.indices.size());
        for (int i : g.indices)
            dayEntries.push_back(ledger::ledgerEntryOf(records[size_t(i)], ledger::BadSideData::ignore));
        // Both totals are assigned only after the sum succeeds, so a failure leaves the pair at
        // its defaults, and the day's rows are still built.
        try {
            const ledger::IncomeExpense totals = ledger::aggregateIncomeExpense(dayEntries);
            day.expenseMinor = totals.expenseSumMinor;
            day.incomeMinor = totals.incomeSumMinor;
        } catch (const Failure&) {
            // unreadable links of a record: the day shows no totals
            countDropped(DropReason::damagedData);
        }
        for (int i : g.indices) {
            const db::LedgerRecord& r = records[size_t(i)];
            HomeRow row;
            row.recordId = r.recordId;
            row.type = int(r.type);
            row.subType = int(r.subType);
            row.recordTimeMs = r.recordTime;
            row.category = recordCategoryDisplay(r.recordCatId, categories);
            row.refund = isRefundLook(r);
            row.tags = tags.value(r.recordId);
            // The deposit ids are passed on their own because the callee takes its fixed-deposit
            // flag from that argument alone.
            row.actions = homeRecordActions(r, locks, locks.fixedDepositRecordIds);
            const ledger::RecordLabel label = ledger::recordLabelOf(r, metas, labelAccounts);
            row.title = label.title;
            row.subtitle = label.subtitle;
            row.amountText = label.amountText;
            day.rows.push_back(std::move(row));
        }
        days.push_back(std::move(day));
    }
    return days;
}

} // namespace zm
