/*
 * Walks a directory tree and passes on the files whose relative path normalises to an archive
 * path, skipping the others silently.
 */
#include "data/archive/attachment_files.h"

#include "core/failure.h"
#include "data/archive/zorvel_archive.h"

#include <QDir>
#include <QDirIterator>
#include <QStringList>

namespace zm::archive {

void forEachAttachmentFile(const QString& directory,
                           const std::function<void(const QString& archivePath, const QFileInfo& info)>& visit)
{
    if (!QFileInfo(directory).isDir())
        return;
    const QDir root(directory);
    // Hidden and system files are listed too; linked subdirectories are not entered, as
    // FollowSymlinks is not set.
    QDirIterator it(directory, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        // isFile() is also true for a link to a file, hence the separate link test.
        if (info.isSymLink() || !info.isFile())
            continue;
        const QStringList segments = root.relativeFilePath(path).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (segments.isEmpty() || segments.last().toLower().endsWith(QLatin1String(".tmp")))
            continue;
        QString archivePath;
        try {
            archivePath = backup::normalizeAttachmentArchivePath(segments.join(QLatin1Char('/')));
        } catch (const Failure&) {
            // No row can name this file, so no archive carries it.
            continue;
        }
        // Outside the try, so a Failure thrown by `visit` reaches the caller instead of skipping
        // the file.
        visit(archivePath, info);
    }
}

} // namespace zm::archive
