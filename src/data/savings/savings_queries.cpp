/*
 * Reads savings plans and their deposit rows, with small helpers holding most of the SQL and the
 * public methods wrapping them as a one-off read or a live watch. The plan detail is built from
 * the same helpers as the single reads, so both follow the same filters and order. The tables
 * given to a watch have to cover each table its read touches, joined ones included, or a change
 * there would not start a new run.
 */
#include "data/savings/savings_queries.h"

#include "data/db/live_query.h"
#include "data/db/query_rows.h"
#include "data/db/tables/record_table.h"

namespace zm::savings {

using db::Connection;

namespace {

// Has to name the table that MoneySavePlansTable reads, or the two plan watches using it would
// miss changes to plans.
const QString kPlanTable = QStringLiteral("money_save_plan");

SavingsQueries::Plans plansWhere(Connection& c, const QString& where, const db::SqlArgs& args)
{
    // The ORDER BY text follows the condition directly, so its leading space is needed.
    // watchTopActivePlan repeats this order, and the two must change together for its plan to stay
    // the first one of watchPlans(0).
    return c.selectRows(db::MoneySavePlansTable(),
                        where + QStringLiteral(" ORDER BY sort ASC, create_date DESC, id DESC"), args);
}

std::optional<db::MoneySavePlan> planOf(Connection& c, qint64 id)
{
    return db::firstRow(c.selectRows(db::MoneySavePlansTable(), QStringLiteral("WHERE id = ?1"), {id}));
}

SavingsQueries::PlanRecords planRecordsOf(Connection& c, qint64 planId)
{
    return c.selectRows(db::MoneySavePlanRecordsTable(),
                        QStringLiteral("WHERE plan_id = ?1 ORDER BY record_date DESC, id DESC"), {planId});
}

QSet<QString> liveTransferIdsOf(Connection& c, qint64 planId)
{
    QSet<QString> out;
    // The inner join drops deposit rows whose record_id is NULL or matches no record, and the set
    // merges repeats: deposits naming A, A and B, with only A left in record, give just A.
    c.forEachRow(QStringLiteral("SELECT r.record_id AS rid FROM record r INNER JOIN money_save_plan_record m ON "
                                "m.record_id = r.record_id WHERE m.plan_id = ?"),
                 {planId}, [&out](const db::RowCursor& row) { out.insert(row.text(0)); });
    return out;
}

} // namespace

std::unique_ptr<db::Subscription> SavingsQueries::watchPlans(qint64 status, std::function<void(Plans)> onResult,
                                                             OnError onError)
{
    return m_db->watch([status](Connection& c) { return plansWhere(c, QStringLiteral("WHERE status = ?1"), {status}); },
                       std::move(onResult), std::move(onError), {kPlanTable});
}

std::unique_ptr<db::Subscription>
SavingsQueries::watchTopActivePlan(std::function<void(std::optional<db::MoneySavePlan>)> onResult, OnError onError)
{
    auto top = [](Connection& c) {
        return db::firstRow(
            c.selectRows(db::MoneySavePlansTable(),
                         QStringLiteral("WHERE status = 0 ORDER BY sort ASC, create_date DESC, id DESC LIMIT 1")));
    };
    return m_db->watch(top, std::move(onResult), std::move(onError), {kPlanTable});
}

QCoro::Task<std::optional<db::MoneySavePlan>> SavingsQueries::getPlan(qint64 id)
{
    std::optional<db::MoneySavePlan> out = co_await m_db->read([id](Connection& c) { return planOf(c, id); });
    co_return out;
}

std::unique_ptr<db::Subscription>
SavingsQueries::watchPlanRecords(qint64 planId, std::function<void(PlanRecords)> onResult, OnError onError)
{
    auto rows = [planId](Connection& c) { return planRecordsOf(c, planId); };
    return m_db->watch(rows, std::move(onResult), std::move(onError), db::tablesOf<db::MoneySavePlanRecordsTable>());
}

std::unique_ptr<db::Subscription>
SavingsQueries::watchLiveTransferIdsForPlan(qint64 planId, std::function<void(QSet<QString>)> onResult, OnError onError)
{
    auto ids = [planId](Connection& c) { return liveTransferIdsOf(c, planId); };
    // The record table is listed as well, because deleting a ledger record can change the result
    // without a write to the deposit rows.
    return m_db->watch(ids, std::move(onResult), std::move(onError),
                       db::tablesOf<db::RecordsTable, db::MoneySavePlanRecordsTable>());
}

std::unique_ptr<db::Subscription>
SavingsQueries::watchPlanDetailSource(qint64 planId, std::function<void(SavingsPlanDetailSource)> onResult,
                                      OnError onError)
{
    auto source = [planId](Connection& c) {
        SavingsPlanDetailSource out;
        out.plan = planOf(c, planId);
        // Leaving before the other two reads keeps deposit rows that outlived their plan from
        // appearing under a missing one.
        if (!out.plan)
            return out;
        out.rows = planRecordsOf(c, planId);
        out.liveTransferIds = liveTransferIdsOf(c, planId);
        return out;
    };
    return m_db->watch(source, std::move(onResult), std::move(onError),
                       db::tablesOf<db::MoneySavePlansTable, db::RecordsTable, db::MoneySavePlanRecordsTable>());
}

} // namespace zm::savings
