// The archives one database writes: the export and the pack, the local
// images an archive takes, the backups in memory, on the local target and in
// the cloud, the automatic backups and the state that says one is due.
#include "data/backup/archive_writer.h"

#include "core/dropped.h"
#include "data/archive/attachment_files.h"
#include "data/backup/backup_service.h"
#include "data/backup/backup_targets.h"
#include "data/db/background_work.h"
#include "data/db/preferences.h"
#include "domain/backup/archive_paths.h"
#include "domain/backup/backup_names.h"
#include "domain/sync/sync_digest.h"
#include "core/sha256.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>

#include <unistd.h>

namespace zm::backup {

namespace {

using sync::CloudBackendType;

// Reads a whole file; storageUnavailable "无法读取本地图片附件" on failure.
QByteArray readWholeFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(FailureCode::storageUnavailable, QStringLiteral("无法读取本地图片附件"));
    QByteArray bytes = file.readAll();
    // readAll gives back whatever it got before an error, so a short or empty result proves
    // nothing by itself. The error state tells a failed read from a small file.
    if (file.error() != QFileDevice::NoError)
        throw Failure(FailureCode::storageUnavailable, QStringLiteral("无法读取本地图片附件"));
    return bytes;
}

// A zero or negative setting counts as one day, so it cannot make a backup due at each check: 6
// gives 21600000 ms, 0 gives 86400000 ms.
qint64 intervalMsOfHours(qint64 hours) { return (hours > 0 ? hours : 24) * 3600000LL; }

// Packs `input` (rows or an exported snapshot) inline below
// offloadRowThreshold rows, else on a pool thread; the observer, when there
// is one, is told the thread that packed. The pack's failure arrives
// unchanged.
template <typename Input>
QCoro::Task<archive::PackedZorvelBackup>
packOffloaded(std::shared_ptr<const Input> input, qint64 rows, archive::AttachmentBytes attachments, qint64 createdAtMs,
              bool includeAttachments, archive::AttachmentDigests remoteAttachmentManifest,
              std::function<void(QThread*)> observer)
{
    // Captures by value because the closure may run on a pool thread. The input is a shared
    // pointer to const data, so capturing it copies no rows, and the result also travels back as a
    // pointer.
    auto pack = [input, attachments, createdAtMs, includeAttachments, remoteAttachmentManifest, observer]() {
        if (observer)
            observer(QThread::currentThread());
        return std::make_shared<archive::PackedZorvelBackup>(
            archive::packZorvelArchive(createdAtMs, includeAttachments, *input, attachments, remoteAttachmentManifest));
    };
    std::shared_ptr<archive::PackedZorvelBackup> packed;
    if (rows < ZorvelBackupService::offloadRowThreshold) {
        packed = pack();
    } else {
        QCoro::Task<std::shared_ptr<archive::PackedZorvelBackup>> job = runInBackground(std::move(pack));
        packed = co_await std::move(job);
    }
    archive::PackedZorvelBackup out = std::move(*packed);
    co_return out;
}

// The image checksums the digest of a packed state covers: the packed
// bytes' digests where images were packed, else the disk's and the pending
// manifest's, as the canonical summary takes them.
QCoro::Task<archive::AttachmentDigests> checksumsOfPackedState(ZorvelBackupService* service,
                                                               const QStringList& referencedPaths,
                                                               const archive::AttachmentBytes& attachments)
{
    const archive::AttachmentDigests disk = co_await service->syncEngine().collectLocalAttachmentChecksums();
    const std::optional<sync::PendingRemoteAttachmentManifest> pending =
        co_await service->syncEngine().readPendingRemoteAttachmentManifest();
    archive::AttachmentDigests checksums = sync::SyncEngine::referencedAttachmentChecksums(
        referencedPaths, disk, pending ? pending->manifest : archive::AttachmentDigests());
    // Inserted last, so that for a packed image the digest of the bytes in the archive replaces
    // the disk's, whose file may have changed since it was read. Without packed images the loop
    // does nothing and the digests above stand.
    for (auto it = attachments.cbegin(); it != attachments.cend(); ++it)
        checksums.insert(it.key(), sha256Hex(it.value()));
    co_return checksums;
}

// What a new archive holds: whether images go in (the caller's choice, else
// the active cloud store's setting), the tables' text, written and deflated
// while they are read, and the local images the tables name when they go in.
struct BackupContents {
    // Kept beside the images because an empty `attachments` does not mean that images were left
    // out: the tables may name none.
    bool include;
    archive::ExportedSnapshot snapshot;
    archive::AttachmentBytes attachments;
};

// The contents of a new archive after the sandbox self-heal; fails as the
// settings reads, the export or the image reads fail.
// Whether a new archive takes the images: the caller's choice, else the
// active cloud store's setting (WebDAV's for no backend). Fails as the
// settings reads fail.
QCoro::Task<bool> archiveTakesImages(ZorvelBackupService* service, std::optional<bool> includeAttachments)
{
    // A given choice, true or false, decides without reading the cloud settings, so a failure
    // there cannot stop such a call.
    if (includeAttachments)
        co_return *includeAttachments;
    const sync::CloudSyncSettings settings = co_await service->cloudSettings().getCloudSyncSettings();
    if (settings.backend() == CloudBackendType::s3)
        co_return (co_await service->cloudSettings().getS3Config()).includeAttachments;
    co_return (co_await service->cloudSettings().getWebDavConfig()).includeAttachments;
}

QCoro::Task<BackupContents> gatherBackupContents(ZorvelBackupService* service, std::optional<bool> includeAttachments)
{
    // The self-heal comes before the export, and the images come last because only the export
    // knows which paths the tables name.
    co_await service->ensureSandboxSelfHealedOnce();
    const bool include = co_await archiveTakesImages(service, includeAttachments);
    archive::ExportedSnapshot snapshot = co_await service->archives().exportSnapshotForArchive();
    // This refers into `snapshot`, so it must be used up before the snapshot is moved into the
    // result.
    const QStringList& paths = snapshot.referencedPaths;
    archive::AttachmentBytes attachments;
    if (include)
        attachments = co_await service->archives().collectLocalAttachments(QSet<QString>(paths.begin(), paths.end()));
    co_return BackupContents{include, std::move(snapshot), std::move(attachments)};
}

// The directory a new archive is written in before its target takes it: the
// backups directory, or the system's temporary directory when that cannot
// be made (a file in its way, no application-data directory) while the
// archive goes to a bound folder.
QCoro::Task<QString> spoolDirectoryOf(ZorvelBackupService& service)
{
    QString dir;
    try {
        dir = co_await service.backupsDirectory();
    } catch (const Failure&) {
        // Dropped: the temporary directory serves instead; a write to the
        // sandbox itself then fails with its own message.
        dir.clear();
    }
    // mkpath also succeeds when the directory is already there; a false answer or an empty name
    // leads to the temporary directory.
    if (!dir.isEmpty() && QDir().mkpath(dir))
        co_return dir;
    co_return QDir::tempPath();
}

// A new file name in `dir` for an archive made at `createdAtMs`: a ".tmp"
// name no listing takes.
QString newSpoolPathIn(const QString& dir, qint64 createdAtMs)
{
    // The time alone could repeat, so 64 random bits follow as 16 zero-padded hex digits. Time
    // 1000 with the random value 255 gives ".archive_1000_00000000000000ff.zorvel.tmp".
    return QDir(dir).filePath(QStringLiteral(".archive_%1_%2.zorvel.tmp")
                                  .arg(createdAtMs)
                                  .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0')));
}

// Runs `write` inline below offloadRowThreshold rows, else on a pool
// thread, telling the service's observer (when there is one) the thread
// that wrote; gives the manifest it gives, its failure unchanged.
QCoro::Task<ZorvelManifest> runSpoolWrite(ZorvelBackupService& service, qint64 rows,
                                          std::function<ZorvelManifest()> write)
{
    // Fetched here and captured, so that the closure does not reach into the service from a pool
    // thread.
    const std::function<void(QThread*)> observer = service.archiveObserver();
    auto observed = [observer, write = std::move(write)]() {
        if (observer)
            observer(QThread::currentThread());
        return write();
    };
    // A count equal to the threshold already goes to the pool; only smaller ones are written on
    // the calling thread.
    if (rows < ZorvelBackupService::offloadRowThreshold)
        co_return observed();
    QCoro::Task<ZorvelManifest> job = runInBackground(std::move(observed));
    ZorvelManifest manifest = co_await std::move(job);
    co_return manifest;
}

// Writes the archive of `document` and `images` (or, without images, the
// remote attachment manifest) into the new file at `path`, synced; gives
// its manifest. A failure removes the file and arrives as
// packZorvelArchiveInto's, a failed write of the file as storageUnavailable
// "写入本地备份文件失败".
ZorvelManifest writeSpoolFile(const QString& path, qint64 createdAtMs, bool include,
                              const archive::ExportedDocument& document, std::vector<archive::AttachmentFile> images,
                              const archive::AttachmentDigests& remoteAttachmentManifest = {})
{
    // Declared before `out` so that on a throw the file is closed first and removed afterwards. It
    // stays armed until the end of the function, so each failure on the way takes the partly
    // written file with it.
    SpoolFileRemoval removal{path};
    const Failure writeFailed(FailureCode::storageUnavailable, QStringLiteral("写入本地备份文件失败"));
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw writeFailed;
    ZorvelManifest manifest;
    // Packing can fail over its input as well as over its output. Only a storageUnavailable
    // failure that comes with an error on `out` gets the write message; others pass with their own
    // code and text.
    try {
        manifest = archive::packZorvelArchiveInto(out, createdAtMs, include, document, std::move(images),
                                                  remoteAttachmentManifest);
    } catch (const Failure& failure) {
        // The stream writer's own text is the file's failure here.
        if (failure.code() == FailureCode::storageUnavailable && out.error() != QFileDevice::NoError)
            throw writeFailed;
        throw;
    }
    // flush hands Qt's buffer to the system, and fsync then asks the system to put it on the disk.
    // In the other order the buffered bytes would miss the sync, and after close there would be no
    // handle left to sync.
    if (!out.flush() || ::fsync(out.handle()) != 0)
        throw writeFailed;
    out.close();
    // Closing can itself report a write error, so the state is tested once more before the archive
    // counts as written.
    if (out.error() != QFileDevice::NoError)
        throw writeFailed;
    // An empty path disarms the removal; from here on the file belongs to the caller.
    removal.path.clear();
    return manifest;
}

} // namespace

// An empty path means that the file has been handed on. The existence test covers a file its
// target has already moved away, and a failed removal is ignored because a destructor has no one
// to report it to.
SpoolFileRemoval::~SpoolFileRemoval()
{
    if (!path.isEmpty() && QFileInfo::exists(path))
        QFile::remove(path);
}

// ---- export and pack ---------------------------------------------------------------------

QCoro::Task<archive::SnapshotRows> ArchiveWriter::exportAll22Tables()
{
    auto read = [](db::Connection& c) { return archive::exportAll22Tables(c); };
    archive::SnapshotRows rows = co_await m_service.database()->read(std::move(read));
    co_return rows;
}

// Gives the tables as text, together with the image paths they name and the row total, so that
// callers can choose images, digest and pack without holding row objects.
QCoro::Task<archive::ExportedSnapshot> ArchiveWriter::exportSnapshotForArchive()
{
    auto read = [](db::Connection& c) { return archive::exportSnapshotForArchive(c); };
    archive::ExportedSnapshot snapshot = co_await m_service.database()->read(std::move(read));
    co_return snapshot;
}

QCoro::Task<archive::PackedZorvelBackup>
ArchiveWriter::packArchiveOffloaded(archive::AttachmentBytes attachments, qint64 createdAtMs, bool includeAttachments,
                                    archive::SnapshotRows tables, archive::AttachmentDigests remoteAttachmentManifest)
{
    // Counted before the move below, which empties `tables`: counted afterwards, a large ledger
    // would look small enough to pack inline.
    const qint64 rows = ZorvelBackupService::countTotalTableRows(tables);
    // The rows move to the worker; attachment bytes are shared, not copied.
    archive::PackedZorvelBackup packed = co_await packOffloaded(
        std::make_shared<const archive::SnapshotRows>(std::move(tables)), rows, std::move(attachments), createdAtMs,
        includeAttachments, std::move(remoteAttachmentManifest), m_service.archiveObserver());
    co_return packed;
}

QCoro::Task<archive::PackedZorvelBackup>
ArchiveWriter::packArchiveOffloaded(archive::AttachmentBytes attachments, qint64 createdAtMs, bool includeAttachments,
                                    std::shared_ptr<const archive::SnapshotRows> tables,
                                    archive::AttachmentDigests remoteAttachmentManifest)
{
    // This overload shares the rows, so a caller can use the same ones for its digest and for the
    // pack. They are counted first because the pointer is given away in the next statement.
    const qint64 rows = ZorvelBackupService::countTotalTableRows(*tables);
    archive::PackedZorvelBackup packed =
        co_await packOffloaded(std::move(tables), rows, std::move(attachments), createdAtMs, includeAttachments,
                               std::move(remoteAttachmentManifest), m_service.archiveObserver());
    co_return packed;
}

QCoro::Task<archive::PackedZorvelBackup>
ArchiveWriter::packArchiveOffloaded(archive::AttachmentBytes attachments, qint64 createdAtMs, bool includeAttachments,
                                    archive::ExportedSnapshot snapshot,
                                    archive::AttachmentDigests remoteAttachmentManifest)
{
    // The count is taken while the snapshot is still whole; the move into shared ownership
    // follows.
    const qint64 rows = snapshot.totalRows();
    archive::PackedZorvelBackup packed = co_await packOffloaded(
        std::make_shared<const archive::ExportedSnapshot>(std::move(snapshot)), rows, std::move(attachments),
        createdAtMs, includeAttachments, std::move(remoteAttachmentManifest), m_service.archiveObserver());
    co_return packed;
}

// Holds the bytes of all wanted images in memory at once. listLocalAttachmentFiles gives only
// their places on disk, for archives that are written straight to a file.
QCoro::Task<archive::AttachmentBytes> ArchiveWriter::collectLocalAttachments(QSet<QString> wanted)
{
    const QString dir = co_await m_service.attachmentsDirectory();
    // Named first: GCC 12 destroys a temporary inside a co_await twice.
    std::function<QCoro::Task<archive::AttachmentBytes>()> collect =
        [dir, wanted]() -> QCoro::Task<archive::AttachmentBytes> {
        archive::AttachmentBytes found;
        // A wanted path without a file is simply absent from the result, whereas a file that is
        // there but cannot be read fails the whole collection through readWholeFile.
        archive::forEachAttachmentFile(dir, [&](const QString& archivePath, const QFileInfo& info) {
            if (wanted.contains(archivePath))
                found.insert(archivePath, readWholeFile(info.filePath()));
        });
        co_return found;
    };
    archive::AttachmentBytes out =
        co_await ZorvelBackupService::runRootIo<archive::AttachmentBytes>(std::move(collect));
    co_return out;
}

// Pairs the name inside the archive with the file on disk and opens nothing, leaving the reading
// to the archive writer. As above, a wanted path without a file is left out.
QCoro::Task<std::vector<archive::AttachmentFile>> ArchiveWriter::listLocalAttachmentFiles(QSet<QString> wanted)
{
    const QString dir = co_await m_service.attachmentsDirectory();
    std::function<QCoro::Task<std::vector<archive::AttachmentFile>>()> list =
        [dir, wanted]() -> QCoro::Task<std::vector<archive::AttachmentFile>> {
        std::vector<archive::AttachmentFile> found;
        archive::forEachAttachmentFile(dir, [&](const QString& archivePath, const QFileInfo& info) {
            if (wanted.contains(archivePath))
                found.push_back(archive::AttachmentFile{archivePath, info.filePath()});
        });
        co_return found;
    };
    std::vector<archive::AttachmentFile> out =
        co_await ZorvelBackupService::runRootIo<std::vector<archive::AttachmentFile>>(std::move(list));
    co_return out;
}

// Unlike the collecting methods, this one fails with readWholeFile's storageUnavailable when the
// image is not on disk, instead of leaving it out.
QCoro::Task<QByteArray> ArchiveWriter::readSingleLocalAttachmentBytes(QString archivePath)
{
    const QString dir = co_await m_service.attachmentsDirectory();
    const QString normalized = normalizeAttachmentArchivePath(archivePath);
    // Cutting by length relies on the normalised path starting with this prefix:
    // "attachments/2/a.jpg" leaves "2/a.jpg", which is then joined to the directory one segment at
    // a time.
    const QString relative = normalized.mid(QStringLiteral("attachments/").size());
    std::function<QCoro::Task<QByteArray>()> read = [dir, relative]() -> QCoro::Task<QByteArray> {
        QString path = dir;
        for (const QString& segment : relative.split(QLatin1Char('/')))
            path = QDir(path).filePath(segment);
        co_return readWholeFile(path);
    };
    QByteArray bytes = co_await ZorvelBackupService::runRootIo<QByteArray>(std::move(read));
    co_return bytes;
}

// ---- archives -------------------------------------------------------------------------------

QCoro::Task<archive::PackedZorvelBackup> ArchiveWriter::createBackupBytes(std::optional<bool> includeAttachments)
{
    BackupContents contents = co_await gatherBackupContents(&m_service, includeAttachments);
    const qint64 createdAtMs = m_service.nowMs();
    archive::PackedZorvelBackup packed = co_await packArchiveOffloaded(contents.attachments, createdAtMs,
                                                                       contents.include, std::move(contents.snapshot));
    co_return packed;
}

QCoro::Task<ArchiveWriter::PackedBackupWithDigest>
ArchiveWriter::createBackupBytesWithDigest(std::optional<bool> includeAttachments)
{
    BackupContents contents = co_await gatherBackupContents(&m_service, includeAttachments);
    const qint64 createdAtMs = m_service.nowMs();
    PackedBackupWithDigest out;
    // The digest is the one of the tables' text and of the packed images.
    const archive::AttachmentDigests checksums =
        co_await checksumsOfPackedState(&m_service, contents.snapshot.referencedPaths, contents.attachments);
    // Must come before the pack, which moves the snapshot away and with it the text and the row
    // count used here.
    out.dataSha256 = co_await m_service.syncEngine().computeDigestOfTextOffloaded(checksums, contents.snapshot.text(),
                                                                                  contents.snapshot.totalRows());
    out.packed = co_await packArchiveOffloaded(contents.attachments, createdAtMs, contents.include,
                                               std::move(contents.snapshot));
    const std::shared_ptr<BackupFaultPoints> faults = m_service.faultPoints();
    co_await faults->afterBackupPacked();
    co_return out;
}

// Writes the archive to a spool file and not into memory, and takes the digest in the same pass
// over the tables. On success the file at the returned path is the caller's to move or remove; a
// failure leaves none behind.
QCoro::Task<ArchiveWriter::SpooledBackup> ArchiveWriter::spoolBackupWithDigest(std::optional<bool> includeAttachments)
{
    co_await m_service.ensureSandboxSelfHealedOnce();
    const bool include = co_await archiveTakesImages(&m_service, includeAttachments);
    // The digest takes the tables' text while the export writes it.
    auto digest = std::make_shared<crypto::Sha256>();
    // The running digest has a fixed order: started here, fed by the export, closed with the
    // attachments text at the end. The result is recorded and later compared with
    // computeCanonicalStateDigest, so for an unchanged ledger it has to match that value; feeding
    // it anything else would make each later test report a change.
    sync::startSyncDigest(*digest);
    auto read = [digest](db::Connection& c) { return archive::exportDocumentForArchive(c, digest); };
    // Shared and const because the write below may use it on a pool thread, while this coroutine
    // still needs its referenced paths afterwards.
    auto document =
        std::make_shared<const archive::ExportedDocument>(co_await m_service.database()->read(std::move(read)));
    std::vector<archive::AttachmentFile> images;
    if (include) {
        const QStringList& paths = document->referencedPaths;
        images = co_await listLocalAttachmentFiles(QSet<QString>(paths.begin(), paths.end()));
    }
    const QString dir = co_await spoolDirectoryOf(m_service);
    const qint64 createdAtMs = m_service.nowMs();
    const QString path = newSpoolPathIn(dir, createdAtMs);
    SpooledBackup out;
    out.path = path;
    out.manifest =
        co_await runSpoolWrite(m_service, document->totalRows(), [path, createdAtMs, include, document, images]() {
            return writeSpoolFile(path, createdAtMs, include, *document, images);
        });
    // writeSpoolFile removes its own file when it fails, so this guard is needed only from here
    // on, for failures while the digest is being completed.
    SpoolFileRemoval removal{path};

    // The images' checksums as the packed state has them: the packed files'
    // digests over the disk's and the pending manifest's.
    const archive::AttachmentDigests disk = co_await m_service.syncEngine().collectLocalAttachmentChecksums();
    const std::optional<sync::PendingRemoteAttachmentManifest> pending =
        co_await m_service.syncEngine().readPendingRemoteAttachmentManifest();
    archive::AttachmentDigests checksums = sync::SyncEngine::referencedAttachmentChecksums(
        document->referencedPaths, disk, pending ? pending->manifest : archive::AttachmentDigests());
    // Goes over the disk's digests last, so that for a path in both the value of what was packed
    // wins.
    for (const auto& [archivePath, checksum] : out.manifest.filesChecksum)
        checksums.insert(archivePath, checksum);
    out.dataSha256 = sync::finishSyncDigest(*digest, sync::canonicalSyncAttachmentsText(checksums));

    // The hook runs while the guard is still armed, so a failure raised in it removes the spool
    // file as well.
    const std::shared_ptr<BackupFaultPoints> faults = m_service.faultPoints();
    co_await faults->afterBackupPacked();
    // Hands the file over as the last step. The callers put a SpoolFileRemoval of their own on the
    // path as soon as they receive it.
    removal.path.clear();
    co_return out;
}

// Spools an archive of rows the caller already holds, under the caller's time and with the
// caller's choice of images. It takes no digest, so dataSha256 keeps its default, and the finished
// file is left to the caller.
QCoro::Task<ArchiveWriter::SpooledBackup>
ArchiveWriter::spoolArchiveOfRows(qint64 createdAtMs, bool includeAttachments,
                                  std::shared_ptr<const archive::SnapshotRows> tables, QSet<QString> images,
                                  archive::AttachmentDigests remoteAttachmentManifest)
{
    std::vector<archive::AttachmentFile> files;
    // Without wanted images the walk through the attachments directory is skipped.
    if (includeAttachments && !images.isEmpty())
        files = co_await listLocalAttachmentFiles(std::move(images));
    const QString path = newSpoolPathIn(co_await spoolDirectoryOf(m_service), createdAtMs);
    SpooledBackup out;
    out.path = path;
    out.manifest = co_await runSpoolWrite(
        m_service, tables->totalRows(),
        [path, createdAtMs, includeAttachments, tables, files, remoteAttachmentManifest]() {
            // Built inside the closure, so that for a large ledger turning the rows into a
            // document also happens on the pool thread.
            const archive::ExportedDocument document = archive::documentOfRowsForArchive(*tables);
            return writeSpoolFile(path, createdAtMs, includeAttachments, document, files, remoteAttachmentManifest);
        });
    co_return out;
}

// ---- local backups ------------------------------------------------------------------------------

QCoro::Task<BackupFileMetadata> ArchiveWriter::createLocalBackup()
{
    // The methods ending in Unlocked do not enter the exclusive section themselves; they are
    // called from bodies that already run inside it, like this one. Keep to that when adding a
    // caller.
    std::function<QCoro::Task<BackupFileMetadata>()> body = [this]() -> QCoro::Task<BackupFileMetadata> {
        BackupFileMetadata saved = co_await createLocalBackupUnlocked();
        co_return saved;
    };
    BackupFileMetadata saved = co_await m_service.runExclusive<BackupFileMetadata>(std::move(body));
    co_return saved;
}

QCoro::Task<BackupFileMetadata> ArchiveWriter::createLocalBackupUnlocked()
{
    // No choice is given, so the active cloud store's setting decides about the images even though
    // this archive goes to the local target.
    const SpooledBackup made = co_await spoolBackupWithDigest(std::nullopt);
    // The target moves the file into place; what a failure leaves goes here.
    const SpoolFileRemoval removal{made.path};
    // Taken from the manifest and not from the clock again, so the target's copy and the recorded
    // state carry the archive's own time.
    const qint64 createdAtMs = made.manifest.createdAtMs;
    const LocalBackupWrite written =
        co_await m_service.targets().writeFileToLocalWithFallback(createdAtMs, std::nullopt, made.path);
    // Recorded only after the target has taken the file. Recorded earlier, a failed write would
    // make the next change test believe that this data is already backed up.
    co_await recordCompletedLocalBackupState(createdAtMs, made.dataSha256);
    // The archive is written and recorded: a failed pruning must not report
    // the backup as failed. The next backup prunes again.
    try {
        // Prunes the target that took the file, which after a fallback need not be the configured
        // one.
        co_await m_service.targets().pruneBackupsOnTargetIfNeeded(written.saved.fileName, written.targetUsed);
    } catch (const Failure&) {
        // Dropped: the backup stands; the next one prunes again.
        countDropped(DropReason::backgroundChore);
    }
    BackupFileMetadata saved = written.saved;
    co_return saved;
}

// ---- share, save dialog, existing archives ---------------------------------------------------------

QCoro::Task<QString> ArchiveWriter::shareBackup(std::shared_ptr<files::FileAccess> fileAccess)
{
    // Sharing records no backup state, so it neither restarts an interval nor hides changes from
    // the automatic backups.
    const archive::PackedZorvelBackup packed = co_await createBackupBytes(std::nullopt);
    const QString name = formatZorvelBackupFileName(QDateTime::fromMSecsSinceEpoch(packed.manifest.createdAtMs));
    co_await fileAccess->shareBytes(name, packed.bytes, QStringLiteral("Brisaleth数据备份 ") + name);
    co_return name;
}

QCoro::Task<QString> ArchiveWriter::exportBackupToSaveLocation(std::shared_ptr<files::FileAccess> fileAccess)
{
    const SpooledBackup made = co_await spoolBackupWithDigest(std::nullopt);
    // The dialog's place takes the file; a dismissed dialog leaves it here.
    const SpoolFileRemoval removal{made.path};
    const qint64 createdAtMs = made.manifest.createdAtMs;
    const QString name = formatZorvelBackupFileName(QDateTime::fromMSecsSinceEpoch(createdAtMs));
    co_await fileAccess->saveFile(name, made.path);
    // Uses the same keys as the cloud uploads, so a saved export also restarts the silent cloud
    // backup's interval and counts as its last known state. If saveFile throws, nothing is
    // recorded.
    co_await recordCompletedBackupState(createdAtMs, made.dataSha256);
    co_return name;
}

QCoro::Task<QString> ArchiveWriter::exportExistingBackup(std::shared_ptr<files::FileAccess> fileAccess,
                                                         QString fileName, bool fromCloud)
{
    // The name passes the validator before either store sees it, and the validator's result is the
    // name used for both reading and saving.
    const QString name = validateSafeBackupFileName(fileName);
    QByteArray bytes;
    if (fromCloud) {
        // Reads from the backend selected now. With none selected there is no store to ask, which
        // is a validation failure and not an empty file.
        const sync::CloudSyncSettings settings = co_await m_service.cloudSettings().getCloudSyncSettings();
        std::shared_ptr<sync::CloudBackupStore> store;
        if (settings.backend() == CloudBackendType::s3)
            store = co_await m_service.cloudSettings().getS3Target();
        else if (settings.backend() == CloudBackendType::webdav)
            store = co_await m_service.cloudSettings().getWebDavTarget();
        else
            throw Failure(FailureCode::validation, QStringLiteral("云存储通道未启用"));
        bytes = co_await store->readBackup(name);
    } else {
        const ActiveLocalTarget active = co_await m_service.targets().resolveActiveLocalTarget(true);
        const std::shared_ptr<sync::BackupTarget> target = active.target;
        bytes = co_await target->readBackup(name);
    }
    // The archive is only copied out and may be older than the ledger, so no backup state is
    // recorded for it.
    co_await fileAccess->saveBytes(name, bytes);
    co_return name;
}

// ---- cloud uploads -------------------------------------------------------------------------------

namespace {

// Packs, names the archive clear of the store's listing (none when the
// listing fails), uploads it and records the state; the store's metadata
// with the packed manifest.
QCoro::Task<BackupFileMetadata> uploadNewArchive(ZorvelBackupService* service,
                                                 std::shared_ptr<sync::CloudBackupStore> store, bool include,
                                                 sync::TransferProgress onProgress)
{
    const ArchiveWriter::SpooledBackup made = co_await service->archives().spoolBackupWithDigest(include);
    const SpoolFileRemoval removal{made.path};
    const qint64 createdAtMs = made.manifest.createdAtMs;
    QStringList existing;
    try {
        // Listed after the packing and just before the upload, which keeps the time short in which
        // another upload could take the chosen name.
        const std::vector<BackupFileMetadata> listed = co_await store->listBackups();
        for (const BackupFileMetadata& item : listed)
            existing << item.fileName;
    } catch (const Failure&) {
        // Dropped: without the listing the dated name alone is used.
        existing.clear();
    }
    const QString name = formatZorvelBackupFileName(QDateTime::fromMSecsSinceEpoch(createdAtMs), existing);
    BackupFileMetadata written = co_await store->writeBackupFile(name, made.path, onProgress);
    // Reached only when the upload has returned. A failed one leaves the last time and digest as
    // they were, so the next automatic run still finds a backup due.
    co_await service->archives().recordCompletedBackupState(createdAtMs, made.dataSha256);
    // The caller gets the manifest of the file just sent, whatever the store put into its own
    // metadata.
    written.manifest = made.manifest;
    co_return written;
}

} // namespace

QCoro::Task<BackupFileMetadata> ArchiveWriter::uploadBackupToWebDavUnlocked(sync::TransferProgress onProgress)
{
    const sync::WebDavConfig config = co_await m_service.cloudSettings().getWebDavConfig();
    // Tested before anything is packed, so an incomplete configuration fails without the cost of
    // an export.
    if (!config.isConfigured())
        throw Failure(FailureCode::validation, QStringLiteral("WebDAV 未配置"));
    std::shared_ptr<sync::CloudBackupStore> store = co_await m_service.cloudSettings().getWebDavTarget();
    BackupFileMetadata written =
        co_await uploadNewArchive(&m_service, std::move(store), config.includeAttachments, onProgress);
    co_return written;
}

QCoro::Task<BackupFileMetadata> ArchiveWriter::uploadBackupToS3Unlocked(sync::TransferProgress onProgress)
{
    const sync::S3Config config = co_await m_service.cloudSettings().getS3Config();
    if (!config.isConfigured())
        throw Failure(FailureCode::validation, QStringLiteral("S3 对象存储未配置"));
    std::shared_ptr<sync::CloudBackupStore> store = co_await m_service.cloudSettings().getS3Target();
    // The images follow this store's own setting, passed as an explicit choice, so
    // archiveTakesImages does not look at the active backend.
    BackupFileMetadata written =
        co_await uploadNewArchive(&m_service, std::move(store), config.includeAttachments, onProgress);
    co_return written;
}

QCoro::Task<BackupFileMetadata> ArchiveWriter::uploadToActiveCloudBackup(sync::TransferProgress onProgress)
{
    std::function<QCoro::Task<BackupFileMetadata>()> body = [this, onProgress]() -> QCoro::Task<BackupFileMetadata> {
        // Read inside the exclusive section, so a channel changed while this call was waiting is
        // the one used.
        const sync::CloudSyncSettings settings = co_await m_service.cloudSettings().getCloudSyncSettings();
        if (settings.backend() == CloudBackendType::s3) {
            BackupFileMetadata written = co_await uploadBackupToS3Unlocked(onProgress);
            co_return written;
        }
        if (settings.backend() == CloudBackendType::webdav) {
            BackupFileMetadata written = co_await uploadBackupToWebDavUnlocked(onProgress);
            co_return written;
        }
        // A missing channel is a failure here, whereas runSilentAutoBackupIfNeeded answers it with
        // no result.
        throw Failure(FailureCode::validation, QStringLiteral("请先选择并配置云存储通道（WebDAV 或 S3）"));
    };
    BackupFileMetadata written = co_await m_service.runExclusive<BackupFileMetadata>(std::move(body));
    co_return written;
}

// ---- automatic backups ------------------------------------------------------------------------------

QCoro::Task<std::optional<BackupFileMetadata>>
ArchiveWriter::runLocalAutoBackupForTrigger(sync::AutoTriggerSource source)
{
    using Result = std::optional<BackupFileMetadata>;
    // All tests run inside the exclusive section together with the backup. When two triggers come
    // close together, the second one therefore sees the time and digest the first has recorded.
    std::function<QCoro::Task<Result>()> body = [this, source]() -> QCoro::Task<Result> {
        Result made = co_await runLocalAutoBackupForTriggerUnlocked(source);
        co_return made;
    };
    Result made = co_await m_service.runExclusive<Result>(std::move(body));
    co_return made;
}

QCoro::Task<std::optional<BackupFileMetadata>>
ArchiveWriter::runLocalAutoBackupForTriggerUnlocked(sync::AutoTriggerSource source)
{
    const sync::LocalAutoBackupPolicy policy = co_await m_service.cloudSettings().getLocalAutoBackupPolicy();
    if (!sync::isLocalTriggerEnabled(policy, source))
        co_return std::nullopt;
    // Filled only for the schedule; for other sources it stays empty, and the final decision below
    // gets no last time.
    std::optional<qint64> last;
    if (source == sync::AutoTriggerSource::schedule) {
        // The cheap test first: no digest while the interval runs.
        last = co_await getLastLocalAutoBackupAtMs();
        // The policy's minutes become milliseconds: 60 minutes are 3600000, so a backup made 59
        // minutes ago ends the run here. Without a recorded time the run goes on.
        if (last && m_service.nowMs() - *last < policy.scheduleIntervalMinutes() * 60000)
            co_return std::nullopt;
    }
    // This digests the whole current state, which is the costly step, so the policy and the
    // interval are tested before it.
    const bool changed = co_await hasLocalDataChangedForLocalBackup();
    if (!sync::shouldRunLocalAutoBackupForTrigger(last, changed, m_service.nowMs(), policy, source))
        co_return std::nullopt;
    BackupFileMetadata saved = co_await createLocalBackupUnlocked();
    co_return saved;
}

QCoro::Task<std::optional<BackupFileMetadata>> ArchiveWriter::runSilentAutoBackupIfNeeded()
{
    using Result = std::optional<BackupFileMetadata>;
    // This first look lets a ledger without a cloud channel return without entering the exclusive
    // section. The body reads the setting again because it may change while the call waits.
    const sync::CloudSyncSettings settings = co_await m_service.cloudSettings().getCloudSyncSettings();
    if (settings.backend() == CloudBackendType::none)
        co_return std::nullopt;
    std::function<QCoro::Task<Result>()> body = [this]() -> QCoro::Task<Result> {
        Result made = co_await runSilentAutoBackupIfNeededUnlocked();
        co_return made;
    };
    Result made = co_await m_service.runExclusive<Result>(std::move(body));
    co_return made;
}

QCoro::Task<std::optional<BackupFileMetadata>> ArchiveWriter::runSilentAutoBackupIfNeededUnlocked()
{
    const sync::CloudSyncSettings settings = co_await m_service.cloudSettings().getCloudSyncSettings();
    if (settings.backend() == CloudBackendType::none)
        co_return std::nullopt;
    // The backend none has been ruled out, so whatever is not S3 is treated as WebDAV from here
    // on.
    const bool s3 = settings.backend() == CloudBackendType::s3;
    bool enabled = false;
    bool configured = false;
    qint64 hours = 24;
    if (s3) {
        const sync::S3Config config = co_await m_service.cloudSettings().getS3Config();
        enabled = config.autoBackupEnabled;
        configured = config.isConfigured();
        hours = config.autoBackupIntervalHours;
    } else {
        const sync::WebDavConfig config = co_await m_service.cloudSettings().getWebDavConfig();
        enabled = config.autoBackupEnabled;
        configured = config.isConfigured();
        hours = config.autoBackupIntervalHours;
    }
    // Being switched off or not configured is a quiet "nothing to do" here, while the upload
    // methods answer a missing configuration with a validation failure.
    if (!enabled || !configured)
        co_return std::nullopt;
    const std::optional<qint64> last = co_await getLastBackupAtMs();
    // Without a recorded time a backup is due. With an interval of 6 hours, or 21600000 ms, a
    // backup 5 hours old, or 18000000 ms, ends the run here.
    if (last && m_service.nowMs() - *last < intervalMsOfHours(hours))
        co_return std::nullopt;
    // Comes last because it digests the whole state, while the tests before it read only settings
    // and one stored time.
    if (!co_await hasLocalDataChanged())
        co_return std::nullopt;
    if (s3) {
        BackupFileMetadata written = co_await uploadBackupToS3Unlocked();
        co_return written;
    }
    BackupFileMetadata written = co_await uploadBackupToWebDavUnlocked();
    co_return written;
}

QCoro::Task<std::optional<QString>>
ArchiveWriter::maybeCreateSyncArchiveBackup(qint64 intervalMs, sync::CloudBackupStore* store, bool includeAttachments,
                                            archive::SnapshotRows tables, qint64 nowMs)
{
    // The rows move into shared ownership, so that the other overload can use them for the image
    // paths, the digest and the pack without copying them.
    std::optional<QString> name = co_await maybeCreateSyncArchiveBackup(
        intervalMs, store, includeAttachments, std::make_shared<const archive::SnapshotRows>(std::move(tables)), nowMs);
    co_return name;
}

QCoro::Task<std::optional<QString>>
ArchiveWriter::maybeCreateSyncArchiveBackup(qint64 intervalMs, sync::CloudBackupStore* store, bool includeAttachments,
                                            std::shared_ptr<const archive::SnapshotRows> tables, qint64 nowMs)
{
    // A large ledger's rows are freed on a pool thread, not the loop's.
    struct ReleasedOffLoop {
        // Bound to the coroutine's own parameter. The destructor runs on each way out and takes
        // the pointer before the parameter is destroyed, which could otherwise free the rows on
        // this thread as their last owner.
        std::shared_ptr<const archive::SnapshotRows>& rows;
        ~ReleasedOffLoop() { releaseInBackground(std::move(rows)); }
    } released{tables};
    try {
        // The same last time is set by cloud uploads and saved exports, so any of these also
        // postpones this archive.
        const std::optional<qint64> last = co_await getLastBackupAtMs();
        if (last && nowMs - *last < intervalMs)
            co_return std::nullopt;
        const QStringList paths = archive::extractReferencedAttachmentArchivePathsFromTables(*tables);
        archive::AttachmentBytes attachments;
        if (includeAttachments)
            attachments = co_await collectLocalAttachments(QSet<QString>(paths.begin(), paths.end()));
        const archive::AttachmentDigests checksums = co_await checksumsOfPackedState(&m_service, paths, attachments);
        // Taken from the same rows and image bytes that are packed next, so the recorded digest
        // describes this archive.
        const QString digest = co_await m_service.syncEngine().computeDigestOffloaded(checksums, tables);
        const archive::PackedZorvelBackup packed =
            co_await packArchiveOffloaded(attachments, nowMs, includeAttachments, tables);
        QStringList existing;
        try {
            const std::vector<BackupFileMetadata> listed = co_await store->listBackups();
            for (const BackupFileMetadata& item : listed)
                existing << item.fileName;
        } catch (const Failure&) {
            // Dropped: without the listing the dated name alone is used.
            existing.clear();
        }
        const QString name = formatZorvelBackupFileName(QDateTime::fromMSecsSinceEpoch(nowMs), existing);
        co_await store->writeBackup(name, packed.bytes);
        // The digest covers the rows handed in and not the database as it is now, so edits made
        // since then still show up as changes in the next test. It is recorded only after the
        // store has taken the archive.
        co_await recordCompletedBackupState(nowMs, digest);
        co_await m_service.targets().recordSyncArchiveName(name);
        co_return name;
    } catch (const Failure&) {
        // Dropped: the archive after a sync is best effort and the sync has
        // succeeded; the next run past the interval tries again.
        co_return std::nullopt;
    }
}

// ---- change tests and last times ------------------------------------------------------------------------

QCoro::Task<bool> ArchiveWriter::hasLocalDataChanged()
{
    auto read = [](db::Connection& c) { return db::readPreference(c, db::prefs::backupLastDataSha256); };
    const std::optional<QString> recorded = co_await m_service.database()->read(std::move(read));
    // One counter for both change tests; it goes up before the await, so a digest that fails is
    // counted too.
    ++m_changeTestDigestCount;
    const QString digest = co_await m_service.syncEngine().computeCanonicalStateDigest();
    // No recorded digest counts as changed, so a first backup is made. Trimming and lower case
    // keep a mere difference in form from counting: " AB12 " equals "ab12".
    co_return !recorded || recorded->trimmed().toLower() != digest.toLower();
}

QCoro::Task<bool> ArchiveWriter::hasLocalDataChangedForLocalBackup()
{
    // Local backups keep a digest of their own, so a local backup does not hide changes from the
    // cloud backup, nor the other way round.
    auto read = [](db::Connection& c) { return db::readPreference(c, db::prefs::localAutoBackupLastSha256); };
    const std::optional<QString> recorded = co_await m_service.database()->read(std::move(read));
    ++m_changeTestDigestCount;
    const QString digest = co_await m_service.syncEngine().computeCanonicalStateDigest();
    co_return !recorded || recorded->trimmed().toLower() != digest.toLower();
}

QCoro::Task<std::optional<qint64>> ArchiveWriter::getLastBackupAtMs()
{
    auto read = [](db::Connection& c) { return db::readPreference(c, db::prefs::backupLastAtMs); };
    const std::optional<QString> text = co_await m_service.database()->read(std::move(read));
    // The interval tests take an empty result as "no backup yet" and let the run go on.
    co_return db::decimalPreferenceValue(text);
}

// The time is written by each completed local backup, including those of createLocalBackup, so
// such a backup restarts the schedule's interval too.
QCoro::Task<std::optional<qint64>> ArchiveWriter::getLastLocalAutoBackupAtMs()
{
    auto read = [](db::Connection& c) { return db::readPreference(c, db::prefs::localAutoBackupLastAtMs); };
    const std::optional<QString> text = co_await m_service.database()->read(std::move(read));
    co_return db::decimalPreferenceValue(text);
}

QCoro::Task<> ArchiveWriter::recordCompletedBackupState(qint64 createdAtMs, QString dataSha256)
{
    // Time and digest go into one write, so the pair describes the same archive: the interval test
    // reads the first and the change test the second.
    auto write = [createdAtMs, dataSha256](db::Connection& c) {
        db::writePreference(c, db::prefs::backupLastAtMs, QString::number(createdAtMs));
        db::writePreference(c, db::prefs::backupLastDataSha256, dataSha256);
    };
    co_await m_service.database()->write(std::move(write));
}

QCoro::Task<> ArchiveWriter::recordCompletedLocalBackupState(qint64 createdAtMs, QString dataSha256)
{
    // The local pair of keys, read only by the local trigger's tests; the cloud interval and its
    // change test are not affected by a local backup.
    auto write = [createdAtMs, dataSha256](db::Connection& c) {
        db::writePreference(c, db::prefs::localAutoBackupLastAtMs, QString::number(createdAtMs));
        db::writePreference(c, db::prefs::localAutoBackupLastSha256, dataSha256);
    };
    co_await m_service.database()->write(std::move(write));
}

} // namespace zm::backup
