// The database snapshot document (database.json): the 22 data tables in a
// fixed order, rows by primary key, every column key present in declaration
// order. This file holds its typed form (the table layer's rows), the export
// from the live database, the canonical text writer over the typed rows and
// the strict validation of a decoded document back into typed rows.
#pragma once

#include "core/json_text.h"
#include "data/archive/zip_archive.h"
#include "data/db/tables/schema.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <vector>

namespace zm::db {
class Connection;
}

namespace zm::backup {
class ZorvelManifest;
}

namespace zm::archive {

class SnapshotTables;

// X(member, Descriptor, "table key") for the 22 tables, in document order.
#define ZM_SNAPSHOT_TABLES(X)                                                    \
    X(accountBooks, AccountBooksTable, "account_book")                           \
    X(records, RecordsTable, "record")                                           \
    X(assets, AssetsTable, "asset")                                              \
    X(recordCategories, RecordCategoriesTable, "record_category")                \
    X(budgets, BudgetsTable, "budget")                                           \
    X(tags, TagsTable, "tag")                                                    \
    X(tagRecords, TagRecordsTable, "tag_record")                                 \
    X(installments, InstallmentsTable, "installment")                            \
    X(recordPeriods, RecordPeriodsTable, "record_period")                        \
    X(reminderEvents, ReminderEventsTable, "reminder_event")                     \
    X(recordTemplates, RecordTemplatesTable, "record_template")                  \
    X(bankCards, BankCardsTable, "bank_card")                                    \
    X(wishes, WishesTable, "wish")                                               \
    X(remarks, RemarksTable, "remark")                                           \
    X(moneySavePlans, MoneySavePlansTable, "money_save_plan")                    \
    X(moneySavePlanRecords, MoneySavePlanRecordsTable, "money_save_plan_record") \
    X(assetBooks, AssetBooksTable, "asset_book")                                 \
    X(statStories, StatStoriesTable, "stat_story")                               \
    X(autoMaps, AutoMapsTable, "auto_map")                                       \
    X(importPlatforms, ImportPlatformsTable, "import_platform")                  \
    X(notes, NotesTable, "note")                                                 \
    X(currencies, CurrenciesTable, "currency")

inline constexpr int kSnapshotTableCount = 22;

// The 22 table keys in document order.
const std::array<QString, kSnapshotTableCount>& snapshotTableNames();
// Whether `name` is one of the 22.
bool isSnapshotTableName(const QString& name);

// The document in typed form: one list of rows per table, in document
// order. The export fills it in primary-key order; the validation keeps the
// document's array order.
struct SnapshotRows {
#define ZM_SNAPSHOT_ROWS_MEMBER(member, Descriptor, key) std::vector<db::Descriptor::Row> member;
    ZM_SNAPSHOT_TABLES(ZM_SNAPSHOT_ROWS_MEMBER)
#undef ZM_SNAPSHOT_ROWS_MEMBER

    // Row counts per table, in document order.
    std::array<qint64, kSnapshotTableCount> rowCounts() const;
    // The sum of all row counts.
    qint64 totalRows() const;
    bool operator==(const SnapshotRows&) const = default;
};

// The name the validation result goes by.
using ValidatedDatabaseRows = SnapshotRows;

// Reads the 22 tables, one query after the other, each ordered by its
// primary key (text keys by their UTF-8 bytes). Must run inside the
// caller's transaction so all reads see one state. Reads only the 22 data
// tables (never zm_preference or zm_write_command); storage errors propagate.
SnapshotRows exportAll22Tables(db::Connection& connection);

// The canonical compact JSON text (UTF-8) of the document: all 22 tables,
// every key of every row, money through the money codec.
QByteArray snapshotJsonText(const SnapshotRows& rows);

// The document as an archive takes it, written while the tables are read:
// the entry database.json with its bytes (exactly snapshotJsonText of what
// exportAll22Tables reads) already deflated for the ZIP writer, their
// SHA-256, the row counts and the image paths the rows name.
struct ExportedSnapshot {
    ZipEntry database;
    // Lower-case hex SHA-256 of database.bytes().
    QString databaseSha256;
    std::array<qint64, kSnapshotTableCount> rowCounts{};
    // extractReferencedAttachmentArchivePathsFromTables of the rows.
    QStringList referencedPaths;

    // The document's text.
    const QByteArray& text() const { return database.bytes(); }
    qint64 totalRows() const;
};

// Reads the 22 tables as exportAll22Tables does (inside the caller's
// transaction, on the caller's connection) and writes their text on a
// thread of its own while the next tables are read; the text goes to the
// ZIP writer's threads piece by piece as it grows. Fails like
// exportAll22Tables and like the writer (validation "金额超出可存储范围" for
// an amount out of range); nothing is left running when it fails.
ExportedSnapshot exportSnapshotForArchive(db::Connection& connection);
// The same export without the text: database.json as its size and the
// deflated data the export made while it wrote it, its digest, the row
// counts and the referenced images.
struct ExportedDocument {
    DeflatedZipEntry database;
    // Lower-case hex SHA-256 of the document's text.
    QString databaseSha256;
    std::array<qint64, kSnapshotTableCount> rowCounts{};
    QStringList referencedPaths;

    qint64 totalRows() const;
};

// Exports as exportSnapshotForArchive does, but each piece of the text is
// dropped once it is deflated and hashed, so the text is never held whole;
// every byte of it also goes into `alsoHash` when there is one (after what
// the caller put there). Fails like exportSnapshotForArchive.
ExportedDocument exportDocumentForArchive(db::Connection& connection,
                                          std::shared_ptr<crypto::Sha256> alsoHash = nullptr);
// The same document of rows already read: their text (snapshotJsonText)
// deflated and hashed piece by piece, never held whole. Fails like the
// writer (validation "金额超出可存储范围" for an amount out of range).
ExportedDocument documentOfRowsForArchive(const SnapshotRows& rows);
// The document of the rows as a JSON value (the in-memory document form).
jsontext::Json snapshotJson(const SnapshotRows& rows);

// Turns a decoded document into typed rows: tables in document order,
// rows in array order, columns in key order; defaults filled, unknown keys
// ignored. With a manifest, each table's row count must equal its
// table_counts entry. With `requireSeedInvariants`, at least one book and a
// currency whose trimmed, upper-cased code is "CNY" are required. The first
// problem fails with corruptData and a message naming table and column.
ValidatedDatabaseRows parseAndValidateAll22Tables(const jsontext::Json& document,
                                                  const backup::ZorvelManifest* manifest,
                                                  bool requireSeedInvariants = true);
// The same over an indexed snapshot text (snapshot_text.h): the same rows
// and the same failures, one row decoded at a time.
ValidatedDatabaseRows parseAndValidateAll22Tables(const SnapshotTables& tables, const backup::ZorvelManifest* manifest,
                                                  bool requireSeedInvariants = true);

} // namespace zm::archive
