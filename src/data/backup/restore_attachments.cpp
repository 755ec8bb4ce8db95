// The bill images of a full restore: an archive's referenced images staged
// beside the attachments directory and read back before the tables are
// replaced, the staged directory swapped in after the commit (the previous
// one kept until then and put back on failure), and for data-only archives
// the images fetched from the cloud store or the unreferenced local ones
// removed.
#include "core/dropped.h"
#include "data/backup/backup_service.h"
#include "data/db/errors.h"
#include "core/carried_error.h"
#include "data/db/awaited_error.h"

#include "core/json_text.h"
#include "core/sha256.h"
#include "data/db/preferences.h"
#include "data/attachment/bill_attachment_service.h"
#include "domain/backup/archive_paths.h"
#include "domain/backup/backup_names.h"
#include "domain/sync/attachment_objects.h"
#include "domain/sync/conflict_ref_lock.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace zm::backup {

namespace {

const QString kSwapFailedMessage = QStringLiteral("切换本地附件目录失败，已自动回滚原附件数据");

[[noreturn]] void throwStagingCorrupt(const QString& message) { throw Failure(FailureCode::corruptData, message); }

// The number 12 is the length of "attachments/", so "attachments/2024/a.jpg" gives "2024/a.jpg". A
// path without that prefix comes back unchanged.
QString relativeOfArchivePath(const QString& archivePath)
{
    return archivePath.startsWith(QLatin1String("attachments/")) ? archivePath.mid(12) : archivePath;
}

QString restoreStagingRoot(const QString& dir)
{
    // canonicalFilePath resolves symbolic links but is empty for a directory that does not exist;
    // the given path is used then. The callers compare against this root plus a slash, so both
    // sides of that check must start from the same cleaned form.
    const QString real = QFileInfo(dir).canonicalFilePath();
    return QDir::cleanPath(real.isEmpty() ? dir : real);
}

// Writes the bytes and hands them to the kernel; storageUnavailable on any
// failure.
void writeUnsynced(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // The explicit flush matters: QFile buffers writes, and an error first met when the destructor
    // closes the file would go unreported.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush())
        throw Failure(FailureCode::storageUnavailable, QStringLiteral("无法写入本地图片附件"));
}

// Flushes a written file to disk and returns the SHA-256 of what reads back
// from it; storageUnavailable on any failure.
QString syncAndReadBackSha256(const QString& path)
{
    QFile file(path);
    // ReadWrite keeps the content already written, and a newly opened file stands at position 0,
    // so the digest below covers the whole file. The fsync comes first, so a write error the disk
    // reports ends the staging before anything is compared.
    if (!file.open(QIODevice::ReadWrite) || ::fsync(file.handle()) != 0)
        throw Failure(FailureCode::storageUnavailable, QStringLiteral("无法写入本地图片附件"));
    const std::optional<QByteArray> digest = crypto::sha256OfDevice(file);
    if (!digest)
        throw Failure(FailureCode::storageUnavailable, QStringLiteral("无法读取本地图片附件"));
    return QString::fromLatin1(digest->toHex());
}

bool copyWithParents(const QString& from, const QString& to)
{
    // QFile::copy refuses to overwrite, so this returns false when the destination already exists;
    // a caller that accepts an existing file has to test for it beforehand.
    return QDir().mkpath(QFileInfo(to).absolutePath()) && QFile::copy(from, to);
}

} // namespace

