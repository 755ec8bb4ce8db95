// The read side of the periodic-record and reminder screens: periodic rules
// by state with the count of each state tab, one rule, the records a rule
// generated and the categories of every book (PeriodicQueries); the daily
// reminders as sorted ReminderItem values and their count (ReminderQueries).
// Live reads run now and again after each committed write to the table they
// read (reader connection, one run at a time, delivered on the UI loop)
// until their subscription is destroyed; storage errors reach the error
// handler unmapped and the stream stays open. Nothing writes.
#pragma once

#include "data/db/database.h"
#include "data/db/tables/record_category_table.h"
#include "data/db/tables/record_period_table.h"
#include "data/db/tables/record_table.h"
#include "data/db/tables/reminder_event_table.h"
#include "domain/reminder/reminder_rules.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zm::periodic {

// The `state` of a periodic rule.
enum class PeriodState : qint64 {
    running = 0, // "进行中"
    ended = 1, // "已结束"
    disabled = 2, // "已停用" (a paused rule)
};

// The number of rules in each state tab; other state values count nowhere.
struct PeriodStateCounts {
    qint64 runningCount = 0;
    qint64 endedCount = 0;
    qint64 disabledCount = 0;
    bool operator==(const PeriodStateCounts&) const = default;
};

class PeriodicQueries {
public:
    using OnError = std::function<void(std::exception_ptr)>;
    using Periods = std::vector<db::RecordPeriod>;
    using Records = std::vector<db::LedgerRecord>;
    using Categories = std::vector<db::RecordCategory>;

    explicit PeriodicQueries(std::shared_ptr<db::AppDatabase> database) : m_db(std::move(database)) {}

    // The rule with that id; none when there is none.
    QCoro::Task<std::optional<db::RecordPeriod>> getPeriod(qint64 id);
    std::unique_ptr<db::Subscription>
    watchPeriod(qint64 id, std::function<void(std::optional<db::RecordPeriod>)> onResult, OnError onError = nullptr);
    // The rules in `state` (any value): ended rules by last_add_date, then
    // create_time, then id; every other state by create_time, then id; all
    // descending.
    std::unique_ptr<db::Subscription> watchPeriodsByState(qint64 state, std::function<void(Periods)> onResult,
                                                          OnError onError = nullptr);
    std::unique_ptr<db::Subscription> watchStateCounts(std::function<void(PeriodStateCounts)> onResult,
                                                       OnError onError = nullptr);
    // The records the rule generated (period_id), newest first, then by
    // create_date and record_id, both descending.
    std::unique_ptr<db::Subscription> watchHistoryRecords(qint64 ruleId, std::function<void(Records)> onResult,
                                                          OnError onError = nullptr);
    // Every category of every book, hidden ones included, by book, sort, id.
    std::unique_ptr<db::Subscription> watchAllCategories(std::function<void(Categories)> onResult,
                                                         OnError onError = nullptr);

    // The counts of the rows' states.
    static PeriodStateCounts countStates(const Periods& rules);

private:
    std::shared_ptr<db::AppDatabase> m_db;
};

// The reminder of one stored row (any stored time and tip).
reminder::ReminderItem reminderItemFromRow(const db::ReminderEvent& row);

class ReminderQueries {
public:
    using OnError = std::function<void(std::exception_ptr)>;
    using Items = std::vector<reminder::ReminderItem>;

    explicit ReminderQueries(std::shared_ptr<db::AppDatabase> database) : m_db(std::move(database)) {}

    // Every reminder by minute of the day, ties by id.
    QCoro::Task<Items> getReminders();
    std::unique_ptr<db::Subscription> watchReminders(std::function<void(Items)> onResult, OnError onError = nullptr);
    std::unique_ptr<db::Subscription> watchReminderCount(std::function<void(qint64)> onResult,
                                                         OnError onError = nullptr);

private:
    std::shared_ptr<db::AppDatabase> m_db;
};

} // namespace zm::periodic
