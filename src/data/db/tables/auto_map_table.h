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

// The keys of a draft row that the repeat check of a capture looks up
// through the indices over them (schema_indices.h); a query spells each key
// in the same text so that SQLite serves it from its index. Rule rows (no
// draft) have none of them.
//
// The stored fingerprint, for a draft whose text is JSON: compared with "=".
#define ZM_AUTO_MAP_DRAFT_FINGERPRINT_KEY "CASE WHEN json_valid(draft) THEN json_extract(draft, '$.fingerprint') END"
// The capture time when it is stored as an integer.
#define ZM_AUTO_MAP_DRAFT_CAPTURED_AT_KEY                                                  \
    "CASE WHEN json_valid(draft) AND json_type(draft, '$.capturedAtMs') = 'integer' THEN " \
    "json_extract(draft, '$.capturedAtMs') END"
// The bill time (an integer of at least 1), or '*' for a draft that must be
// read whole because a key may read otherwise than its stored text shows:
// a text that is not JSON, a missing or other than integer bill time
// (the draft's time is then the present), a capture time stored other than
// as an integer, a fingerprint holding anything but letters and digits
// (space around it is trimmed when read), or a key that occurs twice.
#define ZM_AUTO_MAP_DRAFT_DATE_KEY                                                                   \
    "CASE WHEN draft IS NULL THEN NULL WHEN NOT json_valid(draft) THEN '*' "                         \
    "WHEN json_type(draft, '$.date') IS NOT 'integer' "                                              \
    "OR NOT json_extract(draft, '$.date') BETWEEN 1 AND 9223372036854775807 THEN '*' "               \
    "WHEN json_type(draft, '$.capturedAtMs') <> 'integer' THEN '*' "                                 \
    "WHEN json_extract(draft, '$.fingerprint') GLOB '*[^0-9A-Za-z]*' THEN '*' "                      \
    "WHEN instr(substr(draft, instr(draft, '\"date\"') + 6), '\"date\"') > 0 "                       \
    "OR instr(substr(draft, instr(draft, '\"capturedAtMs\"') + 14), '\"capturedAtMs\"') > 0 "        \
    "OR instr(substr(draft, instr(draft, '\"fingerprint\"') + 13), '\"fingerprint\"') > 0 THEN '*' " \
    "ELSE json_extract(draft, '$.date') END"

} // namespace zm::db
