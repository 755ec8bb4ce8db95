// The incremental attachment apply of SyncEngine: the attachments
// directory brought to a target manifest by touching only what differs. New
// and changed files are staged beside the directory and checked; the swap
// moves the replaced files into a marked rollback directory and the staged
// ones into place, and puts everything back when a step fails. A crash
// during the swap is repaired by the sandbox self-heal from the marker.
#include "data/sync/sync_engine.h"
#include "core/carried_error.h"

#include "core/sha256.h"
#include "data/attachment/bill_attachment_service.h"
#include "domain/backup/archive_paths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace zm::sync {

namespace {

// Written into the rollback directory before the first live file moves and removed after the last
// staged file is in place, so finding it means a swap was under way.
const QString kSwapInProgressMarker = QStringLiteral(".in_progress");

[[noreturn]] void throwApplyCorrupt(const QString& message) { throw Failure(FailureCode::corruptData, message); }
// The code matters to the swap: its rollback rethrows a storageUnavailable failure unchanged and
// replaces other errors with a general message.
[[noreturn]] void throwApplyFileError(const QString& message)
{
    throw Failure(FailureCode::storageUnavailable, message);
}

// 12 is the length of "attachments/": "attachments/a/b.jpg" becomes "a/b.jpg". A path without the
// prefix is returned unchanged.
QString applyRelativePath(const QString& archivePath)
{
    return archivePath.startsWith(QLatin1String("attachments/")) ? archivePath.mid(12) : archivePath;
}

// cleanPath resolves ".." in the text alone, so the result can lie outside the root: "/r" joined
// with "../x" gives "/x". Staging therefore checks it with isWithinApplyRoot.
QString joinApplyPath(const QString& root, const QString& relative)
{
    return QDir::cleanPath(root + QLatin1Char('/') + relative.split(QLatin1Char('/')).join(QLatin1Char('/')));
}

// The added slash keeps a sibling with a longer name out: "/d/att_old/x" is not within "/d/att".
// `path` must already be cleaned, as joinApplyPath leaves it.
bool isWithinApplyRoot(const QString& root, const QString& path)
{
    return path.startsWith(QDir::cleanPath(root) + QLatin1Char('/'));
}

// Gives lower-case hex, the form normalisedApplyDigests brings manifest digests to, so the two
// compare with a plain !=. A file that cannot be opened and one that cannot be read to the end
// fail alike.
QString stagedFileSha256(const QString& path)
{
    QFile file(path);
    const std::optional<QByteArray> digest =
        file.open(QIODevice::ReadOnly) ? crypto::sha256OfDevice(file) : std::nullopt;
    if (!digest)
        throwApplyFileError(QStringLiteral("无法读取本地图片附件"));
    return QString::fromLatin1(digest->toHex());
}

void makeApplyParent(const QString& path)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        throwApplyFileError(QStringLiteral("无法创建附件目录"));
}

// QFile buffers its writes, so a full count from write() does not yet mean the bytes left the
// process; the explicit flush brings a late failure, such as a full disk, to light here.
void writeStagedFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush())
        throwApplyFileError(QStringLiteral("无法写入本地图片附件"));
}

// Both manifests pass through this before they are compared, so that differences in path spelling
// or digest case do not count as changes. A path the normaliser refuses throws and ends the
// staging.
archive::AttachmentDigests normalisedApplyDigests(const archive::AttachmentDigests& map)
{
    archive::AttachmentDigests out;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        out.insert(backup::normalizeAttachmentArchivePath(it.key()), it.value().toLower());
    return out;
}

QString applyLastSegment(const QString& relative) { return relative.section(QLatin1Char('/'), -1); }

} // namespace

// Equal sizes plus every local key found in the target prove the key sets equal, so no second pass
// is needed. Paths must match exactly; only the digests ignore case.
bool SyncEngine::sameChecksumsMap(const archive::AttachmentDigests& local, const archive::AttachmentDigests& target)
{
    if (local.size() != target.size())
        return false;
    for (auto it = local.cbegin(); it != local.cend(); ++it) {
        auto other = target.constFind(it.key());
        if (other == target.constEnd() || other->compare(it.value(), Qt::CaseInsensitive) != 0)
            return false;
    }
    return true;
}

