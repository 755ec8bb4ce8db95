// The backup screens' shared state over the one backup service on a real
// file: the time of the last backup, the cloud lists that ask the network
// nothing without a complete configuration of the selected store (counted at
// a server on 127.0.0.1), the local list that follows the bound folder, the
// invalidation after a backup change, the back-off reset, and the budget
// card that holds its carry-over while a sync runs.
#include "features/backup/backup_providers.h"

#include "platform/credential_store.h"
#include "features/budget/budget_card_model.h"
#include "features/framework/screen_inputs.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::backup;
namespace {

// Counts every connection made to it and closes it at once.
class CountingServer {
public:
    CountingServer()
    {
        // Port 0 lets the system pick a free port, so parallel runs don't collide. The port is
        // known only after this call, and url() reads it from the server.
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            // One signal may stand for several waiting connections, so the queue is drained until
            // it gives null. Closing at once makes a client's request fail instead of hang, and
            // deleteLater leaves the socket alive until control is back in the event loop.
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                ++m_connections;
                socket->close();
                socket->deleteLater();
            }
        });
    }
    QString url(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }
    int connections() const { return m_connections; }

private:
    QTcpServer m_server;
    int m_connections = 0;
};

// Answers every directory choice with the next path of its list.
class ListedChooser : public files::FileChooser {
public:
    QStringList directories;
    QCoro::Task<std::optional<QString>> chooseSaveLocation(QString, std::optional<files::FileTypeGroup>) override
    {
        co_return std::nullopt;
    }
    // Takes paths from the front, one for each call, so the order of the list is the order of the
    // bindings. An empty list answers with no choice, as the other two methods do every time.
    QCoro::Task<std::optional<QString>> chooseDirectory(std::optional<QString>) override
    {
        if (directories.isEmpty())
            co_return std::nullopt;
        QString next = directories.takeFirst();
        co_return next;
    }
    QCoro::Task<std::optional<QString>> chooseOpenFile(std::optional<files::FileTypeGroup>) override
    {
        co_return std::nullopt;
    }
};

class BackupProvidersTest : public ::testing::Test {
protected:
    BackupProvidersTest()
    {
        // The database and all overrides go in before the service is read at the end, since the
        // read builds the service from what the container holds by then. An override set later
        // could miss the service the tests use.
        fw::ScreenInputs::injectDatabase(&container, database);
        const QString backups = dir.file(QStringLiteral("backups"));
        const QString attachments = dir.file(QStringLiteral("attachments"));
        // The lambda keeps its own copy of the path, as it can be called long after the
        // constructor's local is gone.
        container.setState(backupLocalDirectoryOverrideProvider,
                           BackupDirectoryOverride([backups]() -> QCoro::Task<QString> { co_return backups; }));
        container.setState(backupAttachmentsDirectoryOverrideProvider,
                           BackupDirectoryOverride([attachments]() -> QCoro::Task<QString> { co_return attachments; }));
        container.setState(backupCredentialStoreProvider, std::shared_ptr<platform::CredentialStore>(credentials));
        container.setState(backupFileAccessProvider, std::make_shared<files::FileAccess>(chooser));
        service = await(container.read(zorvelBackupServiceProvider));
    }
    ~BackupProvidersTest() override
    {
        // Teardown goes from the users to what they use: listeners end first so nothing stays
        // watched, then the service reference is dropped, then the container settles, and the
        // database closes last. Closing it earlier could cut off a provider still reading.
        for (quint64 l : listeners)
            container.unlisten(l);
        service.reset();
        waitUntil([&] { return container.isIdle(); });
        // The condition is never met, so this simply waits out 30 ms for work still queued. Later
        // tests use the same form as a plain pause.
        waitUntil([] { return false; }, 30);
        await(database->close());
    }

