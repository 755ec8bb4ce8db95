// The record editor area's live state beyond the app-wide reads: every
// stored remark and the categories of every book, which the frequent-remarks
// panel chooses its chips from. Both are released with the last editor that
// shows the panel.
#pragma once

#include "data/account/account_queries.h"
#include "data/template/template_remark_service.h"
#include "features/framework/provider_container.h"

#include <vector>

namespace zm::editor {

// Every stored remark (TemplateRemarkService::watchAllRemarks); fails as the
// read does.
extern const fw::Provider<std::vector<db::Remark>> allRemarksProvider;
// The categories of every book (AssetFlowQueries::watchAllCategories).
extern const fw::Provider<std::vector<db::RecordCategory>> remarkCategoriesProvider;

// After a replacement of the database (features/framework/after_replace.h): the remarks
// invalidated.
void resetAfterReplace(fw::ProviderContainer& c);

} // namespace zm::editor
