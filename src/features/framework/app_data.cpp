/*
 * Keeps the descriptors in a function-local static, built on first use; readers get a pointer into
 * it, or null while it is empty.
 */
#include "features/framework/app_data.h"

namespace zm::fw {

namespace {
std::optional<AppDataProviders>& slot()
{
    static std::optional<AppDataProviders> providers;
    return providers;
}
} // namespace

void installAppDataProviders(const AppDataProviders& providers) { slot() = providers; }

const AppDataProviders* appDataProviders()
{
    const auto& s = slot();
    return s ? &*s : nullptr;
}

} // namespace zm::fw
