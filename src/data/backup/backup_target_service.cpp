// The backup service's local targets: the remembered external directory and
// its needs-rebind flag, the choice of the active local target, binding and
// opening a directory, moving sandbox archives into it, the write with
// fallback to the sandbox, and the listings the history screens show.
#include "core/dropped.h"
#include "data/backup/backup_service.h"
#include "data/db/errors.h"
#include "data/backup/backup_targets.h"
#include "data/db/preferences.h"
#include "domain/backup/archive_paths.h"
#include "domain/backup/backup_names.h"
#include "core/json_text.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace zm::backup {

namespace {

// The needs-rebind flag is stored as text. It reads as set only when the text is exactly this
// word, so a missing preference or other text counts as false.
const QString kTrue = QStringLiteral("true");
const QString kFalse = QStringLiteral("false");

// The names of a listing and the map from each lower-cased name to it.
struct DirectoryNames {
    // Spelled as listed and in listing order, since this is the list handed to the functions that
    // pick a free file name.
    QStringList names;
    QHash<QString, QString> byLowerName;

    explicit DirectoryNames(const std::vector<files::ExternalBackupFileEntry>& entries)
    {
        for (const files::ExternalBackupFileEntry& entry : entries)
            add(entry.fileName);
    }
    void add(const QString& name)
    {
        names << name;
        // A later name replaces an earlier one that differs only in case: after "A" and "a", names
        // holds both, but a lookup of either gives "a".
        byLowerName.insert(name.toLower(), name);
    }
    std::optional<QString> sameNameIgnoringCase(const QString& name) const
    {
        auto it = byLowerName.constFind(name.toLower());
        if (it == byLowerName.constEnd())
            return std::nullopt;
        return *it;
    }
};

// A sandbox archive to move.
struct SandboxArchive {
    QString name;
    QString path;
};

// The archives directly in the sandbox directory; empty ones are deleted on
// the spot (failures ignored) and left out.
std::vector<SandboxArchive> collectSandboxArchives(const QString& dir)
{
    std::vector<SandboxArchive> out;
    if (!QFileInfo(dir).isDir())
        return out;
    // Hidden and system files are asked for too, so an archive carrying such an attribute is still
    // moved. Links are left out, because moving one would copy its target's bytes and then remove
    // just the link.
    const QFileInfoList entries = QDir(dir).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QFileInfo& info : entries) {
        if (info.isSymLink() || !info.isFile() || !isSupportedBackupFileName(info.fileName()))
            continue;
        if (info.size() <= 0) {
            QFile::remove(info.absoluteFilePath());
            continue;
        }
        out.push_back({info.fileName(), info.absoluteFilePath()});
    }
    return out;
}

// The whole file, or none when it is missing or cannot be read.
std::optional<QByteArray> readFileIfPresent(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    // readAll can return the part it got before an error. Without this test a truncated archive
    // could be copied to the external directory and its complete original then deleted from the
    // sandbox.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

// The sizes are compared first, so archives of different length are told apart without hashing
// either of them.
bool sameBytes(const QByteArray& a, const QByteArray& b)
{
    return a.size() == b.size() && sha256Hex(a) == sha256Hex(b);
}

} // namespace

// ---- the remembered directory ----------------------------------------------------------

QCoro::Task<std::optional<files::ExternalBackupDirBinding>> BackupTargets::getExternalBackupDirBinding()
{
    auto read = [](db::Connection& c) { return db::readPreference(c, db::prefs::backupExternalDirBinding); };
    const std::optional<QString> text = co_await m_service.database()->read(std::move(read));
    co_return files::ExternalBackupDirBinding::tryDecode(text);
}

std::unique_ptr<db::Subscription> BackupTargets::watchExternalBackupDirBinding(
    std::function<void(std::optional<files::ExternalBackupDirBinding>)> onBinding,
    std::function<void(std::exception_ptr)> onError)
{
    auto read = [](db::Connection& c) { return db::readPreference(c, db::prefs::backupExternalDirBinding); };
    // Decodes with the same tryDecode as getExternalBackupDirBinding, so a watcher and a one-time
    // read agree on which stored text counts as a binding.
    return m_service.database()->watch(
        read, [onBinding](std::optional<QString> text) { onBinding(files::ExternalBackupDirBinding::tryDecode(text)); },
        std::move(onError), QSet<QString>{QStringLiteral("zm_preference")});
}

