/*
 * Wires the backup service together and keeps what its parts share: the directory providers, the
 * database's clock, the scope depths and the fault points. The constructor builds the parts in
 * dependency order, and most of them reach back through the service they were given. The self-heal
 * runs once per service object: it completes an interrupted restore swap, repairs or clears
 * leftovers around the attachments, then clears old temporary files and expired command rows. Its
 * helpers signal a failed step with a private exception that ends the current stage but not the
 * whole run. Archive verification runs inline for small input and in the background for large.
 */
#include "core/dropped.h"
#include "data/backup/backup_service.h"
#include "data/db/errors.h"
#include "data/db/awaited_error.h"

#include "data/backup/service_sync_frame.h"

#include "data/attachment/bill_attachment_service.h"
#include "data/archive/attachment_files.h"
#include "data/command/command_journal.h"
#include "data/db/background_work.h"
#include "domain/backup/backup_names.h"
#include "domain/backup/etag_rules.h"

#include <QCoro/QCoroTimer>

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>

#include <unistd.h>

namespace zm::backup {

namespace {

// Ends stage 1 and 2 of the self-heal when a listing or a move fails.
struct SelfHealStageFailed {};

// Yields an absolute path without a trailing slash, which the sibling search relies on: it appends
// ".bak_" to the path, and "/d/att/" would give "/d/att/.bak_", which doesn't match
// "/d/att.bak_1".
QString cleanPathOf(const QString& path) { return QDir::cleanPath(QDir(path).absolutePath()); }

// An age exactly at the limit counts as stale: with a limit of 3600000 and a start of 10000000, a
// time of 6400000 is stale and 6400001 is not. A modification time that can't be read ends the
// stage instead of being guessed.
bool isStale(const QFileInfo& info, qint64 startMs)
{
    const QDateTime modified = info.lastModified();
    if (!modified.isValid())
        throw SelfHealStageFailed{};
    return modified.toMSecsSinceEpoch() <= startMs - ZorvelBackupService::staleLeftoverAgeMs;
}

// Moves back the files of an interrupted incremental update that are
// missing from the attachments directory `target`.
void restoreMissingFilesFrom(const QString& rollbackDir, const QString& target)
{
    // Fills gaps only: a file already in the target wins over the rollback's copy. Subdirectories
    // are kept, so "a/b.jpg" in the rollback lands at "a/b.jpg" in the target.
    QDirIterator it(rollbackDir, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    const QDir rollback(rollbackDir);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isSymLink() || !info.isFile())
            continue;
        const QString relative = rollback.relativeFilePath(path);
        // The marker at the top of the rollback directory is bookkeeping, not an attachment.
        if (relative == QLatin1String(".in_progress"))
            continue;
        const QString destination = QDir(target).filePath(relative);
        if (QFileInfo::exists(destination))
            continue;
        // The destination's directory is created first because a rename doesn't create it. A
        // failure throws before the caller removes the rollback directory, so the files not yet
        // moved stay there.
        if (!QDir().mkpath(QFileInfo(destination).absolutePath()) || !QFile::rename(path, destination))
            throw SelfHealStageFailed{};
    }
}

// Stage 1: the rollback and staging directories beside the attachments
// directory `target`.
// Removes this user's restore staging directories in `directory` that are
// an hour old; never fails (an entry that cannot be read or removed stays).
void removeStaleRestoreStagingIn(const QString& directory, qint64 startMs)
{
    const QFileInfoList entries = QDir(directory).entryInfoList({kRestoreStagingPrefix + QLatin1Char('*')},
                                                                QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo& info : entries) {
        // The shared temporary folder can hold other users' directories with the same prefix, so
        // the owner is compared as well as the name.
        if (info.isSymLink() || info.ownerId() != ::getuid())
            continue;
        // An unreadable time skips the entry here, where isStale would throw; this clean-up has no
        // stage to end.
        const QDateTime modified = info.lastModified();
        if (modified.isValid() && modified.toMSecsSinceEpoch() <= startMs - ZorvelBackupService::staleLeftoverAgeMs)
            QDir(info.absoluteFilePath()).removeRecursively();
    }
}

// Works in two passes: the first sorts the siblings into rollbacks and removals without touching
// the disk, the second acts on them. An interrupted restore swap must be completed beforehand, or
// its staging directory could be removed here as a leftover.
void healAttachmentSiblings(const QString& target, qint64 startMs)
{
    const QString parent = QFileInfo(target).absolutePath();
    if (!QFileInfo(parent).isDir())
        return;
    struct Candidate {
        QString path;
        qint64 modifiedMs;
    };
    std::vector<Candidate> rollbacks;
    QStringList removals;
    const QFileInfoList entries =
        QDir(parent).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& info : entries) {
        if (info.isSymLink() || !info.isDir())
            continue;
        const QString path = QDir::cleanPath(info.absoluteFilePath());
        // With the target "/d/att", "/d/att.bak_1" is a rollback, "/d/att.staging_1" is staging
        // and "/d/att2" is neither.
        const bool rollback = path.startsWith(target + QStringLiteral(".bak_"));
        const bool staging =
            path.startsWith(target + QStringLiteral(".staging_")) || info.fileName().startsWith(kRestoreStagingPrefix);
        if (!rollback && !staging)
            continue;
        // An unreadable time throws here, before anything has been moved or deleted.
        const bool stale = isStale(info, startMs);
        // A rollback is a candidate at whatever age, since an update interrupted a minute ago may
        // need it now. Age decides just whether it may also be removed.
        if (rollback)
            rollbacks.push_back({path, info.lastModified().toMSecsSinceEpoch()});
        if (stale)
            removals << path;
    }
    // Newest first: the front is the one to put back, and in the merge below the newest copy of a
    // file arrives first.
    std::stable_sort(rollbacks.begin(), rollbacks.end(),
                     [](const Candidate& a, const Candidate& b) { return a.modifiedMs > b.modifiedMs; });

