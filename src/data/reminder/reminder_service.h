// ReminderService: the one writer and sync of reminders, one per database.
// It creates, changes and deletes daily reminders (reminder_event), saves the
// due-reminder settings, and rebuilds the whole set of system notifications:
// resyncAll reads the daily reminders, computes the due reminders from the
// ledger, trims the list to 64 pending notifications and hands it to the
// scheduler, which replaces every pending reminder with it. Every write ends
// with a resync. Syncs run one after another in call order.
//
// One static `…Command` per write builds the command value; the awaited
// methods run it on the writer and then resync. A write whose resync fails
// stays written and fails with the sync's error; a retry with the same
// command id replays the stored result and syncs again.
//
// A due computation that fails hands the daily reminders alone and reports
// its error. Credit-card cycles are walked newest first only as far as a due
// date that can still be planned (findUnpaidIssuedCreditStatements).
#pragma once

#include "data/command/command.h"
#include "data/db/database.h"
#include "data/periodic/periodic_queries.h"
#include "data/reminder/reminder_scheduler.h"
#include "domain/reminder/due_reminders.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace zm::reminder {

class ReminderService {
public:
    using OnError = std::function<void(std::exception_ptr)>;

    ReminderService(std::shared_ptr<db::AppDatabase> database, std::shared_ptr<ReminderScheduler> scheduler);
    ~ReminderService();

    // "reminder-create-v1" [minute of day, tip]: result the new row id. Fails
    // with validation "不能重复创建提醒时间" when another reminder has the minute.
    static Command createReminderCommand(const ReminderTime& time, const QString& normalizedTip);
    // "reminder-update-v1" [id, minute of day, tip]: "提醒不存在" for a missing
    // row, "不能重复创建提醒时间" for a minute another row uses.
    static Command updateReminderCommand(qint64 id, const ReminderTime& time, const QString& normalizedTip);
    // "reminder-delete-v1" [id]: an absent id is no error.
    static Command deleteReminderCommand(qint64 id);
    // "due-reminder-settings-v1" [settings object]: writes the preference.
    static Command saveDueReminderSettingsCommand(const DueReminderSettings& settings);

    // The new reminder's id. A bad time fails with "提醒时间无效" before
    // anything is written.
    QCoro::Task<qint64> createReminder(QString commandId, int hour, int minute, std::optional<QString> tip);
    QCoro::Task<> updateReminder(QString commandId, int hour, qint64 id, int minute, std::optional<QString> tip);
    QCoro::Task<> deleteReminder(QString commandId, qint64 id);
    // Validated first ("到期提醒时间无效", "提前提醒天数仅支持…").
    QCoro::Task<> saveDueReminderSettings(QString commandId, DueReminderSettings settings);

    // Completes when this sync has handed its list to the scheduler. Storage
    // errors while reading hand nothing over; a due computation that fails
    // (a record whose link lists cannot be read) hands the daily reminders
    // alone and then fails with its error; a refusal of the scheduler fails
    // with its Failure. Later syncs run whatever the outcome.
    QCoro::Task<> resyncAll();

    QCoro::Task<DueReminderCounts> getDueReminderCounts();
    // The counts, again after every change of asset, record or record_period.
    std::unique_ptr<db::Subscription> watchDueReminderCounts(std::function<void(DueReminderCounts)> onResult,
                                                             OnError onError = nullptr);
    // The settings (defaults when none are stored), again on every change of
    // the preferences.
    std::unique_ptr<db::Subscription> watchDueReminderSettings(std::function<void(DueReminderSettings)> onResult,
                                                               OnError onError = nullptr);

    QCoro::Task<bool> requestNotificationPermission();
    QCoro::Task<> openNotificationSettings();
    QCoro::Task<> openAutostartSettings();
    QCoro::Task<> openBatteryOptimizationSettings();
    QCoro::Task<> openExactAlarmSettings();
    QCoro::Task<ReminderDeliveryDiagnostics> getDeliveryDiagnostics();
    QCoro::Task<bool> areNotificationsEnabled();

    periodic::ReminderQueries& queries() { return m_queries; }
    std::shared_ptr<ReminderScheduler> scheduler() const;

    struct State;

private:
    // Every write: the command on the writer, then a full sync (a replayed
    // command syncs too). Returns the command's result; a refused command
    // fails before any sync, a failed sync after the write stands.
    QCoro::Task<QString> writeThenResync(QString commandId, Command command);

    std::shared_ptr<State> m_state;
    periodic::ReminderQueries m_queries;
};

// What one sync hands over: the list before trimming and, when the due
// computation failed, its error (the list then holds the daily reminders).
struct ReminderSyncPlan {
    std::vector<ScheduledReminder> reminders;
    std::exception_ptr dueError;
};

// The body of a sync's read, on the connection: the daily reminders, then the
// due reminders of `nowMs` when a switch is on.
ReminderSyncPlan buildReminderSyncPlan(db::Connection& c, qint64 nowMs);
// The inputs of the due computation (records of cards in debt and active
// periodic rules only when asked for).
DueReminderInputs loadDueReminderInputs(db::Connection& c, bool includeCreditRecords, bool includePeriodicRules);

} // namespace zm::reminder