QCoro::Task<bool> BackupTargets::getExternalBackupNeedsRebind()
{
    auto read = [](db::Connection& c) { return db::readPreference(c, db::prefs::backupExternalDirNeedsRebind); };
    const std::optional<QString> text = co_await m_service.database()->read(std::move(read));
    co_return text == kTrue;
}

std::unique_ptr<db::Subscription>
BackupTargets::watchExternalBackupNeedsRebind(std::function<void(bool)> onValue,
                                              std::function<void(std::exception_ptr)> onError)
{
    auto read = [](db::Connection& c) { return db::readPreference(c, db::prefs::backupExternalDirNeedsRebind); };
    return m_service.database()->watch(
        read, [onValue](std::optional<QString> text) { onValue(text == kTrue); }, std::move(onError),
        QSet<QString>{QStringLiteral("zm_preference")});
}

QCoro::Task<> BackupTargets::setExternalBackupNeedsRebindIfChanged(bool value)
{
    // resolveActiveLocalTarget ends here on each call that finds a binding, so comparing first
    // keeps ordinary listings and writes from touching the preferences table. A flag that was
    // never stored reads as false, and setting it to false writes nothing.
    if (co_await getExternalBackupNeedsRebind() == value)
        co_return;
    auto write = [value](db::Connection& c) {
        db::writePreference(c, db::prefs::backupExternalDirNeedsRebind, value ? kTrue : kFalse);
    };
    co_await m_service.database()->write(std::move(write));
}

// ---- the active local target -----------------------------------------------------------

QCoro::Task<ActiveLocalTarget> BackupTargets::resolveActiveLocalTarget(bool migrateSandbox)
{
    // There are three results. Without a binding it gives the sandbox and leaves the stored flag
    // alone; with a binding that cannot be reached it gives the sandbox and sets the flag; with a
    // reachable one it gives the external target and clears the flag. Callers tell them apart by
    // externalBinding, which is set only in the last case.
    const std::optional<files::ExternalBackupDirBinding> stored = co_await getExternalBackupDirBinding();
    if (!stored)
        co_return ActiveLocalTarget{std::nullopt, false, m_localTarget};

    const std::shared_ptr<files::FileAccess> access = m_service.fileAccess();
    files::ExternalDirectoryStatus status;
    if (access)
        status = co_await access->checkExternalDirectoryStatus(*stored);
    if (!status.accessible) {
        co_await setExternalBackupNeedsRebindIfChanged(true);
        co_return ActiveLocalTarget{std::nullopt, true, m_localTarget};
    }

    // The binding used from here on. It takes over a refreshed locator at once, so the move and
    // the returned target work with the new one even when storing it fails below.
    files::ExternalBackupDirBinding inForce = *stored;
    // Stored again only when the locator really changed. If no new display path came with it, the
    // old one is kept.
    if (status.refreshedLocator && *status.refreshedLocator != stored->locator) {
        inForce.locator = *status.refreshedLocator;
        inForce.displayPath = status.refreshedDisplayPath.value_or(stored->displayPath);
        try {
            const QString encoded = inForce.encode();
            auto write = [encoded](db::Connection& c) {
                db::writePreference(c, db::prefs::backupExternalDirBinding, encoded);
            };
            co_await m_service.database()->write(std::move(write));
        } catch (const Failure&) {
            // Dropped: the refreshed locator is used now and looked up again
            // next time.
            countDropped(DropReason::backgroundChore);
        } catch (const DatabaseClosed&) {
            // Dropped too when a replacement closed the database.
            countDropped(DropReason::databaseClosed);
        }
    }

    // Skips the exclusive section when a move is already under way. The job tests the flag again,
    // because another resolution may have set it between this test and the start of the job.
    if (migrateSandbox && !m_sandboxMigrationRunning) {
        std::function<QCoro::Task<>()> job = [this, inForce, access]() -> QCoro::Task<> {
            if (m_sandboxMigrationRunning)
                co_return;
            m_sandboxMigrationRunning = true;
            try {
                co_await migrateSandboxBackupsIntoExternal(inForce, access);
            } catch (const Failure&) {
                // Dropped: the sandbox archives stay where they are until the
                // next resolution.
                countDropped(DropReason::backgroundChore);
            }
            m_sandboxMigrationRunning = false;
        };
        co_await m_service.runLocalBackupDirExclusive<void>(std::move(job));
    }

    // Depends only on the directory having been accessible. Archives that could not be moved do
    // not set the flag, since their failures were dropped above and the move is tried again on a
    // later resolution.
    co_await setExternalBackupNeedsRebindIfChanged(false);
    const std::shared_ptr<db::AppDatabase> database = m_service.database();
    // The clock function holds its own reference to the database, so that object lives as long as
    // the target does, even if the service has moved on to another one.
    co_return ActiveLocalTarget{
        inForce, false,
        std::make_shared<ExternalDirectoryBackupTarget>(inForce, access, [database] { return database->clock(); })};
}

