// import_platform: one row per committed import of a bill file (an import
// batch); the batch's records point back to it through `platform_id`.
// `file_name` is the imported file's name (schema version 2; NULL for the
// batches made before it, and the batch's layout label alone names them).
#pragma once

#include "data/db/table.h"

namespace zm::db {

#define ZM_IMPORT_PLATFORMS_COLUMNS(C)                                                  \
    C(id, "id", Integer, NotNull, NoDefault, AutoIncrement)                             \
    C(platform, "platform", Text, NotNull, NoDefault, Plain)                            \
    C(importRecordCount, "import_record_count", Integer, NotNull, NoDefault, Plain)     \
    C(importCategoryCount, "import_category_count", Integer, NotNull, NoDefault, Plain) \
    C(importTime, "import_time", Integer, NotNull, NoDefault, Plain)                    \
    C(hidden, "hidden", Boolean, NotNull, Default(false), Plain)                        \
    C(fileName, "file_name", Text, Nullable, NoDefault, Plain)

ZM_DECLARE_TABLE(ImportPlatform, ImportPlatforms, "import_platform", ZM_IMPORT_PLATFORMS_COLUMNS)

} // namespace zm::db
