/*
 * Publishes the record-entry preferences as a live stream. The coroutine first awaits the settings
 * service, then ties the watch to the ref until disposal, with values leaving through emitTo and
 * errors through failTo.
 */
#include "features/account/asset_list_providers.h"

#include "data/settings/settings_service.h"
#include "features/framework/provider_streams.h"

namespace zm::account {

namespace {

QCoro::Task<> watchAccountEntryPreferences(fw::Ref ref)
{
    std::shared_ptr<settings::SettingsService> s = co_await ref.watch(appSettingsServiceProvider);
    fw::holdUntilDisposed(ref, s->watchEntryPreferences(fw::emitTo<entry::DiyToolbarConfig>(ref), fw::failTo(ref)));
}

} // namespace

const fw::Provider<entry::DiyToolbarConfig> accountEntryPreferencesProvider =
    fw::streamProvider<entry::DiyToolbarConfig>(QStringLiteral("accountEntryPreferences"),
                                                &watchAccountEntryPreferences);

} // namespace zm::account
