// The reminder scheduler and service the whole application shares: the reminder screens, the backup service (which
// resynchronises the reminders after a restore) and the refresh after a replacement reach them here.
#pragma once

#include "data/reminder/reminder_service.h"
#include "features/framework/provider_container.h"

#include <memory>

namespace zm {

// The scheduler every reminder sync hands its list to. Starts as an
// InMemoryReminderScheduler; the application root sets the host's reminders
// channel under the host, else its own desktop delivery.
extern const fw::Provider<std::shared_ptr<reminder::ReminderScheduler>> reminderSchedulerProvider;
// The service over the database and that scheduler.
extern const fw::Provider<std::shared_ptr<reminder::ReminderService>> reminderServiceProvider;

} // namespace zm
