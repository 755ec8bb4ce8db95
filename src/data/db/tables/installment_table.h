// installment: instalment plans (principal and fee paid off in monthly
// periods from one account) and their progress.
#pragma once

#include "data/db/table.h"

namespace zm::db {

// Lists the plan columns once as an X-macro: whatever macro is passed as C is applied to each
// entry in turn, so the list alone fixes the order. That order matters beyond layout, since
// rowText and rowJson pair the i-th field with the i-th column and rowHash folds the fields in
// sequence. JSON keys come from the first argument, so renaming catId changes exported keys while
// the SQL name cat_id stays.
#define ZM_INSTALLMENTS_COLUMNS(C)                                              \
    C(id, "id", Integer, NotNull, NoDefault, AutoIncrement)                     \
    C(name, "name", Text, NotNull, NoDefault, Plain)                            \
    C(catId, "cat_id", Integer, NotNull, Default(-1), Plain)                    \
    C(principalMinor, "principal_minor", Money, NotNull, NoDefault, Plain)      \
    C(periods, "periods", Integer, NotNull, NoDefault, Plain)                   \
    C(chargeMinor, "charge_minor", Money, NotNull, NoDefault, Plain)            \
    C(chargeWay, "charge_way", Integer, NotNull, NoDefault, Plain)              \
    C(remainderIn, "remainder_in", Integer, NotNull, NoDefault, Plain)          \
    C(calWay, "cal_way", Integer, NotNull, NoDefault, Plain)                    \
    C(startDate, "start_date", Integer, NotNull, NoDefault, Plain)              \
    C(assetId, "asset_id", Integer, NotNull, NoDefault, Plain)                  \
    C(nextPeriod, "next_period", Integer, NotNull, NoDefault, Plain)            \
    C(nextPeriodDate, "next_period_date", Integer, NotNull, NoDefault, Plain)   \
    C(credited, "credited", Text, Nullable, NoDefault, Plain)                   \
    C(bookId, "book_id", Integer, NotNull, NoDefault, Plain)                    \
    C(excludeBudget, "exclude_budget", Boolean, NotNull, Default(false), Plain) \
    C(excludeExIn, "exclude_ex_in", Boolean, NotNull, Default(false), Plain)    \
    C(createDate, "create_date", Integer, NotNull, NoDefault, Plain)            \
    C(tags, "tags", Text, Nullable, NoDefault, Plain)                           \
    C(images, "images", Text, Nullable, NoDefault, Plain)                       \
    C(exi, "exi", Text, Nullable, NoDefault, Plain)

// The definitions come from a single ZM_DEFINE_TABLE(Installments) inside zm::db in one source
// file; a second would define Installment's toString, toJson and hash twice. In those forms an
// unset credited, tags, images or exi appears as null.
ZM_DECLARE_TABLE(Installment, Installments, "installment", ZM_INSTALLMENTS_COLUMNS)

} // namespace zm::db