// Writes the images named in `entries` under the staging directory and compares what reads back
// with the manifest's digests, so the check covers the files rather than the bytes in memory. An
// escaping path, missing bytes or a wrong digest throws corruptData and leaves the files written
// so far in place; removing them is the caller's part.
QCoro::Task<> RestoreJob::stageAndVerifyAttachmentsOnSameFs(archive::AttachmentBytes rawEntries, DigestsByPath entries,
                                                            QString stagingDir)
{
    // Every file is written first and then flushed and read back, so the
    // disk writes of all of them overlap instead of waiting one by one.
    std::function<QCoro::Task<>()> io = [rawEntries, entries, stagingDir]() -> QCoro::Task<> {
        const QString root = restoreStagingRoot(stagingDir);
        std::vector<std::pair<QString, QString>> written; // (path, destination)
        for (const auto& [rawPath, rawDigest] : entries) {
            const QString path = normalizeAttachmentArchivePath(rawPath);
            const QString destination = QDir::cleanPath(root + QLatin1Char('/') + relativeOfArchivePath(path));
            // cleanPath has folded any ".." by now: under the root "/d/s" the relative path
            // "../s2/x" becomes "/d/s2/x" and is refused. The slash in the prefix is needed, as
            // "/d/s2/x" does start with "/d/s".
            if (!destination.startsWith(root + QLatin1Char('/')))
                throwStagingCorrupt(QStringLiteral("拒绝越界的附件暂存路径：") + path);
            if (!QDir().mkpath(QFileInfo(destination).absolutePath()))
                throw Failure(FailureCode::storageUnavailable, QStringLiteral("无法创建附件目录"));
            const auto bytes = rawEntries.constFind(path);
            if (bytes == rawEntries.cend())
                throwStagingCorrupt(QStringLiteral("暂存附件文件缺失：") + path);
            writeUnsynced(destination, *bytes);
            written.emplace_back(path, destination);
        }
        // The pass above appends one element per entry or throws, so written[i] and entries[i]
        // describe the same image. Skipping an entry there would compare files with the wrong
        // digests. The read-back digest is lower-case hex, hence the toLower on the manifest's
        // side.
        for (size_t i = 0; i < written.size(); ++i) {
            const auto& [path, destination] = written[i];
            if (syncAndReadBackSha256(destination) != entries[i].second.toLower())
                throwStagingCorrupt(QStringLiteral("暂存附件哈希校验失败：") + path);
        }
        co_return;
    };
    co_await ZorvelBackupService::runRootIo<void>(std::move(io));
}

// Stages the images that are both listed in files_checksum and referenced by the rows: with a and
// b referenced and b and c listed, only b is staged. An unreferenced image therefore does not
// survive the later swap, and a referenced one that the list lacks raises no error here.
QCoro::Task<std::optional<sync::AttachmentStagingDirs>>
RestoreJob::stageReferencedAttachments(archive::AttachmentBytes rawEntries, ZorvelManifest manifest,
                                       QStringList referenced)
{
    QSet<QString> wanted;
    // Both sides are normalized before they are compared, so two spellings of one archive path
    // still match.
    for (const QString& path : referenced)
        wanted.insert(normalizeAttachmentArchivePath(path));
    DigestsByPath entries;
    for (const auto& [path, digest] : manifest.filesChecksum)
        if (wanted.contains(normalizeAttachmentArchivePath(path)))
            entries.emplace_back(path, digest);
    m_service.faultPoints()->beforeRestoreStaging(rawEntries);
    sync::AttachmentStagingDirs dirs = co_await m_service.syncEngine().prepareSiblingAttachmentStagingDir();
    std::optional<sync::AttachmentStagingDirs> out = dirs;
    // A staging that fails part-way removes its directory before the failure
    // passes on: the caller never learns its name.
    std::exception_ptr failure;
    // The lambda captures by reference and its task is awaited within the same full expression,
    // which keeps the lambda and the locals it uses alive. Storing the task and awaiting it later
    // would leave it with a dead closure.
    failure = co_await db::awaitedErrorOf([&]() -> QCoro::Task<> {
        co_await stageAndVerifyAttachmentsOnSameFs(std::move(rawEntries), std::move(entries), dirs.stagingDir);
    }());
    if (failure) {
        const QString stagingDir = dirs.stagingDir;
        std::function<QCoro::Task<>()> io = [stagingDir]() -> QCoro::Task<> {
            QDir(stagingDir).removeRecursively();
            co_return;
        };
        co_await ZorvelBackupService::runRootIo<void>(std::move(io));
        std::rethrow_exception(failure);
    }
    co_return out;
}

