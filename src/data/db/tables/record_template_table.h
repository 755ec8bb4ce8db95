// record_template: saved record shapes that prefill the record editor or are
// saved at once (auto-save). Ids are chosen by the template service (largest
// stored id + 1), so the id of a deleted newest template is given again.
#pragma once

#include "data/db/table.h"

namespace zm::db {

#define ZM_RECORD_TEMPLATES_COLUMNS(C)                                          \
    C(id, "id", Integer, NotNull, NoDefault, PrimaryKey)                        \
    C(type, "type", Integer, NotNull, NoDefault, Plain)                         \
    C(remark, "remark", Text, Nullable, NoDefault, Plain)                       \
    C(moneyMinor, "money_minor", Money, NotNull, NoDefault, Plain)              \
    C(feeMinor, "fee_minor", Money, NotNull, Default(0), Plain)                 \
    C(recordCatId, "record_cat_id", Integer, Nullable, NoDefault, Plain)        \
    C(assetId, "asset_id", Integer, NotNull, Default(-1), Plain)                \
    C(assetId2, "asset_id2", Integer, NotNull, Default(-1), Plain)              \
    C(sort, "sort", Integer, NotNull, Default(0), Plain)                        \
    C(autoSave, "auto_save", Boolean, NotNull, Default(false), Plain)           \
    C(bookId, "book_id", Integer, NotNull, NoDefault, Plain)                    \
    C(excludeBudget, "exclude_budget", Boolean, NotNull, Default(false), Plain) \
    C(excludeExIn, "exclude_ex_in", Boolean, NotNull, Default(false), Plain)    \
    C(createDate, "create_date", Integer, NotNull, NoDefault, Plain)            \
    C(tags, "tags", Text, Nullable, NoDefault, Plain)                           \
    C(exi, "exi", Text, Nullable, NoDefault, Plain)

ZM_DECLARE_TABLE(RecordTemplate, RecordTemplates, "record_template", ZM_RECORD_TEMPLATES_COLUMNS)

} // namespace zm::db
