// The cloud half's settings on the backup service: the sync settings and the
// device identity, the WebDAV configuration with its password in the
// credential store, and the target cache.
#include "data/backup/backup_service.h"

#include "data/backup/backup_test_tools.h"
#include "data/command/command_journal.h"
#include "data/db/preferences.h"
#include "support/in_memory_cloud_store.h"
#include "support/failure_expect.h"
#include "support/test_support.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace zm::backup {
namespace {

using sync::CloudBackendType;
using sync::WebDavConfig;

const QString kPassword = QStringLiteral("s3cr3t-Pa55word");

struct CloudFixture {
    CloudFixture()
    {
        database = db::openDatabaseFile(path);
        service = std::make_unique<ZorvelBackupService>(
            database, nullptr, nullptr, ZorvelBackupService::HttpClientFactory(),
            ZorvelBackupService::DirectoryProvider(), ZorvelBackupService::DirectoryProvider(), credentials);
        sync::CloudStoreFactories factories;
        factories.webDavTarget = [this](const WebDavConfig& config, net::HttpClientFactory, sync::Clock) {
            ++targetsMade;
            return std::make_shared<sync::InMemoryCloudStore>(config.targetFingerprint());
        };
        factories.testWebDavConnection = [this](WebDavConfig config, net::HttpClientFactory,
                                                sync::Clock) -> QCoro::Task<> {
            testedWith = config;
            co_return;
        };
        service->cloudSettings().setCloudStoreFactories(factories);
    }
    ~CloudFixture()
    {
        service.reset();
        test::await(database->close());
    }

    std::optional<QString> row(const db::PreferenceKey& key)
    {
        return test::await(database->read([key](db::Connection& c) { return db::readPreference(c, key); }));
    }
    void setRow(const db::PreferenceKey& key, const QString& value)
    {
        test::await(database->write([key, value](db::Connection& c) { db::writePreference(c, key, value); }));
    }
    WebDavConfig configured() const
    {
        return WebDavConfig::unconfigured().copyWith({.serverUrl = QStringLiteral("https://dav.example.com/dav"),
                                                      .username = QStringLiteral("alice"),
                                                      .password = kPassword});
    }

