// account_book: the user's account books, each a separate ledger with its own
// records, categories, budgets and billing month. Ids are chosen by the
// writing services (largest stored id + 1), so `id` is the table's row id and
// not an autoincrement column.
#pragma once

#include "data/db/table.h"

namespace zm::db {

#define ZM_ACCOUNT_BOOKS_COLUMNS(C)                                   \
    C(id, "id", Integer, NotNull, NoDefault, PrimaryKey)              \
    C(type, "type", Integer, NotNull, Default(1), Plain)              \
    C(name, "name", Text, NotNull, NoDefault, Plain)                  \
    C(cover, "cover", Text, NotNull, Default(""), Plain)              \
    C(sort, "sort", Integer, NotNull, Default(1), Plain)              \
    C(status, "status", Integer, NotNull, Default(0), Plain)          \
    C(startDay, "start_day", Integer, NotNull, Default(1), Plain)     \
    C(createDate, "create_date", Integer, NotNull, NoDefault, Plain)  \
    C(displayWay, "display_way", Integer, NotNull, Default(0), Plain) \
    C(extraInfo, "extra_info", Text, Nullable, NoDefault, Plain)

ZM_DECLARE_TABLE(AccountBook, AccountBooks, "account_book", ZM_ACCOUNT_BOOKS_COLUMNS)

} // namespace zm::db
