/*
 * Pins down the JSON document that carries the 22 snapshot tables: its key order, its exact bytes,
 * and the values it accepts when read back. The export tests fill a database, read all rows, write
 * them as one text and use that text as the reference for the streamed export, the export that
 * keeps no text, and the archives packed from each. Other tests send the text back through
 * validation and, in one case, into a second database. The validation tests need no database: they
 * start from a small valid document, spoil one part of it, and compare the failure code and the
 * full message.
 */
#include "data/archive/snapshot_document.h"

#include "core/canonical_json.h"
#include "core/sha256.h"
#include "data/archive/restore_tables.h"
#include "data/archive/snapshot_text.h"
#include "data/archive/zorvel_archive.h"
#include "domain/backup/zorvel_manifest.h"
#include "data/db/connection.h"
#include "data/db/database.h"
#include "data/ledger/ledger_generator.h"
#include "domain/backup/snapshot_values.h"
#include "domain/sync/sync_digest.h"
#include "support/failure_expect.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFileInfo>

namespace zm::backup {
namespace {

using jsontext::Json;

// A seeded database file of one test.
struct SnapshotDb {
    // Declared before database because the file path is built from it, and because members are
    // destroyed in reverse order: the folder has to outlive the connection that uses the file.
    test::TempDir dir;
    std::shared_ptr<db::AppDatabase> database = db::openDatabaseFile(dir.file(QStringLiteral("snapshot.sqlite")));
    // The destructor body runs before the members go, so the database is closed while its folder
    // still exists.
    ~SnapshotDb() { test::await(database->close()); }

