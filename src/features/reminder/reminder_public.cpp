/*
 * Supplies the scheduler and the service as two linked providers: the service's factory waits for
 * the database and then the scheduler, and joins them into one shared object.
 */
#include "features/reminder/reminder_public.h"

#include "features/framework/app_providers.h"

namespace zm {

namespace {

// Returns the interface type, not the in-memory class, so the provider's state can later hold
// another ReminderScheduler in its place.
std::shared_ptr<reminder::ReminderScheduler> makeInMemoryReminderScheduler()
{
    return std::make_shared<reminder::InMemoryReminderScheduler>();
}

QCoro::Task<std::shared_ptr<reminder::ReminderService>> makeReminderService(fw::Ref ref)
{
    DatabasePtr database = co_await ref.watch(databaseProvider);
    std::shared_ptr<reminder::ReminderScheduler> scheduler = co_await ref.watch(reminderSchedulerProvider);
    co_return std::make_shared<reminder::ReminderService>(database, scheduler);
}

} // namespace

const fw::Provider<std::shared_ptr<reminder::ReminderScheduler>> reminderSchedulerProvider =
    fw::lazyStateProvider<std::shared_ptr<reminder::ReminderScheduler>>(QStringLiteral("reminderScheduler"),
                                                                        makeInMemoryReminderScheduler);
const fw::Provider<std::shared_ptr<reminder::ReminderService>> reminderServiceProvider =
    fw::futureProvider<std::shared_ptr<reminder::ReminderService>>(QStringLiteral("reminderService"),
                                                                   makeReminderService);

} // namespace zm
