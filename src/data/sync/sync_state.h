// The values the sync half of the backup service reads, writes and keeps: the probe of the remote head, a committed
// head, the local snapshot summary, the pending remote attachments, the protected set of the conflict locks and the
// staging of an incremental attachment apply. This is also where the sync half's notes are.
//
// Pure rules are in domain/sync/: the head and its history (sync_head.h), attachment object names
// (attachment_objects.h), the canonical digest and the fresh-seed test (sync_digest.h), the conflict locks
// (conflict_ref_lock.h), the cursor (sync_cursor.h), the decision (sync_decision.h) and the merge's row keys and
// base-local diff (sync_row_keys.h); archive paths, shared with backups, in domain/backup/archive_paths.h.
//
// Remote layout under the store's folder: "sync/head.json" (two-space JSON, format 2, written last, If-Match only with
// a reliable strong ETag), "sync/revisions/db_r<rev>_<16 hex>.zorvel" (data-only archives),
// "sync/attachments/<sha256>__<clean base name>" (one object per content), "sync/conflict_refs/<archive>.json"
// (locks), "sync/gc_pending.json". commitSyncHeadSafely reads the head back after a failed write: a landed head is a
// success; otherwise the just-uploaded archive is removed unless the remote head names it.
//
// The digest is SHA-256 of {"tables":{the 22 tables in sync order},"attachments":{sorted by UTF-16 code units}} in the
// canonical writer's text. A lone surrogate is written as \uxxxx, read back by the snapshot reader and stored by the
// table layer as its three-byte UTF-8 form, so backup, restore and backup again give the same bytes. The service
// caches the summary (dirty from tablesUpdated of the 22 tables, the write generation, referenced paths, attachment
// JSON, the fresh-seed flag); a warm summary reads no table. Digests of 1,000 rows and more run on QThreadPool.
// Attachment checksums are cached in memory and in "attachments.hash_cache.json" beside the directory, keyed by size
// and modification time. The incremental apply stages beside the directory (".staging_<ms>_<n>"), swaps through a
// ".bak_<ms>_<n>" directory holding ".in_progress" and rolls back on failure; the self-heal restores a marked rollback
// directory after a crash. The cursor is the preference "cloud_sync_cursor" (compact JSON, strict read, the initial
// cursor for anything unreadable, scoped to the target's fingerprint); the pending remote attachments are
// "cloud_sync_pending_remote_att_manifest".
//
// The run (syncNow, sync_run.cpp) is counted first (the in-progress stream of sync_control.cpp turns true before the
// lock is awaited), then under the exclusive lock: the settings' store, one runSession, pending images hydrated, up to
// four attempts. An attempt reads the cursor, the cached summary and the head (the automatic not-modified fast path
// ends on one conditional read), decides with decideSyncAction and acts: nothing or a cursor move (the base made sure
// of, sync_base.cpp); a push (images, archive, head under the ETag, base, cursor, then remote_maintenance.cpp); a pull
// (a snapshot without a valid head, the newest revision archive or the legacy "sync/latest_db.zorvel", is pulled as an
// orphan and republished under a head while the remote has none); a merge (tryThreeWayMergeSyncSnapshots against the
// base or the remote ancestor, its deltas applied by sync_delta_apply.h in one transaction); or a conflict archive. A
// head with the cursor's revision but another digest is a conflict without merge. Every use of local rows and every
// replacing transaction re-tests the write generation; a change restarts the attempt. Once a replacing transaction
// committed, the digest cache is dropped, reminders resynchronised and the replacement announced even when a later
// step fails; the staged images are recorded as pending, and the committed revision as the cursor's, in that transaction (the swap
// clears the pending list; the base file follows the swap). An automatic
// exit run that meets a divergence returns no outcome.
//
// Tests: tests/cloud/sync_store_fixture.h runs the run's suites on the three real stores; sync_reliability_test.cpp is
// the seeded two-device driver (CTest sync_reliability_0 and _1; make soak runs 10,000 seeds); both describe
// themselves. bench_sync_state times the cold and warm summary, the warm checksum pass and the event-loop gap.
#pragma once

#include "data/archive/snapshot_document.h"
#include "data/archive/zorvel_archive.h"
#include "domain/sync/sync_head.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <set>

namespace zm::sync {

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
    archive::AttachmentDigests allDiskAttChecksums;
    // The attachments the tables reference, from disk or the pending manifest.
    archive::AttachmentDigests attChecksums;
    QString dataSha256;
    bool isFreshSeed = false;
    // The rows digested; none when the summary came from the cache.
    std::optional<archive::SnapshotRows> tables;
    qint64 writeGen = 0;
};

// The attachments a restore could not fetch, and the archive it came from.
struct PendingRemoteAttachmentManifest {
    archive::AttachmentDigests manifest;
    std::optional<QString> sourceFileName;
    bool operator==(const PendingRemoteAttachmentManifest&) const = default;
};

// The stored text of the manifest ("sourceFileName" when there is one, then
// "manifest"); the one form every writer of the preference uses.
QString pendingAttachmentManifestText(const PendingRemoteAttachmentManifest& pending);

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

// The record a restore's commit keeps of its image swap until the swap ends
// (JSON of the three directories).
QString pendingAttachmentSwapText(const AttachmentStagingDirs& dirs);

// Relative paths (without "attachments/") to move out and to move in.
struct IncrementalAttachmentStaging {
    std::set<QString> movedOutRelPaths;
    std::set<QString> stagedRelPaths;
};

} // namespace zm::sync
