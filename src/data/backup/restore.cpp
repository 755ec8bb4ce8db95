// The full restore of ZorvelBackupService: an archive replaces the 22
// tables and the bill images. The archive is unpacked into a private
// temporary directory and verified whole before anything changes; unsaved
// local data is archived first (a conflict archive) unless a backup, an
// automatic backup, a sync or an earlier protection archive already holds
// it; the tables are replaced in one transaction that is abandoned and
// retried when a business write lands meanwhile; after the commit the
// images are settled and the replacement is announced once. Restore copies
// stored rows as they are (replication), not through the ledger's door.
#include "data/backup/backup_service.h"
#include "data/db/awaited_error.h"

#include "data/archive/preference_repair.h"
#include "data/archive/restore_tables.h"
#include "data/archive/zip_archive.h"
#include "data/db/background_work.h"
#include "data/db/connection.h"
#include "data/db/preferences.h"
#include "domain/backup/archive_paths.h"
#include "domain/backup/backup_names.h"
#include "core/json_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTemporaryDir>

namespace zm::backup {

namespace {

const QString kProtectionFailurePrefix = QStringLiteral("恢复前生成本机未备份增量保护包失败");

[[noreturn]] void throwRestoreCorrupt(const QString& message) { throw Failure(FailureCode::corruptData, message); }

// The unpacked archive: the manifest, the attachment entries in archive
// order (kept in memory) and the database file read back from staging.
struct UnpackedRestoreArchive {
    ZorvelManifest manifest;
    std::vector<std::pair<QString, QByteArray>> attachmentEntries;
    archive::AttachmentBytes rawAttEntries;
    QByteArray stagedDbBytes;
};

QString stagingRootOf(const QString& dir)
{
    const QString real = QFileInfo(dir).canonicalFilePath();
    return QDir::cleanPath(real.isEmpty() ? dir : real);
}

// Writes the manifest and the database file the archive names under
// `stagingDir` and reads them back from there; the images stay in memory.
// Entries the archive format does not name are skipped unread, and each
// named one inflates against its limit.
UnpackedRestoreArchive unpackIntoStaging(const QByteArray& bytes, const QString& stagingDir)
{
    const archive::ZipArchive archive =
        archive::ZipArchive::decode(bytes, archive::backupArchiveEntryLimits(archive::readArchiveManifest(bytes)));
    const QString root = stagingRootOf(stagingDir);
    UnpackedRestoreArchive out;
    for (const archive::ZipEntry& entry : archive.entries()) {
        const QString path = validateZipEntryPath(entry.name());
        if (path.startsWith(QLatin1String("attachments/"))) {
            out.attachmentEntries.emplace_back(path, entry.bytes());
            out.rawAttEntries.insert(path, entry.bytes());
            continue;
        }
        const QString destination = QDir::cleanPath(root + QLatin1Char('/') + path);
        if (!destination.startsWith(root + QLatin1Char('/')))
            throwRestoreCorrupt(QStringLiteral("拒绝越界的暂存路径：") + entry.name());
        QFile file(destination);
        if (!QDir().mkpath(QFileInfo(destination).absolutePath()) || !file.open(QIODevice::WriteOnly)
            || file.write(entry.bytes()) != entry.bytes().size())
            throw Failure(FailureCode::storageUnavailable, QStringLiteral("无法写入恢复暂存文件"));
    }

    QFile manifestFile(root + QLatin1Char('/') + kManifestFileName);
    if (!manifestFile.exists())
        throwRestoreCorrupt(QStringLiteral("备份包缺少 manifest.json"));
    if (!manifestFile.open(QIODevice::ReadOnly))
        throw Failure(FailureCode::storageUnavailable, QStringLiteral("无法读取恢复暂存文件"));
    const QByteArray manifestBytes = manifestFile.readAll();
    const jsontext::Json manifestJson =
        jsontext::parseOrDiscarded(manifestBytes.constData(), manifestBytes.constData() + manifestBytes.size());
    if (manifestJson.is_discarded())
        throwRestoreCorrupt(QStringLiteral("备份包 manifest.json 解析失败"));
    if (!manifestJson.is_object())
        throwRestoreCorrupt(QStringLiteral("备份包 manifest.json 结构损坏"));
    out.manifest = ZorvelManifest::fromJson(manifestJson);

    const QString dbPath = QDir::cleanPath(root + QLatin1Char('/') + out.manifest.databaseFile);
    QFile dbFile(dbPath);
    if (!dbPath.startsWith(root + QLatin1Char('/')) || !QFileInfo(dbPath).isFile())
        throwRestoreCorrupt(QStringLiteral("备份包缺少数据库文件 ") + out.manifest.databaseFile);
    if (!dbFile.open(QIODevice::ReadOnly))
        throw Failure(FailureCode::storageUnavailable, QStringLiteral("无法读取恢复暂存文件"));
    out.stagedDbBytes = dbFile.readAll();
    return out;
}

// The digests of the database file and of every attachment entry, both
// ways: no entry outside files_checksum, no listed entry missing.
void verifyUnpackedDigests(const UnpackedRestoreArchive& unpacked)
{
    if (sha256Hex(unpacked.stagedDbBytes) != unpacked.manifest.databaseSha256)
        throwRestoreCorrupt(QStringLiteral("备份数据文件哈希校验失败（文件已被篡改或损坏），已拒绝恢复"));
    QSet<QString> listed;
    for (const auto& [path, digest] : unpacked.manifest.filesChecksum)
        listed.insert(path);
    for (const auto& [path, bytes] : unpacked.attachmentEntries)
        if (!listed.contains(path))
            throwRestoreCorrupt(QStringLiteral("备份包存在未在清单登记的额外附件（") + path
                                + QStringLiteral("），已拒绝恢复"));
    for (const auto& [path, digest] : unpacked.manifest.filesChecksum) {
        const auto it = unpacked.rawAttEntries.constFind(path);
        if (it == unpacked.rawAttEntries.cend())
            throwRestoreCorrupt(QStringLiteral("备份包缺少清单登记的附件文件：") + path);
        if (sha256Hex(*it) != digest.toLower())
            throwRestoreCorrupt(QStringLiteral("备份附件哈希校验失败（") + path + QStringLiteral("），已拒绝恢复"));
    }
}

// The checked database document; the decoder's two failures carry the
// restore's wording, the table shape failures their own. Text that is not
// UTF-8 fails as not JSON: the index checks every byte of a text without a
// NUL byte (outside strings only ASCII is JSON, inside them only
// well-formed UTF-8); after a NUL byte, where the index stops, the decoder
// checks the rest.
archive::SnapshotTables indexRestoredDocument(const QByteArray& bytes)
{
    if (bytes.contains('\0')) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        (void)decoder.decode(bytes);
        if (decoder.hasError())
            throwRestoreCorrupt(QStringLiteral("备份数据库 JSON 解析失败"));
    }
    try {
        return archive::SnapshotTables::index(bytes);
    } catch (const Failure& failure) {
        if (failure.message() == QStringLiteral("备份数据库 JSON 内容损坏"))
            throwRestoreCorrupt(QStringLiteral("备份数据库 JSON 解析失败"));
        if (failure.message() == QStringLiteral("备份数据库 JSON 顶层结构必须为对象"))
            throwRestoreCorrupt(QStringLiteral("备份数据库 JSON 顶层结构损坏"));
        throw;
    }
}

QString lowerOrEmpty(const std::optional<QString>& text) { return text ? text->trimmed().toLower() : QString(); }

// The reasons the local data needs no protection archive but the archive
// holding the same data (which takes the archive's digest, so it is asked
// last).
struct ProtectionInputs {
    bool isFreshSeed = false;
    QString localDigest;
    QString lastBackupDigest;
    QString lastAutoBackupDigest;
    sync::LocalSyncCursor cursor;
};

bool localDataIsSafeElsewhere(const ProtectionInputs& in)
{
    const QString local = in.localDigest.toLower();
    return in.isFreshSeed || in.lastBackupDigest == local || in.lastAutoBackupDigest == local
        || lowerOrEmpty(in.cursor.lastSyncedDataSha256) == local || lowerOrEmpty(in.cursor.lastConflictSha256) == local;
}

QString reasonOf(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Failure& failure) {
        return failure.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
}

// The text after the last "/" or "\": a caller's path never reaches a
// remote key or the pending manifest.
QString baseNameOf(const QString& name)
{
    const qsizetype cut = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    return cut < 0 ? name : name.mid(cut + 1);
}

void removeDirBestEffort(const QString& path)
{
    if (!path.isEmpty() && QFileInfo::exists(path))
        QDir(path).removeRecursively();
}

} // namespace