    // With the attachments directory gone, the newest rollback takes its place by a rename. The
    // other rollbacks stay until they are stale.
    if (!QFileInfo::exists(target) && !rollbacks.empty()) {
        if (!QDir().rename(rollbacks.front().path, target))
            throw SelfHealStageFailed{};
        removals.removeAll(rollbacks.front().path);
    } else if (QFileInfo::exists(target)) {
        // With the directory present, a rollback is merged only if it carries the marker of an
        // unfinished update. If two of them hold "a.jpg" and the target lacks it, the newer copy
        // is moved in and the older one goes with its directory.
        for (const Candidate& rollback : rollbacks) {
            if (!QFileInfo(QDir(rollback.path).filePath(QStringLiteral(".in_progress"))).isFile())
                continue;
            restoreMissingFilesFrom(rollback.path, target);
            // Reached only when the merge didn't throw, so every file the target lacked has been
            // moved out by now. The directory goes whatever its age.
            QDir(rollback.path).removeRecursively();
            removals.removeAll(rollback.path);
        }
    }
    // What remains is stale staging, and stale rollbacks that were neither put back nor merged.
    for (const QString& path : removals) {
        if (QFileInfo::exists(path))
            QDir(path).removeRecursively();
    }
}

// Deletes the stale files whose lower-cased path ends ".tmp" in `dir`, at
// any depth when `recursive`, else at the top level only.
void removeStaleTempFiles(const QString& dir, qint64 startMs, bool recursive)
{
    if (!QFileInfo(dir).isDir())
        return;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    recursive ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        // Lower-casing the path lets ".TMP" match too.
        if (info.isSymLink() || !info.isFile() || !path.toLower().endsWith(QLatin1String(".tmp")))
            continue;
        // A recent temporary file may belong to a write still under way, so the age test comes
        // before the removal.
        if (isStale(info, startMs))
            QFile::remove(path);
    }
}

} // namespace

