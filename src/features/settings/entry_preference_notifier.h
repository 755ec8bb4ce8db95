// The record-entry preference page ("记账偏好"): the toolbar pills (shown and
// their order), the four fixed entry aids, and five record-entry fields of
// the app settings. Every change is one idempotent write whose payload
// carries the page's counter; while a write runs the page is busy and shows
// the document being written. The writes go through SettingsService and
// store only the fields the page changed, so changes made elsewhere meanwhile
// (picker styles, the default account, the sidebar pins) survive. It follows
// the preference document and the app settings as app-wide providers.
#pragma once

#include "domain/settings/app_settings.h"
#include "domain/entry/entry_preferences.h"
#include "features/framework/async_action.h"
#include "features/framework/command_ids.h"
#include "features/framework/screen_inputs.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QList>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

namespace zm::fw {
class ProviderContainer;
}

namespace zm::settings {

// One switch row of the page: a toolbar pill or a fixed entry aid.
class EntryPreferenceRow {
    Q_GADGET
    QML_VALUE_TYPE(entryPreferenceRow)
    // The stored action key ("tags", "templates", …).
    Q_PROPERTY(QString key MEMBER key CONSTANT)
    Q_PROPERTY(QString label MEMBER label CONSTANT)
    // Fixed aids only: what the aid does.
    Q_PROPERTY(QString subtitle MEMBER subtitle CONSTANT)
    Q_PROPERTY(bool enabled MEMBER enabled CONSTANT)

public:
    QString key;
    QString label;
    QString subtitle;
    bool enabled = false;

    friend bool operator==(const EntryPreferenceRow&, const EntryPreferenceRow&) = default;
};

struct EntryPreferenceRowList {
    Q_GADGET
    QML_FOREIGN(QList<zm::settings::EntryPreferenceRow>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(zm::settings::EntryPreferenceRow)
};

class EntryPreferenceNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT

    // The document shown (configChanged).
    Q_PROPERTY(bool loaded READ loaded NOTIFY configChanged)
    Q_PROPERTY(QList<zm::settings::EntryPreferenceRow> pills READ pills NOTIFY configChanged)
    Q_PROPERTY(QList<zm::settings::EntryPreferenceRow> fixedSwitches READ fixedSwitches NOTIFY configChanged)
    // The app settings' entry fields (settingsChanged).
    Q_PROPERTY(bool settingsLoaded READ settingsLoaded NOTIFY settingsChanged)
    Q_PROPERTY(bool launchToQuickRecord READ launchToQuickRecord NOTIFY settingsChanged)
    Q_PROPERTY(bool showBalanceChange READ showBalanceChange NOTIFY settingsChanged)
    Q_PROPERTY(int defaultRecordType READ defaultRecordType NOTIFY settingsChanged)
    Q_PROPERTY(QString budgetHintChoice READ budgetHintChoice NOTIFY settingsChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool reorderMode READ reorderMode WRITE setReorderMode NOTIFY reorderModeChanged)

public:
    explicit EntryPreferenceNotifier(QObject* parent = nullptr);
    ~EntryPreferenceNotifier() override;

    bool loaded() const { return m_config.has_value(); }
    bool settingsLoaded() const { return m_settings.has_value(); }
    bool busy() const { return m_action.busy(); }
    bool reorderMode() const { return m_reorderMode; }
    void setReorderMode(bool on);
    QList<EntryPreferenceRow> pills() const { return m_pills; }
    QList<EntryPreferenceRow> fixedSwitches() const { return m_fixedSwitches; }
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
    void configChanged();
    void settingsChanged();
    void busyChanged();
    void reorderModeChanged();
    // A write failed; the page shows `message` in a snack bar.
    void failed(const QString& message);

private:
    void followInputs() override;
    void inputsChanged() override;
    // Takes the followed values that changed since the last call.
    void readInputs();
    // Emits configChanged / settingsChanged / busyChanged for what changed
    // since they were last announced.
    void announce();
    // Runs `body` as the page's one write: busy while it runs, a failure
    // announced with `failed`.
    QCoro::Task<> runWrite(std::function<QCoro::Task<>()> body);
    // The reset's part in the app settings: the five entry fields back to
    // their defaults (no write when they are already).
    QCoro::Task<> resetSettingsFields();

    DatabasePtr m_db; // the database the writes run on
    std::optional<entry::DiyToolbarConfig> m_config;
    // The followed values as last read: a value taken from a write's result
    // stays until the provider brings another.
    std::optional<entry::DiyToolbarConfig> m_providedConfig;
    std::optional<AppSettings> m_providedSettings;
    std::optional<entry::DiyToolbarConfig> m_pending;
    std::optional<AppSettings> m_settings;
    fw::CommandIds m_commandIds;
    qint64 m_counter = 0;
    bool m_reorderMode = false;
    // What QML was last told.
    QList<EntryPreferenceRow> m_pills;
    QList<EntryPreferenceRow> m_fixedSwitches;
    bool m_shownLoaded = false;
    std::optional<AppSettings> m_shownSettings;
    bool m_shownBusy = false;
    fw::AsyncAction m_action{[this] { announce(); }}; // last: goes first
};

} // namespace zm::settings