namespace {

// The directories of a recorded swap when they are what a restore of this
// profile makes: the attachments directory, and beside it a staging and a
// rollback directory of its own naming. None for anything else.
std::optional<sync::AttachmentStagingDirs> readPendingAttachmentSwap(const QString& text, const QString& attachments)
{
    const jsontext::Json doc = jsontext::parseOrDiscarded(text.toStdString());
    // Text that does not parse comes back as a discarded value, which is not an object either, so
    // damaged text and a wrong shape both end here.
    if (!doc.is_object())
        return std::nullopt;
    // A member that is absent or not a string becomes an empty path, which fails the comparisons
    // below, so an incomplete record is rejected as a whole.
    const auto member = [&doc](const char* name) {
        const auto it = doc.find(name);
        return it != doc.end() && it->is_string() ? QDir::cleanPath(QString::fromStdString(it->get<std::string>()))
                                                  : QString();
    };
    // The initializers are positional: rollback directory, staging directory, target. Reordering
    // the struct's fields would silently exchange the directories.
    sync::AttachmentStagingDirs dirs{member("backup"), member("staging"), member("target")};
    const QString parent = QFileInfo(attachments).absolutePath();
    // The swap deletes and renames whatever these paths name, so they must be direct siblings of
    // the attachments directory. With "/d/att" and ".staging_", "/d/att.staging_1" passes, while
    // "/d/att.staging_1/x" has another parent and "/e/att.staging_1" another beginning.
    const auto besideAs = [&](const QString& path, const QString& prefix) {
        return path.startsWith(attachments + prefix) && QFileInfo(path).absolutePath() == parent
            && !path.contains(QLatin1String("/.."));
    };
    if (dirs.targetDir != attachments || !besideAs(dirs.stagingDir, QStringLiteral(".staging_"))
        || !besideAs(dirs.backupDir, QStringLiteral(".bak_")))
        return std::nullopt;
    return dirs;
}

} // namespace

// Finishes the image swap of a restore whose tables were committed but whose process ended before
// the images followed. The commit left the directories in a preference; a valid record whose
// staging directory still exists is swapped in, and then the record is deleted. A record that
// fails the checks is deleted without touching any directory.
QCoro::Task<> RestoreJob::completeInterruptedRestoreSwap()
{
    // A replacement running in this process swaps its own images.
    if (m_service.replaceInProgressDepth() > 0)
        co_return;
    try {
        auto read = [](db::Connection& c) { return db::readPreference(c, db::prefs::restorePendingAttachmentSwap); };
        const std::optional<QString> text = co_await m_service.database()->read(std::move(read));
        if (!text)
            co_return;
        const QString attachments = QDir::cleanPath(co_await m_service.attachmentsDirectory());
        if (const std::optional<sync::AttachmentStagingDirs> dirs = readPendingAttachmentSwap(*text, attachments)) {
            // A missing staging directory means there is nothing left to move in, as when the
            // earlier process completed the swap and ended before it deleted the record. Only the
            // record is cleared then.
            if (QFileInfo(dirs->stagingDir).isDir())
                co_await swapStagedAttachmentsAtomically(dirs->backupDir, dirs->stagingDir, dirs->targetDir);
        }
        // This has to follow the swap: a swap that throws skips the deletion, so the next start
        // finds the record again.
        auto done = [](db::Connection& c) { db::deletePreference(c, db::prefs::restorePendingAttachmentSwap); };
        co_await m_service.database()->write(std::move(done));
    } catch (const Failure&) {
        // Dropped, kept for the next start: the record stays until a swap
        // ends.
        countDropped(DropReason::backgroundChore);
    } catch (const DatabaseClosed&) {
        // Dropped too when a replacement closed the database under a start
        // that was still coming up; any other programming error passes.
        countDropped(DropReason::databaseClosed);
    }
}

