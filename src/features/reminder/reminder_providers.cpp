/*
 * Reads the notification permission and the delivery diagnostics from the scheduler, and opens
 * live views of the reminders, the due settings and the counts. The list comes from the queries
 * over the database, the settings and counts from ReminderService. A replacement of the database
 * takes two steps: the cached values are dropped, then a coroutine has the service bring the
 * system's reminders back in line.
 */
#include "features/reminder/reminder_providers.h"

#include "features/framework/after_replace.h"
#include "features/framework/live_providers.h"
#include "features/framework/provider_streams.h"

namespace zm::reminder {

namespace {

// Gives one answer per run: nothing here observes the system setting, so a permission changed
// outside the application shows after the provider runs again. The local shared pointer keeps the
// scheduler alive while the second await is suspended.
QCoro::Task<bool> readNotificationPermission(fw::Ref ref)
{
    ReminderSchedulerPtr scheduler = co_await ref.watch(reminderSchedulerProvider);
    const bool enabled = co_await scheduler->areNotificationsEnabled();
    co_return enabled;
}

QCoro::Task<ReminderDeliveryDiagnostics> readDeliveryDiagnostics(fw::Ref ref)
{
    ReminderSchedulerPtr scheduler = co_await ref.watch(reminderSchedulerProvider);
    const ReminderDeliveryDiagnostics d = co_await scheduler->getDeliveryDiagnostics();
    co_return d;
}

} // namespace

const fw::Provider<std::shared_ptr<periodic::ReminderQueries>> reminderQueriesProvider =
    fw::overDatabase<periodic::ReminderQueries>(QStringLiteral("reminderQueries"));
const fw::Provider<std::vector<ReminderItem>> remindersProvider =
    fw::liveProvider(QStringLiteral("reminders"), reminderQueriesProvider, &periodic::ReminderQueries::watchReminders,
                     fw::ProviderLifetime::kept);
const fw::Provider<DueReminderSettings> dueReminderSettingsProvider =
    fw::liveProvider(QStringLiteral("dueReminderSettings"), reminderServiceProvider,
                     &ReminderService::watchDueReminderSettings, fw::ProviderLifetime::kept);
const fw::Provider<DueReminderCounts> dueReminderCountsProvider =
    fw::liveProvider(QStringLiteral("dueReminderCounts"), reminderServiceProvider,
                     &ReminderService::watchDueReminderCounts, fw::ProviderLifetime::kept);
const fw::Provider<bool> reminderNotificationPermissionProvider =
    fw::futureProvider<bool>(QStringLiteral("reminderNotificationPermission"), readNotificationPermission);
const fw::Provider<ReminderDeliveryDiagnostics> reminderDeliveryDiagnosticsProvider =
    fw::futureProvider<ReminderDeliveryDiagnostics>(QStringLiteral("reminderDeliveryDiagnostics"),
                                                    readDeliveryDiagnostics);

void resetAfterReplace(fw::ProviderContainer& container)
{
    fw::dropAllAfterReplace(container, remindersProvider, reminderNotificationPermissionProvider,
                            reminderDeliveryDiagnosticsProvider, dueReminderSettingsProvider,
                            dueReminderCountsProvider);
}

// The QPointer is taken by value, so the coroutine holds its own and finds it null if the
// container is already gone. Once the service has arrived the container is not touched again; the
// shared pointer keeps the service alive until resyncAll ends.
QCoro::Task<> resyncAfterReplace(QPointer<fw::ProviderContainer> container)
{
    if (!container)
        co_return;
    std::shared_ptr<ReminderService> service = co_await container->read(reminderServiceProvider);
    co_await service->resyncAll();
}

} // namespace zm::reminder
