// ServiceSyncFrame: the frame, archives and restores a SyncEngine runs in,
// as ZorvelBackupService gives them (namespace zm::backup): each call goes to
// the service, its ArchiveWriter, RestoreJob, CloudSettings or BackupTargets
// and fails as they do.
#pragma once

#include "data/sync/sync_frame.h"

namespace zm::backup {

// A declaration is enough here because the header only stores a reference. The full class is
// needed where its methods are called, in the .cpp.
class ZorvelBackupService;

// One object serves as all three interfaces, so an engine that takes them separately can be given
// the same frame three times and reach one and the same service.
class ServiceSyncFrame final : public sync::SyncFrame, public sync::SyncArchives, public sync::SyncRestores {
public:
    // Only binds the reference and calls nothing on the service, so a frame can be made while the
    // service is still being constructed. The explicit keeps a service from turning into a frame
    // unnoticed.
    explicit ServiceSyncFrame(ZorvelBackupService& service) : m_service(service) {}

    // SyncFrame
    QCoro::Task<QString> attachmentsDirectory() override;
    QCoro::Task<> ensureSandboxSelfHealedOnce() override;
    QCoro::Task<> pruneExpiredWriteCommandsBestEffort(qint64 nowMs) override;
    void raiseReplaceInProgressDepth() override;
    void lowerReplaceInProgressDepth() override;
    int nextAttachmentStagingSequence() override;
    // Takes a function that makes the task, not the task itself: a QCoro task starts running as
    // soon as it is created, so a ready-made task would begin its write before the service had
    // taken charge of it.
    QCoro::Task<> runCriticalLocalDiskWrite(std::function<QCoro::Task<>()> action) override;
    QCoro::Task<sync::CloudSyncSelection> getCloudSyncSelection() override;
    QCoro::Task<sync::CloudSyncSettings> getCloudSyncSettings() override;
    std::shared_ptr<sync::CloudBackupStore> webDavTargetFor(const sync::WebDavConfig& config) override;
    std::shared_ptr<sync::CloudBackupStore> s3TargetFor(const sync::S3Config& config) override;
    QCoro::Task<std::shared_ptr<sync::CloudBackupStore>> getActiveObjectStoreOrNull() override;

    // SyncArchives
    QCoro::Task<archive::SnapshotRows> exportAll22Tables() override;
    QCoro::Task<archive::PackedZorvelBackup> packArchiveOffloaded(archive::AttachmentBytes attachments,
                                                                  qint64 createdAtMs, bool includeAttachments,
                                                                  archive::SnapshotRows tables) override;
    // A pointer to non-const rows converts to this overload as well, so the caller needs no cast
    // to share a snapshot it has just built.
    QCoro::Task<archive::PackedZorvelBackup>
    packArchiveOffloaded(archive::AttachmentBytes attachments, qint64 createdAtMs, bool includeAttachments,
                         std::shared_ptr<const archive::SnapshotRows> tables) override;
    QCoro::Task<QByteArray> readSingleLocalAttachmentBytes(QString archivePath) override;
    // The optional keeps an empty answer apart from a failure, which reaches the awaiting caller
    // as an exception.
    QCoro::Task<std::optional<QString>>
    maybeCreateSyncArchiveBackup(qint64 intervalMs, sync::CloudBackupStore* store, bool includeAttachments,
                                 std::shared_ptr<const archive::SnapshotRows> tables, qint64 nowMs) override;
    QCoro::Task<std::optional<QString>> maybeCreateSyncArchiveBackup(qint64 intervalMs, sync::CloudBackupStore* store,
                                                                     bool includeAttachments,
                                                                     archive::SnapshotRows tables,
                                                                     qint64 nowMs) override;
    QCoro::Task<archive::VerifiedZorvelArchive> unpackAndVerifyArchiveOffloaded(QByteArray bytes,
                                                                                qint64 expectedRowCountHint) override;

    // SyncRestores
    QCoro::Task<QString> archiveLocalSnapshotAsConflictProtection(
        archive::AttachmentDigests attChecksums, archive::SnapshotRows tables, sync::CloudSyncSettings settings,
        std::shared_ptr<sync::CloudBackupStore> store, std::shared_ptr<sync::CloudBackupStore> cloudBackupTarget,
        std::optional<sync::CloudSyncHead> remoteHead) override;
    QCoro::Task<QString> archiveOrphanRemoteSnapshotIfNeeded(std::shared_ptr<sync::CloudBackupStore> store,
                                                             QByteArray bytes) override;
    QCoro::Task<sync::CloudSyncOutcome>
    preserveConflictAndReport(std::shared_ptr<sync::CloudBackupStore> store, sync::LocalSyncCursor cursor,
                              bool isFreshSeed, archive::AttachmentDigests attChecksums, QString dataSha256,
                              archive::SnapshotRows tables, std::optional<QByteArray> orphanBytes,
                              std::optional<sync::CloudSyncHead> head, sync::CloudSyncSettings settings,
                              std::optional<jsontext::Json> preloadedRemoteTables) override;

private:
    // Not owned: the service has to outlive this frame and the tasks started through it. The
    // reference member also means that a frame cannot be assigned to another.
    ZorvelBackupService& m_service;
};

} // namespace zm::backup
