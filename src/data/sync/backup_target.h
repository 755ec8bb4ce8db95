// BackupTarget: the four operations every place that holds backup archives
// offers: the sandbox and external directories (data/backup/backup_targets.h)
// and the WebDAV and S3 stores (cloud_store.h). It lives on the sync side,
// which backup builds on, so that the stores need nothing of backup.
#pragma once

#include "domain/backup/backup_file_metadata.h"
#include "domain/sync/cloud_sync_rules.h"

#include <QCoro/QCoroTask>

#include <QByteArray>
#include <QString>

#include <vector>

namespace zm::sync {

class BackupTarget {
public:
    virtual ~BackupTarget() = default;
    // The archives, newest first.
    virtual QCoro::Task<std::vector<backup::BackupFileMetadata>> listBackups() = 0;
    // Stores an archive under the name; gives what was written.
    virtual QCoro::Task<backup::BackupFileMetadata> writeBackup(QString fileName, QByteArray bytes,
                                                                TransferProgress onProgress = TransferProgress()) = 0;
    // Stores the finished archive file at `sourcePath` under the name, as
    // writeBackup stores its bytes; the file may be moved away (the caller
    // removes what is left). This one reads the file and hands its bytes to
    // writeBackup (storageUnavailable "无法读取备份文件" when it cannot be
    // read); a target that can take a file without holding it overrides it.
    virtual QCoro::Task<backup::BackupFileMetadata> writeBackupFile(QString fileName, QString sourcePath,
                                                                    TransferProgress onProgress = TransferProgress());
    // The whole archive; a missing one fails with storageUnavailable.
    virtual QCoro::Task<QByteArray> readBackup(QString fileName, TransferProgress onProgress = TransferProgress()) = 0;
    // Removes an archive; a missing one is no error.
    virtual QCoro::Task<> deleteBackup(QString fileName) = 0;
};

} // namespace zm::sync