// Both directories are siblings of the attachments directory, which lets the swap move files by
// rename. The engine's values are gathered before the closure is built, and the closure works on
// its copies alone.
QCoro::Task<AttachmentStagingDirs> SyncEngine::prepareSiblingAttachmentStagingDir()
{
    const QString target = QDir::cleanPath(co_await attachmentsDirectory());
    const int sequence = nextAttachmentStagingSequence();
    const QString suffix = QString::number(nowMs()) + QLatin1Char('_') + QString::number(sequence);
    std::function<QCoro::Task<AttachmentStagingDirs>()> io = [target, suffix]() -> QCoro::Task<AttachmentStagingDirs> {
        if (!QDir().mkpath(QFileInfo(target).absolutePath()))
            throwApplyFileError(QStringLiteral("无法创建附件目录"));
        // The rollback directory is only named here; the swap creates it. For a target "/d/att"
        // the names are "/d/att.bak_<ms>_<n>" and "/d/att.staging_<ms>_<n>".
        AttachmentStagingDirs dirs{target + QStringLiteral(".bak_") + suffix,
                                   target + QStringLiteral(".staging_") + suffix, target};
        QDir staging(dirs.stagingDir);
        if (staging.exists())
            staging.removeRecursively();
        if (!QDir().mkpath(dirs.stagingDir))
            throwApplyFileError(QStringLiteral("无法创建附件暂存目录"));
        co_return dirs;
    };
    AttachmentStagingDirs dirs = co_await runRootIo<AttachmentStagingDirs>(std::move(io));
    co_return dirs;
}

