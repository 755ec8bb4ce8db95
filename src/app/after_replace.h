// What the screens read again after the whole database was replaced under
// the running application (a restore, a pulled or merged cloud snapshot):
// one list of the areas' resets, declared once in after_replace.cpp. It names
// the states that must go back to their first values (offsets, selected
// years, filters) and the values to compute again; the announcement of the
// replacement (AppDatabase::notifyDatabaseReplaced) re-runs no watch by
// itself, so a writer that replaces the file also announces its tables
// (AppDatabase::notifyUpdates) for the family members the list does not
// name. A new area adds one entry.
#pragma once

#include "features/framework/provider_container.h"

namespace zm {

// Runs every entry of the after-replace list on `c`. Never fails.
void resetProvidersAfterReplace(fw::ProviderContainer& c);

} // namespace zm