// The archive's data digest: its rows with the checksums of its images (or
// of its remote manifest), computed once, when first asked for.
struct RestoreJob::IncomingRestoreDigest {
    archive::AttachmentDigests checksums;
    std::shared_ptr<const archive::ValidatedDatabaseRows> rows;
    std::optional<QString> digest;
};

bool isRestoreProtectionArchiveFailure(std::exception_ptr error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const Failure& failure) {
        return failure.message().startsWith(kProtectionFailurePrefix);
    } catch (const std::exception&) {
        // Any other error is not the protection archive's.
        return false;
    }
}

// ---- the five entries ------------------------------------------------------------

QCoro::Task<ZorvelManifest> RestoreJob::restoreFromBytes(QByteArray bytes, QString sourceFileName,
                                                         bool allowOverwriteWithoutProtection)
{
    const QString name = baseNameOf(sourceFileName);
    std::function<QCoro::Task<ZorvelManifest>()> action = [this, bytes, name, allowOverwriteWithoutProtection]() {
        return restoreFromBytesUnlocked(bytes, allowOverwriteWithoutProtection, name);
    };
    ZorvelManifest manifest = co_await m_service.runExclusive<ZorvelManifest>(std::move(action));
    co_return manifest;
}

QCoro::Task<ZorvelManifest> RestoreJob::restoreLocalBackup(QString fileName, bool allowOverwriteWithoutProtection)
{
    const QString name = validateSafeBackupFileName(fileName);
    std::function<QCoro::Task<ZorvelManifest>()> action =
        [this, name, allowOverwriteWithoutProtection]() -> QCoro::Task<ZorvelManifest> {
        const ActiveLocalTarget active = co_await m_service.targets().resolveActiveLocalTarget();
        QByteArray bytes = co_await active.target->readBackup(name);
        ZorvelManifest manifest =
            co_await restoreFromBytesUnlocked(std::move(bytes), allowOverwriteWithoutProtection, name);
        co_return manifest;
    };
    ZorvelManifest manifest = co_await m_service.runExclusive<ZorvelManifest>(std::move(action));
    co_return manifest;
}

