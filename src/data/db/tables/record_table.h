// record: every ledger record of every account book, told apart by a type
// code. Ids are random UUIDs made by the writing services.
#pragma once

#include "data/db/table.h"

namespace zm::db {

#define ZM_RECORDS_COLUMNS(C)                                                   \
    C(recordId, "record_id", Text, NotNull, NoDefault, PrimaryKey)              \
    C(type, "type", Integer, NotNull, NoDefault, Plain)                         \
    C(subType, "sub_type", Integer, NotNull, Default(-1), Plain)                \
    C(moneyMinor, "money_minor", Money, NotNull, NoDefault, Plain)              \
    C(remark, "remark", Text, NotNull, Default(""), Plain)                      \
    C(recordTime, "record_time", Integer, NotNull, NoDefault, Plain)            \
    C(recordCatId, "record_cat_id", Integer, NotNull, Default(-1), Plain)       \
    C(assetId, "asset_id", Integer, NotNull, Default(-1), Plain)                \
    C(fromAssetId, "from_asset_id", Integer, NotNull, Default(-1), Plain)       \
    C(toAssetId, "to_asset_id", Integer, NotNull, Default(-1), Plain)           \
    C(accountBookId, "account_book_id", Integer, NotNull, NoDefault, Plain)     \
    C(excludeBudget, "exclude_budget", Boolean, NotNull, Default(false), Plain) \
    C(excludeExIn, "exclude_ex_in", Boolean, NotNull, Default(false), Plain)    \
    C(platformId, "platform_id", Integer, NotNull, Default(-1), Plain)          \
    C(periodId, "period_id", Integer, NotNull, Default(-1), Plain)              \
    C(installment, "installment", Text, Nullable, NoDefault, Plain)             \
    C(images, "images", Text, Nullable, NoDefault, Plain)                       \
    C(relInfo, "rel_info", Text, Nullable, NoDefault, Plain)                    \
    C(discountMinor, "discount_minor", Money, Nullable, NoDefault, Plain)       \
    C(extraInfo, "extra_info", Text, Nullable, NoDefault, Plain)                \
    C(createDate, "create_date", Integer, Nullable, NoDefault, Plain)

ZM_DECLARE_TABLE(LedgerRecord, Records, "record", ZM_RECORDS_COLUMNS)

class Connection;

// Stores a record: inserts the present values, or, when a row with the same
// `record_id` exists, updates that row with them, except `create_date`, which
// keeps its stored value (a stored NULL takes the given one). `recordId` must
// be present. Runs the integrity check of an insert first (InvalidDataError
// before any SQL); SQLite errors (a CHECK, a NOT NULL) are thrown as SqliteError.
void upsertRecordKeepingCreateDate(Connection& db, const RecordsCompanion& record);

} // namespace zm::db
