// The texts the backup screens compute from values: sizes, the manifest
// summary of a listed archive, the one-line sync status, the message after a
// restore, the interval of a schedule and the display label of a cloud
// backend. Pure functions; none fails.
#pragma once

#include "domain/backup/zorvel_manifest.h"
#include "domain/sync/cloud_sync_rules.h"
#include "domain/sync/cloud_sync_settings.h"
#include "domain/sync/sync_cursor.h"

#include <QList>
#include <QString>

#include <exception>
#include <optional>

namespace zm::backup {

// Below 1024: n + " B"; below 1 MiB: tenths of KiB cut (not rounded) +
// " KB"; from 1 MiB on: tenths of MiB cut + " MB". 1,048,575 reads
// "1023.9 KB". Negative sizes read as 0 B.
QString formatSize(qint64 bytes);

// "共 N 条 · 账单 R · 便签 M · 币种 C", then " · 附件 A" when the archive holds
// (or hydrated) at least one attachment.
QString formatManifestSummary(const ZorvelManifest& manifest);

// "不使用云同步", "WebDAV", "S3 对象存储".
QString cloudBackendDisplayLabel(sync::CloudBackendType backend);

// What the sync status lines show, the first that holds: no backend; the
// chosen backend's target incomplete; a conflict waiting (a trimmed conflict
// file name); a sync running now; automatic sync paused after an
// authentication failure; the last sync failed (the scheduler counts
// failures or waits to retry, or the last manual run failed); a revision
// synced with its digest and time; else waiting for a first sync.
enum class SyncStatusState { off, notConfigured, conflict, syncing, paused, failed, synced, waiting };
SyncStatusState syncStatusStateOf(sync::CloudBackendType backend, bool targetConfigured,
                                  const sync::LocalSyncCursor& cursor, bool syncing,
                                  const sync::SyncBackoffState& backoff, bool manualRunFailed = false);

// The sync card's status line for the cursor already scoped to the active
// target, by syncStatusStateOf: "未启用"; the label + " 待配置"; "检测到同步冲突
// · 待处理" (the card's banner offers to resolve it); the label + " · 同步中…";
// the label + " · 同步已暂停（鉴权异常）"; "同步失败 · 等待自动重试" (or, after a failed
// manual run with no automatic retry counted, "同步失败 · 可点击「立即同步」重试"), with
// "（上次成功 " + time + "）" when a sync is recorded; "已同步 · " + time; the label +
// " 就绪 · 待首次同步". The time is the local "yyyy-MM-dd HH:mm".
QString buildSyncStatusSummary(const sync::LocalSyncCursor& scopedCursor, bool activeTargetConfigured,
                               sync::CloudBackendType backend, bool syncing, const sync::SyncBackoffState& backoff,
                               bool manualRunFailed = false);

// The sidebar's sync status line: whether it asks for attention (drawn in
// the error colour: a conflict, a pause, a failure), the icon name, whether
// cloud sync is on, the short label and the tooltip.
struct SidebarSyncStatus {
    bool hasConflict = false;
    QString icon;
    bool isCloudActive = false;
    QString shortLabel;
    QString tooltip;
    bool operator==(const SidebarSyncStatus&) const = default;
};

// The line of syncStatusStateOf: local offline (also when no settings are
// stored), the target waiting for its configuration, a pending conflict, a
// sync running now, automatic sync paused after an authentication failure,
// the last sync failed, synced at a time (local "MM-dd HH:mm"), else waiting
// for a sync.
SidebarSyncStatus describeSidebarSyncStatus(sync::CloudBackendType backend, bool targetConfigured,
                                            const sync::LocalSyncCursor& cursor, bool syncing,
                                            const sync::SyncBackoffState& backoff, bool manualRunFailed = false);

// prefix + "：共导入 " + rows + " 条数据", followed by
// "（有 M 张远端账单图片离线或缺失未拉回）" when M, the attachments a restore
// could not fetch, is at least 1.
QString formatRestoreDoneMessage(int missingAttachments, const QString& prefix, qint64 rows);

// What follows the time and size of a cloud archive the sync wrote after a
// push or merge, in the backup card's rows and the history.
inline const QString kSyncArchiveLabel = QStringLiteral(" · 同步自动归档");

// What a refused restore shows for `message`: a failure of the archive's ZIP
// structure (a truncated or damaged file: "未找到有效的 ZIP 结尾目录记录（EOCD）",
// "ZIP 文件意外截断", …) becomes "备份文件不是有效的 ZIP 压缩包" with the
// codec's text as its detail in brackets; every other message stays.
QString restoreRefusalMessage(const QString& message);
// The same for a failure: a codec failure again as `corruptData` with that
// text; any other error unchanged.
std::exception_ptr restoreRefusalOf(std::exception_ptr error);

// m + " 分钟" below 60 or when m is no whole number of hours, else the
// hours + " 小时" (90 "90 分钟", 360 "6 小时").
QString formatIntervalMinutes(qint64 minutes);

// The choices of an option sub-page: the fixed values, plus `current` when it
// is not among them, ascending (an "已关闭" choice, where a page has one,
// comes before them all).
QList<qint64> optionChoices(QList<qint64> fixed, std::optional<qint64> current);

// The cloud keep count shown and marked: the stored one, 10 when it is
// below 1.
qint64 shownCloudKeepCount(qint64 stored);

} // namespace zm::backup
