// The backup service's WebDAV members with the real store: the connection
// test, the cached target writing archives, and addresses that carry user
// information.
#include "cloud/webdav_peer_fixture.h"

#include "data/backup/backup_service.h"
#include "data/db/database.h"

#include "support/failure_expect.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QUuid>

#include <gtest/gtest.h>

namespace zm::sync {
namespace {

using test::WebDavPeers;

struct ServiceFixture : ::testing::Test {
    void SetUp() override
    {
        WebDavClient::timeouts() = WebDavTimeouts{3000, 5000, 80};
        peers().reset();
        database = db::openDatabaseFile(dir.file(QStringLiteral("cloud.sqlite")));
        service = std::make_unique<backup::ZorvelBackupService>(
            database, nullptr, nullptr, backup::ZorvelBackupService::HttpClientFactory(),
            backup::ZorvelBackupService::DirectoryProvider(), backup::ZorvelBackupService::DirectoryProvider(),
            credentials);
        service->cloudSettings().setCloudStoreFactories(webDavStoreFactories());
    }
    void TearDown() override
    {
        peers().setRules(QStringLiteral("[]"));
        WebDavClient::timeouts() = WebDavTimeouts{};
        service.reset();
        test::await(database->close());
    }
    static const WebDavPeers& peers() { return WebDavPeers::get(); }
    // A fresh, empty collection on the plain server to serve as a server root.
    QString emptyRoot()
    {
        const QString name = QStringLiteral("root-") + QUuid::createUuid().toString(QUuid::Id128).left(8);
        const QString path = peers().diskPath(QStringLiteral("plain"), name);
        EXPECT_TRUE(QDir().mkpath(path));
        QFile::setPermissions(path,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                  | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                  | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
        rootOnDisk = path;
        return name;
    }
    test::TempDir dir;
    std::shared_ptr<db::AppDatabase> database;
    std::shared_ptr<platform::InMemoryCredentialStore> credentials =
        std::make_shared<platform::InMemoryCredentialStore>();
    std::unique_ptr<backup::ZorvelBackupService> service;
    QString rootOnDisk;
};

TEST_F(ServiceFixture, ConnectionTestCreatesTheRemoteDirectoryAndLeavesNoProbe)
{
    WebDavConfig config = peers().config(peers().plain, QString());
    config.serverUrl += QLatin1Char('/') + emptyRoot();
    config.remoteDirectory = WebDavConfig::unconfigured().remoteDirectory; // "/Zorvelmoor"
    test::await(service->cloudSettings().testWebDavConnection(config));
    EXPECT_EQ(QDir(rootOnDisk).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
              QStringList{QStringLiteral("Zorvelmoor")});
    EXPECT_EQ(QDir(rootOnDisk + QStringLiteral("/Zorvelmoor"))
                  .entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
              QStringList());
    // A wrong password is the test's failure; nothing was saved.
    config.password = QStringLiteral("wrong");
    EXPECT_FAILURE(test::await(service->cloudSettings().testWebDavConnection(config)), authRequired,
                   "WebDAV 认证失败（401），请检查用户名与应用密码");
    EXPECT_FALSE(test::await(service->cloudSettings().getWebDavConfig()).isConfigured());
}

TEST_F(ServiceFixture, TheSavedTargetWritesListsAndReadsArchives)
{
    WebDavConfig config = peers().config(peers().digest, test::uniqueDirectory(QStringLiteral("service")));
    config.keepCount = 2;
    test::await(service->cloudSettings().saveWebDavConfig(config));
    std::shared_ptr<CloudBackupStore> target = test::await(service->cloudSettings().getWebDavTarget());
    for (const char* name :
         {"backup_20240101_000001.zorvel", "backup_20240101_000002.zorvel", "backup_20240101_000003.zorvel"})
        test::await(target->writeBackup(QString::fromUtf8(name), QByteArray(1000, 'z')));
    QStringList names;
    for (const auto& item : test::await(target->listBackups())) {
        names << item.fileName;
        EXPECT_EQ(item.sizeBytes, 1000);
    }
    EXPECT_EQ(names, (QStringList{"backup_20240101_000003.zorvel", "backup_20240101_000002.zorvel"}));
    EXPECT_EQ(test::await(target->readBackup(QStringLiteral("backup_20240101_000003.zorvel"))), QByteArray(1000, 'z'));
}

TEST_F(ServiceFixture, UserInformationInTheAddressIsNeverSent)
{
    // Refused on save ...
    WebDavConfig config = peers().config(peers().proxy, test::uniqueDirectory(QStringLiteral("userinfo")));
    WebDavConfig withUser = config;
    withUser.serverUrl = QStringLiteral("http://evil:secret@127.0.0.1:%1").arg(peers().proxy);
    EXPECT_FAILURE(test::await(service->cloudSettings().saveWebDavConfig(withUser)), validation,
                   "请填写有效的 http/https 服务器地址、用户名与密码");
    EXPECT_EQ(test::await(service->cloudSettings().getWebDavConfig()), WebDavConfig::unconfigured());

    // ... and dropped from a stored one: the requests carry the configured
    // user and password only.
    WebDavBackupTarget target(withUser, HttpClientFactory(), Clock());
    EXPECT_EQ(target.client().fileUri(QStringLiteral("a.zorvel")).userInfo(), QString());
    test::await(target.putObject(QStringLiteral("a.json"), "{}"));
    const QJsonArray seen = peers().requests();
    ASSERT_FALSE(seen.isEmpty());
    for (const auto& request : seen)
        EXPECT_EQ(request.toArray().at(2).toString(), QStringLiteral("Basic em06cEBzcyB3MHJk"));
}

} // namespace
} // namespace zm::sync
