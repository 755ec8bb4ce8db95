// BackupTarget: the four operations every place that holds backup archives
// offers: the sandbox and external directories (backup_targets.h) and the
// WebDAV and S3 stores (data/sync/cloud_store.h).
#pragma once

#include "data/backup/backup_file_metadata.h"
#include "domain/sync/cloud_sync_rules.h"

#include <QCoro/QCoroTask>

#include <QByteArray>
#include <QString>

#include <vector>

namespace zm::backup {

class BackupTarget {
public:
    virtual ~BackupTarget() = default;
    // The archives, newest first.
    virtual QCoro::Task<std::vector<BackupFileMetadata>> listBackups() = 0;
    // Stores an archive under the name; gives what was written.
    virtual QCoro::Task<BackupFileMetadata>
    writeBackup(QString fileName, QByteArray bytes, sync::TransferProgress onProgress = sync::TransferProgress()) = 0;
    // The whole archive; a missing one fails with storageUnavailable.
    virtual QCoro::Task<QByteArray> readBackup(QString fileName,
                                               sync::TransferProgress onProgress = sync::TransferProgress()) = 0;
    // Removes an archive; a missing one is no error.
    virtual QCoro::Task<> deleteBackup(QString fileName) = 0;
};

} // namespace zm::backup
