// The reminder scheduler: what the host's notification delivery offers the
// reminder service. syncReminders replaces every pending reminder
// notification with the given list; the other calls answer permission and
// delivery questions or open system settings pages; a tapped notification's
// route arrives live on onLaunchRoute (past the live-delivery gate) or waits
// for consumePendingLaunchRoute. The host's side over the reminders channel
// is MethodChannelReminderScheduler (method_channel_reminder_scheduler.h);
// the desktop delivery lives in platform/notifications;
// InMemoryReminderScheduler stands in where there is none (tests, a host
// without the methods).
#pragma once

#include "data/auto_bill/event_streams.h"
#include "domain/reminder/reminder_rules.h"

#include <functional>
#include <map>
#include <optional>

#include <QCoro/QCoroTask>

#include <QVariantMap>

#include <vector>

namespace zm::reminder {

// The host's report on notification delivery.
struct ReminderDeliveryDiagnostics {
    bool notificationsEnabled = true;
    bool exactAlarmGranted = true;
    bool ignoringBatteryOptimizations = true;
    bool canOpenOemAutostart = false;
    bool isSandboxedLinux = false;
    bool agentReminderDenied = false;

    // Reads a reply map: the first three flags are true, the last three false
    // when missing or not a boolean; an integer counts as true unless 0.
    static ReminderDeliveryDiagnostics fromMap(const QVariantMap& map);
    bool operator==(const ReminderDeliveryDiagnostics&) const = default;
};

// The messages of the settings pages a host cannot open.
inline const QString kOpenNotificationSettingsFailed = QStringLiteral("无法打开系统通知设置");
inline const QString kOpenAutostartSettingsFailed = QStringLiteral("无法打开应用自启动设置");
inline const QString kOpenBatterySettingsFailed = QStringLiteral("无法打开电池优化设置");
inline const QString kOpenExactAlarmSettingsFailed = QStringLiteral("无法打开精确闹钟设置");
// The message of a refused sync when the host gives none.
inline const QString kSyncRemindersFailed = QStringLiteral("同步系统提醒失败，请稍后重试");

// Whether a route may be delivered live right now.
using ReminderLiveDeliveryGate = std::function<QCoro::Task<bool>()>;

class ReminderScheduler {
public:
    virtual ~ReminderScheduler() = default;

    // The route of a notification tapped while no live listener took it,
    // cleared as it is taken; none by default.
    virtual QCoro::Task<std::optional<QString>> consumePendingLaunchRoute();
    // Routes of tapped notifications delivered live.
    virtual auto_bill::EventStream<QString>& onLaunchRoute() { return m_launchRoutes; }
    // The gate a live route passes; none removes it.
    virtual void setLiveDeliveryGate(ReminderLiveDeliveryGate gate) { m_gate = std::move(gate); }
    // Ends the scheduler: no route is delivered afterwards.
    virtual QCoro::Task<> dispose();

    // Replaces the pending reminder notifications with `reminders`. A refusal
    // fails with Failure(storageUnavailable, the host's message or
    // kSyncRemindersFailed).
    virtual QCoro::Task<> syncReminders(std::vector<ScheduledReminder> reminders) = 0;
    // Whether notification authorisation was granted; false on any error.
    virtual QCoro::Task<bool> requestPermission() = 0;
    // Whether notifications are allowed; false on any error.
    virtual QCoro::Task<bool> areNotificationsEnabled() = 0;
    // Each fails with Failure(unsupportedCapability, the host's message or
    // the matching kOpen…Failed text) when the page cannot be opened.
    virtual QCoro::Task<> openNotificationSettings() = 0;
    virtual QCoro::Task<> openAutostartSettings() = 0;
    virtual QCoro::Task<> openBatteryOptimizationSettings() = 0;
    virtual QCoro::Task<> openExactAlarmSettings() = 0;
    virtual QCoro::Task<ReminderDeliveryDiagnostics> getDeliveryDiagnostics() = 0;

protected:
    auto_bill::EventStream<QString> m_launchRoutes;
    ReminderLiveDeliveryGate m_gate;
};

// The stand-by: keeps the last list it was handed (also keyed by id, a later
// reminder of one id winning) and every batch; grants permission (which
// switches notifications on); counts the permission requests and each
// settings page; opens nothing, reports no error and has no pending route.
// Tests set `failNextSync`, `notificationsEnabled`, `grantPermission` and
// the diagnostics to see the screens' answers.
class InMemoryReminderScheduler : public ReminderScheduler {
public:
    QCoro::Task<> syncReminders(std::vector<ScheduledReminder> reminders) override;
    QCoro::Task<bool> requestPermission() override;
    QCoro::Task<bool> areNotificationsEnabled() override;
    QCoro::Task<> openNotificationSettings() override;
    QCoro::Task<> openAutostartSettings() override;
    QCoro::Task<> openBatteryOptimizationSettings() override;
    QCoro::Task<> openExactAlarmSettings() override;
    QCoro::Task<ReminderDeliveryDiagnostics> getDeliveryDiagnostics() override;

    const std::vector<ScheduledReminder>& pending() const { return m_pending; }
    const std::map<qint64, ScheduledReminder>& byId() const { return m_byId; }
    const std::vector<std::vector<ScheduledReminder>>& batches() const { return m_batches; }
    int syncCount() const { return m_syncCount; }
    int permissionRequests() const { return m_permissionRequests; }
    int autostartSettingsOpened() const { return m_autostartPages; }

    std::optional<QString> failNextSync; // the refusal's message
    bool notificationsEnabled = true;
    bool grantPermission = true;
    ReminderDeliveryDiagnostics diagnostics;

private:
    std::vector<ScheduledReminder> m_pending;
    std::map<qint64, ScheduledReminder> m_byId;
    std::vector<std::vector<ScheduledReminder>> m_batches;
    int m_syncCount = 0;
    int m_settingsOpened = 0;
    int m_permissionRequests = 0;
    int m_notificationPages = 0;
    int m_exactAlarmPages = 0;
    int m_batteryPages = 0;
    int m_autostartPages = 0;
};

} // namespace zm::reminder
