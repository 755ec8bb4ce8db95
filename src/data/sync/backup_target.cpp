/*
 * Bridges an archive on disk to the byte-based upload: the whole file is read into memory, then
 * handed to the target's own writeBackup.
 */
#include "data/sync/backup_target.h"

#include "core/failure.h"

#include <QFile>

namespace zm::sync {

QCoro::Task<backup::BackupFileMetadata> BackupTarget::writeBackupFile(QString fileName, QString sourcePath,
                                                                      TransferProgress onProgress)
{
    QByteArray bytes;
    {
        QFile file(sourcePath);
        if (!file.open(QIODevice::ReadOnly))
            throw Failure(FailureCode::storageUnavailable, QStringLiteral("无法读取备份文件"));
        bytes = file.readAll();
        // readAll() cannot signal failure through its result; without this check a read that broke
        // off would upload a truncated archive.
        if (file.error() != QFileDevice::NoError)
            throw Failure(FailureCode::storageUnavailable, QStringLiteral("无法读取备份文件"));
    }
    backup::BackupFileMetadata written = co_await writeBackup(std::move(fileName), std::move(bytes), onProgress);
    co_return written;
}

} // namespace zm::sync
