// Cloud backups on the real peers: an upload through the selected WebDAV
// store lands on Apache, one through the selected S3 store on moto; the
// recorded state follows, the listing shows them, a cloud deletion removes
// them.
#include "cloud/s3_peer_fixture.h"
#include "cloud/webdav_peer_fixture.h"

#include "data/backup/backup_service.h"
#include "data/archive/zorvel_archive.h"
#include "data/db/database.h"
#include "data/sync/s3/s3_backup_target.h"
#include "data/sync/webdav/webdav_backup_target.h"
#include "domain/backup/backup_names.h"
#include "support/test_support.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace zm::backup {
namespace {

// Builds a backup service on a fresh database file in a temporary directory, with in-memory
// credentials and both the WebDAV and S3 store factories, so each test picks its backend only by
// the config it saves.
struct UploadFixture : ::testing::Test {
    void SetUp() override
    {
        db::DatabaseOptions options;
        // The lambda reads clockMs at each call, so a test can move the time after SetUp has run.
        options.clock = [this] { return clockMs; };
        database = db::openDatabaseFile(dir.file(QStringLiteral("upload.sqlite")), options);
        const QString b = dir.file(QStringLiteral("backups")), a = dir.file(QStringLiteral("attachments"));
        service = std::make_unique<ZorvelBackupService>(
            database, nullptr, std::make_shared<files::FileAccess>(), ZorvelBackupService::HttpClientFactory(),
            [b]() -> QCoro::Task<QString> { co_return b; }, [a]() -> QCoro::Task<QString> { co_return a; },
            credentials);
        sync::CloudStoreFactories factories = sync::webDavStoreFactories();
        // Adds to the WebDAV factories already in the object, so one service can reach both kinds
        // of store.
        sync::addS3StoreFactories(factories);
        service->cloudSettings().setCloudStoreFactories(factories);
    }
    void TearDown() override
    {
        // The service was given the database, so it goes first; the close is then awaited while
        // the temporary directory still exists, because members are destroyed only after TearDown.
        service.reset();
        test::await(database->close());
    }

    // In UTC this is 23:08:09 on the previous day, so the literal file names below hold only when
    // the local time zone is eight hours ahead.
    qint64 clockMs = 1709593689000; // 2024-03-05 07:08:09 in Asia/Shanghai
    test::TempDir dir;
    std::shared_ptr<db::AppDatabase> database;
    std::shared_ptr<platform::InMemoryCredentialStore> credentials =
        std::make_shared<platform::InMemoryCredentialStore>();
    std::unique_ptr<ZorvelBackupService> service;
};

TEST_F(UploadFixture, AWebDavUploadLandsOnApache)
{
    const test::WebDavPeers& peers = test::WebDavPeers::get();
    // timeouts() hands out shared state, not a copy, so the assignment outlasts this test's
    // objects; the last line of the test puts the default values back.
    sync::WebDavClient::timeouts() = sync::WebDavTimeouts{3000, 5000, 80};
    const QString directory = test::uniqueDirectory(QStringLiteral("upload"));
    test::await(service->cloudSettings().saveWebDavConfig(peers.config(peers.plain, directory)));

    const BackupFileMetadata uploaded = test::await(service->archives().uploadToActiveCloudBackup());
    EXPECT_EQ(uploaded.fileName, QStringLiteral("backup_20240305_070809.zorvel"));
    // Checked with ASSERT because the manifest is dereferenced further down.
    ASSERT_TRUE(uploaded.manifest);
    // The clock stands still during the test, so the recorded time must equal clockMs exactly.
    EXPECT_EQ(test::await(service->archives().getLastBackupAtMs()), clockMs);
    EXPECT_FALSE(test::await(service->archives().hasLocalDataChanged()));

    // The file on the server's disk is the archive, whole and verifiable.
    QFile onDisk(peers.diskPath(QStringLiteral("plain"), directory.mid(1) + QLatin1Char('/') + uploaded.fileName));
    ASSERT_TRUE(onDisk.open(QIODevice::ReadOnly)) << onDisk.fileName().toStdString();
    const archive::VerifiedZorvelArchive verified = archive::unpackAndVerifyZorvelArchive(onDisk.readAll());
    // The manifest read back from the server's bytes must equal the one the upload returned, which
    // ties the stored file to the reported result.
    EXPECT_EQ(verified.manifest, *uploaded.manifest);

    // A second one in the same second avoids the listed name.
    const BackupFileMetadata second = test::await(service->archives().uploadToActiveCloudBackup());
    // clockMs has not moved, so the plain name would be the same again and the suffix _2 keeps the
    // two apart.
    EXPECT_EQ(second.fileName, QStringLiteral("backup_20240305_070809_2.zorvel"));
    // Two entries show that the second upload did not replace the first.
    EXPECT_EQ(test::await(service->targets().listWebDavBackups()).size(), 2u);
    // The result is the number of backups deleted, here both.
    EXPECT_EQ(test::await(service->targets().deleteActiveCloudBackups({uploaded.fileName, second.fileName})), 2);
    EXPECT_TRUE(test::await(service->targets().listWebDavBackups()).empty());
    sync::WebDavClient::timeouts() = sync::WebDavTimeouts{};
}

TEST_F(UploadFixture, AnS3UploadLandsOnMoto)
{
    const test::S3Peer& peer = test::S3Peer::get();
    peer.reset();
    // Requests are signed with the database's clock; the proxy allows 15 minutes.
    clockMs = QDateTime::currentMSecsSinceEpoch();
    test::ScopedS3Timeouts timeouts;
    const QString prefix = test::uniqueS3Prefix(QStringLiteral("upload"));
    test::await(service->cloudSettings().saveS3Config(peer.config(prefix)));

    const BackupFileMetadata uploaded = test::await(service->archives().uploadToActiveCloudBackup());
    // The time is the real one here, so the expected name is computed from clockMs instead of
    // written out.
    EXPECT_EQ(uploaded.fileName, formatZorvelBackupFileName(QDateTime::fromMSecsSinceEpoch(clockMs)));
    ASSERT_TRUE(uploaded.manifest);
    EXPECT_EQ(test::await(service->archives().getLastBackupAtMs()), clockMs);

    // boto3 on moto sees the object with the archive's size.
    const QByteArray listing =
        peer.boto(QStringLiteral("for o in s3.list_objects_v2(Bucket=bucket, Prefix='%1/').get('Contents', []):\n"
                                 "    print(o['Key'], o['Size'])\n")
                      .arg(prefix));
    // The whole output is compared, one line of key, space and size, so a second object under the
    // prefix would fail too.
    EXPECT_EQ(listing,
              (prefix + QLatin1Char('/') + uploaded.fileName + QLatin1Char(' ') + QString::number(uploaded.sizeBytes)
               + QLatin1Char('\n'))
                  .toUtf8());
    const std::vector<BackupFileMetadata> listed = test::await(service->targets().listS3Backups());
    // ASSERT stops the test before listed[0] is read from an empty list.
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].fileName, uploaded.fileName);
}

} // namespace
} // namespace zm::backup
