// Tables declared for the tests of the table layer and the database object.
#pragma once

#include "data/db/table.h"

namespace zm::db {

// A table that uses every kind of column the schema knows.
#define ZM_TEST_GADGETS_COLUMNS(C)                                        \
    C(id, "id", Integer, NotNull, NoDefault, AutoIncrement)               \
    C(name, "name", Text, NotNull, NoDefault, Plain)                      \
    C(amountMinor, "amount_minor", Money, NotNull, NoDefault, Plain)      \
    C(discountMinor, "discount_minor", Money, Nullable, NoDefault, Plain) \
    C(hidden, "hidden", Boolean, NotNull, Default(false), Plain)          \
    C(sort, "sort", Integer, NotNull, Default(-1), Plain)                 \
    C(icon, "icon", Text, NotNull, Default(""), Plain)                    \
    C(note, "note", Text, Nullable, NoDefault, Plain)
ZM_DECLARE_TABLE(Gadget, Gadgets, "gadget", ZM_TEST_GADGETS_COLUMNS)

// A link table with a two-column key (keeps its row id).
#define ZM_TEST_LINKS_COLUMNS(C)                             \
    C(tagId, "tag_id", Text, NotNull, NoDefault, PrimaryKey) \
    C(recordId, "record_id", Text, NotNull, NoDefault, PrimaryKey)
ZM_DECLARE_TABLE(Link, Links, "link", ZM_TEST_LINKS_COLUMNS)

// A table whose single integer key is chosen by the services.
#define ZM_TEST_BOOKS_COLUMNS(C)                         \
    C(id, "id", Integer, NotNull, NoDefault, PrimaryKey) \
    C(name, "name", Text, NotNull, NoDefault, Plain)
ZM_DECLARE_TABLE(Book, Books, "book", ZM_TEST_BOOKS_COLUMNS)

} // namespace zm::db
