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
    const struct {
        qint64 minutes;
        const char* text;
    } cases[] = {{5, "5 分钟"}, {60, "1 小时"}, {90, "90 分钟"}, {360, "6 小时"}, {1440, "24 小时"}};
    for (const auto& c : cases)
        EXPECT_EQ(formatIntervalMinutes(c.minutes), QString::fromUtf8(c.text)) << c.minutes;
}

TEST(BackupFormats, RestoreTextNamesMissingImagesOnlyWhenThereAreSome)
{
    EXPECT_EQ(formatRestoreDoneMessage(2, QStringLiteral("恢复完成"), 1234),
              QStringLiteral("恢复完成：共导入 1234 条数据（有 2 张远端账单图片离线或缺失未拉回）"));
    EXPECT_EQ(formatRestoreDoneMessage(0, QStringLiteral("云端恢复完成"), 1234),
              QStringLiteral("云端恢复完成：共导入 1234 条数据"));
}

TEST(BackupFormats, ManifestSummaryAddsAttachmentsWhenTheArchiveHasAny)
{
    ZorvelManifest manifest;
    manifest.tableCounts = {{QStringLiteral("record"), 12},
                            {QStringLiteral("note"), 2},
                            {QStringLiteral("currency"), 3},
                            {QStringLiteral("account"), 4}};
    EXPECT_EQ(formatManifestSummary(manifest), QStringLiteral("共 21 条 · 账单 12 · 便签 2 · 币种 3"));
    manifest.filesChecksum = {{QStringLiteral("attachments/a.jpg"), QStringLiteral("00")}};
    manifest.hydratedAttachmentCount = 1;
    EXPECT_EQ(formatManifestSummary(manifest), QStringLiteral("共 21 条 · 账单 12 · 便签 2 · 币种 3 · 附件 2"));
}

TEST(BackupFormats, BackendLabels)
{
    EXPECT_EQ(cloudBackendDisplayLabel(CloudBackendType::none), QStringLiteral("不使用云同步"));
    EXPECT_EQ(cloudBackendDisplayLabel(CloudBackendType::webdav), QStringLiteral("WebDAV"));
    EXPECT_EQ(cloudBackendDisplayLabel(CloudBackendType::s3), QStringLiteral("S3 对象存储"));
}

