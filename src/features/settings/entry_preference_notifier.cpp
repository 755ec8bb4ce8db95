#include "features/settings/entry_preference_notifier.h"
#include "domain/settings/app_settings.h"

#include "core/failure.h"
#include "data/settings/settings_service.h"
#include "features/framework/app_scope.h"

namespace zm {

namespace {


QString fixedSubtitle(DiyToolbarAction action)
{
    switch (action) {
    case DiyToolbarAction::templates: return QStringLiteral("从常用记账模板快速填充账单");
    case DiyToolbarAction::frequentRemarks: return QStringLiteral("展示分类常用备注并统计词频");
    case DiyToolbarAction::keypadMultiplyDivide: return QStringLiteral("数字键盘长按 + / − 输入 × / ÷");
    case DiyToolbarAction::autoSelectFirstCategory: return QStringLiteral("进入记一笔或切类型自动选首分类");
    default: return QString();
    }
}

} // namespace

EntryPreferenceNotifier::EntryPreferenceNotifier(QObject* parent) : fw::ScreenViewModel(parent) {}

EntryPreferenceNotifier::~EntryPreferenceNotifier() = default;

void EntryPreferenceNotifier::inputsChanged()
{
    DatabasePtr db = inputs().database();
    if (db == m_db)
        return;
    m_db = std::move(db);
    onDatabase();
}

void EntryPreferenceNotifier::onDatabase()
{
    m_configSub.reset();
    m_settingsSub.reset();
    if (!m_db)
        return;
    QPointer<EntryPreferenceNotifier> self = this;
    SettingsService service(m_db);
    m_configSub = service.watchEntryPreferences([self](DiyToolbarConfig config) {
        if (!self)
            return;
        self->m_config = std::move(config);
        emit self->changed();
    });
    // An unreadable settings document shows as the defaults.
    m_settingsSub = service.watchSettings([self](AppSettings settings) {
        if (!self)
            return;
        self->m_settings = std::move(settings);
        emit self->changed();
    });
}

DiyToolbarConfig EntryPreferenceNotifier::shownConfig() const
{
    if (m_pending)
        return *m_pending;
    return m_config.value_or(DiyToolbarConfig::defaults());
}

QVariantList EntryPreferenceNotifier::pills() const
{
    QVariantList out;
    const DiyToolbarConfig config = shownConfig();
    for (const auto& item : config.sortableItems())
        out << QVariantMap { { QStringLiteral("key"), diyToolbarActionKey(item.action) },
            { QStringLiteral("label"), diyToolbarActionLabel(item.action) }, { QStringLiteral("enabled"), item.enabled } };
    return out;
}

QVariantList EntryPreferenceNotifier::fixedSwitches() const
{
    QVariantList out;
    const DiyToolbarConfig config = shownConfig();
    for (const auto& item : config.fixedSwitchItems())
        out << QVariantMap { { QStringLiteral("key"), diyToolbarActionKey(item.action) },
            { QStringLiteral("label"), diyToolbarActionLabel(item.action) },
            { QStringLiteral("subtitle"), fixedSubtitle(item.action) }, { QStringLiteral("enabled"), item.enabled } };
    return out;
}

QString EntryPreferenceNotifier::budgetHintChoice() const
{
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
    emit changed();
}

void EntryPreferenceNotifier::setBusy(bool busy)
{
    m_busy = busy;
    emit changed();
}

void EntryPreferenceNotifier::setActionEnabled(const QString& actionKey, bool enabled)
{
    const auto action = diyToolbarActionFromKey(actionKey);
    if (m_busy || !m_config || !action)
        return;
    persist(shownConfig().setEnabled(*action, enabled));
}

void EntryPreferenceNotifier::movePill(int from, int to)
{
    if (m_busy || !m_config || from == to)
        return;
    persist(shownConfig().moveSortableItem(from, to));
}

void EntryPreferenceNotifier::setLaunchToQuickRecord(bool on)
{
    if (m_busy || !m_settings)
        return;
    AppSettingsChanges c;
    c.launchToQuickRecord = on;
    saveSettings(m_settings->copyWith(c));
}

void EntryPreferenceNotifier::setShowBalanceChange(bool on)
{
    if (m_busy || !m_settings)
        return;
    AppSettingsChanges c;
    c.showBalanceChangeRecordOnHome = on;
    saveSettings(m_settings->copyWith(c));
}

void EntryPreferenceNotifier::setDefaultRecordType(int type)
{
    if (m_busy || !m_settings || type == defaultRecordType())
        return;
    AppSettingsChanges c;
    c.defaultRecordType = type;
    saveSettings(m_settings->copyWith(c));
}

void EntryPreferenceNotifier::setBudgetHintChoice(const QString& choice)
{
    if (m_busy || !m_settings)
        return;
    AppSettingsChanges c;
    if (choice == QStringLiteral("off")) {
        c.showRecordBudgetHint = false;
    } else {
        c.showRecordBudgetHint = true;
        c.recordBudgetHintMode = choice == QStringLiteral("monthly") ? RecordBudgetHintMode::monthly
            : choice == QStringLiteral("yearly")                     ? RecordBudgetHintMode::yearly
                                                                     : RecordBudgetHintMode::automatic;
    }
    const AppSettings next = m_settings->copyWith(c);
    if (next == *m_settings)
        return;
    saveSettings(next);
}

void EntryPreferenceNotifier::resetAll()
{
    if (m_busy || !m_config)
        return;
    resetAllAsync();
}

QCoro::Task<> EntryPreferenceNotifier::persist(DiyToolbarConfig config)
{
    if (m_busy || !m_db)
        co_return;
    QPointer<EntryPreferenceNotifier> self = this;
    const DiyToolbarConfig base = shownConfig();
    m_pending = config;
    setBusy(true);
    try {
        const qint64 seq = m_counter++;
        Json payload = Json::array({ "ui-diy-toolbar", seq, config.toJson() });
        const QString commandId = m_commandIds.forPayload(payload);
        SettingsService service(m_db);
        auto save = service.changeEntryPreferences(commandId, base, config);
        const DiyToolbarConfig stored = co_await std::move(save);
        if (!self)
            co_return;
        // The stored document; the watch brings the same.
        m_config = stored;
    } catch (...) {
        const std::exception_ptr e = std::current_exception();
        if (!self)
            co_return;
        m_pending.reset();
        emit failed(failureMessageOf(e));
    }
    m_pending.reset();
    setBusy(false);
}

QCoro::Task<> EntryPreferenceNotifier::saveSettings(AppSettings next)
{
    if (m_busy || !m_db)
        co_return;
    QPointer<EntryPreferenceNotifier> self = this;
    const AppSettings base = settings();
    setBusy(true);
    try {
        const qint64 seq = m_counter++;
        Json payload = Json::array({ "ui-diy-app-settings", seq, next.toJson() });
        const QString commandId = m_commandIds.forPayload(payload);
        SettingsService service(m_db);
        auto save = service.changeSettings(commandId, base, next);
        const AppSettings stored = co_await std::move(save);
        if (!self)
            co_return;
        m_settings = stored;
    } catch (...) {
        const std::exception_ptr e = std::current_exception();
        if (!self)
            co_return;
        emit failed(failureMessageOf(e));
    }
    setBusy(false);
}

QCoro::Task<> EntryPreferenceNotifier::resetAllAsync()
{
    if (m_busy || !m_db || !m_config)
        co_return;
    QPointer<EntryPreferenceNotifier> self = this;
    const DiyToolbarConfig current = *m_config;
    const DiyToolbarConfig next = DiyToolbarConfig::defaults()
                                      .copyWithStyles(current.datePickerStyle(), current.timePickerStyle())
                                      .copyWithDefaultAccount(current.autoSelectDefaultAccount(), current.defaultAccountId());
    m_reorderMode = false;
    m_pending = next;
    setBusy(true);
    SettingsService service(m_db);
    try {
        const std::optional<QString> text = co_await service.getSettingsText();
        if (!self)
            co_return;
        const AppSettings stored = AppSettings::parse(text);
        AppSettingsChanges c;
        c.defaultRecordType = 0;
        c.launchToQuickRecord = false;
        c.showBalanceChangeRecordOnHome = false;
        c.showRecordBudgetHint = true;
        c.recordBudgetHintMode = RecordBudgetHintMode::automatic;
        const AppSettings reset = stored.copyWith(c);
        if (!(reset == stored)) {
            const qint64 seq = m_counter++;
            Json payload = Json::array({ "ui-diy-prefs-reset", seq });
            const QString commandId = m_commandIds.forPayload(payload);
            auto save = service.changeSettings(commandId, stored, reset);
            const AppSettings saved = co_await std::move(save);
            if (!self)
                co_return;
            m_settings = saved;
        }
        const qint64 seq = m_counter++;
        Json payload = Json::array({ "ui-diy-toolbar", seq, next.toJson() });
        const QString commandId = m_commandIds.forPayload(payload);
        auto save = service.changeEntryPreferences(commandId, current, next);
        const DiyToolbarConfig saved = co_await std::move(save);
        if (!self)
            co_return;
        m_config = saved;
    } catch (...) {
        const std::exception_ptr e = std::current_exception();
        if (!self)
            co_return;
        emit failed(failureMessageOf(e));
    }
    m_pending.reset();
    setBusy(false);
}

} // namespace zm
