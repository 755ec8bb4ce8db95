// note: free-text notes with an optional title, and the note trash (a note
// in the trash keeps its row, marked by a trash time greater than 0).
#pragma once

#include "data/db/table.h"

namespace zm::db {

#define ZM_NOTES_COLUMNS(C)                                          \
    C(id, "id", Integer, NotNull, NoDefault, AutoIncrement)          \
    C(title, "title", Text, Nullable, NoDefault, Plain)              \
    C(content, "content", Text, NotNull, NoDefault, Plain)           \
    C(createTime, "create_time", Integer, NotNull, NoDefault, Plain) \
    C(updateTime, "update_time", Integer, NotNull, NoDefault, Plain) \
    C(trashTime, "trash_time", Integer, NotNull, Default(0), Plain)

ZM_DECLARE_TABLE(Note, Notes, "note", ZM_NOTES_COLUMNS)

} // namespace zm::db
