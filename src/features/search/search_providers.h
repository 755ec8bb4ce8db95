// The search screen's live state beyond the search families of
// app_providers.h (the matching records and their totals per filter): the
// catalog its pickers offer and its records are labelled with, released with
// the last search screen.
#pragma once

#include "data/catalog/catalog_queries.h"
#include "features/framework/provider_container.h"

namespace zm::search {

// Every book's categories, the accounts and the tags
// (CatalogQueries::watchPickerCatalog).
extern const fw::Provider<catalog::PickerCatalog> searchCatalogProvider;

} // namespace zm::search
