/*
 * Turns a merge's table deltas into a single batch of statements and runs it on a connection whose
 * transaction belongs to the caller. Rows to insert and the merged configuration are validated
 * first; then deletes are collected along a fixed table order, children first, and upserts follow
 * with parents first. Key errors surface while the batch is being built, before it runs.
 * Afterwards the preferences that refer to accounts, currencies or books are brought into line
 * with the merged data. Nothing here commits or rolls back, so exceptions must reach the code that
 * owns the transaction.
 */
#include "data/sync/sync_delta_apply.h"

#include "core/failure.h"
#include "data/archive/preference_repair.h"
#include "data/archive/snapshot_document.h"
#include "data/archive/snapshot_text.h"
#include "data/db/connection.h"
#include "data/db/preferences.h"
#include "domain/backup/restored_book.h"

#include <array>

namespace zm::sync {

namespace {

// Says how a row key becomes SQL arguments. The integer and text kinds match one column and share
// an IN list; the two composite kinds match two columns and take a statement per key.
enum class KeyKind { integer, text, tagRecord, assetBook };

// The table and column names are inserted into the SQL text, so they come from the constant list
// below and not from a delta. Composite kinds leave keyColumn empty because their statements are
// written out in full.
struct DeleteTarget {
    const char* table;
    const char* keyColumn;
    KeyKind kind;
};

// Children before parents.
constexpr std::array<DeleteTarget, 22> kDeleteOrder = {{
    {"tag_record", "", KeyKind::tagRecord},
    {"money_save_plan_record", "id", KeyKind::integer},
    {"asset_book", "", KeyKind::assetBook},
    {"record", "record_id", KeyKind::text},
    {"budget", "id", KeyKind::integer},
    {"record_period", "id", KeyKind::integer},
    {"installment", "id", KeyKind::integer},
    {"record_template", "id", KeyKind::integer},
    {"remark", "id", KeyKind::integer},
    {"bank_card", "id", KeyKind::integer},
    {"wish", "id", KeyKind::text},
    {"reminder_event", "id", KeyKind::integer},
    {"note", "id", KeyKind::integer},
    {"stat_story", "id", KeyKind::text},
    {"auto_map", "id", KeyKind::integer},
    {"import_platform", "id", KeyKind::integer},
    {"money_save_plan", "id", KeyKind::integer},
    {"tag", "tag_id", KeyKind::text},
    {"record_category", "id", KeyKind::integer},
    {"asset", "id", KeyKind::integer},
    {"account_book", "id", KeyKind::integer},
    {"currency", "code", KeyKind::text},
}};

// The returned reference points into the constant array and stays valid. A name outside the list
// is reported as a programming error, not as corrupt data.
const DeleteTarget& deleteTargetOf(const QString& table)
{
    for (const DeleteTarget& target : kDeleteOrder) {
        if (table == QLatin1String(target.table))
            return target;
    }
    throw std::invalid_argument("Unknown sync table: " + table.toStdString());
}

[[noreturn]] void throwBadKey(const QString& table, const sync::SyncRowKey& key)
{
    // The NUL between the parts of a composite key becomes a bar in the message, so asset 3 in
    // book 5 reads "3|5".
    throw Failure(FailureCode::corruptData,
                  QStringLiteral("同步增量删除键无效：") + table + QStringLiteral("（")
                      + sync::syncRowKeyText(key).replace(QChar(0), QLatin1Char('|')) + QStringLiteral("）"));
}

db::SqlValue simpleKeyValue(const DeleteTarget& target, const QString& table, const sync::SyncRowKey& key)
{
    if (target.kind == KeyKind::integer) {
        // The key must already hold an integer: the text "12" is refused, not converted.
        if (const qint64* number = std::get_if<qint64>(&key))
            return *number;
        throwBadKey(table, key);
    }
    return sync::syncRowKeyText(key);
}

qint64 decimalPart(const QString& table, const sync::SyncRowKey& key, const QString& part)
{
    bool ok = false;
    const qint64 value = part.toLongLong(&ok);
    // Qt's conversion ignores surrounding whitespace, so " 12" would pass as 12. Comparing the
    // part with its trimmed form refuses it.
    if (!ok || part.isEmpty() || part.trimmed() != part)
        throwBadKey(table, key);
    return value;
}

// The upserts of every delta that has some, as a document for the
// validation (tables without upserts absent).
jsontext::Json upsertDocument(const SyncTableDeltas& deltas)
{
    jsontext::Json document = jsontext::Json::object();
    for (const auto& [table, delta] : deltas) {
        if (delta.upserts.empty())
            continue;
        if (!archive::isSnapshotTableName(table))
            throw std::invalid_argument("Unknown sync table: " + table.toStdString());
        jsontext::Json rows = jsontext::Json::array();
        for (const jsontext::Json& row : delta.upserts)
            rows.push_back(row);
        // Assigning by name means that a second entry for the same table would replace the rows of
        // the first, so each table with upserts should occur once in the deltas.
        document[table.toStdString()] = std::move(rows);
    }
    return document;
}

// The merged books, accounts and currencies, validated with the seed
// invariants.
archive::ValidatedDatabaseRows validatedMergedConfiguration(const jsontext::Json& mergedTables)
{
    jsontext::Json document = jsontext::Json::object();
    // These are the tables the repairs after the batch work from. One that is absent from the
    // merge stays absent in the document, leaving the validation to judge it.
    for (const char* table : {"account_book", "asset", "currency"}) {
        if (mergedTables.is_object()) {
            const auto it = mergedTables.find(table);
            if (it != mergedTables.end())
                document[table] = *it;
        }
    }
    return archive::parseAndValidateAll22Tables(document, nullptr, true);
}

template <typename Table, typename Row>
void addUpserts(db::Batch& batch, const std::vector<Row>& rows)
{
    const Table table;
    for (const Row& row : rows)
        batch.upsert(table, row.toCompanion(false));
}

// The call order is the statement order: asset_book follows the books and accounts it links, and
// tag_record follows tags and records. A new table needs a place both here and in kDeleteOrder.
void addAllUpserts(db::Batch& batch, const archive::ValidatedDatabaseRows& rows)
{
    // Parents before children.
    addUpserts<db::AccountBooksTable>(batch, rows.accountBooks);
    addUpserts<db::CurrenciesTable>(batch, rows.currencies);
    addUpserts<db::AssetsTable>(batch, rows.assets);
    addUpserts<db::AssetBooksTable>(batch, rows.assetBooks);
    addUpserts<db::RecordCategoriesTable>(batch, rows.recordCategories);
    addUpserts<db::TagsTable>(batch, rows.tags);
    addUpserts<db::ImportPlatformsTable>(batch, rows.importPlatforms);
    addUpserts<db::RecordPeriodsTable>(batch, rows.recordPeriods);
    addUpserts<db::InstallmentsTable>(batch, rows.installments);
    addUpserts<db::RecordsTable>(batch, rows.records);
    addUpserts<db::TagRecordsTable>(batch, rows.tagRecords);
    addUpserts<db::BudgetsTable>(batch, rows.budgets);
    addUpserts<db::ReminderEventsTable>(batch, rows.reminderEvents);
    addUpserts<db::RecordTemplatesTable>(batch, rows.recordTemplates);
    addUpserts<db::BankCardsTable>(batch, rows.bankCards);
    addUpserts<db::WishesTable>(batch, rows.wishes);
    addUpserts<db::RemarksTable>(batch, rows.remarks);
    addUpserts<db::MoneySavePlansTable>(batch, rows.moneySavePlans);
    addUpserts<db::MoneySavePlanRecordsTable>(batch, rows.moneySavePlanRecords);
    addUpserts<db::StatStoriesTable>(batch, rows.statStories);
    addUpserts<db::AutoMapsTable>(batch, rows.autoMaps);
    addUpserts<db::NotesTable>(batch, rows.notes);
}

// Keeps a current book that the merged books still hold; else stores the
// restore's choice over them.
void resolveCurrentBookInTransaction(db::Connection& c, const std::vector<db::AccountBook>& books)
{
    const std::optional<QString> stored = db::readPreference(c, db::prefs::currentBookId);
    if (stored) {
        bool ok = false;
        const qint64 id = stored->toLongLong(&ok);
        // A stored value that is no number, or names a book the merge removed, falls through to a
        // new choice. With "3" stored and only books 1 and 2 merged, the preference is rewritten.
        if (ok) {
            for (const db::AccountBook& book : books) {
                if (book.id == id)
                    return;
            }
        }
    }
    std::vector<backup::RestoredBook> pairs;
    pairs.reserve(books.size());
    for (const db::AccountBook& book : books)
        pairs.push_back({book.id, book.sort});
    db::writePreference(c, db::prefs::currentBookId, QString::number(backup::resolveRestoredActiveBookId(pairs)));
}

} // namespace

void appendSyncDeltaDeletes(db::Batch& batch, const QString& table, const std::vector<sync::SyncRowKey>& keys)
{
    const DeleteTarget& target = deleteTargetOf(table);
    if (target.kind == KeyKind::tagRecord) {
        for (const sync::SyncRowKey& key : keys) {
            // Both parts of this key stay text, so they are bound as they are. The asset_book keys
            // below must parse as integers first.
            const auto [tagId, recordId] = sync::splitCompositeSyncKey(key);
            batch.add(QStringLiteral("DELETE FROM tag_record WHERE tag_id = ? AND record_id = ?"),
                      db::SqlArgs{tagId, recordId});
        }
        return;
    }
    if (target.kind == KeyKind::assetBook) {
        for (const sync::SyncRowKey& key : keys) {
            const auto [assetPart, bookPart] = sync::splitCompositeSyncKey(key);
            const qint64 assetId = decimalPart(table, key, assetPart);
            const qint64 bookId = decimalPart(table, key, bookPart);
            batch.add(QStringLiteral("DELETE FROM asset_book WHERE asset_id = ? AND book_id = ?"),
                      db::SqlArgs{assetId, bookId});
        }
        return;
    }
    const QString prefix = QStringLiteral("DELETE FROM %1 WHERE %2 IN (")
                               .arg(QLatin1String(target.table), QLatin1String(target.keyColumn));
    // Slicing bounds the number of parameters in a statement: 900 keys give three statements with
    // 400, 400 and 100 marks. An empty list gives no slice, so no statement with an empty IN list
    // arises.
    for (const std::vector<sync::SyncRowKey>& slice : chunkList(keys)) {
        db::SqlArgs args;
        args.reserve(slice.size());
        for (const sync::SyncRowKey& key : slice)
            args.push_back(simpleKeyValue(target, table, key));
        QStringList marks;
        for (size_t i = 0; i < slice.size(); ++i)
            marks.append(QStringLiteral("?"));
        batch.add(prefix + marks.join(QLatin1Char(',')) + QLatin1Char(')'), std::move(args));
    }
}

void applySyncTableDeltasInTransaction(db::Connection& c, const jsontext::Json& mergedTables,
                                       const SyncTableDeltas& tableDeltas)
{
    // These two removals come before the validation, so when a row is refused it is the caller's
    // rollback that restores them.
    c.execute(QStringLiteral("DELETE FROM zm_write_command"));
    db::deletePreference(c, db::prefs::periodicLastCheck);

    // Everything is validated before the first row is written.
    const archive::ValidatedDatabaseRows upserts =
        archive::parseAndValidateAll22Tables(upsertDocument(tableDeltas), nullptr, false);
    const archive::ValidatedDatabaseRows merged = validatedMergedConfiguration(mergedTables);

    db::Batch batch;
    // The outer loop follows kDeleteOrder and not the deltas, so the order in which the merge
    // lists its tables has no effect on the order of the deletes.
    for (const DeleteTarget& target : kDeleteOrder) {
        const QString table = QLatin1String(target.table);
        for (const auto& [name, delta] : tableDeltas) {
            if (name == table && !delta.deleteKeys.empty())
                appendSyncDeltaDeletes(batch, table, delta.deleteKeys);
        }
    }
    // Upserts come after the deletes of every table, so a key that is both deleted and upserted
    // ends up present.
    addAllUpserts(batch, upserts);
    if (!batch.executions().empty())
        c.runBatch(batch);

    // The repairs work from the merged rows, not from the upserts, which hold just the changed
    // ones and would make untouched accounts look missing. They run even when the batch was empty.
    archive::sanitizeDiyDefaultAccountInTransaction(c, merged.assets);
    archive::sanitizeAssetDisplayPrefsInTransaction(c, merged.assets);
    archive::alignOnlineRateCooldownInTransaction(c, merged.currencies);
    resolveCurrentBookInTransaction(c, merged.accountBooks);
}

} // namespace zm::sync
