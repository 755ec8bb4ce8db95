// remark: frequent remarks offered by record entry, per category or general
// (record_cat_id -1), with a usage count.
#pragma once

#include "data/db/table.h"

namespace zm::db {

#define ZM_REMARKS_COLUMNS(C)                                           \
    C(id, "id", Integer, NotNull, NoDefault, AutoIncrement)             \
    C(content, "content", Text, NotNull, NoDefault, Plain)              \
    C(recordCatId, "record_cat_id", Integer, NotNull, NoDefault, Plain) \
    C(usedTimes, "used_times", Integer, NotNull, Default(0), Plain)

ZM_DECLARE_TABLE(Remark, Remarks, "remark", ZM_REMARKS_COLUMNS)

} // namespace zm::db