    test::TempDir dir;
    QString path = dir.file(QStringLiteral("cloud.sqlite"));
    std::shared_ptr<db::AppDatabase> database;
    std::shared_ptr<platform::InMemoryCredentialStore> credentials =
        std::make_shared<platform::InMemoryCredentialStore>();
    std::unique_ptr<ZorvelBackupService> service;
    int targetsMade = 0;
    std::optional<WebDavConfig> testedWith;
};

TEST(CloudSyncSettingsServiceTest, DefaultsIdentityAndTheImplicitBackend)
{
    CloudFixture f;
    const sync::CloudSyncSettings s = test::await(f.service->cloudSettings().getCloudSyncSettings());
    EXPECT_EQ(s.backend(), CloudBackendType::none);
    EXPECT_FALSE(s.autoSyncEnabled());
    EXPECT_EQ(s.idleMinutes(), 3);
    EXPECT_EQ(s.scheduleIntervalMinutes(), 60);
    EXPECT_TRUE(s.archiveBackupAfterSync());
    const QRegularExpression uuid(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    EXPECT_TRUE(uuid.match(s.deviceId()).hasMatch());
    EXPECT_EQ(s.deviceName(), QStringLiteral("Linux (") + s.deviceId().left(4) + ")");
    // The fallback id stays while the object lives.
    EXPECT_EQ(test::await(f.service->cloudSettings().getCloudSyncSettings()).deviceId(), s.deviceId());

    test::await(f.service->cloudSettings().saveWebDavConfig(f.configured()));
    const sync::CloudSyncSettings withWebDav = test::await(f.service->cloudSettings().getCloudSyncSettings());
    EXPECT_EQ(withWebDav.backend(), CloudBackendType::webdav);
    EXPECT_FALSE(withWebDav.explicitBackend());
    EXPECT_FALSE(f.row(db::prefs::cloudSyncSettings)); // no settings row yet: nothing written

    f.setRow(db::prefs::cloudSyncSettings, QStringLiteral("{\"backend\":\"none\",\"explicit_backend\":true}"));
    EXPECT_EQ(test::await(f.service->cloudSettings().getCloudSyncSettings()).backend(), CloudBackendType::none);
}

TEST(CloudSyncSettingsServiceTest, UpdatesCheckTheBackendAndTheName)
{
    CloudFixture f;
    EXPECT_FAILURE(test::await(f.service->cloudSettings().updateCloudSyncTriggers({.syncOnIdle = true})), validation,
                   "请先选择并配置 WebDAV 或 S3 云存储通道");
    EXPECT_FALSE(f.row(db::prefs::cloudSyncSettings));
    EXPECT_EQ(test::await(f.service->cloudSettings().updateCloudSyncTriggers({.idleMinutes = 10})).idleMinutes(), 10);
    EXPECT_TRUE(f.row(db::prefs::cloudSyncSettings));

    test::await(f.service->cloudSettings().setCloudBackend(CloudBackendType::webdav));
    EXPECT_FAILURE(test::await(f.service->cloudSettings().updateCloudSyncTriggers({.syncOnStartup = true})), validation,
                   "请先完成 WebDAV 配置再开启自动同步");
    test::await(f.service->cloudSettings().setCloudBackend(CloudBackendType::s3));
    EXPECT_FAILURE(test::await(f.service->cloudSettings().updateCloudSyncTriggers({.syncOnSchedule = true})),
                   validation, "请先完成 S3 配置再开启自动同步");
    test::await(f.service->cloudSettings().saveWebDavConfig(f.configured()));
    test::await(f.service->cloudSettings().setCloudBackend(CloudBackendType::webdav));
    sync::CloudSyncSettings on = test::await(f.service->cloudSettings().updateCloudSyncTriggers(
        {.syncOnExit = true, .syncOnIdle = true, .syncOnSchedule = true, .syncOnStartup = true}));
    EXPECT_TRUE(on.syncOnStartup() && on.syncOnExit() && on.syncOnIdle() && on.syncOnSchedule());
    test::await(f.service->cloudSettings().setCloudBackend(CloudBackendType::s3)); // a store keeps the triggers
    EXPECT_TRUE(test::await(f.service->cloudSettings().getCloudSyncSettings()).syncOnIdle());
    test::await(f.service->cloudSettings().setCloudBackend(CloudBackendType::none));
    const sync::CloudSyncSettings off = test::await(f.service->cloudSettings().getCloudSyncSettings());
    EXPECT_FALSE(off.autoSyncEnabled());
    EXPECT_TRUE(off.explicitBackend());

    const QString forty = QString(40, QChar(0x4E2D));
    EXPECT_EQ(test::await(f.service->cloudSettings().updateSyncDeviceName(QStringLiteral(" ") + forty)).deviceName(),
              forty);
    for (const QString& bad : {forty + QChar(0x4E2D), QStringLiteral("   ")})
        EXPECT_FAILURE(test::await(f.service->cloudSettings().updateSyncDeviceName(bad)), validation,
                       "设备标识名称须为 1–40 个字符");
    EXPECT_EQ(test::await(f.service->cloudSettings().getCloudSyncSettings()).deviceName(), forty);

    test::await(f.service->cloudSettings().updateQuickEntryVisibility(true, std::nullopt));
    const sync::CloudSyncSettings quick = test::await(f.service->cloudSettings().getCloudSyncSettings());
    EXPECT_TRUE(quick.showHomeQuickEntry());
    EXPECT_FALSE(quick.showMeQuickEntry());

    // An empty name is written as the legacy default.
    f.setRow(db::prefs::cloudSyncSettings, QStringLiteral("{\"device_id\":\"A1-B2c3d4e5\"}"));
    const sync::CloudSyncSettings legacy = test::await(f.service->cloudSettings().getCloudSyncSettings());
    EXPECT_EQ(legacy.deviceName(), QStringLiteral("Linux (a1b2)"));
    EXPECT_TRUE(jsontext::dump(legacy.copyWith({.deviceName = QString()}).toJson()).contains("Brisaleth本机"));
}

TEST(WebDavConfigServiceTest, SaveValidatesBeforeWritingAnything)
{
    CloudFixture f;
    struct Case {
        WebDavConfig config;
        QString message;
    };
    const std::vector<Case> refused{
        {WebDavConfig::unconfigured().copyWith({.password = kPassword}),
         QStringLiteral("请填写有效的 http/https 服务器地址、用户名与密码")},
        {f.configured().copyWith({.serverUrl = QStringLiteral("ftp://h")}),
         QStringLiteral("请填写有效的 http/https 服务器地址、用户名与密码")},
        // User information in the address would keep a password in clear.
        {f.configured().copyWith({.serverUrl = QStringLiteral("https://user:password@host/dav")}),
         QStringLiteral("请填写有效的 http/https 服务器地址、用户名与密码")},
        {f.configured().copyWith({.keepCount = 0}), QStringLiteral("备份保留份数须在 1–200 之间")},
        {f.configured().copyWith({.keepCount = 201}), QStringLiteral("备份保留份数须在 1–200 之间")},
    };
    for (const Case& c : refused) {
        test::expectFailure([&] { test::await(f.service->cloudSettings().saveWebDavConfig(c.config)); },
                            FailureCode::validation, c.message);
    }
    EXPECT_FALSE(f.row(db::prefs::backupWebDavConfig));
    EXPECT_TRUE(f.credentials->secrets().isEmpty());

    for (qint64 keep : {1, 200})
        test::await(f.service->cloudSettings().saveWebDavConfig(f.configured().copyWith({.keepCount = keep})));
    test::await(f.service->cloudSettings().saveWebDavConfig(WebDavConfig::unconfigured()));
    EXPECT_FALSE(test::await(f.service->cloudSettings().getWebDavConfig()).isConfigured());
    EXPECT_TRUE(f.credentials->secrets().isEmpty()); // the empty password removed the stored one

    // Without a reachable credential store a configured save writes nothing.
    f.credentials->available = false;
    const QString before = f.row(db::prefs::backupWebDavConfig).value_or(QString());
    EXPECT_FAILURE(test::await(f.service->cloudSettings().saveWebDavConfig(f.configured())), storageUnavailable,
                   "系统凭据存储不可用，无法安全保存密码");
    EXPECT_EQ(f.row(db::prefs::backupWebDavConfig), before);
}

TEST(WebDavConfigServiceTest, ThePasswordNeverReachesTheDatabase)
{
    CloudFixture f;
    int resets = 0;
    auto listener = f.service->syncEngine().manualResetEvents().listen([&] { ++resets; });
    f.setRow(db::prefs::cloudSyncSettings, QStringLiteral("{}"));
    test::await(f.service->cloudSettings().saveWebDavConfig(f.configured()));
    EXPECT_EQ(resets, 1);
    const QString doc = f.row(db::prefs::backupWebDavConfig).value_or(QString());
    EXPECT_TRUE(doc.contains(QStringLiteral("\"password_ref\":\"zorvelmoor-webdav-")));
    EXPECT_FALSE(doc.contains(kPassword));
    // A configured save makes WebDAV the backend where it was implicitly none.
    EXPECT_EQ(test::await(f.service->cloudSettings().getCloudSyncSettings()).backend(), CloudBackendType::webdav);
    EXPECT_EQ(test::await(f.service->cloudSettings().getWebDavConfig()), f.configured());

    // A legacy document has its password moved on the first read.
    f.setRow(db::prefs::backupWebDavConfig,
             QStringLiteral("{\"server_url\":\"https://h\",\"username\":\"u\",\"password\":\"%1\"}").arg(kPassword));
    EXPECT_EQ(test::await(f.service->cloudSettings().getWebDavConfig()).password, kPassword);
    const QString moved = f.row(db::prefs::backupWebDavConfig).value_or(QString());
    EXPECT_TRUE(moved.contains(QStringLiteral("password_ref"))) << moved.toStdString();
    EXPECT_FALSE(moved.contains(QStringLiteral("\"password\"")));
    EXPECT_EQ(test::await(f.service->cloudSettings().getWebDavConfig()).password, kPassword);

    test::await(f.database->close());
    for (const QString& file : {f.path, f.path + QStringLiteral("-wal")})
        EXPECT_FALSE(test::readFile(file).contains(kPassword.toUtf8())) << file.toStdString();
    f.database = db::openDatabaseFile(f.path);
}

// Journal rows an older version stored with a key in clear are redacted by
// the next save of a configuration that holds credentials.
TEST(WebDavConfigServiceTest, ASaveRedactsOldJournalRowsThatCarryAKey)
{
    CloudFixture f;
    test::await(f.database->write([](db::Connection& c) {
        c.execute(QStringLiteral("INSERT INTO zm_write_command VALUES ('legacy', 'h', '{\"apiKey\":\"x\"}', 1), "
                                 "('plain', 'h', 'abc', 1)"));
    }));
    test::await(f.service->cloudSettings().saveWebDavConfig(f.configured()));
    const auto resultOf = [&](const QString& id) {
        return test::await(f.database->read([id](db::Connection& c) { return findWriteCommand(c, id)->resultId; }));
    };
    EXPECT_EQ(resultOf(QStringLiteral("legacy")), kRedactedResult);
    EXPECT_EQ(resultOf(QStringLiteral("plain")), QStringLiteral("abc"));
}

TEST(WebDavConfigServiceTest, ClearKeepsPolicyAndSwitchesSyncOff)
{
    struct Case {
        bool explicitBackend;
        CloudBackendType after;
    };
    for (const Case& c : {Case{true, CloudBackendType::webdav}, Case{false, CloudBackendType::none}}) {
        CloudFixture f;
        test::await(f.service->cloudSettings().saveWebDavConfig(
            f.configured().copyWith({.keepCount = 7, .includeAttachments = false})));
        if (c.explicitBackend)
            test::await(f.service->cloudSettings().setCloudBackend(CloudBackendType::webdav));
        else
            f.setRow(db::prefs::cloudSyncSettings, QStringLiteral("{\"sync_on_exit\":true}"));
        test::await(f.service->cloudSettings().updateCloudSyncTriggers({.syncOnStartup = true}));
        int resets = 0;
        auto listener = f.service->syncEngine().manualResetEvents().listen([&] { ++resets; });
        test::await(f.service->cloudSettings().clearWebDavConfig());
        EXPECT_EQ(resets, 1);
        const WebDavConfig cleared = test::await(f.service->cloudSettings().getWebDavConfig());
        EXPECT_FALSE(cleared.isConfigured());
        EXPECT_EQ(cleared.keepCount, 7);
        EXPECT_FALSE(cleared.includeAttachments);
        EXPECT_EQ(cleared.remoteDirectory, QStringLiteral("/Zorvelmoor"));
        EXPECT_TRUE(f.credentials->secrets().isEmpty());
        const sync::CloudSyncSettings s = test::await(f.service->cloudSettings().getCloudSyncSettings());
        EXPECT_EQ(s.backend(), c.after);
        EXPECT_FALSE(s.autoSyncEnabled());
    }
}

TEST(WebDavConfigServiceTest, TargetCacheAndConnectionTest)
{
    CloudFixture f;
    test::await(f.service->cloudSettings().saveWebDavConfig(f.configured()));
    const auto first = test::await(f.service->cloudSettings().getWebDavTarget());
    EXPECT_EQ(test::await(f.service->cloudSettings().getWebDavTarget()), first);
    EXPECT_EQ(f.targetsMade, 1);
    EXPECT_EQ(first->targetFingerprint(), f.configured().targetFingerprint());
    // A change of keep_count alone, made outside the save, gives a new target.
    QString doc = *f.row(db::prefs::backupWebDavConfig);
    f.setRow(db::prefs::backupWebDavConfig,
             doc.replace(QStringLiteral("\"keep_count\":10"), QStringLiteral("\"keep_count\":3")));
    EXPECT_NE(test::await(f.service->cloudSettings().getWebDavTarget()), first);
    EXPECT_EQ(f.targetsMade, 2);

    EXPECT_FAILURE(test::await(f.service->cloudSettings().testWebDavConnection(WebDavConfig::unconfigured())),
                   validation, "请完整填写有效的服务器地址、用户名与密码");
    test::await(f.service->cloudSettings().testWebDavConnection(f.configured()));
    EXPECT_EQ(f.testedWith, f.configured());
    EXPECT_EQ(f.targetsMade, 2); // the test uses no cached target
}

TEST(WebDavConfigServiceTest, WatchesDeliverEveryWrite)
{
    CloudFixture f;
    std::vector<WebDavConfig> configs;
    std::vector<sync::CloudSyncSettings> settings;
    auto configWatch = f.service->cloudSettings().watchWebDavConfig([&](WebDavConfig c) { configs.push_back(c); });
    auto settingsWatch =
        f.service->cloudSettings().watchCloudSyncSettings([&](sync::CloudSyncSettings s) { settings.push_back(s); });
    // The first deliveries are the stored state; a busy machine may deliver
    // one again before the poll sees it, so only their arrival is checked.
    ASSERT_TRUE(test::waitUntil([&] { return !configs.empty() && !settings.empty(); }, 15000));
    EXPECT_FALSE(configs.front().isConfigured());
    test::await(f.service->cloudSettings().saveWebDavConfig(f.configured()));
    EXPECT_TRUE(test::waitUntil(
        [&] {
            return !configs.empty() && configs.back().isConfigured() && !settings.empty()
                && settings.back().backend() == CloudBackendType::webdav;
        },
        15000));
    EXPECT_EQ(configs.back().password, kPassword);
}

} // namespace
} // namespace zm::backup
