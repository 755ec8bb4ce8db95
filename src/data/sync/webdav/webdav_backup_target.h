// WebDavBackupTarget: the cloud store and backup target over one directory
// of a WebDAV server. Object operations write through a ".tmp" name and
// MOVE (a direct write where the server refuses the move, then checked),
// the sync head with If-Match; reads check the length; listings are one
// Depth 1 PROPFIND read by the tolerant parser; archives are pruned to the
// keep count after each write (best effort). A session binds one HTTP
// client for a whole run: runSession hands the body a target bound to it.
#pragma once

#include "data/sync/cloud_store.h"
#include "data/sync/webdav/webdav_client.h"

namespace zm::sync {

class WebDavBackupTarget : public CloudBackupStore {
public:
    WebDavBackupTarget(WebDavConfig config, HttpClientFactory factory, Clock clock);

    const WebDavConfig& config() const { return m_client->config(); }
    WebDavClient& client() { return *m_client; }

    QString targetFingerprint() const override { return m_client->config().targetFingerprint(); }
    QCoro::Task<QByteArray> getObject(QString path, TransferProgress onProgress = TransferProgress()) override;
    QCoro::Task<std::optional<QByteArray>> getObjectOrNull(QString path) override;
    QCoro::Task<> putObject(QString path, QByteArray bytes, QString contentType = kOctetStream,
                            TransferProgress onProgress = TransferProgress()) override;
    QCoro::Task<> deleteObject(QString path) override;
    QCoro::Task<QSet<QString>> listRelativeFileNames(QString directory) override;
    void abortActiveSessions() override { m_client->abortActiveSessions(); }

    QCoro::Task<> runSession(SessionBody body) override;
    QCoro::Task<ConditionalGetResult> getObjectConditional(QString path, QString ifNoneMatch = QString()) override;
    QCoro::Task<std::optional<CloudSyncObjectHead>> headObject(QString path) override;
    QCoro::Task<std::optional<QString>> putObjectReturningEtag(QString path, QByteArray bytes,
                                                               QString expectedEtag = QString()) override;
    QCoro::Task<std::optional<std::vector<RemoteEntryMetadata>>>
    listRelativeEntriesWithMetadataOrNull(QString directory) override;
    std::optional<qint64> lastServerTimeMs() const override { return m_client->lastServerTimeMs(); }

    QCoro::Task<std::vector<backup::BackupFileMetadata>> listBackups() override;
    QCoro::Task<backup::BackupFileMetadata> writeBackup(QString fileName, QByteArray bytes,
                                                        TransferProgress onProgress = TransferProgress()) override;
    QCoro::Task<QByteArray> readBackup(QString fileName, TransferProgress onProgress = TransferProgress()) override;
    QCoro::Task<> deleteBackup(QString fileName) override;
    // Deletes the non-conflict archives beyond the keep count; gives their
    // names. The first failed delete fails it.
    QCoro::Task<QStringList> pruneOldBackups();

    // Makes sure the remote directory exists, writes the probe file and
    // deletes it again.
    QCoro::Task<> testConnection();

private:
    using Session = std::shared_ptr<HttpSession>;
    WebDavBackupTarget(std::shared_ptr<WebDavClient> client, Session session);

    // Runs the action with the bound session's client, else a one-shot one
    // force-closed afterwards; anything but a Failure becomes "WebDAV
    // 远端请求未完成".
    template <typename T>
    QCoro::Task<T> withClient(std::function<QCoro::Task<T>(Session)> action);
    void requireConfigured() const;

    QCoro::Task<> ensureCollections(Session s, QStringList extra, bool forceCheck);
    QCoro::Task<int> propfindDepth0Status(Session s, QUrl directory);
    QCoro::Task<> putBytes(Session s, QUrl url, QByteArray bytes, QString contentType, QString ifMatch,
                           TransferProgress onProgress, QStringList parentExtra, bool retryMissingParent);
    QCoro::Task<> atomicPut(Session s, QByteArray bytes, QUrl finalUrl, TransferProgress onProgress, QUrl tempUrl,
                            QString contentType, QStringList parentExtra);
    QCoro::Task<> verifyHeadContentLength(Session s, QUrl url, QByteArray bytes);
    // (length, skip)
    QCoro::Task<std::pair<std::optional<qint64>, bool>> probeHeadLength(Session s, QUrl url, bool noCache);
    QCoro::Task<bool> verifySmallPayload(Session s, QUrl url, QByteArray bytes);
    QCoro::Task<std::optional<QByteArray>> getUriBytesOrNull(Session s, QUrl url, TransferProgress onProgress);
    QCoro::Task<> deleteUri(Session s, QUrl url);
    // The Depth 1 answer of a directory: (status, body, requested path).
    QCoro::Task<HttpAnswer> propfindDepth1(Session s, QUrl directory, QString label);
    QCoro::Task<> putRelativeFile(Session s, QString path, QByteArray bytes, QString contentType,
                                  TransferProgress onProgress, QString ifMatch);

    std::shared_ptr<WebDavClient> m_client;
    Session m_session; // set on a target bound to a session
};

// The factories the backup service is given for WebDAV.
CloudStoreFactories webDavStoreFactories();

} // namespace zm::sync