TEST(BackupFormats, SyncStatusNeedsRevisionDigestAndTimeToReadSynced)
{
    ScopedTimeZone zone("Asia/Shanghai");
    sync::LocalSyncCursor synced;
    synced.lastSyncedRevision = 3;
    synced.lastSyncedDataSha256 = QStringLiteral("ab");
    synced.lastSyncedAtMs = localMs(2026, 3, 4, 9, 5);
    sync::LocalSyncCursor noDigest = synced;
    noDigest.lastSyncedDataSha256 = QString();
    sync::LocalSyncCursor noTime = synced;
    noTime.lastSyncedAtMs.reset();
    sync::LocalSyncCursor conflict = synced;
    conflict.lastConflictFileName = QStringLiteral("conflict_1.zorvel");
    sync::LocalSyncCursor blankConflict = synced;
    blankConflict.lastConflictFileName = QStringLiteral("  ");

    const struct {
        sync::LocalSyncCursor cursor;
        bool configured;
        CloudBackendType backend;
        QString text;
    } cases[] = {
        {synced, true, CloudBackendType::none, QStringLiteral("未启用")},
        {synced, false, CloudBackendType::webdav, QStringLiteral("WebDAV 待配置")},
        {synced, false, CloudBackendType::s3, QStringLiteral("S3 对象存储 待配置")},
        {synced, true, CloudBackendType::s3, QStringLiteral("已同步 · 2026-03-04 09:05")},
        {noDigest, true, CloudBackendType::webdav, QStringLiteral("WebDAV 就绪 · 待首次同步")},
        {noTime, true, CloudBackendType::webdav, QStringLiteral("WebDAV 就绪 · 待首次同步")},
        {sync::LocalSyncCursor::initial(), true, CloudBackendType::webdav, QStringLiteral("WebDAV 就绪 · 待首次同步")},
        {conflict, true, CloudBackendType::webdav, QStringLiteral("检测到同步冲突 · 待处理")},
        {blankConflict, true, CloudBackendType::webdav, QStringLiteral("已同步 · 2026-03-04 09:05")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(buildSyncStatusSummary(c.cursor, c.configured, c.backend), c.text) << c.text.toStdString();
}

TEST(BackupFormats, SidebarSyncStatusFollowsBackendConflictRunAndCursor)
{
    ScopedTimeZone zone("Asia/Shanghai");
    sync::LocalSyncCursor synced;
    synced.lastSyncedRevision = 3;
    synced.lastSyncedDataSha256 = QStringLiteral("ab");
    synced.lastSyncedAtMs = localMs(2026, 3, 7, 9, 5);
    sync::LocalSyncCursor conflict = synced;
    conflict.lastConflictFileName = QStringLiteral(" conflict_a.zorvel ");
    const auto initial = sync::LocalSyncCursor::initial();
    const auto s = [](bool hasConflict, const char* icon, bool active, const char* label, const char* tip) {
        return SidebarSyncStatus{hasConflict, QString::fromUtf8(icon), active, QString::fromUtf8(label),
                                 QString::fromUtf8(tip)};
    };
    const struct {
        CloudBackendType backend;
        sync::LocalSyncCursor cursor;
        bool syncing;
        bool paused;
        SidebarSyncStatus status;
    } cases[] = {
        {CloudBackendType::none, conflict, true, true,
         s(false, "cloud_off_outlined", false, "本地离线 · 备份同步",
           "纯本地离线存储（点击配置本地自动备份或 WebDAV / S3 云同步）")},
        {CloudBackendType::webdav, conflict, true, true,
         s(true, "sync_problem_rounded", true, "检测到同步冲突 · 待处理",
           "WebDAV 检测到同步冲突 · 待处理（已归档保护 conflict_a.zorvel，点击处理）")},
        {CloudBackendType::webdav, synced, true, false,
         s(false, "cloud_sync_outlined", true, "WebDAV · 同步中…", "正在与 WebDAV 同步（点击查看同步与备份详情）")},
        {CloudBackendType::s3, synced, false, true,
         s(true, "sync_problem_rounded", true, "S3 对象存储 · 同步已暂停",
           "云端鉴权异常已暂停后台自动重试（点击检查配置）")},
        {CloudBackendType::s3, synced, false, false,
         s(false, "cloud_done_outlined", true, "S3 对象存储 · 03-07 09:05",
           "S3 对象存储 已同步 · 03-07 09:05（点击管理）")},
        {CloudBackendType::webdav, initial, false, false,
         s(false, "cloud_sync_outlined", true, "WebDAV · 待同步", "已启用 WebDAV 云同步（点击查看同步与备份详情）")},
    };
    for (const auto& c : cases) {
        const SidebarSyncStatus got = describeSidebarSyncStatus(c.backend, c.cursor, c.syncing, c.paused);
        EXPECT_EQ(got, c.status) << got.shortLabel.toStdString() << " / " << got.tooltip.toStdString();
    }
}

TEST(BackupFormats, AStoredValueOutsideTheFixedChoicesJoinsThemInOrder)
{
    using L = QList<qint64>;
    EXPECT_EQ(optionChoices(L{15, 30, 60, 360, 720, 1440}, 90), (L{15, 30, 60, 90, 360, 720, 1440}));
    EXPECT_EQ(optionChoices(L{5, 10, 20, 50, 100}, 7), (L{5, 7, 10, 20, 50, 100}));
    EXPECT_EQ(optionChoices(L{5, 10, 20, 50, 100}, 10), (L{5, 10, 20, 50, 100}));
    EXPECT_EQ(optionChoices(L{1, 3, 5}, std::nullopt), (L{1, 3, 5}));
    EXPECT_EQ(shownCloudKeepCount(0), 10);
    EXPECT_EQ(shownCloudKeepCount(3), 3);
}

} // namespace
} // namespace zm::test
