// The read side of the savings screens: savings plans by status, the first
// active plan, one plan, a plan's deposit rows and the ids of its linked
// transfers that still exist. Live reads run now and again after each
// committed write to a table they read (reader connection, one run at a
// time, delivered on the UI loop) until their subscription is destroyed; a
// failing run reaches the error handler and the stream stays open. Nothing
// writes.
#pragma once

#include "data/db/database.h"
#include "data/db/tables/money_save_plan_table.h"

#include <QCoro/QCoroTask>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zm::savings {

// What one plan's detail reads of the database: the plan (none once
// deleted), its deposit rows newest first and the ids of their linked
// transfers that still exist, all from one read transaction.
struct SavingsPlanDetailSource {
    std::optional<db::MoneySavePlan> plan;
    std::vector<db::MoneySavePlanRecord> rows;
    QSet<QString> liveTransferIds;
};

class SavingsQueries {
public:
    using OnError = std::function<void(std::exception_ptr)>;
    using Plans = std::vector<db::MoneySavePlan>;
    using PlanRecords = std::vector<db::MoneySavePlanRecord>;

    explicit SavingsQueries(std::shared_ptr<db::AppDatabase> database) : m_db(std::move(database)) {}

    // The plans of a status (0 active, 1 archived) by sort, then newest
    // creation, then the larger id.
    std::unique_ptr<db::Subscription> watchPlans(qint64 status, std::function<void(Plans)> onResult,
                                                 OnError onError = nullptr);
    // The first active plan in that order; none without one.
    std::unique_ptr<db::Subscription> watchTopActivePlan(std::function<void(std::optional<db::MoneySavePlan>)> onResult,
                                                         OnError onError = nullptr);
    QCoro::Task<std::optional<db::MoneySavePlan>> getPlan(qint64 id);
    // The plan's deposit rows, newest record_date first, then the larger id.
    std::unique_ptr<db::Subscription> watchPlanRecords(qint64 planId, std::function<void(PlanRecords)> onResult,
                                                       OnError onError = nullptr);
    // The record ids of the plan's deposit rows whose ledger record still
    // exists. Live on record and money_save_plan_record.
    std::unique_ptr<db::Subscription>
    watchLiveTransferIdsForPlan(qint64 planId, std::function<void(QSet<QString>)> onResult, OnError onError = nullptr);
    // The plan, its rows and live transfer ids as getPlan,
    // watchPlanRecords and watchLiveTransferIdsForPlan give them, read and
    // delivered together: a check-in changes all three, and one re-run
    // reads the rows' pages once and hands the detail one value. No rows
    // and no ids for a missing plan. Live on money_save_plan,
    // money_save_plan_record and record.
    std::unique_ptr<db::Subscription> watchPlanDetailSource(qint64 planId,
                                                            std::function<void(SavingsPlanDetailSource)> onResult,
                                                            OnError onError = nullptr);

private:
    std::shared_ptr<db::AppDatabase> m_db;
};

} // namespace zm::savings
