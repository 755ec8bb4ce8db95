// The record-entry preference page ("记账偏好"): the toolbar pills (shown and
// their order), the four fixed entry aids, and five record-entry fields of
// the app settings. Every change is one idempotent write whose payload
// carries the page's counter; while a write runs the page is busy and shows
// the document being written. The writes go through SettingsService and
// store only the fields the page changed, so changes made elsewhere meanwhile
// (picker styles, the default account, the sidebar pins) survive.
#pragma once

#include "domain/settings/app_settings.h"
#include "domain/entry/entry_preferences.h"
#include "features/framework/async_action.h"
#include "features/framework/command_ids.h"
#include "features/framework/screen_inputs.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace zm::fw {
class ProviderContainer;
}

namespace zm::settings {

class EntryPreferenceNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(bool settingsLoaded READ settingsLoaded NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool reorderMode READ reorderMode WRITE setReorderMode NOTIFY changed)
    Q_PROPERTY(QVariantList pills READ pills NOTIFY changed)
    Q_PROPERTY(QVariantList fixedSwitches READ fixedSwitches NOTIFY changed)
    Q_PROPERTY(bool launchToQuickRecord READ launchToQuickRecord NOTIFY changed)
    Q_PROPERTY(bool showBalanceChange READ showBalanceChange NOTIFY changed)
    Q_PROPERTY(int defaultRecordType READ defaultRecordType NOTIFY changed)
    Q_PROPERTY(QString budgetHintChoice READ budgetHintChoice NOTIFY changed)

public:
    explicit EntryPreferenceNotifier(QObject* parent = nullptr);
    ~EntryPreferenceNotifier() override;

    bool loaded() const { return m_config.has_value(); }
    bool settingsLoaded() const { return m_settings.has_value(); }
    bool busy() const { return m_action.busy(); }
    bool reorderMode() const { return m_reorderMode; }
    void setReorderMode(bool on);
    QVariantList pills() const;
    QVariantList fixedSwitches() const;
    bool launchToQuickRecord() const { return settings().launchToQuickRecord(); }
    bool showBalanceChange() const { return settings().showBalanceChangeRecordOnHome(); }
    int defaultRecordType() const { return int(settings().defaultRecordType()); }
    // "off", "auto", "monthly" or "yearly".
    QString budgetHintChoice() const;
    // The document shown: the one being written, else the stored one.
    entry::DiyToolbarConfig shownConfig() const;
    AppSettings settings() const { return m_settings.value_or(AppSettings::defaults()); }

    Q_INVOKABLE void setActionEnabled(const QString& actionKey, bool enabled);
    Q_INVOKABLE void movePill(int from, int to);
    Q_INVOKABLE void setLaunchToQuickRecord(bool on);
    Q_INVOKABLE void setShowBalanceChange(bool on);
    Q_INVOKABLE void setDefaultRecordType(int type);
    Q_INVOKABLE void setBudgetHintChoice(const QString& choice);
    Q_INVOKABLE void resetAll();

    // Stores the parts in which `config` differs from the shown document.
    QCoro::Task<> persist(entry::DiyToolbarConfig config);
    // Stores the fields in which `next` differs from the shown settings.
    QCoro::Task<> saveSettings(AppSettings next);
    QCoro::Task<> resetAllAsync();

signals:
    void changed();
    // A write failed; the page shows `message` in a snack bar.
    void failed(const QString& message);

private:
    void inputsChanged() override;
    void onDatabase();
    // Runs `body` as the page's one write: busy while it runs, a failure
    // announced with `failed`.
    QCoro::Task<> runWrite(std::function<QCoro::Task<>()> body);
    // The reset's part in the app settings: the five entry fields back to
    // their defaults (no write when they are already).
    QCoro::Task<> resetSettingsFields();

    DatabasePtr m_db; // the database the reads above run on
    std::unique_ptr<db::Subscription> m_configSub;
    std::unique_ptr<db::Subscription> m_settingsSub;
    std::optional<entry::DiyToolbarConfig> m_config;
    std::optional<entry::DiyToolbarConfig> m_pending;
    std::optional<AppSettings> m_settings;
    fw::CommandIds m_commandIds;
    qint64 m_counter = 0;
    bool m_reorderMode = false;
    fw::AsyncAction m_action{[this] { emit changed(); }}; // last: goes first
};

} // namespace zm::settings