// Takes no lock itself: both callers run it inside runLocalBackupDirExclusive, and a new caller
// has to do the same. A failure of the external listing is not caught here.
// resolveActiveLocalTarget drops it and goes on, while in bindExternalBackupDirectory it ends the
// binding before anything is stored.
QCoro::Task<> BackupTargets::migrateSandboxBackupsIntoExternal(files::ExternalBackupDirBinding binding,
                                                               std::shared_ptr<files::FileAccess> fileAccess)
{
    const QString dir = co_await m_service.backupsDirectory();
    const std::vector<SandboxArchive> archives = collectSandboxArchives(dir);
    // The usual case once everything has been moved; it saves listing the external directory on
    // each resolution.
    if (archives.empty())
        co_return;
    // Listed once for the whole loop. Each name written is added below, so two archives of one run
    // cannot be given the same name.
    DirectoryNames external(co_await fileAccess->listExternalDirectoryFiles(binding));

    for (const SandboxArchive& archive : archives) {
        try {
            const std::optional<QByteArray> bytes = readFileIfPresent(archive.path);
            // Gone or unreadable since the directory was listed. The file is left where it is, and
            // the loop goes on with the next one.
            if (!bytes)
                continue;
            if (bytes->isEmpty()) {
                QFile::remove(archive.path);
                continue;
            }
            bool alreadyThere = false;
            // A namesake is looked up without regard to case, as many file systems treat such
            // names as one file. If its bytes are the same, nothing is written and only the
            // sandbox file is removed; if they differ, the archive is stored under another name
            // and both stay.
            if (const std::optional<QString> existing = external.sameNameIgnoringCase(archive.name)) {
                try {
                    const QByteArray theirs = co_await fileAccess->readExternalDirectoryFile(binding, *existing);
                    alreadyThere = sameBytes(theirs, *bytes);
                } catch (const Failure&) {
                    // An unreadable namesake is not the same archive.
                    alreadyThere = false;
                }
            }
            if (!alreadyThere) {
                const QString chosen = resolveCollisionSafeBackupFileName(archive.name, external.names);
                const QByteArray payload = *bytes;
                // The captures live in the function object and not in the coroutine's frame, so
                // they are copies, and the object has to outlive the task. It is therefore moved
                // into the runner instead of being called here.
                std::function<QCoro::Task<>()> write = [fileAccess, binding, chosen, payload]() -> QCoro::Task<> {
                    co_await fileAccess->writeExternalDirectoryFile(binding, chosen, payload);
                };
                // Run as a critical write, the kind the desktop exit waits for, so that quitting
                // does not cut an archive off halfway.
                co_await m_service.runCriticalLocalDiskWrite<void>(std::move(write));
                // Added only after the write succeeded; a failed one jumps to the catch and leaves
                // the name free for the next archive.
                external.add(chosen);
            }
            // Only once its bytes are known to be in the external directory.
            QFile::remove(archive.path);
        } catch (const Failure&) {
            // Dropped: this archive stays in the sandbox; the next one is
            // tried.
            countDropped(DropReason::backgroundChore);
        }
    }
}

// ---- binding and opening -----------------------------------------------------------------

