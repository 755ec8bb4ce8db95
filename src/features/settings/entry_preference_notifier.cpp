/*
 * Turns the stored toolbar document and the app settings into the rows and choices the page binds
 * to, and writes each edit back. Followed values enter through inputsChanged, which reads them and
 * then announces the groups that differ from what QML was last told. An edit builds a changed
 * value and hands it to persist or saveSettings, which wrap the write in a body for runWrite and
 * the one AsyncAction. A toolbar write shows its target through m_pending until it ends, while a
 * settings write shows its result only once the store has answered.
 */
#include "features/settings/entry_preference_notifier.h"
#include "domain/settings/app_settings.h"

#include "core/failure.h"
#include "data/settings/settings_service.h"
#include "features/framework/app_scope.h"

namespace zm::settings {

namespace {

QString fixedSubtitle(entry::DiyToolbarAction action)
{
    switch (action) {
    case entry::DiyToolbarAction::templates: return QStringLiteral("从常用记账模板快速填充账单");
    case entry::DiyToolbarAction::frequentRemarks: return QStringLiteral("展示分类常用备注并统计词频");
    case entry::DiyToolbarAction::keypadMultiplyDivide: return QStringLiteral("数字键盘长按 + / − 输入 × / ÷");
    case entry::DiyToolbarAction::autoSelectFirstCategory: return QStringLiteral("进入记一笔或切类型自动选首分类");
    default: return QString();
    }
}

} // namespace

EntryPreferenceNotifier::EntryPreferenceNotifier(QObject* parent) : fw::ScreenViewModel(parent) {}

EntryPreferenceNotifier::~EntryPreferenceNotifier() = default;

void EntryPreferenceNotifier::followInputs() { inputs().follow(diyToolbarConfigProvider); }

void EntryPreferenceNotifier::inputsChanged()
{
    m_db = inputs().database();
    readInputs();
    announce();
}

void EntryPreferenceNotifier::readInputs()
{
    std::optional<entry::DiyToolbarConfig> config = inputs().valueOf(diyToolbarConfigProvider);
    // Compared with the last provided document, not with m_config. Say a write turned A into B and
    // a settings change calls this before the provider has caught up: it still says A, which
    // equals m_providedConfig, so B stays. A comparison with m_config would bring A back.
    if (config && config != m_providedConfig) {
        m_providedConfig = config;
        m_config = std::move(config);
    }
    // An unreadable settings document shows as the defaults.
    std::optional<AppSettings> settings = inputs().settings();
    if (settings && settings != m_providedSettings) {
        m_providedSettings = settings;
        m_settings = std::move(settings);
    }
}

void EntryPreferenceNotifier::announce()
{
    const entry::DiyToolbarConfig config = shownConfig();
    QList<EntryPreferenceRow> pills;
    for (const auto& item : config.sortableItems())
        pills << EntryPreferenceRow{entry::diyToolbarActionKey(item.action), entry::diyToolbarActionLabel(item.action),
                                    QString(), item.enabled};
    QList<EntryPreferenceRow> fixed;
    for (const auto& item : config.fixedSwitchItems())
        fixed << EntryPreferenceRow{entry::diyToolbarActionKey(item.action), entry::diyToolbarActionLabel(item.action),
                                    fixedSubtitle(item.action), item.enabled};
    // loaded() is compared on its own because a stored document equal to the defaults gives the
    // same rows before and after loading. The members are updated before the signal, so a binding
    // that reads them at once gets the new rows.
    if (pills != m_pills || fixed != m_fixedSwitches || loaded() != m_shownLoaded) {
        m_pills = std::move(pills);
        m_fixedSwitches = std::move(fixed);
        m_shownLoaded = loaded();
        emit configChanged();
    }
    if (m_settings != m_shownSettings) {
        m_shownSettings = m_settings;
        emit settingsChanged();
    }
    if (m_action.busy() != m_shownBusy) {
        m_shownBusy = m_action.busy();
        emit busyChanged();
    }
}

entry::DiyToolbarConfig EntryPreferenceNotifier::shownConfig() const
{
    if (m_pending)
        return *m_pending;
    return m_config.value_or(entry::DiyToolbarConfig::defaults());
}

QString EntryPreferenceNotifier::budgetHintChoice() const
{
    // The switch outranks the mode: with the hint hidden, a stored yearly mode still reads "off".
    const AppSettings s = settings();
    if (!s.showRecordBudgetHint())
        return QStringLiteral("off");
    switch (s.recordBudgetHintMode()) {
    case RecordBudgetHintMode::monthly: return QStringLiteral("monthly");
    case RecordBudgetHintMode::yearly: return QStringLiteral("yearly");
    default: return QStringLiteral("auto");
    }
}

void EntryPreferenceNotifier::setReorderMode(bool on)
{
    if (on == m_reorderMode)
        return;
    m_reorderMode = on;
    emit reorderModeChanged();
}

QCoro::Task<> EntryPreferenceNotifier::runWrite(std::function<QCoro::Task<>()> body)
{
    // `this->` is needed: within its own initializer the name `failed` already means this local
    // handler, not the signal.
    fw::AsyncAction::FailureHandler failed = [this](std::exception_ptr e) { emit this->failed(failureMessageOf(e)); };
    co_await m_action.run(std::move(body), std::move(failed));
}

void EntryPreferenceNotifier::setActionEnabled(const QString& actionKey, bool enabled)
{
    // Without m_config the change would be built on the defaults that shownConfig falls back to,
    // so a press before loading is dropped, as is a key that maps to no action.
    const auto action = entry::diyToolbarActionFromKey(actionKey);
    if (m_action.busy() || !m_config || !action)
        return;
    // The returned task is not awaited: a QCoro task starts at once and runs on without its
    // handle.
    persist(shownConfig().setEnabled(*action, enabled));
}

void EntryPreferenceNotifier::movePill(int from, int to)
{
    if (m_action.busy() || !m_config || from == to)
        return;
    // The positions count the sortable items, which announce lists as pills in the same order.
    persist(shownConfig().moveSortableItem(from, to));
}

void EntryPreferenceNotifier::setLaunchToQuickRecord(bool on)
{
    if (m_action.busy() || !m_settings)
        return;
    AppSettingsChanges c;
    c.launchToQuickRecord = on;
    saveSettings(m_settings->copyWith(c));
}

void EntryPreferenceNotifier::setShowBalanceChange(bool on)
{
    if (m_action.busy() || !m_settings)
        return;
    AppSettingsChanges c;
    c.showBalanceChangeRecordOnHome = on;
    saveSettings(m_settings->copyWith(c));
}

void EntryPreferenceNotifier::setDefaultRecordType(int type)
{
    if (m_action.busy() || !m_settings || type == defaultRecordType())
        return;
    AppSettingsChanges c;
    c.defaultRecordType = type;
    saveSettings(m_settings->copyWith(c));
}

void EntryPreferenceNotifier::setBudgetHintChoice(const QString& choice)
{
    if (m_action.busy() || !m_settings)
        return;
    AppSettingsChanges c;
    // "off" changes the switch alone and keeps the stored mode. Other choices turn the hint on and
    // set the mode, with an unknown string taken as automatic.
    if (choice == QStringLiteral("off")) {
        c.showRecordBudgetHint = false;
    } else {
        c.showRecordBudgetHint = true;
        c.recordBudgetHintMode = choice == QStringLiteral("monthly") ? RecordBudgetHintMode::monthly
            : choice == QStringLiteral("yearly")                     ? RecordBudgetHintMode::yearly
                                                                     : RecordBudgetHintMode::automatic;
    }
    const AppSettings next = m_settings->copyWith(c);
    // Picking the choice already in force ends here without using up a command.
    if (next == *m_settings)
        return;
    saveSettings(next);
}

void EntryPreferenceNotifier::resetAll()
{
    if (m_action.busy() || !m_config)
        return;
    resetAllAsync();
}

QCoro::Task<> EntryPreferenceNotifier::persist(entry::DiyToolbarConfig config)
{
    if (m_action.busy() || !m_db)
        co_return;
    // Must be read before m_pending is set: from then on shownConfig returns the new document, and
    // base and config would show no difference to store.
    const entry::DiyToolbarConfig base = shownConfig();
    m_pending = config;
    // The coroutine reads its captures out of the lambda object, so that object has to live until
    // the body ends; it is moved along into m_action.run.
    std::function<QCoro::Task<>()> body = [this, base, config]() -> QCoro::Task<> {
        try {
            // The counter keeps payloads apart when documents repeat: switching a pill on, off and
            // on again sends equal documents the first and third time, but with seq 0 and 2.
            const qint64 seq = m_counter++;
            Json payload = Json::array({"ui-diy-toolbar", seq, config.toJson()});
            const QString commandId = m_commandIds.forPayload(payload);
            SettingsService service(m_db);
            auto save = service.changeEntryPreferences(commandId, base, config);
            // The stored document; the watch brings the same.
            m_config = co_await m_action.step(std::move(save));
        } catch (const fw::OwnerGone&) {
            // Leaves without touching a member, since the owner that is gone is this notifier.
            throw;
        } catch (const Failure&) {
            // The step threw before m_config was assigned, so dropping the pending document shows
            // the previous one again.
            m_pending.reset();
            throw;
        }
        // Cleared only after m_config holds the stored result, so shownConfig never falls back to
        // the old document in between.
        m_pending.reset();
    };
    co_await runWrite(std::move(body));
}

QCoro::Task<> EntryPreferenceNotifier::saveSettings(AppSettings next)
{
    if (m_action.busy() || !m_db)
        co_return;
    const AppSettings base = settings();
    std::function<QCoro::Task<>()> body = [this, base, next]() -> QCoro::Task<> {
        const qint64 seq = m_counter++;
        Json payload = Json::array({"ui-diy-app-settings", seq, next.toJson()});
        const QString commandId = m_commandIds.forPayload(payload);
        SettingsService service(m_db);
        auto save = service.changeSettings(commandId, base, next);
        // Assigned only on success; a failed write leaves the shown settings as they were, so
        // there is nothing pending to undo here.
        m_settings = co_await m_action.step(std::move(save));
    };
    co_await runWrite(std::move(body));
}

QCoro::Task<> EntryPreferenceNotifier::resetAllAsync()
{
    if (m_action.busy() || !m_db || !m_config)
        co_return;
    const entry::DiyToolbarConfig current = *m_config;
    // Built from the defaults, then given the current picker styles and default account, so the
    // reset leaves those as they are.
    const entry::DiyToolbarConfig next =
        entry::DiyToolbarConfig::defaults()
            .copyWithStyles(current.datePickerStyle(), current.timePickerStyle())
            .copyWithDefaultAccount(current.autoSelectDefaultAccount(), current.defaultAccountId());
    setReorderMode(false);
    m_pending = next;
    std::function<QCoro::Task<>()> body = [this, current, next]() -> QCoro::Task<> {
        try {
            // The app settings go first, as a command of their own; if this step throws, the
            // toolbar document is not written.
            co_await resetSettingsFields();
            const qint64 seq = m_counter++;
            Json payload = Json::array({"ui-diy-toolbar", seq, next.toJson()});
            const QString commandId = m_commandIds.forPayload(payload);
            SettingsService service(m_db);
            auto save = service.changeEntryPreferences(commandId, current, next);
            m_config = co_await m_action.step(std::move(save));
        } catch (const fw::OwnerGone&) {
            throw;
        } catch (const Failure&) {
            m_pending.reset();
            throw;
        }
        m_pending.reset();
    };
    co_await runWrite(std::move(body));
}

QCoro::Task<> EntryPreferenceNotifier::resetSettingsFields()
{
    // Has to run inside an action's body, since it awaits through m_action.step. It starts from
    // the text read now rather than from m_settings, so it also works before the settings have
    // loaded.
    SettingsService service(m_db);
    auto read = service.getSettingsText();
    const std::optional<QString> text = co_await m_action.step(std::move(read));
    const AppSettings stored = AppSettings::parse(text);
    AppSettingsChanges c;
    c.defaultRecordType = 0;
    c.launchToQuickRecord = false;
    c.showBalanceChangeRecordOnHome = false;
    c.showRecordBudgetHint = true;
    c.recordBudgetHintMode = RecordBudgetHintMode::automatic;
    const AppSettings reset = stored.copyWith(c);
    if (reset == stored)
        co_return;
    const qint64 seq = m_counter++;
    Json payload = Json::array({"ui-diy-prefs-reset", seq});
    const QString commandId = m_commandIds.forPayload(payload);
    auto save = service.changeSettings(commandId, stored, reset);
    m_settings = co_await m_action.step(std::move(save));
}

} // namespace zm::settings
