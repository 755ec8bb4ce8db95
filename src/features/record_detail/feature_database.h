// The database as the record screens see it. The application's database
// provider lives in the app layer, which this layer cannot name; the app
// hands its descriptor down once through `featureDatabaseSourceProvider`
// (tests hand down their own), and `featureDatabaseProvider` follows it,
// so an invalidated database reaches every dependent here as well.
#pragma once

#include "data/db/database.h"
#include "features/framework/provider_container.h"

#include <memory>
#include <optional>

namespace zm {

using FeatureDatabase = std::shared_ptr<db::AppDatabase>;

// The provider that yields the application's database; none until the
// application (or a test) sets it.
extern const fw::Provider<std::optional<fw::Provider<FeatureDatabase>>> featureDatabaseSourceProvider;

// The database of the source provider; fails with storageUnavailable
// "数据库尚未就绪" while no source is set.
extern const fw::Provider<FeatureDatabase> featureDatabaseProvider;

} // namespace zm
