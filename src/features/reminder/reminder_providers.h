// The app-wide state of reminders: the scheduler (an in-memory stand-in until
// the application puts the desktop delivery in its place), the service and
// the queries over the database, and the live views the reminder screen
// reads. Writes go through ReminderService.
#pragma once

#include "data/reminder/reminder_service.h"
#include "features/framework/app_providers.h"

#include <memory>
#include <vector>

namespace zm::reminder {

using ReminderSchedulerPtr = std::shared_ptr<ReminderScheduler>;

// The scheduler every reminder sync hands its list to. Starts as an
// InMemoryReminderScheduler; the application sets its desktop delivery.
extern const fw::Provider<ReminderSchedulerPtr> reminderSchedulerProvider;
extern const fw::Provider<std::shared_ptr<ReminderService>> reminderServiceProvider;
extern const fw::Provider<std::shared_ptr<periodic::ReminderQueries>> reminderQueriesProvider;
// Every daily reminder, sorted by minute of day and id.
extern const fw::Provider<std::vector<ReminderItem>> remindersProvider;
extern const fw::Provider<DueReminderSettings> dueReminderSettingsProvider;
// Again after every change of asset, record or record_period.
extern const fw::Provider<DueReminderCounts> dueReminderCountsProvider;
extern const fw::Provider<bool> reminderNotificationPermissionProvider;
extern const fw::Provider<ReminderDeliveryDiagnostics> reminderDeliveryDiagnosticsProvider;

// The providers a whole-database replacement invalidates before it resyncs.
void invalidateReminderState(fw::ProviderContainer* container);

} // namespace zm::reminder
