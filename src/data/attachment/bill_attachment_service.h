// BillAttachmentService: the flat directory of bill images. Images are
// stored under a name derived from their bytes ("img_" + 24 hex digits of
// their SHA-256 + extension), so equal bytes are one file; the `images`
// column of records, periodic rules and instalment plans names them. The
// service also keeps the process-wide pins of images that an unsaved draft
// uses, finds and deletes orphans (files no row and no draft names), and
// reads and writes the record-entry toolbar document.
//
// The type comes from the leading bytes, else the original name's
// extension, else jpg; at most kMaxAttachmentBytes. A file is written through
// a unique temporary file ("<name>.XXXXXX.tmp"), fsynced and renamed without
// overwriting; when the rename loses to an equal file its name is returned.
// Paths are built only from validated names and stay directly inside the
// directory; scans list plain files only (no links, directories or *.tmp).
// The orphan cleanup reads the references and deletes inside one write
// transaction. The draft pins are one mutex-guarded count map (the cleanup
// reads it on the database thread).
#pragma once

#include "data/db/database.h"
#include "data/db/tables/record_table.h"
#include "data/command/command.h"
#include "data/db/background_work.h"
#include "domain/entry/entry_preferences.h"

#include <QCoro/QCoroTask>

#include <QByteArray>
#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace zm::files {
class FileAccess;
}

namespace zm::attachment {

inline const char* const kSetRecordImagesCommand = "set-record-images-v1";
inline const char* const kCleanupOrphanAttachmentsCommand = "cleanup-orphan-attachments-v1";
inline constexpr qint64 kMaxAttachmentBytes = 20 * 1024 * 1024;

struct OrphanAttachmentScan {
    QStringList orphanFileNames; // ascending
    qint64 orphanBytes = 0; // their sizes summed
    qint64 referencedCount = 0; // distinct referenced names
    QStringList missingReferencedNames; // ascending; referenced without a file
    bool operator==(const OrphanAttachmentScan&) const = default;
};

struct OrphanCleanupResult {
    QStringList deletedFileNames; // in deletion order
    qint64 freedBytes = 0;

    Json toJson() const;
    // Keeps the text entries of "deletedFileNames" (missing: empty) and reads
    // "freedBytes" as an optional integer (missing: 0).
    static OrphanCleanupResult fromJson(const Json& json);
    bool operator==(const OrphanCleanupResult&) const = default;
};

class BillAttachmentService {
public:
    // The attachments directory (absolute path); asked at every operation.
    using DirectoryProvider = std::function<QString()>;

    explicit BillAttachmentService(std::shared_ptr<db::AppDatabase> database,
                                   DirectoryProvider directory = defaultAttachmentsDirectory)
        : m_db(std::move(database)), m_directory(std::move(directory))
    {}

    // The application-support directory. Fails with storageUnavailable
    // "无法访问应用数据目录" when the system names none: a temporary
    // directory instead would be purged with the images in it.
    static QString supportRootDirectory();
    // The query behind supportRootDirectory: the writable application-data
    // location, empty when the system names none.
    using SupportLocationQuery = QString (*)();
    // Installs `query` (null: the system's) and returns the one it replaces;
    // lets a test see the failure above.
    static SupportLocationQuery replaceSupportLocationQuery(SupportLocationQuery query);
    // "attachments" in the application-support directory (the one the
    // backup service uses too). Not created here; fails like
    // supportRootDirectory.
    static QString defaultAttachmentsDirectory();

    // The absolute path of `name` inside the directory. Fails with the
    // file-name validation, or validation "非法的图片附件路径：" + name when
    // the path would leave the directory.
    QString resolveAttachmentFile(const QString& name) const;
    // The attachments directory now (absolute path); fails as the directory
    // provider fails (defaultAttachmentsDirectory: storageUnavailable).
    QString attachmentsDirectory() const { return m_directory(); }

    // The file's bytes, or none when it does not exist (a link or anything
    // that is not a regular file counts as absent). Fails like
    // resolveAttachmentFile, and with storageUnavailable "无法读取本地图片附件".
    QCoro::Task<std::optional<QByteArray>> readAttachmentBytes(QString name);
    // At most the first `limit` bytes of the file, read on a pool thread (the
    // caller resumes on its own thread); none when it does not exist, as
    // readAttachmentBytes, and failing as it does. Enough to tell a picture's
    // format without reading a receipt of many megabytes.
    QCoro::Task<std::optional<QByteArray>> readAttachmentHead(QString name, qint64 limit);
    // What `inspect` makes of the file's head (as readAttachmentHead reads
    // it, none when the file does not exist): the read and `inspect` both
    // run on a pool thread, so telling a format costs the caller's thread
    // nothing; the caller resumes on its own thread with the result. Fails
    // like readAttachmentHead, and with what `inspect` throws. `inspect` is
    // copied to the pool thread: it must capture by value.
    template <typename T>
    QCoro::Task<T> inspectAttachmentHead(QString name, qint64 limit,
                                         std::function<T(const std::optional<QByteArray>&)> inspect);

    // Stores the bytes and returns the file name. The digest and the file
    // work run on a pool thread; the caller resumes on its own thread. Fails
    // with validation "图片内容不能为空" / "单张图片大小不能超过 20 MB", or
    // storageUnavailable "保存图片附件到本地失败".
    QCoro::Task<QString> saveImageBytes(QByteArray bytes, std::optional<QString> originalName = std::nullopt);

