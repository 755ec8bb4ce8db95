// The backup service's histories: the pruning of a local history after a
// new archive (by the local policy's keep count), the removal of empty
// archives, the deletions the user chooses, and what the cloud half asks of
// the local history (names, presence, size of the local images).
#include "data/backup/backup_service.h"
#include "core/dropped.h"
#include "data/archive/attachment_files.h"
#include "data/backup/backup_targets.h"
#include "data/db/preferences.h"
#include "domain/backup/archive_paths.h"
#include "domain/backup/backup_names.h"
#include "domain/sync/conflict_ref_lock.h"
#include "core/json_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace zm::backup {

namespace {

// The conflict lock's object key of an archive.
QString conflictRefLockKey(const QString& fileName)
{
    // The archive's own suffix stays in the key: for "c1.bak" the key is
    // "sync/conflict_refs/c1.bak.json". Reader and writer of the lock must build the same key.
    return QStringLiteral("sync/conflict_refs/") + fileName + QStringLiteral(".json");
}

// The JSON object of UTF-8 bytes; none for bad UTF-8, bad JSON or another value.
std::optional<jsontext::Json> jsonObjectOf(const QByteArray& bytes)
{
    // A parse failure arrives as a discarded value, so one test covers bad input and wrong shape
    // alike: the bytes "[1]" parse but give none, while "{}" gives an empty object.
    jsontext::Json value = jsontext::parseOrDiscarded(bytes.constBegin(), bytes.constEnd());
    if (value.is_discarded() || !value.is_object())
        return std::nullopt;
    return value;
}

} // namespace

// ---- pruning --------------------------------------------------------------------------------

QCoro::Task<> BackupTargets::pruneBackupsOnTargetIfNeeded(QString keepFileName,
                                                          std::shared_ptr<sync::BackupTarget> target)
{
    // The order matters: an empty archive removed here can't take a place in the keep count when
    // the target is listed next. The target is held by value, so it stays alive across the waits.
    // Unlike this first step, a Failure from the listing or from a deletion below passes to the
    // caller, and the names not yet reached stay.
    co_await cleanupZeroByteBrokenBackupsBestEffort(target);
    const sync::LocalAutoBackupPolicy policy = co_await m_service.cloudSettings().getLocalAutoBackupPolicy();
    const std::vector<BackupFileMetadata> listed = co_await target->listBackups();
    std::vector<BackupRetentionItem> items;
    items.reserve(listed.size());
    for (const BackupFileMetadata& item : listed)
        items.push_back(item.toRetentionItem());
    const QStringList doomed = selectNonConflictBackupsToPrune(items, static_cast<int>(policy.keepCount()));
    for (const QString& name : doomed) {
        // The archive just written survives even when the selection names it. With "a" and "c"
        // selected and "c" as keepFileName, "a" is deleted alone, and the target then holds one
        // archive more than the selection intended.
        if (name == keepFileName)
            continue;
        co_await target->deleteBackup(name);
    }
}

QCoro::Task<> BackupTargets::cleanupZeroByteBrokenBackupsBestEffort(std::shared_ptr<sync::BackupTarget> target)
{
    // The kind of target decides how empty files are found: an external directory is listed
    // through its file access, a local one through Qt. A target of another type matches neither
    // cast and is left as it is.
    try {
        if (auto* external = dynamic_cast<ExternalDirectoryBackupTarget*>(target.get())) {
            const files::ExternalBackupDirBinding binding = external->binding();
            const std::shared_ptr<files::FileAccess> access = external->fileAccess();
            // A size missing from the listing and reported as 0 would look like an empty file to
            // the loop below, which would then delete a good archive. That is why this mode leaves
            // before the listing.
            if (binding.mode == files::ExternalBackupDirMode::appleBookmark)
                co_return; // a bookmark directory may report no size
            const std::vector<files::ExternalBackupFileEntry> entries =
                co_await access->listExternalDirectoryFiles(binding);
            for (const files::ExternalBackupFileEntry& entry : entries) {
                // Sizes of 0 and below both count as empty. The name is trimmed for the test
                // alone; the deletion gets it exactly as the listing gave it.
                if (!isSupportedBackupFileName(entry.fileName.trimmed()) || entry.sizeBytes > 0)
                    continue;
                // The inner try keeps one file that can't be deleted from ending the loop, so the
                // later entries still get their turn.
                try {
                    co_await access->deleteExternalDirectoryFile(binding, entry.fileName);
                } catch (const Failure&) {
                    // Dropped: an empty file that stays is removed next time.
                    countDropped(DropReason::backgroundChore);
                }
            }
        } else if (auto* local = dynamic_cast<LocalDirectoryBackupTarget*>(target.get())) {
            const QString dir = co_await local->directory();
            if (!QFileInfo(dir).isDir())
                co_return;
            // The list is read in full before the first removal, so deleting files can't disturb
            // the walk. Links are filtered out, which keeps the size test on the entry itself and
            // not on a link's destination.
            const QFileInfoList entries =
                QDir(dir).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
            for (const QFileInfo& info : entries) {
                if (info.isFile() && !info.isSymLink() && isSupportedBackupFileName(info.fileName())
                    && info.size() <= 0)
                    QFile::remove(info.absoluteFilePath());
            }
        }
    } catch (const Failure&) {
        // Dropped: no backups directory; the clean-up never fails its caller.
        countDropped(DropReason::backgroundChore);
    }
}