    template <typename F>
    void write(F body)
    {
        // Waits until the write is done, which is what lets a body capture the test's locals by
        // reference. The body itself is copied into the inner lambda, and whatever it returns is
        // dropped.
        test::await(database->write([body](db::Connection& c) {
            body(c);
            return 0;
        }));
    }
    // Each call reads the tables afresh, so two calls can be compared to show that the export is
    // repeatable.
    archive::SnapshotRows exportRows()
    {
        return test::await(database->read([](db::Connection& c) { return archive::exportAll22Tables(c); }));
    }
    // Reads the same tables as exportRows, but through the export the archive uses; its text()
    // must equal the text written from those rows.
    archive::ExportedSnapshot exportStreamed()
    {
        return test::await(database->read([](db::Connection& c) { return archive::exportSnapshotForArchive(c); }));
    }
};

// Sets just five columns and leaves the rest to their defaults. The exported row for "B" further
// down shows what these are, for example sub_type -1, remark "" and installment null.
db::RecordsCompanion recordRow(const QString& id, qint64 money)
{
    return db::RecordsCompanion{.recordId = id, .type = 0, .moneyMinor = money, .recordTime = 5, .accountBookId = 1};
}

TEST(SnapshotDocumentTest, TablesAndKeysFollowTheDocumentLayout)
{
    // Written out by hand instead of being taken from the table descriptors, so that a changed
    // descriptor fails here. The order of the tables and of the words in each string is part of
    // the check, since the document's bytes, and with them its hash, depend on it.
    const std::vector<std::pair<QString, QString>> layout{
        {"account_book", "id type name cover sort status start_day create_date display_way extra_info"},
        {"record",
         "record_id type sub_type money_minor remark record_time record_cat_id asset_id from_asset_id to_asset_id account_book_id exclude_budget exclude_ex_in platform_id period_id installment images rel_info discount_minor extra_info create_date"},
        {"asset",
         "id name balance_minor type sub_type create_date sort icon remark init_money_minor is_default is_effective_asset used_times color status extra_info loan_info credit_info fixed_deposit_info group_name currency"},
        {"record_category",
         "id name icon type sort parent_cat_id color_fill platform_id account_book_id is_hide extra_info"},
        {"budget", "id budget_type record_cat_id amount_minor book_id section sort create_date remark extra_info"},
        {"tag", "tag_id name sort hidden parent_tag_id parent color extra_info"},
        {"tag_record", "tag_id record_id"},
        {"installment",
         "id name cat_id principal_minor periods charge_minor charge_way remainder_in cal_way start_date asset_id next_period next_period_date credited book_id exclude_budget exclude_ex_in create_date tags images exi"},
        {"record_period",
         "id record_type money_minor fee_minor remark cat_id asset_id asset_id2 book_id images state time exclude_budget exclude_ex_in period_type period_type_date period_start_date period_end_date frequency last_add_date period_add_times create_time tags exi"},
        {"reminder_event", "id reminder_time reminder_tip"},
        {"record_template",
         "id type remark money_minor fee_minor record_cat_id asset_id asset_id2 sort auto_save book_id exclude_budget exclude_ex_in create_date tags exi"},
        {"bank_card", "id card_type card_name card_no card_owner remark card_color sort create_date card_asset_id"},
        {"wish", "id content value_minor create_date is_realized realized_date sort icon target_date"},
        {"remark", "id content record_cat_id used_times"},
        {"money_save_plan",
         "id name remark plan_type cycle_type start_date end_date plan_money_minor saved_money_minor auto_plan from_asset_id to_asset_id book_id start_money_minor incremental_minor status create_date sort next_save_date bbz_daily_times icon extra_info"},
        {"money_save_plan_record",
         "id plan_id remark from_asset_id to_asset_id record_date record_money_minor record_id"},
        {"asset_book", "asset_id book_id"},
        {"stat_story", "id story book_id sdate edate dsection"},
        {"auto_map", "id key map_info draft"},
        {"import_platform", "id platform import_record_count import_category_count import_time hidden file_name"},
        {"note", "id title content create_time update_time trash_time"},
        {"currency", "code name symbol type rate_to_anchor anchor_code rate_refresh_time icon enable"},
    };
    const Json document = archive::snapshotJson(archive::SnapshotRows{});
    // Has to be an ASSERT: the loop below indexes layout by the document's position, and a
    // document with more tables would read past its end.
    ASSERT_EQ(document.size(), layout.size());
    int i = 0;
    // Json iterates in insertion order, not alphabetically, which is why a position in the
    // document can be matched to a position in layout.
    for (auto it = document.begin(); it != document.end(); ++it, ++i)
        EXPECT_EQ(QString::fromStdString(it.key()), layout[size_t(i)].first);

    // Every key of every table, in order, from one row of each table.
    archive::SnapshotRows one;
// ZM_SNAPSHOT_TABLES expands this macro once per table. Just the member name is used, to append
// one default row; an empty table would be written as [] and show no keys at all.
#define ZM_TEST_ONE_ROW(member, Descriptor, key) one.member.emplace_back();
    ZM_SNAPSHOT_TABLES(ZM_TEST_ONE_ROW)
#undef ZM_TEST_ONE_ROW
    const Json full = Json::parse(archive::snapshotJsonText(one).toStdString());
    int keyCount = 0;
    for (const auto& [table, keys] : layout) {
        QStringList got;
        for (auto it = full[table.toStdString()][0].begin(); it != full[table.toStdString()][0].end(); ++it)
            got << QString::fromStdString(it.key());
        EXPECT_EQ(got.join(QLatin1Char(' ')), keys) << table.toStdString();
        keyCount += int(got.size());
    }
    // The sum over all 22 lists, for instance 10 for account_book, 21 for record and 2 for
    // tag_record. Adding or removing a column means changing both its list and this number.
    EXPECT_EQ(keyCount, 234);

    const QByteArray empty = archive::snapshotJsonText(archive::SnapshotRows{});
    // The size follows from the layout: 221 letters and underscores of table names, 5 more bytes
    // per table for the quotes, colon and [] (110), 21 commas and 2 braces make 354, so there is
    // no whitespace.
    EXPECT_EQ(empty.size(), 354);
    // The size alone would miss two tables that changed places; the hash fixes every byte.
    EXPECT_EQ(sha256Hex(empty), QStringLiteral("61a7646790abec27e1399c99fafce4a5e122cc67e13a884f7f2ccbdcc19341c1"));
}

TEST(SnapshotDocumentTest, ExportOrdersRowsByKeyAndEncodesMoney)
{
    SnapshotDb s;
    s.write([](db::Connection& c) {
        // This is 2^53, one more than the largest integer JavaScript holds safely, so it is the
        // first positive amount that has to be written as a string.
        auto big = recordRow(QStringLiteral("a"), 9007199254740992LL);
        // The smallest int64. Its magnitude doesn't fit in a qint64, so code that negates it to
        // print the digits would overflow.
        big.discountMinor = BigInt(std::numeric_limits<qint64>::min());
        c.insert(db::RecordsTable(), big);
        c.insert(db::RecordsTable(), recordRow(QStringLiteral("b"), -9007199254740992LL));
        auto safe = recordRow(QStringLiteral("B"), 9007199254740991LL);
        // The column holds JSON text of its own, so its quotes have to come out escaped inside the
        // document's string.
        safe.images = QStringLiteral("[\"img_1.jpg\"]");
        c.insert(db::RecordsTable(), safe);
        // Inserted in the reverse of key order, so the sorted result can't come from the order of
        // insertion.
        for (const auto& [tag, record] :
             std::vector<std::pair<QString, QString>>{{"t2", "r1"}, {"t1", "r2"}, {"t1", "r1"}})
            c.insert(db::TagRecordsTable(), db::TagRecordsCompanion{.tagId = tag, .recordId = record});
        for (const auto& [asset, book] : std::vector<std::pair<qint64, qint64>>{{2, 1}, {1, 3}, {1, 2}})
            c.insert(db::AssetBooksTable(), db::AssetBooksCompanion{.assetId = asset, .bookId = book});
    });
    const archive::SnapshotRows rows = s.exportRows();
    ASSERT_EQ(rows.records.size(), 3u);
    // The order goes by character code, not by alphabet: "B" (0x42) comes before "a" (0x61),
    // although the rows went in as a, b, B.
    EXPECT_EQ(rows.records[0].recordId, QStringLiteral("B"));
    EXPECT_EQ(rows.records[1].recordId, QStringLiteral("a"));
    EXPECT_EQ(rows.records[2].recordId, QStringLiteral("b"));
    ASSERT_EQ(rows.tagRecords.size(), 3u);
    // A table keyed by two columns is sorted by the first and then the second: (t1,r1), (t1,r2),
    // (t2,r1).
    EXPECT_EQ(rows.tagRecords[0], (db::TagRecord{QStringLiteral("t1"), QStringLiteral("r1")}));
    EXPECT_EQ(rows.tagRecords[1], (db::TagRecord{QStringLiteral("t1"), QStringLiteral("r2")}));
    ASSERT_EQ(rows.assetBooks.size(), 3u);
    // The same rule with numbers gives (1,2), (1,3), (2,1) from the insertion order (2,1), (1,3),
    // (1,2).
    EXPECT_EQ(rows.assetBooks[0], (db::AssetBook{1, 2}));
    EXPECT_EQ(rows.assetBooks[2], (db::AssetBook{2, 1}));
    EXPECT_FALSE(rows.accountBooks.empty()); // the seed
    EXPECT_FALSE(rows.currencies.empty());

    const QByteArray text = archive::snapshotJsonText(rows);
    // One complete row fixes what single values can't show: the key order, the missing whitespace,
    // false for booleans instead of 0, and null for columns left unset. Its amount, 2^53 - 1, is
    // the largest still written as a plain number.
    EXPECT_TRUE(text.contains(
        "{\"record_id\":\"B\",\"type\":0,\"sub_type\":-1,\"money_minor\":9007199254740991,\"remark\":\"\","
        "\"record_time\":5,\"record_cat_id\":-1,\"asset_id\":-1,\"from_asset_id\":-1,\"to_asset_id\":-1,"
        "\"account_book_id\":1,\"exclude_budget\":false,\"exclude_ex_in\":false,\"platform_id\":-1,\"period_id\":-1,"
        "\"installment\":null,\"images\":\"[\\\"img_1.jpg\\\"]\",\"rel_info\":null,\"discount_minor\":null,"
        "\"extra_info\":null,\"create_date\":null}"))
        << text.left(2000).toStdString();
    // Amounts beyond 2^53 - 1 in either direction are quoted, because a reader that keeps numbers
    // as doubles would round them.
    EXPECT_TRUE(text.contains("\"money_minor\":\"9007199254740992\""));
    EXPECT_TRUE(text.contains("\"money_minor\":\"-9007199254740992\""));
    EXPECT_TRUE(text.contains("\"discount_minor\":\"-9223372036854775808\""));
    // The application's own tables and the command_id column must stay out of the document, which
    // carries user data alone.
    EXPECT_FALSE(text.contains("zm_preference"));
    EXPECT_FALSE(text.contains("zm_write_command"));
    EXPECT_FALSE(text.contains("command_id"));
    EXPECT_EQ(archive::snapshotJsonText(s.exportRows()), text);
    EXPECT_EQ(s.exportStreamed().text(), text);

    // The text read back validates to the same rows and is written again
    // byte for byte, also through the JSON form.
    const Json parsed = Json::parse(text.toStdString());
    // The null manifest skips the comparison of row counts; the values of each row are still
    // checked.
    EXPECT_EQ(archive::parseAndValidateAll22Tables(parsed, nullptr), rows);
    EXPECT_EQ(jsontext::canonicalJson(parsed), text);
    EXPECT_EQ(jsontext::canonicalJson(archive::snapshotJson(rows)), text);
}

TEST(SnapshotDocumentTest, StreamedExportGivesTheArchiveOfTheWholeBufferPath)
{
    // A generated ledger whose text spans several 4 MiB pieces, with images
    // named by records, periodic rules and instalments (one name twice).
    test::TempDir dir;
    const QString file = dir.file(QStringLiteral("generated.sqlite"));
    // The number of records is what pushes the text over the 8 MiB demanded below. With a much
    // smaller ledger the streamed export would fit in a single piece and the joins between pieces
    // would go untested.
    ledger::generateLedgerFile(file, ledger::LedgerGeneratorOptions{.records = 24000, .years = 3, .plans = true});
    std::shared_ptr<db::AppDatabase> database = db::openDatabaseFile(file);
    test::await(database->write([](db::Connection& c) {
        auto withImage = recordRow(QStringLiteral("zz-image"), 100);
        // The images column comes in several spellings, and the export has to find the names in
        // each: a JSON array here, a bare name in the next row, a comma list in record_period.
        withImage.images = QStringLiteral("[\"b.jpg\",\"a.jpg\"]");
        c.insert(db::RecordsTable(), withImage);
        auto first = recordRow(QStringLiteral("00-image"), 100);
        first.images = QStringLiteral("c.jpg");
        c.insert(db::RecordsTable(), first);
        // The generated ids aren't known here, so one row is picked by its rowid. If the table
        // were empty the update would change nothing, and the later check for d.jpg would fail.
        c.execute(QStringLiteral("UPDATE record_period SET images = 'a.jpg,d.jpg' WHERE rowid = "
                                 "(SELECT max(rowid) FROM record_period)"));
        c.execute(QStringLiteral("UPDATE installment SET images = '[\"e.jpg\"]' WHERE rowid = "
                                 "(SELECT min(rowid) FROM installment)"));
        return 0;
    }));
    // Both exports run before the database is closed and with no write between them, so they see
    // the same rows.
    const archive::SnapshotRows rows =
        test::await(database->read([](db::Connection& c) { return archive::exportAll22Tables(c); }));
    const archive::ExportedSnapshot streamed =
        test::await(database->read([](db::Connection& c) { return archive::exportSnapshotForArchive(c); }));
    test::await(database->close());

    const QByteArray text = archive::snapshotJsonText(rows);
    // Two full pieces of 4 MiB are 8 MiB, so a longer text needs at least a third and crosses a
    // piece boundary more than once.
    EXPECT_GT(text.size(), qsizetype(8) << 20);
    EXPECT_EQ(streamed.text(), text);
    // The streamed export computes its hash on its own; it has to equal the hash of the complete
    // text.
    EXPECT_EQ(streamed.databaseSha256, sha256Hex(text));
    EXPECT_EQ(streamed.rowCounts, rows.rowCounts());
    EXPECT_EQ(streamed.totalRows(), rows.totalRows());
    const QStringList paths = archive::extractReferencedAttachmentArchivePathsFromTables(rows);
    // Compared as lists, so order and repeats count too: a.jpg is named by a record and by a
    // periodic rule, and both ways have to treat the second mention alike.
    EXPECT_EQ(streamed.referencedPaths, paths);
    // These two names occur in record_period and installment alone, so finding them shows that not
    // just the record table is searched. It also guards against both lists being equally
    // incomplete.
    EXPECT_TRUE(paths.contains(QStringLiteral("attachments/d.jpg"))
                && paths.contains(QStringLiteral("attachments/e.jpg")))
        << paths.join(QLatin1Char(' ')).toStdString();

    // Bytes are given for a.jpg alone although the rows name four more pictures; packing has to
    // work without them.
    const archive::AttachmentBytes images{{QStringLiteral("a.jpg"), QByteArray("jpeg bytes")}};
    const QByteArray whole = archive::packZorvelArchive(1709622489500, true, rows, images).bytes;
    // The first two arguments must match those of the call above: with them equal, a difference in
    // the bytes can only come from the streamed snapshot.
    EXPECT_EQ(archive::packZorvelArchive(1709622489500, true, streamed, images).bytes, whole);
    // Stands for a picture whose digest is known but whose bytes aren't packed. The value is 64
    // characters long, the length of a SHA-256 in hex.
    const archive::AttachmentDigests remote{{QStringLiteral("a.jpg"), QString(64, QLatin1Char('a'))}};
    EXPECT_EQ(archive::packZorvelArchive(1, false, streamed, {}, remote).bytes,
              archive::packZorvelArchive(1, false, rows, {}, remote).bytes);
    EXPECT_EQ(archive::unpackAndVerifyZorvelArchive(whole).manifest.totalRows(), rows.totalRows());
}

TEST(SnapshotDocumentTest, ExportWithoutTheTextPacksIntoADeviceTheArchiveOfTheWholeBufferPath)
{
    // A text of several pieces and images of more than one batch: the
    // archive packed from the text-less export and the image files is the
    // one the rows and the image bytes give, and the digest taken during the
    // export is the canonical one.
    test::TempDir dir;
    const QString file = dir.file(QStringLiteral("generated.sqlite"));
    ledger::generateLedgerFile(file, ledger::LedgerGeneratorOptions{.records = 24000, .years = 3, .plans = true});
    std::shared_ptr<db::AppDatabase> database = db::openDatabaseFile(file);
    const archive::SnapshotRows rows =
        test::await(database->read([](db::Connection& c) { return archive::exportAll22Tables(c); }));
    // Shared so that the read's lambda holds its own reference while the export feeds the digest,
    // and the test can finish it afterwards.
    auto digest = std::make_shared<crypto::Sha256>();
    // The order is fixed: start the digest, let the export feed it the document, then finish it
    // with the attachments text. Each step adds to the same running hash.
    sync::startSyncDigest(*digest);
    const archive::ExportedDocument document = test::await(
        database->read([digest](db::Connection& c) { return archive::exportDocumentForArchive(c, digest); }));
    test::await(database->close());

    const QByteArray text = archive::snapshotJsonText(rows);
    // The exported document offers no text to compare, so its size and hash stand in for the
    // bytes.
    EXPECT_EQ(document.database.size, text.size());
    EXPECT_EQ(document.databaseSha256, sha256Hex(text));
    EXPECT_EQ(document.rowCounts, rows.rowCounts());
    EXPECT_EQ(document.referencedPaths, archive::extractReferencedAttachmentArchivePathsFromTables(rows));
    const QByteArray attachmentsText = sync::canonicalSyncAttachmentsText({});
    // Hashing piece by piece during the export has to give the digest that the two complete texts
    // give.
    EXPECT_EQ(sync::finishSyncDigest(*digest, attachmentsText),
              sync::syncDigestOfCanonicalTexts(text, attachmentsText));

    archive::AttachmentBytes images;
    std::vector<archive::AttachmentFile> files;
    // The sizes cover a picture of 9 MiB (9437184 bytes), one of ten bytes and an empty one in a
    // subfolder. b.jpg is deliberately listed before a.jpg.
    for (const auto& [name, size] :
         {std::pair{QStringLiteral("b.jpg"), qsizetype(9) << 20}, std::pair{QStringLiteral("a.jpg"), qsizetype(10)},
          std::pair{QStringLiteral("sub/c.jpg"), qsizetype(0)}}) {
        // The buffer starts without defined contents; the loop right after it sets every byte.
        QByteArray bytes(size, Qt::Uninitialized);
        // A repeatable pattern without long runs of one value, so a lost, repeated or swapped
        // block changes the bytes. For i = 1, 2654435761 >> 13 is 324027, whose low byte is 187.
        for (qsizetype i = 0; i < size; ++i)
            bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
        const QString path = dir.file(QStringLiteral("images/") + name);
        // Needed before the write, since neither images/ nor images/sub/ exists yet.
        QDir().mkpath(QFileInfo(path).absolutePath());
        ASSERT_TRUE(test::writeFile(path, bytes));
        // The same name and bytes go into both inputs: in memory for the whole-buffer path, as a
        // path on disk for the device path.
        images.insert(QStringLiteral("attachments/") + name, bytes);
        files.push_back(archive::AttachmentFile{QStringLiteral("attachments/") + name, path});
    }
    // Packs the exported document into a memory buffer and returns the bytes with the manifest.
    // The file list is taken by value because it is moved into the call, so files can be used
    // again afterwards.
    const auto packInto = [&](bool include, std::vector<archive::AttachmentFile> given,
                              const archive::AttachmentDigests& remote) {
        // Declared before the QBuffer, which writes straight into it and must not outlive it.
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        const ZorvelManifest manifest =
            archive::packZorvelArchiveInto(buffer, 1709622489500, include, document, std::move(given), remote);
        return std::pair{bytes, manifest};
    };
    const archive::PackedZorvelBackup whole = archive::packZorvelArchive(1709622489500, true, rows, images);
    const auto [bytes, manifest] = packInto(true, files, {});
    EXPECT_EQ(bytes, whole.bytes);
    EXPECT_EQ(manifest.filesChecksum, whole.manifest.filesChecksum);
    const archive::AttachmentDigests remote{{QStringLiteral("a.jpg"), QString(64, QLatin1Char('a'))}};
    // With include false the given files must leave no trace: the result equals an archive packed
    // from no pictures and the remote digest alone.
    EXPECT_EQ(packInto(false, files, remote).first,
              archive::packZorvelArchive(1709622489500, false, rows, {}, remote).bytes);
    // Three, so the empty picture is kept as an entry and not skipped.
    EXPECT_EQ(archive::unpackAndVerifyZorvelArchive(bytes).attachments.size(), 3u);

    // A path that was never written: a picture that can't be read has to fail the whole packing
    // instead of being left out silently.
    files.push_back(
        archive::AttachmentFile{QStringLiteral("attachments/gone.jpg"), dir.file(QStringLiteral("images/gone.jpg"))});
    EXPECT_FAILURE(packInto(true, files, {}), storageUnavailable, "无法读取本地图片附件");
    // Replaces the missing file with one that exists, so the name alone is at fault. "a.jpg" is
    // completed to attachments/a.jpg, which the list already holds, and the message shows the
    // completed form.
    files.back() = archive::AttachmentFile{QStringLiteral("a.jpg"), files[1].filePath};
    EXPECT_FAILURE(packInto(true, files, {}), validation, "重复的附件路径：attachments/a.jpg");
}

// A text holding half of a surrogate pair (SQLite alone would pair it with
// the character after it) is stored, exported, escaped, read back and
// stored again unchanged: backup and restore agree on it.
TEST(SnapshotDocumentTest, TextsWithLoneSurrogatesSurviveTheDatabaseAndTheDocument)
{
    // The cases are a high half before a plain letter, a low half at the very end, and two high
    // halves before a real pair. In the third, the emoji starts with a high half itself, so a
    // codec must not join the lone 0xdbff with it.
    const std::vector<QString> remarks{
        QStringLiteral("ab") + QChar(0xd800) + QStringLiteral("cd"),
        QStringLiteral("x") + QChar(0xdc00),
        QString(QChar(0xdbff)) + QChar(0xdbff) + QString::fromUcs4(U"\U0001F600"),
        QStringLiteral("午餐"),
        // A NUL is kept exactly, at the start as in the middle.
        QString(QChar(0)) + QStringLiteral("x") + QChar(0) + QStringLiteral("y"),
    };
    SnapshotDb source;
    source.write([&](db::Connection& c) {
        for (size_t i = 0; i < remarks.size(); ++i) {
            const QString& remark = remarks[i];
            // Records are exported in the order of their text ids, and r0 to r4 keep the order of
            // the list. From ten entries on, r10 would sort before r2 and the comparison by index
            // would break.
            auto row = recordRow(QStringLiteral("r%1").arg(i), 1);
            row.remark = remark;
            c.insert(db::RecordsTable(), row);
            c.insert(db::RemarksTable(), db::RemarksCompanion{.content = remark, .recordCatId = -1});
        }
    });
    const archive::SnapshotRows rows = source.exportRows();
    ASSERT_EQ(rows.records.size(), remarks.size());
    for (size_t i = 0; i < remarks.size(); ++i) {
        // The comparison by index also relies on the seed adding no rows to record or remark.
        EXPECT_EQ(rows.records[i].remark, remarks[i]) << i;
        EXPECT_EQ(rows.remarks[i].content, remarks[i]) << i;
    }
    const QByteArray text = archive::snapshotJsonText(rows);
    EXPECT_TRUE(text.contains("\"content\":\"ab\\ud800cd\"")) << text.toStdString();
    EXPECT_TRUE(text.contains("\"content\":\"x\\udc00\""));
    EXPECT_TRUE(text.contains("\"content\":\"\\u0000x\\u0000y\""));
    // The JSON form the merge works on writes the same bytes.
    EXPECT_EQ(jsontext::canonicalJson(archive::snapshotJson(rows)), text);

    const archive::SnapshotRows read =
        archive::parseAndValidateAll22Tables(archive::SnapshotTables::index(text), nullptr);
    EXPECT_EQ(read, rows);

    SnapshotDb target;
    // Sharing the rows means that copying the lambda copies a pointer and not all the tables, and
    // keeps them alive for as long as the write needs them.
    const auto shared = std::make_shared<const archive::SnapshotRows>(read);
    target.write([shared](db::Connection& c) {
        // The target is seeded on opening. Unless it is cleared first, the seed rows would collide
        // with the restored keys or turn up as extra rows in the export.
        archive::clearAll22TablesInTransaction(c);
        archive::insertAll22TablesInTransaction(c, *shared);
    });
    EXPECT_EQ(archive::snapshotJsonText(target.exportRows()), text);
}

// Covers both directions of the money codec at its limits, and the lenient integer parser. Outside
// ±(2^53 - 1) amounts turn into strings; outside int64 they are refused.
TEST(SnapshotDocumentTest, MoneyCodec)
{
    EXPECT_EQ(encodeMinorJson(BigInt(9007199254740991LL)), Json(9007199254740991LL));
    EXPECT_EQ(encodeMinorJson(BigInt(-9007199254740991LL)), Json(-9007199254740991LL));
    EXPECT_EQ(encodeMinorJson(BigInt(9007199254740992LL)), Json("9007199254740992"));
    EXPECT_EQ(encodeMinorJson(BigInt(0)), Json(0));
    EXPECT_EQ(maxSafeJsInteger(), BigInt(9007199254740991LL));
    // 2^63, one more than int64 holds. Encoding reports it as invalid input, while decoding
    // reports a damaged document and names the field it was given.
    EXPECT_FAILURE(encodeMinorJson(BigInt("9223372036854775808")), validation, "金额超出可存储范围");
    EXPECT_FAILURE(decodeMinorJson(BigInt("9223372036854775808"), QStringLiteral("x.y")), corruptData,
                   "字段 x.y 超出 int64 整数分范围");

    struct Case {
        QString text;
        std::optional<qint64> want;
    };
    // Decimal and hex differ at the top: sixteen F digits are read as 64 bits and give -1, whereas
    // the decimal 2^63 is refused and doesn't wrap. A leading zero doesn't mean octal, so "012" is
    // 12. Spaces around a number are allowed, but spaces alone, a bare "0x", fractions and
    // exponents are not.
    const std::vector<Case> lenient{
        {"42", 42},
        {" 42 ", 42},
        {"0x2A", 42},
        {"0X2a", 42},
        {"-0x2A", -42},
        {"+7", 7},
        {"012", 12},
        {"0xFFFFFFFFFFFFFFFF", -1},
        {"9223372036854775807", 9223372036854775807LL},
        {"-9223372036854775808", std::numeric_limits<qint64>::min()},
        {"9223372036854775808", std::nullopt},
        {"0x1FFFFFFFFFFFFFFFF", std::nullopt},
        {"4.2", std::nullopt},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"0x", std::nullopt},
        {"1e3", std::nullopt},
        {"--1", std::nullopt},
    };
    for (const Case& c : lenient)
        EXPECT_EQ(parseLenientInteger(c.text), c.want) << c.text.toStdString();
}

// ---- validation -----------------------------------------------------------------------

Json baseDocument()
{
    // Holds little more than a restore demands: an account book and the CNY currency for the seed
    // checks, and one record to spoil. Tables left out count as empty, and columns left out take
    // their defaults.
    return Json::parse(R"({
        "account_book": [{"id": 1, "name": "日常", "create_date": 0}],
        "record": [{"record_id": "r", "type": 0, "money_minor": 1, "record_time": 0, "account_book_id": 1}],
        "currency": [{"code": "CNY", "name": "人民币", "symbol": "¥", "rate_to_anchor": "1", "anchor_code": "CNY"}]
    })");
}