    // Lets the user pick one picture (jpg, jpeg, png, webp, gif, bmp, heic)
    // through `files` and stores it with saveImageBytes; returns its name.
    // A file over kMaxAttachmentBytes is refused by its size before it is
    // read ("单张图片大小不能超过 20 MB"); the read runs off the UI loop.
    // Fails with cancelled "已取消选择", permissionDenied "无法读取所选文件",
    // and as saveImageBytes. `files` must outlive the call.
    QCoro::Task<QString> pickAndSaveImage(files::FileAccess& files);

    // ---- draft pins (process-wide, all instances) ----
    // Blank or invalid names are ignored.
    static void pinDraftAttachment(const QString& name);
    static void unpinDraftAttachment(const QString& name);
    static QSet<QString> pinnedDraftFileNames();

    // Writes the record's image list; returns the stored names. Fails with
    // the names' validation (before anything is journalled), "单笔账单最多添加
    // 9 张图片", conflict "账单不存在或已删除" and the command's failures.
    QCoro::Task<QStringList> setRecordImages(QString commandId, QString recordId, QStringList fileNames);

    // Records with images (of the book when given), newest first; emits again
    // whenever the record table changes.
    std::unique_ptr<db::Subscription>
    watchRecordsWithImages(std::optional<qint64> bookId, std::function<void(std::vector<db::LedgerRecord>)> onResult,
                           std::function<void(std::exception_ptr)> onError = nullptr);

    QCoro::Task<OrphanAttachmentScan> scanOrphanAttachments();
    // The distinct file names the records, periodic rules and instalments
    // name; emits again whenever one of those tables changes.
    std::unique_ptr<db::Subscription>
    watchReferencedAttachmentNames(std::function<void(QSet<QString>)> onResult,
                                   std::function<void(std::exception_ptr)> onError = nullptr);
    // The scan against `referenced` (as watchReferencedAttachmentNames
    // gives it): the directory is listed on a pool thread. Fails as the
    // listing does.
    QCoro::Task<OrphanAttachmentScan> scanOrphanAttachmentsAgainst(QSet<QString> referenced);
    // Deletes the named files that no row references and no draft pins; the
    // references are read and the files deleted under one write transaction.
    // Returns the number deleted; bad names are dropped, never fails on them.
    QCoro::Task<int> deleteUnreferencedAttachmentFiles(QStringList fileNames);
    // Deletes every orphan as one command; a replay returns the first result.
    QCoro::Task<OrphanCleanupResult> cleanupOrphanAttachments(QString commandId);

    // ---- the toolbar document (SettingsService's record-entry preferences) ----
    QCoro::Task<entry::DiyToolbarConfig> getDiyToolbarConfig();
    // The command "save-diy-toolbar-v1" storing every part of `config`.
    QCoro::Task<entry::DiyToolbarConfig> saveDiyToolbarConfig(QString commandId, entry::DiyToolbarConfig config);
    std::unique_ptr<db::Subscription> watchDiyToolbarConfig(std::function<void(entry::DiyToolbarConfig)> onResult,
                                                            std::function<void(std::exception_ptr)> onError = nullptr);

    // ---- the same work, synchronously (tests and composing services) ----

    // The file name the bytes are stored under (see saveImageBytes).
    static QString attachmentFileNameFor(const QByteArray& bytes, const std::optional<QString>& originalName);
    // At most the first `limit` bytes of the file at `path`; none when it
    // does not exist or is no regular file. Fails with storageUnavailable
    // "无法读取本地图片附件".
    static std::optional<QByteArray> readHeadAt(const QString& path, qint64 limit);
    // Stores the bytes in `directory` (created when missing).
    static QString saveImageBytesIn(const QString& directory, const QByteArray& bytes,
                                    const std::optional<QString>& originalName);
    static QSet<QString> loadReferencedAttachmentNames(db::Connection& db);
    static OrphanAttachmentScan scanOrphanAttachmentsIn(db::Connection& db, const QString& directory);
    // Runs inside the caller's transaction.
    static int deleteUnreferencedAttachmentFilesIn(db::Connection& db, const QString& directory,
                                                   const QStringList& fileNames);

    // ---- the commands as values (run awaited above, or with runCommandIn
    // inside a caller's transaction) ----

    // Validates the names when built (the builder throws). The result is the
    // stored names as a JSON list (storedImageNamesOf).
    static Command setRecordImagesCommand(const QString& recordId, const QStringList& fileNames);
    static QStringList storedImageNamesOf(const QString& result);
    // A map command (mapResultOf, then OrphanCleanupResult::fromJson).
    static Command cleanupOrphanAttachmentsCommand(const QString& directory);

private:
    std::shared_ptr<db::AppDatabase> m_db;
    DirectoryProvider m_directory;
};

template <typename T>
QCoro::Task<T> BillAttachmentService::inspectAttachmentHead(QString name, qint64 limit,
                                                            std::function<T(const std::optional<QByteArray>&)> inspect)
{
    // The name is checked here, on the caller's thread; the file is touched
    // on the pool only.
    const QString path = resolveAttachmentFile(name);
    auto work = [path, limit, inspect = std::move(inspect)]() -> T { return inspect(readHeadAt(path, limit)); };
    T result = co_await runInBackground(std::move(work));
    co_return result;
}

} // namespace zm::attachment
