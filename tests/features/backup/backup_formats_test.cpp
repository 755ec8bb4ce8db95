// The texts of the backup screens: sizes cut to a tenth, the manifest
// summary, the sync status line over a scoped cursor, the restore message
// with and without missing images, the schedule interval and the backend
// labels.
#include "features/backup/backup_formats.h"
#include "support/local_time.h"

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::backup;
using sync::CloudBackendType;
namespace {

TEST(BackupFormats, SizesCutTheTenthInsteadOfRounding)
{
    // The unit changes at exactly 1024 of the smaller one. 1048575 bytes are 1023.999 KB, which
    // rounding would show as 1024.0 KB, and 1572863 bytes are just under 1.5 MB, so they read 1.4
    // MB. A negative size reads as zero.
    const struct {
        qint64 bytes;
        const char* text;
    } cases[] = {
        {0, "0 B"},          {1023, "1023 B"},    {1024, "1.0 KB"}, {1536, "1.5 KB"}, {1048575, "1023.9 KB"},
        {1048576, "1.0 MB"}, {1572863, "1.4 MB"}, {-5, "0 B"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatSize(c.bytes), QString::fromUtf8(c.text)) << c.bytes;
}

TEST(BackupFormats, IntervalsInWholeHoursReadAsHours)
{
    // Only multiples of 60 turn into hours: 90 stays in minutes instead of becoming 1.5 hours, and
    // 1440 reads as 24 hours because there is no day unit.
    const struct {
        qint64 minutes;
        const char* text;
    } cases[] = {{5, "5 分钟"}, {60, "1 小时"}, {90, "90 分钟"}, {360, "6 小时"}, {1440, "24 小时"}};
    for (const auto& c : cases)
        EXPECT_EQ(formatIntervalMinutes(c.minutes), QString::fromUtf8(c.text)) << c.minutes;
}

TEST(BackupFormats, RestoreTextNamesMissingImagesOnlyWhenThereAreSome)
{
    // The first argument counts the missing images and the last the imported rows. The caller
    // supplies the leading words, so a local and a cloud restore share one format.
    EXPECT_EQ(formatRestoreDoneMessage(2, QStringLiteral("恢复完成"), 1234),
              QStringLiteral("恢复完成：共导入 1234 条数据（有 2 张远端账单图片离线或缺失未拉回）"));
    EXPECT_EQ(formatRestoreDoneMessage(0, QStringLiteral("云端恢复完成"), 1234),
              QStringLiteral("云端恢复完成：共导入 1234 条数据"));
}

TEST(BackupFormats, ManifestSummaryAddsAttachmentsWhenTheArchiveHasAny)
{
    ZorvelManifest manifest;
    // The total covers every table, 12 + 2 + 3 + 4 = 21, including the account table, which gets
    // no part of its own in the text.
    manifest.tableCounts = {{QStringLiteral("record"), 12},
                            {QStringLiteral("note"), 2},
                            {QStringLiteral("currency"), 3},
                            {QStringLiteral("account"), 4}};
    EXPECT_EQ(formatManifestSummary(manifest), QStringLiteral("共 21 条 · 账单 12 · 便签 2 · 币种 3"));
    // Attachments come from two sources that are added up: one file listed with a checksum and one
    // counted as hydrated make 2. The total stays 21, since it counts table rows only.
    manifest.filesChecksum = {{QStringLiteral("attachments/a.jpg"), QStringLiteral("00")}};
    manifest.hydratedAttachmentCount = 1;
    EXPECT_EQ(formatManifestSummary(manifest), QStringLiteral("共 21 条 · 账单 12 · 便签 2 · 币种 3 · 附件 2"));
}

TEST(BackupFormats, BackendLabels)
{
    // These labels recur inside the card and sidebar texts expected further down, so changing one
    // means changing those rows as well.
    EXPECT_EQ(cloudBackendDisplayLabel(CloudBackendType::none), QStringLiteral("不使用云同步"));
    EXPECT_EQ(cloudBackendDisplayLabel(CloudBackendType::webdav), QStringLiteral("WebDAV"));
    EXPECT_EQ(cloudBackendDisplayLabel(CloudBackendType::s3), QStringLiteral("S3 对象存储"));
}

// Both status lines over the same facts: the backend, whether its target is
// configured, the cursor, a run in flight and the scheduler's failure state.
// Each row names the state the facts make and what the card's header and
// the sidebar read for it.
TEST(BackupFormats, TheCardHeaderAndTheSidebarFollowEveryStateOfTheSync)
{
    // Has to stand before the first localMs call, so that the times built here and the texts
    // formatted from them use the same zone, whatever the machine is set to.
    ScopedTimeZone zone("Asia/Shanghai");
    sync::LocalSyncCursor synced;
    synced.lastSyncedRevision = 3;
    synced.lastSyncedDataSha256 = QStringLiteral("ab");
    synced.lastSyncedAtMs = localMs(2026, 3, 7, 9, 5);
    // This cursor and the next each drop one fact from a complete one. Both must fall back to
    // waiting for a first sync, which shows that a revision alone is not enough to read as synced.
    sync::LocalSyncCursor noDigest = synced;
    noDigest.lastSyncedDataSha256 = QString();
    sync::LocalSyncCursor noTime = synced;
    noTime.lastSyncedAtMs.reset();
    sync::LocalSyncCursor conflict = synced;
    // The spaces around the name are deliberate: the tooltip must show it trimmed.
    conflict.lastConflictFileName = QStringLiteral(" conflict_a.zorvel ");
    sync::LocalSyncCursor blankConflict = synced;
    // A name made only of spaces counts as no conflict, so this cursor must read as synced.
    blankConflict.lastConflictFileName = QStringLiteral("  ");
    const auto initial = sync::LocalSyncCursor::initial();
    const sync::SyncBackoffState healthy;
    const sync::SyncBackoffState waitingToRetry{2, 0, localMs(2026, 3, 7, 10, 0), false, QStringLiteral("503")};
    // Unlike waitingToRetry it has no retry time, yet it must read as failed too: the counted
    // failure decides, not a scheduled retry.
    const sync::SyncBackoffState counted{1, 0, std::nullopt, false, QStringLiteral("网络不可用")};
    const sync::SyncBackoffState paused{0, 1, std::nullopt, true, QStringLiteral("401")};
    using B = CloudBackendType;
    using S = SyncStatusState;
    // Fills SidebarSyncStatus by position, so the parameters follow the order of its fields. The
    // attention flag is not limited to conflicts: the rows below also set it for a pause and a
    // failure.
    const auto side = [](bool attention, const char* icon, bool active, const char* label, const char* tip) {
        return SidebarSyncStatus{attention, QString::fromUtf8(icon), active, QString::fromUtf8(label),
                                 QString::fromUtf8(tip)};
    };
    // Many rows set several facts at once to pin down which one wins. The first has a conflict, a
    // run in flight and a pause, and still reads as off because no backend is chosen; the second
    // has a run and a failure, but an incomplete target outranks both. A new state needs rows that
    // overlap with its neighbours in the same way.
    const struct {
        B backend;
        bool configured;
        sync::LocalSyncCursor cursor;
        bool syncing;
        sync::SyncBackoffState backoff;
        S state;
        const char* card;
        SidebarSyncStatus sidebar;
    } cases[] = {
        // No backend: whatever else holds.
        {B::none, true, conflict, true, paused, S::off, "未启用",
         side(false, "cloud_off_outlined", false, "本地离线 · 备份同步",
              "纯本地离线存储（点击配置本地自动备份或 WebDAV / S3 云同步）")},
        // A backend whose target is incomplete.
        {B::webdav, false, synced, true, waitingToRetry, S::notConfigured, "WebDAV 待配置",
         side(false, "cloud_off_outlined", false, "WebDAV · 待配置",
              "已选择 WebDAV 云同步，尚未完成连接配置（点击前往配置）")},
        {B::s3, false, initial, false, healthy, S::notConfigured, "S3 对象存储 待配置",
         side(false, "cloud_off_outlined", false, "S3 对象存储 · 待配置",
              "已选择 S3 对象存储 云同步，尚未完成连接配置（点击前往配置）")},
        // A conflict waits, even while a run goes or failures are counted.
        {B::webdav, true, conflict, true, waitingToRetry, S::conflict, "检测到同步冲突 · 待处理",
         side(true, "sync_problem_rounded", true, "检测到同步冲突 · 待处理",
              "WebDAV 检测到同步冲突 · 待处理（已归档保护 conflict_a.zorvel，点击处理）")},
        // A run in flight, also after a failure.
        {B::webdav, true, synced, true, waitingToRetry, S::syncing, "WebDAV · 同步中…",
         side(false, "cloud_sync_outlined", true, "WebDAV · 同步中…", "正在与 WebDAV 同步（点击查看同步与备份详情）")},
        {B::s3, true, initial, true, healthy, S::syncing, "S3 对象存储 · 同步中…",
         side(false, "cloud_sync_outlined", true, "S3 对象存储 · 同步中…",
              "正在与 S3 对象存储 同步（点击查看同步与备份详情）")},
        // Paused after an authentication failure.
        {B::s3, true, synced, false, paused, S::paused, "S3 对象存储 · 同步已暂停（鉴权异常）",
         side(true, "sync_problem_rounded", true, "S3 对象存储 · 同步已暂停",
              "云端鉴权异常已暂停后台自动重试（点击检查配置）")},
        // A failed sync never reads as synced: the last success is named
        // as such.
        {B::webdav, true, synced, false, waitingToRetry, S::failed,
         "同步失败 · 等待自动重试（上次成功 2026-03-07 09:05）",
         side(true, "sync_problem_rounded", true, "WebDAV · 同步失败",
              "WebDAV 同步失败，后台将自动重试（上次成功 03-07 09:05）（点击查看同步与备份详情）")},
        {B::webdav, true, initial, false, counted, S::failed, "同步失败 · 等待自动重试",
         side(true, "sync_problem_rounded", true, "WebDAV · 同步失败",
              "WebDAV 同步失败，后台将自动重试（点击查看同步与备份详情）")},
        // Synced: a revision with its digest and time.
        {B::s3, true, synced, false, healthy, S::synced, "已同步 · 2026-03-07 09:05",
         side(false, "cloud_done_outlined", true, "S3 对象存储 · 03-07 09:05",
              "S3 对象存储 已同步 · 03-07 09:05（点击管理）")},
        {B::webdav, true, blankConflict, false, healthy, S::synced, "已同步 · 2026-03-07 09:05",
         side(false, "cloud_done_outlined", true, "WebDAV · 03-07 09:05", "WebDAV 已同步 · 03-07 09:05（点击管理）")},
        // Anything less waits for its first sync.
        {B::webdav, true, noDigest, false, healthy, S::waiting, "WebDAV 就绪 · 待首次同步",
         side(false, "cloud_sync_outlined", true, "WebDAV · 待同步", "已启用 WebDAV 云同步（点击查看同步与备份详情）")},
        {B::webdav, true, noTime, false, healthy, S::waiting, "WebDAV 就绪 · 待首次同步",
         side(false, "cloud_sync_outlined", true, "WebDAV · 待同步", "已启用 WebDAV 云同步（点击查看同步与备份详情）")},
        {B::webdav, true, initial, false, healthy, S::waiting, "WebDAV 就绪 · 待首次同步",
         side(false, "cloud_sync_outlined", true, "WebDAV · 待同步", "已启用 WebDAV 云同步（点击查看同步与备份详情）")},
    };
    for (const auto& c : cases) {
        const QString card = QString::fromUtf8(c.card);
        // The card text identifies the row in a failure message. The three waiting rows share one
        // text, so there the trace alone doesn't tell which of them failed.
        SCOPED_TRACE(card.toStdString());
        EXPECT_EQ(syncStatusStateOf(c.backend, c.configured, c.cursor, c.syncing, c.backoff), c.state);
        // The card shows the full date, 2026-03-07 09:05, while the sidebar drops the year and
        // shows 03-07 09:05, so one time in the cursor has two expected spellings.
        EXPECT_EQ(buildSyncStatusSummary(c.cursor, c.configured, c.backend, c.syncing, c.backoff), card);
        const SidebarSyncStatus got =
            describeSidebarSyncStatus(c.backend, c.configured, c.cursor, c.syncing, c.backoff);
        // Compares the whole struct, but the message prints only the label and the tooltip. If
        // those two look right, the difference lies in the icon or one of the flags.
        EXPECT_EQ(got, c.sidebar) << got.shortLabel.toStdString() << " / " << got.tooltip.toStdString();
    }
}

// A failed manual run (which sets no automatic retry) reads as failed on
// both lines, offering the button, until a run ends with an outcome; what
// outranks a failure (no backend, a conflict, a run in flight, a pause)
// still does, and a counted automatic failure keeps its own words.
TEST(BackupFormats, AFailedManualRunReadsAsFailedOnBothLines)
{
    ScopedTimeZone zone("Asia/Shanghai");
    sync::LocalSyncCursor synced;
    synced.lastSyncedRevision = 3;
    synced.lastSyncedDataSha256 = QStringLiteral("ab");
    synced.lastSyncedAtMs = localMs(2026, 3, 7, 9, 5);
    sync::LocalSyncCursor conflict = synced;
    conflict.lastConflictFileName = QStringLiteral("conflict_a.zorvel");
    // With no earlier success in the cursor, the failure texts must leave out the part in brackets
    // that names the last one.
    const auto initial = sync::LocalSyncCursor::initial();
    // Nothing is counted here, so in the rows that use it and read as failed, the failure comes
    // from the manual run's flag alone.
    const sync::SyncBackoffState healthy;
    // With both a counted failure and a failed manual run, the text must promise the automatic
    // retry and not point to the button.
    const sync::SyncBackoffState counted{1, 0, std::nullopt, false, QStringLiteral("网络不可用")};
    const sync::SyncBackoffState paused{0, 1, std::nullopt, true, QStringLiteral("401")};
    using B = CloudBackendType;
    using S = SyncStatusState;
    // There is no column for the target, since every row is called with it configured, and none
    // for the icon, which this test doesn't check.
    const struct {
        B backend;
        sync::LocalSyncCursor cursor;
        bool syncing;
        sync::SyncBackoffState backoff;
        S state;
        const char* card;
        const char* shortLabel;
        const char* tooltip;
    } cases[] = {
        {B::webdav, synced, false, healthy, S::failed, "同步失败 · 可点击「立即同步」重试（上次成功 2026-03-07 09:05）",
         "WebDAV · 同步失败",
         "WebDAV 同步失败，可点击「立即同步」重试（上次成功 03-07 09:05）（点击查看同步与备份详情）"},
        {B::s3, initial, false, healthy, S::failed, "同步失败 · 可点击「立即同步」重试", "S3 对象存储 · 同步失败",
         "S3 对象存储 同步失败，可点击「立即同步」重试（点击查看同步与备份详情）"},
        {B::webdav, synced, false, counted, S::failed, "同步失败 · 等待自动重试（上次成功 2026-03-07 09:05）",
         "WebDAV · 同步失败", "WebDAV 同步失败，后台将自动重试（上次成功 03-07 09:05）（点击查看同步与备份详情）"},
        {B::webdav, synced, true, healthy, S::syncing, "WebDAV · 同步中…", "WebDAV · 同步中…",
         "正在与 WebDAV 同步（点击查看同步与备份详情）"},
        {B::webdav, conflict, false, healthy, S::conflict, "检测到同步冲突 · 待处理", "检测到同步冲突 · 待处理",
         "WebDAV 检测到同步冲突 · 待处理（已归档保护 conflict_a.zorvel，点击处理）"},
        {B::s3, synced, false, paused, S::paused, "S3 对象存储 · 同步已暂停（鉴权异常）", "S3 对象存储 · 同步已暂停",
         "云端鉴权异常已暂停后台自动重试（点击检查配置）"},
        {B::none, synced, false, healthy, S::off, "未启用", "本地离线 · 备份同步",
         "纯本地离线存储（点击配置本地自动备份或 WebDAV / S3 云同步）"},
    };
    for (const auto& c : cases) {
        const QString card = QString::fromUtf8(c.card);
        SCOPED_TRACE(card.toStdString());
        // The last argument says that a manual run failed, and it is true for every row. The table
        // before this one leaves it out and so covers the default.
        EXPECT_EQ(syncStatusStateOf(c.backend, true, c.cursor, c.syncing, c.backoff, true), c.state);
        EXPECT_EQ(buildSyncStatusSummary(c.cursor, true, c.backend, c.syncing, c.backoff, true), card);
        const SidebarSyncStatus got = describeSidebarSyncStatus(c.backend, true, c.cursor, c.syncing, c.backoff, true);
        EXPECT_EQ(got.shortLabel, QString::fromUtf8(c.shortLabel));
        EXPECT_EQ(got.tooltip, QString::fromUtf8(c.tooltip));
        // Derived from the state instead of listed per row. It holds for the states in this table
        // only: a synced, waiting or unconfigured row would not raise the flag either and would
        // need adding to the condition.
        EXPECT_EQ(got.hasConflict, c.state != S::syncing && c.state != S::off);
    }
    // Without the failed run the synced facts read as synced.
    EXPECT_EQ(buildSyncStatusSummary(synced, true, B::webdav, false, healthy, false),
              QStringLiteral("已同步 · 2026-03-07 09:05"));
}

TEST(BackupFormats, AStoredValueOutsideTheFixedChoicesJoinsThemInOrder)
{
    using L = QList<qint64>;
    // A stored 90 is placed between 60 and 360, not appended, so the list stays ascending. The
    // extra parentheses around the expected list are needed because the macro would otherwise
    // split its arguments at the commas inside the braces.
    EXPECT_EQ(optionChoices(L{15, 30, 60, 360, 720, 1440}, 90), (L{15, 30, 60, 90, 360, 720, 1440}));
    EXPECT_EQ(optionChoices(L{5, 10, 20, 50, 100}, 7), (L{5, 7, 10, 20, 50, 100}));
    // A value that is already among the choices must not appear twice.
    EXPECT_EQ(optionChoices(L{5, 10, 20, 50, 100}, 10), (L{5, 10, 20, 50, 100}));
    // Without a stored value the choices come back unchanged.
    EXPECT_EQ(optionChoices(L{1, 3, 5}, std::nullopt), (L{1, 3, 5}));
    // A stored zero is shown as 10, while a positive count such as 3 is shown as it is.
    EXPECT_EQ(shownCloudKeepCount(0), 10);
    EXPECT_EQ(shownCloudKeepCount(3), 3);
}

} // namespace
} // namespace zm::test