// Each case changes one value of an otherwise valid document, so the failure can only come from
// that value. The full message is compared because it carries the table and column names.
TEST(SnapshotValidationTest, ValueRules)
{
    struct Case {
        const char* table;
        const char* column;
        Json value; // discarded: the key is removed
        const char* message; // null: accepted
    };
    // A marker of its own, since null is itself a value under test and the two aren't the same: a
    // null remark is accepted, for example, while a missing record_id is refused.
    const Json absent = Json(Json::value_t::discarded);
    // Ids and money follow different rules. Ids go through the lenient parser, so "0x2A" and " 42
    // " pass; money strings may hold just a minus and digits without leading zeros. Floats are
    // refused even when whole, like 42.0. The values ending in a newline catch a pattern anchored
    // with $, which would match just before it.
    const std::vector<Case> cases{
        {"account_book", "id", 42, nullptr},
        {"account_book", "id", "42", nullptr},
        {"account_book", "id", " 42 ", nullptr},
        {"account_book", "id", "0x2A", nullptr},
        {"account_book", "id", "4.2", "表 account_book 缺少有效的整数字段 id"},
        {"account_book", "id", 42.5, "表 account_book 缺少有效的整数字段 id"},
        {"account_book", "id", 42.0, "表 account_book 缺少有效的整数字段 id"},
        {"account_book", "id", nullptr, "表 account_book 缺少有效的整数字段 id"},
        {"account_book", "id", absent, "表 account_book 缺少有效的整数字段 id"},
        {"account_book", "id", true, "表 account_book 缺少有效的整数字段 id"},
        {"account_book", "id", Json::parse("9223372036854775808"), "表 account_book 缺少有效的整数字段 id"},
        {"record", "exclude_budget", 1, nullptr},
        {"record", "exclude_budget", 0, nullptr},
        {"record", "exclude_budget", "true", "表 record 布尔字段 exclude_budget 类型损坏"},
        {"record", "exclude_budget", 2, "表 record 布尔字段 exclude_budget 类型损坏"},
        {"record", "money_minor", "12", nullptr},
        {"record", "money_minor", "-0", nullptr},
        {"record", "money_minor", "-9223372036854775808", nullptr},
        {"record", "money_minor", "012", "字段 record.money_minor 必须为整数分字符串，拒绝小数或非法字符"},
        {"record", "money_minor", "+12", "字段 record.money_minor 必须为整数分字符串，拒绝小数或非法字符"},
        {"record", "money_minor", " 12", "字段 record.money_minor 必须为整数分字符串，拒绝小数或非法字符"},
        {"record", "money_minor", "1.5", "字段 record.money_minor 必须为整数分字符串，拒绝小数或非法字符"},
        {"record", "money_minor", "12\n", "字段 record.money_minor 必须为整数分字符串，拒绝小数或非法字符"},
        {"record", "money_minor", "-\n", "字段 record.money_minor 必须为整数分字符串，拒绝小数或非法字符"},
        {"record", "money_minor", 12.0, "字段 record.money_minor 必须为整数分，禁止浮点数或空值"},
        {"record", "money_minor", nullptr, "字段 record.money_minor 必须为整数分，禁止浮点数或空值"},
        {"record", "money_minor", absent, "字段 record.money_minor 必须为整数分，禁止浮点数或空值"},
        {"record", "money_minor", "9223372036854775808", "字段 record.money_minor 超出 int64 整数分范围"},
        {"record", "remark", nullptr, nullptr},
        {"record", "remark", 5, "表 record 缺少有效的文本字段 remark"},
        {"record", "record_id", absent, "表 record 缺少有效的文本字段 record_id"},
        {"record", "extra_info", 5, "表 record 文本字段 extra_info 类型损坏"},
        {"record", "extra_info", Json::object(), "表 record 文本字段 extra_info 类型损坏"},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so that the changes don't add up.
        Json doc = baseDocument();
        // Row 0 exists for each table the cases name; a case for a table that the base document
        // lacks needs a row added there first.
        Json& row = doc[c.table][0];
        if (c.value.is_discarded())
            row.erase(c.column);
        else
            row[c.column] = c.value;
        // Names the case when a check fails. The marker gets a text of its own because it stands
        // for no JSON value.
        const QString label = QString::fromUtf8(c.table) + QLatin1Char('.') + QString::fromUtf8(c.column)
            + QLatin1Char('=')
            + QString::fromStdString(c.value.is_discarded() ? std::string("<absent>") : c.value.dump());
        if (!c.message) {
            EXPECT_NO_THROW(archive::parseAndValidateAll22Tables(doc, nullptr)) << label.toStdString();
            continue;
        }
        // failureOf runs the call and hands back the failure it threw, so that the code and the
        // message can be checked separately.
        const Failure f = test::failureOf([&] { archive::parseAndValidateAll22Tables(doc, nullptr); });
        EXPECT_EQ(f.code(), FailureCode::corruptData) << label.toStdString();
        EXPECT_EQ(f.message(), QString::fromUtf8(c.message)) << label.toStdString();
    }

    // Accepted values and filled defaults.
    Json doc = baseDocument();
    doc["account_book"][0]["id"] = "0x2A";
    doc["record"][0]["money_minor"] = "-0";
    doc["record"][0]["exclude_budget"] = 1;
    doc["record"][0]["remark"] = nullptr;
    // Leaves out fee_minor, frequency and last_add_date on purpose; their defaults are checked
    // below.
    doc["record_period"] = Json::parse(R"([{"id": 1, "record_type": 0, "book_id": 1, "money_minor": 3,
        "period_type": 0, "period_type_date": "", "period_start_date": 0, "period_end_date": 0, "create_time": 0}])");
    doc["record_template"] = Json::parse(R"([{"id": 1, "type": 0, "book_id": 1, "create_date": 0, "money_minor": 2}])");
    doc["bank_card"] = Json::parse(
        R"([{"id": 1, "card_type": 0, "create_date": 0, "card_name": "a", "card_no": "1", "card_owner": "o"}])");
    // A null in a column that has a default counts like a missing one, so enable becomes true.
    doc["currency"][0]["enable"] = nullptr;
    const archive::ValidatedDatabaseRows rows = archive::parseAndValidateAll22Tables(doc, nullptr);
    // The hex string is converted, not just tolerated: 0x2A is 2 * 16 + 10 = 42.
    EXPECT_EQ(rows.accountBooks[0].id, 42);
    // The defaults differ by table: sort is 1 for an account book but -1 for a bank card.
    EXPECT_EQ(rows.accountBooks[0].type, 1);
    EXPECT_EQ(rows.accountBooks[0].sort, 1);
    EXPECT_EQ(rows.accountBooks[0].startDay, 1);
    EXPECT_EQ(rows.records[0].moneyMinor, BigInt(0));
    EXPECT_TRUE(rows.records[0].excludeBudget);
    EXPECT_EQ(rows.records[0].remark, QString());
    EXPECT_EQ(rows.records[0].subType, -1);
    // Nullable columns get no default when they are absent; they stay empty, so that "not set" can
    // be told from 0.
    EXPECT_FALSE(rows.records[0].discountMinor.has_value());
    EXPECT_FALSE(rows.records[0].createDate.has_value());
    EXPECT_EQ(rows.recordPeriods[0].feeMinor, BigInt(0));
    EXPECT_EQ(rows.recordPeriods[0].frequency, 1);
    EXPECT_EQ(rows.recordPeriods[0].lastAddDate, -1);
    EXPECT_EQ(rows.recordTemplates[0].feeMinor, BigInt(0));
    EXPECT_FALSE(rows.recordTemplates[0].recordCatId.has_value());
    EXPECT_EQ(rows.bankCards[0].sort, -1);
    EXPECT_TRUE(rows.currencies[0].enable);
}

