// zm_preference: the key/value store of settings and small state (internal
// table: not backed up, writes to it are not business writes).
#pragma once

#include "data/db/table.h"

namespace zm::db {

#define ZM_PREFERENCES_COLUMNS(C)                       \
    C(key, "key", Text, NotNull, NoDefault, PrimaryKey) \
    C(value, "value", Text, NotNull, NoDefault, Plain)

ZM_DECLARE_TABLE(Preference, Preferences, "zm_preference", ZM_PREFERENCES_COLUMNS)

} // namespace zm::db
