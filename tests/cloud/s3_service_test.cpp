// The backup service with the real S3 factories against moto behind the
// verifying proxy: save, connection test, an archive written through the
// cached target and seen by boto3 through the same proxy.
#include "cloud/s3_peer_fixture.h"

#include "data/backup/backup_service.h"
#include "data/archive/zorvel_archive.h"
#include "data/db/database.h"
#include "data/db/preferences.h"
#include "support/failure_expect.h"
#include "support/test_support.h"

#include <QFile>

#include <gtest/gtest.h>

namespace zm::backup {
namespace {

using test::S3Peer;

// Builds a service on a fresh database file with an in-memory credential store. Member order
// matters: dir comes before the path made from it, and timeouts is declared before the service, so
// the shortened time-outs last until the service is gone.
struct S3ServiceFixture : ::testing::Test {
    void SetUp() override
    {
        peer.reset();
        database = db::openDatabaseFile(path);
        service = std::make_unique<ZorvelBackupService>(
            database, nullptr, nullptr, ZorvelBackupService::HttpClientFactory(),
            ZorvelBackupService::DirectoryProvider(), ZorvelBackupService::DirectoryProvider(), credentials);
        // The service gets its S3 support from these factories, so they are set before a test body
        // runs.
        sync::CloudStoreFactories factories;
        sync::addS3StoreFactories(factories);
        service->cloudSettings().setCloudStoreFactories(factories);
    }
    void TearDown() override
    {
        // The service goes first, so that it does not outlive the open database it was built on.
        service.reset();
        test::await(database->close());
        peer.reset();
    }