namespace {

// Copies the archives of the previous directory into the new one, best
// effort: identical files are skipped, others of the same name get a
// collision-safe name. The previous directory keeps its files.
QCoro::Task<> copyPreviousArchives(ZorvelBackupService* service, std::shared_ptr<files::FileAccess> access,
                                   files::ExternalBackupDirBinding previous, files::ExternalBackupDirBinding next)
{
    try {
        // A previous directory that cannot be reached, such as an unplugged drive, does not stop
        // the user from binding a new one. There is simply nothing to copy.
        if (!co_await access->checkExternalDirectoryAccessible(previous))
            co_return;
        DirectoryNames target(co_await access->listExternalDirectoryFiles(next));
        const std::vector<files::ExternalBackupFileEntry> entries =
            co_await access->listExternalDirectoryFiles(previous);
        // For a bookmark directory the listed size is not used to skip a file. Such entries are
        // read in any case, and the test on the bytes below drops the empty ones.
        const bool anySize = previous.mode == files::ExternalBackupDirMode::appleBookmark;
        for (const files::ExternalBackupFileEntry& entry : entries) {
            const QString name = entry.fileName.trimmed();
            if (!isSupportedBackupFileName(name) || (!anySize && entry.sizeBytes <= 0))
                continue;
            try {
                const QByteArray bytes = co_await access->readExternalDirectoryFile(previous, name);
                if (bytes.isEmpty())
                    continue;
                // Makes switching back and forth harmless. If archive X was copied from directory
                // one to directory two and the user binds one again, X is found there with the
                // same bytes and is not copied a second time.
                if (const std::optional<QString> existing = target.sameNameIgnoringCase(name)) {
                    bool same = false;
                    try {
                        same = sameBytes(co_await access->readExternalDirectoryFile(next, *existing), bytes);
                    } catch (const Failure&) {
                        // An unreadable namesake is not the same archive.
                        same = false;
                    }
                    if (same)
                        continue;
                }
                const QString chosen = resolveCollisionSafeBackupFileName(name, target.names);
                std::function<QCoro::Task<>()> write = [access, next, chosen, bytes]() -> QCoro::Task<> {
                    co_await access->writeExternalDirectoryFile(next, chosen, bytes);
                };
                co_await service->runCriticalLocalDiskWrite<void>(std::move(write));
                // Later entries of the same copy must see this name as taken.
                target.add(chosen);
            } catch (const Failure&) {
                // Dropped: skips this archive.
                countDropped(DropReason::backgroundChore);
            }
        }
    } catch (const Failure&) {
        // Dropped: ends the copy; the binding goes on.
        countDropped(DropReason::backgroundChore);
    }
}

} // namespace

QCoro::Task<files::ExternalBackupDirBinding>
BackupTargets::bindExternalBackupDirectory(std::shared_ptr<files::FileAccess> fileAccess)
{
    // Read only to give the picker a starting folder. The value may be out of date once the picker
    // closes, so the body reads the binding again before comparing.
    const std::optional<files::ExternalBackupDirBinding> current = co_await getExternalBackupDirBinding();
    std::optional<QString> initial;
    // Only in path mode is the locator a directory path that a picker can start from.
    if (current && current->mode == files::ExternalBackupDirMode::path)
        initial = current->locator;
    // The picker waits for the user, so it runs before the exclusive section; an open dialog would
    // otherwise hold up the other exclusive jobs of the service.
    const files::ExternalBackupDirBinding picked =
        co_await fileAccess->pickExternalBackupDirectory(initial, m_service.nowMs());

    std::function<QCoro::Task<files::ExternalBackupDirBinding>()> body =
        [this, fileAccess, picked]() -> QCoro::Task<files::ExternalBackupDirBinding> {
        const std::optional<files::ExternalBackupDirBinding> previous = co_await getExternalBackupDirBinding();
        files::ExternalBackupDirBinding next = picked;
        if (next.mode == files::ExternalBackupDirMode::path) {
            const QFileInfo dir(next.locator);
            // Creates the last folder only. With /a present, /a/b is created; with /a/b missing,
            // /a/b/c is not. The result of mkdir is not looked at, because the status check that
            // follows decides.
            if (!dir.exists() && QFileInfo(dir.absolutePath()).isDir())
                QDir().mkdir(next.locator);
        }
        const files::ExternalDirectoryStatus status = co_await fileAccess->checkExternalDirectoryStatus(next);
        // Thrown before any copy or preference write, so the earlier binding stays in force.
        if (!status.accessible)
            throw Failure(FailureCode::storageUnavailable, QStringLiteral("所选外部备份目录不可访问或无读写权限"));
        if (status.refreshedLocator) {
            next.locator = *status.refreshedLocator;
            if (status.refreshedDisplayPath)
                next.displayPath = *status.refreshedDisplayPath;
        }
        // Compared after the locator was refreshed, so that picking the same directory again is
        // not taken for a change merely because its locator was renewed. For an unchanged
        // directory nothing is copied.
        if (previous && (previous->mode != next.mode || previous->locator != next.locator))
            co_await copyPreviousArchives(&m_service, fileAccess, *previous, next);

        std::function<QCoro::Task<>()> migrate = [this, next, fileAccess]() -> QCoro::Task<> {
            co_await migrateSandboxBackupsIntoExternal(next, fileAccess);
        };
        co_await m_service.runLocalBackupDirExclusive<void>(std::move(migrate));

        const QString encoded = next.encode();
        // The binding and the cleared flag go into one write, so the new directory does not appear
        // together with a rebind request meant for the old one. This comes last, after the
        // archives have been brought over.
        auto store = [encoded](db::Connection& c) {
            db::writePreference(c, db::prefs::backupExternalDirBinding, encoded);
            db::writePreference(c, db::prefs::backupExternalDirNeedsRebind, kFalse);
        };
        co_await m_service.database()->write(std::move(store));
        co_return next;
    };
    files::ExternalBackupDirBinding bound =
        co_await m_service.runExclusive<files::ExternalBackupDirBinding>(std::move(body));
    co_return bound;
}

