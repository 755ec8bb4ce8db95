// The app-wide state of reminders: the scheduler (an in-memory stand-in until
// the application puts the desktop delivery in its place), the service and
// the queries over the database, and the live views the reminder screen
// reads. Writes go through ReminderService.
#pragma once

#include "data/reminder/reminder_service.h"
#include "features/framework/app_providers.h"
#include "features/reminder/reminder_public.h"

#include <memory>
#include <vector>

namespace zm::reminder {

using ReminderSchedulerPtr = std::shared_ptr<ReminderScheduler>;

// The scheduler and the service: reminderSchedulerProvider and
// reminderServiceProvider (features/reminder/reminder_public.h).
extern const fw::Provider<std::shared_ptr<periodic::ReminderQueries>> reminderQueriesProvider;
// Every daily reminder, sorted by minute of day and id.
extern const fw::Provider<std::vector<ReminderItem>> remindersProvider;
extern const fw::Provider<DueReminderSettings> dueReminderSettingsProvider;
// Again after every change of asset, record or record_period.
extern const fw::Provider<DueReminderCounts> dueReminderCountsProvider;
extern const fw::Provider<bool> reminderNotificationPermissionProvider;
extern const fw::Provider<ReminderDeliveryDiagnostics> reminderDeliveryDiagnosticsProvider;

// After a replacement of the database (features/framework/after_replace.h):
// the reminders and their counts, settings, permission and diagnostics are
// invalidated, then the service resynchronises the system's reminders.
void resetAfterReplace(fw::ProviderContainer& container);
QCoro::Task<> resyncAfterReplace(QPointer<fw::ProviderContainer> container);

} // namespace zm::reminder
