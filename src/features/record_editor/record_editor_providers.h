// The record editor area's live state beyond the app-wide reads: the
// categories of every book, which the frequent-remarks panel chooses its chips
// with (the remarks themselves are the shared `allRemarksProvider`,
// features/templates/templates_public.h). Released with the last editor that
// shows the panel.
#pragma once

#include "data/account/account_queries.h"
#include "features/framework/provider_container.h"

#include <vector>

namespace zm::editor {

// The categories of every book (AssetFlowQueries::watchAllCategories).
extern const fw::Provider<std::vector<db::RecordCategory>> remarkCategoriesProvider;

} // namespace zm::editor