QCoro::Task<> BackupTargets::openBoundExternalBackupDirectory(std::shared_ptr<files::FileAccess> fileAccess)
{
    // The directory is not checked first and the flag is not changed; a failure to open it goes to
    // the caller.
    const std::optional<files::ExternalBackupDirBinding> binding = co_await getExternalBackupDirBinding();
    if (!binding)
        throw Failure(FailureCode::validation, QStringLiteral("尚未绑定外部备份目录"));
    co_await fileAccess->openBackupDirectory(*binding);
}

// ---- writing and listing ---------------------------------------------------------------------

namespace {

// Stores an archive on a target under a name: the bytes or the file a
// fallback write was given.
using ArchiveWrite = std::function<QCoro::Task<BackupFileMetadata>(std::shared_ptr<sync::BackupTarget>, QString)>;

} // namespace

QCoro::Task<LocalBackupWrite>
BackupTargets::writeBytesToLocalWithFallback(qint64 nowMs, std::optional<QString> fileName, QByteArray bytes)
{
    // May be called twice, for the external directory and then for the sandbox, so it keeps the
    // bytes and must not move them out.
    ArchiveWrite write = [bytes](std::shared_ptr<sync::BackupTarget> target,
                                 QString name) -> QCoro::Task<BackupFileMetadata> {
        BackupFileMetadata saved = co_await target->writeBackup(name, bytes);
        co_return saved;
    };
    LocalBackupWrite written = co_await writeToLocalWithFallback(nowMs, std::move(fileName), std::move(write));
    co_return written;
}

QCoro::Task<LocalBackupWrite> BackupTargets::writeFileToLocalWithFallback(qint64 nowMs, std::optional<QString> fileName,
                                                                          QString sourcePath)
{
    // Only the path is kept. The source file has to stay in place until the returned task ends,
    // since the sandbox attempt reads it again after a failed external one.
    ArchiveWrite write = [sourcePath](std::shared_ptr<sync::BackupTarget> target,
                                      QString name) -> QCoro::Task<BackupFileMetadata> {
        BackupFileMetadata saved = co_await target->writeBackupFile(name, sourcePath);
        co_return saved;
    };
    LocalBackupWrite written = co_await writeToLocalWithFallback(nowMs, std::move(fileName), std::move(write));
    co_return written;
}