QCoro::Task<ZorvelManifest> RestoreJob::restoreWebDavBackup(QString fileName, bool allowOverwriteWithoutProtection,
                                                            sync::TransferProgress onProgress)
{
    const QString name = validateSafeBackupFileName(fileName);
    std::function<QCoro::Task<ZorvelManifest>()> action = [this, name, allowOverwriteWithoutProtection,
                                                           onProgress]() -> QCoro::Task<ZorvelManifest> {
        std::shared_ptr<sync::CloudBackupStore> target = co_await m_service.cloudSettings().getWebDavTarget();
        QByteArray bytes = co_await target->readBackup(name, onProgress);
        ZorvelManifest manifest =
            co_await restoreFromBytesUnlocked(std::move(bytes), allowOverwriteWithoutProtection, name, target);
        co_return manifest;
    };
    ZorvelManifest manifest = co_await m_service.runExclusive<ZorvelManifest>(std::move(action));
    co_return manifest;
}

QCoro::Task<ZorvelManifest> RestoreJob::restoreS3Backup(QString fileName, bool allowOverwriteWithoutProtection,
                                                        sync::TransferProgress onProgress)
{
    const QString name = validateSafeBackupFileName(fileName);
    std::function<QCoro::Task<ZorvelManifest>()> action = [this, name, allowOverwriteWithoutProtection,
                                                           onProgress]() -> QCoro::Task<ZorvelManifest> {
        std::shared_ptr<sync::CloudBackupStore> target = co_await m_service.cloudSettings().getS3Target();
        QByteArray bytes = co_await target->readBackup(name, onProgress);
        ZorvelManifest manifest =
            co_await restoreFromBytesUnlocked(std::move(bytes), allowOverwriteWithoutProtection, name, target);
        co_return manifest;
    };
    ZorvelManifest manifest = co_await m_service.runExclusive<ZorvelManifest>(std::move(action));
    co_return manifest;
}

