#include "platform/file_access.h"

#include "core/failure.h"

#include <QDesktopServices>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace zm {

QString saveFailedMessage(const QString& reason) { return kSaveFailedMessage + QStringLiteral("：") + reason; }

QString defaultSaveFolder()
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty() && QFileInfo(pictures).isDir())
        return pictures;
    return QDir::homePath();
}

namespace {

// Why the file at `path` cannot be written: its folder is missing or not
// writable; empty when the folder looks fine.
QString folderProblem(const QString& path)
{
    const QFileInfo folder(QFileInfo(path).absolutePath());
    if (!folder.isDir())
        return QStringLiteral("文件夹不存在：") + QDir::toNativeSeparators(folder.absoluteFilePath());
    if (!folder.isWritable())
        return QStringLiteral("没有写入权限：") + QDir::toNativeSeparators(folder.absoluteFilePath());
    return QString();
}

} // namespace

void writeFileAtomically(const QUrl& target, const QByteArray& bytes)
{
    if (!target.isLocalFile())
        throw Failure(FailureCode::storageUnavailable, saveFailedMessage(QStringLiteral("不是本机文件")));
    const QString path = target.toLocalFile();
    const QString problem = folderProblem(path);
    if (!problem.isEmpty())
        throw Failure(FailureCode::storageUnavailable, saveFailedMessage(problem));
    try {
        backup::FileAccess::atomicWriteFileNow(path, bytes);
    } catch (const Failure&) {
        const QString later = folderProblem(path);
        throw Failure(FailureCode::storageUnavailable,
                      saveFailedMessage(later.isEmpty() ? QStringLiteral("无法写入文件") : later));
    }
}

backup::DirectoryOpener desktopDirectoryOpener()
{
    return [](const QString& directory) { return QDesktopServices::openUrl(QUrl::fromLocalFile(directory)); };
}

} // namespace zm
