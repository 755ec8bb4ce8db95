// The schema's list of tables, without the table declarations: every table
// in creation order (which is also the order of the AppDatabase members).
// Include this where only the names are needed (the database object
// forward-declares its descriptors from it); include schema.h for the tables
// themselves. The indices are listed in schema_indices.h, which only the
// creation step reads, so that a new index rebuilds nothing else.
#pragma once

#include <QString>

#include <vector>

namespace zm::db {

// X(member, DescriptorType) for each table, in schema order.
#define ZM_SCHEMA_TABLES(X)                            \
    X(accountBooks, AccountBooksTable)                 \
    X(assets, AssetsTable)                             \
    X(bankCards, BankCardsTable)                       \
    X(budgets, BudgetsTable)                           \
    X(importPlatforms, ImportPlatformsTable)           \
    X(records, RecordsTable)                           \
    X(recordCategories, RecordCategoriesTable)         \
    X(remarks, RemarksTable)                           \
    X(recordTemplates, RecordTemplatesTable)           \
    X(wishes, WishesTable)                             \
    X(recordPeriods, RecordPeriodsTable)               \
    X(reminderEvents, ReminderEventsTable)             \
    X(installments, InstallmentsTable)                 \
    X(notes, NotesTable)                               \
    X(tags, TagsTable)                                 \
    X(tagRecords, TagRecordsTable)                     \
    X(moneySavePlans, MoneySavePlansTable)             \
    X(moneySavePlanRecords, MoneySavePlanRecordsTable) \
    X(assetBooks, AssetBooksTable)                     \
    X(statStories, StatStoriesTable)                   \
    X(autoMaps, AutoMapsTable)                         \
    X(currencies, CurrenciesTable)                     \
    X(writeCommands, WriteCommandsTable)               \
    X(preferences, PreferencesTable)

// One entity of the schema: a table or an index, with its creation statement.
struct SchemaEntity {
    QString name;
    QString createStatement;
    bool isTable;
};

// All tables, then all indices, in creation order.
const std::vector<SchemaEntity>& allSchemaEntities();

} // namespace zm::db
