/*
 * Ties the picker catalog to a live provider that reads it through the watch of the catalog
 * queries.
 */
#include "features/search/search_providers.h"

#include "features/framework/app_providers.h"
#include "features/framework/live_providers.h"

namespace zm::search {

const fw::Provider<catalog::PickerCatalog> searchCatalogProvider = fw::liveProvider(
    QStringLiteral("searchCatalog"), catalogQueriesProvider, &catalog::CatalogQueries::watchPickerCatalog);

} // namespace zm::search
