// tag and tag_record: tags (a two-level tree of groups and plain tags, shared
// by all books) and the many-to-many links of records to tags.
#pragma once

#include "data/db/table.h"

#include <QStringList>

namespace zm::db {

#define ZM_TAGS_COLUMNS(C)                                            \
    C(tagId, "tag_id", Text, NotNull, NoDefault, PrimaryKey)          \
    C(name, "name", Text, NotNull, NoDefault, Plain)                  \
    C(sort, "sort", Integer, NotNull, Default(0), Plain)              \
    C(hidden, "hidden", Boolean, NotNull, Default(false), Plain)      \
    C(parentTagId, "parent_tag_id", Text, Nullable, NoDefault, Plain) \
    C(parent, "parent", Integer, NotNull, Default(0), Plain)          \
    C(color, "color", Text, Nullable, NoDefault, Plain)               \
    C(extraInfo, "extra_info", Text, Nullable, NoDefault, Plain)

ZM_DECLARE_TABLE(Tag, Tags, "tag", ZM_TAGS_COLUMNS)

#define ZM_TAG_RECORDS_COLUMNS(C)                            \
    C(tagId, "tag_id", Text, NotNull, NoDefault, PrimaryKey) \
    C(recordId, "record_id", Text, NotNull, NoDefault, PrimaryKey)

ZM_DECLARE_TABLE(TagRecord, TagRecords, "tag_record", ZM_TAG_RECORDS_COLUMNS)

class Connection;

// Replaces the tags of one record as a whole: deletes every link of
// `recordId`, then inserts one link per distinct id of `tagIds` (first
// occurrence order). Links of other records are untouched. Checks no tag;
// callers validate the ids first. Run it inside the caller's transaction;
// throws the SqliteError of a failing statement.
void replaceRecordTags(Connection& db, const QString& recordId, const QStringList& tagIds);

} // namespace zm::db
