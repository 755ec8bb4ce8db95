// The full restore on real SQLite files and a real attachments directory:
// verification before anything changes, the protection archive and when it
// is skipped, the retries on a racing bill, the replaced tables with their
// scoped preferences, the steps after the commit and the attachment steps.
#include "data/backup/backup_service.h"

#include "data/attachment/bill_attachment_service.h"
#include "data/backup/backup_test_tools.h"
#include "data/backup/scripted_fault_points.h"
#include "data/archive/zip_archive.h"
#include "data/db/connection.h"
#include "data/db/preferences.h"
#include "data/ledger/ledger_service.h"
#include "data/reminder/reminder_scheduler.h"
#include "support/in_memory_cloud_store.h"
#include "domain/backup/archive_paths.h"
#include "domain/sync/attachment_objects.h"
#include "support/failure_expect.h"
#include "support/test_support.h"

#include <QCoro/QCoroTimer>
#include <QDir>
#include <QDirIterator>

#include <gtest/gtest.h>

namespace zm::backup {
namespace {

// Packs an archive from one profile, often alters it or plants a fault, restores it on a second
// profile and then inspects rows, files and leftovers. RestoreFixture owns both profiles and a
// private temporary folder; Profile hides the asynchronous services behind blocking helpers. Its
// ScriptedFaultPoints object is shared with the service, so a hook set by a test acts inside the
// next restore. Pinned draft images and TMPDIR are shared by the whole process and have to be put
// back. This constant, 2024-03-05 07:08:09 UTC in milliseconds, serves as database clock, packing
// time and zip entry time.
constexpr qint64 kRestoreClockMs = 1709622489000;

// TMPDIR pointed at a directory of the test, so leftovers can be counted.
class ScopedTempRoot {
public:
    // The old value is read in the initializer list, before the body overwrites the variable. The
    // change holds for the whole process, so code that asks for the temporary folder must run
    // after this constructor.
    explicit ScopedTempRoot(const QString& path) : m_old(qgetenv("TMPDIR"))
    {
        QDir().mkpath(path);
        qputenv("TMPDIR", path.toLocal8Bit());
    }
    ~ScopedTempRoot()
    {
        // An empty saved value covers both an unset and an empty variable, and both end as unset.
        // Nested objects unwind correctly because each puts back what it found, as when one test
        // builds two fixtures.
        if (m_old.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_old);
    }

private:
    QByteArray m_old;
};

// The tag decides the content and so the digest: "a" gives 4 + 50 = 54 bytes, "old" gives 4 + 150
// = 154. Equal tags give identical images, which the hydration test relies on.
QByteArray imageBytes(const char* tag) { return QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(tag).repeated(50); }

// One profile: a database, its support directories and a backup service.
struct Profile {
    explicit Profile(const QString& root) : root(root)
    {
        QDir().mkpath(root);
        db::DatabaseOptions options;
        // A fixed clock keeps times written by the database the same from run to run.
        options.clock = [] { return kRestoreClockMs; };
        database = db::openDatabaseFile(root + QStringLiteral("/app.sqlite"), options);
        reminders = std::make_shared<reminder::ReminderService>(
            database, std::make_shared<reminder::InMemoryReminderScheduler>());
        // The lambdas hold their own copies of the paths, so the service does not depend on these
        // locals or on the members they came from.
        const QString b = backups, a = attachments;
        // No file access is given, so these profiles work with the plain backups directory and
        // never ask for an external one. The last argument is the fault object that the tests
        // reach through the faults member.
        service = std::make_unique<ZorvelBackupService>(
            database, reminders, nullptr, ZorvelBackupService::HttpClientFactory(),
            [b]() -> QCoro::Task<QString> { co_return b; }, [a]() -> QCoro::Task<QString> { co_return a; }, nullptr,
            faults);
    }
    ~Profile()
    {
        // The service is dropped while the database is still open, and the close is awaited so the
        // file is released before the fixture removes its directory.
        service.reset();
        test::await(database->close());
    }