// The override flag is set in the initialiser list because the body then moves the override away;
// testing it afterwards would read a moved-from function.
ZorvelBackupService::ZorvelBackupService(
    std::shared_ptr<db::AppDatabase> database, std::shared_ptr<reminder::ReminderService> reminderService,
    std::shared_ptr<files::FileAccess> fileAccess, HttpClientFactory httpClientFactory,
    DirectoryProvider backupsDirectoryOverride, DirectoryProvider attachmentsDirectoryOverride,
    std::shared_ptr<platform::CredentialStore> credentialStore, std::shared_ptr<BackupFaultPoints> faultPoints)
    : m_database(std::move(database)), m_reminderService(std::move(reminderService)),
      m_fileAccess(std::move(fileAccess)), m_httpClientFactory(std::move(httpClientFactory)),
      m_hasBackupsDirectoryOverride(static_cast<bool>(backupsDirectoryOverride)),
      m_context(std::make_unique<QObject>()),
      m_localBackupDirQueue(std::make_unique<db::ExclusiveLock>(m_context.get()))
{
    // The callback looks up m_syncEngine when it is called, not now: the engine is created last,
    // so the callback must not run before construction ends.
    m_cloudSettings = std::make_unique<CloudSettings>(m_database, std::move(credentialStore), m_httpClientFactory,
                                                      [this] { m_syncEngine->emitManualResetSignal(); });
    m_backupsDirectoryProvider = backupsDirectoryOverride
        ? std::move(backupsDirectoryOverride)
        : DirectoryProvider([]() -> QCoro::Task<QString> { co_return defaultBackupsDirectory(); });
    m_attachmentsDirectoryProvider = attachmentsDirectoryOverride
        ? std::move(attachmentsDirectoryOverride)
        : DirectoryProvider([]() -> QCoro::Task<QString> { co_return defaultAttachmentsDirectory(); });
    m_faultPoints = std::move(faultPoints);
    m_archives = std::make_unique<ArchiveWriter>(*this);
    m_restoreJob = std::make_unique<RestoreJob>(*this);
    // The local target gets its own copy of the directory provider, so the provider has to be
    // settled above this line.
    m_targets = std::make_unique<BackupTargets>(
        *this, std::make_shared<LocalDirectoryBackupTarget>(m_backupsDirectoryProvider, m_fileAccess));
    // The frame is dereferenced for the engine's three frame arguments, so it must exist before
    // the engine does.
    m_syncFrame = std::make_unique<ServiceSyncFrame>(*this);
    m_syncEngine = std::make_unique<sync::SyncEngine>(m_database, m_reminderService, m_fileAccess, *m_syncFrame,
                                                      *m_syncFrame, *m_syncFrame, m_faultPoints);
}

// Defined in this file because destroying a unique_ptr needs the complete type, and
// ServiceSyncFrame is complete here.
ZorvelBackupService::~ZorvelBackupService() = default;

std::function<void(QThread*)> ZorvelBackupService::archiveObserver() const
{
    // Without fault points the result is an empty function, and calling one throws, so callers
    // test it first. Otherwise the closure shares ownership of the fault points, which keeps them
    // alive for work on another thread.
    if (!m_faultPoints)
        return {};
    return [faults = m_faultPoints](QThread* thread) { faults->archiveWorkRanOn(thread); };
}

// ---- directories and clock ------------------------------------------------------

QString ZorvelBackupService::resolveSupportRoot() { return attachment::BillAttachmentService::supportRootDirectory(); }

QString ZorvelBackupService::defaultBackupsDirectory()
{
    return QDir(resolveSupportRoot()).filePath(QStringLiteral("backups"));
}

QString ZorvelBackupService::defaultAttachmentsDirectory()
{
    return attachment::BillAttachmentService::defaultAttachmentsDirectory();
}

// Asks the provider on every call; no directory is cached here.
QCoro::Task<QString> ZorvelBackupService::backupsDirectory() const { return m_backupsDirectoryProvider(); }

QCoro::Task<QString> ZorvelBackupService::attachmentsDirectory() const { return m_attachmentsDirectoryProvider(); }

qint64 ZorvelBackupService::nowMs() const { return m_database->clock(); }

// ---- devices --------------------------------------------------------------------

