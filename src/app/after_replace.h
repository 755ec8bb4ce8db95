// What the screens read again after the whole database was replaced under
// the running application (a restore, a pulled or merged cloud snapshot):
// one list of the areas' resets, declared once in after_replace.cpp. Watched
// values follow their tables by themselves (the replacement re-runs every
// watch); the list names the states that must go back to their first values
// (offsets, selected years, filters) and the computed values that are not
// watches. A new area adds one entry.
#pragma once

#include "features/framework/provider_container.h"

namespace zm {

// Runs every entry of the after-replace list on `c`. Never fails.
void resetProvidersAfterReplace(fw::ProviderContainer& c);

} // namespace zm
