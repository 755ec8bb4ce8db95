// The values the sync half of the backup service reads, writes and keeps:
// the probe of the remote head, a committed head, the local snapshot summary,
// the pending remote attachments, the protected set of the conflict locks and
// the staging of an incremental attachment apply.
#pragma once

#include "data/backup/snapshot_document.h"
#include "data/backup/zorvel_archive.h"
#include "domain/sync/sync_head.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <set>

namespace zm::backup {

enum class RemoteHeadProbeState { missing, legacyFormat, valid };

// What reading "sync/head.json" found; head and the sanitized ETag only for
// a valid head.
struct RemoteHeadProbe {
    RemoteHeadProbeState state = RemoteHeadProbeState::missing;
    std::optional<sync::CloudSyncHead> head;
    std::optional<QString> etag;
};

// A head that is on the remote now, with its sanitized ETag.
struct CommittedSyncHead {
    std::optional<QString> etag;
    sync::CloudSyncHead head;
};

// The local side of every sync decision.
struct LocalSyncSnapshotSummary {
    // Every attachment file on disk: archive path -> digest.
    AttachmentDigests allDiskAttChecksums;
    // The attachments the tables reference, from disk or the pending manifest.
    AttachmentDigests attChecksums;
    QString dataSha256;
    bool isFreshSeed = false;
    // The rows digested; none when the summary came from the cache.
    std::optional<SnapshotRows> tables;
    qint64 writeGen = 0;
};

// The attachments a restore could not fetch, and the archive it came from.
struct PendingRemoteAttachmentManifest {
    AttachmentDigests manifest;
    std::optional<QString> sourceFileName;
    bool operator==(const PendingRemoteAttachmentManifest&) const = default;
};

// What the conflict locks protect now.
struct ProtectedConflictAttachments {
    QStringList expiredLockNames;
    QSet<QString> referenced;
};

// The directories of one incremental apply: the rollback directory (made by
// the swap), the staging directory (made, empty) and the attachments
// directory.
struct AttachmentStagingDirs {
    QString backupDir;
    QString stagingDir;
    QString targetDir;
};

// Relative paths (without "attachments/") to move out and to move in.
struct IncrementalAttachmentStaging {
    std::set<QString> movedOutRelPaths;
    std::set<QString> stagedRelPaths;
};

} // namespace zm::backup
