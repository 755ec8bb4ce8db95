/*
 * Queues the table statements of a ledger replacement in a db::Batch and hands each batch to the
 * connection with one runBatch call. The clearing step must run first, since the inserted rows
 * bring their own stored keys and would meet any rows still there. Neither function opens a
 * transaction, so the caller's must span both for a failed insert to bring the old rows back.
 */
#include "data/archive/restore_tables.h"

#include "data/db/connection.h"

namespace zm::archive {

namespace {

// Callers name only Table; Row is deduced from the vector. Three rows queue three inserts in list
// order, an empty vector none.
template <typename Table, typename Row>
void addTableInserts(db::Batch& batch, const std::vector<Row>& rows)
{
    const Table table;
    for (const Row& row : rows)
        batch.insert(table, row.toCompanion(false));
}

} // namespace

void clearAll22TablesInTransaction(db::Connection& c)
{
    db::Batch batch;
    // Link rows go first: tag_record before record and tag, asset_book before asset and
    // account_book.
    batch.add(QStringLiteral("DELETE FROM tag_record"));
    batch.add(QStringLiteral("DELETE FROM money_save_plan_record"));
    batch.add(QStringLiteral("DELETE FROM asset_book"));
    batch.add(QStringLiteral("DELETE FROM record"));
    batch.add(QStringLiteral("DELETE FROM budget"));
    batch.add(QStringLiteral("DELETE FROM record_period"));
    batch.add(QStringLiteral("DELETE FROM installment"));
    batch.add(QStringLiteral("DELETE FROM record_template"));
    batch.add(QStringLiteral("DELETE FROM remark"));
    batch.add(QStringLiteral("DELETE FROM bank_card"));
    batch.add(QStringLiteral("DELETE FROM wish"));
    batch.add(QStringLiteral("DELETE FROM reminder_event"));
    batch.add(QStringLiteral("DELETE FROM note"));
    batch.add(QStringLiteral("DELETE FROM stat_story"));
    batch.add(QStringLiteral("DELETE FROM auto_map"));
    batch.add(QStringLiteral("DELETE FROM import_platform"));
    batch.add(QStringLiteral("DELETE FROM money_save_plan"));
    batch.add(QStringLiteral("DELETE FROM tag"));
    batch.add(QStringLiteral("DELETE FROM record_category"));
    batch.add(QStringLiteral("DELETE FROM asset"));
    batch.add(QStringLiteral("DELETE FROM account_book"));
    batch.add(QStringLiteral("DELETE FROM currency"));
    // Needs no check for an empty batch, as the 22 deletes are queued whatever the tables hold.
    c.runBatch(batch);
}

// Covers the same tables as the clearing step. A table added only there would end up empty after a
// restore; one added only here would keep its old rows beside the new.
void insertAll22TablesInTransaction(db::Connection& c, const ValidatedDatabaseRows& rows)
{
    db::Batch batch;
    addTableInserts<db::AccountBooksTable>(batch, rows.accountBooks);
    addTableInserts<db::CurrenciesTable>(batch, rows.currencies);
    addTableInserts<db::AssetsTable>(batch, rows.assets);
    addTableInserts<db::AssetBooksTable>(batch, rows.assetBooks);
    addTableInserts<db::RecordCategoriesTable>(batch, rows.recordCategories);
    addTableInserts<db::TagsTable>(batch, rows.tags);
    addTableInserts<db::ImportPlatformsTable>(batch, rows.importPlatforms);
    addTableInserts<db::RecordPeriodsTable>(batch, rows.recordPeriods);
    addTableInserts<db::InstallmentsTable>(batch, rows.installments);
    addTableInserts<db::RecordsTable>(batch, rows.records);
    // Both sides of the link, tags and records, are queued by now.
    addTableInserts<db::TagRecordsTable>(batch, rows.tagRecords);
    addTableInserts<db::BudgetsTable>(batch, rows.budgets);
    addTableInserts<db::ReminderEventsTable>(batch, rows.reminderEvents);
    addTableInserts<db::RecordTemplatesTable>(batch, rows.recordTemplates);
    addTableInserts<db::BankCardsTable>(batch, rows.bankCards);
    addTableInserts<db::WishesTable>(batch, rows.wishes);
    addTableInserts<db::RemarksTable>(batch, rows.remarks);
    addTableInserts<db::MoneySavePlansTable>(batch, rows.moneySavePlans);
    addTableInserts<db::MoneySavePlanRecordsTable>(batch, rows.moneySavePlanRecords);
    addTableInserts<db::StatStoriesTable>(batch, rows.statStories);
    addTableInserts<db::AutoMapsTable>(batch, rows.autoMaps);
    addTableInserts<db::NotesTable>(batch, rows.notes);
    // Rows parsed without the seed invariants may be empty in all tables; then nothing is queued
    // and the connection is not called.
    if (!batch.executions().empty())
        c.runBatch(batch);
}

} // namespace zm::archive
