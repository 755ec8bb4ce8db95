// asset: the user's accounts (ordinary, credit and loan accounts) with their
// balances in minor units of their own currency, kinds, display settings and
// JSON side documents.
#pragma once

#include "data/db/table.h"
#include "data/db/tables/row_changes.h"

namespace zm::db {

#define ZM_ASSETS_COLUMNS(C)                                                       \
    C(id, "id", Integer, NotNull, NoDefault, AutoIncrement)                        \
    C(name, "name", Text, NotNull, NoDefault, Plain)                               \
    C(balanceMinor, "balance_minor", Money, NotNull, NoDefault, Plain)             \
    C(type, "type", Integer, NotNull, NoDefault, Plain)                            \
    C(subType, "sub_type", Integer, NotNull, Default(-1), Plain)                   \
    C(createDate, "create_date", Integer, NotNull, NoDefault, Plain)               \
    C(sort, "sort", Integer, NotNull, Default(0), Plain)                           \
    C(icon, "icon", Text, NotNull, Default(""), Plain)                             \
    C(remark, "remark", Text, Nullable, NoDefault, Plain)                          \
    C(initMoneyMinor, "init_money_minor", Money, NotNull, NoDefault, Plain)        \
    C(isDefault, "is_default", Boolean, NotNull, Default(false), Plain)            \
    C(isEffectiveAsset, "is_effective_asset", Integer, NotNull, Default(1), Plain) \
    C(usedTimes, "used_times", Integer, NotNull, Default(0), Plain)                \
    C(color, "color", Text, Nullable, NoDefault, Plain)                            \
    C(status, "status", Integer, NotNull, Default(0), Plain)                       \
    C(extraInfo, "extra_info", Text, Nullable, NoDefault, Plain)                   \
    C(loanInfo, "loan_info", Text, Nullable, NoDefault, Plain)                     \
    C(creditInfo, "credit_info", Text, Nullable, NoDefault, Plain)                 \
    C(fixedDepositInfo, "fixed_deposit_info", Text, Nullable, NoDefault, Plain)    \
    C(groupName, "group_name", Text, Nullable, NoDefault, Plain)                   \
    C(currency, "currency", Text, Nullable, NoDefault, Plain)

ZM_DECLARE_TABLE(Asset, Assets, "asset", ZM_ASSETS_COLUMNS)

// A new row equal to `asset` except for the values present in `changes`
// (e.g. `copyWith(a, {.name = a.name + " (已停用)"})`).
inline Asset copyWith(const Asset& asset, const AssetsCompanion& changes) { return withChanges(asset, changes); }

} // namespace zm::db
