// wish: the wish list (text, target amount in CNY minor units, optional date
// and icon, order, realized state). Ids are random UUIDs made by the tools back end.
#pragma once

#include "data/db/table.h"

namespace zm::db {

#define ZM_WISHES_COLUMNS(C)                                              \
    C(id, "id", Text, NotNull, NoDefault, PrimaryKey)                     \
    C(content, "content", Text, NotNull, NoDefault, Plain)                \
    C(valueMinor, "value_minor", Money, NotNull, NoDefault, Plain)        \
    C(createDate, "create_date", Integer, NotNull, NoDefault, Plain)      \
    C(isRealized, "is_realized", Boolean, NotNull, Default(false), Plain) \
    C(realizedDate, "realized_date", Integer, NotNull, Default(0), Plain) \
    C(sort, "sort", Integer, NotNull, Default(0), Plain)                  \
    C(icon, "icon", Text, Nullable, NoDefault, Plain)                     \
    C(targetDate, "target_date", Integer, NotNull, Default(0), Plain)

ZM_DECLARE_TABLE(Wish, Wishes, "wish", ZM_WISHES_COLUMNS)

} // namespace zm::db
