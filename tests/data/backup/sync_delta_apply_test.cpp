/*
 * Applies table deltas to a real database file and checks the rows, the write journal and the
 * preferences that point into the data. The helpers build rows by way of the snapshot export, so
 * their JSON has the form the apply reads, and wrap them in a delta for one table. The fixture
 * then runs the apply inside a single database write, with either the current tables or a changed
 * copy standing for the merge result. A successful apply empties the journal and repairs
 * preferences; a refused one leaves rows and journal as they were.
 */
#include "data/sync/sync_delta_apply.h"

#include "data/archive/snapshot_document.h"
#include "data/db/connection.h"
#include "data/db/database.h"
#include "data/db/preferences.h"
#include "domain/entry/entry_preferences.h"
#include "support/failure_expect.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace zm::backup {
namespace {

using sync::SyncRowKey;
using sync::SyncTableDelta;

// A seeded database file and the steps of a merge apply over it.
struct DeltaApplyFixture {
    DeltaApplyFixture() { database = db::openDatabaseFile(dir.file(QStringLiteral("delta.sqlite"))); }
    // Waits for the close to finish before the members go, so the file isn't in use when its
    // directory is removed.
    ~DeltaApplyFixture() { test::await(database->close()); }

    archive::SnapshotRows exported()
    {
        auto body = [](db::Connection& c) { return archive::exportAll22Tables(c); };
        return test::await(database->read(std::move(body)));
    }
    // The merged tables the merge would give: the current local tables
    // (books, accounts and currencies are all the apply reads).
    jsontext::Json merged() { return archive::snapshotJson(exported()); }

    // Without mergedTables the tables are read before the delta is applied, so rows the delta adds
    // are not yet in them. Tests that depend on the merged books or accounts pass their own copy.
    void apply(const sync::SyncTableDeltas& deltas, std::optional<jsontext::Json> mergedTables = std::nullopt)
    {
        const jsontext::Json tables = mergedTables ? *mergedTables : merged();
        // Captures by value, so the body owns its tables and deltas wherever and whenever the
        // database runs it.
        auto body = [tables, deltas](db::Connection& c) { sync::applySyncTableDeltasInTransaction(c, tables, deltas); };
        test::await(database->write(std::move(body)));
    }
    void put(const db::PreferenceKey& key, const QString& value)
    {
        auto body = [key, value](db::Connection& c) { db::writePreference(c, key, value); };
        test::await(database->write(std::move(body)));
    }
    std::optional<QString> get(const db::PreferenceKey& key)
    {
        auto body = [key](db::Connection& c) { return db::readPreference(c, key); };
        return test::await(database->read(std::move(body)));
    }
    // The query must give at least one row whose first column is an integer, as std::get throws on
    // any other type held there.
    qint64 count(const QString& sql)
    {
        auto body = [sql](db::Connection& c) { return std::get<qint64>(c.select(sql).at(0).at(0)); };
        return test::await(database->read(std::move(body)));
    }
    // Adds one journal row under the given id; the other columns are fixed filler, since the tests
    // look at nothing but whether rows remain.
    void journal(const QString& id)
    {
        auto body = [id](db::Connection& c) {
            c.execute(QStringLiteral("INSERT INTO zm_write_command(command_id, payload_hash, result_id, committed_at) "
                                     "VALUES (?, 'h', 'r', 1)"),
                      {id});
        };
        test::await(database->write(std::move(body)));
    }