    const S3Peer& peer = S3Peer::get();
    test::ScopedS3Timeouts timeouts;
    test::TempDir dir;
    QString path = dir.file(QStringLiteral("service.sqlite"));
    std::shared_ptr<db::AppDatabase> database;
    std::shared_ptr<platform::InMemoryCredentialStore> credentials =
        std::make_shared<platform::InMemoryCredentialStore>();
    std::unique_ptr<ZorvelBackupService> service;
};

TEST_F(S3ServiceFixture, SaveTestAndWriteAnArchiveSeenByBoto3)
{
    // Run by hand with ZM_S3_E2E_PREFIX=Zorvelmoor to leave the archive
    // under the default prefix for a look with boto3.
    const QString prefix = qEnvironmentVariableIsEmpty("ZM_S3_E2E_PREFIX")
        ? test::uniqueS3Prefix(QStringLiteral("service"))
        : qEnvironmentVariable("ZM_S3_E2E_PREFIX");
    const sync::S3Config config = peer.config(prefix);
    // The connection test takes its configuration as an argument, while getS3Target takes none and
    // relies on what was saved here.
    test::await(service->cloudSettings().saveS3Config(config));
    test::await(service->cloudSettings().testS3Connection(config));

    const archive::SnapshotRows tables = test::await(service->archives().exportAll22Tables());
    // The time is 2024-01-02T03:04:05Z; the file name below shows the same instant at UTC+8,
    // 11:04:05.
    const archive::PackedZorvelBackup packed = archive::packZorvelArchive(1704164645000, true, tables);
    const std::shared_ptr<sync::CloudBackupStore> target = test::await(service->cloudSettings().getS3Target());
    // Comparing shared pointers compares addresses: the second call must return the same target,
    // not an equal new one.
    EXPECT_EQ(test::await(service->cloudSettings().getS3Target()), target);
    const QString name = QStringLiteral("backup_20240102_110405.zorvel");
    const BackupFileMetadata written = test::await(target->writeBackup(name, packed.bytes));
    EXPECT_EQ(written.sizeBytes, packed.bytes.size());

    // boto3 through the same proxy with the same keys.
    const QByteArray listing = peer.boto(
        QStringLiteral("s3 = boto3.client('s3', endpoint_url='%1', region_name='us-east-1', aws_access_key_id='%2',"
                       " aws_secret_access_key='%3', config=Config(s3={'addressing_style': 'path'}))\n"
                       "for o in s3.list_objects_v2(Bucket=bucket, Prefix='%4/', Delimiter='/').get('Contents', []):\n"
                       "    print(o['Key'], o['Size'])\n")
            .arg(peer.endpoint, peer.accessKey, peer.secretKey, prefix));
    // The exact match also shows that the connection test left no probe object directly under the
    // prefix.
    EXPECT_EQ(
        listing,
        (prefix + QLatin1Char('/') + name + QLatin1Char(' ') + QString::number(packed.bytes.size()) + QLatin1Char('\n'))
            .toUtf8());
    const std::vector<test::S3SeenRequest> seen = peer.requests();
    // A lower bound, so further requests do not break the test, but each one recorded must carry a
    // signature the proxy accepted.
    EXPECT_GE(seen.size(), 6u); // probe PUT, GET, DELETE; archive PUT, prune listing; boto3's listing
    for (const auto& r : seen)
        EXPECT_EQ(r.verdict, QStringLiteral("verified")) << r.method.toStdString() << " " << r.target.toStdString();

    // The secret is in the credential store only.
    test::await(database->close());
    // Recent pages may sit in the write-ahead log instead of the main file, so both are searched.
    // SQLite normally removes the log when the last connection closes, hence a file that does not
    // open is skipped.
    for (const QString& file : {path, path + QStringLiteral("-wal")}) {
        QFile in(file);
        if (in.open(QIODevice::ReadOnly)) {
            EXPECT_FALSE(in.readAll().contains(peer.secretKey.toUtf8())) << file.toStdString();
        }
    }
    // TearDown closes whatever this member holds, so it needs an open database again.
    database = db::openDatabaseFile(path);
}

TEST_F(S3ServiceFixture, ConnectionTestReportsTheStoresFailures)
{
    const sync::S3Config config = peer.config(test::uniqueS3Prefix(QStringLiteral("probe")));
    // The key id is right and the secret is not, so the request is well formed and fails on its
    // signature.
    test::expectFailure(
        [&] {
            test::await(service->cloudSettings().testS3Connection(
                config.copyWith({.secretAccessKey = QStringLiteral("wrong")})));
        },
        FailureCode::authRequired,
        QStringLiteral("S3 认证失败（401 / InvalidAccessKeyId / SignatureDoesNotMatch），请检查密钥与 Region 配置"));
    // Drops the requests of the failed attempt, so the DELETE count below covers the next probe
    // alone.
    peer.reset();
    // The altered body makes the probe read back something other than what it wrote, although each
    // request succeeds.
    peer.setRules(QStringLiteral(R"([{"method":"GET","action":"alter","body":"zorvelmoor-s3-probe-v2"}])"));
    test::expectFailure([&] { test::await(service->cloudSettings().testS3Connection(config)); },
                        FailureCode::remoteUnavailable,
                        QStringLiteral("S3 读写探针内容校验不一致，请检查网关或存储桶权限"));
    int deletes = 0;
    for (const auto& r : peer.requests())
        deletes += r.method == QStringLiteral("DELETE");
    // The probe object is removed even when its content check fails; otherwise failed tests would
    // leave objects in the user's bucket.
    EXPECT_EQ(deletes, 1);
    // Refusals before any request.
    peer.reset();
    test::expectFailure(
        [&] {
            test::await(
                service->cloudSettings().saveS3Config(config.copyWith({.remotePrefix = QStringLiteral("a/./b")})));
        },
        FailureCode::validation, QStringLiteral("S3 对象前缀禁止包含相对越界段：a/./b"));
    test::expectFailure(
        [&] {
            test::await(service->cloudSettings().testS3Connection(config.copyWith({.bucket = QStringLiteral("a b")})));
        },
        FailureCode::validation,
        QStringLiteral("请完整填写有效的 S3 Endpoint、Bucket、Access Key ID 与 Secret Access Key"));
    // Both refusals come from checking the values locally, so the proxy has seen nothing since the
    // reset.
    EXPECT_TRUE(peer.requests().empty());
}

} // namespace
} // namespace zm::backup