// Replaces the attachments directory with two renames, target to backup and then staging to
// target, so no live file is overwritten in place. When the second step fails, the first is undone
// and the failure is thrown; when the first fails, the target has not moved and there is nothing
// to undo.
QCoro::Task<> RestoreJob::swapStagedAttachmentsAtomically(QString backupDir, QString stagingDir, QString targetDir)
{
    const QSet<QString> pinned = attachment::BillAttachmentService::pinnedDraftFileNames();
    const std::shared_ptr<BackupFaultPoints> faults = m_service.faultPoints();
    std::function<QCoro::Task<>()> swap = [this, backupDir, stagingDir, targetDir, pinned, faults]() -> QCoro::Task<> {
        bool moved = false;
        const std::exception_ptr error = errorThrownBy([&] {
            // The rename below needs a free destination, so a rollback directory left by an
            // earlier swap goes first.
            if (QFileInfo::exists(backupDir) && !QDir(backupDir).removeRecursively())
                throw std::runtime_error("rollback directory left over");
            // The target may be absent, for instance when an earlier process ended between the two
            // renames. `moved` then stays false and the staged directory is simply renamed into
            // place.
            if (QFileInfo::exists(targetDir)) {
                // Images pinned by open drafts may be missing from the archive, and the old
                // directory is deleted after the swap, so they are copied into staging first. A
                // staged file of the same name wins, and a pinned name with no live file is
                // skipped.
                for (const QString& name : pinned) {
                    const QString live = QDir(targetDir).filePath(name);
                    const QString staged = QDir(stagingDir).filePath(name);
                    if (QFileInfo(live).isFile() && !QFileInfo::exists(staged) && !copyWithParents(live, staged))
                        throw std::runtime_error("pinned draft image not copied");
                }
                if (!QDir().rename(targetDir, backupDir))
                    throw std::runtime_error("attachments directory not moved aside");
                // Set directly after the rename, since the rollback below relies on it to know
                // that the live directory now sits under the backup name.
                moved = true;
            }
            if (!faults->renameStagedAttachments(stagingDir, targetDir))
                throw std::runtime_error("staged directory not moved into place");
            // Still inside the guarded block, so a throw from here also rolls the directories
            // back. The cached hashes belong to the files just replaced.
            m_service.syncEngine().dropAttachmentHashCache();
        });
        if (error) {
            if (moved) {
                // Whatever reached the target name has to go before the previous directory can be
                // renamed back to it.
                if (QFileInfo::exists(targetDir))
                    QDir(targetDir).removeRecursively();
                QDir().rename(backupDir, targetDir);
            }
            // A storage failure keeps its own message; any other (a file
            // system error) is reported as the rolled-back swap.
            if (const std::optional<Failure> failure = errorAs<Failure>(error);
                failure && failure->code() == FailureCode::storageUnavailable)
                std::rethrow_exception(error);
            throw Failure(FailureCode::storageUnavailable, kSwapFailedMessage);
        }
        // The old images are deleted last, once the new directory is in place. The result is not
        // checked, so a failed removal does not turn a finished swap into an error.
        if (moved)
            QDir(backupDir).removeRecursively();
        co_return;
    };
    std::function<QCoro::Task<>()> critical = [swap]() { return ZorvelBackupService::runRootIo<void>(swap); };
    co_await m_service.runCriticalLocalDiskWrite<void>(std::move(critical));
}

