// The text forms, JSON forms and hashes of the tables declared for the tests.
#include "data/db/test_tables.h"

#include "data/db/table_forms.h"

namespace zm::db {

ZM_DEFINE_TABLE(GadgetsTable)
ZM_DEFINE_TABLE(LinksTable)
ZM_DEFINE_TABLE(BooksTable)

} // namespace zm::db
