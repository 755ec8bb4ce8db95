// currency: the currencies the user keeps, each with its rate to the anchor
// currency "CNY" as decimal text.
#pragma once

#include "data/db/table.h"

namespace zm::db {

#define ZM_CURRENCIES_COLUMNS(C)                                                 \
    C(code, "code", Text, NotNull, NoDefault, PrimaryKey)                        \
    C(name, "name", Text, NotNull, NoDefault, Plain)                             \
    C(symbol, "symbol", Text, NotNull, NoDefault, Plain)                         \
    C(type, "type", Integer, NotNull, Default(0), Plain)                         \
    C(rateToAnchor, "rate_to_anchor", Text, NotNull, NoDefault, Plain)           \
    C(anchorCode, "anchor_code", Text, NotNull, NoDefault, Plain)                \
    C(rateRefreshTime, "rate_refresh_time", Integer, NotNull, Default(0), Plain) \
    C(icon, "icon", Text, Nullable, NoDefault, Plain)                            \
    C(enable, "enable", Boolean, NotNull, Default(true), Plain)

ZM_DECLARE_TABLE(Currency, Currencies, "currency", ZM_CURRENCIES_COLUMNS)

} // namespace zm::db