QCoro::Task<LocalBackupWrite> BackupTargets::writeToLocalWithFallback(
    qint64 nowMs, std::optional<QString> fileName,
    std::function<QCoro::Task<BackupFileMetadata>(std::shared_ptr<sync::BackupTarget>, QString)> writeArchive)
{
    // Moves waiting sandbox archives first. An archive that falls back to the sandbox below is
    // picked up the same way: the flag is set now, and the next resolution that reaches the
    // directory moves the archive and clears the flag.
    const ActiveLocalTarget active = co_await resolveActiveLocalTarget(true);
    if (active.externalBinding) {
        // C++ does not allow co_await inside a catch block, so the handler only notes the failure
        // and the flag is written after it.
        bool failed = false;
        std::optional<LocalBackupWrite> written;
        try {
            QString name;
            if (fileName) {
                name = *fileName;
            } else {
                // A failed listing counts as a failure of the directory, just like a failed write,
                // and leads to the sandbox. A name given by the caller is used as it stands,
                // without this look at the existing names.
                const DirectoryNames existing(
                    co_await m_service.fileAccess()->listExternalDirectoryFiles(*active.externalBinding));
                name = formatZorvelBackupFileName(QDateTime::fromMSecsSinceEpoch(nowMs), existing.names);
            }
            const std::shared_ptr<sync::BackupTarget> target = active.target;
            std::function<QCoro::Task<BackupFileMetadata>()> write =
                [target, name, writeArchive]() -> QCoro::Task<BackupFileMetadata> {
                BackupFileMetadata saved = co_await writeArchive(target, name);
                co_return saved;
            };
            BackupFileMetadata saved =
                co_await m_service.runCriticalLocalDiskWrite<BackupFileMetadata>(std::move(write));
            written = LocalBackupWrite{std::move(saved), target};
        } catch (const Failure&) {
            // The external directory failed: the sandbox is used instead.
            failed = true;
        }
        if (written)
            co_return *written;
        if (failed)
            co_await setExternalBackupNeedsRebindIfChanged(true);
    }

    // A generated name is worked out anew for the sandbox, because the one chosen above was
    // checked against the external directory's files. From here on nothing is caught: if the
    // sandbox fails too, the caller gets the failure.
    QString name;
    if (fileName)
        name = *fileName;
    else
        name = co_await resolveUniqueLocalBackupFileName(
            formatZorvelBackupFileName(QDateTime::fromMSecsSinceEpoch(nowMs)));
    const std::shared_ptr<LocalDirectoryBackupTarget> local = m_localTarget;
    std::function<QCoro::Task<BackupFileMetadata>()> write = [local, name,
                                                              writeArchive]() -> QCoro::Task<BackupFileMetadata> {
        BackupFileMetadata saved = co_await writeArchive(local, name);
        co_return saved;
    };
    BackupFileMetadata saved = co_await m_service.runCriticalLocalDiskWrite<BackupFileMetadata>(std::move(write));
    co_return LocalBackupWrite{std::move(saved), local};
}

QCoro::Task<std::vector<BackupFileMetadata>> BackupTargets::listLocalBackups()
{
    // Moves the sandbox archives first, so that they show up in the external listing. The result
    // comes from one of the two places and is never a merge of both.
    const ActiveLocalTarget active = co_await resolveActiveLocalTarget(true);
    if (active.externalBinding) {
        bool failed = false;
        // Keeps an empty listing apart from a failed one. An external directory without archives
        // gives an empty list and does not lead to the sandbox.
        std::optional<std::vector<BackupFileMetadata>> listed;
        try {
            const std::shared_ptr<sync::BackupTarget> target = active.target;
            listed = co_await target->listBackups();
        } catch (const Failure&) {
            // The external directory failed: the sandbox is used instead.
            failed = true;
        }
        if (listed)
            co_return *listed;
        if (failed)
            co_await setExternalBackupNeedsRebindIfChanged(true);
    }
    const std::shared_ptr<LocalDirectoryBackupTarget> local = m_localTarget;
    std::vector<BackupFileMetadata> out = co_await local->listBackups();
    co_return out;
}

namespace {

constexpr qsizetype kRecordedSyncArchives = 200;

// The recorded names of the sync's archives; none for a missing or damaged
// value, and entries that are no text are skipped.
QStringList syncArchiveNamesOf(const std::optional<QString>& text)
{
    QStringList names;
    if (!text)
        return names;
    const jsontext::Json value = jsontext::parseOrDiscarded(text->toStdString());
    // Also covers text that could not be parsed, since the discarded value is no array.
    if (!value.is_array())
        return names;
    for (const jsontext::Json& entry : value) {
        if (entry.is_string())
            names << jsontext::stringOf(entry);
    }
    return names;
}

} // namespace

QCoro::Task<> BackupTargets::recordSyncArchiveName(QString fileName)
{
    // Reading, changing and storing the list happen in one write job, so that two recordings do
    // not overwrite each other's names.
    auto write = [fileName](db::Connection& c) {
        QStringList names = syncArchiveNamesOf(db::readPreference(c, db::prefs::cloudSyncArchiveNames));
        // Recording a name again moves it to the end: a, b, c with a recorded again becomes b, c,
        // a. The order is thus by latest use, which the cut below relies on.
        names.removeAll(fileName);
        names << fileName;
        if (names.size() > kRecordedSyncArchives)
            names = names.mid(names.size() - kRecordedSyncArchives);
        jsontext::Json array = jsontext::Json::array();
        for (const QString& name : names)
            array.push_back(jsontext::toStd(name));
        db::writePreference(c, db::prefs::cloudSyncArchiveNames, jsontext::dump(array));
    };
    co_await m_service.database()->write(std::move(write));
}

