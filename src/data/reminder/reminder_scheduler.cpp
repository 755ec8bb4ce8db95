/*
 * Holds the base scheduler's defaults, the reading of diagnostics replies and the in-memory
 * stand-by. The stand-by answers from its public settings and records what it was asked, so a sync
 * or a granted permission changes what later calls and accessors report.
 */
#include "data/reminder/reminder_scheduler.h"

namespace zm::reminder {

namespace {

// A flag of the reply: a boolean as is, an integer true unless 0, anything
// else (or nothing) the default.
bool flagOf(const QVariantMap& map, const char* key, bool fallback)
{
    // A missing key gives an invalid variant, which falls to the default below; so does text, even
    // "0".
    const QVariant v = map.value(QString::fromLatin1(key));
    switch (v.metaType().id()) {
    case QMetaType::Bool: return v.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: return v.toLongLong() != 0;
    default: return fallback;
    }
}

} // namespace

ReminderDeliveryDiagnostics ReminderDeliveryDiagnostics::fromMap(const QVariantMap& map)
{
    ReminderDeliveryDiagnostics d;
    d.notificationsEnabled = flagOf(map, "notificationsEnabled", true);
    d.exactAlarmGranted = flagOf(map, "exactAlarmGranted", true);
    d.ignoringBatteryOptimizations = flagOf(map, "ignoringBatteryOptimizations", true);
    d.canOpenOemAutostart = flagOf(map, "canOpenOemAutostart", false);
    d.isSandboxedLinux = flagOf(map, "isSandboxedLinux", false);
    d.agentReminderDenied = flagOf(map, "agentReminderDenied", false);
    return d;
}

QCoro::Task<std::optional<QString>> ReminderScheduler::consumePendingLaunchRoute() { co_return std::nullopt; }

QCoro::Task<> ReminderScheduler::dispose()
{
    m_gate = {};
    m_launchRoutes.close();
    co_return;
}

QCoro::Task<> InMemoryReminderScheduler::syncReminders(std::vector<ScheduledReminder> reminders)
{
    // The refusal comes before any list or count changes, and one call uses it up. An empty
    // message still refuses, with the standard text.
    if (failNextSync) {
        const QString message = *failNextSync;
        failNextSync.reset();
        throw Failure(FailureCode::storageUnavailable, message.isEmpty() ? kSyncRemindersFailed : message);
    }
    m_byId.clear();
    // Two reminders with id 7 leave one entry here, the later, while both stay in m_pending.
    for (const ScheduledReminder& r : reminders)
        m_byId.insert_or_assign(r.id, r);
    // Copied before the next line moves the contents away.
    m_batches.push_back(reminders);
    m_pending = std::move(reminders);
    ++m_syncCount;
    co_return;
}

QCoro::Task<bool> InMemoryReminderScheduler::requestPermission()
{
    ++m_permissionRequests;
    // A refusal does not switch notifications off: with them on and grantPermission false, this
    // returns false while areNotificationsEnabled still answers true.
    if (grantPermission)
        notificationsEnabled = true;
    co_return grantPermission;
}

QCoro::Task<bool> InMemoryReminderScheduler::areNotificationsEnabled() { co_return notificationsEnabled; }

QCoro::Task<> InMemoryReminderScheduler::openNotificationSettings()
{
    ++m_settingsOpened;
    ++m_notificationPages;
    co_return;
}

QCoro::Task<> InMemoryReminderScheduler::openAutostartSettings()
{
    ++m_settingsOpened;
    ++m_autostartPages;
    co_return;
}

QCoro::Task<> InMemoryReminderScheduler::openBatteryOptimizationSettings()
{
    ++m_settingsOpened;
    ++m_batteryPages;
    co_return;
}

QCoro::Task<> InMemoryReminderScheduler::openExactAlarmSettings()
{
    ++m_settingsOpened;
    ++m_exactAlarmPages;
    co_return;
}

QCoro::Task<ReminderDeliveryDiagnostics> InMemoryReminderScheduler::getDeliveryDiagnostics()
{
    // Returned as set: changing the scheduler's own notificationsEnabled does not alter the flag
    // of that name in diagnostics.
    const ReminderDeliveryDiagnostics d = diagnostics;
    co_return d;
}

} // namespace zm::reminder
