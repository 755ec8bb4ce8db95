// Hands the record editor (a feature below the application layer) the
// application's database provider. Runs when the application library loads;
// the provider is fetched on first use, after every global is constructed.
#include "app/providers.h"
#include "features/record_editor/record_editor_model.h"

namespace zm {
namespace {

[[maybe_unused]] const bool kRecordEditorHooked = [] {
    editor::installRecordEditorDatabaseProvider([] { return databaseProvider; });
    return true;
}();

} // namespace
} // namespace zm