    // Keeps the provider watched, as a screen showing it does.
    template <typename T>
    void watch(const fw::Provider<T>& p)
    {
        // The handle is kept so that the destructor can end the listening; the callback has
        // nothing to do, because being listened to is what counts.
        listeners.push_back(container.listen(p.def, [] {}));
    }
    template <typename T>
    bool hasData(const fw::Provider<T>& p)
    {
        return container.snapshot(p).status == fw::ProviderStatus::data;
    }
    // Looks at the present state without waiting, and gives nothing while the provider loads or
    // has failed. T may itself be an optional, as for the folder binding, so a caller then has two
    // levels to check: loaded, and bound.
    template <typename T>
    std::optional<T> dataOf(const fw::Provider<T>& p)
    {
        const fw::ProviderSnapshot s = container.snapshot(p);
        if (s.status != fw::ProviderStatus::data)
            return std::nullopt;
        return s.value.value<T>();
    }
    QStringList namesOf(const BackupList& list)
    {
        QStringList out;
        for (const BackupFileMetadata& f : list)
            out << f.fileName;
        return out;
    }
    // Points at the counting server, so a request made with this configuration shows up in
    // connections(). Fields not named keep their values from unconfigured().
    sync::WebDavConfig completeWebDav()
    {
        return sync::WebDavConfig::unconfigured().copyWith({.serverUrl = server.url(QStringLiteral("/dav")),
                                                            .username = QStringLiteral("alice"),
                                                            .password = QStringLiteral("pw")});
    }
    sync::S3Config completeS3()
    {
        return sync::S3Config::unconfigured().copyWith({.endpoint = server.url(QString()),
                                                        .bucket = QStringLiteral("bucket"),
                                                        .accessKeyId = QStringLiteral("key"),
                                                        .secretAccessKey = QStringLiteral("secret")});
    }

    // Members are destroyed in reverse order, so the directory, declared first, outlives the
    // database file inside it.
    TempDir dir;
    std::shared_ptr<db::AppDatabase> database = db::openDatabaseFile(dir.file(QStringLiteral("app.sqlite")));
    std::shared_ptr<platform::InMemoryCredentialStore> credentials =
        std::make_shared<platform::InMemoryCredentialStore>();
    std::shared_ptr<ListedChooser> chooser = std::make_shared<ListedChooser>();
    fw::ProviderContainer container;
    BackupServicePtr service;
    CountingServer server;
    std::vector<quint64> listeners;
};

// A missing time never wins over a present one, and the order of the arguments makes no
// difference: 7 and 9 give 9 either way.
TEST(BackupStateRules, TheLaterOfTheTwoBackupTimes)
{
    EXPECT_EQ(laterBackupTime(std::nullopt, std::nullopt), std::nullopt);
    EXPECT_EQ(laterBackupTime(std::nullopt, 5), 5);
    EXPECT_EQ(laterBackupTime(7, std::nullopt), 7);
    EXPECT_EQ(laterBackupTime(7, 9), 9);
    EXPECT_EQ(laterBackupTime(9, 7), 9);
}

TEST_F(BackupProvidersTest, LastBackupTimeIsNoneThenTheOneTimeThenTheLaterOfTwo)
{
    EXPECT_EQ(await(container.read(lastBackupAtMsProvider)), std::nullopt);

    // The two record calls keep separate times. Each write is followed by an invalidation so that
    // the next read computes afresh.
    await(service->archives().recordCompletedLocalBackupState(1700000000000, QStringLiteral("a")));
    container.invalidate(lastBackupAtMsProvider);
    EXPECT_EQ(await(container.read(lastBackupAtMsProvider)), 1700000000000);

    // Older than the local time already recorded, so the result must stay at 1700000000000. The
    // last step records a newer one, 1800000000000, which then wins.
    await(service->archives().recordCompletedBackupState(1600000000000, QStringLiteral("b")));
    container.invalidate(lastBackupAtMsProvider);
    EXPECT_EQ(await(container.read(lastBackupAtMsProvider)), 1700000000000);

    await(service->archives().recordCompletedBackupState(1800000000000, QStringLiteral("c")));
    container.invalidate(lastBackupAtMsProvider);
    EXPECT_EQ(await(container.read(lastBackupAtMsProvider)), 1800000000000);
}

TEST_F(BackupProvidersTest, BackendNoneListsNothingEvenWithCompleteConfigurations)
{
    await(service->cloudSettings().saveWebDavConfig(completeWebDav()));
    await(service->cloudSettings().saveS3Config(completeS3()));
    await(service->cloudSettings().setCloudBackend(sync::CloudBackendType::none));
    EXPECT_TRUE(await(container.read(webDavConfigProvider)).isConfigured());
    EXPECT_TRUE(await(container.read(s3ConfigProvider)).isConfigured());
    EXPECT_EQ(await(container.read(cloudSyncSettingsProvider)).backend(), sync::CloudBackendType::none);

    EXPECT_TRUE(await(container.read(activeCloudBackupsProvider)).isEmpty());
    // A request sent in the background would need a moment to arrive, so the count is checked only
    // after this pause.
    waitUntil([] { return false; }, 50);
    EXPECT_EQ(server.connections(), 0);

    // The same configuration does reach the server once it is selected: the
    // count above is not blind.
    await(service->cloudSettings().setCloudBackend(sync::CloudBackendType::webdav));
    // Two things must be over before the next read: the settings have to show the new backend, and
    // the list computed for no backend has to be released. Otherwise the read could return that
    // earlier empty list and prove nothing.
    ASSERT_TRUE(waitUntil([&] {
        return await(container.read(cloudSyncSettingsProvider)).backend() == sync::CloudBackendType::webdav
            && container.isIdle() && !container.exists(backup_provider_ids::activeCloudBackups);
    }));
    // The server closes every connection, so the listing has to fail; the error and the count
    // together show that the request was made.
    EXPECT_THROW(await(container.read(activeCloudBackupsProvider)), std::exception);
    EXPECT_GT(server.connections(), 0);
}

