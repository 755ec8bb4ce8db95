// The schema's registry: every table in creation order (which is also the
// order of the AppDatabase members) and every index. Adding a table means
// one include and one line in ZM_SCHEMA_TABLES; see docs/architecture.md,
// "Database tables".
#pragma once

#include "data/db/tables/preference_table.h"
#include "data/db/tables/write_command_table.h"

#include <QString>

#include <vector>

namespace zm::db {

// X(member, DescriptorType) for each table, in schema order.
#define ZM_SCHEMA_TABLES(X)                     \
    X(writeCommands, WriteCommandsTable)        \
    X(preferences, PreferencesTable)

// One index: its member name, its SQL name and its exact creation statement.
struct IndexDefinition {
    const char* member;
    const char* name;
    const char* createStatement;
};

// The schema's indices in creation order; they are created after all tables.
// X(member, "index_name", "CREATE INDEX ...") for each index.
#define ZM_SCHEMA_INDICES(X)

// One entity of the schema: a table or an index, with its creation statement.
struct SchemaEntity {
    QString name;
    QString createStatement;
    bool isTable;
};

// All tables, then all indices, in creation order.
const std::vector<SchemaEntity>& allSchemaEntities();

} // namespace zm::db