    // Declared before the database so that it is destroyed after it: members go in reverse order.
    test::TempDir dir;
    std::shared_ptr<db::AppDatabase> database;
};

// Builds a one-record snapshot and takes its JSON row back out, so the names and value forms are
// those of the export. The braces zero the fields that are not set here.
jsontext::Json deltaRecordRow(const QString& id, qint64 minor = 100)
{
    archive::SnapshotRows rows;
    db::LedgerRecord record{};
    record.recordId = id;
    record.type = 0;
    record.subType = -1;
    record.moneyMinor = minor;
    record.recordTime = 1700000000000LL;
    record.recordCatId = -1;
    record.assetId = -1;
    record.fromAssetId = -1;
    record.toAssetId = -1;
    record.accountBookId = 1;
    record.platformId = -1;
    record.periodId = -1;
    rows.records.push_back(record);
    return archive::snapshotJson(rows)["record"][0];
}

// Id and sort are the parameters because the choice of a replacement book depends on them.
jsontext::Json deltaBookRow(qint64 id, qint64 sort)
{
    archive::SnapshotRows rows;
    db::AccountBook book{};
    book.id = id;
    book.type = 1;
    book.name = QStringLiteral("账本%1").arg(id);
    book.sort = sort;
    book.startDay = 1;
    book.createDate = 1;
    rows.accountBooks.push_back(book);
    return archive::snapshotJson(rows)["account_book"][0];
}

jsontext::Json deltaAssetRow(qint64 id)
{
    archive::SnapshotRows rows;
    db::Asset asset{};
    asset.id = id;
    asset.name = QStringLiteral("现金");
    asset.balanceMinor = 0;
    asset.type = 1;
    asset.subType = -1;
    asset.createDate = 1;
    asset.initMoneyMinor = 0;
    asset.isEffectiveAsset = 1;
    rows.assets.push_back(asset);
    return archive::snapshotJson(rows)["asset"][0];
}

// Gives a list with one table entry whose delete keys stay empty.
sync::SyncTableDeltas deltaUpserting(const QString& table, std::vector<jsontext::Json> rows)
{
    SyncTableDelta delta;
    delta.upserts = std::move(rows);
    return {{table, delta}};
}

// The counterpart with delete keys and no upserts, so a test can see what deletes do alone.
sync::SyncTableDeltas deltaDeleting(const QString& table, std::vector<SyncRowKey> keys)
{
    SyncTableDelta delta;
    delta.deleteKeys = std::move(keys);
    return {{table, delta}};
}

TEST(SyncDeltaApplyTest, DeletesAloneStillEmptyTheJournalAndResolveTheCurrentBook)
{
    DeltaApplyFixture f;
    f.apply(deltaUpserting(QStringLiteral("record"), {deltaRecordRow(QStringLiteral("r1"))}));
    // Written after the first apply, which would otherwise have emptied the journal itself and
    // left the delete nothing to prove.
    f.journal(QStringLiteral("cmd-1"));
    f.put(db::prefs::periodicLastCheck, QStringLiteral("5"));
    // A value that doesn't parse as a book id must be resolved like a missing book, here to 1.
    f.put(db::prefs::currentBookId, QStringLiteral("not a number"));

    f.apply(deltaDeleting(QStringLiteral("record"), {SyncRowKey(QStringLiteral("r1"))}));
    EXPECT_EQ(f.count(QStringLiteral("SELECT COUNT(*) FROM record")), 0);
    EXPECT_EQ(f.count(QStringLiteral("SELECT COUNT(*) FROM zm_write_command")), 0);
    EXPECT_FALSE(f.get(db::prefs::periodicLastCheck));
    EXPECT_EQ(f.get(db::prefs::currentBookId), QStringLiteral("1"));
}

// 401 keys are one more than a slice holds, so they give two statements with 400 and 1 arguments.
TEST(SyncDeltaApplyTest, SimpleKeysAreDeletedInSlicesOf400BoundParameters)
{
    std::vector<SyncRowKey> keys;
    std::vector<jsontext::Json> rows;
    for (int i = 0; i < 401; ++i) {
        // Pads to three digits, r000 to r400, which makes 401 distinct ids.
        const QString id = QStringLiteral("r%1").arg(i, 3, 10, QLatin1Char('0'));
        keys.emplace_back(id);
        rows.push_back(deltaRecordRow(id));
    }
    db::Batch batch;
    sync::appendSyncDeltaDeletes(batch, QStringLiteral("record"), keys);
    // Asserted rather than expected, because the next lines index both statements.
    ASSERT_EQ(batch.executions().size(), 2u);
    EXPECT_EQ(batch.executions()[0].args.size(), 400u);
    EXPECT_EQ(batch.executions()[1].args.size(), 1u);
    // The borders of the slicing: an empty list gives no slice, and 800 items give exactly two,
    // with no empty third one.
    EXPECT_EQ(sync::chunkList(std::vector<int>{}).size(), 0u);
    EXPECT_EQ(sync::chunkList(std::vector<int>(800, 1)).size(), 2u);

    DeltaApplyFixture f;
    f.apply(deltaUpserting(QStringLiteral("record"), rows));
    ASSERT_EQ(f.count(QStringLiteral("SELECT COUNT(*) FROM record")), 401);
    f.apply(deltaDeleting(QStringLiteral("record"), keys));
    EXPECT_EQ(f.count(QStringLiteral("SELECT COUNT(*) FROM record")), 0);
}

TEST(SyncDeltaApplyTest, KeysAreDataNeverSql)
{
    DeltaApplyFixture f;
    // If this id were pasted into a statement, its quote would end the literal. Bound as a
    // parameter it is just a record id.
    const QString hostile = QStringLiteral("x'); DROP TABLE record;--");
    f.apply(
        deltaUpserting(QStringLiteral("record"), {deltaRecordRow(hostile), deltaRecordRow(QStringLiteral("keep"))}));
    // count() takes plain SQL, so the quote inside the id is doubled here to name the same row.
    EXPECT_EQ(f.count(QStringLiteral("SELECT COUNT(*) FROM record WHERE record_id = 'x''); DROP TABLE record;--'")), 1);
    f.apply(deltaDeleting(QStringLiteral("record"), {SyncRowKey(hostile)}));
    EXPECT_EQ(f.count(QStringLiteral("SELECT COUNT(*) FROM record")), 1);

    // A tag link key without NUL names the empty record id: nothing goes.
    auto link = [](db::Connection& c) {
        // The link is inserted directly, so the deletes below have a row they could wrongly
        // remove.
        c.execute(QStringLiteral("INSERT INTO tag(tag_id, name) VALUES ('t1', 'T')"));
        c.execute(QStringLiteral("INSERT INTO tag_record(tag_id, record_id) VALUES ('t1', 'keep')"));
    };
    test::await(f.database->write(std::move(link)));
    f.apply(deltaDeleting(QStringLiteral("tag_record"), {SyncRowKey(QStringLiteral("t1"))}));
    EXPECT_EQ(f.count(QStringLiteral("SELECT COUNT(*) FROM tag_record")), 1);
    // A full link key is the tag id, a NUL and the record id; this one names the pair (t1, keep)
    // and removes the row.
    f.apply(deltaDeleting(QStringLiteral("tag_record"), {SyncRowKey(QStringLiteral("t1") + QChar(0) + "keep")}));
    EXPECT_EQ(f.count(QStringLiteral("SELECT COUNT(*) FROM tag_record")), 0);

    // A text key where an integer is expected fails the whole apply.
    f.journal(QStringLiteral("cmd-2"));
    test::expectFailure(
        [&] { f.apply(deltaDeleting(QStringLiteral("note"), {SyncRowKey(QStringLiteral("1 OR 1=1"))})); },
        FailureCode::corruptData, QStringLiteral("同步增量删除键无效：note（1 OR 1=1）"));
    // The journal row survives, which shows that the failed apply did not commit the emptying
    // either.
    EXPECT_EQ(f.count(QStringLiteral("SELECT COUNT(*) FROM zm_write_command")), 1);
}

TEST(SyncDeltaApplyTest, AnInvalidUpsertRowChangesNothing)
{
    DeltaApplyFixture f;
    f.apply(deltaUpserting(QStringLiteral("record"), {deltaRecordRow(QStringLiteral("r1"), 100)}));
    f.journal(QStringLiteral("cmd-1"));
    jsontext::Json broken = deltaRecordRow(QStringLiteral("r2"));
    broken.erase("record_id");
    // The valid row comes first: r1 at 999 must not stay behind when the second row is refused.
    sync::SyncTableDeltas deltas =
        deltaUpserting(QStringLiteral("record"), {deltaRecordRow(QStringLiteral("r1"), 999), broken});
    SyncTableDelta removal;
    removal.deleteKeys = {SyncRowKey(QStringLiteral("r1"))};
    deltas.emplace_back(QStringLiteral("tag"), SyncTableDelta{});
    test::expectFailure([&] { f.apply(deltas); }, FailureCode::corruptData,
                        QStringLiteral("表 record 缺少有效的文本字段 record_id"));
    // The cast makes SQLite return an integer, the type count() reads. The old 100 shows that 999
    // was not kept.
    EXPECT_EQ(f.count(QStringLiteral("SELECT CAST(money_minor AS INTEGER) FROM record WHERE record_id = 'r1'")), 100);
    EXPECT_EQ(f.count(QStringLiteral("SELECT COUNT(*) FROM zm_write_command")), 1);

    // Merged configuration without books or without CNY is refused too.
    jsontext::Json noBooks = f.merged();
    // An empty book table is refused even though the delta itself touches records alone, so r3
    // must not appear below.
    noBooks["account_book"] = jsontext::Json::array();
    test::expectFailure(
        [&] { f.apply(deltaUpserting(QStringLiteral("record"), {deltaRecordRow(QStringLiteral("r3"))}), noBooks); },
        FailureCode::corruptData, QStringLiteral("备份数据缺少有效账本（account_book 不能为空），已拒绝恢复"));
    EXPECT_EQ(f.count(QStringLiteral("SELECT COUNT(*) FROM record")), 1);

    // An existing row listed again is overwritten in every column.
    f.apply(deltaUpserting(QStringLiteral("record"), {deltaRecordRow(QStringLiteral("r1"), 777)}));
    EXPECT_EQ(f.count(QStringLiteral("SELECT CAST(money_minor AS INTEGER) FROM record WHERE record_id = 'r1'")), 777);
}

TEST(SyncDeltaApplyTest, PreferencesPointingIntoTheDataAreRepaired)
{
    struct Case {
        const char* what;
        std::vector<jsontext::Json> books;
        QString current;
        QString expected;
    };
    const std::vector<Case> cases = {
        {"a current book that still exists stays",
         {deltaBookRow(1, 3), deltaBookRow(2, 0)},
         QStringLiteral("2"),
         QStringLiteral("2")},
        {"a deleted current book falls back to book 1",
         {deltaBookRow(1, 3), deltaBookRow(2, 0)},
         QStringLiteral("9"),
         QStringLiteral("1")},
        {"without book 1 the smallest sort wins, ties to the smallest id",
         {deltaBookRow(4, 1), deltaBookRow(3, 1), deltaBookRow(5, 0)},
         QStringLiteral("9"),
         QStringLiteral("5")},
        {"ties on sort go to the smallest id",
         {deltaBookRow(4, 1), deltaBookRow(3, 1)},
         QStringLiteral("9"),
         QStringLiteral("3")},
    };
    // A new fixture per case keeps one repaired preference from affecting the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeltaApplyFixture f;
        f.put(db::prefs::currentBookId, c.current);
        jsontext::Json merged = f.merged();
        // Replaces the books in the merged tables but not in the database, so the outcome shows
        // that the repair goes by the merged tables. For books 4, 3 and 5 with sorts 1, 1 and 0, a
        // current book 9 becomes 5; without book 5 the tie goes to 3.
        merged["account_book"] = c.books;
        // The delta list is empty, so the repair must run even when no row changes.
        f.apply({}, merged);
        EXPECT_EQ(f.get(db::prefs::currentBookId), c.expected);
    }

