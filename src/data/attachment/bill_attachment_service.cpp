#include "data/attachment/bill_attachment_service.h"

#include "core/json_text.h"
#include "data/db/awaited_error.h"
#include "data/db/background_work.h"
#include "data/files/file_access.h"
#include "data/ledger/ledger_records.h"
#include "data/ledger/record_edit.h"
#include "data/settings/settings_service.h"
#include "domain/ledger/record_images.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <algorithm>
#include <atomic>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zm::attachment {

using db::Connection;

namespace {

const QString kReadFailed = QStringLiteral("无法读取本地图片附件");
const QString kSaveFailed = QStringLiteral("保存图片附件到本地失败");
const QString kImageTooLarge = QStringLiteral("单张图片大小不能超过 20 MB");

// The draft pins of the whole process. The UI loop changes them; the
// database worker reads them while it deletes orphans, hence the lock.
struct DraftPins {
    QMutex mutex;
    QHash<QString, int> counts;
};

DraftPins& draftPins()
{
    static DraftPins pins;
    return pins;
}

bool isPinned(const QString& name)
{
    DraftPins& pins = draftPins();
    QMutexLocker lock(&pins.mutex);
    return pins.counts.value(name) > 0;
}

// The validated trimmed name, or none when validation refuses it.
std::optional<QString> validNameOrNone(const QString& name)
{
    if (name.trimmed().isEmpty())
        return std::nullopt;
    try {
        return ledger::validateAttachmentFileName(name);
    } catch (const Failure&) {
        return std::nullopt;
    }
}

QString normalizedDirectory(const QString& directory) { return QDir::cleanPath(QDir(directory).absolutePath()); }

// The path of `name` inside `directory` when it stays directly inside it.
std::optional<QString> pathInside(const QString& directory, const QString& name)
{
    const QString dir = normalizedDirectory(directory);
    const QString path = QDir::cleanPath(dir + QLatin1Char('/') + name);
    if (QFileInfo(path).absolutePath() != dir)
        return std::nullopt;
    return path;
}

// A regular file that is not a symbolic link.
bool isPlainFile(const QFileInfo& info) { return !info.isSymLink() && info.isFile(); }

bool isTemporaryName(const QString& name) { return name.endsWith(QLatin1String(".tmp"), Qt::CaseInsensitive); }

// One read of the attachments directory: the plain files directly inside it
// (no links, directories or temporary files), ascending by name. Each entry
// comes with its type, so the listing asks the file system nothing per file;
// a size is read (never through a link) only for the files that need one,
// and a listed file is removed by its entry in the directory opened here. A
// name whose bytes do not read back as the same text is left out: no path
// made of text could reach that file. A missing or unreadable directory
// lists nothing.
class AttachmentDirectoryListing {
public:
    struct Entry {
        QString name;
        QByteArray encodedName;
    };

