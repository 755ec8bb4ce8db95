// A backup service over its own database file, support directory and a
// FileAccess whose dialogs answer what the test sets; records are saved
// through the ledger service.
#pragma once

#include "data/attachment/bill_attachment_service.h"
#include "data/backup/backup_service.h"
#include "data/backup/scripted_fault_points.h"
#include "data/backup/backup_test_tools.h"
#include "data/files/file_access.h"
#include "data/archive/zorvel_archive.h"
#include "data/db/preferences.h"
#include "data/ledger/ledger_service.h"
#include "data/reminder/reminder_scheduler.h"
#include "platform/credential_store.h"
#include "support/in_memory_cloud_store.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QUuid>

#include <fcntl.h>
#include <sys/stat.h>

namespace zm::test {

// Answers the dialogs with the paths set, or as dismissed; counts the asks.
class ScriptedChooser final : public files::FileChooser {
public:
    // An empty answer plays the user dismissing the dialog, which is also the state before a test
    // sets anything.
    std::optional<QString> saveAnswer;
    std::optional<QString> directoryAnswer;
    // Counts save dialogs only; directory and open-file asks are not recorded.
    int saveAsks = 0;

    QCoro::Task<std::optional<QString>> chooseSaveLocation(QString, std::optional<files::FileTypeGroup>) override
    {
        ++saveAsks;
        std::optional<QString> answer = saveAnswer; // co_return would move a member
        co_return answer;
    }
    QCoro::Task<std::optional<QString>> chooseDirectory(std::optional<QString>) override
    {
        // Copied for the same reason as above: the member has to keep its answer for the next ask.
        std::optional<QString> answer = directoryAnswer;
        co_return answer;
    }
    QCoro::Task<std::optional<QString>> chooseOpenFile(std::optional<files::FileTypeGroup>) override
    {
        // Has no scripted answer, so an open-file dialog always looks dismissed.
        co_return std::nullopt;
    }
};

// The path-mode FileAccess with one fault switch: deletions fail.
class ScriptedFileAccess final : public files::FileAccess {
public:
    using files::FileAccess::FileAccess;
    // Stays in force until the test switches it off again.
    bool failDeletes = false;
    QCoro::Task<> deleteExternalDirectoryFile(files::ExternalBackupDirBinding binding, QString fileName) override
    {
        // Thrown before the base call, so the file stays in place, and the caller meets the
        // failure when it awaits the task.
        if (failDeletes)
            throw Failure(FailureCode::storageUnavailable, QStringLiteral("删除外部备份文件失败"));
        co_await files::FileAccess::deleteExternalDirectoryFile(std::move(binding), std::move(fileName));
    }
};

// The clock and the store factories capture `this`, so they must not be used once the fixture is
// gone. The unique_ptr members keep it from being copied.
struct LocalBackupFixture {
    LocalBackupFixture()
    {
        db::DatabaseOptions options;
        // Reads clockMs at each call, so a test moves the time for the database just by assigning
        // to the member.
        options.clock = [this] { return clockMs; };
        database = db::openDatabaseFile(dir.file(QStringLiteral("app.sqlite")), options);
        reminders = std::make_shared<reminder::ReminderService>(
            database, std::make_shared<reminder::InMemoryReminderScheduler>());
        chooser = std::make_shared<ScriptedChooser>();
        fileAccess = std::make_shared<ScriptedFileAccess>(chooser, [](const QString&) { return true; });
        // Shares the database with the backup service below, which is why records saved here turn
        // up in its exports.
        ledgerService = std::make_unique<ledger::LedgerService>(database);
        // Local copies let the two path callbacks hold the strings themselves and not a pointer to
        // the fixture.
        const QString b = backups, a = attachments;
        service = std::make_unique<backup::ZorvelBackupService>(
            database, reminders, fileAccess, backup::ZorvelBackupService::HttpClientFactory(),
            [b]() -> QCoro::Task<QString> { co_return b; }, [a]() -> QCoro::Task<QString> { co_return a; }, credentials,
            faults);
        // Every configuration reaches the same in-memory stores.
        sync::CloudStoreFactories factories;
        // The configuration is ignored and the member is read when the factory is called, so a
        // test can put another store into webDavStore before the service asks for one.
        factories.webDavTarget = [this](const sync::WebDavConfig&, net::HttpClientFactory, sync::Clock) {
            return webDavStore;
        };
        factories.s3Target = [this](const sync::S3Config&, net::HttpClientFactory, sync::Clock) { return s3Store; };
        service->cloudSettings().setCloudStoreFactories(factories);
    }
    ~LocalBackupFixture()
    {
        // Both services work on the database, so they are released before it is closed.
        service.reset();
        ledgerService.reset();
        // Waits for the close to finish; only then are the members destroyed, among them the
        // temporary directory that holds the file.
        test::await(database->close());
    }

