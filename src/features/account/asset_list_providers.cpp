#include "features/account/asset_list_providers.h"

#include "data/settings/settings_service.h"
#include "features/framework/provider_streams.h"

namespace zm {

namespace {

QCoro::Task<> watchAccountEntryPreferences(fw::Ref ref)
{
    std::shared_ptr<SettingsService> s = co_await ref.watch(appSettingsServiceProvider);
    fw::holdUntilDisposed(ref, s->watchEntryPreferences(fw::emitTo<DiyToolbarConfig>(ref), fw::failTo(ref)));
}

} // namespace

const fw::Provider<DiyToolbarConfig> accountEntryPreferencesProvider =
    fw::streamProvider<DiyToolbarConfig>(QStringLiteral("accountEntryPreferences"), &watchAccountEntryPreferences);

} // namespace zm
