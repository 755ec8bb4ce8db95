// A cloud store held in memory: the base operations over a map of paths to
// bytes, the extension's defaults (it provides none of its own) and the
// archive operations on the objects at its root (no pruning). For tests of
// the sync engine, of the extension's defaults and of the target cache.
#pragma once

#include "data/sync/cloud_store.h"

#include <QMap>

namespace zm::sync {

class InMemoryCloudStore : public CloudBackupStore {
public:
    explicit InMemoryCloudStore(QString fingerprint = QStringLiteral("memory")) : m_fingerprint(std::move(fingerprint))
    {}

    QString targetFingerprint() const override { return m_fingerprint; }
    QCoro::Task<QByteArray> getObject(QString path, TransferProgress onProgress = TransferProgress()) override;
    QCoro::Task<std::optional<QByteArray>> getObjectOrNull(QString path) override;
    QCoro::Task<> putObject(QString path, QByteArray bytes, QString contentType = kOctetStream,
                            TransferProgress onProgress = TransferProgress()) override;
    QCoro::Task<> deleteObject(QString path) override;
    QCoro::Task<QSet<QString>> listRelativeFileNames(QString directory) override;
    void abortActiveSessions() override {}

    QCoro::Task<std::vector<backup::BackupFileMetadata>> listBackups() override;
    QCoro::Task<backup::BackupFileMetadata> writeBackup(QString fileName, QByteArray bytes,
                                                        TransferProgress onProgress = TransferProgress()) override;
    QCoro::Task<QByteArray> readBackup(QString fileName, TransferProgress onProgress = TransferProgress()) override;
    QCoro::Task<> deleteBackup(QString fileName) override;
    // The archive times by name (0 when written without one).
    QMap<QString, qint64> archiveTimes;

    // The stored objects by normalised path ("sync/head.json").
    const QMap<QString, QByteArray>& objects() const { return m_objects; }
    // The content types the objects were written with.
    const QMap<QString, QString>& contentTypes() const { return m_contentTypes; }

private:
    QString m_fingerprint;
    QMap<QString, QByteArray> m_objects;
    QMap<QString, QString> m_contentTypes;
};

} // namespace zm::sync