    // Saves one expense record of `minor` through the ledger's door; images
    // by name when given.
    void saveRecord(qint64 minor, QStringList images = {})
    {
        ledger::RecordDraft draft;
        draft.money = Money::minor(minor);
        draft.bookId = 1;
        // The amount shifts the time, so records of different amounts differ in time too: 1250
        // gives 1709622490250, which is 8 hours and 1.25 seconds after the starting clock.
        draft.recordTime = 1709622489000 + minor;
        draft.categoryId = 1;
        draft.images = std::move(images);
        // Each call passes a new UUID, so saving the same amount twice does not repeat an id.
        test::await(ledgerService->createRecord(QUuid::createUuid().toString(QUuid::WithoutBraces), draft));
    }
    // Saves an image through the attachment service; its file name.
    QString saveImage(const QByteArray& bytes)
    {
        const QString a = attachments;
        attachment::BillAttachmentService images(database, [a] { return a; });
        // Returns the bare file name; callers put "attachments/" in front of it where a relative
        // path is needed.
        return test::await(images.saveImageBytes(bytes, QStringLiteral("receipt.jpg")));
    }

    // A configured WebDAV store as the selected backend.
    void configureWebDav(sync::WebDavConfigChange change = {})
    {
        // The defaults are applied first and the caller's change on top, so a test names just the
        // fields it wants different. An empty change saves the defaults.
        sync::WebDavConfig config =
            sync::WebDavConfig::unconfigured().copyWith({.serverUrl = QStringLiteral("https://dav.example.com/dav"),
                                                         .username = QStringLiteral("alice"),
                                                         .password = QStringLiteral("pw")});
        test::await(service->cloudSettings().saveWebDavConfig(config.copyWith(change)));
    }

    // Binds `dir` (created) through the chooser.
    files::ExternalBackupDirBinding bind(const QString& path)
    {
        QDir().mkpath(path);
        // The answer stays set after the bind, so later directory dialogs get the same path until
        // a test changes it.
        chooser->directoryAnswer = path;
        return test::await(service->targets().bindExternalBackupDirectory(fileAccess));
    }

    // Returns void because the ASSERT macros need that. A failed one leaves only this helper, and
    // the calling test goes on. With modifiedMs at 0 the file keeps the time of writing.
    static void writeAt(const QString& path, const QByteArray& bytes, qint64 modifiedMs = 0)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        ASSERT_TRUE(test::writeFile(path, bytes)) << path.toStdString();
        if (modifiedMs > 0) {
            timespec times[2];
            times[0].tv_sec = times[1].tv_sec = modifiedMs / 1000;
            // The remainder becomes nanoseconds and stays below one second: 1709593689250 gives
            // 1709593689 s and 250000000 ns. Access and modification time are set alike.
            times[0].tv_nsec = times[1].tv_nsec = (modifiedMs % 1000) * 1000000;
            ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
        }
    }
    static QStringList filesIn(const QString& path)
    {
        // Hidden files are included so that leftovers of a write are seen too. A directory that
        // does not exist gives an empty list.
        return QDir(path).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    // Has to stay above the path members, whose initialisers call it. Being declared first, it is
    // also destroyed last, after everything that uses files in it.
    test::TempDir dir;
    qint64 clockMs = 1709593689000; // 2024-03-05 07:08:09 in Asia/Shanghai
    // Only the path is formed here; writeAt creates the directories it needs.
    QString attachments = dir.file(QStringLiteral("support/attachments"));
    QString backups = dir.file(QStringLiteral("support/backups"));
    std::shared_ptr<db::AppDatabase> database;
    std::shared_ptr<reminder::ReminderService> reminders;
    std::shared_ptr<ScriptedChooser> chooser;
    std::shared_ptr<ScriptedFileAccess> fileAccess;
    std::unique_ptr<ledger::LedgerService> ledgerService;
    // Like the other members with initialisers, ready before the constructor body hands it to the
    // service.
    std::shared_ptr<platform::InMemoryCredentialStore> credentials =
        std::make_shared<platform::InMemoryCredentialStore>();
    std::shared_ptr<ScriptedFaultPoints> faults = std::make_shared<ScriptedFaultPoints>();
    // Held as the interface type, so a test can assign its own store here.
    std::shared_ptr<sync::CloudBackupStore> webDavStore =
        std::make_shared<sync::InMemoryCloudStore>(QStringLiteral("dav"));
    std::shared_ptr<sync::CloudBackupStore> s3Store = std::make_shared<sync::InMemoryCloudStore>(QStringLiteral("s3"));
    std::unique_ptr<backup::ZorvelBackupService> service;
};

// A small valid archive made at `createdAtMs`.
inline QByteArray archiveAt(qint64 createdAtMs)
{
    // Packed with no rows and no attachments, so tests can tell two of these apart only by their
    // creation time.
    return archive::packZorvelArchive(createdAtMs, false, archive::SnapshotRows()).bytes;
}

inline std::optional<QString> preference(LocalBackupFixture& f, const db::PreferenceKey& key)
{
    // Goes straight to the database and past the service, so it shows what was really stored.
    return test::await(f.database->read([key](db::Connection& c) { return db::readPreference(c, key); }));
}

inline void storePreference(LocalBackupFixture& f, const db::PreferenceKey& key, const QString& value)
{
    // Key and value are captured by copy, so the write does not depend on the caller's references.
    test::await(f.database->write([key, value](db::Connection& c) { db::writePreference(c, key, value); }));
}

} // namespace zm::test
