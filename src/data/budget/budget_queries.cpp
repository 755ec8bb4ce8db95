/*
 * Answers budget reads by running small functions over a database connection. db::readOnce runs
 * such a function once for a task, while the database's watch keeps it and runs it again after
 * writes, handing results or errors to the caller's callbacks. Where a read has both forms, both
 * run the same query with the same arguments, so a change to one must reach the other. The two
 * entry readers take the connection directly and can therefore also be called from inside a read
 * that is already running.
 */
#include "data/budget/budget_queries.h"

#include "data/db/preferences.h"
#include "data/ledger/ledger_entry_read.h"
#include "data/ledger/ledger_queries.h"
#include "data/ledger/ordered_entry_read.h"
#include "data/ledger/record_list_sql.h"

namespace zm::budget {

namespace {

using db::Connection;

BudgetQueries::Budgets budgetsOf(Connection& c, qint64 bookId, const QString& section)
{
    // The id comes last so that budgets with equal type and sort keep a fixed order from one run
    // to the next.
    return c.selectRows(
        db::BudgetsTable(),
        QStringLiteral("WHERE book_id = ?1 AND section = ?2 ORDER BY budget_type ASC, sort ASC, id ASC"),
        {bookId, section});
}

ledger::BudgetMode budgetModeOf(Connection& c, qint64 bookId)
{
    // A missing row is passed on as a null pointer, which stays distinct from a stored empty text.
    // The pointer refers to the local `stored`, so it is valid only during this call.
    const std::optional<QString> stored = db::readPreference(c, db::prefs::budgetMode.of(bookId));
    return ledger::budgetModeFromStored(stored ? &*stored : nullptr);
}

} // namespace

QCoro::Task<BudgetQueries::Budgets> BudgetQueries::getBudgets(qint64 bookId, QString section)
{
    // This is a plain function that returns a task, so its parameters end with the call; the
    // lambda must hold copies, not references.
    return db::readOnce(m_db, [bookId, section](Connection& c) { return budgetsOf(c, bookId, section); });
}

BudgetQueries::Subscription BudgetQueries::watchBudgets(qint64 bookId, QString section, OnResult<Budgets> onResult,
                                                        OnError onError)
{
    return m_db->watch([bookId, section](Connection& c) { return budgetsOf(c, bookId, section); }, std::move(onResult),
                       std::move(onError));
}

QCoro::Task<BudgetQueries::Categories> BudgetQueries::getBookCategories(qint64 bookId)
{
    return db::readOnce(m_db, [bookId](Connection& c) { return ledger::bookCategories(c, bookId); });
}

QCoro::Task<BudgetQueries::Records> BudgetQueries::getBudgetPeriodRecords(qint64 bookId, qint64 startMs, qint64 endMs)
{
    return db::readOnce(m_db, [bookId, startMs, endMs](Connection& c) {
        return ledger::bookRecordWindow(c, bookId, startMs, endMs, false);
    });
}

BudgetQueries::Subscription BudgetQueries::watchBudgetPeriodRecords(qint64 bookId, qint64 startMs, qint64 endMs,
                                                                    OnResult<Records> onResult, OnError onError)
{
    return m_db->watch(
        [bookId, startMs, endMs](Connection& c) { return ledger::bookRecordWindow(c, bookId, startMs, endMs, false); },
        std::move(onResult), std::move(onError));
}

// BETWEEN includes both ends: with startMs 1000 and endMs 2000, a record at 2000 is read.
// Adjoining periods must therefore not share a bound, or that record would count in both.
stats::SharedLedgerEntries BudgetQueries::readBudgetPeriodEntries(Connection& c, qint64 bookId, qint64 startMs,
                                                                  qint64 endMs)
{
    static const QString window = QStringLiteral("WHERE account_book_id = ?1 AND record_time BETWEEN ?2 AND ?3");
    static const QString where = window + QStringLiteral(" AND type <> ?4 AND type <> ?5");
    // `bounds` stays at three values because the window filter below binds only ?1 to ?3. The copy
    // in `args` grows by the two excluded types, pushed in the order of ?4 and ?5.
    const db::SqlArgs bounds{bookId, startMs, endMs};
    db::SqlArgs args = bounds;
    args.push_back(ledger::recordTypeCode(ledger::RecordType::reimbursementReceipt));
    args.push_back(ledger::recordTypeCode(ledger::RecordType::balanceAdjustment));
    // The book and the time span alone bound the result through the
    // book-and-time index.
    std::vector<ledger::LedgerEntry> entries =
        ledger::selectEntriesOrdered<ledger::LedgerEntryRead<ledger::BadSideData::refuse>>(
            c, {where, args}, ledger::EntryOrder::timeThenCreatedThenId, ledger::RowScan::any,
            ledger::RecordFilter{window, bounds});
    return stats::SharedLedgerEntries(std::move(entries));
}

std::vector<ledger::LedgerEntry> BudgetQueries::readBudgetCategoryEntries(Connection& c, qint64 bookId, qint64 startMs,
                                                                          qint64 endMs,
                                                                          std::span<const qint64> categoryIds)
{
    // No record can match an empty set, so the statement is not run at all.
    if (categoryIds.empty())
        return {};
    // The book-and-time index bounds the scan; the category test only keeps
    // other records from being decoded. The list is written from typed ids.
    const QString where = QStringLiteral("WHERE account_book_id = ?1 AND record_time BETWEEN ?2 AND ?3 AND type <> ?4 "
                                         "AND type <> ?5 AND record_cat_id IN (%1)")
                              .arg(ledger::sqlIntegerList(categoryIds));
    // Five values are bound however many categories are asked for, since arg() puts the ids into
    // the text at %1 and leaves the ?1 to ?5 markers alone.
    const db::SqlArgs args{bookId, startMs, endMs, ledger::recordTypeCode(ledger::RecordType::reimbursementReceipt),
                           ledger::recordTypeCode(ledger::RecordType::balanceAdjustment)};
    // Reader type and order must stay equal to those in readBudgetPeriodEntries, because callers
    // are promised the same entries in the same order.
    return ledger::selectEntriesOrdered<ledger::LedgerEntryRead<ledger::BadSideData::refuse>>(
        c, {where, args}, ledger::EntryOrder::timeThenCreatedThenId, ledger::RowScan::any, std::nullopt);
}

BudgetQueries::Subscription BudgetQueries::watchBudgetPeriodEntries(qint64 bookId, qint64 startMs, qint64 endMs,
                                                                    OnResult<stats::SharedLedgerEntries> onResult,
                                                                    OnError onError)
{
    // The records table is named explicitly as the one to observe. If the read came to use another
    // table, that table would have to be added here for its writes to start a new run.
    return m_db->watch(
        [bookId, startMs, endMs](Connection& c) { return readBudgetPeriodEntries(c, bookId, startMs, endMs); },
        std::move(onResult), std::move(onError), db::tablesOf<db::RecordsTable>());
}

QCoro::Task<ledger::BudgetMode> BudgetQueries::getBudgetMode(qint64 bookId)
{
    return db::readOnce(m_db, [bookId](Connection& c) { return budgetModeOf(c, bookId); });
}

BudgetQueries::Subscription BudgetQueries::watchBudgetMode(qint64 bookId, OnResult<ledger::BudgetMode> onResult,
                                                           OnError onError)
{
    return m_db->watch([bookId](Connection& c) { return budgetModeOf(c, bookId); }, std::move(onResult),
                       std::move(onError));
}

BudgetQueries::Subscription
BudgetQueries::watchRecordBudgetHint(RecordBudgetHintQuery query,
                                     OnResult<std::optional<ResolvedRecordBudgetHint>> onResult, OnError onError)
{
    // The lambda keeps its own copy of `query` for later runs. The table set has to cover whatever
    // resolveRecordBudgetHintIn reads, or the hint would go stale after a write to a table left
    // out.
    return m_db->watch([query](db::Connection& c) { return resolveRecordBudgetHintIn(c, query); }, std::move(onResult),
                       std::move(onError), recordBudgetHintTables());
}

} // namespace zm::budget