    // Blocks until the record is stored. The restore hooks are coroutines themselves and co_await
    // addRecordTask instead.
    QString addRecord(qint64 minor, QStringList images = {}) { return test::await(addRecordTask(minor, images)); }
    // The same inside a coroutine (the hooks of the restore).
    QCoro::Task<QString> addRecordTask(qint64 minor, QStringList images = {})
    {
        // The ledger service lives in the coroutine frame, so it lasts until createRecord has
        // finished. The profile must outlive the task too, because the body uses its members.
        ledger::LedgerService ledger(database);
        ledger::RecordDraft draft;
        draft.money = Money::minor(minor);
        draft.bookId = 1;
        // The amount is subtracted from the fixed clock, so records with different amounts get
        // different times: 7 is stored at 1709622488993, and 100 lies 93 ms earlier.
        draft.recordTime = kRestoreClockMs - minor;
        draft.categoryId = 1;
        draft.remark = QStringLiteral("账单%1").arg(minor);
        if (!images.isEmpty())
            draft.images = images;
        // The counter keeps command ids distinct even for equal amounts. On a new profile
        // addRecord(100) followed by addRecord(100) uses cmd-100-1 and cmd-100-2.
        const QString commandId = QStringLiteral("cmd-%1-%2").arg(minor).arg(++commands);
        QString id = co_await ledger.createRecord(commandId, draft);
        co_return id;
    }
    void putImage(const QString& name, const QByteArray& bytes)
    {
        const QString path = attachments + QLatin1Char('/') + name;
        // The name may contain a subdirectory, as in other/bare.jpg, so the parent of the final
        // path is created and not just the attachments directory.
        QDir().mkpath(QFileInfo(path).absolutePath());
        // A failed ASSERT leaves this helper alone; the test that called it goes on, with the
        // failure recorded.
        ASSERT_TRUE(test::writeFile(path, bytes));
    }
    // The archive of this profile's data (images of the attachments
    // directory that the rows reference when `include`).
    archive::PackedZorvelBackup pack(bool include = true, archive::AttachmentDigests remoteManifest = {})
    {
        // One export supplies both the rows that are packed and the list of images to collect, so
        // the files match the rows. Without include no file is read, while the rows keep their
        // image names; remoteManifest then can supply digests for images the archive does not
        // carry.
        const archive::SnapshotRows rows = test::await(service->archives().exportAll22Tables());
        const QStringList referenced = archive::extractReferencedAttachmentArchivePathsFromTables(rows);
        const archive::AttachmentBytes files = include ? test::await(service->archives().collectLocalAttachments(
                                                   QSet<QString>(referenced.begin(), referenced.end())))
                                                       : archive::AttachmentBytes();
        return test::await(
            service->archives().packArchiveOffloaded(files, kRestoreClockMs, include, rows, remoteManifest));
    }
    archive::SnapshotRows rows() { return test::await(service->archives().exportAll22Tables()); }
    std::optional<QString> pref(const db::PreferenceKey& key)
    {
        auto read = [key](db::Connection& c) { return db::readPreference(c, key); };
        return test::await(database->read(std::move(read)));
    }
    void exec(const QString& sql)
    {
        auto body = [sql](db::Connection& c) { c.execute(sql); };
        test::await(database->write(std::move(body)));
    }
    qint64 count(const QString& sql)
    {
        // The query has to name its result column n and return at least one row, which count(*)
        // does. A value that is not an integer gives -1, which no count can equal.
        auto body = [sql](db::Connection& c) { return c.select(sql).front().intValue(u"n").value_or(-1); };
        return test::await(database->read(std::move(body)));
    }
    QStringList conflictArchives() const
    {
        // A missing backups directory gives an empty list, so a test can ask before anything was
        // written.
        return QDir(backups).entryList({QStringLiteral("conflict_*")}, QDir::Files, QDir::Name);
    }
    QStringList attachmentFiles() const
    {
        QStringList out;
        // Hidden files and subdirectories are included, so a stray file anywhere below the
        // attachments directory shows up. Names are relative to it, and empty directories do not
        // appear.
        QDirIterator it(attachments, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            out << QDir(attachments).relativeFilePath(it.next());
        out.sort();
        return out;
    }
    // A failure inside the restore comes out of this call as an exception, which the tests catch
    // or hand to failureOf and expectFailure. The allow flag lets the restore go on when the
    // protection archive cannot be written.
    ZorvelManifest restore(const QByteArray& bytes, const QString& name = QStringLiteral("backup_x.zorvel"),
                           bool allow = false)
    {
        return test::await(service->restoreJob().restoreFromBytes(bytes, name, allow));
    }

    // The two paths below are built from this member, so it has to stay declared ahead of them.
    QString root;
    QString attachments = root + QStringLiteral("/support/attachments");
    QString backups = root + QStringLiteral("/support/backups");
    int commands = 0;
    // Created before the constructor body hands it to the service. Tests assign hooks later
    // through this pointer, and the service sees them because both hold the same object.
    std::shared_ptr<test::ScriptedFaultPoints> faults = std::make_shared<test::ScriptedFaultPoints>();
    std::shared_ptr<db::AppDatabase> database;
    std::shared_ptr<reminder::ReminderService> reminders;
    std::unique_ptr<ZorvelBackupService> service;
};

struct RestoreFixture {
    RestoreFixture() : tempRoot(dir.file(QStringLiteral("tmp"))) {}
    // The restore staging directories left in the temporary folder or beside
    // the device's attachments.
    QStringList stagingLeftovers() const
    {
        // Both places are searched because staging may happen in the temporary folder or next to
        // the attachments directory. An empty list means neither holds a staging directory.
        const QStringList pattern{QStringLiteral("zorvel_restore_staging_*")};
        return QDir(dir.file(QStringLiteral("tmp"))).entryList(pattern, QDir::Dirs | QDir::NoDotAndDotDot)
            + QDir(QFileInfo(device.attachments).absolutePath()).entryList(pattern, QDir::Dirs | QDir::NoDotAndDotDot);
    }

