// The S3 half of the cloud settings on the backup service: save and its
// refusals in order, the backend choice, clear, the legacy secret moved into
// the credential store, the target cache on the canonical form, the watch.
#include "data/backup/backup_service.h"

#include "data/backup/backup_test_tools.h"
#include "data/db/preferences.h"
#include "support/in_memory_cloud_store.h"
#include "support/failure_expect.h"
#include "support/test_support.h"

#include <QFile>

#include <gtest/gtest.h>

namespace zm::backup {
namespace {

using sync::CloudBackendType;
using sync::S3Config;

// Long and distinctive, so a search of a stored row or of raw file bytes for it cannot match by
// chance.
const QString kSecret = QStringLiteral("wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY-s3");

// Runs the real service on a database file of its own, with credentials kept in memory and both S3
// factories replaced, so no test needs a network. Nothing is shared between instances, which lets
// one test hold two of them with different states.
struct S3Fixture {
    S3Fixture()
    {
        database = db::openDatabaseFile(path);
        service = std::make_unique<ZorvelBackupService>(
            database, nullptr, nullptr, ZorvelBackupService::HttpClientFactory(),
            ZorvelBackupService::DirectoryProvider(), ZorvelBackupService::DirectoryProvider(), credentials);
        sync::CloudStoreFactories factories;
        // Both factory lambdas capture this, so the fixture must stay at one address. Its declared
        // destructor and unique_ptr member mean it is neither copied nor moved.
        factories.s3Target = [this](const S3Config& config, net::HttpClientFactory, sync::Clock) {
            ++targetsMade;
            lastTargetConfig = config;
            // A new object on each call, so comparing what getS3Target returns tells a cached
            // target from a rebuilt one.
            return std::make_shared<sync::InMemoryCloudStore>(config.targetFingerprint());
        };
        // Stands in for the connection check: it records the config it was given and finishes at
        // once. The config is taken by value, so the coroutine frame owns its copy.
        factories.testS3Connection = [this](S3Config config, net::HttpClientFactory, sync::Clock) -> QCoro::Task<> {
            testedWith = config;
            co_return;
        };
        service->cloudSettings().setCloudStoreFactories(factories);
    }
    ~S3Fixture()
    {
        // The service works on the database, so it goes first; the close is then awaited so that
        // the file is released before the directory member is destroyed.
        service.reset();
        test::await(database->close());
    }

    // Reads the stored text directly, past the service, so a test sees what was really written.
    // nullopt means the row does not exist, which differs from an empty value.
    std::optional<QString> row(const db::PreferenceKey& key)
    {
        return test::await(database->read([key](db::Connection& c) { return db::readPreference(c, key); }));
    }
    // Writes the row behind the service's back, as an outside writer or an older document would.
    // None of the work done by saveS3Config runs here.
    void setRow(const db::PreferenceKey& key, const QString& value)
    {
        test::await(database->write([key, value](db::Connection& c) { db::writePreference(c, key, value); }));
    }
    static S3Config configured()
    {
        return S3Config::unconfigured().copyWith({.endpoint = QStringLiteral(" http://127.0.0.1:9000 "),
                                                  .bucket = QStringLiteral("zorvel-test"),
                                                  .accessKeyId = QStringLiteral("AKIDEXAMPLE"),
                                                  .secretAccessKey = kSecret});
    }
    sync::CloudSyncSettings settings() { return test::await(service->cloudSettings().getCloudSyncSettings()); }

