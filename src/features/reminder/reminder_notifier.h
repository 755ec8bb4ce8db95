// The reminder screen's state: the daily reminders, the four due switches
// with their counted subtitles, the shared schedule, the three delivery
// notices, and the writes of the screen and its two modals (each through
// ReminderService, whose writes end with a full resync). Failures come back
// as `message` (screen) or as the modal's finished(false, text).
#pragma once

#include "features/framework/async_action.h"
#include "features/framework/command_ids.h"
#include "features/framework/screen_inputs.h"
#include "features/reminder/reminder_providers.h"

#include <QList>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace zm::reminder {

// One daily reminder as the list shows it.
class ReminderRow {
    Q_GADGET
    QML_VALUE_TYPE(reminderRow)
    Q_PROPERTY(qint64 id MEMBER id CONSTANT)
    // The time as the row shows it, and as "HH:mm".
    Q_PROPERTY(QString timeText MEMBER timeText CONSTANT)
    Q_PROPERTY(QString hhmm MEMBER hhmm CONSTANT)
    Q_PROPERTY(int hour MEMBER hour CONSTANT)
    Q_PROPERTY(int minute MEMBER minute CONSTANT)
    // The stored tip, and the text shown for it (a default for a blank one).
    Q_PROPERTY(QString tip MEMBER tip CONSTANT)
    Q_PROPERTY(QString displayTip MEMBER displayTip CONSTANT)

public:
    qint64 id = 0;
    QString timeText;
    QString hhmm;
    int hour = 0;
    int minute = 0;
    QString tip;
    QString displayTip;

    friend bool operator==(const ReminderRow&, const ReminderRow&) = default;
};

struct ReminderRowList {
    Q_GADGET
    QML_FOREIGN(QList<zm::reminder::ReminderRow>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(zm::reminder::ReminderRow)
};

class ReminderNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT

    // The list (listChanged), the due switches and schedule (dueChanged),
    // the delivery notices (deliveryChanged).
    Q_PROPERTY(bool loading READ loading NOTIFY listChanged)
    Q_PROPERTY(QString error READ error NOTIFY listChanged)
    Q_PROPERTY(QList<zm::reminder::ReminderRow> items READ items NOTIFY listChanged)
    Q_PROPERTY(bool creditRepayEnabled READ creditRepayEnabled NOTIFY dueChanged)
    Q_PROPERTY(bool fixedDepositEnabled READ fixedDepositEnabled NOTIFY dueChanged)
    Q_PROPERTY(bool debtDueEnabled READ debtDueEnabled NOTIFY dueChanged)
    Q_PROPERTY(bool periodicEnabled READ periodicEnabled NOTIFY dueChanged)
    Q_PROPERTY(QString creditSubtitle READ creditSubtitle NOTIFY dueChanged)
    Q_PROPERTY(QString depositSubtitle READ depositSubtitle NOTIFY dueChanged)
    Q_PROPERTY(QString debtSubtitle READ debtSubtitle NOTIFY dueChanged)
    Q_PROPERTY(QString periodicSubtitle READ periodicSubtitle NOTIFY dueChanged)
    Q_PROPERTY(QString scheduleSummary READ scheduleSummary NOTIFY dueChanged)
    Q_PROPERTY(int advanceDaysMode READ advanceDaysMode NOTIFY dueChanged)
    Q_PROPERTY(int remindHour READ remindHour NOTIFY dueChanged)
    Q_PROPERTY(int remindMinute READ remindMinute NOTIFY dueChanged)
    Q_PROPERTY(bool settingsSaving READ settingsSaving NOTIFY settingsSavingChanged)
    // A dialog's save runs.
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool showPermissionBanner READ showPermissionBanner NOTIFY deliveryChanged)
    Q_PROPERTY(bool showProtectionCard READ showProtectionCard NOTIFY deliveryChanged)
    Q_PROPERTY(bool showExactAlarmAction READ showExactAlarmAction NOTIFY deliveryChanged)
    Q_PROPERTY(bool showBatteryAction READ showBatteryAction NOTIFY deliveryChanged)
    Q_PROPERTY(bool showAutostartAction READ showAutostartAction NOTIFY deliveryChanged)
    Q_PROPERTY(bool showLimitedBanner READ showLimitedBanner NOTIFY deliveryChanged)
    Q_PROPERTY(QString limitedText READ limitedText NOTIFY deliveryChanged)

