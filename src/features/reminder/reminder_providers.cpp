#include "features/reminder/reminder_providers.h"

#include "features/framework/live_providers.h"
#include "features/framework/provider_streams.h"

namespace zm::reminder {

namespace {

ReminderSchedulerPtr makeInMemoryScheduler() { return std::make_shared<InMemoryReminderScheduler>(); }

QCoro::Task<std::shared_ptr<ReminderService>> makeReminderService(fw::Ref ref)
{
    DatabasePtr database = co_await ref.watch(databaseProvider);
    ReminderSchedulerPtr scheduler = co_await ref.watch(reminderSchedulerProvider);
    auto service = std::make_shared<ReminderService>(database, scheduler);
    co_return service;
}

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

const fw::Provider<ReminderSchedulerPtr> reminderSchedulerProvider =
    fw::lazyStateProvider<ReminderSchedulerPtr>(QStringLiteral("reminderScheduler"), makeInMemoryScheduler);
const fw::Provider<std::shared_ptr<ReminderService>> reminderServiceProvider =
    fw::futureProvider<std::shared_ptr<ReminderService>>(QStringLiteral("reminderService"), makeReminderService);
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

void invalidateReminderState(fw::ProviderContainer* container)
{
    if (!container)
        return;
    container->invalidate(remindersProvider);
    container->invalidate(reminderNotificationPermissionProvider);
    container->invalidate(reminderDeliveryDiagnosticsProvider);
    container->invalidate(dueReminderSettingsProvider);
    container->invalidate(dueReminderCountsProvider);
}

} // namespace zm::reminder
