// record_category: the two-level category tree of each account book, for
// expense (type 0) and income (type 1) records.
#pragma once

#include "data/db/table.h"

namespace zm::db {

// parent_cat_id cannot be NULL and falls back to -1, so a search for categories without a parent
// compares with -1. An insert must give name, type and account_book_id, which have no default. The
// index record_category_book_parent spells out account_book_id, parent_cat_id and sort in its
// statement, so renaming one of them here means changing that text too.
#define ZM_RECORD_CATEGORIES_COLUMNS(C)                                     \
    C(id, "id", Integer, NotNull, NoDefault, AutoIncrement)                 \
    C(name, "name", Text, NotNull, NoDefault, Plain)                        \
    C(icon, "icon", Text, NotNull, Default(""), Plain)                      \
    C(type, "type", Integer, NotNull, NoDefault, Plain)                     \
    C(sort, "sort", Integer, NotNull, Default(0), Plain)                    \
    C(parentCatId, "parent_cat_id", Integer, NotNull, Default(-1), Plain)   \
    C(colorFill, "color_fill", Text, Nullable, NoDefault, Plain)            \
    C(platformId, "platform_id", Integer, NotNull, Default(-1), Plain)      \
    C(accountBookId, "account_book_id", Integer, NotNull, NoDefault, Plain) \
    C(isHide, "is_hide", Boolean, NotNull, Default(false), Plain)           \
    C(extraInfo, "extra_info", Text, Nullable, NoDefault, Plain)

ZM_DECLARE_TABLE(RecordCategory, RecordCategories, "record_category", ZM_RECORD_CATEGORIES_COLUMNS)

} // namespace zm::db