public:
    explicit ReminderNotifier(QObject* parent = nullptr);
    ~ReminderNotifier() override;

    bool loading() const { return m_loading; }
    QString error() const { return m_error; }
    QList<ReminderRow> items() const { return m_items; }
    bool creditRepayEnabled() const { return m_settings.creditRepayEnabled; }
    bool fixedDepositEnabled() const { return m_settings.fixedDepositEnabled; }
    bool debtDueEnabled() const { return m_settings.debtDueEnabled; }
    bool periodicEnabled() const { return m_settings.periodicEnabled; }
    QString creditSubtitle() const;
    QString depositSubtitle() const;
    QString debtSubtitle() const;
    QString periodicSubtitle() const;
    QString scheduleSummary() const { return m_settings.scheduleSummaryLabel(); }
    int advanceDaysMode() const { return m_settings.advanceDaysMode; }
    int remindHour() const { return m_settings.remindTime().hour(); }
    int remindMinute() const { return m_settings.remindTime().minute(); }
    bool settingsSaving() const { return m_settingsSaving; }
    bool busy() const { return m_action.busy(); }
    bool showPermissionBanner() const;
    bool showProtectionCard() const
    {
        return !m_diagnostics.exactAlarmGranted || !m_diagnostics.ignoringBatteryOptimizations;
    }
    bool showExactAlarmAction() const { return !m_diagnostics.exactAlarmGranted; }
    bool showBatteryAction() const { return !m_diagnostics.ignoringBatteryOptimizations; }
    bool showAutostartAction() const { return m_diagnostics.canOpenOemAutostart; }
    bool showLimitedBanner() const { return m_diagnostics.isSandboxedLinux || m_diagnostics.agentReminderDenied; }
    QString limitedText() const;

    // Flips one due switch; dropped while another change of the settings is
    // being saved.
    Q_INVOKABLE void setCreditDue(bool on);
    Q_INVOKABLE void setDepositDue(bool on);
    Q_INVOKABLE void setDebtDue(bool on);
    Q_INVOKABLE void setPeriodicDue(bool on);
    // Deletes a daily reminder (one command id per reminder).
    Q_INVOKABLE void deleteReminder(qint64 id);
    // Asks for the permission and opens the system settings when refused.
    Q_INVOKABLE void enablePermission();
    // The system settings of exact alarms, battery optimisation and autostart.
    Q_INVOKABLE void openExactAlarmSettings();
    Q_INVOKABLE void openBatterySettings();
    Q_INVOKABLE void openAutostartSettings();
    // Re-reads the permission and the diagnostics (back in the foreground).
    Q_INVOKABLE void refreshDelivery();

    // A modal opens: its saves get command ids of their own (an unchanged
    // form saved twice in one opening is applied once).
    Q_INVOKABLE void beginModal() { m_editorIds = fw::CommandIds(); }
    // The editor's save: a new reminder for id < 0. Answers through
    // editorFinished.
    Q_INVOKABLE void saveReminder(qint64 id, int hour, int minute, const QString& tip);
    // The schedule sheet's save over the settings stored now.
    Q_INVOKABLE void saveDueSchedule(int mode, int hour, int minute);

    static QString countedSubtitle(int count, const QString& general, const QString& countedTail);

signals:
    void listChanged();
    void dueChanged();
    void settingsSavingChanged();
    void busyChanged();
    void deliveryChanged();
    void message(const QString& text);
    void editorFinished(bool ok, const QString& message);
    void scheduleFinished(bool ok, const QString& message);

private:
    void followInputs() override;
    void inputsChanged() override;
    // Emits the signal of each group whose values changed since it was last
    // announced.
    void announce();
    QCoro::Task<> saveDueSettingsAsync(DueReminderSettings settings);
    void setDueSwitch(std::optional<bool> credit, std::optional<bool> deposit, std::optional<bool> debt,
                      std::optional<bool> periodic);
    void openDeliverySettings(std::function<QCoro::Task<>(std::shared_ptr<ReminderService>)> open, bool recheck);
    QCoro::Task<> runScreenAction(std::function<QCoro::Task<>(std::shared_ptr<ReminderService>)> body);
    QCoro::Task<> saveReminderAsync(qint64 id, int hour, int minute, QString tip);
    QCoro::Task<> saveDueScheduleAsync(int mode, int hour, int minute);

    bool m_loading = true;
    QString m_error;
    QList<ReminderRow> m_items;
    DueReminderSettings m_settings;
    DueReminderCounts m_counts;
    std::optional<bool> m_permission;
    ReminderDeliveryDiagnostics m_diagnostics;
    bool m_settingsSaving = false;
    fw::CommandIds m_deleteIds;
    fw::CommandIds m_editorIds;
    // What QML was last told, per group.
    struct Shown {
        bool loading = true;
        QString error;
        QList<ReminderRow> items;
        DueReminderSettings settings;
        DueReminderCounts counts;
        std::optional<bool> permission;
        ReminderDeliveryDiagnostics diagnostics;
        bool settingsSaving = false;
        bool busy = false;
    };
    Shown m_shown;
    fw::AsyncAction m_action{[this] { announce(); }}; // last: destroyed first
};

} // namespace zm::reminder
