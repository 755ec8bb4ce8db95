// A conflict archive whose images are not all on disk, kept on Apache: the
// archive, the image the head lacks and the reference lock land on the
// server; a second report of the same data writes nothing, and an archive
// deleted on the server is uploaded again from the local copy.
#include "cloud/webdav_peer_fixture.h"

#include "data/backup/backup_service.h"
#include "data/backup/backup_test_tools.h"
#include "data/archive/zorvel_archive.h"
#include "data/db/database.h"
#include "data/sync/webdav/webdav_backup_target.h"
#include "domain/sync/attachment_objects.h"
#include "domain/sync/cloud_sync_settings.h"
#include "domain/sync/conflict_ref_lock.h"
#include "domain/sync/sync_head.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace zm::backup {
namespace {

// Makes the same conflict report three times against one database, one local backup folder and one
// server directory, changing a single circumstance each time: at first the server directory is
// new, then only the clock has moved, then the archive is gone from the server. Results are read
// straight from the server's disk and compared with the local archive, so they do not rest on the
// client that uploaded them. The hand-set clock fixes the archive's name, which is how a reused
// archive is told from a new one. The service is released before the database it uses is closed.
TEST(ConflictArchivePeerTest, ImagesMissingLocallyStayOnApacheBehindALock)
{
    const test::WebDavPeers& peers = test::WebDavPeers::get();
    // timeouts() hands out a reference to shared settings, so this value would outlast the test if
    // the last statement did not put the defaults back.
    sync::WebDavClient::timeouts() = sync::WebDavTimeouts{3000, 5000, 80};
    test::TempDir dir;
    qint64 clockMs = 1709593689000; // 2024-03-05 07:08:09 in Asia/Shanghai
    db::DatabaseOptions options;
    // The clock reads clockMs by reference, so raising the variable later moves time for the
    // database without any waiting.
    options.clock = [&clockMs] { return clockMs; };
    auto database = db::openDatabaseFile(dir.file(QStringLiteral("conflict.sqlite")), options);
    const QString b = dir.file(QStringLiteral("backups")), a = dir.file(QStringLiteral("attachments"));
    auto service = std::make_unique<ZorvelBackupService>(
        database, nullptr, std::make_shared<files::FileAccess>(), ZorvelBackupService::HttpClientFactory(),
        [b]() -> QCoro::Task<QString> { co_return b; }, [a]() -> QCoro::Task<QString> { co_return a; });
    const QString directory = test::uniqueDirectory(QStringLiteral("conflict"));
    auto store = std::make_shared<sync::WebDavBackupTarget>(peers.config(peers.plain, directory),
                                                            net::HttpClientFactory(), sync::Clock());
    const auto onServer = [&](const QString& relative) {
        // The store's configuration gets the directory whole; here its first character is dropped
        // to join the rest as a relative path.
        return peers.diskPath(QStringLiteral("plain"), directory.mid(1) + QLatin1Char('/') + relative);
    };

    // One image on disk, one referenced but gone.
    const QByteArray image(4000, 'i');
    QDir().mkpath(a);
    ASSERT_TRUE(test::writeFile(a + QStringLiteral("/kept.jpg"), image));
    archive::AttachmentDigests checksums;
    checksums.insert(QStringLiteral("attachments/kept.jpg"), QString::fromLatin1(test::sha256HexOf(image)));
    // A well-formed digest with no file behind it: this entry alone makes gone.jpg a referenced
    // image.
    checksums.insert(QStringLiteral("attachments/gone.jpg"), QString(64, QLatin1Char('c')));
    const QString keptObject = sync::buildAttachmentObjectName(QStringLiteral("attachments/kept.jpg"),
                                                               QString::fromLatin1(test::sha256HexOf(image)));
    const sync::CloudSyncSettings settings(QStringLiteral("3F2A8C1E-77D0-4A6B"), QStringLiteral("我的电脑"));
    // Exported once and handed to all three reports, so the data cannot differ between them.
    const archive::SnapshotRows tables = test::await(service->archives().exportAll22Tables());
    const QString sha = QString(64, QLatin1Char('a'));
    const auto report = [&] {
        return test::await(service->restoreJob().preserveConflictAndReport(
            store, test::await(service->syncEngine().getSyncCursor()), false, checksums, sha, tables, std::nullopt,
            std::nullopt, settings));
    };

    // The name joins the first eight characters of the device id in lower case, 3F2A8C1E becoming
    // 3f2a8c1e, and the clock as local time, so it holds only where local time is UTC+8.
    const QString name = QStringLiteral("conflict_3f2a8c1e_20240305_070809.zorvel");
    EXPECT_EQ(report().conflictFileName, name);
    const QByteArray local = test::readFile(b + QLatin1Char('/') + name);
    EXPECT_EQ(test::readFile(onServer(name)), local);
    const archive::VerifiedZorvelArchive archive = archive::unpackAndVerifyZorvelArchive(local);
    // The archive carries no image bytes, while its manifest still names both images.
    EXPECT_TRUE(archive.attachments.empty());
    EXPECT_EQ(archive.manifest.remoteAttachmentManifest.size(), 2u);
    EXPECT_EQ(test::readFile(onServer(QStringLiteral("sync/attachments/") + keptObject)), image);
    const QByteArray lockBytes = test::readFile(onServer(QStringLiteral("sync/conflict_refs/") + name + ".json"));
    ASSERT_FALSE(lockBytes.isEmpty());
    const auto lock = sync::ConflictAttachmentRefLock::fromJson(jsontext::Json::parse(lockBytes.toStdString()));
    EXPECT_EQ(lock.conflictFileName(), name);
    EXPECT_EQ(lock.attachmentFiles().size(), 2);

    // Unchanged data: the same archive, no second file on the server.
    clockMs += 5000;
    // A new archive would be called ..._070814 after the five seconds; the old name shows that the
    // first one was found again.
    EXPECT_EQ(report().conflictFileName, name);
    EXPECT_EQ(test::await(store->listBackups()).size(), 1u);

    // Deleted on the server: uploaded again from the local file.
    ASSERT_TRUE(QFile::remove(onServer(name)));
    EXPECT_EQ(report().conflictFileName, name);
    EXPECT_EQ(test::readFile(onServer(name)), local);
    EXPECT_EQ(test::await(store->listBackups()).size(), 1u);

    service.reset();
    test::await(database->close());
    sync::WebDavClient::timeouts() = sync::WebDavTimeouts{};
}

} // namespace
} // namespace zm::backup