TEST_F(BackupProvidersTest, AnIncompleteSelectedStoreGivesEmptyListsWithoutAnError)
{
    // The backend chosen, its server never configured.
    await(service->cloudSettings().setCloudBackend(sync::CloudBackendType::webdav));
    EXPECT_FALSE(await(container.read(webDavConfigProvider)).isConfigured());
    // Waits for the new backend to be visible, so the empty list below comes from the missing
    // configuration and not from the settings as they were before.
    ASSERT_TRUE(waitUntil(
        [&] { return await(container.read(cloudSyncSettingsProvider)).backend() == sync::CloudBackendType::webdav; }));

    EXPECT_TRUE(await(container.read(activeCloudBackupsProvider)).isEmpty());
    // The lists of the single stores are read directly too, whichever backend is selected, and
    // neither store has been configured in this test.
    EXPECT_TRUE(await(container.read(webDavBackupsProvider)).isEmpty());
    EXPECT_TRUE(await(container.read(s3BackupsProvider)).isEmpty());
    EXPECT_EQ(server.connections(), 0);
}

TEST_F(BackupProvidersTest, TheCloudListsAreReleasedOnceNothingWatchesThem)
{
    EXPECT_TRUE(await(container.read(webDavBackupsProvider)).isEmpty());
    EXPECT_TRUE(await(container.read(localBackupsProvider)).isEmpty());
    // Release comes some time after the read, so it is waited for. The local list and the
    // configuration have no watcher either but remain, which shows that the release belongs to the
    // cloud lists and not to the container as a whole.
    ASSERT_TRUE(waitUntil([&] { return !container.exists(backup_provider_ids::webDavBackups); }));
    EXPECT_TRUE(container.exists(backup_provider_ids::localBackups));
    EXPECT_TRUE(container.exists(backup_state_ids::webDavConfig));
}

