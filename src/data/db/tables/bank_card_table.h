// bank_card: bank-card memos (name, full number, holder, card face, order and
// an optional link to the account the card belongs to). Not part of the ledger.
#pragma once

#include "data/db/table.h"

namespace zm::db {

#define ZM_BANK_CARDS_COLUMNS(C)                                     \
    C(id, "id", Integer, NotNull, NoDefault, AutoIncrement)          \
    C(cardType, "card_type", Integer, NotNull, NoDefault, Plain)     \
    C(cardName, "card_name", Text, NotNull, NoDefault, Plain)        \
    C(cardNo, "card_no", Text, NotNull, NoDefault, Plain)            \
    C(cardOwner, "card_owner", Text, NotNull, NoDefault, Plain)      \
    C(remark, "remark", Text, NotNull, Default(""), Plain)           \
    C(cardColor, "card_color", Text, Nullable, NoDefault, Plain)     \
    C(sort, "sort", Integer, NotNull, Default(-1), Plain)            \
    C(createDate, "create_date", Integer, NotNull, NoDefault, Plain) \
    C(cardAssetId, "card_asset_id", Integer, NotNull, Default(-1), Plain)

ZM_DECLARE_TABLE(BankCard, BankCards, "bank_card", ZM_BANK_CARDS_COLUMNS)

} // namespace zm::db
