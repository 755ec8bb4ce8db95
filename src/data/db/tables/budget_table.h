// budget: the budgets of each account book per billing period (total,
// expense-category and savings budgets). Ids are chosen by the budget service
// (largest stored id + 1), so the id of a deleted newest budget is given again.
#pragma once

#include "data/db/table.h"

namespace zm::db {

#define ZM_BUDGETS_COLUMNS(C)                                           \
    C(id, "id", Integer, NotNull, NoDefault, PrimaryKey)                \
    C(budgetType, "budget_type", Integer, NotNull, NoDefault, Plain)    \
    C(recordCatId, "record_cat_id", Integer, NotNull, NoDefault, Plain) \
    C(amountMinor, "amount_minor", Money, NotNull, NoDefault, Plain)    \
    C(bookId, "book_id", Integer, NotNull, NoDefault, Plain)            \
    C(section, "section", Text, NotNull, NoDefault, Plain)              \
    C(sort, "sort", Integer, NotNull, Default(0), Plain)                \
    C(createDate, "create_date", Integer, NotNull, NoDefault, Plain)    \
    C(remark, "remark", Text, Nullable, NoDefault, Plain)               \
    C(extraInfo, "extra_info", Text, Nullable, NoDefault, Plain)

ZM_DECLARE_TABLE(Budget, Budgets, "budget", ZM_BUDGETS_COLUMNS)

} // namespace zm::db
