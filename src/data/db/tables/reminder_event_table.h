// reminder_event: daily bookkeeping reminders (time of day and optional tip).
#pragma once

#include "data/db/table.h"

namespace zm::db {

#define ZM_REMINDER_EVENTS_COLUMNS(C)                                    \
    C(id, "id", Integer, NotNull, NoDefault, AutoIncrement)              \
    C(reminderTime, "reminder_time", Integer, NotNull, NoDefault, Plain) \
    C(reminderTip, "reminder_tip", Text, Nullable, NoDefault, Plain)

ZM_DECLARE_TABLE(ReminderEvent, ReminderEvents, "reminder_event", ZM_REMINDER_EVENTS_COLUMNS)

} // namespace zm::db