QCoro::Task<ZorvelManifest> RestoreJob::restoreActiveCloudBackup(QString fileName, bool allowOverwriteWithoutProtection,
                                                                 sync::TransferProgress onProgress)
{
    const sync::CloudSyncSettings settings = co_await m_service.cloudSettings().getCloudSyncSettings();
    if (settings.backend() == sync::CloudBackendType::s3) {
        ZorvelManifest manifest = co_await restoreS3Backup(fileName, allowOverwriteWithoutProtection, onProgress);
        co_return manifest;
    }
    if (settings.backend() == sync::CloudBackendType::webdav) {
        ZorvelManifest manifest = co_await restoreWebDavBackup(fileName, allowOverwriteWithoutProtection, onProgress);
        co_return manifest;
    }
    throw Failure(FailureCode::validation, QStringLiteral("云存储通道未启用"));
}

// ---- the common body ---------------------------------------------------------------

QCoro::Task<ZorvelManifest> RestoreJob::restoreFromBytesUnlocked(QByteArray bytes, bool allowOverwriteWithoutProtection,
                                                                 QString sourceFileName,
                                                                 std::shared_ptr<sync::CloudBackupStore> explicitStore)
{
    // The private staging directory (owner-only), beside the attachments
    // directory inside the application's own data folder, never the shared
    // temporary folder: it holds the whole ledger as text. Nothing to clean
    // up when it fails; one a crash left is removed by the self-heal.
    const QString supportRoot = QFileInfo(QDir::cleanPath(co_await m_service.attachmentsDirectory())).absolutePath();
    std::function<QCoro::Task<QString>()> makeTemp = [supportRoot]() -> QCoro::Task<QString> {
        if (!QDir().mkpath(supportRoot))
            throw Failure(FailureCode::storageUnavailable, QStringLiteral("无法创建恢复暂存目录"));
        QTemporaryDir dir(supportRoot + QLatin1Char('/') + kRestoreStagingPrefix + QStringLiteral("XXXXXX"));
        if (!dir.isValid())
            throw Failure(FailureCode::storageUnavailable, QStringLiteral("无法创建恢复暂存目录"));
        dir.setAutoRemove(false);
        co_return dir.path();
    };
    const QString tempDir = co_await ZorvelBackupService::runRootIo<QString>(std::move(makeTemp));
    std::optional<sync::AttachmentStagingDirs> attachmentStaging;
    auto cleanUp = [&]() -> QCoro::Task<> {
        const QString staged = attachmentStaging ? attachmentStaging->stagingDir : QString();
        std::function<QCoro::Task<>()> io = [tempDir, staged]() -> QCoro::Task<> {
            removeDirBestEffort(tempDir);
            removeDirBestEffort(staged);
            co_return;
        };
        co_await ZorvelBackupService::runRootIo<void>(std::move(io));
    };

    std::exception_ptr failure;
    std::optional<ZorvelManifest> result;
    failure = co_await db::awaitedErrorOf([&]() -> QCoro::Task<> {
        result = co_await restoreStagedArchive(std::move(bytes), allowOverwriteWithoutProtection, sourceFileName,
                                               explicitStore, tempDir, attachmentStaging);
    }());
    co_await cleanUp();
    if (failure)
        std::rethrow_exception(failure);
    ZorvelManifest out = *result;
    co_return out;
}

