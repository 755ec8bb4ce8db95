// S3BackupTarget: the cloud store and backup target over one key prefix of
// an S3-compatible bucket, on its own S3Client. Object operations are the
// client's; directory listings keep the objects directly in the directory;
// backup archives lie directly under the prefix and are pruned to the keep
// count after each ordinary write (best effort: a failed pruning never fails
// a write whose archive is stored). A session binds one HTTP client for a
// whole run: runSession hands the body a target bound to it.
#pragma once

#include "data/sync/cloud_store.h"
#include "data/sync/s3/s3_client.h"

namespace zm::sync {

class S3BackupTarget : public CloudBackupStore {
public:
    S3BackupTarget(S3Config config, HttpClientFactory factory, Clock clock);

    const S3Config& config() const { return m_client->config(); }
    S3Client& client() { return *m_client; }

    QString targetFingerprint() const override { return m_client->config().targetFingerprint(); }
    QCoro::Task<QByteArray> getObject(QString path, TransferProgress onProgress = TransferProgress()) override;
    QCoro::Task<std::optional<QByteArray>> getObjectOrNull(QString path) override;
    QCoro::Task<> putObject(QString path, QByteArray bytes, QString contentType = kOctetStream,
                            TransferProgress onProgress = TransferProgress()) override;
    QCoro::Task<> deleteObject(QString path) override;
    QCoro::Task<QSet<QString>> listRelativeFileNames(QString directory) override;
    void abortActiveSessions() override { m_client->abortActiveSessions(); }

    // Requires a complete configuration, then runs the body on a target
    // bound to one session client (a bound target runs it directly).
    QCoro::Task<> runSession(SessionBody body) override;
    QCoro::Task<ConditionalGetResult> getObjectConditional(QString path, QString ifNoneMatch = QString()) override;
    QCoro::Task<std::optional<CloudSyncObjectHead>> headObject(QString path) override;
    // Clears the last ETag, PUTs JSON with the If-Match (none when blank)
    // and gives that PUT's ETag.
    QCoro::Task<std::optional<QString>> putObjectReturningEtag(QString path, QByteArray bytes,
                                                               QString expectedEtag = QString()) override;
    QCoro::Task<std::optional<std::vector<RemoteEntryMetadata>>>
    listRelativeEntriesWithMetadataOrNull(QString directory) override;
    std::optional<qint64> lastServerTimeMs() const override { return m_client->lastServerTimeMs(); }

    // ---- backup archives ----
    QCoro::Task<std::vector<backup::BackupFileMetadata>> listBackups() override;
    QCoro::Task<backup::BackupFileMetadata> writeBackup(QString fileName, QByteArray bytes,
                                                        TransferProgress onProgress = TransferProgress()) override;
    QCoro::Task<QByteArray> readBackup(QString fileName, TransferProgress onProgress = TransferProgress()) override;
    QCoro::Task<> deleteBackup(QString fileName) override;
    // Deletes the non-conflict archives beyond the keep count, one after the
    // other; gives their names. The first failed delete fails it.
    QCoro::Task<QStringList> pruneOldBackups();

    // The probe write, read and delete of the client.
    QCoro::Task<> testConnection() { return m_client->testConnection(); }

private:
    S3BackupTarget(std::shared_ptr<S3Client> client, S3Client::Session session, Clock clock);
    // The objects directly in the directory (validated, "" the prefix).
    QCoro::Task<std::vector<S3ObjectMetadata>> listDirectory(QString directory);

    std::shared_ptr<S3Client> m_client;
    S3Client::Session m_session; // set on a target bound to a session
    Clock m_clock;
};

// Adds the S3 target and connection test to the backup service's factories.
void addS3StoreFactories(CloudStoreFactories& factories);

} // namespace zm::sync
