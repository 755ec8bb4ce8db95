// The one walk of the local attachments directory that backups, their size
// estimate and the sync digest share: which files count as bill images.
#pragma once

#include <QFileInfo>
#include <QString>

#include <functional>

namespace zm::archive {

// Calls `visit(archivePath, info)` for every regular file under `directory`
// (any depth) that a row could name: symbolic links, names ending ".tmp"
// (any case) and paths that do not normalise to an archive path (a
// backslash is a plain character on Linux) are passed over. `archivePath`
// is "attachments/" + the relative path. A missing directory visits
// nothing. Never fails; `visit` may throw, which ends the walk.
void forEachAttachmentFile(const QString& directory,
                           const std::function<void(const QString& archivePath, const QFileInfo& info)>& visit);

} // namespace zm::archive