// ---- local deletion -------------------------------------------------------------------------

QCoro::Task<> BackupTargets::deleteLocalBackup(QString fileName)
{
    // The name is checked before the lock is requested, since it is later joined to a directory
    // path. The count is discarded: deleting a file that is already gone ends normally here.
    const QString name = validateSafeBackupFileName(fileName);
    std::function<QCoro::Task<int>()> body = [this, name]() -> QCoro::Task<int> {
        const QStringList names(name);
        const int count = co_await deleteLocalBackupsUnlocked(names);
        co_return count;
    };
    co_await m_service.runExclusive<int>(std::move(body));
}

QCoro::Task<int> BackupTargets::deleteLocalBackups(QStringList fileNames)
{
    // The whole list is validated before anything is deleted, so one bad name can't leave half the
    // list removed. An empty list returns 0 without waiting for the lock.
    const QStringList names = validateUniqueBackupFileNames(fileNames);
    if (names.isEmpty())
        co_return 0;
    std::function<QCoro::Task<int>()> body = [this, names]() -> QCoro::Task<int> {
        const int count = co_await deleteLocalBackupsUnlocked(names);
        co_return count;
    };
    const int count = co_await m_service.runExclusive<int>(std::move(body));
    co_return count;
}

// Expects its caller to hold the service's exclusive lock, as both methods above do, and takes the
// backup directory lock itself inside it; other code that needs both must keep that order. The
// result counts files removed from the active place: of three names with one missing there, it is
// 2.
QCoro::Task<int> BackupTargets::deleteLocalBackupsUnlocked(QStringList fileNames)
{
    std::function<QCoro::Task<int>()> body = [this, fileNames]() -> QCoro::Task<int> {
        const ActiveLocalTarget active = co_await resolveActiveLocalTarget(false);
        const QDir sandbox(co_await m_service.backupsDirectory());
        int count = 0;
        // Without an external directory the sandbox is the active place. A missing directory or
        // file is no error, but a file that exists and can't be removed throws, which leaves the
        // earlier names deleted and skips the cursor update below.
        if (!active.externalBinding) {
            if (!sandbox.exists())
                co_return 0;
            for (const QString& name : fileNames) {
                const QString path = sandbox.filePath(name);
                if (!QFileInfo::exists(path))
                    continue;
                if (!QFile::remove(path))
                    throw Failure(FailureCode::storageUnavailable, QStringLiteral("删除本地备份文件失败"));
                ++count;
            }
            co_return count;
        }
        const files::ExternalBackupDirBinding binding = *active.externalBinding;
        const std::shared_ptr<files::FileAccess> access = m_service.fileAccess();
        // The directory is listed once and the names are looked up in the set, so a missing file
        // is skipped without a deletion call and isn't counted.
        const std::vector<files::ExternalBackupFileEntry> entries =
            co_await access->listExternalDirectoryFiles(binding);
        QSet<QString> present;
        for (const files::ExternalBackupFileEntry& entry : entries)
            present.insert(entry.fileName);
        for (const QString& name : fileNames) {
            if (!present.contains(name))
                continue;
            co_await access->deleteExternalDirectoryFile(binding, name);
            ++count;
        }
        // Copies the migration may have left in the sandbox go too.
        for (const QString& name : fileNames) {
            // These removals don't raise the count, so a name found in both places counts once. A
            // copy that stayed would still put its name into
            // collectExistingConflictAndBackupFileNames, which lists the sandbox as well.
            const QString path = sandbox.filePath(name);
            if (QFileInfo::exists(path))
                QFile::remove(path);
        }
        co_return count;
    };
    const int count = co_await m_service.runLocalBackupDirExclusive<int>(std::move(body));

    // The cursor is read after the directory lock is released, still under the caller's lock.
    const sync::LocalSyncCursor cursor = co_await m_service.syncEngine().getSyncCursor();
    const QString conflict = cursor.lastConflictFileName.value_or(QString()).trimmed();
    // The test uses the names asked for, not those removed: the conflict record is cleared even
    // when its file had already vanished, so the cursor doesn't go on pointing at an archive the
    // user discarded.
    if (!conflict.isEmpty() && fileNames.contains(conflict)) {
        const sync::LocalSyncCursor cleared = cursor.copyWith({.clearConflictRecord = true});
        co_await m_service.syncEngine().saveSyncCursor(cleared);
    }
    co_return count;
}