    // The order of these members matters. The directory comes first, TMPDIR is redirected before
    // either profile starts its services, and destruction runs backwards: databases close, TMPDIR
    // is put back, then the directory goes.
    test::TempDir dir;
    ScopedTempRoot tempRoot;
    Profile source{dir.file(QStringLiteral("source"))};
    Profile device{dir.file(QStringLiteral("device"))};
};

// The archive rebuilt with one change to its entries.
QByteArray rezip(const QByteArray& bytes, const std::function<void(std::vector<archive::ZipEntry>&)>& change)
{
    // The manifest is left alone unless the change edits it. Altered content therefore no longer
    // fits the recorded digests, which is what most callers want.
    std::vector<archive::ZipEntry> entries = archive::ZipArchive::decode(bytes).entries();
    change(entries);
    return archive::ZipArchive::encode(entries, QDateTime::fromMSecsSinceEpoch(kRestoreClockMs, Qt::UTC));
}

archive::ZipEntry replaced(const archive::ZipEntry& entry, const QByteArray& bytes)
{
    // A new entry with the old name and new bytes; other properties of the old entry are not
    // carried over.
    return archive::ZipEntry(entry.name(), bytes);
}

// ---- verification ------------------------------------------------------------------

TEST(RestoreVerificationTest, ABadArchiveIsRefusedBeforeAnythingChanges)
{
    RestoreFixture f;
    f.source.putImage(QStringLiteral("a.jpg"), imageBytes("a"));
    f.source.addRecord(100, {QStringLiteral("a.jpg")});
    const QByteArray good = f.source.pack().bytes;
    f.device.addRecord(7); // unsaved local data: a protection archive would be due
    // Each bad archive is tried on the same device. That works because a refused restore must
    // leave these rows as they were, so the next case starts from the same state.
    const archive::SnapshotRows before = f.device.rows();

    struct Case {
        const char* what;
        std::function<void(std::vector<archive::ZipEntry>&)> change;
        QString message;
    };
    // The result of the search is dereferenced at once, so the name must exist in the archive;
    // each use below asks for an entry the good archive contains.
    auto entryNamed = [](std::vector<archive::ZipEntry>& entries, const char* name) -> archive::ZipEntry& {
        return *std::find_if(entries.begin(), entries.end(),
                             [name](const archive::ZipEntry& e) { return e.name() == QLatin1String(name); });
    };
    const std::vector<Case> cases = {
        {"database digest",
         [&](std::vector<archive::ZipEntry>& e) {
             archive::ZipEntry& db = entryNamed(e, "database.json");
             // A trailing space leaves the JSON valid, so the digest comparison is the check that
             // must refuse it, not the parser.
             db = replaced(db, db.bytes() + " ");
         },
         QStringLiteral("备份数据文件哈希校验失败（文件已被篡改或损坏），已拒绝恢复")},
        {"unlisted attachment",
         [](std::vector<archive::ZipEntry>& e) { e.emplace_back(QStringLiteral("attachments/x.jpg"), "x"); },
         QStringLiteral("备份包存在未在清单登记的额外附件（attachments/x.jpg），已拒绝恢复")},
        {"listed attachment missing",
         [](std::vector<archive::ZipEntry>& e) {
             // Takes out the image but leaves the manifest listing it, the reverse of the case
             // above, where a file is present that the manifest does not list.
             std::erase_if(
                 e, [](const archive::ZipEntry& z) { return z.name().startsWith(QLatin1String("attachments/")); });
         },
         QStringLiteral("备份包缺少清单登记的附件文件：attachments/a.jpg")},
        {"attachment digest",
         [&](std::vector<archive::ZipEntry>& e) {
             archive::ZipEntry& image = entryNamed(e, "attachments/a.jpg");
             image = replaced(image, "changed");
         },
         QStringLiteral("备份附件哈希校验失败（attachments/a.jpg），已拒绝恢复")},
        {"no manifest",
         [](std::vector<archive::ZipEntry>& e) {
             std::erase_if(e, [](const archive::ZipEntry& z) { return z.name() == QLatin1String("manifest.json"); });
         },
         QStringLiteral("备份包缺少 manifest.json")},
        {"manifest not json",
         [&](std::vector<archive::ZipEntry>& e) {
             archive::ZipEntry& m = entryNamed(e, "manifest.json");
             // A lone brace cannot be parsed at all, while the "[]" of the next case parses but is
             // not an object. The two messages keep these apart.
             m = replaced(m, "{");
         },
         QStringLiteral("备份包 manifest.json 解析失败")},
        {"manifest not an object",
         [&](std::vector<archive::ZipEntry>& e) {
             archive::ZipEntry& m = entryNamed(e, "manifest.json");
             m = replaced(m, "[]");
         },
         QStringLiteral("备份包 manifest.json 结构损坏")},
    };
    for (const Case& c : cases) {
        const QByteArray bad = rezip(good, c.change);
        const Failure failure = test::failureOf([&] { f.device.restore(bad); });
        EXPECT_EQ(failure.code(), FailureCode::corruptData) << c.what;
        EXPECT_EQ(failure.message(), c.message) << c.what;
        // The device holds an unsaved record, so a protection archive would appear if the restore
        // had got past verification. An empty list shows that the refusal came earlier.
        EXPECT_TRUE(f.device.conflictArchives().isEmpty()) << c.what;
        EXPECT_TRUE(f.stagingLeftovers().isEmpty()) << c.what;
        EXPECT_EQ(f.device.rows(), before) << c.what;
        // The counter must be back at zero after a failure as well, or the service would go on
        // reporting a replacement in progress.
        EXPECT_EQ(f.device.service->replaceInProgressDepth(), 0) << c.what;
    }
}

// ---- replacement -------------------------------------------------------------------------

TEST(RestoreReplaceTest, TablesJournalAndScopedPreferencesBelongToTheArchiveAfterwards)
{
    RestoreFixture f;
    f.source.addRecord(100);
    f.source.addRecord(200);
    const archive::PackedZorvelBackup archive = f.source.pack();
    f.device.addRecord(7);
    // Plants local preferences of which some must vanish and one must stay. The key budget_modes
    // differs from the budget_mode_ prefix in a single character: in an SQL LIKE pattern an
    // unescaped underscore matches any character, so a careless budget_mode_% would delete it as
    // well. Book 99 stands for a selection the archive does not contain.
    f.device.exec(QStringLiteral("INSERT OR REPLACE INTO zm_preference(key, value) VALUES ('budget_mode_1', '1'), "
                                 "('budget_modes', 'keep'), ('periodic_last_check_ms', '5'), "
                                 "('auto_bill_recent_captures', '[]'), ('current_book_id', '99')"));
    // The journal must hold something beforehand, otherwise the zero expected after the restore
    // would prove nothing.
    ASSERT_GT(f.device.count(QStringLiteral("SELECT count(*) AS n FROM zm_write_command")), 0);

    std::vector<db::DatabaseReplacedEvent> announced;
    auto watch = f.device.database->watchDatabaseReplaced([&](db::DatabaseReplacedEvent e) { announced.push_back(e); });
    // The name mixes both kinds of path separator, and the restore has to cope with it. The
    // manifest it returns must equal the one made when packing.
    const ZorvelManifest manifest = f.device.restore(archive.bytes, QStringLiteral("dir/sub\\backup_1.zorvel"));
    EXPECT_EQ(manifest, archive.manifest);

    EXPECT_EQ(f.device.rows(), f.source.rows());
    EXPECT_EQ(f.device.count(QStringLiteral("SELECT count(*) AS n FROM zm_write_command")), 0);
    for (const char* key : {"budget_mode_1", "periodic_last_check_ms", "auto_bill_recent_captures"})
        EXPECT_EQ(f.device.count(QStringLiteral("SELECT count(*) AS n FROM zm_preference WHERE key = '")
                                 + QLatin1String(key) + QStringLiteral("'")),
                  0)
            << key;
    EXPECT_EQ(f.device.count(QStringLiteral("SELECT count(*) AS n FROM zm_preference WHERE key = 'budget_modes'")), 1);
    // The planted 99 gives way to 1, the book that the source's record belongs to.
    EXPECT_EQ(f.device.pref(db::prefs::currentBookId), QStringLiteral("1"));
    // The announcement may arrive after restore has returned, so the test waits for it. The
    // assertion also guards the access to element 0 that follows.
    ASSERT_TRUE(test::waitUntil([&] { return announced.size() == 1; }));
    EXPECT_TRUE(announced[0].isFullReplace);
    // The one file is the protection archive for record 7, which had not been backed up.
    EXPECT_EQ(f.device.conflictArchives().size(), 1);
    EXPECT_TRUE(f.stagingLeftovers().isEmpty());
    EXPECT_EQ(f.device.service->replaceInProgressDepth(), 0);
}

// A remark holding half of a surrogate pair is escaped by the archive's
// writer and restored as it was; a document with the raw bytes of a
// surrogate, which the writer never writes, is refused.
TEST(RestoreReplaceTest, ALoneSurrogateInARemarkIsRestoredAsWritten)
{
    RestoreFixture f;
    const QString id = f.source.addRecord(100);
    const QString remark = QStringLiteral("账单") + QChar(0xd800) + QStringLiteral("晚餐");
    // Writes the remark straight into the table, so the text reaches the archive's writer exactly
    // as built here, with no other service in between.
    auto write = [id, remark](db::Connection& c) {
        c.execute(QStringLiteral("UPDATE record SET remark = ? WHERE record_id = ?"), {remark, id});
    };
    test::await(f.source.database->write(std::move(write)));
    const archive::PackedZorvelBackup archive = f.source.pack();
    const QByteArray document = archive::ZipArchive::decode(archive.bytes)[QStringLiteral("database.json")]->bytes();
    // The document must contain the six characters of the escape, a backslash followed by ud800,
    // since a lone surrogate has no valid UTF-8 form.
    ASSERT_TRUE(document.contains("账单\\ud800晚餐"));

    f.device.restore(archive.bytes);
    EXPECT_EQ(f.device.rows(), f.source.rows());
    EXPECT_EQ(f.device.rows().records.at(0).remark, remark);

    // Documents our writer never makes, the manifest's digest made to match:
    // the surrogate's raw bytes, text that is not JSON, not an object.
    QByteArray raw = document;
    // ED A0 80 is what U+D800 becomes when the three-byte UTF-8 pattern is applied to it
    // mechanically. UTF-8 forbids that sequence, so the parser must reject the document.
    raw.replace("\\ud800", "\xED\xA0\x80");
    const std::vector<std::pair<QByteArray, QString>> cases{
        {raw, QStringLiteral("备份数据库 JSON 解析失败")},
        {document.left(document.size() - 1), QStringLiteral("备份数据库 JSON 解析失败")},
        {QByteArray("[]"), QStringLiteral("备份数据库 JSON 顶层结构损坏")},
    };
    // Taken after the successful restore above, so the refused documents must leave the restored
    // data in place.
    const archive::SnapshotRows before = f.device.rows();
    for (const auto& [text, message] : cases) {
        const QByteArray bad = rezip(archive.bytes, [&](std::vector<archive::ZipEntry>& entries) {
            for (archive::ZipEntry& entry : entries) {
                if (entry.name() == QLatin1String("database.json")) {
                    entry = replaced(entry, text);
                } else if (entry.name() == QLatin1String("manifest.json")) {
                    jsontext::Json manifest = jsontext::Json::parse(entry.bytes().toStdString());
                    // With the digest recomputed the altered document passes the hash check, and
                    // the restore gets as far as the parser. Without this step each case would end
                    // with the digest message instead.
                    manifest["database_sha256"] = sha256Hex(text).toStdString();
                    entry = replaced(entry, QByteArray::fromStdString(manifest.dump()));
                }
            }
        });
        test::expectFailure([&] { f.device.restore(bad); }, FailureCode::corruptData, message);
        EXPECT_EQ(f.device.rows(), before) << message.toStdString();
    }
}

// Each case arranges one reason why local data needs no protection archive, then expects no
// conflict file after a successful restore. The reasons are an untouched device, an archive equal
// to the local data, and a matching digest recorded by a backup, an automatic backup or a sync.
TEST(RestoreProtectionTest, NoProtectionArchiveWhenTheLocalDataIsSafeElsewhere)
{
    struct Case {
        const char* what;
        std::function<void(RestoreFixture&)> arrange;
        bool archiveOfTheDevice = false;
    };
    // Describes the device as it is at the moment of the call, so each case adds its record first.
    // A digest taken earlier would not match the data when the restore checks it.
    auto localDigest = [](RestoreFixture& f) {
        return test::await(f.device.service->syncEngine().computeCanonicalStateDigest());
    };
    const std::vector<Case> cases = {
        {"seed only", [](RestoreFixture&) {}},
        {"equal data", [](RestoreFixture& f) { f.device.addRecord(7); }, true},
        {"backed up",
         [&](RestoreFixture& f) {
             f.device.addRecord(7);
             // The digest is stored in upper case on purpose of the check: it must still count as
             // equal to the one the restore computes, so the comparison may not depend on letter
             // case.
             f.device.exec(QStringLiteral("INSERT INTO zm_preference(key, value) VALUES ('backup_last_data_sha256', '")
                           + localDigest(f).toUpper() + QStringLiteral("')"));
         }},
        {"auto-backed up",
         [&](RestoreFixture& f) {
             f.device.addRecord(7);
             f.device.exec(QStringLiteral("INSERT INTO zm_preference(key, value) VALUES "
                                          "('local_auto_backup_last_sha256', '")
                           + localDigest(f) + QStringLiteral("')"));
         }},
        {"synced",
         [&](RestoreFixture& f) {
             f.device.addRecord(7);
             // The cursor says that this very state was synced at revision 2, so a remote copy is
             // on record.
             sync::LocalSyncCursor cursor;
             cursor.lastSyncedRevision = 2;
             cursor.lastSyncedDataSha256 = localDigest(f);
             test::await(f.device.service->syncEngine().saveSyncCursor(cursor));
         }},
    };
    for (const Case& c : cases) {
        // A new fixture for each case, because a restore replaces the device's tables and would
        // spoil the next arrangement.
        RestoreFixture f;
        f.source.addRecord(100);
        c.arrange(f);
        Profile& from = c.archiveOfTheDevice ? f.device : f.source;
        // Read before the restore, since in the equal-data case the profile packed here is the
        // device itself.
        const archive::SnapshotRows expected = from.rows();
        f.device.restore(from.pack().bytes);
        EXPECT_TRUE(f.device.conflictArchives().isEmpty()) << c.what;
        EXPECT_EQ(f.device.rows().records, expected.records) << c.what;
    }
}

TEST(RestoreProtectionTest, AFailedRestoreOnUnchangedDataWritesNoSecondProtectionArchive)
{
    RestoreFixture f;
    f.source.addRecord(100);
    const QByteArray archive = f.source.pack().bytes;
    f.device.addRecord(7);
    // The hook fires after the protection archive is written and before the tables are replaced.
    // The co_return behind the throw is never reached, but a lambda needs such a keyword to be a
    // coroutine.
    f.device.faults->beforeRestoreReplace = [](int) -> QCoro::Task<> {
        throw Failure(FailureCode::storageUnavailable, QStringLiteral("磁盘已满"));
        co_return;
    };
    // Both rounds fail in the same place. The first writes a protection archive; the second finds
    // the data unchanged and must not write another.
    for (int i = 0; i < 2; ++i)
        test::expectFailure([&] { f.device.restore(archive); }, FailureCode::storageUnavailable,
                            QStringLiteral("磁盘已满"));
    EXPECT_EQ(f.device.conflictArchives().size(), 1);
    const sync::LocalSyncCursor cursor = test::await(f.device.service->syncEngine().getSyncCursor());
    // The cursor remembers the name of the last protection archive, and it must be the one file on
    // disk.
    EXPECT_EQ(cursor.lastConflictFileName, f.device.conflictArchives().value(0));
    EXPECT_EQ(f.device.rows().records.size(), 1u);
    EXPECT_TRUE(f.stagingLeftovers().isEmpty());
}

TEST(RestoreProtectionTest, AFailingProtectionArchiveStopsTheRestoreUnlessAllowed)
{
    RestoreFixture f;
    f.source.addRecord(100);
    const QByteArray archive = f.source.pack().bytes;
    f.device.addRecord(7);
    // A file where the backups directory should be: nothing can be written.
    QDir().mkpath(QFileInfo(f.device.backups).absolutePath());
    // The parent directory exists by now, so a plain file takes the name of the backups directory,
    // and no archive can be created below it.
    ASSERT_TRUE(test::writeFile(f.device.backups, "not a directory"));

    std::exception_ptr error;
    // The exception is caught as a pointer because isRestoreProtectionArchiveFailure takes one.
    // That function is how a caller recognises this failure among others.
    try {
        f.device.restore(archive);
    } catch (...) {
        error = std::current_exception();
    }
    ASSERT_TRUE(error);
    EXPECT_TRUE(isRestoreProtectionArchiveFailure(error));
    // Thrown again to read its code and message. The message wraps the underlying reason between a
    // fixed beginning and end, so just these two parts are compared.
    try {
        std::rethrow_exception(error);
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.code(), FailureCode::storageUnavailable);
        EXPECT_TRUE(failure.message().startsWith(QStringLiteral("恢复前生成本机未备份增量保护包失败（")));
        EXPECT_TRUE(failure.message().endsWith(QStringLiteral("），已中止恢复以保护本机未备份数据")));
    }
    // Record 7 is still the sole record: without a protection archive the restore stopped before
    // replacing anything.
    EXPECT_EQ(f.device.rows().records.size(), 1u);
    // An ordinary failure with the same code must not be recognised, so the code alone does not
    // identify a protection failure.
    EXPECT_FALSE(isRestoreProtectionArchiveFailure(
        std::make_exception_ptr(Failure(FailureCode::storageUnavailable, QStringLiteral("其他错误")))));

