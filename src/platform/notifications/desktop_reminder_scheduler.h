// The Linux desktop delivery of reminders over the freedesktop notification
// service (org.freedesktop.Notifications on the session bus). The pending
// set lives in this process: every sync replaces it; one timer wakes at the
// earliest firing instant (and at least hourly, so a changed clock or time
// zone is caught), shows each due reminder with Notify, and plans a daily
// reminder's next firing from the local time of day. A click on a shown
// reminder ("default" action) hands its route to the route intake.
//
// Reminders fire only while the application runs. Only the application
// links this folder (the one user of Qt DBus).
#pragma once

#include "data/reminder/reminder_scheduler.h"

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QTimer>

#include <functional>
#include <vector>

namespace zm {

class DesktopReminderScheduler : public QObject, public reminder::ReminderScheduler {
    Q_OBJECT
public:
    using Clock = std::function<qint64()>;
    using RouteSink = std::function<void(const QString&)>;

    // `bus` is the session bus (a private one in tests); `onRoute` receives
    // the route of a clicked reminder; `clock` gives now in epoch ms.
    DesktopReminderScheduler(QDBusConnection bus, RouteSink onRoute, Clock clock = {}, QObject* parent = nullptr);
    ~DesktopReminderScheduler() override;

    // Replaces the pending set; never fails. A one-shot reminder whose
    // instant has passed is left out.
    QCoro::Task<> syncReminders(std::vector<reminder::ScheduledReminder> reminders) override;
    // Both answer whether the notification service is on the bus.
    QCoro::Task<bool> requestPermission() override;
    QCoro::Task<bool> areNotificationsEnabled() override;
    // The desktop has no such pages: each fails with unsupportedCapability.
    QCoro::Task<> openNotificationSettings() override;
    QCoro::Task<> openAutostartSettings() override;
    QCoro::Task<> openBatteryOptimizationSettings() override;
    QCoro::Task<> openExactAlarmSettings() override;
    QCoro::Task<reminder::ReminderDeliveryDiagnostics> getDeliveryDiagnostics() override;

    // The pending reminders and their next firing instants (epoch ms), in
    // firing order.
    std::vector<std::pair<qint64, reminder::ScheduledReminder>> pending() const;
    // Shows every reminder due at the clock's now and plans the next wake-up.
    // The timer calls it; tests call it after moving their clock.
    void deliverDue();

signals:
    // A Notify call was made for the reminder (the service's id, or 0 when
    // the service did not answer).
    void delivered(qint64 reminderId, uint notificationId);

private slots:
    void onActionInvoked(uint notificationId, const QString& actionKey);

private:
    struct Entry {
        qint64 fireMs = 0;
        reminder::ScheduledReminder reminder;
    };

    qint64 now() const { return m_clock(); }
    void rearm();
    void show(const reminder::ScheduledReminder& reminder);

    QDBusConnection m_bus;
    RouteSink m_onRoute;
    Clock m_clock;
    QTimer m_timer;
    std::vector<Entry> m_entries;
    // Shown notifications by the service's id: the route a click opens.
    QHash<uint, QString> m_routes;
};

} // namespace zm
