// The app-wide providers that feature view models read: the app layer owns
// them (src/app/providers.h) and hands their descriptors down once at
// assembly, so that screens below the app layer can watch them without
// linking upwards.
#pragma once

#include "data/db/database.h"
#include "data/db/tables/account_book_table.h"
#include "domain/settings/app_settings.h"
#include "domain/ledger/billing_period.h"
#include "features/framework/provider_container.h"

#include <memory>
#include <optional>

namespace zm::fw {

struct AppDataProviders {
    Provider<std::shared_ptr<db::AppDatabase>> database;
    Provider<AppSettings> appSettings;
    Provider<qint64> currentBookId;
    Provider<std::optional<db::AccountBook>> currentBook;
    Provider<qint64> periodOffset; // a state provider
    Provider<BillingPeriod> currentPeriod;
};

// Stores the descriptors (the app's assembly calls it once; later calls
// replace them).
void installAppDataProviders(const AppDataProviders& providers);
// The installed descriptors; null before installation (view models then
// show their empty states).
const AppDataProviders* appDataProviders();

} // namespace zm::fw