TEST_F(BackupProvidersTest, BindingAnotherFolderListsItWithoutAnInvalidation)
{
    const QString first = dir.file(QStringLiteral("first"));
    const QString second = dir.file(QStringLiteral("second"));
    QDir().mkpath(first);
    QDir().mkpath(second);
    // A real archive made by the service, so the second folder holds a genuine backup under a
    // backup's name.
    const archive::PackedZorvelBackup packed = await(service->archives().createBackupBytes(false));
    const QString name = QStringLiteral("Zorvelmoor_backup_20250101_080000.zorvel");
    {
        // The inner scope closes the file, which writes out its buffer before anything lists the
        // folder.
        QFile file(second + QStringLiteral("/") + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(packed.bytes);
    }
    chooser->directories = {first, second};

    // Watched from before the first binding and never invalidated by the test, so a changed list
    // can only come from the provider following the binding.
    watch(localBackupsProvider);
    ASSERT_TRUE(waitUntil([&] { return dataOf(localBackupsProvider).has_value(); }));
    EXPECT_TRUE(dataOf(localBackupsProvider)->isEmpty());

    const std::shared_ptr<files::FileAccess> files = await(container.read(backupFileAccessProvider));
    await(service->targets().bindExternalBackupDirectory(files));
    // The list is empty both before and after this binding, so its content can't tell when the
    // change has arrived. The wait therefore checks the bound locator and an idle container as
    // well.
    ASSERT_TRUE(waitUntil([&] {
        const std::optional<OptionalDirBinding> b = dataOf(externalBackupDirBindingProvider);
        return b && *b && (*b)->locator == first && dataOf(localBackupsProvider) && container.isIdle();
    }));
    EXPECT_TRUE(dataOf(localBackupsProvider)->isEmpty());

    // The same call again, but the chooser now hands out the second path, and the one file there
    // must appear in the list.
    await(service->targets().bindExternalBackupDirectory(files));
    ASSERT_TRUE(waitUntil([&] {
        const std::optional<BackupList> list = dataOf(localBackupsProvider);
        return list && namesOf(*list) == QStringList{name};
    }));
}

TEST_F(BackupProvidersTest, InvalidatingTheHistoryLeavesConfigurationSettingsAndPolicy)
{
    // All seven are watched and loaded before anything is recorded, so that first loads can't be
    // mistaken for refreshes.
    watch(webDavConfigProvider);
    watch(s3ConfigProvider);
    watch(cloudSyncSettingsProvider);
    watch(localAutoBackupPolicyProvider);
    watch(localBackupsProvider);
    watch(cloudSyncCursorProvider);
    watch(lastBackupAtMsProvider);
    ASSERT_TRUE(waitUntil([&] {
        return hasData(webDavConfigProvider) && hasData(s3ConfigProvider) && hasData(cloudSyncSettingsProvider)
            && hasData(localAutoBackupPolicyProvider) && hasData(localBackupsProvider)
            && hasData(cloudSyncCursorProvider) && hasData(lastBackupAtMsProvider) && container.isIdle();
    }));
    // Every provider's changes: the ones refreshed see a new computation.
    QStringList changed;
    const std::pair<QString, std::shared_ptr<const fw::ProviderDef>> followed[] = {
        {QStringLiteral("webDavConfig"), webDavConfigProvider.def},
        {QStringLiteral("s3Config"), s3ConfigProvider.def},
        {QStringLiteral("cloudSyncSettings"), cloudSyncSettingsProvider.def},
        {QStringLiteral("localAutoBackupPolicy"), localAutoBackupPolicyProvider.def},
        {QStringLiteral("localBackups"), localBackupsProvider.def},
        {QStringLiteral("cloudSyncCursor"), cloudSyncCursorProvider.def},
        {QStringLiteral("lastBackupAtMs"), lastBackupAtMsProvider.def},
    };
    for (const auto& [name, def] : followed) {
        const QString n = name;
        // A provider may report more than once while it recomputes, so each name is noted a single
        // time.
        listeners.push_back(container.listen(def, [&changed, n] {
            if (!changed.contains(n))
                changed << n;
        }));
    }
    invalidateBackupHistoryProviders(container);
    ASSERT_TRUE(waitUntil([&] { return container.isIdle() && hasData(localBackupsProvider); }));
    // The order in which providers report is not part of the rule, so the names are sorted to
    // match the alphabetical expectation.
    changed.sort();
    EXPECT_EQ(changed, (QStringList{"cloudSyncCursor", "lastBackupAtMs", "localBackups"}));
}

TEST_F(BackupProvidersTest, TheBackoffResetsToItsZeroState)
{
    SyncBackoffState failing;
    failing.consecutiveFailures = 3;
    failing.authFailures = 1;
    failing.nextRetryAtMs = 123;
    failing.paused = true;
    failing.lastError = QStringLiteral("认证失败");
    container.setState(syncBackoffStateProvider, failing);
    // Confirms that the failing state took hold; otherwise the check after the reset would pass
    // even if the reset did nothing.
    EXPECT_EQ(await(container.read(syncBackoffStateProvider)), failing);
    resetSyncBackoffState(container);
    EXPECT_EQ(await(container.read(syncBackoffStateProvider)), SyncBackoffState{});
}

TEST_F(BackupProvidersTest, TheBudgetCardHoldsItsCarryOverWhileASyncRuns)
{
    // Raising the count by hand makes the engine look busy without a real sync, and for exactly as
    // long as the test wants.
    service->syncEngine().raiseActiveSyncCount();
    auto card = std::make_unique<budget::BudgetSummaryCardModel>();
    card->setFixedOffset(0);
    card->setContainer(&container);
    // No QML engine creates the card here, so the test makes this call itself, after the offset
    // and the container are set.
    card->componentComplete();
    ASSERT_TRUE(waitUntil([&] { return card->state() == QStringLiteral("empty") && container.isIdle(); }));
    // The card has already settled on the empty state; the extra 100 ms gives a carry-over that
    // wrongly ignored the sync time to show itself.
    waitUntil([] { return false; }, 100);
    EXPECT_TRUE(card->triedCarryoverKeys().isEmpty());

    // The end of the run alone must release the held carry-over: nothing else touches the card,
    // and exactly one key is tried.
    service->syncEngine().lowerActiveSyncCount();
    EXPECT_TRUE(waitUntil([&] { return card->triedCarryoverKeys().size() == 1; }));
    // The card was given a plain pointer to the container, so it goes first, and the waits then
    // let work it started run out before the fixture is torn down.
    card.reset();
    waitUntil([&] { return container.isIdle(); });
    waitUntil([] { return false; }, 200);
}

} // namespace
} // namespace zm::test