    explicit AttachmentDirectoryListing(const QString& directory)
        : m_dir(::opendir(QFile::encodeName(directory).constData()))
    {
        if (!m_dir)
            return;
        while (const dirent* entry = ::readdir(m_dir)) {
            if (!isPlainEntry(*entry))
                continue;
            QByteArray encoded(entry->d_name);
            std::optional<QString> name = textOf(encoded);
            if (!name || isTemporaryName(*name))
                continue;
            m_files.push_back(Entry{std::move(*name), std::move(encoded)});
        }
        std::sort(m_files.begin(), m_files.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    }
    ~AttachmentDirectoryListing()
    {
        if (m_dir)
            ::closedir(m_dir);
    }
    AttachmentDirectoryListing(const AttachmentDirectoryListing&) = delete;
    AttachmentDirectoryListing& operator=(const AttachmentDirectoryListing&) = delete;

    const std::vector<Entry>& files() const { return m_files; }

    // The size of a listed file while it is still a plain file; none once
    // it is gone or has been replaced by a link or a directory.
    std::optional<qint64> plainFileSize(const Entry& file) const
    {
        struct stat info {};
        if (::fstatat(::dirfd(m_dir), file.encodedName.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0
            || !S_ISREG(info.st_mode))
            return std::nullopt;
        return qint64(info.st_size);
    }

    // Removes a listed file's entry; false when that failed.
    bool remove(const Entry& file) const { return ::unlinkat(::dirfd(m_dir), file.encodedName.constData(), 0) == 0; }

private:
    bool isPlainEntry(const dirent& entry) const
    {
        if (entry.d_type == DT_REG)
            return true;
        if (entry.d_type != DT_UNKNOWN)
            return false; // a link, a directory or a special file
        // The file system does not say the type in the listing.
        struct stat info {};
        return ::fstatat(::dirfd(m_dir), entry.d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode);
    }

    // The name as text when its bytes read back unchanged.
    static std::optional<QString> textOf(const QByteArray& encoded)
    {
        const bool ascii = std::all_of(encoded.cbegin(), encoded.cend(), [](char c) { return uchar(c) < 0x80; });
        if (ascii)
            return QString::fromLatin1(encoded);
        QString name = QFile::decodeName(encoded);
        if (QFile::encodeName(name) != encoded)
            return std::nullopt;
        return name;
    }

    DIR* m_dir = nullptr;
    std::vector<Entry> m_files;
};

// A plain file of the attachments directory and its size.
struct AttachmentFileSize {
    QString name;
    qint64 size = 0;
};

// The plain files of the directory with their sizes, ascending by name (as
// AttachmentDirectoryListing lists them); a file that goes or turns into
// something else while it is read is left out.
std::vector<AttachmentFileSize> plainAttachmentFilesIn(const QString& directory)
{
    const AttachmentDirectoryListing listing(directory);
    std::vector<AttachmentFileSize> files;
    files.reserve(listing.files().size());
    for (const AttachmentDirectoryListing::Entry& file : listing.files()) {
        if (const std::optional<qint64> size = listing.plainFileSize(file))
            files.push_back(AttachmentFileSize{file.name, *size});
    }
    return files;
}

// The orphans among `files` (ascending, as plainAttachmentFilesIn lists
// them): the files neither referenced nor pinned, and the referenced names
// without a file.
OrphanAttachmentScan orphanScanOf(const QSet<QString>& referenced, const QSet<QString>& pinned,
                                  const std::vector<AttachmentFileSize>& files)
{
    OrphanAttachmentScan scan;
    QSet<QString> referencedPresent;
    for (const AttachmentFileSize& file : files) {
        if (referenced.contains(file.name)) {
            referencedPresent.insert(file.name);
            continue;
        }
        if (pinned.contains(file.name))
            continue;
        scan.orphanFileNames << file.name;
        scan.orphanBytes += file.size;
    }
    scan.referencedCount = referenced.size();
    for (const QString& name : referenced) {
        if (!referencedPresent.contains(name))
            scan.missingReferencedNames << name;
    }
    scan.missingReferencedNames.sort();
    return scan;
}

QString detectImageExtension(const QByteArray& bytes, const std::optional<QString>& originalName)
{
    auto startsWith = [&](qsizetype offset, const char* text, qsizetype length) {
        return bytes.size() >= offset + length && bytes.mid(offset, length) == QByteArray(text, length);
    };
    if (bytes.size() >= 8 && startsWith(0, "\x89PNG", 4))
        return QStringLiteral("png");
    if (startsWith(0, "\xFF\xD8\xFF", 3))
        return QStringLiteral("jpg");
    if (bytes.size() >= 12 && startsWith(0, "RIFF", 4) && startsWith(8, "WEBP", 4))
        return QStringLiteral("webp");
    if (startsWith(0, "GIF8", 4))
        return QStringLiteral("gif");
    if (originalName) {
        const QString suffix = QFileInfo(originalName->trimmed()).suffix().toLower();
        static const QStringList known{QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("png"),
                                       QStringLiteral("webp"), QStringLiteral("gif"),  QStringLiteral("bmp"),
                                       QStringLiteral("heic")};
        if (known.contains(suffix))
            return suffix;
    }
    return QStringLiteral("jpg");
}

bool sameContent(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return file.size() == bytes.size() && file.readAll() == bytes;
}

Json textList(const QStringList& names)
{
    Json out = Json::array();
    for (const QString& n : names)
        out.push_back(jsontext::toStd(n));
    return out;
}

QStringList textsOf(const Json& json)
{
    QStringList out;
    if (!json.is_array())
        return out;
    for (const Json& v : json) {
        if (v.is_string())
            out << jsontext::stringOf(v);
    }
    return out;
}

// The names the `images` value lists after validation, before the command.
QStringList normalizedImageNames(const QStringList& fileNames)
{
    const std::optional<QString> text = ledger::encodeRecordImages(fileNames);
    return text ? ledger::parseRecordImages(text) : QStringList();
}

Json setRecordImagesPayload(const QString& recordId, const QStringList& names)
{
    return Json::array({kSetRecordImagesCommand, jsontext::toStd(recordId), textList(names)});
}

QString runSetRecordImages(Connection& db, const QString& recordId, const QStringList& names)
{
    std::optional<db::LedgerRecord> stored = ledger::findRecord(db, recordId);
    if (!stored)
        throw Failure(FailureCode::conflict, ledger::kRecordMissingMessage);
    // A record's images are guarded by no lock: any record may carry them.
    // Set by name: GCC 12 counts the members a designated initializer leaves
    // out as missing (-Wmissing-field-initializers, an error in Release).
    ledger::RecordEdit change;
    change.images = ledger::encodeRecordImages(names);
    const ledger::EditedRecord edit{std::move(*stored), std::move(change), std::nullopt};
    ledger::editRecords(db, std::span(&edit, 1));
    return jsontext::dump(textList(names));
}

QStringList decodeNameList(const QString& text)
{
    const auto json = jsontext::tryParse(text);
    if (!json || !json->is_array())
        throw Failure(FailureCode::corruptData, kCommandResultCorruptMessage);
    return textsOf(*json);
}

Json runCleanup(Connection& db, const QString& directory)
{
    const QSet<QString> referenced = BillAttachmentService::loadReferencedAttachmentNames(db);
    const AttachmentDirectoryListing listing(directory);
    OrphanCleanupResult result;
    for (const AttachmentDirectoryListing::Entry& file : listing.files()) {
        if (referenced.contains(file.name) || isPinned(file.name))
            continue;
        const std::optional<qint64> size = listing.plainFileSize(file);
        if (!size)
            continue; // gone, or replaced by a link or a directory since the listing
        if (!listing.remove(file))
            throw Failure(FailureCode::storageUnavailable, QStringLiteral("删除图片附件失败：") + file.name);
        result.deletedFileNames << file.name;
        result.freedBytes += *size;
    }
    return result.toJson();
}

} // namespace

Json OrphanCleanupResult::toJson() const
{
    return Json{{"deletedFileNames", textList(deletedFileNames)}, {"freedBytes", freedBytes}};
}

OrphanCleanupResult OrphanCleanupResult::fromJson(const Json& json)
{
    OrphanCleanupResult result;
    if (!json.is_object())
        return result;
    if (json.contains("deletedFileNames"))
        result.deletedFileNames = textsOf(json["deletedFileNames"]);
    if (json.contains("freedBytes") && json["freedBytes"].is_number_integer())
        result.freedBytes = json["freedBytes"].get<qint64>();
    return result;
}

namespace {

QString systemSupportLocation() { return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation); }

std::atomic<BillAttachmentService::SupportLocationQuery> supportLocationQuery{&systemSupportLocation};

} // namespace

BillAttachmentService::SupportLocationQuery
BillAttachmentService::replaceSupportLocationQuery(SupportLocationQuery query)
{
    return supportLocationQuery.exchange(query ? query : &systemSupportLocation);
}

QString BillAttachmentService::supportRootDirectory()
{
    const QString base = supportLocationQuery.load()();
    if (base.isEmpty())
        throw Failure(FailureCode::storageUnavailable, QStringLiteral("无法访问应用数据目录"));
    return base;
}

QString BillAttachmentService::defaultAttachmentsDirectory()
{
    return QDir(supportRootDirectory()).filePath(QStringLiteral("attachments"));
}

namespace {

// The bytes of the file at `path` (at most `limit` of them when given);
// none when it does not exist or is no regular file. Fails with
// storageUnavailable "无法读取本地图片附件".
std::optional<QByteArray> readPlainFileAt(const QString& path, std::optional<qint64> limit)
{
    const QFileInfo info(path);
    if (!info.exists() || !isPlainFile(info))
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(FailureCode::storageUnavailable, kReadFailed);
    QByteArray bytes = limit ? file.read(*limit) : file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Failure(FailureCode::storageUnavailable, kReadFailed);
    return bytes;
}

} // namespace

QString BillAttachmentService::resolveAttachmentFile(const QString& name) const
{
    const QString valid = ledger::validateAttachmentFileName(name);
    const auto path = pathInside(m_directory(), valid);
    if (!path)
        throw Failure(FailureCode::validation, QStringLiteral("非法的图片附件路径：") + name);
    return *path;
}

QCoro::Task<std::optional<QByteArray>> BillAttachmentService::readAttachmentBytes(QString name)
{
    co_return readPlainFileAt(resolveAttachmentFile(name), std::nullopt);
}

QCoro::Task<std::optional<QByteArray>> BillAttachmentService::readAttachmentHead(QString name, qint64 limit)
{
    return inspectAttachmentHead<std::optional<QByteArray>>(std::move(name), limit,
                                                            [](const std::optional<QByteArray>& head) { return head; });
}

std::optional<QByteArray> BillAttachmentService::readHeadAt(const QString& path, qint64 limit)
{
    return readPlainFileAt(path, std::max<qint64>(0, limit));
}

QString BillAttachmentService::attachmentFileNameFor(const QByteArray& bytes,
                                                     const std::optional<QString>& originalName)
{
    if (bytes.isEmpty())
        throw Failure(FailureCode::validation, QStringLiteral("图片内容不能为空"));
    if (bytes.size() > kMaxAttachmentBytes)
        throw Failure(FailureCode::validation, kImageTooLarge);
    const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(24);
    return ledger::validateAttachmentFileName(QStringLiteral("img_") + QString::fromLatin1(digest) + QLatin1Char('.')
                                              + detectImageExtension(bytes, originalName));
}

QString BillAttachmentService::saveImageBytesIn(const QString& directory, const QByteArray& bytes,
                                                const std::optional<QString>& originalName)
{
    const QString name = attachmentFileNameFor(bytes, originalName);
    const QString dirPath = normalizedDirectory(directory);
    if (!QDir().mkpath(dirPath))
        throw Failure(FailureCode::storageUnavailable, kSaveFailed);
    const QString finalPath = QDir(dirPath).filePath(name);
    if (QFileInfo::exists(finalPath))
        return name;
    // A unique temporary name beside the final one: two saves of the same
    // bytes at the same moment never share a temporary file.
    QTemporaryFile temp(finalPath + QStringLiteral(".XXXXXX.tmp"));
    if (!temp.open() || temp.write(bytes) != bytes.size() || !temp.flush() || ::fsync(temp.handle()) != 0)
        throw Failure(FailureCode::storageUnavailable, kSaveFailed);
    if (temp.rename(finalPath)) {
        temp.setAutoRemove(false);
        return name;
    }
    // Another save may have put the same bytes in place first.
    if (sameContent(finalPath, bytes))
        return name;
    throw Failure(FailureCode::storageUnavailable, kSaveFailed);
}

QCoro::Task<QString> BillAttachmentService::saveImageBytes(QByteArray bytes, std::optional<QString> originalName)
{
    // Digest, write and fsync of up to 20 MB: on a pool thread, so the UI
    // loop keeps running; the directory is asked here, on the caller's thread.
    const QString directory = m_directory();
    auto work = [directory, bytes, originalName] { return saveImageBytesIn(directory, bytes, originalName); };
    QString name = co_await runInBackground(std::move(work));
    co_return name;
}

QCoro::Task<QString> BillAttachmentService::pickAndSaveImage(files::FileAccess& files)
{
    const QStringList extensions{QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("png"),
                                 QStringLiteral("webp"), QStringLiteral("gif"),  QStringLiteral("bmp"),
                                 QStringLiteral("heic")};
    const files::PickLimit limit{kMaxAttachmentBytes, kImageTooLarge};
    const files::SelectedBytes picked = co_await files.pickBytes(extensions, limit);
    QString name = co_await saveImageBytes(picked.bytes, picked.fileName);
    co_return name;
}

void BillAttachmentService::pinDraftAttachment(const QString& name)
{
    const auto valid = validNameOrNone(name);
    if (!valid)
        return;
    DraftPins& pins = draftPins();
    QMutexLocker lock(&pins.mutex);
    ++pins.counts[*valid];
}

void BillAttachmentService::unpinDraftAttachment(const QString& name)
{
    const auto valid = validNameOrNone(name);
    if (!valid)
        return;
    DraftPins& pins = draftPins();
    QMutexLocker lock(&pins.mutex);
    auto it = pins.counts.find(*valid);
    if (it == pins.counts.end())
        return;
    if (--it.value() <= 0)
        pins.counts.erase(it);
}

QSet<QString> BillAttachmentService::pinnedDraftFileNames()
{
    DraftPins& pins = draftPins();
    QMutexLocker lock(&pins.mutex);
    QSet<QString> names;
    for (auto it = pins.counts.cbegin(); it != pins.counts.cend(); ++it)
        names.insert(it.key());
    return names;
}

QSet<QString> BillAttachmentService::loadReferencedAttachmentNames(Connection& db)
{
    QList<std::optional<QString>> values;
    for (const char* table : {"record", "record_period", "installment"}) {
        const auto rows =
            db.select(QStringLiteral("SELECT images FROM %1 WHERE images IS NOT NULL AND TRIM(images) != ''")
                          .arg(QLatin1String(table)));
        for (const db::ResultRow& r : rows)
            values << r.textValue(u"images");
    }
    const QStringList names = ledger::collectReferencedAttachmentNames(values);
    return QSet<QString>(names.begin(), names.end());
}

OrphanAttachmentScan BillAttachmentService::scanOrphanAttachmentsIn(Connection& db, const QString& directory)
{
    const QSet<QString> referenced = loadReferencedAttachmentNames(db);
    return orphanScanOf(referenced, pinnedDraftFileNames(), plainAttachmentFilesIn(directory));
}

int BillAttachmentService::deleteUnreferencedAttachmentFilesIn(Connection& db, const QString& directory,
                                                               const QStringList& fileNames)
{
    QStringList names;
    for (const QString& raw : fileNames) {
        const auto valid = validNameOrNone(raw);
        if (valid && !names.contains(*valid))
            names << *valid;
    }
    if (names.isEmpty())
        return 0;
    const QSet<QString> referenced = loadReferencedAttachmentNames(db);
    if (!QDir(directory).exists())
        return 0;
    int deleted = 0;
    for (const QString& name : names) {
        if (referenced.contains(name) || isPinned(name))
            continue;
        const auto path = pathInside(directory, name);
        if (!path)
            continue;
        const QFileInfo info(*path);
        if (!isPlainFile(info))
            continue; // missing, a link or not a regular file
        if (QFile::remove(*path))
            ++deleted;
    }
    return deleted;
}

QCoro::Task<OrphanAttachmentScan> BillAttachmentService::scanOrphanAttachments()
{
    // The directory is read on a pool thread while the reader connection
    // loads the references: the file system never holds up the reader, and
    // the scan takes as long as the longer of the two. Both are awaited to
    // their end before a failure of either is passed on.
    const QString directory = m_directory();
    auto files = runInBackground([directory] { return plainAttachmentFilesIn(directory); });
    auto references = m_db->read([](Connection& c) { return loadReferencedAttachmentNames(c); });
    std::optional<QSet<QString>> referenced;
    const db::AwaitedError referenceError = co_await db::awaitedErrorOf(std::move(references), referenced);
    std::optional<std::vector<AttachmentFileSize>> listed;
    const db::AwaitedError listingError = co_await db::awaitedErrorOf(std::move(files), listed);
    if (referenceError)
        std::rethrow_exception(referenceError);
    if (listingError)
        std::rethrow_exception(listingError);
    OrphanAttachmentScan scan = orphanScanOf(*referenced, pinnedDraftFileNames(), *listed);
    co_return scan;
}

std::unique_ptr<db::Subscription>
BillAttachmentService::watchReferencedAttachmentNames(std::function<void(QSet<QString>)> onResult,
                                                      std::function<void(std::exception_ptr)> onError)
{
    auto query = [](Connection& c) { return loadReferencedAttachmentNames(c); };
    const QSet<QString> tables{QStringLiteral("record"), QStringLiteral("record_period"),
                               QStringLiteral("installment")};
    return m_db->watch(query, std::move(onResult), std::move(onError), tables);
}

QCoro::Task<OrphanAttachmentScan> BillAttachmentService::scanOrphanAttachmentsAgainst(QSet<QString> referenced)
{
    const QString directory = m_directory();
    auto list = [directory] { return plainAttachmentFilesIn(directory); };
    const std::vector<AttachmentFileSize> listed = co_await runInBackground(std::move(list));
    OrphanAttachmentScan scan = orphanScanOf(referenced, pinnedDraftFileNames(), listed);
    co_return scan;
}

QCoro::Task<int> BillAttachmentService::deleteUnreferencedAttachmentFiles(QStringList fileNames)
{
    const QString directory = m_directory();
    // The references are read and the files deleted under one write
    // transaction, so no write can reference a file between the two.
    auto body = [directory, fileNames](Connection& c) {
        return deleteUnreferencedAttachmentFilesIn(c, directory, fileNames);
    };
    int deleted = co_await m_db->write(std::move(body));
    co_return deleted;
}

Command BillAttachmentService::cleanupOrphanAttachmentsCommand(const QString& directory)
{
    return mapCommand(Json::array({kCleanupOrphanAttachmentsCommand}),
                      [directory](Connection& c, qint64) { return runCleanup(c, directory); });
}

QCoro::Task<OrphanCleanupResult> BillAttachmentService::cleanupOrphanAttachments(QString commandId)
{
    const QString result =
        co_await awaitCommand(m_db, std::move(commandId), cleanupOrphanAttachmentsCommand(m_directory()));
    co_return OrphanCleanupResult::fromJson(mapResultOf(result));
}

Command BillAttachmentService::setRecordImagesCommand(const QString& recordId, const QStringList& fileNames)
{
    const QStringList names = normalizedImageNames(fileNames);
    return Command{setRecordImagesPayload(recordId, names),
                   [recordId, names](Connection& c, qint64) { return runSetRecordImages(c, recordId, names); }};
}

QStringList BillAttachmentService::storedImageNamesOf(const QString& result) { return decodeNameList(result); }

QCoro::Task<QStringList> BillAttachmentService::setRecordImages(QString commandId, QString recordId,
                                                                QStringList fileNames)
{
    const QString result =
        co_await awaitCommand(m_db, std::move(commandId), setRecordImagesCommand(recordId, fileNames));
    co_return decodeNameList(result);
}

std::unique_ptr<db::Subscription>
BillAttachmentService::watchRecordsWithImages(std::optional<qint64> bookId,
                                              std::function<void(std::vector<db::LedgerRecord>)> onResult,
                                              std::function<void(std::exception_ptr)> onError)
{
    auto query = [bookId](Connection& c) {
        QString tail = QStringLiteral("WHERE images IS NOT NULL AND images != ''");
        db::SqlArgs args;
        if (bookId) {
            tail += QStringLiteral(" AND account_book_id = ?1");
            args.push_back(*bookId);
        }
        tail += QStringLiteral(" ORDER BY record_time DESC, create_date DESC, record_id DESC");
        return c.selectRows(db::RecordsTable(), tail, args);
    };
    return m_db->watch(query, std::move(onResult), std::move(onError));
}

QCoro::Task<entry::DiyToolbarConfig> BillAttachmentService::getDiyToolbarConfig()
{
    settings::SettingsService settings(m_db);
    entry::DiyToolbarConfig config = co_await settings.getEntryPreferences();
    co_return config;
}

QCoro::Task<entry::DiyToolbarConfig> BillAttachmentService::saveDiyToolbarConfig(QString commandId,
                                                                                 entry::DiyToolbarConfig config)
{
    settings::SettingsService settings(m_db);
    entry::DiyToolbarConfig stored = co_await settings.saveEntryPreferences(std::move(commandId), std::move(config));
    co_return stored;
}

std::unique_ptr<db::Subscription>
BillAttachmentService::watchDiyToolbarConfig(std::function<void(entry::DiyToolbarConfig)> onResult,
                                             std::function<void(std::exception_ptr)> onError)
{
    return settings::SettingsService(m_db).watchEntryPreferences(std::move(onResult), std::move(onError));
}

} // namespace zm::attachment
