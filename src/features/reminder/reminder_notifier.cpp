/*
 * Keeps the state of the reminder page and runs its commands through ReminderService. Changed
 * inputs are read into members by inputsChanged, and announce compares these with m_shown, the
 * state last signalled, to emit signals for just the groups that differ. One m_action carries the
 * commands: the page's own go through runScreenAction and report a failure by message, while the
 * two modal saves answer their dialog with editorFinished or scheduleFinished. Permission and
 * diagnostics are refreshed by invalidating their providers, and the new values come back through
 * inputsChanged.
 */
#include "features/reminder/reminder_notifier.h"

#include "core/carried_error.h"
#include "features/framework/failure_text.h"

#include <QPointer>

namespace zm::reminder {

namespace {

const QString kRetryText = QStringLiteral("操作未完成，请重试。");

// Only a Failure shows its own message; any other exception gives the general retry text.
QString failureText(std::exception_ptr e)
{
    const std::optional<Failure> f = errorAs<Failure>(e);
    return f ? f->message() : kRetryText;
}

} // namespace

// The action reports to announce instead of emitting directly, so busyChanged goes out only when
// the busy state differs from the one last shown.
ReminderNotifier::ReminderNotifier(QObject* parent) : fw::ScreenViewModel(parent), m_action([this] { announce(); }) {}

// Tells the action first, while the members still exist, because the bodies it may be running
// capture this.
ReminderNotifier::~ReminderNotifier() { m_action.ownerGone(); }

void ReminderNotifier::followInputs()
{
    inputs().follow(remindersProvider);
    inputs().follow(dueReminderSettingsProvider);
    inputs().follow(dueReminderCountsProvider);
    inputs().follow(reminderNotificationPermissionProvider);
    inputs().follow(reminderDeliveryDiagnosticsProvider);
}

void ReminderNotifier::inputsChanged()
{
    fw::ProviderContainer* c = container();
    // The reminder list decides the body: loading view, error view or content.
    const std::optional<std::vector<ReminderItem>> items = inputs().valueOf(remindersProvider);
    // Cleared on each pass so that an error that has gone also leaves the page. Without a
    // container it stays empty, and the page counts as loading until the list has a value.
    m_error.clear();
    if (c) {
        const fw::ProviderSnapshot s = c->snapshot(remindersProvider, false);
        m_error = s.errorMessage;
    }
    m_loading = !items && m_error.isEmpty();
    // With no value the earlier rows stay in m_items, and only the loading flag and the error
    // change.
    if (items) {
        m_items.clear();
        for (const ReminderItem& item : *items)
            m_items << ReminderRow{item.id(),          item.displayTime(),   item.time().hhmm(),
                                   item.time().hour(), item.time().minute(), item.tip(),
                                   item.displayTip()};
    }
    // The other holders keep their last value through a reload or an error.
    if (const auto settings = inputs().valueOf(dueReminderSettingsProvider))
        m_settings = *settings;
    if (const auto counts = inputs().valueOf(dueReminderCountsProvider))
        m_counts = *counts;
    if (const auto diagnostics = inputs().valueOf(reminderDeliveryDiagnosticsProvider))
        m_diagnostics = *diagnostics;
    // Unlike the settings, counts and diagnostics, the permission does not keep its last value:
    // during an error it becomes unknown, and showPermissionBanner then falls back to the
    // diagnostics.
    m_permission.reset();
    if (c) {
        const fw::ProviderSnapshot s = c->snapshot(reminderNotificationPermissionProvider, false);
        // The hasValue test matters because an empty QVariant reads as false, which would look
        // like a denied permission.
        if (s.hasValue && s.errorMessage.isEmpty())
            m_permission = s.value.toBool();
    }
    announce();
}

// Emits one signal for each group whose members differ from m_shown. When a delete starts and
// nothing else has changed, only busy differs, so only busyChanged goes out and the list is not
// rebuilt.
void ReminderNotifier::announce()
{
    if (m_loading != m_shown.loading || m_error != m_shown.error || m_items != m_shown.items) {
        // The shown copy is updated before the signal, here and in the groups below, so a slot
        // that leads back into announce finds no difference and does not signal twice.
        m_shown.loading = m_loading;
        m_shown.error = m_error;
        m_shown.items = m_items;
        emit listChanged();
    }
    if (!(m_settings == m_shown.settings) || !(m_counts == m_shown.counts)) {
        m_shown.settings = m_settings;
        m_shown.counts = m_counts;
        emit dueChanged();
    }
    if (m_permission != m_shown.permission || !(m_diagnostics == m_shown.diagnostics)) {
        m_shown.permission = m_permission;
        m_shown.diagnostics = m_diagnostics;
        emit deliveryChanged();
    }
    if (m_settingsSaving != m_shown.settingsSaving) {
        m_shown.settingsSaving = m_settingsSaving;
        emit settingsSavingChanged();
    }
    if (m_action.busy() != m_shown.busy) {
        m_shown.busy = m_action.busy();
        emit busyChanged();
    }
}

// A count of 3 gives "当前 3" followed by the counted tail; zero or less gives the general text.
QString ReminderNotifier::countedSubtitle(int count, const QString& general, const QString& countedTail)
{
    return count <= 0 ? general : QStringLiteral("当前 ") + QString::number(count) + countedTail;
}

QString ReminderNotifier::creditSubtitle() const
{
    return countedSubtitle(m_counts.creditAccountCount, QStringLiteral("账单出账且未还清时提醒，还清后自动取消"),
                           QStringLiteral(" 个信用账户有已出账待还账单"));
}

QString ReminderNotifier::depositSubtitle() const
{
    return countedSubtitle(m_counts.fixedDepositCount, QStringLiteral("进行中的定期存款临近到期日时提醒"),
                           QStringLiteral(" 笔定期存款进行中"));
}

QString ReminderNotifier::debtSubtitle() const
{
    return countedSubtitle(m_counts.debtCount, QStringLiteral("已设置约定到期日且未结清时提醒"),
                           QStringLiteral(" 笔未结清借贷已设到期日"));
}

QString ReminderNotifier::periodicSubtitle() const
{
    return countedSubtitle(m_counts.periodicRuleCount, QStringLiteral("到达计划执行日时提醒，打开应用也会自动补记"),
                           QStringLiteral(" 条周期规则进行中，打开应用也会自动补记"));
}

// A known permission decides alone: when it is granted there is no banner, even if the diagnostics
// say notifications are off. The diagnostics count only while the permission is unknown.
bool ReminderNotifier::showPermissionBanner() const
{
    return m_permission ? !*m_permission : !m_diagnostics.notificationsEnabled;
}

// Only chooses between the two texts; it does not test whether delivery is limited.
QString ReminderNotifier::limitedText() const
{
    return m_diagnostics.isSandboxedLinux
        ? QStringLiteral(
            "当前运行在受限沙箱环境中，关闭窗口后可能无法调用宿主系统定时器；安装系统原生包可支持退出后准点提醒。")
        : QStringLiteral("系统尚未授予后台代理提醒权限，退出后台后可能无法准点弹窗；可在系统设置中检查提醒权限。");
}

// ---- screen actions --------------------------------------------------------------

QCoro::Task<> ReminderNotifier::runScreenAction(std::function<QCoro::Task<>(std::shared_ptr<ReminderService>)> body)
{
    fw::ProviderContainer* c = container();
    // The body is copied into the closure because it is called only after the service has been
    // awaited, when the caller's argument may be gone.
    std::function<QCoro::Task<>()> run = [this, c, body]() -> QCoro::Task<> {
        // Thrown inside the action so that a missing container takes the same way to the user as a
        // failed command.
        if (!c)
            throw Failure(FailureCode::cancelled, kRetryText);
        std::shared_ptr<ReminderService> service = co_await m_action.step(c->read(reminderServiceProvider));
        co_await m_action.step(body(service));
    };
    fw::AsyncAction::FailureHandler failed = [this](std::exception_ptr e) { emit message(failureText(e)); };
    co_await m_action.launch(std::move(run), std::move(failed));
}

// An empty optional leaves its switch as it is, so each setter below names just the one it
// changes.
void ReminderNotifier::setDueSwitch(std::optional<bool> credit, std::optional<bool> deposit, std::optional<bool> debt,
                                    std::optional<bool> periodic)
{
    // A save writes all the switches, built from m_settings. A second tap before the first save
    // has come back would start from the old values: turning debt on right after credit would
    // write credit as still off.
    if (m_settingsSaving)
        return;
    saveDueSettingsAsync(m_settings.copyWith(credit, deposit, debt, periodic, std::nullopt, std::nullopt));
}

void ReminderNotifier::setCreditDue(bool on) { setDueSwitch(on, std::nullopt, std::nullopt, std::nullopt); }
void ReminderNotifier::setDepositDue(bool on) { setDueSwitch(std::nullopt, on, std::nullopt, std::nullopt); }
void ReminderNotifier::setDebtDue(bool on) { setDueSwitch(std::nullopt, std::nullopt, on, std::nullopt); }
void ReminderNotifier::setPeriodicDue(bool on) { setDueSwitch(std::nullopt, std::nullopt, std::nullopt, on); }

QCoro::Task<> ReminderNotifier::saveDueSettingsAsync(DueReminderSettings settings)
{
    // Announced before the first suspension, so the page sees the saving state at once.
    m_settingsSaving = true;
    announce();
    // Taken before the await, because afterwards the notifier may be destroyed and m_action can no
    // longer be asked.
    const fw::Liveness alive = m_action.liveness();
    std::function<QCoro::Task<>(std::shared_ptr<ReminderService>)> body =
        [settings](std::shared_ptr<ReminderService> s) -> QCoro::Task<> {
        // Each save gets its own id: switching on, off and on again makes three commands, though
        // the first and the last carry equal settings.
        co_await s->saveDueReminderSettings(fw::freshUuid(), settings);
    };
    co_await runScreenAction(std::move(body));
    if (!alive)
        co_return;
    // Only the flag is put back here; m_settings changes in inputsChanged alone, when the provider
    // has a new value.
    m_settingsSaving = false;
    announce();
}

void ReminderNotifier::deleteReminder(qint64 id)
{
    // The payload names the command and the reminder, so deleting 4 and deleting 5 are different
    // payloads, while a repeated delete of 4 gives an equal one.
    const QString commandId = m_deleteIds.forPayload(nlohmann::ordered_json::array({"delete-reminder", id}));
    std::function<QCoro::Task<>(std::shared_ptr<ReminderService>)> body =
        [commandId, id](std::shared_ptr<ReminderService> s) -> QCoro::Task<> {
        co_await s->deleteReminder(commandId, id);
    };
    runScreenAction(std::move(body));
}

void ReminderNotifier::enablePermission()
{
    // The body holds a QPointer, which turns null if the notifier is destroyed while the request
    // or the settings page is awaited.
    QPointer<ReminderNotifier> self = this;
    std::function<QCoro::Task<>(std::shared_ptr<ReminderService>)> body =
        [self](std::shared_ptr<ReminderService> s) -> QCoro::Task<> {
        std::exception_ptr failure;
        try {
            const bool granted = co_await s->requestNotificationPermission();
            // A refused request leads on to the system's notification settings, where the user can
            // still allow it.
            if (!granted)
                co_await s->openNotificationSettings();
        } catch (const Failure&) {
            // The Failure is held back so that the refresh below runs after a failed request too,
            // and is then thrown again to reach the message. Exceptions of other types pass
            // straight through without a refresh.
            failure = std::current_exception();
        }
        if (self)
            self->refreshDelivery();
        if (failure)
            std::rethrow_exception(failure);
    };
    runScreenAction(std::move(body));
}

void ReminderNotifier::openDeliverySettings(std::function<QCoro::Task<>(std::shared_ptr<ReminderService>)> open,
                                            bool recheck)
{
    QPointer<ReminderNotifier> self = this;
    std::function<QCoro::Task<>(std::shared_ptr<ReminderService>)> body =
        [self, open, recheck](std::shared_ptr<ReminderService> s) -> QCoro::Task<> {
        co_await open(s);
        // Reached only when opening did not throw. Owner and container are both tested again after
        // the await, and only the diagnostics are fetched anew, not the permission.
        if (recheck && self && self->container())
            self->container()->invalidate(reminderDeliveryDiagnosticsProvider);
    };
    runScreenAction(std::move(body));
}

void ReminderNotifier::openExactAlarmSettings()
{
    openDeliverySettings([](std::shared_ptr<ReminderService> s) { return s->openExactAlarmSettings(); }, true);
}

void ReminderNotifier::openBatterySettings()
{
    openDeliverySettings([](std::shared_ptr<ReminderService> s) { return s->openBatteryOptimizationSettings(); }, true);
}

// Autostart leaves the diagnostics as they are.
void ReminderNotifier::openAutostartSettings()
{
    openDeliverySettings([](std::shared_ptr<ReminderService> s) { return s->openAutostartSettings(); }, false);
}

// Sets no member itself; without a container it does nothing.
void ReminderNotifier::refreshDelivery()
{
    if (fw::ProviderContainer* c = container()) {
        c->invalidate(reminderNotificationPermissionProvider);
        c->invalidate(reminderDeliveryDiagnosticsProvider);
    }
}

// ---- modal saves -----------------------------------------------------------------

void ReminderNotifier::saveReminder(qint64 id, int hour, int minute, const QString& tip)
{
    saveReminderAsync(id, hour, minute, tip);
}

// A negative id creates a reminder; zero and above update the one with that id.
QCoro::Task<> ReminderNotifier::saveReminderAsync(qint64 id, int hour, int minute, QString tip)
{
    fw::ProviderContainer* c = container();
    std::function<QCoro::Task<>()> body = [this, c, id, hour, minute, tip]() -> QCoro::Task<> {
        // Built inside the body, so that if it throws, the failure handler below still answers the
        // dialog.
        const ReminderTime time(hour, minute);
        if (!c)
            throw Failure(FailureCode::cancelled, kRetryText);
        std::shared_ptr<ReminderService> s = co_await m_action.step(c->read(reminderServiceProvider));
        // The JSON library has no conversion from QString, so the payload takes the tip as UTF-8.
        const std::string tipText = tip.toStdString();
        if (id < 0) {
            // Create, update and schedule saves share m_editorIds; the command name at the front
            // keeps their payloads apart.
            const QString commandId =
                m_editorIds.forPayload(nlohmann::ordered_json::array({"create-reminder", hour, minute, tipText}));
            co_await m_action.step(s->createReminder(commandId, time.hour(), time.minute(), tip));
        } else {
            const QString commandId =
                m_editorIds.forPayload(nlohmann::ordered_json::array({"update-reminder", id, hour, minute, tipText}));
            // The id stands between hour and minute in this call. All three are integers, so a
            // swapped order would still compile.
            co_await m_action.step(s->updateReminder(commandId, time.hour(), id, time.minute(), tip));
        }
        emit editorFinished(true, QString());
    };
    // The dialog shows the refusal; the page keeps no message of it.
    fw::AsyncAction::FailureHandler failed = [this](std::exception_ptr e) {
        m_action.clearError();
        emit editorFinished(false, failureText(e));
    };
    co_await m_action.run(std::move(body), std::move(failed));
}

void ReminderNotifier::saveDueSchedule(int mode, int hour, int minute) { saveDueScheduleAsync(mode, hour, minute); }

QCoro::Task<> ReminderNotifier::saveDueScheduleAsync(int mode, int hour, int minute)
{
    fw::ProviderContainer* c = container();
    std::function<QCoro::Task<>()> body = [this, c, mode, hour, minute]() -> QCoro::Task<> {
        const ReminderTime time(hour, minute);
        if (!c)
            throw Failure(FailureCode::cancelled, kRetryText);
        // The switches as stored now, not as they were when the sheet opened.
        const DueReminderSettings base = inputs().valueOf(dueReminderSettingsProvider).value_or(m_settings);
        // The four empty optionals keep the stored switches, and only time and mode change.
        // Validation comes before the service is read, so if it throws, nothing has been written.
        const DueReminderSettings next =
            base.copyWith(std::nullopt, std::nullopt, std::nullopt, std::nullopt, time.minuteOfDay(), mode).validated();
        std::shared_ptr<ReminderService> s = co_await m_action.step(c->read(reminderServiceProvider));
        const QString commandId =
            m_editorIds.forPayload(nlohmann::ordered_json::array({"save-due-schedule", time.minuteOfDay(), mode}));
        co_await m_action.step(s->saveDueReminderSettings(commandId, next));
        emit scheduleFinished(true, QString());
    };
    // As with the reminder editor, the sheet that asked shows the refusal, so the action's own
    // error is cleared before the signal.
    fw::AsyncAction::FailureHandler failed = [this](std::exception_ptr e) {
        m_action.clearError();
        emit scheduleFinished(false, failureText(e));
    };
    // This save leaves m_settingsSaving alone; the page sees it through the busy state only.
    co_await m_action.run(std::move(body), std::move(failed));
}

} // namespace zm::reminder
