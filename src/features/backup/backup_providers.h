// The application-wide state of the backup and sync screens: the stored connection configurations, the sync settings
// and cursor, the backup lists, the time of the last backup, the external backup folder and the local automatic-backup
// policy, all read through the one backup service of `zorvelBackupServiceProvider` (features/backup/backup_public.h,
// with the file access, the overrides, the in-progress flag and the back-off mirror).
//
// The streams follow the service's live reads and stay for the life of the container. The local list is kept; the
// three cloud lists are released once no screen shows them and list again when one does. A cloud list whose
// configuration is incomplete is empty and asks the network nothing. The budget card holds its carry-over while
// cloudSyncInProgressProvider is true and tries again when the run ends.
//
// The area's screens (src/features/backup/): what they show is computed by pure functions over these values, so every
// state is a table case in tests/features/backup/: backup_formats.h, backup_page_view.h (from Loaded<T> values that
// are loading, failed or present), backup_strategy_view.h, backup_history_view.h, connection_forms.h,
// conflict_comparison_text.h and quick_sync.h; the codes are domain/backup/backup_screen_codes.h and
// backup_history_codes.h. The notifiers only load, act and show:
// - the backup page ("/backup", also in the workspace; BackupPageNotifier) and its strategy sheet
//   (BackupStrategyNotifier: an AdaptiveSheetOrDialog at most 520 wide holding a ZorvelInlineStackModal whose
//   sub-pages are option lists, the two connection form bodies, whose titleAction puts "清除配置" in the header, and the
//   rename page; it saves nothing itself). After a restore, a pull or a merge the page awaits
//   invalidateAllAfterDatabaseReplace; a conflict is kept with the target's fingerprint and shown only while that
//   target is active;
// - the connection forms ("/backup/webdav", "/backup/s3"): the fields follow the stored configuration until the first
//   edit, the stored secret never reaches a field (an empty secret field keeps it), a plain http address to another
//   machine is saved only after the "未加密连接" confirmation;
// - the conflict dialog (CloudSyncConflictDialog.qml, showCloudSyncConflictResolutionDialog) and the history dialog
//   (BackupHistoryDialog.qml, showBackupHistoryManagementDialog; made by a Loader per opening, it ends with
//   closed(outcome): the close button and a restore always give a BackupHistoryDialogOutcome, a dismissal only after
//   local deletions; it cannot be dismissed while a sync runs);
// - the quick entries outside the desktop layout (quick_sync_notifiers.h), shown only while Adaptive.isDesktop is
//   false (tests set desktopOverride false; ZM_DESKTOP_LAYOUT=off for screenshots). The sheet is a bottom Drawer
//   without the system drag that closes on its own fling above 280 px/s and never while busy; after a resolved
//   conflict the card shows what the sync did, a renewed conflict as "检测到同步冲突 · 待处理".
//
// Files: the root gives backupFileAccessProvider a FileAccess over the shell's dialogs (ShellRequests::fileChooser():
// a DialogFileChooser answered by FileDialogHost.qml, which AppShell loads at the first question; without the host
// every choice fails with unsupportedCapability) and the desktop's file manager. Folder binding, opening a folder and
// saving are offered with a chooser and an opener; sharing never is. screen_backup_end_to_end_test drives the whole
// road against the digest-ETag WebDAV peer and takes the backup screenshots of docs/screenshots/ under
// ZM_SCREENSHOT_DIR; bench_backup_screens times the history dialog's first frame with 500 archives against 10.
#pragma once

#include "domain/backup/backup_file_metadata.h"
#include "data/files/file_access.h"
#include "domain/sync/cloud_sync_settings.h"
#include "domain/sync/local_auto_backup_policy.h"
#include "domain/sync/s3_config.h"
#include "domain/sync/sync_cursor.h"
#include "domain/sync/webdav_config.h"
#include "features/backup/backup_public.h"
#include "features/framework/provider_container.h"

#include <QList>
#include <QString>

#include <optional>

namespace zm::backup {

// A listing as the screens hold it, newest first.
using BackupList = QList<BackupFileMetadata>;
using OptionalDirBinding = std::optional<files::ExternalBackupDirBinding>;

// The ids of the providers below that the shell does not name already.
namespace backup_state_ids {
inline const QString webDavConfig = QStringLiteral("webDavConfig");
inline const QString s3Config = QStringLiteral("s3Config");
inline const QString cloudSyncSettings = QStringLiteral("cloudSyncSettings");
inline const QString externalBackupDirBinding = QStringLiteral("externalBackupDirBinding");
inline const QString externalBackupNeedsRebind = QStringLiteral("externalBackupNeedsRebind");
inline const QString localAutoBackupPolicy = QStringLiteral("localAutoBackupPolicy");
} // namespace backup_state_ids

// The stored configurations and settings, as the service's streams give
// them (the secrets included: forms never put them on screen).
extern const fw::Provider<sync::WebDavConfig> webDavConfigProvider;
extern const fw::Provider<sync::S3Config> s3ConfigProvider;
extern const fw::Provider<sync::CloudSyncSettings> cloudSyncSettingsProvider;
extern const fw::Provider<sync::LocalSyncCursor> cloudSyncCursorProvider;
// The bound external backup folder (none when nothing is bound) and whether
// it became unreachable.
extern const fw::Provider<OptionalDirBinding> externalBackupDirBindingProvider;
extern const fw::Provider<bool> externalBackupNeedsRebindProvider;
extern const fw::Provider<sync::LocalAutoBackupPolicy> localAutoBackupPolicyProvider;

// The later of the last completed backup and the last local automatic
// backup; none when neither was recorded.
extern const fw::Provider<std::optional<qint64>> lastBackupAtMsProvider;
// The backups of the active local target (the bound folder, else the
// application's own); lists again when another folder is bound.
extern const fw::Provider<BackupList> localBackupsProvider;
// The backups of each store, empty without a complete configuration
// (released once nothing watches them).
extern const fw::Provider<BackupList> webDavBackupsProvider;
extern const fw::Provider<BackupList> s3BackupsProvider;
// The backups of the selected backend: empty for none or an incomplete
// configuration of the selected one.
extern const fw::Provider<BackupList> activeCloudBackupsProvider;

// The later of the two backup times (none when both are none).
std::optional<qint64> laterBackupTime(std::optional<qint64> lastBackupAtMs, std::optional<qint64> lastLocalAutoAtMs);

// Drops the cached backup lists and what a backup, deletion or sync moves, in
// this order: the local list, the folder binding, the rebind flag, the
// WebDAV, S3 and active cloud lists, the sync cursor and the last backup
// time. Configurations, settings and the policy are left alone.
void invalidateBackupHistoryProviders(fw::ProviderContainer& container);

// Puts the automatic sync's back-off mirror back to its zero state (a manual
// sync that pushed or pulled).
void resetSyncBackoffState(fw::ProviderContainer& container);

// After a replacement of the database (features/framework/after_replace.h): the backup
// lists of every target, the sync cursor and the last backup's time
// invalidated.
void resetAfterReplace(fw::ProviderContainer& c);

} // namespace zm::backup