QCoro::Task<ZorvelManifest>
RestoreJob::restoreStagedArchive(QByteArray bytes, bool allowOverwriteWithoutProtection, QString sourceFileName,
                                 std::shared_ptr<sync::CloudBackupStore> explicitStore, QString tempDir,
                                 std::optional<sync::AttachmentStagingDirs>& attachmentStaging)
{
    // Unpack and verify; nothing on the device changes here.
    std::function<QCoro::Task<UnpackedRestoreArchive>()> unpack = [bytes,
                                                                   tempDir]() -> QCoro::Task<UnpackedRestoreArchive> {
        UnpackedRestoreArchive unpacked = unpackIntoStaging(bytes, tempDir);
        co_return unpacked;
    };
    const UnpackedRestoreArchive unpacked =
        co_await ZorvelBackupService::runRootIo<UnpackedRestoreArchive>(std::move(unpack));
    verifyUnpackedDigests(unpacked);
    const ZorvelManifest& manifest = unpacked.manifest;

    // The rows are decoded and validated on a pool thread while the local
    // data's summary for the first protection decision is read; a write
    // after `firstGeneration` sends the replacement round again.
    const qint64 firstGeneration = m_service.database()->writeGeneration();
    QCoro::Task<sync::LocalSyncSnapshotSummary> summaryTask = m_service.syncEngine().computeLocalSyncSnapshotSummary();
    std::shared_ptr<const archive::ValidatedDatabaseRows> rows;
    auto parse = [text = unpacked.stagedDbBytes, manifest]() {
        return std::make_shared<const archive::ValidatedDatabaseRows>(
            ZorvelBackupService::parseAndValidateAll22Tables(indexRestoredDocument(text), &manifest, true));
    };
    std::optional<std::shared_ptr<const archive::ValidatedDatabaseRows>> parsed;
    const std::exception_ptr parseError = co_await db::awaitedErrorOf(runInBackground(std::move(parse)), parsed);
    // The summary is awaited either way; the parse's failure comes first.
    std::optional<sync::LocalSyncSnapshotSummary> firstSummary;
    const std::exception_ptr summaryError = co_await db::awaitedErrorOf(std::move(summaryTask), firstSummary);
    if (parseError)
        std::rethrow_exception(parseError);
    if (summaryError)
        std::rethrow_exception(summaryError);
    rows = std::move(*parsed);
    const auto incoming = std::make_shared<IncomingRestoreDigest>();
    for (const auto& [path, digest] :
         manifest.includeAttachments ? manifest.filesChecksum : manifest.remoteAttachmentManifest)
        incoming->checksums.insert(path, digest);
    incoming->rows = rows;
    const QStringList referenced = archive::extractReferencedAttachmentArchivePathsFromTables(*rows);

    // Protect, stage and replace: at most three attempts. The images are
    // staged (beside the attachments directory, nothing the user has
    // changes) while the protection is decided.
    for (int attempt = 0;; ++attempt) {
        const qint64 generation = attempt == 0 ? firstGeneration : m_service.database()->writeGeneration();
        std::optional<sync::LocalSyncSnapshotSummary> summary;
        if (attempt == 0)
            summary = std::move(firstSummary);
        std::optional<QCoro::Task<std::optional<sync::AttachmentStagingDirs>>> staging;
        if (manifest.includeAttachments && !attachmentStaging)
            staging.emplace(stageReferencedAttachments(unpacked.rawAttEntries, manifest, referenced));
        std::exception_ptr protectionError;
        protectionError = co_await db::awaitedErrorOf([&]() -> QCoro::Task<> {
            co_await protectLocalDataBeforeRestore(std::move(summary), incoming, allowOverwriteWithoutProtection,
                                                   explicitStore);
        }());
        if (staging) {
            std::exception_ptr stagingError;
            stagingError = co_await db::awaitedErrorOf(
                [&]() -> QCoro::Task<> { attachmentStaging = co_await std::move(*staging); }());
            if (stagingError && !protectionError)
                std::rethrow_exception(stagingError);
        }
        if (protectionError)
            std::rethrow_exception(protectionError);
        {
            const std::shared_ptr<BackupFaultPoints> faults = m_service.faultPoints();
            co_await faults->beforeRestoreReplaceTransaction(attempt);
        }

        m_service.raiseReplaceInProgressDepth();
        const std::shared_ptr<db::AppDatabase> database = m_service.database();
        const db::AppDatabase* raw = database.get();
        // The staged images exist only beside the attachments directory
        // until the swap: the commit records where, so that a process that
        // ends before the swap has them swapped in at its next start.
        const QString pendingSwap = attachmentStaging ? sync::pendingAttachmentSwapText(*attachmentStaging) : QString();
        auto replace = [raw, generation, replacement = rows, pendingSwap](db::Connection& c) {
            if (raw->writeGeneration() != generation)
                return false; // a business write landed: nothing written, retry
            archive::clearAll22TablesInTransaction(c);
            c.execute(QStringLiteral("DELETE FROM zm_write_command"));
            deleteRestoreScopedPreferences(c);
            archive::insertAll22TablesInTransaction(c, *replacement);
            archive::repairPreferencesAfterReplaceInTransaction(c, *replacement);
            if (!pendingSwap.isEmpty())
                db::writePreference(c, db::prefs::restorePendingAttachmentSwap, pendingSwap);
            return true;
        };
        bool raced = false;
        std::exception_ptr error;
        error = co_await db::awaitedErrorOf(
            [&]() -> QCoro::Task<> { raced = !co_await m_service.database()->write(std::move(replace)); }());
        if (raced || error) {
            // Nothing was replaced: the tables of the write that raced it
            // reached their listeners before this coroutine resumed.
            m_service.lowerReplaceInProgressDepth();
            if (error)
                std::rethrow_exception(error);
            if (attempt >= 2)
                throw Failure(FailureCode::conflict,
                              QStringLiteral("恢复期间检测到本机持续写入新账单，已安全中止恢复，请稍后重试"));
            continue;
        }
        break;
    }

    // After the commit: every step runs; the first failure is reported.
    ZorvelManifest out = manifest;
    std::exception_ptr firstFailure;
    auto note = [&firstFailure](std::exception_ptr e) {
        if (!firstFailure)
            firstFailure = e;
    };
    {
        const std::shared_ptr<BackupFaultPoints> faults = m_service.faultPoints();
        co_await faults->afterRestoreReplaceCommitted();
    }
    std::optional<ZorvelManifest> settled;
    note(co_await db::awaitedErrorOf(
        settleAttachmentsAfterReplace(manifest, sourceFileName, explicitStore, attachmentStaging, referenced),
        settled));
    if (settled)
        out = std::move(*settled);
    m_service.syncEngine().invalidateLocalTableDigestCache();
    note(co_await db::awaitedErrorOf(markCursorFullyReplaced()));
    if (m_service.reminderService())
        note(co_await db::awaitedErrorOf(m_service.reminderService()->resyncAll()));
    m_service.database()->notifyDatabaseReplaced(true);
    // The announcement and the watch re-runs the new rows set off reach
    // their listeners while the guard is still up.
    co_await m_service.database()->waitUntilDelivered();
    m_service.lowerReplaceInProgressDepth();
    if (firstFailure)
        std::rethrow_exception(firstFailure);
    co_return out;
}

