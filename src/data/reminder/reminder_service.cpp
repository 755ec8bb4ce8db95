/*
 * Stores daily reminders and due-reminder settings, and turns them, together with the ledger's
 * accounts, records and periodic rules, into one list of notifications for the scheduler. A write
 * runs as a command on the database first and then goes through resyncAll, which reads a plan on a
 * connection, trims it and hands it over. The database, scheduler and sync lock sit in a shared
 * state object, so a sync that has begun can finish after the service is gone. The due counts use
 * the same loaders as the plan, but hand nothing to the scheduler.
 */
#include "data/reminder/reminder_service.h"

#include "core/carried_error.h"
#include "core/dropped.h"
#include "data/db/awaited_error.h"
#include "core/json_text.h"
#include "data/db/exclusive_lock.h"
#include "data/db/preferences.h"
#include "data/db/tables/reminder_event_table.h"
#include "domain/account/account_overview.h"
#include "domain/settings/app_settings.h"

#include <QObject>

namespace zm::reminder {

using db::Connection;

namespace {

const QString kTableName = QStringLiteral("reminder_event");
// The platform whose pending-notification limit the list is trimmed to.
const QString kQuotaPlatform = QStringLiteral("macOS");
const QString kDailyRoute = QStringLiteral("/record/new");

Json textJson(const QString& text) { return Json(jsontext::toStd(text)); }

// Reads the whole table without an ORDER BY, so the order comes from sortReminderItems alone. The
// sync plan and the duplicate checks of the create and update commands share this list.
std::vector<ReminderItem> storedReminderItems(Connection& c)
{
    std::vector<ReminderItem> items;
    for (const db::ReminderEvent& row : c.selectRows(db::ReminderEventsTable()))
        items.push_back(ReminderItem::fromStored(row.id, row.reminderTime, row.reminderTip));
    return sortReminderItems(std::move(items));
}

// Keeps SQL NULL apart from an empty text: NULL becomes nullopt, while '' stays a present but
// empty string.
std::optional<QString> optText(const db::RowCursor& row, int i)
{
    return row.isNull(i) ? std::nullopt : std::optional<QString>(row.text(i));
}

DueReminderSettings storedDueSettings(Connection& c)
{
    return DueReminderSettings::parse(db::readPreference(c, db::prefs::dueReminderSettings));
}

// hideAll and the hidden account ids of the display preferences.
std::pair<bool, QSet<qint64>> amountMasks(Connection& c)
{
    bool hideAll = false;
    try {
        hideAll = settings::AppSettings::parse(db::readPreference(c, db::prefs::appSettings)).hideAssetMoney();
    } catch (const Failure&) {
        hideAll = false;
    }
    QSet<qint64> hidden;
    // With no stored display preference the set stays empty, so no single account is masked.
    if (const std::optional<QString> prefs = db::readPreference(c, db::prefs::assetListDisplay)) {
        try {
            const QList<qint64> ids = account::AssetListDisplayPrefs::parse(prefs).hiddenAmountAssetIds();
            hidden = QSet<qint64>(ids.begin(), ids.end());
        } catch (const Failure&) {
            countDropped(DropReason::damagedData);
        }
    }
    return {hideAll, hidden};
}

std::vector<DueReminderAssetInput> loadReminderAssets(Connection& c)
{
    std::vector<DueReminderAssetInput> out;
    c.forEachRow(QStringLiteral("SELECT id, name, type, sub_type, status, balance_minor, currency, credit_info, "
                                "fixed_deposit_info, loan_info FROM asset ORDER BY id"),
                 {}, [&out](const db::RowCursor& row) {
                     // The indexes follow the SELECT list above: balance_minor is 5, currency is
                     // 6. A column added in the middle shifts each index after it, and the two
                     // must be changed together. Accounts of any status are loaded; later steps do
                     // the filtering.
                     DueReminderAssetInput a;
                     a.id = row.integer(0);
                     a.name = row.text(1);
                     a.type = row.integer(2);
                     a.subType = row.integer(3);
                     a.status = row.integer(4);
                     a.balance = row.integer(5);
                     a.currency = optText(row, 6);
                     a.creditInfo = optText(row, 7);
                     a.fixedDepositInfo = optText(row, 8);
                     a.loanInfo = optText(row, 9);
                     out.push_back(std::move(a));
                 });
    return out;
}

std::vector<DueReminderRecordInput> loadReminderCardRecords(Connection& c,
                                                            const std::vector<DueReminderAssetInput>& assets)
{
    Json ids = Json::array();
    // Picks the cards whose records matter: status 0, the credit type and a negative balance. A
    // card at -12050 minor units is in debt and is picked; one at 0 or at 300 is not.
    for (const DueReminderAssetInput& a : assets)
        if (a.status == 0 && a.type == ledger::kCreditAccountType && a.balance < 0)
            ids.push_back(a.id);
    std::vector<DueReminderRecordInput> out;
    // With no card picked the query could match nothing, so it is not run.
    if (ids.empty())
        return out;
    // The ids travel as one JSON text, such as [3,8], bound to ?1 and unpacked by json_each in
    // each of the three conditions. The statement therefore stays the same for any number of
    // cards. A transfer between cards 3 and 8 meets two conditions but is still one row, so it is
    // loaded once. No order is set for the rows.
    const QString idList = QString::fromStdString(jsontext::dumpText(ids));
    c.forEachRow(QStringLiteral("SELECT record_id, record_time, type, sub_type, money_minor, asset_id, from_asset_id, "
                                "to_asset_id, exclude_ex_in, installment, extra_info, rel_info FROM record "
                                "WHERE asset_id IN (SELECT value FROM json_each(?1)) "
                                "OR from_asset_id IN (SELECT value FROM json_each(?1)) "
                                "OR to_asset_id IN (SELECT value FROM json_each(?1))"),
                 {idList}, [&out](const db::RowCursor& row) {
                     DueReminderRecordInput r;
                     r.recordId = row.text(0);
                     r.recordTime = row.integer(1);
                     r.type = row.integer(2);
                     r.subType = row.integer(3);
                     r.moneyMinor = row.integer(4);
                     r.assetId = row.integer(5);
                     r.fromAssetId = row.integer(6);
                     r.toAssetId = row.integer(7);
                     r.excludeExIn = row.integer(8) != 0;
                     r.installment = optText(row, 9);
                     r.extraInfo = optText(row, 10);
                     r.relInfo = optText(row, 11);
                     out.push_back(std::move(r));
                 });
    return out;
}

std::vector<DueReminderPeriodicInput> loadReminderRules(Connection& c)
{
    std::vector<DueReminderPeriodicInput> out;
    // The filter lets through rules with state 0 alone, so r.state is 0 in each loaded row. As in
    // the asset query, the positions below must match the column list.
    c.forEachRow(QStringLiteral("SELECT id, record_type, money_minor, remark, asset_id, asset_id2, state, time, "
                                "period_type, period_type_date, period_start_date, period_end_date, frequency, "
                                "last_add_date, period_add_times, exi FROM record_period WHERE state = 0 ORDER BY id"),
                 {}, [&out](const db::RowCursor& row) {
                     DueReminderPeriodicInput r;
                     r.id = row.integer(0);
                     r.recordType = row.integer(1);
                     r.amount = row.integer(2);
                     r.remark = row.text(3);
                     r.assetId = row.integer(4);
                     r.assetId2 = row.integer(5);
                     r.state = row.integer(6);
                     r.time = optText(row, 7);
                     r.periodType = static_cast<int>(row.integer(8));
                     r.periodTypeDate = row.text(9);
                     r.periodStartDate = row.integer(10);
                     r.periodEndDate = row.integer(11);
                     r.frequency = static_cast<int>(row.integer(12));
                     r.lastAddDate = row.integer(13);
                     r.periodAddTimes = static_cast<int>(row.integer(14));
                     r.exi = optText(row, 15);
                     out.push_back(std::move(r));
                 });
    return out;
}

// The row id goes along as the reminder's id, so an unchanged row keeps its id from one sync to
// the next. The stored minute of day is split again here: 1290 becomes hour 21 and minute 30.
ScheduledReminder dailyReminderRequest(const ReminderItem& item)
{
    return ScheduledReminder::daily(item.id(), item.time().hour(), item.time().minute(), item.displayTip(),
                                    item.notificationBody(), kDailyRoute);
}

// The due computation gets its present moment as local time, so the calendar day it sees is the
// one of the machine's time zone.
QDateTime localNow(qint64 nowMs) { return QDateTime::fromMSecsSinceEpoch(nowMs, Qt::LocalTime); }

} // namespace

// The database, the scheduler and the chain that runs syncs in call order.
struct ReminderService::State {
    std::shared_ptr<db::AppDatabase> db;
    std::shared_ptr<ReminderScheduler> scheduler;
    // Must stay declared before chain, which takes its address. Members are destroyed in reverse
    // order, so the lock goes first, while its context still exists.
    QObject context;
    db::ExclusiveLock chain{&context};
};

// Assets are always loaded, and first, because the card records are chosen from them. A part that
// is not asked for stays an empty list, which the computation receives like a ledger without such
// rows.
DueReminderInputs loadDueReminderInputs(Connection& c, bool includeCreditRecords, bool includePeriodicRules)
{
    DueReminderInputs in;
    in.assets = loadReminderAssets(c);
    if (includeCreditRecords)
        in.records = loadReminderCardRecords(c, in.assets);
    if (includePeriodicRules)
        in.periodicRules = loadReminderRules(c);
    return in;
}

ReminderSyncPlan buildReminderSyncPlan(Connection& c, qint64 nowMs)
{
    ReminderSyncPlan plan;
    for (const ReminderItem& item : storedReminderItems(c))
        plan.reminders.push_back(dailyReminderRequest(item));
    const DueReminderSettings settings = storedDueSettings(c);
    // With the due switches off, the plan ends here with the daily reminders and a null dueError,
    // and no ledger table is read.
    if (!settings.hasAnyEnabled())
        return plan;
    // These reads stand outside errorThrownBy on purpose of the split: a storage error here leaves
    // the function and no plan exists, whereas an error of the computation below is kept in the
    // plan beside the daily reminders.
    const DueReminderInputs inputs = loadDueReminderInputs(c, settings.creditRepayEnabled, settings.periodicEnabled);
    const auto [hideAll, hidden] = amountMasks(c);
    // A computation that fails (damaged link lists of a record) must not hold
    // back the daily reminders: they go over alone and the error is reported.
    plan.dueError = errorThrownBy([&] {
        std::vector<ScheduledReminder> due =
            computeDueScheduledReminders(inputs, hidden, hideAll, localNow(nowMs), settings);
        // The due reminders are appended once their list is complete. If the computation throws,
        // this line is not reached and the plan still holds exactly the daily reminders.
        plan.reminders.insert(plan.reminders.end(), std::make_move_iterator(due.begin()),
                              std::make_move_iterator(due.end()));
    });
    return plan;
}

ReminderService::ReminderService(std::shared_ptr<db::AppDatabase> database,
                                 std::shared_ptr<ReminderScheduler> scheduler)
    : m_state(std::make_shared<State>()), m_queries(database)
{
    // The move comes last: m_queries was already built from database in the initializer list and
    // needs the pointer intact.
    m_state->db = std::move(database);
    m_state->scheduler = std::move(scheduler);
}

ReminderService::~ReminderService() = default;

std::shared_ptr<ReminderScheduler> ReminderService::scheduler() const { return m_state->scheduler; }

// ---- commands ------------------------------------------------------------------

Command ReminderService::createReminderCommand(const ReminderTime& time, const QString& normalizedTip)
{
    Command command;
    // The payload carries the same values that the action captures. When a field is added, extend
    // both, so that the payload still describes what is written.
    command.payload = Json::array({"reminder-create-v1", time.minuteOfDay(), textJson(normalizedTip)});
    command.action = [time, normalizedTip](Connection& c, qint64) {
        // Checked inside the action, not before the command is queued, so the comparison uses the
        // rows present when the write runs. A clash throws and the insert is not reached.
        validateNoDuplicateReminderTime(storedReminderItems(c), time);
        const qint64 id =
            c.insert(db::ReminderEventsTable(),
                     db::ReminderEventsCompanion{.reminderTime = time.minuteOfDay(), .reminderTip = normalizedTip});
        return QString::number(id);
    };
    return command;
}

Command ReminderService::updateReminderCommand(qint64 id, const ReminderTime& time, const QString& normalizedTip)
{
    Command command;
    command.payload = Json::array({"reminder-update-v1", id, time.minuteOfDay(), textJson(normalizedTip)});
    command.action = [id, time, normalizedTip](Connection& c, qint64) {
        // An UPDATE that matches no row is no error in SQL, so without this look a missing
        // reminder would pass as a successful change.
        if (c.selectRows(db::ReminderEventsTable(), QStringLiteral("WHERE id = ?"), {id}).empty())
            throw Failure(FailureCode::validation, QStringLiteral("提醒不存在"));
        // The row's own id is passed so that it does not clash with itself: reminder 7 at 21:30
        // can get a new tip and keep its time.
        validateNoDuplicateReminderTime(storedReminderItems(c), time, id);
        c.update(db::ReminderEventsTable(),
                 db::ReminderEventsCompanion{.reminderTime = time.minuteOfDay(), .reminderTip = normalizedTip},
                 QStringLiteral("id = ?"), {id});
        return QString::number(id);
    };
    return command;
}

Command ReminderService::deleteReminderCommand(qint64 id)
{
    Command command;
    command.payload = Json::array({"reminder-delete-v1", id});
    command.action = [id](Connection& c, qint64) {
        c.deleteWhere(db::ReminderEventsTable(), QStringLiteral("id = ?"), {id});
        return QString::number(id);
    };
    return command;
}

// Takes the settings as they are. saveDueReminderSettings passes them through validated() first,
// so a caller that builds this command directly has to do the same.
Command ReminderService::saveDueReminderSettingsCommand(const DueReminderSettings& settings)
{
    Command command;
    command.payload = Json::array({"due-reminder-settings-v1", settings.toJson()});
    command.action = [settings](Connection& c, qint64) {
        db::writePreference(c, db::prefs::dueReminderSettings, settings.encode());
        return QStringLiteral("ok");
    };
    return command;
}

// ---- writes --------------------------------------------------------------------

QCoro::Task<QString> ReminderService::writeThenResync(QString commandId, Command command)
{
    const QString result = co_await awaitCommand(m_state->db, std::move(commandId), std::move(command));
    // Reached when the command succeeded; if it throws, no sync starts. The call goes through this
    // after a suspension, so the service must outlive a pending write, unlike a sync that is
    // already running on its own copy of the state.
    co_await resyncAll();
    co_return result;
}

QCoro::Task<qint64> ReminderService::createReminder(QString commandId, int hour, int minute, std::optional<QString> tip)
{
    const ReminderTime time(hour, minute);
    const QString result =
        co_await writeThenResync(std::move(commandId), createReminderCommand(time, normalizeReminderTip(tip)));
    // The command's result is the row id as text, so "42" becomes 42. This also holds for a
    // replayed command, whose stored result has the same form.
    co_return result.toLongLong();
}

// The id stands between hour and minute. All three are integers and convert into each other
// silently, so a call with the order mixed up still compiles.
QCoro::Task<> ReminderService::updateReminder(QString commandId, int hour, qint64 id, int minute,
                                              std::optional<QString> tip)
{
    const ReminderTime time(hour, minute);
    co_await writeThenResync(std::move(commandId), updateReminderCommand(id, time, normalizeReminderTip(tip)));
}

QCoro::Task<> ReminderService::deleteReminder(QString commandId, qint64 id)
{
    co_await writeThenResync(std::move(commandId), deleteReminderCommand(id));
}

QCoro::Task<> ReminderService::saveDueReminderSettings(QString commandId, DueReminderSettings settings)
{
    co_await writeThenResync(std::move(commandId), saveDueReminderSettingsCommand(settings.validated()));
}

// ---- sync ----------------------------------------------------------------------

namespace {

QCoro::Task<> performReminderSync(std::shared_ptr<ReminderService::State> state);

} // namespace

QCoro::Task<> ReminderService::resyncAll()
{
    // The task starts at once, so the chain is joined in call order.
    std::shared_ptr<State> state = m_state;
    // A sync reads its plan after it holds the lock. If sync B is called while A runs, B waits,
    // then reads the newer rows and hands its list over last. Without the lock A's older list
    // could arrive after B's and replace it.
    co_await state->chain.acquire(std::nullopt);
    // The error is caught as a value so that the release below runs on success and failure alike.
    // A throw that skipped it would leave later syncs waiting for the lock.
    const std::exception_ptr error = co_await db::awaitedErrorOf(performReminderSync(state));
    state->chain.release();
    if (error)
        std::rethrow_exception(error);
}

namespace {

QCoro::Task<> performReminderSync(std::shared_ptr<ReminderService::State> state)
{
    // One clock reading serves both the plan and the trimming, so the two steps agree on which
    // reminders lie ahead even if the read takes a while.
    const qint64 nowMs = state->db->clock();
    auto readPlan = [nowMs](Connection& c) { return buildReminderSyncPlan(c, nowMs); };
    ReminderSyncPlan plan = co_await state->db->read(readPlan);
    std::vector<ScheduledReminder> list =
        trimRemindersForPlatformQuota(plan.reminders, pendingQuotaForPlatformName(kQuotaPlatform), nowMs);
    // Handing over comes before the check of dueError; the other way round, a failed due
    // computation would hold back the daily reminders. If the scheduler refuses the list, its
    // error leaves here and is the one the caller sees.
    co_await state->scheduler->syncReminders(std::move(list));
    if (plan.dueError)
        std::rethrow_exception(plan.dueError);
}

} // namespace

// ---- reads ---------------------------------------------------------------------

QCoro::Task<DueReminderCounts> ReminderService::getDueReminderCounts()
{
    const qint64 nowMs = m_state->db->clock();
    auto readCounts = [nowMs](Connection& c) {
        // Both flags are true, so the counts cover card repayments and periodic rules whatever the
        // stored switches say, unlike the sync plan.
        return computeDueReminderCounts(loadDueReminderInputs(c, true, true), localNow(nowMs));
    };
    const DueReminderCounts counts = co_await m_state->db->read(readCounts);
    co_return counts;
}

std::unique_ptr<db::Subscription>
ReminderService::watchDueReminderCounts(std::function<void(DueReminderCounts)> onResult, OnError onError)
{
    // The tables are only watched here; each change computes the counts
    // through getDueReminderCounts, whose now comes from the database clock on
    // this thread. Reads finish in the order they were issued.
    auto alive = std::make_shared<bool>(true);
    std::shared_ptr<State> state = m_state;
    auto onChange = [alive, state, onResult, onError](int) {
        // The coroutine takes its data as parameters instead of captures. The lambda object is a
        // temporary that is gone at the end of this statement, while parameters are copied into
        // the coroutine's frame and stay valid after a suspension.
        [](std::shared_ptr<bool> alive, std::shared_ptr<State> state, std::function<void(DueReminderCounts)> onResult,
           OnError onError) -> QCoro::Task<> {
            const qint64 nowMs = state->db->clock();
            auto readCounts = [nowMs](Connection& c) {
                return computeDueReminderCounts(loadDueReminderInputs(c, true, true), localNow(nowMs));
            };
            std::optional<DueReminderCounts> counts;
            // A read that fails goes to the watcher's error callback.
            const std::exception_ptr error = co_await db::awaitedErrorOf(state->db->read(readCounts), counts);
            // Tested after the wait, because the watcher may have unsubscribed during it. It
            // covers the error callback as well as the result.
            if (!*alive)
                co_return;
            if (!error)
                onResult(*counts);
            else if (onError)
                onError(error);
        }(alive, state, onResult, onError);
    };
    // The watched query returns a constant and serves as a change signal; the real read happens in
    // onChange. This relies on watch reporting each change even though the value is the same.
    std::shared_ptr<db::Subscription> inner =
        m_state->db->watch([](Connection&) { return 0; }, std::move(onChange),
                           [alive, onError](std::exception_ptr e) {
                               if (*alive && onError)
                                   onError(e);
                           },
                           {QStringLiteral("asset"), QStringLiteral("record"), QStringLiteral("record_period")});
    // Clears the flag before dropping the inner subscription, so a read that finishes later finds
    // it false and stays silent.
    return std::make_unique<db::Subscription>([alive, inner]() mutable {
        *alive = false;
        inner.reset();
    });
}

std::unique_ptr<db::Subscription>
ReminderService::watchDueReminderSettings(std::function<void(DueReminderSettings)> onResult, OnError onError)
{
    // Watches the whole preference table, so a change of some other preference also reruns the
    // read and may deliver equal settings again.
    return m_state->db->watch([](Connection& c) { return storedDueSettings(c); }, std::move(onResult),
                              std::move(onError), {QStringLiteral("zm_preference")});
}

// ---- scheduler -----------------------------------------------------------------

QCoro::Task<bool> ReminderService::requestNotificationPermission()
{
    // This local copy keeps the scheduler alive while the call is suspended, even if the service
    // is destroyed meanwhile; m_state is not touched after the await. The scheduler calls below
    // follow the same pattern.
    std::shared_ptr<ReminderScheduler> s = m_state->scheduler;
    const bool granted = co_await s->requestPermission();
    co_return granted;
}

QCoro::Task<bool> ReminderService::areNotificationsEnabled()
{
    std::shared_ptr<ReminderScheduler> s = m_state->scheduler;
    const bool enabled = co_await s->areNotificationsEnabled();
    co_return enabled;
}

QCoro::Task<> ReminderService::openNotificationSettings()
{
    std::shared_ptr<ReminderScheduler> s = m_state->scheduler;
    co_await s->openNotificationSettings();
}

QCoro::Task<> ReminderService::openAutostartSettings()
{
    std::shared_ptr<ReminderScheduler> s = m_state->scheduler;
    co_await s->openAutostartSettings();
}

QCoro::Task<> ReminderService::openBatteryOptimizationSettings()
{
    std::shared_ptr<ReminderScheduler> s = m_state->scheduler;
    co_await s->openBatteryOptimizationSettings();
}

QCoro::Task<> ReminderService::openExactAlarmSettings()
{
    std::shared_ptr<ReminderScheduler> s = m_state->scheduler;
    co_await s->openExactAlarmSettings();
}

QCoro::Task<ReminderDeliveryDiagnostics> ReminderService::getDeliveryDiagnostics()
{
    std::shared_ptr<ReminderScheduler> s = m_state->scheduler;
    const ReminderDeliveryDiagnostics d = co_await s->getDeliveryDiagnostics();
    co_return d;
}

} // namespace zm::reminder
