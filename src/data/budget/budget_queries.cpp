#include "data/budget/budget_queries.h"

#include "data/db/preferences.h"
#include "data/ledger/ledger_queries.h"

namespace zm {

namespace {

using db::Connection;

BudgetQueries::Budgets budgetsOf(Connection& c, qint64 bookId, const QString& section)
{
    return c.selectRows(
        db::BudgetsTable(),
        QStringLiteral("WHERE book_id = ?1 AND section = ?2 ORDER BY budget_type ASC, sort ASC, id ASC"),
        {bookId, section});
}

BudgetMode budgetModeOf(Connection& c, qint64 bookId)
{
    const std::optional<QString> stored = db::readPreference(c, db::prefs::budgetMode.of(bookId));
    return budgetModeFromStored(stored ? &*stored : nullptr);
}

} // namespace

QCoro::Task<BudgetQueries::Budgets> BudgetQueries::getBudgets(qint64 bookId, QString section)
{
    return db::readOnce(m_db, [bookId, section](Connection& c) { return budgetsOf(c, bookId, section); });
}

BudgetQueries::Subscription BudgetQueries::watchBudgets(qint64 bookId, QString section, OnResult<Budgets> onResult,
                                                        OnError onError)
{
    return m_db->watch([bookId, section](Connection& c) { return budgetsOf(c, bookId, section); },
                       std::move(onResult), std::move(onError));
}

QCoro::Task<BudgetQueries::Categories> BudgetQueries::getBookCategories(qint64 bookId)
{
    return db::readOnce(m_db, [bookId](Connection& c) { return bookCategories(c, bookId); });
}

BudgetQueries::Subscription BudgetQueries::watchBookCategories(qint64 bookId, OnResult<Categories> onResult,
                                                               OnError onError)
{
    return m_db->watch([bookId](Connection& c) { return bookCategories(c, bookId); }, std::move(onResult),
                       std::move(onError));
}

QCoro::Task<BudgetQueries::Records> BudgetQueries::getBudgetPeriodRecords(qint64 bookId, qint64 startMs, qint64 endMs)
{
    return db::readOnce(m_db, [bookId, startMs, endMs](Connection& c) {
        return bookRecordWindow(c, bookId, startMs, endMs, false);
    });
}

BudgetQueries::Subscription BudgetQueries::watchBudgetPeriodRecords(qint64 bookId, qint64 startMs, qint64 endMs,
                                                                    OnResult<Records> onResult, OnError onError)
{
    return m_db->watch(
        [bookId, startMs, endMs](Connection& c) { return bookRecordWindow(c, bookId, startMs, endMs, false); },
        std::move(onResult), std::move(onError));
}

QCoro::Task<BudgetMode> BudgetQueries::getBudgetMode(qint64 bookId)
{
    return db::readOnce(m_db, [bookId](Connection& c) { return budgetModeOf(c, bookId); });
}

BudgetQueries::Subscription BudgetQueries::watchBudgetMode(qint64 bookId, OnResult<BudgetMode> onResult,
                                                           OnError onError)
{
    return m_db->watch([bookId](Connection& c) { return budgetModeOf(c, bookId); }, std::move(onResult),
                       std::move(onError));
}

BudgetQueries::Subscription BudgetQueries::watchRecordBudgetHint(
    RecordBudgetHintQuery query, OnResult<std::optional<ResolvedRecordBudgetHint>> onResult, OnError onError)
{
    return m_db->watch([query](db::Connection& c) { return resolveRecordBudgetHintIn(c, query); },
                       std::move(onResult), std::move(onError), recordBudgetHintTables());
}

} // namespace zm