QCoro::Task<> ZorvelBackupService::waitForCriticalLocalWriteToFinish()
{
    // One deadline covers the whole wait, not each round: woken after 1500 ms with a write still
    // open, the loop waits at most another 2500. When time runs out it returns normally, so a
    // caller can't take the return as proof that the writes ended.
    QDeadlineTimer bound(4000);
    while (m_criticalLocalWriteDepth > 0 && !bound.hasExpired())
        co_await m_criticalLocalWritesEnded.wait(std::chrono::milliseconds(bound.remainingTime()));
}

// ---- scopes ---------------------------------------------------------------------

namespace {

// Runs the action with `depth` raised; lowers it when the action ended, on
// every path. The tables each of its writes changed reach their listeners
// before the write's awaiter resumes, so all of them saw the depth raised.
QCoro::Task<> runInDepthScope(int* depth, std::function<QCoro::Task<>()> action)
{
    // A depth rather than a flag lets scopes nest: when an inner scope ends, 2 falls to 1 and the
    // outer one still holds.
    ++*depth;
    std::exception_ptr error;
    // The error is taken as a value so that the depth is lowered before it is rethrown. The
    // unnamed lambda lives until this whole expression ends, which its coroutine needs for the
    // captured reference; storing the task and awaiting it in a later statement would leave that
    // reference dangling.
    error = co_await db::awaitedErrorOf([&]() -> QCoro::Task<> { co_await action(); }());
    *depth = std::max(0, *depth - 1);
    if (error)
        std::rethrow_exception(error);
}

} // namespace

QCoro::Task<> ZorvelBackupService::runInSilentMaintenanceScope(std::function<QCoro::Task<>()> action)
{
    co_await runInDepthScope(&m_silentMaintenanceDepth, std::move(action));
}

QCoro::Task<> ZorvelBackupService::runInBackgroundCaptureScope(std::function<QCoro::Task<>()> action)
{
    co_await runInDepthScope(&m_backgroundCaptureDepth, std::move(action));
}

void ZorvelBackupService::abortActiveRemoteSessions() { m_cloudSettings->abortActiveRemoteSessions(); }

void ZorvelBackupService::closeRemoteSessionsForExit() { m_cloudSettings->closeRemoteSessionsForExit(); }

// ---- archive validation ---------------------------------------------------------

archive::ValidatedDatabaseRows ZorvelBackupService::parseAndValidateAll22Tables(const jsontext::Json& document,
                                                                                const ZorvelManifest* manifest,
                                                                                bool requireSeedInvariants)
{
    return archive::parseAndValidateAll22Tables(document, manifest, requireSeedInvariants);
}

archive::ValidatedDatabaseRows ZorvelBackupService::parseAndValidateAll22Tables(const archive::SnapshotTables& tables,
                                                                                const ZorvelManifest* manifest,
                                                                                bool requireSeedInvariants)
{
    return archive::parseAndValidateAll22Tables(tables, manifest, requireSeedInvariants);
}

QCoro::Task<archive::VerifiedZorvelArchive>
ZorvelBackupService::unpackAndVerifyArchiveOffloaded(QByteArray bytes, qint64 expectedRowCountHint)
{
    const std::function<void(QThread*)> observer = archiveObserver();
    // Both measures must be small to stay on the calling thread; a low row hint with a large
    // archive still goes to the background, because unpacking costs by size as well.
    if (expectedRowCountHint < offloadRowThreshold && bytes.size() < offloadByteThreshold) {
        if (observer)
            observer(QThread::currentThread());
        co_return archive::unpackAndVerifyZorvelArchive(bytes);
    }
    // The closure holds its own QByteArray, which shares the data instead of copying it, so the
    // bytes outlive the caller's handle. The shared pointer carries the result back without
    // copying the rows.
    auto work = [bytes, observer]() {
        if (observer)
            observer(QThread::currentThread());
        return std::make_shared<archive::VerifiedZorvelArchive>(archive::unpackAndVerifyZorvelArchive(bytes));
    };
    QCoro::Task<std::shared_ptr<archive::VerifiedZorvelArchive>> job = runInBackground(std::move(work));
    std::shared_ptr<archive::VerifiedZorvelArchive> verified = co_await std::move(job);
    archive::VerifiedZorvelArchive out = std::move(*verified);
    co_return out;
}

