// The one-tap entries outside the desktop layout: the shared summary and the
// visibility pair as tables, then the sheet and the card over the one backup
// service on a real file (the in-memory credential store): what each offers
// by the summary, the local backup and the export with their cancelled
// choices, a sync running elsewhere, and the messages after a sync.
#include "features/backup/quick_sync.h"
#include "features/backup/quick_sync_notifiers.h"

#include "platform/credential_store.h"
#include "features/backup/backup_providers.h"
#include "features/framework/app_providers.h"
#include "features/framework/screen_inputs.h"
#include "support/test_support.h"

#include <QDateTime>
#include <QDir>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::backup;
namespace {

// The timestamp is built in local time, so a status text that prints local time reads "2025-03-05
// 12:30" on a machine in any time zone. A fixed epoch number would tie the expected strings to one
// zone.
qint64 quickLocalMs(int y, int m, int d, int h, int min)
{
    return QDateTime(QDate(y, m, d), QTime(h, min)).toMSecsSinceEpoch();
}

// A complete WebDAV configuration. The directory is the only part a caller can vary, and varying
// it is enough to give another target fingerprint, which the cursor cases below depend on.
sync::WebDavConfig quickDav(const QString& directory = QStringLiteral("/Zorvelmoor"))
{
    return sync::WebDavConfig::unconfigured().copyWith({.serverUrl = QStringLiteral("https://dav.example.com/dav"),
                                                        .username = QStringLiteral("alice"),
                                                        .password = QStringLiteral("pw"),
                                                        .remoteDirectory = directory});
}

// A complete S3 configuration: these four fields suffice for it to count as ready, and the rest
// keep their unconfigured values.
sync::S3Config quickS3()
{
    return sync::S3Config::unconfigured().copyWith({.endpoint = QStringLiteral("https://s3.example.com"),
                                                    .bucket = QStringLiteral("bucket"),
                                                    .accessKeyId = QStringLiteral("key"),
                                                    .secretAccessKey = QStringLiteral("secret")});
}

// Settings in which only the backend and the two entry flags differ from a fresh device. Both
// entries are off unless a caller turns them on.
sync::CloudSyncSettings quickSettings(sync::CloudBackendType backend, bool home = false, bool me = false)
{
    sync::CloudSyncSettingsChange change;
    change.backend = backend;
    // Set for none as well, so that a stored "none" differs from having no settings at all. The
    // table below expects different answers for the two.
    change.explicitBackend = true;
    change.showHomeQuickEntry = home;
    change.showMeQuickEntry = me;
    return sync::CloudSyncSettings(QStringLiteral("dev"), QStringLiteral("本机")).copyWith(change);
}

// Runs the summary as a pure function over a table, with no container or storage, so each row
// isolates one rule and the order in which the rules win.
TEST(QuickSyncPreviewRules, TheSummaryByBackendConfigurationCursorAndLastBackup)
{
    const qint64 synced = quickLocalMs(2025, 3, 5, 12, 30);
    // The base cursor has what a finished sync leaves: a revision, its digest, a time and the
    // fingerprint of the default WebDAV target. The other cursors copy it and change one field, so
    // a different summary can only come from that field.
    sync::LocalSyncCursor same;
    same.lastSyncedRevision = 3;
    same.lastSyncedDataSha256 = QStringLiteral("abc");
    same.lastSyncedAtMs = synced;
    same.targetFingerprint = quickDav().targetFingerprint();
    sync::LocalSyncCursor other = same;
    // The sync was real but went to another directory, so its time must not be shown for the
    // present target.
    other.targetFingerprint = quickDav(QStringLiteral("/Elsewhere")).targetFingerprint();
    sync::LocalSyncCursor conflict = same;
    // The fields of the finished sync stay in place, so the row proves that a conflict wins over
    // "已同步" and not merely over an empty cursor.
    conflict.lastConflictFileName = QStringLiteral("conflict_20250305_123000.zorvel");
    sync::LocalSyncCursor blankConflict = same;
    blankConflict.lastConflictFileName = QStringLiteral("   ");
    sync::LocalSyncCursor noDigest = same;
    // A revision alone does not prove a sync. Without the digest the summary has to fall back to
    // the ready text.
    noDigest.lastSyncedDataSha256.reset();

    // Designated initialisers leave unnamed inputs at their defaults, so a row shows just what
    // matters to it. The name is printed when the row fails.
    struct Case {
        const char* name;
        QuickSyncPreviewInput input;
        MobileSyncQuickPreview expected;
    };
    const QString ready = QStringLiteral("WebDAV 已就绪 · 换设备前请先同步");
    // The expected triple is cloudReady, needsAttention and the text. A complete WebDAV with
    // "none" stored is not ready and shows the last backup, while the same WebDAV with no settings
    // is ready. A chosen backend is not replaced: S3 selected but incomplete stays not ready even
    // beside a complete WebDAV.
    const Case cases[] = {
        {"before the database",
         {.databaseCreated = false, .webDav = quickDav()},
         {false, false, QStringLiteral("单设备快照接力 · 一键同步与本地备份")}},
        {"webdav selected but incomplete",
         {.databaseCreated = true,
          .webDav = sync::WebDavConfig::unconfigured(),
          .settings = quickSettings(sync::CloudBackendType::webdav)},
         {false, false, QStringLiteral("单设备快照接力 · 点击配置云同步或一键备份")}},
        {"no backend, a last backup",
         {.databaseCreated = true,
          .webDav = quickDav(),
          .settings = quickSettings(sync::CloudBackendType::none),
          .lastBackupAtMs = synced},
         {false, false, QStringLiteral("上次备份 2025-03-05 12:30")}},
        {"settings missing, complete webdav stands in",
         {.databaseCreated = true, .webDav = quickDav()},
         {true, false, ready}},
        {"never synced",
         {.databaseCreated = true,
          .webDav = quickDav(),
          .settings = quickSettings(sync::CloudBackendType::webdav),
          .cursor = sync::LocalSyncCursor::initial()},
         {true, false, ready}},
        {"synced to this target",
         {.databaseCreated = true,
          .webDav = quickDav(),
          .settings = quickSettings(sync::CloudBackendType::webdav),
          .cursor = same},
         {true, false, QStringLiteral("WebDAV · 已同步 · 2025-03-05 12:30")}},
        {"a cursor of another target",
         {.databaseCreated = true,
          .webDav = quickDav(),
          .settings = quickSettings(sync::CloudBackendType::webdav),
          .cursor = other},
         {true, false, ready}},
        {"a recorded conflict despite an older sync",
         {.databaseCreated = true,
          .webDav = quickDav(),
          .settings = quickSettings(sync::CloudBackendType::webdav),
          .cursor = conflict},
         {true, true, QStringLiteral("检测到同步冲突 · 待处理")}},
        {"a conflict name of spaces is none",
         {.databaseCreated = true,
          .webDav = quickDav(),
          .settings = quickSettings(sync::CloudBackendType::webdav),
          .cursor = blankConflict},
         {true, false, QStringLiteral("WebDAV · 已同步 · 2025-03-05 12:30")}},
        {"a revision without its digest",
         {.databaseCreated = true,
          .webDav = quickDav(),
          .settings = quickSettings(sync::CloudBackendType::webdav),
          .cursor = noDigest},
         {true, false, ready}},
        {"s3 configured",
         {.databaseCreated = true, .s3 = quickS3(), .settings = quickSettings(sync::CloudBackendType::s3)},
         {true, false, QStringLiteral("S3 对象存储 已就绪 · 换设备前请先同步")}},
        {"s3 selected, only webdav complete",
         {.databaseCreated = true,
          .webDav = quickDav(),
          .s3 = sync::S3Config::unconfigured(),
          .settings = quickSettings(sync::CloudBackendType::s3)},
         {false, false, QStringLiteral("单设备快照接力 · 点击配置云同步或一键备份")}},
    };
    // Whole previews are compared, so a right text with a wrong flag still fails.
    for (const Case& c : cases)
        EXPECT_EQ(buildMobileSyncQuickPreview(c.input), c.expected) << c.name;
}

// Gathers the small pure rules that the sheet, the card and the entries share, so they can be
// checked without a notifier.
TEST(QuickSyncPreviewRules, VisibilityMessagesAndTheFling)
{
    // Both flags are on here, so the missing database alone must hide the entries.
    EXPECT_EQ(quickSyncEntryVisibilityOf(false, quickSettings(sync::CloudBackendType::none, true, true)),
              (QuickSyncEntryVisibility{false, false}));
    EXPECT_EQ(quickSyncEntryVisibilityOf(true, std::nullopt), (QuickSyncEntryVisibility{false, false}));
    // One flag at a time, in both directions; with equal flags a mix-up of home and me would go
    // unnoticed.
    EXPECT_EQ(quickSyncEntryVisibilityOf(true, quickSettings(sync::CloudBackendType::none, true, false)),
              (QuickSyncEntryVisibility{true, false}));
    EXPECT_EQ(quickSyncEntryVisibilityOf(true, quickSettings(sync::CloudBackendType::none, false, true)),
              (QuickSyncEntryVisibility{false, true}));

    // After a resolved conflict the card reports what the sync did: a
    // renewed conflict is never "冲突已处理".
    const std::pair<sync::CloudSyncOutcome, const char*> messages[] = {
        {{.status = sync::CloudSyncStatus::alreadyUpToDate}, "多端数据已是最新"},
        {{.status = sync::CloudSyncStatus::pushed}, "已推送最新数据至云端"},
        {{.status = sync::CloudSyncStatus::pushed, .merged = true}, "已智能合并双端账单并同步"},
        {{.status = sync::CloudSyncStatus::pulled}, "已从云端同步最新数据"},
        {{.status = sync::CloudSyncStatus::pulled, .overwrittenByDevice = QStringLiteral("书房台式机")},
         "云端数据已被设备「书房台式机」以其本机数据覆盖，本机已改为该版本"},
        {{.status = sync::CloudSyncStatus::pulled, .overwrittenByDevice = QStringLiteral(" ")},
         "云端数据已被另一台设备以其本机数据覆盖，本机已改为该版本"},
        {{.status = sync::CloudSyncStatus::conflict}, "检测到同步冲突 · 待处理"},
    };
    // The merged flag changes the text of a push, and a device name changes that of a pull. A name
    // of one space counts as unknown and gives "另一台设备" instead of empty brackets.
    for (const auto& [outcome, text] : messages)
        EXPECT_EQ(quickSyncResultMessage(outcome), QString::fromUtf8(text));

    // The preview asks for attention, yet a running sync replaces even the conflict text. Once it
    // ends the stored text shows again.
    const MobileSyncQuickPreview preview{true, true, QStringLiteral("检测到同步冲突 · 待处理")};
    EXPECT_EQ(quickCardStatusText(preview, false), preview.statusText);
    EXPECT_EQ(quickCardStatusText(preview, true), QStringLiteral("正在执行多端云同步…"));

    // The limit itself does not close the sheet: 280 stays, 281 closes. A negative velocity never
    // counts as a closing fling here, however large, and the second argument blocks the close even
    // at 2000.
    EXPECT_FALSE(quickSheetFlingCloses(280, false));
    EXPECT_FALSE(quickSheetFlingCloses(120, false));
    EXPECT_FALSE(quickSheetFlingCloses(-900, false));
    EXPECT_TRUE(quickSheetFlingCloses(281, false));
    EXPECT_FALSE(quickSheetFlingCloses(2000, true));
}

TEST(QuickSyncProviders, BeforeTheDatabaseExistsTheSummaryWaitsAndBothEntriesAreHidden)
{
    // No database is injected, which is the state before first use. Both reads have to answer from
    // that alone, without opening a database as a side effect.
    fw::ProviderContainer container;
    const MobileSyncQuickPreview preview = await(container.read(mobileSyncQuickPreviewProvider));
    EXPECT_EQ(preview.statusText, QStringLiteral("单设备快照接力 · 一键同步与本地备份"));
    EXPECT_FALSE(preview.cloudReady);
    EXPECT_FALSE(preview.needsAttention);
    EXPECT_EQ(await(container.read(quickSyncEntryVisibilityProvider)), (QuickSyncEntryVisibility{false, false}));
    // Nothing of the backup state was created to answer.
    EXPECT_FALSE(container.exists(databaseProvider.id()));
    // Existence is asked for instead of reading the provider, because a read could itself create
    // what the check wants absent.
    EXPECT_FALSE(container.exists(backup_state_ids::cloudSyncSettings));
}

// Answers every choice as the user who cancels it.
class QuickCancellingChooser : public files::FileChooser {
public:
    // The counters separate "asked and cancelled" from "never asked"; both leave no file behind,
    // so the files alone could not tell them apart.
    int folderQuestions = 0;
    int saveQuestions = 0;
    QCoro::Task<std::optional<QString>> chooseSaveLocation(QString, std::optional<files::FileTypeGroup>) override
    {
        ++saveQuestions;
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<QString>> chooseDirectory(std::optional<QString>) override
    {
        ++folderQuestions;
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<QString>> chooseOpenFile(std::optional<files::FileTypeGroup>) override
    {
        co_return std::nullopt;
    }
};

// Joins the real backup service to a database file in a temporary folder, while credentials stay
// in memory and choices are answered by the chooser. A test calls start first, then attaches the
// notifiers it needs.
class QuickSyncNotifierTest : public ::testing::Test {
protected:
    // With `ownBackupFolder` the service writes to a folder of the test (no
    // folder is asked for); without it, to its default place.
    void start(bool ownBackupFolder = true)
    {
        // The database and the overrides go into the container before the service is read at the
        // end, so that the service is built on the test's folders, credentials and chooser from
        // its first use.
        fw::ScreenInputs::injectDatabase(&container, database);
        const QString attachments = dir.file(QStringLiteral("attachments"));
        if (ownBackupFolder) {
            const QString backups = dir.file(QStringLiteral("backups"));
            // The path is captured by value because the override runs later, when this block's
            // local variable is gone.
            container.setState(backupLocalDirectoryOverrideProvider,
                               BackupDirectoryOverride([backups]() -> QCoro::Task<QString> { co_return backups; }));
        }
        // Attachments are redirected in both modes, so that even a test using the default backup
        // place keeps them inside the temporary folder.
        container.setState(backupAttachmentsDirectoryOverrideProvider,
                           BackupDirectoryOverride([attachments]() -> QCoro::Task<QString> { co_return attachments; }));
        container.setState(backupCredentialStoreProvider, std::shared_ptr<platform::CredentialStore>(credentials));
        container.setState(backupFileAccessProvider, std::make_shared<files::FileAccess>(chooser));
        // Reading the provider creates the service. The tests then store settings through this
        // same object, which is why the notifiers see the changes.
        service = await(container.read(zorvelBackupServiceProvider));
    }
    // The teardown order matters: the notifiers go first because they use the container, then the
    // fixture's hold on the service, then pending work is waited for, and only then is the
    // database closed. Closing earlier could pull the database from under a running read.
    ~QuickSyncNotifierTest() override
    {
        sheet.reset();
        card.reset();
        entries.reset();
        service.reset();
        waitUntil([&] { return container.isIdle(); });
        // The condition never holds, so this simply spends the timeout of 30 and gives work queued
        // at the last moment a chance to finish.
        waitUntil([] { return false; }, 30);
        await(database->close());
    }
    // Does by hand what the QML engine does for an element: properties first, completion after.
    // The container must be set before componentComplete so the notifier has something to read
    // from when it starts.
    template <typename VM>
    std::unique_ptr<VM> attach()
    {
        auto vm = std::make_unique<VM>();
        vm->setContainer(&container);
        vm->componentComplete();
        return vm;
    }
    // A folder that does not exist yet gives an empty list, so a test may ask this before any
    // backup was made.
    QStringList backupFiles() { return QDir(dir.file(QStringLiteral("backups"))).entryList(QDir::Files); }

    // Members are destroyed in reverse order, so the folder comes first to outlive the database
    // file inside it. The database initialiser also uses it and therefore has to follow it.
    TempDir dir;
    std::shared_ptr<db::AppDatabase> database = db::openDatabaseFile(dir.file(QStringLiteral("app.sqlite")));
    std::shared_ptr<platform::InMemoryCredentialStore> credentials =
        std::make_shared<platform::InMemoryCredentialStore>();
    std::shared_ptr<QuickCancellingChooser> chooser = std::make_shared<QuickCancellingChooser>();
    fw::ProviderContainer container;
    BackupServicePtr service;
    // Declared after the container, and so destroyed before it even without the explicit resets in
    // the destructor.
    std::unique_ptr<MobileSyncQuickSheetNotifier> sheet;
    std::unique_ptr<MobileMeSyncQuickCardNotifier> card;
    std::unique_ptr<QuickSyncEntriesNotifier> entries;
};

TEST_F(QuickSyncNotifierTest, AnIncompleteWebDavIsNotCloudReadyAndTheLocalBackupClosesTheSheet)
{
    start();
    // Only the backend choice is stored and no WebDAV configuration, so the channel is selected
    // but cannot be used.
    await(service->cloudSettings().saveCloudSyncSettings(quickSettings(sync::CloudBackendType::webdav)));
    sheet = attach<MobileSyncQuickSheetNotifier>();
    card = attach<MobileMeSyncQuickCardNotifier>();
    // The notifier loads asynchronously, so the text is waited for first. The checks after it can
    // then read the settled state directly.
    ASSERT_TRUE(waitUntil(
        [&] { return sheet->state().statusText == QStringLiteral("单设备快照接力 · 点击配置云同步或一键备份"); }));
    EXPECT_FALSE(sheet->state().cloudReady);
    EXPECT_EQ(sheet->state().actionLabel, QStringLiteral("立即生成本地备份"));
    ASSERT_TRUE(waitUntil([&] { return card->state().actionLabel == QStringLiteral("立即备份"); }));

    QSignalSpy messages(sheet.get(), &MobileSyncQuickSheetNotifier::message);
    QSignalSpy closes(sheet.get(), &MobileSyncQuickSheetNotifier::closeRequested);
    // The busy state must be set before the call returns, so it is checked without waiting. A
    // second tap in the same turn would otherwise find the sheet idle.
    sheet->createLocalBackup();
    EXPECT_TRUE(sheet->state().busy);
    EXPECT_EQ(sheet->state().busyText, QStringLiteral("正在打包本地备份…"));
    // The wait is on the close request and the message is then asserted at once: the user has to
    // be told before the sheet goes away.
    ASSERT_TRUE(waitUntil([&] { return closes.size() == 1; }, 20000));
    ASSERT_EQ(messages.size(), 1);
    // Exactly one file may exist, and its actual name is used for the expected message, so the
    // message cannot name a file that was not written.
    const QStringList files = backupFiles();
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(messages.at(0).at(0).toString(), QStringLiteral("已生成本地备份：") + files.at(0));
    // The override already settles the folder, so nobody is asked.
    EXPECT_EQ(chooser->folderQuestions, 0);
    // The summary follows the new backup.
    ASSERT_TRUE(waitUntil([&] { return sheet->state().statusText.startsWith(QStringLiteral("上次备份 ")); }));
    EXPECT_FALSE(sheet->state().busy);
}

TEST_F(QuickSyncNotifierTest, CancelledChoicesLeaveTheSheetOpenAndSilent)
{
    // Without the folder override the service falls back to its default place, which is what makes
    // the folder question appear.
    start(false);
    sheet = attach<MobileSyncQuickSheetNotifier>();
    card = attach<MobileMeSyncQuickCardNotifier>();
    ASSERT_TRUE(waitUntil([&] { return container.isIdle(); }));
    // The spies are attached after loading has settled and before the first action, so their final
    // counts cover exactly the three cancelled choices.
    QSignalSpy messages(sheet.get(), &MobileSyncQuickSheetNotifier::message);
    QSignalSpy closes(sheet.get(), &MobileSyncQuickSheetNotifier::closeRequested);
    QSignalSpy cardMessages(card.get(), &MobileMeSyncQuickCardNotifier::message);

    sheet->exportBackup();
    EXPECT_EQ(sheet->state().busyText, QStringLiteral("正在导出 .zorvel 备份…"));
    // The end of the busy state is the only sign of a cancelled export, since it gives neither a
    // message nor a close.
    ASSERT_TRUE(waitUntil([&] { return !sheet->state().busy; }, 20000));
    EXPECT_EQ(chooser->saveQuestions, 1);

    // No folder is bound and the service writes to its own place: the
    // folder is asked for, and a cancelled choice makes no backup.
    sheet->createLocalBackup();
    ASSERT_TRUE(waitUntil([&] { return !sheet->state().busy; }, 20000));
    card->oneTap();
    // Two questions in total: one from the sheet's backup and one from the card. With no cloud
    // configured the card's single tap means a backup, so it takes the same path.
    ASSERT_TRUE(waitUntil([&] { return chooser->folderQuestions == 2 && !card->state().busy; }, 20000));
    EXPECT_EQ(messages.size(), 0);
    EXPECT_EQ(closes.size(), 0);
    EXPECT_EQ(cardMessages.size(), 0);
    // The stored time is the proof that nothing was written, as the default place is not a folder
    // this test can list.
    EXPECT_EQ(await(service->archives().getLastBackupAtMs()), std::nullopt);
}

TEST_F(QuickSyncNotifierTest, ASyncRunningElsewhereDisablesTheSheetAndTheCard)
{
    start();
    // Only the configuration is stored, no backend choice. That is already enough to make both the
    // sheet and the card cloud ready and to change their labels to syncing.
    await(service->cloudSettings().saveWebDavConfig(quickDav()));
    sheet = attach<MobileSyncQuickSheetNotifier>();
    card = attach<MobileMeSyncQuickCardNotifier>();
    ASSERT_TRUE(waitUntil([&] { return sheet->state().cloudReady && card->state().cloudReady; }));
    EXPECT_EQ(card->state().actionLabel, QStringLiteral("立即同步"));
    EXPECT_EQ(sheet->state().actionLabel, QStringLiteral("立即多端同步"));

    // Raising the count imitates a sync started from another screen without any network request.
    // It has to be lowered again below, or both notifiers would stay busy.
    service->syncEngine().raiseActiveSyncCount();
    ASSERT_TRUE(waitUntil([&] { return sheet->state().busy && card->state().busy; }));
    EXPECT_EQ(sheet->state().busyText, QStringLiteral("正在执行多端云同步…"));
    // 2000 is far above the closing limit, so only the running sync can be what holds the sheet
    // open. The same fling closes it once the count is lowered.
    EXPECT_FALSE(sheet->flingCloses(2000));
    EXPECT_EQ(card->state().statusText, QStringLiteral("正在执行多端云同步…"));
    // Every action is ignored meanwhile.
    QSignalSpy messages(sheet.get(), &MobileSyncQuickSheetNotifier::message);
    sheet->syncNow();
    sheet->createLocalBackup();
    sheet->exportBackup();
    card->oneTap();
    // An export that was not ignored would have asked for a save location, and a backup would have
    // left a file in the folder.
    EXPECT_EQ(chooser->saveQuestions, 0);
    EXPECT_TRUE(backupFiles().isEmpty());

    service->syncEngine().lowerActiveSyncCount();
    ASSERT_TRUE(waitUntil([&] { return !sheet->state().busy && !card->state().busy; }));
    EXPECT_TRUE(sheet->flingCloses(2000));
    EXPECT_EQ(card->state().statusText, QStringLiteral("WebDAV 已就绪 · 换设备前请先同步"));
    // The ignored actions must stay silent also afterwards: they are dropped, not queued until the
    // other sync ends.
    EXPECT_EQ(messages.size(), 0);
}

TEST_F(QuickSyncNotifierTest, AFailedSyncShowsTheServiceMessageAndKeepsTheSheet)
{
    start();
    // A complete configuration selected, but the backend switched off: the
    // service refuses before any request.
    await(service->cloudSettings().saveWebDavConfig(quickDav()));
    await(service->cloudSettings().saveCloudSyncSettings(quickSettings(sync::CloudBackendType::none)));
    sheet = attach<MobileSyncQuickSheetNotifier>();
    ASSERT_TRUE(waitUntil([&] { return container.isIdle(); }));
    QSignalSpy messages(sheet.get(), &MobileSyncQuickSheetNotifier::message);
    QSignalSpy closes(sheet.get(), &MobileSyncQuickSheetNotifier::closeRequested);
    // The sync is called directly, although the sheet is not cloud ready with this backend. This
    // way the refusal comes from the service and its text has to reach the message unchanged.
    sheet->syncNow();
    ASSERT_TRUE(waitUntil([&] { return messages.size() == 1; }, 20000));
    EXPECT_EQ(messages.at(0).at(0).toString(), QStringLiteral("尚未启用云同步通道，请先选择 WebDAV 或 S3 对象存储"));
    EXPECT_EQ(closes.size(), 0);
    // The sheet is usable again after the failure, so the user can read the reason and choose
    // another action.
    EXPECT_FALSE(sheet->state().busy);
}

TEST_F(QuickSyncNotifierTest, TheEntriesFollowTheStoredFlags)
{
    start();
    entries = attach<QuickSyncEntriesNotifier>();
    ASSERT_TRUE(waitUntil([&] { return container.isIdle(); }));
    // Nothing is stored yet, and both entries start hidden.
    EXPECT_FALSE(entries->entries().showHome);
    EXPECT_FALSE(entries->entries().showMe);
    // The flag is saved through the service while the notifier is already attached. The entry has
    // to appear without attaching it again.
    await(service->cloudSettings().saveCloudSyncSettings(quickSettings(sync::CloudBackendType::none, true, false)));
    ASSERT_TRUE(waitUntil([&] { return entries->entries().showHome; }));
    EXPECT_FALSE(entries->entries().showMe);
    await(service->cloudSettings().saveCloudSyncSettings(quickSettings(sync::CloudBackendType::none, false, true)));
    // Both flags flip in one save, so the wait needs both conditions; waiting for one alone could
    // accept a half-applied state.
    ASSERT_TRUE(waitUntil([&] { return entries->entries().showMe && !entries->entries().showHome; }));
}

} // namespace
} // namespace zm::test
