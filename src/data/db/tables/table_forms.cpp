// The text forms, JSON forms and hashes of every schema table, compiled once.
#include "data/db/table_forms.h"
#include "data/db/tables/schema.h"

namespace zm::db {

#define ZM_FORMS_X_TABLE(member, Descriptor) ZM_DEFINE_TABLE(Descriptor)
ZM_SCHEMA_TABLES(ZM_FORMS_X_TABLE)
#undef ZM_FORMS_X_TABLE

} // namespace zm::db