// Deletes the local images the restored rows do not refer to. `keep` holds relative paths as well
// as bare file names, and a match on either spares the file: "a.jpg" in the set also keeps
// "2024/a.jpg". Pinned draft images and ".tmp" files stay too, and emptied directories are left
// standing.
QCoro::Task<> RestoreJob::cleanUnreferencedAttachmentsAfterPureDataRestore(QSet<QString> keep)
{
    const QString directory = QDir::cleanPath(co_await m_service.attachmentsDirectory());
    const QSet<QString> pinned = attachment::BillAttachmentService::pinnedDraftFileNames();
    std::function<QCoro::Task<>()> clean = [this, directory, keep, pinned]() -> QCoro::Task<> {
        if (!QFileInfo(directory).isDir())
            co_return;
        const QDir root(directory);
        QDirIterator it(directory, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        bool deleted = false;
        while (it.hasNext()) {
            const QString path = it.next();
            const QFileInfo info = it.fileInfo();
            // Symbolic links are passed over, and the iterator does not descend into linked
            // directories, so nothing outside the attachments directory is deleted.
            if (info.isSymLink() || !info.isFile())
                continue;
            const QString relative = root.relativeFilePath(path);
            const QString last = relative.section(QLatin1Char('/'), -1);
            if (last.toLower().endsWith(QLatin1String(".tmp")) || keep.contains(relative) || keep.contains(last)
                || pinned.contains(last))
                continue;
            // A file that cannot be removed is left behind without failing the restore; the hash
            // cache is dropped only if some file really went.
            if (QFile::remove(path))
                deleted = true;
        }
        if (deleted)
            m_service.syncEngine().dropAttachmentHashCache();
        co_return;
    };
    std::function<QCoro::Task<>()> critical = [clean]() { return ZorvelBackupService::runRootIo<void>(clean); };
    co_await m_service.runCriticalLocalDiskWrite<void>(std::move(critical));
}

// Gathers the images a data-only archive lists by digest: a matching local file is reused, the
// rest is downloaded, and the result is staged and applied together. Images that cannot be
// obtained do not throw; they are returned in missingManifest. With nothing wanted it returns
// before touching the disk, though a failed lock lookup is still reported.
QCoro::Task<RestoreJob::HydrationResult>
RestoreJob::hydrateConflictAttachmentsUnlocked(std::shared_ptr<sync::CloudBackupStore> givenStore,
                                               ZorvelManifest manifest, QString sourceFileName)
{
    // The wanted images and the object names the conflict lock records.
    archive::AttachmentDigests wanted;
    // Digests are compared as plain strings from here on, so the wanted ones and the local ones
    // are both lower-cased.
    for (const auto& [path, digest] : manifest.remoteAttachmentManifest)
        wanted.insert(normalizeAttachmentArchivePath(path), digest.toLower());
    QHash<QString, QString> objectNameByDigest;
    std::shared_ptr<sync::CloudBackupStore> store = givenStore;
    if (!store)
        store = co_await m_service.targets().getActiveObjectStoreOrNull();

    HydrationResult result;
    if (store && isConflictBackupFileName(sourceFileName)) {
        const QString lockPath = sync::conflictRefLockPath(sourceFileName);
        sync::SyncEngine::SyncStore::SessionBody readLock =
            [&wanted, &objectNameByDigest, lockPath](sync::SyncEngine::SyncStore& session) -> QCoro::Task<> {
            const std::optional<QByteArray> bytes = co_await session.getObjectOrNull(lockPath);
            if (!bytes)
                co_return;
            const jsontext::Json json = jsontext::parseOrThrow(bytes->constData(), bytes->constData() + bytes->size());
            if (!json.is_object())
                co_return;
            const sync::ConflictAttachmentRefLock lock = sync::ConflictAttachmentRefLock::fromJson(json);
            // The lock's list stands in only when the archive listed no images itself; the
            // archive's own list is never mixed with it.
            if (wanted.isEmpty())
                for (const auto& [path, digest] : lock.attachmentManifest())
                    wanted.insert(normalizeAttachmentArchivePath(path), digest.toLower());
            for (const QString& name : lock.attachmentFiles()) {
                try {
                    const sync::ParsedAttachmentObjectName parsed = sync::parseAttachmentObjectName(name);
                    // The first name recorded for a digest wins. Names with the same digest stand
                    // for the same content, so one is enough for the download.
                    if (!objectNameByDigest.contains(parsed.sha256))
                        objectNameByDigest.insert(parsed.sha256, name);
                } catch (const Failure&) {
                    // A name that does not parse is skipped.
                    countDropped(DropReason::damagedData);
                }
            }
        };
        try {
            co_await store->runSession(std::move(readLock));
        } catch (const Failure&) {
            // Counted: the hydration reports a failed lookup.
            result.hadRemoteLookupFailure = true;
        }
    }
    if (wanted.isEmpty())
        co_return result;

    // The local copies by digest, then the downloads of what is not here.
    const archive::AttachmentDigests localChecksums = co_await m_service.syncEngine().collectLocalAttachmentChecksums();
    QMap<QString, QString> localPathByDigest;
    // Local files with equal digests overwrite each other here, which loses nothing, since any one
    // of them can supply the content.
    for (auto it = localChecksums.cbegin(); it != localChecksums.cend(); ++it)
        localPathByDigest.insert(it.value().toLower(), it.key());
    // toApply holds every image obtained, while bytesByPath holds just those that came from the
    // store; staging finds the others through localPathByDigest.
    archive::AttachmentDigests toApply;
    archive::AttachmentBytes bytesByPath;
    QHash<QString, QByteArray> downloads;
    // Counts each image it handles once, as hydrated or missing; a null session means local copies
    // only. Take p1 with digest A, and p2 and p3 with digest B, where only A is local: p1 is
    // reused, p2 is downloaded and p3 takes p2's bytes, giving 3 hydrated. If B cannot be fetched,
    // it is tried for both paths, giving 1 hydrated and 2 missing.
    auto fetch = [&](sync::SyncEngine::SyncStore* session) -> QCoro::Task<> {
        for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
            const QString& path = it.key();
            const QString& digest = it.value();
            if (localPathByDigest.contains(digest)) {
                toApply.insert(path, digest);
                ++result.hydratedCount;
            } else if (!session) {
                ++result.missingCount;
            } else if (downloads.contains(digest)) {
                bytesByPath.insert(path, downloads.value(digest));
                toApply.insert(path, digest);
                ++result.hydratedCount;
            } else {
                // The name recorded in the lock goes first; the name built from path and digest is
                // the fallback when the lock was not read or does not list this digest.
                const QString name = objectNameByDigest.value(digest, sync::buildAttachmentObjectName(path, digest));
                std::optional<QByteArray> bytes;
                try {
                    bytes = co_await session->getObjectOrNull(sync::kSyncAttachmentsDir + QLatin1Char('/') + name);
                } catch (const Failure&) {
                    // A failed download counts the image as missing.
                    bytes.reset();
                }
                // Content with the wrong digest is treated like a failed download, so one damaged
                // object does not stop the other images.
                if (!bytes || sha256Hex(*bytes) != digest) {
                    ++result.missingCount;
                    continue;
                }
                downloads.insert(digest, *bytes);
                bytesByPath.insert(path, *bytes);
                toApply.insert(path, digest);
                ++result.hydratedCount;
            }
        }
    };
    if (!store) {
        co_await fetch(nullptr);
    } else {
        bool sessionFailed = false;
        try {
            sync::SyncEngine::SyncStore::SessionBody inSession =
                [&fetch](sync::SyncEngine::SyncStore& session) -> QCoro::Task<> { co_await fetch(&session); };
            co_await store->runSession(std::move(inSession));
        } catch (const Failure&) {
            // Counted: a session that fetched nothing leaves the images
            // pending.
            sessionFailed = true;
        }
        // The local-only pass runs only if nothing was counted yet; after a partial pass it would
        // count the same images twice. Images a broken session never reached are still found by
        // the comparison with toApply at the end.
        if (sessionFailed && result.hydratedCount == 0 && result.missingCount == 0) {
            toApply.clear();
            bytesByPath.clear();
            co_await fetch(nullptr);
        }
    }

    // Stage and apply: the directory ends up holding the to-apply images,
    // the pinned draft images and ".tmp" files.
    const sync::AttachmentStagingDirs dirs = co_await m_service.syncEngine().prepareSiblingAttachmentStagingDir();
    std::exception_ptr failure;
    failure = co_await db::awaitedErrorOf([&]() -> QCoro::Task<> {
        sync::IncrementalAttachmentStaging staged = co_await m_service.syncEngine().stageIncrementalAttachmentsOnSameFs(
            bytesByPath, toApply, localChecksums, localPathByDigest, dirs.stagingDir, dirs.targetDir);
        co_await m_service.syncEngine().applyIncrementalAttachmentsAtomically(dirs.backupDir, std::move(staged),
                                                                              dirs.stagingDir, dirs.targetDir);
        m_service.syncEngine().invalidateLocalTableDigestCache();
    }());
    const QString stagingDir = dirs.stagingDir;
    std::function<QCoro::Task<>()> removeStaging = [stagingDir]() -> QCoro::Task<> {
        if (QFileInfo::exists(stagingDir))
            QDir(stagingDir).removeRecursively();
        co_return;
    };
    // The staging directory is removed after success and failure alike, before the failure is
    // passed on.
    co_await ZorvelBackupService::runRootIo<void>(std::move(removeStaging));
    if (failure)
        std::rethrow_exception(failure);
    // Derived from what was applied, not from the counters: if only p1 of p1, p2 and p3 was
    // obtained, p2 and p3 are returned with their digests.
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it)
        if (!toApply.contains(it.key()))
            result.missingManifest.insert(it.key(), it.value());
    co_return result;
}

