// asset_book: links of accounts to account books. An account without links
// belongs to every book; one with links only to the linked books.
#pragma once

#include "data/db/table.h"

namespace zm::db {

#define ZM_ASSET_BOOKS_COLUMNS(C)                                   \
    C(assetId, "asset_id", Integer, NotNull, NoDefault, PrimaryKey) \
    C(bookId, "book_id", Integer, NotNull, NoDefault, PrimaryKey)

ZM_DECLARE_TABLE(AssetBook, AssetBooks, "asset_book", ZM_ASSET_BOOKS_COLUMNS)

} // namespace zm::db
