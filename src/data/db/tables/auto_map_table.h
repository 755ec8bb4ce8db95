// auto_map: the store of automatic bill capture: pending drafts (key
// "KEY_DRAFT") and learned keyword rules (the key is the keyword) side by side.
#pragma once

#include "data/db/table.h"

namespace zm::db {

#define ZM_AUTO_MAPS_COLUMNS(C)                              \
    C(id, "id", Integer, NotNull, NoDefault, AutoIncrement)  \
    C(key, "key", Text, NotNull, NoDefault, Plain)           \
    C(mapInfo, "map_info", Text, Nullable, NoDefault, Plain) \
    C(draft, "draft", Text, Nullable, NoDefault, Plain)

ZM_DECLARE_TABLE(AutoMap, AutoMaps, "auto_map", ZM_AUTO_MAPS_COLUMNS)

} // namespace zm::db