TEST(SnapshotValidationTest, TablesCountsAndSeedInvariants)
{
    Json doc = baseDocument();
    ZorvelManifest manifest;
    // The document has no note table at all, which counts as 0 rows against the 3 announced. The
    // message names note, not the unknown table.
    manifest.tableCounts = {{QStringLiteral("note"), 3}, {QStringLiteral("other"), 7}};
    EXPECT_FAILURE(archive::parseAndValidateAll22Tables(doc, &manifest), corruptData,
                   "备份表 note 记录数（0）与清单（3）不一致");
    // A manifest may list just some tables: account_book and currency have rows here but no count,
    // and the document is accepted.
    manifest.tableCounts = {{QStringLiteral("note"), 0}, {QStringLiteral("record"), 1}};
    EXPECT_NO_THROW(archive::parseAndValidateAll22Tables(doc, &manifest));

    // A known table has to be an array, and each of its rows an object; the two cases fail with
    // different messages.
    doc["tag"] = Json::object();
    EXPECT_FAILURE(archive::parseAndValidateAll22Tables(doc, nullptr), corruptData, "备份表 tag 必须为数组");
    doc["tag"] = Json::array({1});
    EXPECT_FAILURE(archive::parseAndValidateAll22Tables(doc, nullptr), corruptData, "备份表 tag 行记录格式损坏");

    // The first bad column in key order wins, whatever the object's order.
    doc = baseDocument();
    // Both bad columns are put in ahead of the valid ones, extra_info first. The reported column
    // is still remark, which comes earlier in the table's key order, so the message doesn't depend
    // on who wrote the document.
    Json row = Json::object();
    row["extra_info"] = 5;
    row["remark"] = 5;
    // The base record has neither remark nor extra_info, so copying its keys doesn't overwrite the
    // two bad values.
    for (auto it = doc["record"][0].begin(); it != doc["record"][0].end(); ++it)
        row[it.key()] = it.value();
    doc["record"][0] = row;
    EXPECT_FAILURE(archive::parseAndValidateAll22Tables(doc, nullptr), corruptData,
                   "表 record 缺少有效的文本字段 remark");

    doc = baseDocument();
    doc["account_book"] = Json::array();
    EXPECT_FAILURE(archive::parseAndValidateAll22Tables(doc, nullptr), corruptData,
                   "备份数据缺少有效账本（account_book 不能为空），已拒绝恢复");
    // The same document passes once the seed checks are switched off, so that rule alone refused
    // it.
    EXPECT_NO_THROW(archive::parseAndValidateAll22Tables(doc, nullptr, /*requireSeedInvariants=*/false));
    doc = baseDocument();
    // The table isn't empty, but having some currency isn't enough: one row must carry the code
    // CNY.
    doc["currency"][0]["code"] = "USD";
    EXPECT_FAILURE(archive::parseAndValidateAll22Tables(doc, nullptr), corruptData,
                   "备份数据缺少本位币 CNY 配置，已拒绝恢复");
    EXPECT_NO_THROW(archive::parseAndValidateAll22Tables(doc, nullptr, /*requireSeedInvariants=*/false));
    // Surrounding spaces and letter case don't matter when looking for CNY.
    doc["currency"][0]["code"] = " cny ";
    EXPECT_NO_THROW(archive::parseAndValidateAll22Tables(doc, nullptr));

    // Repeated keys and dangling references are not this check's concern;
    // unknown keys and members are ignored.
    doc = baseDocument();
    doc["record"].push_back(doc["record"][0]);
    doc["record"][1]["unknown"] = "x";
    // No tag row with the id "missing" exists, and the link is kept all the same.
    doc["tag_record"] = Json::parse(R"([{"tag_id": "missing", "record_id": "r"}])");
    // Not an array, which would be refused for a known table; under an unknown name it isn't
    // looked at.
    doc["other_table"] = 5;
    const archive::ValidatedDatabaseRows rows = archive::parseAndValidateAll22Tables(doc, nullptr);
    // Both records share the id "r" and both are returned; the check neither merges nor drops
    // them.
    EXPECT_EQ(rows.records.size(), 2u);
    EXPECT_EQ(rows.tagRecords.size(), 1u);
}

} // namespace
} // namespace zm::backup