// ---- cloud deletion ---------------------------------------------------------------------------

QCoro::Task<> BackupTargets::deleteActiveCloudBackup(QString fileName)
{
    const QString name = validateSafeBackupFileName(fileName);
    std::function<QCoro::Task<int>()> body = [this, name]() -> QCoro::Task<int> {
        const QStringList names(name);
        const int count = co_await deleteActiveCloudBackupsUnlocked(names);
        co_return count;
    };
    co_await m_service.runExclusive<int>(std::move(body));
}

QCoro::Task<int> BackupTargets::deleteActiveCloudBackups(QStringList fileNames)
{
    const QStringList names = validateUniqueBackupFileNames(fileNames);
    if (names.isEmpty())
        co_return 0;
    std::function<QCoro::Task<int>()> body = [this, names]() -> QCoro::Task<int> {
        const int count = co_await deleteActiveCloudBackupsUnlocked(names);
        co_return count;
    };
    const int count = co_await m_service.runExclusive<int>(std::move(body));
    co_return count;
}

// Runs under the lock taken by its two callers. The settings are read inside it, so the deletion
// goes to the channel active at that moment rather than when the user asked. Configuration is
// tested before the target is requested, so an incomplete one gives a validation failure that
// names the channel.
QCoro::Task<int> BackupTargets::deleteActiveCloudBackupsUnlocked(QStringList fileNames)
{
    const sync::CloudSyncSettings settings = co_await m_service.cloudSettings().getCloudSyncSettings();
    std::shared_ptr<sync::CloudBackupStore> store;
    switch (settings.backend()) {
    case sync::CloudBackendType::none: throw Failure(FailureCode::validation, QStringLiteral("云存储通道未启用"));
    case sync::CloudBackendType::webdav:
        if (!(co_await m_service.cloudSettings().getWebDavConfig()).isConfigured())
            throw Failure(FailureCode::validation, QStringLiteral("WebDAV 未配置"));
        store = co_await m_service.cloudSettings().getWebDavTarget();
        break;
    case sync::CloudBackendType::s3:
        if (!(co_await m_service.cloudSettings().getS3Config()).isConfigured())
            throw Failure(FailureCode::validation, QStringLiteral("S3 对象存储未配置"));
        store = co_await m_service.cloudSettings().getS3Target();
        break;
    }
    for (const QString& name : fileNames) {
        // The archive goes first and the mark follows. If the deletion throws, the lock isn't
        // marked, so it can't claim that an archive still in the store was deleted.
        co_await store->deleteBackup(name);
        co_await markCloudConflictRefLockDeletedBestEffort(store.get(), name);
    }
    // This is the number of names asked for, unlike the local count: a deletion either returned or
    // threw past this line.
    co_return static_cast<int>(fileNames.size());
}

// The store is a raw pointer, so the caller must keep its owner alive until this task ends; the
// loop above does so with its shared pointer. A name that isn't a conflict archive's returns
// before any request is made.
QCoro::Task<> BackupTargets::markCloudConflictRefLockDeletedBestEffort(sync::CloudSyncObjectStoreHeadExtension* store,
                                                                       QString fileName)
{
    try {
        if (!store || !isConflictBackupFileName(fileName))
            co_return;
        const QString key = conflictRefLockKey(fileName);
        const std::optional<QByteArray> bytes = co_await store->getObjectOrNull(key);
        if (!bytes)
            co_return;
        const std::optional<jsontext::Json> object = jsonObjectOf(*bytes);
        if (!object)
            co_return;
        const sync::ConflictAttachmentRefLock lock = sync::ConflictAttachmentRefLock::fromJson(*object);
        // A lock already marked keeps its first deletion time; marking again would move that time
        // forward.
        if (lock.cloudArchiveDeletedAtMs())
            co_return;
        // The time is resolved with the store's help from the local clock, rather than writing the
        // device's own time unchanged into an object that other devices may read.
        const sync::ConflictAttachmentRefLock marked =
            lock.markCloudArchiveDeleted(sync::SyncEngine::resolveCalibratedGcNowMs(*store, m_service.nowMs()));
        co_await store->putObject(key, QByteArray::fromStdString(jsontext::dumpText(marked.toJson())),
                                  sync::kJsonContentType);
    } catch (const Failure&) {
        // Dropped: the mark is an optimisation of the attachment collection;
        // never fails.
        countDropped(DropReason::backgroundChore);
    }
}