QCoro::Task<std::vector<BackupFileMetadata>> BackupTargets::markSyncArchives(std::vector<BackupFileMetadata> listed)
{
    auto read = [](db::Connection& c) { return db::readPreference(c, db::prefs::cloudSyncArchiveNames); };
    const QStringList names = syncArchiveNamesOf(co_await m_service.database()->read(std::move(read)));
    const QSet<QString> recorded(names.cbegin(), names.cend());
    // Sets the mark both ways, replacing whatever the listing held. Names must match exactly,
    // including case, and an archive whose name has dropped off the recorded list is shown as an
    // ordinary backup.
    for (BackupFileMetadata& item : listed)
        item.syncArchive = recorded.contains(item.fileName);
    co_return listed;
}

QCoro::Task<std::vector<BackupFileMetadata>> BackupTargets::listWebDavBackups()
{
    // Goes to WebDAV whichever backend is selected for the sync. Unlike the local listing there is
    // no fallback, so a failure reaches the caller.
    const std::shared_ptr<sync::CloudBackupStore> target = co_await m_service.cloudSettings().getWebDavTarget();
    std::vector<BackupFileMetadata> listed = co_await target->listBackups();
    std::vector<BackupFileMetadata> out = co_await markSyncArchives(std::move(listed));
    co_return out;
}

QCoro::Task<std::vector<BackupFileMetadata>> BackupTargets::listS3Backups()
{
    const std::shared_ptr<sync::CloudBackupStore> target = co_await m_service.cloudSettings().getS3Target();
    std::vector<BackupFileMetadata> listed = co_await target->listBackups();
    // The recorded names are one list for both stores and carry no backend, so a name recorded for
    // one also marks an archive of that name in the other.
    std::vector<BackupFileMetadata> out = co_await markSyncArchives(std::move(listed));
    co_return out;
}

QCoro::Task<std::shared_ptr<sync::CloudBackupStore>> BackupTargets::getActiveObjectStoreOrNull()
{
    // Null means that no backend is selected or that the selected one is not fully configured. The
    // other backend is not tried in its place, even if it is configured.
    const sync::CloudSyncSettings settings = co_await m_service.cloudSettings().getCloudSyncSettings();
    std::shared_ptr<sync::CloudBackupStore> store;
    switch (settings.backend()) {
    case sync::CloudBackendType::webdav:
        if ((co_await m_service.cloudSettings().getWebDavConfig()).isConfigured())
            store = co_await m_service.cloudSettings().getWebDavTarget();
        break;
    case sync::CloudBackendType::s3:
        if ((co_await m_service.cloudSettings().getS3Config()).isConfigured())
            store = co_await m_service.cloudSettings().getS3Target();
        break;
    case sync::CloudBackendType::none: break;
    }
    co_return store;
}

// ---- names --------------------------------------------------------------------------

QCoro::Task<QString> BackupTargets::resolveUniqueLocalBackupFileName(QString fileName)
{
    // Gives the name back unchanged when it is free or the directory does not exist yet. Otherwise
    // a number goes before the extension, starting at 2: if stem and stem_2 are taken, the result
    // is stem_3. The name is only looked up and not reserved, so it should be used right away.
    const QString dir = co_await m_service.backupsDirectory();
    std::function<QCoro::Task<QString>()> resolve = [dir, fileName]() -> QCoro::Task<QString> {
        const QDir backups(dir);
        if (!backups.exists() || !QFileInfo::exists(backups.filePath(fileName)))
            co_return fileName;
        const auto [stem, extension] = splitBackupExtension(fileName);
        for (qint64 n = 2;; ++n) {
            const QString candidate = stem + QLatin1Char('_') + QString::number(n) + extension;
            if (!QFileInfo::exists(backups.filePath(candidate)))
                co_return candidate;
        }
    };
    // The directory was fetched beforehand, so the file checks handed over here work on two copied
    // strings and touch no member of the service.
    QString name = co_await ZorvelBackupService::runRootIo<QString>(std::move(resolve));
    co_return name;
}

} // namespace zm::backup
