// The table members of the database object, apart from database.cpp so that
// database.h needs no table declaration.
#include "data/db/database.h"
#include "data/db/tables/schema.h"

namespace zm::db {

#define ZM_DB_X_ACCESSOR(member, Descriptor)      \
    const Descriptor& AppDatabase::member() const \
    {                                             \
        static const Descriptor descriptor;       \
        return descriptor;                        \
    }
ZM_SCHEMA_TABLES(ZM_DB_X_ACCESSOR)
#undef ZM_DB_X_ACCESSOR

} // namespace zm::db