void RestoreJob::deleteRestoreScopedPreferences(db::Connection& c)
{
    db::deletePreference(c, db::prefs::periodicLastCheck);
    db::deletePreference(c, db::prefs::autoBillRecentCaptures);
    db::deletePreferenceFamily(c, db::prefs::budgetMode);
}

QCoro::Task<> RestoreJob::protectLocalDataBeforeRestore(std::optional<sync::LocalSyncSnapshotSummary> readSummary,
                                                        std::shared_ptr<IncomingRestoreDigest> incoming,
                                                        bool allowOverwriteWithoutProtection,
                                                        std::shared_ptr<sync::CloudBackupStore> explicitStore)
{
    if (!readSummary)
        readSummary = co_await m_service.syncEngine().computeLocalSyncSnapshotSummary();
    sync::LocalSyncSnapshotSummary summary = std::move(*readSummary);
    auto readPrefs = [](db::Connection& c) {
        return std::make_pair(db::readPreference(c, db::prefs::backupLastDataSha256),
                              db::readPreference(c, db::prefs::localAutoBackupLastSha256));
    };
    const auto [lastBackup, lastAutoBackup] = co_await m_service.database()->read(std::move(readPrefs));
    const sync::LocalSyncCursor cursor = co_await m_service.syncEngine().getSyncCursor();
    const ProtectionInputs inputs{summary.isFreshSeed, summary.dataSha256, lowerOrEmpty(lastBackup),
                                  lowerOrEmpty(lastAutoBackup), cursor};
    if (localDataIsSafeElsewhere(inputs))
        co_return;
    if (!incoming->digest)
        incoming->digest = co_await m_service.syncEngine().computeDigestOffloaded(incoming->checksums, incoming->rows);
    if (incoming->digest->toLower() == summary.dataSha256.toLower())
        co_return;

    std::exception_ptr error;
    error = co_await db::awaitedErrorOf(
        [&]() -> QCoro::Task<> { co_await writeProtectionArchive(std::move(summary), cursor, explicitStore); }());
    if (error && !allowOverwriteWithoutProtection)
        throw Failure(FailureCode::storageUnavailable,
                      kProtectionFailurePrefix + QStringLiteral("（") + reasonOf(error)
                          + QStringLiteral("），已中止恢复以保护本机未备份数据"));
}