// ---- self-heal --------------------------------------------------------------------------

QCoro::Task<> ZorvelBackupService::ensureSandboxSelfHealedOnce()
{
    // The state changes before the first co_await, so a second caller arriving during the run
    // finds it running and waits below instead of starting another. Once it is done, later calls
    // fall through the loop and return at once.
    if (m_selfHealState == SelfHealState::notStarted) {
        m_selfHealState = SelfHealState::running;
        co_await runSelfHeal();
        m_selfHealState = SelfHealState::done;
        m_selfHealEnded.notifyAll();
        co_return;
    }
    // The run ends in bounded steps of file work; no bound of its own here.
    while (m_selfHealState == SelfHealState::running)
        co_await m_selfHealEnded.wait(std::chrono::hours(1));
}

QCoro::Task<> ZorvelBackupService::runSelfHeal()
{
    // Before the siblings are looked at: a committed restore's staging is
    // the attachments directory to be, not a leftover.
    co_await m_restoreJob->completeInterruptedRestoreSwap();
    // One start time serves all the stages, so a file that was recent when the run began can't
    // become stale while it works.
    const qint64 startMs = nowMs();
    // The siblings and the attachments' temporary files share one try: if the first step fails,
    // the second is skipped. The backups directory has its own try below and is still handled.
    try {
        const QString attachments = cleanPathOf(co_await attachmentsDirectory());
        std::function<QCoro::Task<>()> stages = [attachments, startMs]() -> QCoro::Task<> {
            healAttachmentSiblings(attachments, startMs);
            removeStaleTempFiles(attachments, startMs, /*recursive=*/true);
            co_return;
        };
        co_await runRootIo<void>(std::move(stages));
    } catch (const SelfHealStageFailed&) {
        // Dropped: ends stages 1 and 2 for this run; the next service object
        // looks again.
        countDropped(DropReason::backgroundChore);
    } catch (const Failure&) {
        // Dropped, as above (no attachments directory).
        countDropped(DropReason::backgroundChore);
    }
    try {
        const QString backups = cleanPathOf(co_await backupsDirectory());
        std::function<QCoro::Task<>()> stage = [backups, startMs]() -> QCoro::Task<> {
            // Top level only, unlike the attachments, whose subdirectories are searched too.
            removeStaleTempFiles(backups, startMs, /*recursive=*/false);
            co_return;
        };
        co_await runRootIo<void>(std::move(stage));
    } catch (const SelfHealStageFailed&) {
        // Dropped: the self-heal never fails; the next service object looks again.
        countDropped(DropReason::backgroundChore);
    } catch (const Failure&) {
        // Dropped, as above (no backups directory).
        countDropped(DropReason::backgroundChore);
    }
    // Restore staging that an earlier version left in the shared temporary
    // folder: this user's, an hour old.
    std::function<QCoro::Task<>()> shared = [startMs]() -> QCoro::Task<> {
        // Needs no stage handler: the helper skips entries it can't judge instead of throwing
        // SelfHealStageFailed.
        removeStaleRestoreStagingIn(QDir::tempPath(), startMs);
        co_return;
    };
    co_await runRootIo<void>(std::move(shared));
    co_await pruneExpiredWriteCommandsBestEffort(startMs);
}

QCoro::Task<> ZorvelBackupService::pruneExpiredWriteCommandsBestEffort(qint64 nowMs)
{
    try {
        // The parameter hides the method of the same name: the cut-off is the self-heal's start
        // time, not a fresh reading of the clock.
        auto prune = [nowMs](db::Connection& c) { return pruneWriteCommands(c, nowMs); };
        co_await m_database->write(std::move(prune));
    } catch (const Failure&) {
        // Dropped: this never fails; the rows go with the next prune.
        countDropped(DropReason::backgroundChore);
    } catch (const DatabaseClosed&) {
        // Dropped too when a replacement closed the database, which then
        // refuses the write; any other programming error passes.
        countDropped(DropReason::databaseClosed);
    }
}

} // namespace zm::backup