    // The backups path is still blocked, and this time the restore goes through because the flag
    // permits it to continue without a protection archive.
    f.device.restore(archive, QStringLiteral("backup_x.zorvel"), /*allow=*/true);
    EXPECT_EQ(f.device.rows().records, f.source.rows().records);
}

TEST(RestoreRaceTest, ABillSavedDuringTheRestoreIsProtectedThenReplaced)
{
    RestoreFixture f;
    f.source.addRecord(100);
    const QByteArray archive = f.source.pack().bytes;
    f.device.addRecord(7);
    Profile* device = &f.device;
    // The first attempt has already protected record 7 when the hook adds record 8. Its protection
    // archive no longer matches the data, so the restore has to protect again and retry; on
    // attempt 1 the hook does nothing and the replacement succeeds.
    device->faults->beforeRestoreReplace = [device](int attempt) -> QCoro::Task<> {
        if (attempt == 0)
            co_await device->addRecordTask(8);
    };
    f.device.restore(archive);
    EXPECT_EQ(f.device.rows().records, f.source.rows().records);
    const QStringList archives = f.device.conflictArchives();
    ASSERT_EQ(archives.size(), 2);
    // The newer protection archive (the retry's) holds both local bills.
    qsizetype most = 0;
    for (const QString& name : archives) {
        // Unpacking also verifies each protection archive, so a damaged one would fail the test
        // here.
        const archive::VerifiedZorvelArchive verified =
            archive::unpackAndVerifyZorvelArchive(test::readFile(f.device.backups + QLatin1Char('/') + name));
        most = std::max(most, verified.tables.rowCount(QStringLiteral("record")));
    }
    // The first archive holds record 7, the second holds 7 and 8, so the larger count is 2. A
    // count of 1 would mean that the late record was lost.
    EXPECT_EQ(most, 2);
}

// A new record arrives during each attempt, so no protection archive ever matches the data at the
// moment of replacement. After attempts 0, 1 and 2 the restore gives up with a conflict.
TEST(RestoreRaceTest, AThirdCollisionAbortsWithTheDataUntouched)
{
    RestoreFixture f;
    f.source.addRecord(100);
    const QByteArray archive = f.source.pack().bytes;
    f.device.addRecord(7);
    Profile* device = &f.device;
    std::vector<int> attempts;
    device->faults->beforeRestoreReplace = [device, &attempts](int attempt) -> QCoro::Task<> {
        attempts.push_back(attempt);
        co_await device->addRecordTask(10 + attempt);
    };
    test::expectFailure([&] { f.device.restore(archive); }, FailureCode::conflict,
                        QStringLiteral("恢复期间检测到本机持续写入新账单，已安全中止恢复，请稍后重试"));
    EXPECT_EQ(attempts, (std::vector<int>{0, 1, 2}));
    // The device keeps its first record, 7, and the hook's three, 10, 11 and 12, which makes four;
    // none comes from the archive.
    EXPECT_EQ(f.device.rows().records.size(), 4u);
    EXPECT_EQ(f.device.service->replaceInProgressDepth(), 0);
    EXPECT_TRUE(f.stagingLeftovers().isEmpty());
}

// ---- after the commit ------------------------------------------------------------------

TEST(RestoreAfterCommitTest, AFailedSwapStillAnnouncesTheReplacementAndMarksTheCursor)
{
    RestoreFixture f;
    f.source.putImage(QStringLiteral("a.jpg"), imageBytes("a"));
    f.source.addRecord(100, {QStringLiteral("a.jpg")});
    const QByteArray archive = f.source.pack().bytes;
    f.device.putImage(QStringLiteral("old.jpg"), imageBytes("old"));
    // Recording the current digest as synced gives the device a cursor that agrees with its data,
    // so the flag checked at the end can only come from the restore.
    sync::LocalSyncCursor cursor;
    cursor.lastSyncedRevision = 3;
    cursor.lastSyncedDataSha256 = test::await(f.device.service->syncEngine().computeCanonicalStateDigest());
    test::await(f.device.service->syncEngine().saveSyncCursor(cursor));
    // Computes the summary once so that a stored result exists, then notes how many table reads
    // have happened. The later comparison depends on this order.
    test::await(f.device.service->syncEngine().computeLocalSyncSnapshotSummary());
    const int readsBefore = f.device.service->syncEngine().summaryTableReads();

    // Makes the renames of the attachment swap report failure. The tables have been committed by
    // then, so the restore fails with new rows and the old files.
    f.device.faults->restoreSwapRename = [](const QString&, const QString&) { return false; };
    std::vector<db::DatabaseReplacedEvent> announced;
    auto watch = f.device.database->watchDatabaseReplaced([&](db::DatabaseReplacedEvent e) { announced.push_back(e); });
    test::expectFailure([&] { f.device.restore(archive); }, FailureCode::storageUnavailable,
                        QStringLiteral("切换本地附件目录失败，已自动回滚原附件数据"));
    EXPECT_EQ(f.device.rows().records, f.source.rows().records);
    EXPECT_EQ(f.device.attachmentFiles(), QStringList{QStringLiteral("old.jpg")});
    ASSERT_TRUE(test::waitUntil([&] { return !announced.empty(); }));
    // The condition is never true, so this is a plain pause. A second announcement would arrive
    // during it and break the count of exactly one.
    test::waitUntil([] { return false; }, 100);
    EXPECT_EQ(announced.size(), 1u);
    EXPECT_TRUE(test::await(f.device.service->syncEngine().getSyncCursor()).localFullReplaceSinceLastSync);
    test::await(f.device.service->syncEngine().computeLocalSyncSnapshotSummary());
    // One more read shows that the stored summary was discarded although the restore failed. With
    // the old result still in use, the number would not have moved.
    EXPECT_EQ(f.device.service->syncEngine().summaryTableReads(), readsBefore + 1);
    EXPECT_EQ(f.device.service->replaceInProgressDepth(), 0);
    EXPECT_TRUE(f.stagingLeftovers().isEmpty());
    // The swap uses sibling directories whose names begin with "attachments."; none may remain
    // after the rollback.
    const QStringList siblings = QDir(QFileInfo(f.device.attachments).absolutePath())
                                     .entryList({QStringLiteral("attachments.*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    EXPECT_TRUE(siblings.isEmpty()) << siblings.join(u' ').toStdString();
}

// A staging that fails part-way changes nothing and leaves no staging
// directory behind once the restore call has returned.
TEST(RestoreAttachmentTest, AStagingFailingPartWayLeavesNoStagingDirectory)
{
    RestoreFixture f;
    f.source.putImage(QStringLiteral("a.jpg"), imageBytes("a"));
    f.source.putImage(QStringLiteral("b.jpg"), imageBytes("b"));
    f.source.addRecord(100, {QStringLiteral("a.jpg"), QStringLiteral("b.jpg")});
    // The archive is valid and lists both images. The faults below are applied to the unpacked
    // bytes later, which is why the archive's own verification passes.
    const QByteArray archive = f.source.pack().bytes;
    f.device.putImage(QStringLiteral("old.jpg"), imageBytes("old"));
    const archive::SnapshotRows before = f.device.rows();

    struct Case {
        const char* what;
        std::function<void(archive::AttachmentBytes&)> change;
        QString message;
    };
    // Each change touches b.jpg and leaves a.jpg intact. The messages speak of staged files, so
    // they tell these checks apart from the similar ones made on the archive.
    const std::vector<Case> cases = {
        {"hash mismatch", [](archive::AttachmentBytes& e) { e[QStringLiteral("attachments/b.jpg")] = "changed"; },
         QStringLiteral("暂存附件哈希校验失败：attachments/b.jpg")},
        {"missing entry", [](archive::AttachmentBytes& e) { e.remove(QStringLiteral("attachments/b.jpg")); },
         QStringLiteral("暂存附件文件缺失：attachments/b.jpg")},
    };
    for (const Case& c : cases) {
        // Replaces the hook of the previous case, so just one change is active in each restore.
        f.device.faults->beforeRestoreStagingOf = c.change;
        const Failure failure =
            test::failureOf([&] { f.device.restore(archive, QStringLiteral("backup_x.zorvel"), true); });
        EXPECT_EQ(failure.code(), FailureCode::corruptData) << c.what;
        EXPECT_EQ(failure.message(), c.message) << c.what;
        // Staging comes before the tables are replaced, so its failure leaves both rows and images
        // as they were.
        EXPECT_EQ(f.device.rows(), before) << c.what;
        EXPECT_EQ(f.device.attachmentFiles(), QStringList{QStringLiteral("old.jpg")}) << c.what;
        EXPECT_TRUE(f.stagingLeftovers().isEmpty()) << c.what;
        const QStringList siblings =
            QDir(QFileInfo(f.device.attachments).absolutePath())
                .entryList({QStringLiteral("attachments.*")}, QDir::Dirs | QDir::NoDotAndDotDot);
        EXPECT_TRUE(siblings.isEmpty()) << c.what << ": " << siblings.join(u' ').toStdString();
    }
}

// One task holds the service's exclusive lock while a cloud restore is requested on a profile with
// no cloud set up. The request has to fail at once with a validation error; if it first waited for
// the lock, the await would run into its limit of 5000.
TEST(RestoreAfterCommitTest, ActiveCloudRestoreWithoutBackendFailsWithoutTheLock)
{
    RestoreFixture f;
    bool release = false;
    std::function<QCoro::Task<int>()> hold = [&release]() -> QCoro::Task<int> {
        // Yields to the event loop between checks, so the restore under test can run while the
        // lock is held.
        while (!release)
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        co_return 0;
    };
    QCoro::Task<int> holder = f.device.service->runExclusive<int>(std::move(hold));
    test::expectFailure(
        [&] {
            test::await(f.device.service->restoreJob().restoreActiveCloudBackup(QStringLiteral("backup_x.zorvel")),
                        5000);
        },
        FailureCode::validation, QStringLiteral("云存储通道未启用"));
    // The holder is let go and awaited before the fixture is destroyed, since its task still runs
    // inside the device's service.
    release = true;
    EXPECT_EQ(test::await(std::move(holder)), 0);
}

// ---- attachments -------------------------------------------------------------------------

TEST(RestoreAttachmentTest, AnArchiveWithImagesLeavesExactlyItsReferencedAndThePinnedOnes)
{
    RestoreFixture f;
    f.source.putImage(QStringLiteral("a.jpg"), imageBytes("a"));
    f.source.putImage(QStringLiteral("pinned_in.jpg"), imageBytes("archive copy"));
    f.source.addRecord(100, {QStringLiteral("a.jpg"), QStringLiteral("pinned_in.jpg")});
    // An image listed in the archive but referenced by no row.
    const archive::SnapshotRows rows = f.source.rows();
    // Collects the two referenced images and adds a third by hand, which makes an archive whose
    // manifest lists a file that no row uses. The pack helper could not build it, as it collects
    // referenced images only.
    archive::AttachmentBytes files = test::await(f.source.service->archives().collectLocalAttachments(
        {QStringLiteral("attachments/a.jpg"), QStringLiteral("attachments/pinned_in.jpg")}));
    files.insert(QStringLiteral("attachments/unreferenced.jpg"), imageBytes("u"));
    const QByteArray archive =
        test::await(f.source.service->archives().packArchiveOffloaded(files, kRestoreClockMs, true, rows)).bytes;

    f.device.putImage(QStringLiteral("local.jpg"), imageBytes("local"));
    f.device.putImage(QStringLiteral("pinned_out.jpg"), imageBytes("draft"));
    f.device.putImage(QStringLiteral("pinned_in.jpg"), imageBytes("device copy"));
    // Pins are kept outside the service instances, for the whole process. They are removed after
    // the restore so that later tests do not inherit them.
    attachment::BillAttachmentService::pinDraftAttachment(QStringLiteral("pinned_out.jpg"));
    attachment::BillAttachmentService::pinDraftAttachment(QStringLiteral("pinned_in.jpg"));
    f.device.restore(archive);
    attachment::BillAttachmentService::unpinDraftAttachment(QStringLiteral("pinned_out.jpg"));
    attachment::BillAttachmentService::unpinDraftAttachment(QStringLiteral("pinned_in.jpg"));

    // Of the device's own files just pinned_out.jpg survives, because it is pinned; local.jpg
    // goes. The unreferenced image from the archive is not put in place either.
    EXPECT_EQ(
        f.device.attachmentFiles(),
        (QStringList{QStringLiteral("a.jpg"), QStringLiteral("pinned_in.jpg"), QStringLiteral("pinned_out.jpg")}));
    // When a pinned name also comes with the archive, the archive's bytes win over the device's
    // copy.
    EXPECT_EQ(test::readFile(f.device.attachments + QStringLiteral("/pinned_in.jpg")), imageBytes("archive copy"));
    const QStringList siblings = QDir(QFileInfo(f.device.attachments).absolutePath())
                                     .entryList({QStringLiteral("attachments.*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    EXPECT_TRUE(siblings.isEmpty()) << siblings.join(u' ').toStdString();
}

// The archive is packed with images included although its single record has none, so its file list
// is empty but complete. The restore may then remove local.jpg, while the pinned draft stays.
TEST(RestoreAttachmentTest, AnEmptyFileListLeavesOnlyThePinnedDraftImages)
{
    RestoreFixture f;
    f.source.addRecord(100);
    const QByteArray archive = f.source.pack(true).bytes;
    f.device.putImage(QStringLiteral("local.jpg"), imageBytes("local"));
    f.device.putImage(QStringLiteral("draft.jpg"), imageBytes("draft"));
    attachment::BillAttachmentService::pinDraftAttachment(QStringLiteral("draft.jpg"));
    f.device.restore(archive);
    attachment::BillAttachmentService::unpinDraftAttachment(QStringLiteral("draft.jpg"));
    EXPECT_EQ(f.device.attachmentFiles(), QStringList{QStringLiteral("draft.jpg")});
}

TEST(RestoreAttachmentTest, ADataOnlyArchiveKeepsReferencedImagesAndRemovesTheRest)
{
    RestoreFixture f;
    f.source.addRecord(100, {QStringLiteral("kept.jpg"), QStringLiteral("bare.jpg")});
    const QByteArray archive = f.source.pack(false).bytes;
    f.device.putImage(QStringLiteral("kept.jpg"), imageBytes("k"));
    // The row says bare.jpg while the file lies in a subdirectory. It must be kept, so matching by
    // file name alone counts as a reference.
    f.device.putImage(QStringLiteral("other/bare.jpg"), imageBytes("b"));
    f.device.putImage(QStringLiteral("gone.jpg"), imageBytes("g"));
    // No row refers to this file, yet it stays. The upper-case extension checks that it is
    // recognised whatever the letter case.
    f.device.putImage(QStringLiteral("upload.TMP"), imageBytes("t"));
    f.device.putImage(QStringLiteral("draft.jpg"), imageBytes("d"));
    attachment::BillAttachmentService::pinDraftAttachment(QStringLiteral("draft.jpg"));
    f.device.restore(archive);
    attachment::BillAttachmentService::unpinDraftAttachment(QStringLiteral("draft.jpg"));
    EXPECT_EQ(f.device.attachmentFiles(),
              (QStringList{QStringLiteral("draft.jpg"), QStringLiteral("kept.jpg"), QStringLiteral("other/bare.jpg"),
                           QStringLiteral("upload.TMP")}));
}

// A store whose reads fail for chosen paths.
class FlakyStore : public sync::InMemoryCloudStore {
public:
    QCoro::Task<std::optional<QByteArray>> getObjectOrNull(QString path) override
    {
        // This is an ordinary function, not a coroutine, so the failure is thrown at the call
        // itself and not when the task is awaited.
        if (path.startsWith(failingPrefix))
            throw Failure(FailureCode::remoteUnavailable, QStringLiteral("网络不可用"));
        return InMemoryCloudStore::getObjectOrNull(path);
    }
    // The default starts with a control character that none of the paths used here begins with, so
    // nothing fails until a test sets a prefix. An empty string would not do, as each path starts
    // with it.
    QString failingPrefix = QStringLiteral("\x01none");
};

// The lock records of a conflict archive cannot be read, so the restore cannot tell which images
// still matter. It replaces the rows, deletes no image and leaves a pending entry under the
// archive's name.
TEST(RestoreAttachmentTest, ADataOnlyConflictArchiveWithAnUnreadableLockDeletesNothing)
{
    RestoreFixture f;
    f.source.addRecord(100, {QStringLiteral("a.jpg")});
    const QByteArray archive = f.source.pack(false).bytes;
    f.device.putImage(QStringLiteral("unrelated.jpg"), imageBytes("u"));
    auto store = std::make_shared<FlakyStore>();
    store->failingPrefix = QStringLiteral("sync/conflict_refs/");
    // The time in the name, 20240305_070809, is kRestoreClockMs written in UTC.
    const QString name = QStringLiteral("conflict_3f2a8c1e_20240305_070809.zorvel");
    // The unlocked form leaves taking the exclusive lock to its caller, so it runs inside
    // runExclusive. The same pattern is used in the hydration test.
    const ZorvelManifest manifest =
        test::await(f.device.service->runExclusive<ZorvelManifest>([&]() -> QCoro::Task<ZorvelManifest> {
            return f.device.service->restoreJob().restoreFromBytesUnlocked(archive, false, name, store);
        }));
    // The sum covers both counters, so no image was fetched and none was counted as missing.
    EXPECT_EQ(manifest.hydratedAttachmentCount + manifest.missingHydratedAttachmentCount, 0);
    EXPECT_EQ(f.device.attachmentFiles(), QStringList{QStringLiteral("unrelated.jpg")});
    const auto pending = test::await(f.device.service->syncEngine().readPendingRemoteAttachmentManifest());
    ASSERT_TRUE(pending);
    // The pending manifest exists but lists nothing, which differs from having no pending entry at
    // all.
    EXPECT_TRUE(pending->manifest.isEmpty());
    EXPECT_EQ(pending->sourceFileName, name);
}

// The archive carries digests in place of images, and the restore has to find matching content:
// first among the device's files, then in the store. Whatever it cannot obtain with the right
// digest is counted as missing and kept in the pending manifest.
TEST(RestoreAttachmentTest, HydrationReusesLocalCopiesAndCountsFailedOrWrongDownloadsAsMissing)
{
    RestoreFixture f;
    const QByteArray local = imageBytes("local copy"), remoteGood = imageBytes("good"), wrong = imageBytes("w");
    f.source.addRecord(100, {QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg")});
    const archive::AttachmentDigests remoteManifest{{QStringLiteral("attachments/a.jpg"), sha256Hex(local)},
                                                    {QStringLiteral("attachments/b.jpg"), sha256Hex(remoteGood)},
                                                    {QStringLiteral("attachments/c.jpg"), sha256Hex(imageBytes("c"))}};
    const QByteArray archive = f.source.pack(false, remoteManifest).bytes;

    // Holds the content expected for a.jpg under another name, so the match has to be made by
    // digest. The file is then available as a.jpg without a download.
    f.device.putImage(QStringLiteral("elsewhere.jpg"), local);
    f.device.putImage(QStringLiteral("stray.jpg"), imageBytes("stray"));
    auto store = std::make_shared<FlakyStore>();
    test::await(store->putObject(QStringLiteral("sync/attachments/")
                                     + sync::buildAttachmentObjectName(QStringLiteral("b.jpg"), sha256Hex(remoteGood)),
                                 remoteGood));
    // The object is stored under the name built from the expected digest but contains other bytes.
    // The download succeeds, and hashing its content is what exposes the mismatch.
    test::await(
        store->putObject(QStringLiteral("sync/attachments/")
                             + sync::buildAttachmentObjectName(QStringLiteral("c.jpg"), sha256Hex(imageBytes("c"))),
                         wrong));
    const ZorvelManifest manifest =
        test::await(f.device.service->runExclusive<ZorvelManifest>([&]() -> QCoro::Task<ZorvelManifest> {
            return f.device.service->restoreJob().restoreFromBytesUnlocked(archive, false,
                                                                           QStringLiteral("backup_r.zorvel"), store);
        }));
    // Two images were obtained, a.jpg from the local copy and b.jpg from the store. The wrong
    // bytes for c.jpg are not written and make up the one missing image.
    EXPECT_EQ(manifest.hydratedAttachmentCount, 2);
    EXPECT_EQ(manifest.missingHydratedAttachmentCount, 1);
    // The local copy stays just under its new name: elsewhere.jpg and stray.jpg are referenced by
    // no row and are removed.
    EXPECT_EQ(f.device.attachmentFiles(), (QStringList{QStringLiteral("a.jpg"), QStringLiteral("b.jpg")}));
    EXPECT_EQ(test::readFile(f.device.attachments + QStringLiteral("/a.jpg")), local);
    const auto pending = test::await(f.device.service->syncEngine().readPendingRemoteAttachmentManifest());
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->manifest.keys(), QStringList{QStringLiteral("attachments/c.jpg")});

    // Every download failing: only the local copy is in place.
    RestoreFixture g;
    g.source.addRecord(100, {QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg")});
    const QByteArray again = g.source.pack(false, remoteManifest).bytes;
    g.device.putImage(QStringLiteral("elsewhere.jpg"), local);
    auto down = std::make_shared<FlakyStore>();
    // Covers each path under sync/, so no download can succeed and a.jpg is the one image left to
    // obtain. The restore itself still completes and reports 1 obtained and 2 missing.
    down->failingPrefix = QStringLiteral("sync/");
    const ZorvelManifest missing =
        test::await(g.device.service->runExclusive<ZorvelManifest>([&]() -> QCoro::Task<ZorvelManifest> {
            return g.device.service->restoreJob().restoreFromBytesUnlocked(again, false,
                                                                           QStringLiteral("backup_r.zorvel"), down);
        }));
    EXPECT_EQ(missing.hydratedAttachmentCount, 1);
    EXPECT_EQ(missing.missingHydratedAttachmentCount, 2);
    EXPECT_EQ(g.device.attachmentFiles(), QStringList{QStringLiteral("a.jpg")});
}

// ---- the outside world --------------------------------------------------------------

TEST(RestoreDifferentialTest, APythonArchiveWithATraversingEntryWritesNothingOutside)
{
    RestoreFixture f;
    const QString archivePath = f.dir.file(QStringLiteral("evil.zorvel"));
    // Python's zipfile stores the given name unchanged, so the archive really contains "../evil"
    // and comes from a writer other than the project's own.
    const test::ToolRun made =
        test::runTool(QStringLiteral("python3"),
                      {QStringLiteral("-c"),
                       QStringLiteral("import sys, zipfile\n"
                                      "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                                      "    z.writestr('manifest.json', '{}')\n"
                                      "    z.writestr('../evil', 'outside')\n"),
                       archivePath});
    ASSERT_EQ(made.exitCode, 0) << made.output.toStdString();
    // The manifest is an empty object and would be refused too. The message about the entry name
    // shows that names are checked first.
    test::expectFailure([&] { f.device.restore(test::readFile(archivePath)); }, FailureCode::corruptData,
                        QStringLiteral("拒绝包含路径穿越的 ZIP 条目：../evil"));
    // Extracting "../evil" from the temporary folder would create the first path, and from a
    // staging directory inside that folder the second. Neither may exist.
    EXPECT_FALSE(QFileInfo::exists(f.dir.file(QStringLiteral("evil"))));
    EXPECT_FALSE(QFileInfo::exists(f.dir.file(QStringLiteral("tmp/evil"))));
    EXPECT_TRUE(f.stagingLeftovers().isEmpty());
}

} // namespace
} // namespace zm::backup