QCoro::Task<> RestoreJob::writeProtectionArchive(sync::LocalSyncSnapshotSummary summary, sync::LocalSyncCursor cursor,
                                                 std::shared_ptr<sync::CloudBackupStore> explicitStore)
{
    archive::SnapshotRows tables;
    if (summary.tables)
        tables = std::move(*summary.tables);
    else
        tables = co_await m_service.archives().exportAll22Tables();
    const sync::CloudSyncSettings settings = co_await m_service.cloudSettings().getCloudSyncSettings();
    std::shared_ptr<sync::CloudBackupStore> store = explicitStore;
    if (!store)
        store = co_await m_service.targets().getActiveObjectStoreOrNull();
    QString name;
    bool retryWithoutStore = !store;
    if (store) {
        try {
            name = co_await archiveLocalSnapshotAsConflictProtection(summary.attChecksums, tables, settings, store);
        } catch (const Failure&) {
            // The store refused the copy: the protection archive is written
            // locally only.
            retryWithoutStore = true;
        }
    }
    if (retryWithoutStore)
        name = co_await archiveLocalSnapshotAsConflictProtection(summary.attChecksums, std::move(tables), settings,
                                                                 nullptr);
    if (!name.isEmpty()) {
        sync::LocalSyncCursor::Change change;
        change.lastConflictSha256 = summary.dataSha256.toLower();
        change.lastConflictFileName = name;
        co_await m_service.syncEngine().saveSyncCursor(cursor.copyWith(change));
    }
}

QCoro::Task<> RestoreJob::markCursorFullyReplaced()
{
    const sync::LocalSyncCursor cursor = co_await m_service.syncEngine().getSyncCursor();
    const bool neverSynced = cursor.isNeverSynced();
    auto blank = [](const std::optional<QString>& text) { return !text || text->isEmpty(); };
    if (neverSynced && blank(cursor.lastConflictFileName) && blank(cursor.lastConflictSha256)
        && blank(cursor.lastConflictSummaryJson))
        co_return;
    sync::LocalSyncCursor::Change change;
    change.localFullReplaceSinceLastSync = !neverSynced;
    change.clearConflictRecord = true;
    co_await m_service.syncEngine().saveSyncCursor(cursor.copyWith(change));
}

} // namespace zm::backup