    // The editor's default account goes with a deleted account.
    DeltaApplyFixture f;
    const qint64 accountId = 7;
    f.apply(deltaUpserting(QStringLiteral("asset"), {deltaAssetRow(accountId)}));
    ASSERT_EQ(f.count(QStringLiteral("SELECT COUNT(*) FROM asset WHERE id = 7")), 1);
    // Set after the upsert, because that apply was given tables read before account 7 was added
    // and could have cleared the preference.
    f.put(db::prefs::entryPreferences,
          entry::DiyToolbarConfig::defaults().copyWithDefaultAccount(false, accountId).encode());
    jsontext::Json merged = f.merged();
    // The merged tables must agree with the delete below; left as read, they would still list
    // account 7 and the default would look valid.
    merged["asset"] = jsontext::Json::array();
    f.apply(deltaDeleting(QStringLiteral("asset"), {SyncRowKey(accountId)}), merged);
    EXPECT_EQ(f.count(QStringLiteral("SELECT COUNT(*) FROM asset WHERE id = %1").arg(accountId)), 0);
    // The expected text differs from the stored one in the account alone, 7 to -1, so the rest of
    // the toolbar settings must come through unchanged.
    EXPECT_EQ(f.get(db::prefs::entryPreferences),
              entry::DiyToolbarConfig::defaults().copyWithDefaultAccount(false, -1).encode());
}

} // namespace
} // namespace zm::backup