// Runs after the tables are committed, so a failure here cannot bring the old rows back. Staged
// images are swapped in; a data-only archive with a remote list or a conflict file name is
// hydrated; any other data-only archive just has unreferenced local images removed.
QCoro::Task<ZorvelManifest>
RestoreJob::settleAttachmentsAfterReplace(ZorvelManifest manifest, QString sourceFileName,
                                          std::shared_ptr<sync::CloudBackupStore> explicitStore,
                                          std::optional<sync::AttachmentStagingDirs> staging, QStringList referenced)
{
    if (staging) {
        co_await swapStagedAttachmentsAtomically(staging->backupDir, staging->stagingDir, staging->targetDir);
        // The record is deleted only after the swap. If the process ends between the two, the next
        // start finds no staging directory and clears the record.
        auto done = [](db::Connection& c) { db::deletePreference(c, db::prefs::restorePendingAttachmentSwap); };
        co_await m_service.database()->write(std::move(done));
        co_await m_service.syncEngine().clearPendingRemoteAttachmentManifest();
        co_return manifest;
    }
    const bool conflictArchive = isConflictBackupFileName(sourceFileName);
    ZorvelManifest out = manifest;
    if (!manifest.remoteAttachmentManifest.empty() || conflictArchive) {
        const HydrationResult hydration =
            co_await hydrateConflictAttachmentsUnlocked(explicitStore, manifest, sourceFileName);
        if (!hydration.missingManifest.isEmpty())
            co_await m_service.syncEngine().savePendingRemoteAttachmentManifest(hydration.missingManifest,
                                                                                sourceFileName);
        else if (hydration.hadRemoteLookupFailure && conflictArchive) {
            // The lock could not be read and no image is known to be missing, so an empty list is
            // saved under the archive's name instead of clearing the pending state.
            archive::AttachmentDigests none;
            co_await m_service.syncEngine().savePendingRemoteAttachmentManifest(none, sourceFileName);
        } else
            co_await m_service.syncEngine().clearPendingRemoteAttachmentManifest();
        // Any count means hydration has already rebuilt the directory, so the cleanup below is not
        // needed. Both counts are zero when no image was wanted; unless the lookup failed for a
        // conflict archive, control then goes on to the cleanup.
        if (hydration.hydratedCount > 0 || hydration.missingCount > 0)
            co_return manifest.copyWithHydrationResult(hydration.hydratedCount, hydration.missingCount);
        if (hydration.hadRemoteLookupFailure && conflictArchive)
            co_return out;
    } else {
        co_await m_service.syncEngine().clearPendingRemoteAttachmentManifest();
    }
    // "attachments/2024/a.jpg" adds both "2024/a.jpg" and "a.jpg", so the image is kept even if it
    // lies at another depth locally. With no references the set is empty, and only pinned and
    // ".tmp" files are spared.
    QSet<QString> keep;
    for (const QString& path : referenced) {
        const QString relative = relativeOfArchivePath(path);
        keep.insert(relative);
        keep.insert(relative.section(QLatin1Char('/'), -1));
    }
    co_await cleanUnreferencedAttachmentsAfterPureDataRestore(std::move(keep));
    co_return out;
}

} // namespace zm::backup
