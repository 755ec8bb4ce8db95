// money_save_plan and money_save_plan_record: savings plans and their
// deposits. Ids of both are chosen by the savings service (largest stored
// id + 1), so the id of a deleted newest row is given again.
#pragma once

#include "data/db/table.h"

namespace zm::db {

// Declares two tables through column lists, one row per savings plan and one per deposit, with a
// deposit's planId holding the id of its plan. Neither list marks id as AutoIncrement, so the
// writer supplies it. With plans 1, 2 and 3 stored, deleting 3 makes the next plan 3 again, and
// any deposit still holding plan_id 3 would then point to the new plan. The account links and the
// plan's bookId are NotNull with default -1, so a missing link is found by comparing with -1, not
// with IS NULL.
#define ZM_MONEY_SAVE_PLANS_COLUMNS(C)                                         \
    C(id, "id", Integer, NotNull, NoDefault, PrimaryKey)                       \
    C(name, "name", Text, NotNull, NoDefault, Plain)                           \
    C(remark, "remark", Text, NotNull, Default(""), Plain)                     \
    C(planType, "plan_type", Integer, NotNull, NoDefault, Plain)               \
    C(cycleType, "cycle_type", Integer, NotNull, NoDefault, Plain)             \
    C(startDate, "start_date", Integer, NotNull, NoDefault, Plain)             \
    C(endDate, "end_date", Integer, NotNull, NoDefault, Plain)                 \
    C(planMoneyMinor, "plan_money_minor", Money, NotNull, NoDefault, Plain)    \
    C(savedMoneyMinor, "saved_money_minor", Money, NotNull, NoDefault, Plain)  \
    C(autoPlan, "auto_plan", Boolean, NotNull, Default(false), Plain)          \
    C(fromAssetId, "from_asset_id", Integer, NotNull, Default(-1), Plain)      \
    C(toAssetId, "to_asset_id", Integer, NotNull, Default(-1), Plain)          \
    C(bookId, "book_id", Integer, NotNull, Default(-1), Plain)                 \
    C(startMoneyMinor, "start_money_minor", Money, NotNull, NoDefault, Plain)  \
    C(incrementalMinor, "incremental_minor", Money, NotNull, NoDefault, Plain) \
    C(status, "status", Integer, NotNull, Default(0), Plain)                   \
    C(createDate, "create_date", Integer, NotNull, NoDefault, Plain)           \
    C(sort, "sort", Integer, NotNull, Default(0), Plain)                       \
    C(nextSaveDate, "next_save_date", Integer, NotNull, NoDefault, Plain)      \
    C(bbzDailyTimes, "bbz_daily_times", Integer, NotNull, Default(0), Plain)   \
    C(icon, "icon", Text, Nullable, NoDefault, Plain)                          \
    C(extraInfo, "extra_info", Text, Nullable, NoDefault, Plain)

// Nothing in this declaration ties savedMoneyMinor to the deposits' recordMoneyMinor: it is a
// stored column of its own, so code that adds, changes or removes a deposit has to keep the two in
// step. It also has no default, so a new plan must be given a starting amount explicitly, even
// when that is 0.
ZM_DECLARE_TABLE(MoneySavePlan, MoneySavePlans, "money_save_plan", ZM_MONEY_SAVE_PLANS_COLUMNS)

#define ZM_MONEY_SAVE_PLAN_RECORDS_COLUMNS(C)                                   \
    C(id, "id", Integer, NotNull, NoDefault, PrimaryKey)                        \
    C(planId, "plan_id", Integer, NotNull, NoDefault, Plain)                    \
    C(remark, "remark", Text, NotNull, Default(""), Plain)                      \
    C(fromAssetId, "from_asset_id", Integer, NotNull, Default(-1), Plain)       \
    C(toAssetId, "to_asset_id", Integer, NotNull, Default(-1), Plain)           \
    C(recordDate, "record_date", Integer, NotNull, NoDefault, Plain)            \
    C(recordMoneyMinor, "record_money_minor", Money, NotNull, NoDefault, Plain) \
    C(recordId, "record_id", Text, Nullable, NoDefault, Plain)

ZM_DECLARE_TABLE(MoneySavePlanRecord, MoneySavePlanRecords, "money_save_plan_record",
                 ZM_MONEY_SAVE_PLAN_RECORDS_COLUMNS)

} // namespace zm::db
