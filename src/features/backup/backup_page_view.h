// What the backup page shows, computed from the values its providers hold
// and the page's own action state: the status strip, the sync card with its
// banners, the local folder row and actions, the cloud card and the first
// rows of both lists, with the enabled state of every control. A pure
// function of its input, so every state is a table case.
#pragma once

#include "domain/backup/backup_file_metadata.h"
#include "data/files/file_access.h"
#include "domain/backup/backup_screen_codes.h"
#include "domain/sync/cloud_sync_outcome.h"
#include "domain/sync/cloud_sync_rules.h"
#include "domain/sync/cloud_sync_settings.h"
#include "domain/sync/s3_config.h"
#include "domain/sync/sync_cursor.h"
#include "domain/sync/webdav_config.h"

#include <QList>
#include <QString>

#include <exception>
#include <optional>
#include <vector>

namespace zm::backup {

// A provider's value as the page sees it: none while loading, the error
// when it failed.
template <typename T>
struct Loaded {
    std::optional<T> value;
    std::exception_ptr error;
    bool loading() const { return !value && !error; }
};

// The six fields of the page's own state.
struct BackupPageActionState {
    bool busy = false;
    std::optional<QString> busyLabel;
    qint64 progressSent = 0;
    qint64 progressTotal = 0;
    std::optional<sync::CloudSyncOutcome> pendingConflictOutcome;
    std::optional<QString> pendingConflictFingerprint;
};

// What the file access offers here.
struct BackupFileAccessFlags {
    bool canPickFolder = false;
    bool canOpenFolder = false; // the desktop layout is needed too
    bool canExport = false;
    bool canShare = false;
};

struct BackupPageInput {
    Loaded<sync::WebDavConfig> webDav;
    Loaded<sync::S3Config> s3;
    Loaded<sync::CloudSyncSettings> settings;
    Loaded<sync::LocalSyncCursor> cursor;
    Loaded<bool> syncRunning;
    Loaded<std::optional<qint64>> lastBackupAtMs;
    Loaded<std::optional<files::ExternalBackupDirBinding>> binding;
    Loaded<bool> needsRebind;
    sync::SyncBackoffState backoff;
    // The last manual sync failed (cleared by a manual run's outcome).
    bool manualRunFailed = false;
    Loaded<QList<BackupFileMetadata>> localBackups;
    Loaded<QList<BackupFileMetadata>> cloudBackups;
    BackupFileAccessFlags fileAccess;
    bool desktopLayout = true;
    BackupPageActionState page;
};

// One shown row of a list.
struct BackupRowView {
    QString fileName;
    bool conflictBadge = false;
    QString subtitle; // time · size (· 冲突保护快照 on cloud conflict archives)
    QString manifestLine; // local rows with a manifest only
    qint64 sizeBytes = 0;
    bool operator==(const BackupRowView&) const = default;
};

struct BackupListView {
    BackupListState state = BackupListState::loading;
    QString message; // the failure's or the empty text
    std::vector<BackupRowView> rows; // the first three
    int totalCount = 0;
    QString viewAllLabel; // "查看全部（共 n 份）/ 批量管理"
    bool operator==(const BackupListView&) const = default;
};

struct BackupPageView {
    // Derived values the actions use as well.
    sync::CloudBackendType backend = sync::CloudBackendType::none;
    bool targetConfigured = false;
    QString activeFingerprint;
    bool syncRunning = false;
    bool busy = false; // the page's action or a sync run
    std::optional<sync::CloudSyncOutcome> visibleConflictOutcome;
    QString conflictFile;
    bool conflictPending = false;

    // Progress banner.
    QString busyText;
    bool progressDeterminate = false;
    double progressFraction = 0;
    QString progressText; // "sent / total" while the total is known

    // Status strip.
    QString channelLabel;
    bool channelTinted = false;
    QString attachmentsLabel;
    QString lastBackupLine;

    // Sync card.
    QString syncSummary;
    QString configureLabel;
    bool backoffVisible = false;
    bool backoffPaused = false;
    QString backoffText;
    QString conflictText;

    // Local card.
    ExternalFolderState folderState = ExternalFolderState::unbound;
    QString folderText;
    bool folderPickEnabled = false;
    bool folderOpenVisible = false;
    bool exportEnabled = false;
    bool shareVisible = false;
    bool shareEnabled = false;
    BackupListView local;

    // Cloud card.
    bool cloudCardVisible = false;
    QString cloudPill;
    QString cloudDescription;
    QString cloudHint; // while the target is incomplete
    BackupListView cloud;
};

// The page as shown for `input`; the time texts are local "yyyy-MM-dd HH:mm".
BackupPageView buildBackupPageView(const BackupPageInput& input);

// The settings shown while none are loaded: webdav when the WebDAV
// configuration is complete, else none; device "pending", "Brisaleth本机".
sync::CloudSyncSettings defaultBackupPageSettings(bool webDavConfigured);

} // namespace zm::backup
