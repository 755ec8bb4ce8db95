// stat_story: statistic stories carried unchanged by backups and sync; no
// part of the application creates, changes or shows one.
#pragma once

#include "data/db/table.h"

namespace zm::db {

#define ZM_STAT_STORIES_COLUMNS(C)                           \
    C(id, "id", Text, NotNull, NoDefault, PrimaryKey)        \
    C(story, "story", Text, NotNull, NoDefault, Plain)       \
    C(bookId, "book_id", Integer, NotNull, NoDefault, Plain) \
    C(sdate, "sdate", Integer, NotNull, NoDefault, Plain)    \
    C(edate, "edate", Integer, NotNull, NoDefault, Plain)    \
    C(dsection, "dsection", Text, Nullable, NoDefault, Plain)

ZM_DECLARE_TABLE(StatStory, StatStories, "stat_story", ZM_STAT_STORIES_COLUMNS)

} // namespace zm::db
