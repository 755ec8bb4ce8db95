/*
 * Expands the table and index lists into one vector, built on the first call and returned by
 * reference afterwards.
 */
#include "data/db/tables/schema.h"

#include "data/db/tables/schema_indices.h"

namespace zm::db {

const std::vector<SchemaEntity>& allSchemaEntities()
{
    static const std::vector<SchemaEntity> entities = [] {
        std::vector<SchemaEntity> out;
#define ZM_SCHEMA_X_TABLE(member, Descriptor) \
    out.push_back(                            \
        SchemaEntity{Descriptor::Row::tableInfo().sqlName(), Descriptor::Row::tableInfo().schemaText(), true});
        // Tables go in before indices because CREATE INDEX needs its table to exist; keep the two
        // expansions in this order.
        ZM_SCHEMA_TABLES(ZM_SCHEMA_X_TABLE)
#undef ZM_SCHEMA_X_TABLE
#define ZM_SCHEMA_X_INDEX(member, name, statement) \
    out.push_back(SchemaEntity{QString::fromUtf8(name), QString::fromUtf8(statement), false});
        ZM_SCHEMA_INDICES(ZM_SCHEMA_X_INDEX)
#undef ZM_SCHEMA_X_INDEX
        return out;
    }();
    return entities;
}

} // namespace zm::db
