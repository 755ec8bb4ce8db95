// The schema's lists, without the table declarations: every table in
// creation order (which is also the order of the AppDatabase members) and
// every index. Include this where only the names are needed (the database
// object forward-declares its descriptors from it); include schema.h for the
// tables themselves.
#pragma once

#include <QString>

#include <vector>

namespace zm::db {

// X(member, DescriptorType) for each table, in schema order.
#define ZM_SCHEMA_TABLES(X)                             \
    X(accountBooks, AccountBooksTable)                  \
    X(assets, AssetsTable)                              \
    X(bankCards, BankCardsTable)                        \
    X(budgets, BudgetsTable)                            \
    X(importPlatforms, ImportPlatformsTable)            \
    X(records, RecordsTable)                            \
    X(recordCategories, RecordCategoriesTable)          \
    X(remarks, RemarksTable)                            \
    X(recordTemplates, RecordTemplatesTable)            \
    X(wishes, WishesTable)                              \
    X(recordPeriods, RecordPeriodsTable)                \
    X(reminderEvents, ReminderEventsTable)              \
    X(installments, InstallmentsTable)                  \
    X(notes, NotesTable)                                \
    X(tags, TagsTable)                                  \
    X(tagRecords, TagRecordsTable)                      \
    X(moneySavePlans, MoneySavePlansTable)              \
    X(moneySavePlanRecords, MoneySavePlanRecordsTable)  \
    X(assetBooks, AssetBooksTable)                      \
    X(statStories, StatStoriesTable)                    \
    X(autoMaps, AutoMapsTable)                          \
    X(currencies, CurrenciesTable)                      \
    X(writeCommands, WriteCommandsTable)                \
    X(preferences, PreferencesTable)

// One index: its member name, its SQL name and its exact creation statement.
struct IndexDefinition {
    const char* member;
    const char* name;
    const char* createStatement;
};

// The schema's indices in creation order; they are created after all tables.
// X(member, "index_name", "CREATE INDEX ...") for each index.
#define ZM_SCHEMA_INDICES(X)                                                                          \
    X(indexBudgetRecordCatId, "index_budget_record_cat_id",                                           \
      "CREATE INDEX index_budget_record_cat_id ON budget (record_cat_id)")                            \
    X(indexRecordAccountBookId, "index_record_account_book_id",                                       \
      "CREATE INDEX index_record_account_book_id ON record (account_book_id)")                        \
    X(recordBookTime, "record_book_time",                                                             \
      "CREATE INDEX record_book_time ON record (account_book_id, record_time DESC)")                  \
    X(recordAsset, "record_asset", "CREATE INDEX record_asset ON record (asset_id)")                  \
    X(recordFromAsset, "record_from_asset", "CREATE INDEX record_from_asset ON record (from_asset_id)") \
    X(recordToAsset, "record_to_asset", "CREATE INDEX record_to_asset ON record (to_asset_id)")       \
    X(recordCategoryBookParent, "record_category_book_parent",                                        \
      "CREATE INDEX record_category_book_parent ON record_category (account_book_id, parent_cat_id, sort)") \
    X(indexTagRecordRecordId, "index_tag_record_record_id",                                           \
      "CREATE INDEX index_tag_record_record_id ON tag_record (record_id)")                            \
    X(recordFeeTransfer, "record_fee_transfer",                                                       \
      "CREATE INDEX record_fee_transfer ON record (CASE WHEN json_valid(rel_info) THEN "              \
      "json_extract(rel_info, '$.ltfeei.tfobid') END) WHERE type = 12")                               \
    X(recordAdvanceOrigin, "record_advance_origin",                                                   \
      "CREATE INDEX record_advance_origin ON record (CASE WHEN json_valid(extra_info) THEN "         \
      "json_extract(extra_info, '$.adbi_origin_id') END)")

// One entity of the schema: a table or an index, with its creation statement.
struct SchemaEntity {
    QString name;
    QString createStatement;
    bool isTable;
};

// All tables, then all indices, in creation order.
const std::vector<SchemaEntity>& allSchemaEntities();

} // namespace zm::db
