/*
 * Reads one book's budgets, categories, period records and budget mode, each as a single awaited
 * read or as a watch that delivers results to a callback. The query bodies are free functions over
 * a connection, and both forms of a query call the same one, so a change to its SQL reaches them
 * together. Arguments are captured by value in each query, because a watch keeps its query after
 * the call that set it up has returned.
 */
#include "data/queries/budget_queries.h"

#include "data/db/preferences.h"
#include "data/queries/record_list_sql.h"
#include "domain/ledger/ledger_entry.h"

namespace zm {

namespace {

using db::Connection;

BudgetQueries::Budgets budgetsOf(Connection& c, qint64 bookId, const QString& section)
{
    // The id at the end makes the order total: budgets with the same type and sort value come back
    // in the same order on each run.
    return c.selectRows(db::BudgetsTable(),
                        QStringLiteral("WHERE book_id = ?1 AND section = ?2 ORDER BY budget_type ASC, sort ASC, id ASC"),
                        {bookId, section});
}

BudgetQueries::Categories categoriesOf(Connection& c, qint64 bookId)
{
    return c.selectRows(db::RecordCategoriesTable(), QStringLiteral("WHERE account_book_id = ?1 ORDER BY sort ASC, id ASC"),
                        {bookId});
}

BudgetQueries::Records periodRecordsOf(Connection& c, qint64 bookId, qint64 startMs, qint64 endMs)
{
    // BETWEEN includes both ends, so a record stamped exactly endMs is returned. Periods laid end
    // to end must therefore finish one millisecond before the next one starts, or a record on the
    // border appears in both. The text holds only placeholders, which lets one static copy serve
    // all books and periods.
    static const QString tail
        = QStringLiteral("WHERE account_book_id = ?1 AND record_time BETWEEN ?2 AND ?3 AND type NOT IN (?4, ?5) ")
        + queries::kRecordListOrder;
    return c.selectRows(db::RecordsTable(), tail,
                        {bookId, startMs, endMs, qint64(RecordType::balanceAdjustment),
                         qint64(RecordType::reimbursementReceipt)});
}

BudgetMode modeOf(Connection& c, qint64 bookId)
{
    // A book with no stored mode passes null, which leaves the choice of a default to
    // budgetModeFromStored. The pointer refers to the local optional and is good only for the
    // length of that call.
    const std::optional<QString> stored = db::readPreference(c, budgetModePreferenceKey(bookId));
    return budgetModeFromStored(stored ? &*stored : nullptr);
}

} // namespace

QCoro::Task<BudgetQueries::Budgets> BudgetQueries::getBudgets(qint64 bookId, QString section)
{
    auto query = [bookId, section](Connection& c) { return budgetsOf(c, bookId, section); };
    Budgets out = co_await m_db->read(query);
    co_return out;
}

BudgetQueries::Subscription BudgetQueries::watchBudgets(qint64 bookId, QString section, OnResult<Budgets> onResult,
                                                        OnError onError)
{
    // The section is copied into the query; a reference to the parameter would dangle as soon as
    // this function returns.
    return m_db->watch([bookId, section](Connection& c) { return budgetsOf(c, bookId, section); },
                       std::move(onResult), std::move(onError));
}

QCoro::Task<BudgetQueries::Categories> BudgetQueries::getBookCategories(qint64 bookId)
{
    auto query = [bookId](Connection& c) { return categoriesOf(c, bookId); };
    Categories out = co_await m_db->read(query);
    co_return out;
}

BudgetQueries::Subscription BudgetQueries::watchBookCategories(qint64 bookId, OnResult<Categories> onResult,
                                                               OnError onError)
{
    return m_db->watch([bookId](Connection& c) { return categoriesOf(c, bookId); }, std::move(onResult),
                       std::move(onError));
}

QCoro::Task<BudgetQueries::Records> BudgetQueries::getBudgetPeriodRecords(qint64 bookId, qint64 startMs, qint64 endMs)
{
    auto query = [bookId, startMs, endMs](Connection& c) { return periodRecordsOf(c, bookId, startMs, endMs); };
    Records out = co_await m_db->read(query);
    co_return out;
}

BudgetQueries::Subscription BudgetQueries::watchBudgetPeriodRecords(qint64 bookId, qint64 startMs, qint64 endMs,
                                                                    OnResult<Records> onResult, OnError onError)
{
    return m_db->watch([bookId, startMs, endMs](Connection& c) { return periodRecordsOf(c, bookId, startMs, endMs); },
                       std::move(onResult), std::move(onError));
}

QCoro::Task<BudgetMode> BudgetQueries::getBudgetMode(qint64 bookId)
{
    auto query = [bookId](Connection& c) { return modeOf(c, bookId); };
    BudgetMode out = co_await m_db->read(query);
    co_return out;
}

BudgetQueries::Subscription BudgetQueries::watchBudgetMode(qint64 bookId, OnResult<BudgetMode> onResult,
                                                           OnError onError)
{
    return m_db->watch([bookId](Connection& c) { return modeOf(c, bookId); }, std::move(onResult),
                       std::move(onError));
}

} // namespace zm