// ---- what the cloud half asks ---------------------------------------------------------------------

QCoro::Task<QSet<QString>> BackupTargets::collectExistingConflictAndBackupFileNames(sync::CloudBackupStore* store)
{
    // Gathers the union of up to three places; a name found in several appears once. Each place
    // has its own try, so one that fails can't hide the names of the others. The result may
    // therefore be incomplete: an absent name doesn't prove that no such file exists.
    QSet<QString> names;
    try {
        const ActiveLocalTarget active = co_await resolveActiveLocalTarget(true);
        if (active.externalBinding) {
            const std::shared_ptr<files::FileAccess> access = m_service.fileAccess();
            const std::vector<files::ExternalBackupFileEntry> entries =
                co_await access->listExternalDirectoryFiles(*active.externalBinding);
            for (const files::ExternalBackupFileEntry& entry : entries)
                names.insert(entry.fileName);
        }
    } catch (const std::exception&) {
        // Dropped: a place that cannot be listed (or lists what it should
        // not) names no file.
        countDropped(DropReason::backgroundChore);
    }
    try {
        const std::shared_ptr<LocalDirectoryBackupTarget> local = m_localTarget;
        const std::vector<BackupFileMetadata> listed = co_await local->listBackups();
        for (const BackupFileMetadata& item : listed)
            names.insert(item.fileName);
    } catch (const std::exception&) {
        // Dropped, as above.
        countDropped(DropReason::backgroundChore);
    }
    // A null store means the cloud isn't asked, and the answer covers the local places alone.
    if (store) {
        try {
            const std::vector<BackupFileMetadata> listed = co_await store->listBackups();
            for (const BackupFileMetadata& item : listed)
                names.insert(item.fileName);
        } catch (const std::exception&) {
            // Dropped, as above.
            countDropped(DropReason::backgroundChore);
        }
    }
    co_return names;
}

// An external listing that succeeds decides the answer, including a "no"; the sandbox isn't
// consulted then. The sandbox answers when there is no external directory or its listing failed.
QCoro::Task<bool> BackupTargets::doesActiveLocalBackupExist(QString fileName)
{
    const ActiveLocalTarget active = co_await resolveActiveLocalTarget(true);
    if (active.externalBinding) {
        // C++ forbids co_await inside a catch handler, so the handler just sets this flag and the
        // rebind mark is written after it.
        bool failed = false;
        std::optional<bool> found;
        try {
            const std::shared_ptr<files::FileAccess> access = m_service.fileAccess();
            const std::vector<files::ExternalBackupFileEntry> entries =
                co_await access->listExternalDirectoryFiles(*active.externalBinding);
            found = std::any_of(entries.begin(), entries.end(),
                                [&](const files::ExternalBackupFileEntry& e) { return e.fileName == fileName; });
        } catch (const Failure&) {
            // The listing failed: reported below as a failed lookup.
            failed = true;
        }
        if (found)
            co_return *found;
        if (failed)
            co_await setExternalBackupNeedsRebindIfChanged(true);
    }
    // isFile is stricter than an existence test: a directory of that name doesn't count as a
    // backup.
    const QString dir = co_await m_service.backupsDirectory();
    co_return QFileInfo(QDir(dir).filePath(fileName)).isFile();
}

// Adds up the files on disk whose archive path is in the set. With the set {p, q, r} and files p
// of 100 bytes, q of 50 and x of 70, the result is 150: r has no file and adds nothing, and x
// wasn't asked for.
QCoro::Task<qint64> BackupTargets::computeTotalLocalAttachmentsBytes(QSet<QString> archivePaths)
{
    const QString dir = co_await m_service.attachmentsDirectory();
    // The closure carries copies of the directory and the set, so the file work doesn't depend on
    // this object's members.
    std::function<QCoro::Task<qint64>()> sum = [dir, archivePaths]() -> QCoro::Task<qint64> {
        qint64 total = 0;
        archive::forEachAttachmentFile(dir, [&](const QString& archivePath, const QFileInfo& info) {
            if (archivePaths.contains(archivePath))
                total += info.size();
        });
        co_return total;
    };
    const qint64 total = co_await ZorvelBackupService::runRootIo<qint64>(std::move(sum));
    co_return total;
}

} // namespace zm::backup
