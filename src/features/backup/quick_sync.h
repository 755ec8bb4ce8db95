// The one-tap entries of sync and backup outside the desktop layout: the
// shared summary of the quick sheet and the 我的 card
// (`mobileSyncQuickPreviewProvider`), whether each entry shows
// (`quickSyncEntryVisibilityProvider`), and the texts both compute from it.
// The builders are pure; the providers read the backup state of
// backup_providers.h.
#pragma once

#include "domain/sync/cloud_sync_outcome.h"
#include "domain/sync/cloud_sync_settings.h"
#include "domain/sync/s3_config.h"
#include "domain/sync/sync_cursor.h"
#include "domain/sync/webdav_config.h"
#include "features/framework/provider_container.h"

#include <QString>

#include <optional>

namespace zm::backup {

// The summary both entries show.
struct MobileSyncQuickPreview {
    // The selected backend is configured: the one-tap action is a sync.
    bool cloudReady = false;
    // A sync conflict waits to be resolved.
    bool needsAttention = false;
    QString statusText;
    bool operator==(const MobileSyncQuickPreview&) const = default;
};

// Whether the home's app-bar button and the 我的 card show (outside the
// desktop layout only, which the pages decide).
struct QuickSyncEntryVisibility {
    bool showHome = false;
    bool showMe = false;
    bool operator==(const QuickSyncEntryVisibility&) const = default;
};

// What the summary is computed from; none stands for a value that is still
// loading or failed.
struct QuickSyncPreviewInput {
    bool databaseCreated = false;
    std::optional<sync::WebDavConfig> webDav = std::nullopt;
    std::optional<sync::S3Config> s3 = std::nullopt;
    std::optional<sync::CloudSyncSettings> settings = std::nullopt;
    std::optional<sync::LocalSyncCursor> cursor = std::nullopt;
    // Read only without a usable backend; none also while it loads or failed.
    std::optional<qint64> lastBackupAtMs = std::nullopt;
};

// "单设备快照接力 · 一键同步与本地备份" before the database exists. With a
// configured selected backend: cloud-ready, and by the cursor scoped to its
// target "检测到同步冲突 · 待处理" (needs attention) for a recorded conflict
// file, label + " · 已同步 · " + local time once a revision with digest and
// time is recorded, else label + " 已就绪 · 换设备前请先同步". Without one:
// "上次备份 " + local time, or "单设备快照接力 · 点击配置云同步或一键备份".
MobileSyncQuickPreview buildMobileSyncQuickPreview(const QuickSyncPreviewInput& input);

// Both false before the database or the settings exist and while the
// settings have no value; else the settings' two flags.
QuickSyncEntryVisibility quickSyncEntryVisibilityOf(bool created,
                                                    const std::optional<sync::CloudSyncSettings>& settings);

// The message after a manual sync: "多端数据已是最新", "已智能合并双端账单并同步"
// or "已推送最新数据至云端", "已从云端同步最新数据" (overwrittenPullMessage after another
// device overwrote the cloud), and for a conflict
// "检测到同步冲突 · 待处理" (a sync after a resolution can meet a new one).
QString quickSyncResultMessage(const sync::CloudSyncOutcome& outcome);

// The card's status line: "正在执行多端云同步…" while a sync runs, else the
// summary's text.
QString quickCardStatusText(const MobileSyncQuickPreview& preview, bool syncRunning);

// Whether a vertical drag that ended at `velocity` (logical px/s, downwards
// positive) closes the sheet: above 280 and only while it is idle.
bool quickSheetFlingCloses(double velocity, bool busy);

extern const fw::Provider<MobileSyncQuickPreview> mobileSyncQuickPreviewProvider;
extern const fw::Provider<QuickSyncEntryVisibility> quickSyncEntryVisibilityProvider;

} // namespace zm::backup