    // Declared first because the initialiser of path uses it, and so also destroyed last, after
    // the database members.
    test::TempDir dir;
    QString path = dir.file(QStringLiteral("s3.sqlite"));
    std::shared_ptr<db::AppDatabase> database;
    // Kept by the fixture as well as handed to the service, so tests can look at the stored
    // secrets directly.
    std::shared_ptr<platform::InMemoryCredentialStore> credentials =
        std::make_shared<platform::InMemoryCredentialStore>();
    std::unique_ptr<ZorvelBackupService> service;
    // Counts calls of the target factory; a request answered from the cache leaves it unchanged.
    int targetsMade = 0;
    std::optional<S3Config> lastTargetConfig;
    std::optional<S3Config> testedWith;
};

TEST(S3ConfigServiceTest, SaveRefusesInOrderAndWritesNothing)
{
    S3Fixture f;
    const QString incomplete =
        QStringLiteral("请完整填写有效的 S3 Endpoint、Bucket、Access Key ID 与 Secret Access Key");
    struct Case {
        const char* name;
        S3Config config;
        QString message;
    };
    // 0 and 201 are the nearest values outside the accepted range of 1 to 200. A lone secret is
    // refused as incomplete, while the lone region saved further down is accepted.
    const std::vector<Case> cases{
        {"no secret", S3Fixture::configured().copyWith({.secretAccessKey = QString()}), incomplete},
        {"bucket with a space", S3Fixture::configured().copyWith({.bucket = QStringLiteral("a b")}), incomplete},
        {"ftp endpoint", S3Fixture::configured().copyWith({.endpoint = QStringLiteral("ftp://x")}), incomplete},
        {"only a secret", S3Config::unconfigured().copyWith({.secretAccessKey = QStringLiteral("s")}), incomplete},
        {"dot segment", S3Fixture::configured().copyWith({.remotePrefix = QStringLiteral("a/./b")}),
         QStringLiteral("S3 对象前缀禁止包含相对越界段：a/./b")},
        {"backslash", S3Fixture::configured().copyWith({.remotePrefix = QStringLiteral("a\\b")}),
         QStringLiteral("非法的 S3 对象前缀：a\\b")},
        {"keep count 0", S3Fixture::configured().copyWith({.keepCount = 0}),
         QStringLiteral("备份保留份数须在 1–200 之间")},
        {"keep count 201", S3Fixture::configured().copyWith({.keepCount = 201}),
         QStringLiteral("备份保留份数须在 1–200 之间")},
        // The prefix is checked before the keep count.
        {"both bad", S3Fixture::configured().copyWith({.remotePrefix = QStringLiteral("..")}),
         QStringLiteral("S3 对象前缀禁止包含相对越界段：..")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::expectFailure([&] { test::await(f.service->cloudSettings().saveS3Config(c.config)); },
                            FailureCode::validation, c.message);
    }
    // All cases ran on the same fixture, so a config row or secret left behind by a refused save
    // would show up here.
    EXPECT_EQ(f.row(db::prefs::backupS3Config), std::nullopt);
    EXPECT_TRUE(f.credentials->secrets().isEmpty());

    // Only a region: nothing to validate, the backend stays.
    test::await(f.service->cloudSettings().saveS3Config(
        S3Config::unconfigured().copyWith({.region = QStringLiteral("eu-west-3")})));
    EXPECT_EQ(f.settings().backend(), CloudBackendType::none);
    // The row is still absent, so the save did not store even a default backend choice.
    EXPECT_EQ(f.row(db::prefs::cloudSyncSettings), std::nullopt);
    EXPECT_EQ(test::await(f.service->cloudSettings().getS3Config()).region, QStringLiteral("eu-west-3"));
}

TEST(S3ConfigServiceTest, CompleteSaveSelectsS3ExplicitlyUnlessWebDavIsChosen)
{
    S3Fixture f;
    test::await(f.service->cloudSettings().saveS3Config(S3Fixture::configured()));
    const sync::CloudSyncSettings s = f.settings();
    EXPECT_EQ(s.backend(), CloudBackendType::s3);
    // No backend was chosen before; the save itself recorded S3 as an explicit choice.
    EXPECT_TRUE(s.explicitBackend());
    const S3Config back = test::await(f.service->cloudSettings().getS3Config());
    EXPECT_EQ(back.secretAccessKey, kSecret);
    EXPECT_EQ(back.endpoint, QStringLiteral("http://127.0.0.1:9000"));
    EXPECT_TRUE(back.isConfigured());

    // A second fixture is needed because the first one already has S3 chosen.
    S3Fixture g;
    test::await(g.service->cloudSettings().setCloudBackend(CloudBackendType::webdav));
    // The raw row is compared before and after, so even a rewrite that leaves the backend the same
    // but alters other text is caught.
    const std::optional<QString> before = g.row(db::prefs::cloudSyncSettings);
    test::await(g.service->cloudSettings().saveS3Config(S3Fixture::configured()));
    EXPECT_EQ(g.row(db::prefs::cloudSyncSettings), before);
    EXPECT_EQ(g.settings().backend(), CloudBackendType::webdav);
}

TEST(S3ConfigServiceTest, TheSecretNeverReachesTheDatabase)
{
    S3Fixture f;
    test::await(f.service->cloudSettings().saveS3Config(S3Fixture::configured()));
    const QString doc = f.row(db::prefs::backupS3Config).value_or(QString());
    EXPECT_FALSE(doc.contains(kSecret));
    // The document holds only a reference to the credential store entry. This check also covers a
    // missing row, which value_or turns into an empty string that would pass the check above.
    EXPECT_TRUE(doc.contains(QStringLiteral("\"secret_access_key_ref\":\"zorvelmoor-s3-")));
    // Must be an ASSERT: the next line dereferences begin(), which is invalid on an empty map.
    ASSERT_EQ(f.credentials->secrets().size(), 1);
    EXPECT_EQ(f.credentials->secrets().begin().value(), kSecret);

    // An older document with the secret in clear: moved on first read.
    f.setRow(db::prefs::backupS3Config,
             QStringLiteral(R"({"endpoint":"http://127.0.0.1:9000","bucket":"zorvel-test","access_key_id":"AK",)"
                            R"("secret_access_key":"legacy-secret-value"})"));
    // This read has a side effect: it returns the secret, puts it in the credential store and
    // rewrites the row.
    EXPECT_EQ(test::await(f.service->cloudSettings().getS3Config()).secretAccessKey,
              QStringLiteral("legacy-secret-value"));
    const QString rewritten = f.row(db::prefs::backupS3Config).value_or(QString());
    EXPECT_FALSE(rewritten.contains(QStringLiteral("legacy-secret-value")));
    // The closing quote matters. Without it the search would also match the
    // "secret_access_key_ref" key, which has to be there.
    EXPECT_FALSE(rewritten.contains(QStringLiteral("\"secret_access_key\"")));
    EXPECT_TRUE(rewritten.contains(QStringLiteral("secret_access_key_ref")));
    // The row no longer holds the value, so this second read has to resolve it through the
    // reference.
    EXPECT_EQ(test::await(f.service->cloudSettings().getS3Config()).secretAccessKey,
              QStringLiteral("legacy-secret-value"));

    test::await(f.service->cloudSettings().saveS3Config(S3Fixture::configured()));
    // Closed first so that the files on disk hold the final state when they are read.
    test::await(f.database->close());
    // SQLite may keep recent pages in side files, so these are searched too. They often do not
    // exist after a close, hence the skip when opening fails.
    for (const QString& file : {f.path, f.path + QStringLiteral("-wal"), f.path + QStringLiteral("-journal")}) {
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = in.readAll();
        EXPECT_FALSE(bytes.contains(kSecret.toUtf8())) << file.toStdString();
        // This value did stand in the row in clear for a while, so the search also covers old
        // content that SQLite can leave in freed space.
        EXPECT_FALSE(bytes.contains("legacy-secret-value")) << file.toStdString();
    }
    // The destructor closes f.database, so it gets an open one again.
    f.database = db::openDatabaseFile(f.path);
}

TEST(S3ConfigServiceTest, ClearKeepsPolicyAndSwitchesSyncOffWhereS3IsChosen)
{
    S3Fixture f;
    // Values that differ from the defaults, such as 7 where the default keep count is 10, so that
    // settings kept by the clear can be told from settings reset by it.
    test::await(f.service->cloudSettings().saveS3Config(S3Fixture::configured().copyWith(
        {.forcePathStyle = false, .keepCount = 7, .autoBackupEnabled = true, .includeAttachments = false})));
    test::await(f.service->cloudSettings().updateCloudSyncTriggers({.syncOnStartup = true}));
    sync::CloudSyncSettings on = f.settings();
    test::await(f.service->cloudSettings().saveCloudSyncSettings(on.copyWith({.autoSyncEnabled = true})));
    // Without this precondition, the final check that sync is off would prove nothing.
    ASSERT_TRUE(f.settings().autoSyncEnabled());

    test::await(f.service->cloudSettings().clearS3Config());
    const S3Config cleared = test::await(f.service->cloudSettings().getS3Config());
    EXPECT_FALSE(cleared.isConfigured());
    // The keep count, attachment and path style settings survive the clear, while automatic backup
    // is switched off along with the credentials.
    EXPECT_EQ(cleared.keepCount, 7);
    EXPECT_FALSE(cleared.includeAttachments);
    EXPECT_FALSE(cleared.forcePathStyle);
    EXPECT_FALSE(cleared.autoBackupEnabled);
    EXPECT_EQ(cleared.autoBackupIntervalHours, 24);
    EXPECT_TRUE(f.credentials->secrets().isEmpty());
    // The choice of backend stays on S3; only automatic sync is turned off.
    EXPECT_EQ(f.settings().backend(), CloudBackendType::s3);
    EXPECT_FALSE(f.settings().autoSyncEnabled());
}

TEST(S3ConfigServiceTest, TargetCacheOnTheCanonicalForm)
{
    S3Fixture f;
    test::await(f.service->cloudSettings().saveS3Config(S3Fixture::configured()));
    const auto first = test::await(f.service->cloudSettings().getS3Target());
    EXPECT_EQ(test::await(f.service->cloudSettings().getS3Target()), first);
    EXPECT_EQ(f.targetsMade, 1);
    // The factory receives the resolved secret, not the reference stored in the row.
    EXPECT_EQ(f.lastTargetConfig->secretAccessKey, kSecret);

    // Spaces around the endpoint are hidden by normalisation: same target.
    const QString doc = f.row(db::prefs::backupS3Config).value_or(QString());
    // QString::replace edits in place, so a copy is changed and doc stays intact for the next
    // edit.
    f.setRow(db::prefs::backupS3Config,
             QString(doc).replace(QStringLiteral("\"http://127.0.0.1:9000\""),
                                  QStringLiteral("\"  http://127.0.0.1:9000 \"")));
    EXPECT_EQ(test::await(f.service->cloudSettings().getS3Target()), first);
    // A policy change written by someone else: a new target.
    f.setRow(db::prefs::backupS3Config,
             QString(doc).replace(QStringLiteral("\"keep_count\":10"), QStringLiteral("\"keep_count\":4")));
    // The row was changed without a save, so the cached target can only be found stale by
    // comparing it with the stored config on each request.
    const auto second = test::await(f.service->cloudSettings().getS3Target());
    EXPECT_NE(second, first);
    EXPECT_EQ(f.targetsMade, 2);
    // A save drops the cache.
    test::await(f.service->cloudSettings().saveS3Config(S3Fixture::configured()));
    EXPECT_NE(test::await(f.service->cloudSettings().getS3Target()), second);
    EXPECT_EQ(f.targetsMade, 3);

    // Testing a connection applies the same validation as saving, with the same messages.
    test::expectFailure([&] { test::await(f.service->cloudSettings().testS3Connection(S3Config::unconfigured())); },
                        FailureCode::validation,
                        QStringLiteral("请完整填写有效的 S3 Endpoint、Bucket、Access Key ID 与 Secret Access Key"));
    test::expectFailure(
        [&] {
            test::await(f.service->cloudSettings().testS3Connection(
                S3Fixture::configured().copyWith({.remotePrefix = QStringLiteral("a/../b")})));
        },
        FailureCode::validation, QStringLiteral("S3 对象前缀禁止包含相对越界段：a/../b"));
    test::await(f.service->cloudSettings().testS3Connection(S3Fixture::configured()));
    EXPECT_EQ(f.testedWith, S3Fixture::configured());
    EXPECT_EQ(f.targetsMade, 3); // the test uses no cached target
}

TEST(S3ConfigServiceTest, WatchDeliversEveryWrite)
{
    S3Fixture f;
    std::vector<S3Config> configs;
    // Declared after configs and so destroyed before it, because the callback holds a reference to
    // that vector.
    auto watch = f.service->cloudSettings().watchS3Config([&](S3Config c) { configs.push_back(c); });
    // The first delivery is the stored state; a busy machine may deliver it
    // again before the poll sees it, so only the first one is checked.
    ASSERT_TRUE(test::waitUntil([&] { return !configs.empty(); }, 15000));
    EXPECT_EQ(configs.front(), S3Config::unconfigured());
    test::await(f.service->cloudSettings().saveS3Config(S3Fixture::configured()));
    // Earlier deliveries may still carry the unconfigured state, so the wait is for the latest one
    // to be configured, not for a number of deliveries.
    EXPECT_TRUE(test::waitUntil([&] { return !configs.empty() && configs.back().isConfigured(); }, 15000));
    // Watchers get the config with its secret resolved, as getS3Config returns it.
    EXPECT_EQ(configs.back().secretAccessKey, kSecret);
}

} // namespace
} // namespace zm::backup
