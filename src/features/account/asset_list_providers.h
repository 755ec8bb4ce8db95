// The values the account list and the account editor read beyond the
// app-wide account providers: the record-entry preferences (which account is
// the default one) followed live.
#pragma once

#include "domain/entry/entry_preferences.h"
#include "features/framework/app_providers.h"

namespace zm::account {

// "record_diy_toolbar" now and after every change; the defaults when the row
// is missing or unreadable.
extern const fw::Provider<entry::DiyToolbarConfig> accountEntryPreferencesProvider;

} // namespace zm::account
