// record_period: periodic (recurring) record rules: the record each rule
// produces, its schedule and its progress.
#pragma once

#include "data/db/table.h"

namespace zm::db {

// Apart from the automatic id, an insert must give the eight NotNull columns that have no default,
// from record_type to create_time. cat_id, asset_id and asset_id2 hold -1 rather than NULL when
// left out, so tests for a missing reference compare with -1. A rule inserted without progress
// values starts at last_add_date -1 and period_add_times 0, with frequency 1. The start, end and
// last-add dates are integers, while time and period_type_date are text.
#define ZM_RECORD_PERIODS_COLUMNS(C)                                            \
    C(id, "id", Integer, NotNull, NoDefault, AutoIncrement)                     \
    C(recordType, "record_type", Integer, NotNull, NoDefault, Plain)            \
    C(moneyMinor, "money_minor", Money, NotNull, NoDefault, Plain)              \
    C(feeMinor, "fee_minor", Money, NotNull, Default(0), Plain)                 \
    C(remark, "remark", Text, NotNull, Default(""), Plain)                      \
    C(catId, "cat_id", Integer, NotNull, Default(-1), Plain)                    \
    C(assetId, "asset_id", Integer, NotNull, Default(-1), Plain)                \
    C(assetId2, "asset_id2", Integer, NotNull, Default(-1), Plain)              \
    C(bookId, "book_id", Integer, NotNull, NoDefault, Plain)                    \
    C(images, "images", Text, Nullable, NoDefault, Plain)                       \
    C(state, "state", Integer, NotNull, Default(0), Plain)                      \
    C(time, "time", Text, Nullable, NoDefault, Plain)                           \
    C(excludeBudget, "exclude_budget", Boolean, NotNull, Default(false), Plain) \
    C(excludeExIn, "exclude_ex_in", Boolean, NotNull, Default(false), Plain)    \
    C(periodType, "period_type", Integer, NotNull, NoDefault, Plain)            \
    C(periodTypeDate, "period_type_date", Text, NotNull, NoDefault, Plain)      \
    C(periodStartDate, "period_start_date", Integer, NotNull, NoDefault, Plain) \
    C(periodEndDate, "period_end_date", Integer, NotNull, NoDefault, Plain)     \
    C(frequency, "frequency", Integer, NotNull, Default(1), Plain)              \
    C(lastAddDate, "last_add_date", Integer, NotNull, Default(-1), Plain)       \
    C(periodAddTimes, "period_add_times", Integer, NotNull, Default(0), Plain)  \
    C(createTime, "create_time", Integer, NotNull, NoDefault, Plain)            \
    C(tags, "tags", Text, Nullable, NoDefault, Plain)                           \
    C(exi, "exi", Text, Nullable, NoDefault, Plain)

// The descriptor's name comes from the second argument: ZM_SCHEMA_TABLES lists it as
// RecordPeriodsTable, so a rename here must be made there too.
ZM_DECLARE_TABLE(RecordPeriod, RecordPeriods, "record_period", ZM_RECORD_PERIODS_COLUMNS)

} // namespace zm::db
