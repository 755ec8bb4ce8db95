/*
 * Binds the category watch query to a live provider under a fixed name, for editor code to listen
 * to.
 */
#include "features/record_editor/record_editor_providers.h"

#include "data/account/account_queries.h"
#include "features/framework/live_providers.h"

namespace zm::editor {

const fw::Provider<std::vector<db::RecordCategory>> remarkCategoriesProvider =
    fw::liveProvider(QStringLiteral("remarkCategories"), &account::AssetFlowQueries::watchAllCategories);

} // namespace zm::editor
