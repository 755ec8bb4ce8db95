// What the backup page shows for the values of its providers and its own
// action state: the channel and summary by backend and configuration, the
// cursor of another target, the banners, a sync run started elsewhere, the
// first three rows with the view-all count and the conflict badge.
#include "features/backup/backup_page_view.h"
#include "core/failure.h"
#include "support/local_time.h"

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::backup;
using sync::CloudBackendType;
namespace {

// Leaves fields it doesn't set, remoteDirectory among them, at their defaults. Equal calls give
// equal configurations, so a test can call it again for the fingerprint or directory that belongs
// to the input built by loadedInput.
sync::WebDavConfig completeWebDav()
{
    sync::WebDavConfig c;
    c.serverUrl = QStringLiteral("https://dav.example.org/remote.php/dav");
    c.username = QStringLiteral("ann");
    c.password = QStringLiteral("pw");
    return c;
}

sync::S3Config completeS3()
{
    sync::S3Config c;
    c.endpoint = QStringLiteral("https://s3.example.org");
    c.bucket = QStringLiteral("ledger");
    c.accessKeyId = QStringLiteral("AK");
    c.secretAccessKey = QStringLiteral("SK");
    return c;
}

// The change names only the backend, so the other settings stay as the constructor made them.
sync::CloudSyncSettings settingsFor(CloudBackendType backend)
{
    sync::CloudSyncSettingsChange change;
    change.backend = backend;
    return sync::CloudSyncSettings(QStringLiteral("dev"), QStringLiteral("本机")).copyWith(change);
}

// The defaults are chosen to be readable in a subtitle: 2048 bytes show as "2.0 KB" and the time
// as "2026-05-06 07:08".
BackupFileMetadata entry(const QString& name, qint64 size = 2048)
{
    BackupFileMetadata m;
    m.fileName = name;
    m.sizeBytes = size;
    m.modifiedAtMs = localMs(2026, 5, 6, 7, 8);
    return m;
}

// Every provider loaded: the given backend, both configurations complete,
// no cursor, no backups.
BackupPageInput loadedInput(CloudBackendType backend)
{
    BackupPageInput in;
    in.webDav.value = completeWebDav();
    in.s3.value = completeS3();
    in.settings.value = settingsFor(backend);
    in.cursor.value = sync::LocalSyncCursor::initial();
    in.syncRunning.value = false;
    // An optional inside the provider's value: the provider has answered, and the answer is that
    // no backup exists. That differs from a provider with no value at all, which reads as still
    // loading; the last test sets that case with an empty input.
    in.lastBackupAtMs.value = std::optional<qint64>();
    in.binding.value = std::optional<files::ExternalBackupDirBinding>();
    in.needsRebind.value = false;
    in.localBackups.value = QList<BackupFileMetadata>{};
    in.cloudBackups.value = QList<BackupFileMetadata>{};
    in.fileAccess = {true, true, true, false};
    return in;
}

class BackupPageViewTest : public ::testing::Test {
protected:
    // The expected texts hold wall-clock times, so the zone is fixed for as long as the fixture
    // lives. GoogleTest builds a fresh fixture for each test, which sets the zone again each time.
    ScopedTimeZone zone{"Asia/Shanghai"};
};

// Complete configurations alone do not make a target: with no backend chosen, targetConfigured
// stays false and the card is hidden.
TEST_F(BackupPageViewTest, NoBackendWithCompleteConfigurationsOffersToStartAndHasNoCloudCard)
{
    const BackupPageView v = buildBackupPageView(loadedInput(CloudBackendType::none));
    EXPECT_EQ(v.channelLabel, QStringLiteral("云同步：未启用"));
    EXPECT_FALSE(v.channelTinted);
    EXPECT_EQ(v.syncSummary, QStringLiteral("未启用"));
    EXPECT_FALSE(v.targetConfigured);
    EXPECT_EQ(v.configureLabel, QStringLiteral("开启并配置云同步"));
    EXPECT_FALSE(v.cloudCardVisible);
    EXPECT_EQ(v.lastBackupLine, QStringLiteral("尚未执行过备份"));
}

TEST_F(BackupPageViewTest, IncompleteWebDavShowsTheHintAndNoBannerEvenWhenPaused)
{
    BackupPageInput in = loadedInput(CloudBackendType::webdav);
    // One missing credential is enough to make the configuration incomplete. The pause and the
    // conflict set below give both banners something to show, so the two false checks at the end
    // prove that they are held back.
    in.webDav.value->password.clear();
    in.backoff.paused = true;
    in.backoff.lastError = QStringLiteral("401");
    sync::LocalSyncCursor cursor;
    cursor.lastConflictFileName = QStringLiteral("conflict_a.zorvel");
    in.cursor.value = cursor;
    const BackupPageView v = buildBackupPageView(in);
    EXPECT_EQ(v.syncSummary, QStringLiteral("WebDAV 待配置"));
    EXPECT_EQ(v.configureLabel, QStringLiteral("前往配置 WebDAV"));
    EXPECT_TRUE(v.cloudCardVisible);
    EXPECT_EQ(v.cloudPill, QStringLiteral("未配置"));
    EXPECT_TRUE(v.cloudDescription.isEmpty());
    EXPECT_EQ(v.cloudHint, QStringLiteral("WebDAV尚未完成配置，请在「同步与备份策略」中完成连接配置。"));
    EXPECT_FALSE(v.backoffVisible);
    EXPECT_FALSE(v.conflictPending);
}

TEST_F(BackupPageViewTest, CursorOfAnotherTargetReadsNeverSyncedAndHidesItsConflict)
{
    BackupPageInput in = loadedInput(CloudBackendType::webdav);
    sync::LocalSyncCursor cursor;
    cursor.lastSyncedRevision = 4;
    cursor.lastSyncedDataSha256 = QStringLiteral("abc");
    cursor.lastSyncedAtMs = localMs(2026, 1, 2, 3, 4);
    // The cursor belongs to the S3 target while WebDAV is selected. Revision 4 and its sync time
    // must therefore count for nothing, and the summary waits for a first sync.
    cursor.targetFingerprint = completeS3().targetFingerprint();
    cursor.lastConflictFileName = QStringLiteral("conflict_old.zorvel");
    in.cursor.value = cursor;
    BackupPageView v = buildBackupPageView(in);
    EXPECT_EQ(v.syncSummary, QStringLiteral("WebDAV 就绪 · 待首次同步"));
    EXPECT_FALSE(v.conflictPending);

    // Only the fingerprint changes, so it alone explains the different view. The input holds its
    // own copy of the cursor, which is why the changed one has to be assigned again.
    cursor.targetFingerprint = completeWebDav().targetFingerprint();
    in.cursor.value = cursor;
    v = buildBackupPageView(in);
    // The header names the conflict its banner shows, not the last sync.
    EXPECT_EQ(v.syncSummary, QStringLiteral("检测到同步冲突 · 待处理"));
    EXPECT_TRUE(v.conflictPending);
    EXPECT_EQ(v.conflictText, QStringLiteral("检测到同步冲突，本机快照已保护存为 conflict_old.zorvel"));
}

TEST_F(BackupPageViewTest, PendingConflictShowsOnlyWhileItsTargetIsActive)
{
    BackupPageInput in = loadedInput(CloudBackendType::webdav);
    sync::CloudSyncOutcome outcome;
    outcome.status = sync::CloudSyncStatus::conflict;
    outcome.conflictFileName = QStringLiteral("conflict_new.zorvel");
    // The outcome of a run started from the page carries its fingerprint beside it. The cursor is
    // still the initial one, so the conflict name can come from nowhere else.
    in.page.pendingConflictOutcome = outcome;
    in.page.pendingConflictFingerprint = completeWebDav().targetFingerprint();
    EXPECT_EQ(buildBackupPageView(in).conflictFile, QStringLiteral("conflict_new.zorvel"));

    // Switching the backend hides the conflict without discarding it: the page state is left
    // alone, and selecting WebDAV again brings it back.
    in.settings.value = settingsFor(CloudBackendType::s3);
    EXPECT_FALSE(buildBackupPageView(in).conflictPending);
    in.settings.value = settingsFor(CloudBackendType::webdav);
    EXPECT_TRUE(buildBackupPageView(in).conflictPending);
}

TEST_F(BackupPageViewTest, ASyncRunElsewhereMakesThePageBusyWithAnIndeterminateBar)
{
    BackupPageInput in = loadedInput(CloudBackendType::webdav);
    // The page's own busy flag is not set here; the running sync alone makes the view busy, and it
    // supplies no sizes for a determinate bar.
    in.syncRunning.value = true;
    // With one backup and a bound folder in place, neither an empty list nor a missing folder can
    // be what turns the buttons off. Opening the folder stays on offer during the run.
    in.localBackups.value = QList<BackupFileMetadata>{entry(QStringLiteral("a.zorvel"))};
    in.binding.value = files::ExternalBackupDirBinding{files::ExternalBackupDirMode::path, QStringLiteral("/tmp/x"),
                                                       QStringLiteral("/tmp/x"), 1};
    const BackupPageView v = buildBackupPageView(in);
    EXPECT_TRUE(v.busy);
    EXPECT_EQ(v.busyText, QStringLiteral("正在执行多端云同步…"));
    EXPECT_FALSE(v.progressDeterminate);
    EXPECT_TRUE(v.progressText.isEmpty());
    EXPECT_FALSE(v.folderPickEnabled);
    EXPECT_FALSE(v.exportEnabled);
    EXPECT_TRUE(v.folderOpenVisible);
}

TEST_F(BackupPageViewTest, TransferShowsSentAndTotalSizes)
{
    BackupPageInput in = loadedInput(CloudBackendType::webdav);
    in.page.busy = true;
    in.page.busyLabel = QStringLiteral("正在下载并校验远端备份…");
    // Sizes step by 1024: 1536 / 1024 gives 1.5 KB, and 1048576 is 1024 * 1024, so 1.0 MB. A known
    // total is what makes the bar determinate.
    in.page.progressSent = 1536;
    in.page.progressTotal = 1048576;
    const BackupPageView v = buildBackupPageView(in);
    EXPECT_EQ(v.busyText, QStringLiteral("正在下载并校验远端备份…"));
    EXPECT_TRUE(v.progressDeterminate);
    EXPECT_EQ(v.progressText, QStringLiteral("1.5 KB / 1.0 MB"));
}

TEST_F(BackupPageViewTest, FiveBackupsShowThreeRowsAndTheCountWithTheConflictBadge)
{
    BackupPageInput in = loadedInput(CloudBackendType::webdav);
    QList<BackupFileMetadata> five;
    // Nothing but its file name marks the first entry as a conflict, and the upper-case spelling
    // still earns the badge.
    for (const char* name : {"CONFLICT_x.zorvel", "b.zorvel", "c.zorvel", "d.zorvel", "e.zorvel"})
        five.push_back(entry(QString::fromUtf8(name)));
    // Both lists get this flag, but only the cloud subtitle mentions it; the local row keeps to
    // time and size.
    five[1].syncArchive = true;
    in.localBackups.value = five;
    in.cloudBackups.value = five;
    const BackupPageView v = buildBackupPageView(in);
    for (const BackupListView* list : {&v.local, &v.cloud}) {
        EXPECT_EQ(list->state, BackupListState::rows);
        // An assertion that ends the test, because the checks below index rows 0 and 1 and would
        // run past a shorter list.
        ASSERT_EQ(list->rows.size(), 3u);
        // The label counts the whole list of five, not the three rows on show.
        EXPECT_EQ(list->viewAllLabel, QStringLiteral("查看全部（共 5 份）/ 批量管理"));
        EXPECT_TRUE(list->rows[0].conflictBadge);
        EXPECT_FALSE(list->rows[1].conflictBadge);
    }
    EXPECT_EQ(v.local.rows[0].subtitle, QStringLiteral("2026-05-06 07:08 · 2.0 KB"));
    EXPECT_EQ(v.cloud.rows[0].subtitle, QStringLiteral("2026-05-06 07:08 · 2.0 KB · 冲突保护快照"));
    EXPECT_EQ(v.cloud.rows[1].subtitle, QStringLiteral("2026-05-06 07:08 · 2.0 KB · 同步自动归档"));
    EXPECT_EQ(v.local.rows[1].subtitle, QStringLiteral("2026-05-06 07:08 · 2.0 KB"));
    EXPECT_EQ(v.cloudDescription,
              QStringLiteral("https://dav.example.org/remote.php/dav · 目录 ") + completeWebDav().remoteDirectory
                  + QStringLiteral(" · 保留最近 10 份"));
}

TEST_F(BackupPageViewTest, ListsLoadingFailedAndEmpty)
{
    BackupPageInput in = loadedInput(CloudBackendType::webdav);
    // Replaces the whole provider input, so neither a value nor an error is left, and that reads
    // as loading.
    in.localBackups = {};
    // The empty list from loadedInput is still there as the value, so this also shows that an
    // error wins over a value. The message is the failure's own text.
    in.cloudBackups.error = std::make_exception_ptr(Failure(FailureCode::remoteUnavailable, QStringLiteral("连不上")));
    BackupPageView v = buildBackupPageView(in);
    EXPECT_EQ(v.local.state, BackupListState::loading);
    EXPECT_EQ(v.cloud.state, BackupListState::failed);
    EXPECT_EQ(v.cloud.message, QStringLiteral("连不上"));
    in = loadedInput(CloudBackendType::webdav);
    v = buildBackupPageView(in);
    EXPECT_EQ(v.local.message, QStringLiteral("暂无应用内本地备份"));
    EXPECT_EQ(v.cloud.message, QStringLiteral("远端目录暂无备份文件"));
}

TEST_F(BackupPageViewTest, BackoffBanners)
{
    BackupPageInput in = loadedInput(CloudBackendType::webdav);
    in.backoff.paused = true;
    EXPECT_EQ(
        buildBackupPageView(in).backoffText,
        QStringLiteral("云端鉴权异常已暂停后台自动重试：请检查密钥或账号密码。修复配置或点击「立即同步」后恢复。"));
    // The pause has to be lifted first: the paused banner names no retry time, while the waiting
    // one prints it to the minute.
    in.backoff.paused = false;
    in.backoff.nextRetryAtMs = localMs(2026, 2, 3, 10, 30);
    EXPECT_EQ(
        buildBackupPageView(in).backoffText,
        QStringLiteral(
            "云端繁忙或网络波动，后台自动同步退避等待中（下次重试 2026-02-03 10:30）。可随时点击「立即同步」手动重试。"));
    // The card's header beside the banner says the sync failed, and a run
    // in flight reads as one.
    EXPECT_TRUE(buildBackupPageView(in).syncSummary.startsWith(QStringLiteral("同步失败 · 等待自动重试")))
        << buildBackupPageView(in).syncSummary.toStdString();
    // The retry time is still set, so the running sync takes precedence over the failure in the
    // summary.
    in.syncRunning.value = true;
    EXPECT_EQ(buildBackupPageView(in).syncSummary, QStringLiteral("WebDAV · 同步中…"));
}

TEST_F(BackupPageViewTest, SettingsNotYetLoadedFollowTheWebDavConfiguration)
{
    BackupPageInput in = loadedInput(CloudBackendType::none);
    // With no settings to name a backend, the view goes by whether WebDAV is configured. The S3
    // configuration stays complete throughout, yet once WebDAV is unconfigured the answer is none,
    // not S3.
    in.settings = {};
    EXPECT_EQ(buildBackupPageView(in).backend, CloudBackendType::webdav);
    in.webDav.value = sync::WebDavConfig::unconfigured();
    EXPECT_EQ(buildBackupPageView(in).backend, CloudBackendType::none);
    // No value yet, so the line says the state is being read instead of claiming that no backup
    // was ever made.
    in.lastBackupAtMs = {};
    EXPECT_EQ(buildBackupPageView(in).lastBackupLine, QStringLiteral("正在读取备份状态…"));
}

} // namespace
} // namespace zm::test