// Works out two sets of relative paths, the files to move in and the files to move out, without
// changing a live file. With local a:1, b:2, d:5 and target a:1, b:3, c:4, it stages b and c and
// moves out b and d; a stays untouched, provided its file exists and no new bytes came for it.
QCoro::Task<IncrementalAttachmentStaging> SyncEngine::stageIncrementalAttachmentsOnSameFs(
    archive::AttachmentBytes newContents, archive::AttachmentDigests targetManifest,
    archive::AttachmentDigests localChecksums, QMap<QString, QString> localPathByDigest, QString stagingDir,
    QString attachmentsDir)
{
    const QSet<QString> pinned = attachment::BillAttachmentService::pinnedDraftFileNames();
    std::function<QCoro::Task<IncrementalAttachmentStaging>()> io = [=]() -> QCoro::Task<IncrementalAttachmentStaging> {
        // The staging directory must already exist, as canonicalFilePath gives an empty string for
        // a missing one.
        const QString stagingRoot = QFileInfo(stagingDir).canonicalFilePath();
        const QString liveRoot = QDir::cleanPath(attachmentsDir);
        const archive::AttachmentDigests target = normalisedApplyDigests(targetManifest);
        const archive::AttachmentDigests local = normalisedApplyDigests(localChecksums);
        IncrementalAttachmentStaging out;
        for (auto it = target.cbegin(); it != target.cend(); ++it) {
            const QString& archivePath = it.key();
            const QString relative = applyRelativePath(archivePath);
            const QString staged = joinApplyPath(stagingRoot, relative);
            if (!isWithinApplyRoot(stagingRoot, staged))
                throwApplyCorrupt(QStringLiteral("拒绝越界的附件暂存路径：") + archivePath);
            const QString live = joinApplyPath(liveRoot, relative);
            // The lookup uses the normalised path, so `newContents` must be keyed in that form;
            // its keys are not normalised here.
            const bool content = newContents.contains(archivePath);
            // A matching digest alone is not enough: if the live file has vanished, it is staged
            // again from a local file with the same digest.
            if (local.value(archivePath) == it.value() && !content && QFileInfo::exists(live))
                continue;
            makeApplyParent(staged);
            if (content) {
                writeStagedFile(staged, newContents.value(archivePath));
            } else {
                // Covers a file whose content is already present under some path, for instance
                // after a rename. The map must be keyed by lower-case digests. The source is
                // copied, not moved, because live files stay in place until the swap and one
                // source may serve several targets.
                auto source = localPathByDigest.constFind(it.value());
                if (source == localPathByDigest.constEnd())
                    throwApplyCorrupt(QStringLiteral("暂存附件文件缺失：") + archivePath);
                const QString sourceFile = joinApplyPath(liveRoot, applyRelativePath(*source));
                if (!QFileInfo::exists(sourceFile))
                    throwApplyCorrupt(QStringLiteral("本地复用附件缺失：") + *source);
                // QFile::copy refuses to overwrite an existing file.
                QFile::remove(staged);
                if (!QFile::copy(sourceFile, staged))
                    throwApplyFileError(QStringLiteral("无法复制本地图片附件"));
            }
            // Checks written and copied files alike, so a live file that changed after its digest
            // was recorded stops the apply before the swap begins.
            if (stagedFileSha256(staged) != it.value())
                throwApplyCorrupt(QStringLiteral("暂存附件哈希校验失败：") + archivePath);
            out.stagedRelPaths.insert(relative);
        }
        // A local file leaves either because the target lacks it or because a staged version
        // replaces it. Pinned draft names protect only against the first; they are compared by
        // last segment, so the subdirectory does not matter.
        for (auto it = local.cbegin(); it != local.cend(); ++it) {
            const QString relative = applyRelativePath(it.key());
            if (!target.contains(it.key())) {
                if (!pinned.contains(applyLastSegment(relative)))
                    out.movedOutRelPaths.insert(relative);
            } else if (out.stagedRelPaths.count(relative) != 0) {
                out.movedOutRelPaths.insert(relative);
            }
        }
        // The checksums may not list everything on disk, so the directory itself is walked too.
        // Unlisted files the target lacks are moved out, while symbolic links, .tmp files and
        // pinned drafts stay.
        if (QFileInfo(liveRoot).isDir()) {
            const QDir root(liveRoot);
            QDirIterator files(liveRoot, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
            while (files.hasNext()) {
                const QString path = files.next();
                if (!files.fileInfo().isFile())
                    continue;
                const QString relative = root.relativeFilePath(path);
                const QString last = applyLastSegment(relative);
                if (last.toLower().endsWith(QLatin1String(".tmp")))
                    continue;
                QString archivePath;
                try {
                    archivePath = backup::normalizeAttachmentArchivePath(relative);
                } catch (const Failure&) {
                    // A path the normaliser refuses cannot be a manifest entry, so the file is
                    // left where it is.
                    continue;
                }
                // The path as found on disk is stored, not the normalised one, since the swap
                // needs the real name to rename the file.
                if (!target.contains(archivePath) && !pinned.contains(last))
                    out.movedOutRelPaths.insert(relative);
            }
        }
        co_return out;
    };
    IncrementalAttachmentStaging staging = co_await runRootIo<IncrementalAttachmentStaging>(std::move(io));
    co_return staging;
}

// Runs the swap as one critical disk write, in a fixed order: marker, old files out, staged files
// in, marker off. It expects the sets from stageIncrementalAttachmentsOnSameFs and the directories
// from prepareSiblingAttachmentStagingDir.
QCoro::Task<> SyncEngine::applyIncrementalAttachmentsAtomically(QString backupDir, IncrementalAttachmentStaging staging,
                                                                QString stagingDir, QString attachmentsDir)
{
    const std::shared_ptr<SyncFaultPoints> faults = faultPoints();
    std::function<QCoro::Task<int>()> swap = [=]() -> QCoro::Task<int> {
        std::function<QCoro::Task<int>()> io = [=]() -> QCoro::Task<int> {
            const QString liveRoot = QDir::cleanPath(attachmentsDir);
            const QString marker = QDir(backupDir).filePath(kSwapInProgressMarker);
            // Both lists live outside the guarded lambda so that the rollback can see how far the
            // steps got. A path is recorded only after its rename succeeded.
            std::vector<std::pair<QString, QString>> movedOut;
            std::vector<QString> placed;
            const std::exception_ptr error = errorThrownBy([&] {
                if (!QDir().mkpath(liveRoot))
                    throw std::runtime_error("attachments directory not created");
                QDir rollback(backupDir);
                if (rollback.exists())
                    rollback.removeRecursively();
                if (!QDir().mkpath(backupDir))
                    throw std::runtime_error("rollback directory not created");
                {
                    // The marker comes after the rollback directory is emptied, which would delete
                    // it, and before the first move, so that no live file is displaced without it.
                    QFile file(marker);
                    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write("1", 1) != 1
                        || !file.flush())
                        throw std::runtime_error("marker not written");
                }
                for (const QString& relative : staging.movedOutRelPaths) {
                    const QString live = joinApplyPath(liveRoot, relative);
                    // A listed file may already be gone; it is then neither moved nor recorded.
                    if (!QFileInfo::exists(live))
                        continue;
                    const QString bak = joinApplyPath(backupDir, relative);
                    if (!QDir().mkpath(QFileInfo(bak).absolutePath()))
                        throw std::runtime_error("rollback directory not created");
                    if (!QFile::rename(live, bak))
                        throw std::runtime_error("live file not moved out");
                    movedOut.emplace_back(bak, live);
                }
                // This call and beforeStagedAttachmentRename run inside the guarded lambda, so an
                // exception from either takes the same rollback path as a real file error.
                faults->afterAttachmentsMovedOut();
                for (const QString& relative : staging.stagedRelPaths) {
                    const QString live = joinApplyPath(liveRoot, relative);
                    if (!QDir().mkpath(QFileInfo(live).absolutePath()))
                        throw std::runtime_error("attachments directory not created");
                    faults->beforeStagedAttachmentRename(live);
                    // QFile::rename does not replace an existing file, so the path must be free
                    // first.
                    QFile::remove(live);
                    if (!QFile::rename(joinApplyPath(stagingDir, relative), live))
                        throw std::runtime_error("staged file not moved in");
                    placed.push_back(live);
                }
                // Removing the marker is the last step that can still fail the swap; if it fails,
                // the rollback runs even though all files are in place.
                if (QFileInfo::exists(marker) && !QFile::remove(marker))
                    throw std::runtime_error("marker not removed");
            });
            if (error) {
                // Placed files go first, because renaming an old file back would fail while the
                // new one occupies its path. Both lists are undone in reverse order.
                for (auto it = placed.rbegin(); it != placed.rend(); ++it)
                    QFile::remove(*it);
                for (auto it = movedOut.rbegin(); it != movedOut.rend(); ++it) {
                    if (QFileInfo::exists(it->first)) {
                        QDir().mkpath(QFileInfo(it->second).absolutePath());
                        QFile::rename(it->first, it->second);
                    }
                }
                // The marker goes after the moves back, so an interruption during them still
                // leaves it behind.
                QFile::remove(marker);
                QDir(backupDir).removeRecursively();
                // A storage failure keeps its own message; anything else
                // (a file system error) is reported as the rolled-back swap.
                if (const std::optional<Failure> failure = errorAs<Failure>(error);
                    failure && failure->code() == FailureCode::storageUnavailable)
                    std::rethrow_exception(error);
                throwApplyFileError(QStringLiteral("切换本地附件目录失败，已自动回滚原附件数据"));
            }
            // With the new files in place the old ones are dropped. The result is ignored: a
            // leftover directory does not fail the apply.
            QDir(backupDir).removeRecursively();
            co_return 0;
        };
        co_return co_await runRootIo<int>(std::move(io));
    };
    co_await runCriticalLocalDiskWrite<int>(std::move(swap));
    // Reached only when the swap succeeded, since a failure leaves through the co_await above.
    // Cached hashes of moved and replaced paths no longer describe the files there. The sets hold
    // relative paths while the cache is keyed by archive path, hence the prefix: "a/b.jpg" is
    // removed as "attachments/a/b.jpg".
    if (m_attachmentHashCache) {
        for (const QString& relative : staging.movedOutRelPaths)
            m_attachmentHashCache->remove(QStringLiteral("attachments/") + relative);
        for (const QString& relative : staging.stagedRelPaths)
            m_attachmentHashCache->remove(QStringLiteral("attachments/") + relative);
    }
}

} // namespace zm::sync
