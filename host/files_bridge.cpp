/*
 * Answers calls from the host channel that open links and that pick, check, list, read, write,
 * delete and open backup folders. The dispatcher checks arguments on the calling thread and
 * chooses a branch by method name. Blocking folder work then runs in the background, either
 * through a pool helper that posts its answer to the application's thread or through a coroutine
 * for writes. A folder arrives as a mode and a locator, which one resolver turns into a path or a
 * thrown error. Helpers throw or return an empty optional, and the callers turn that into an error
 * result.
 */
#include "host/files_bridge.h"

#include "core/failure.h"
#include "data/db/background_work.h"
#include "data/files/file_access.h"
#include "domain/settings/external_links.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QThreadPool>

#include <dirent.h>

#include <stdexcept>

namespace zm::host {

using embedding::EncodableList;
using embedding::EncodableMap;
using embedding::EncodableValue;
using embedding::MethodCall;
using embedding::MethodReply;
using embedding::MethodResult;

const QString FilesBridge::kInvalidBookmark = QStringLiteral("文件夹安全书签格式无效");
const QString FilesBridge::kBookmarksUnsupported = QStringLiteral("当前系统不支持文件夹安全书签，请重新选择备份目录");

namespace {

const QString kInvalidArgs = QStringLiteral("INVALID_ARGS");
const QString kIoError = QStringLiteral("IO_ERROR");
const QString kOpenFailed = QStringLiteral("OPEN_FAILED");
const QString kBadFileName = QStringLiteral("非法的备份文件名");
const QString kMissingDirectory = QStringLiteral("外部备份目录不存在或不可访问");

// A failure of directory work, with the message the application shows.
struct DirectoryError : std::runtime_error {
    // The message is held as UTF-8 in what(), so message() gets the same Chinese text back. The
    // type derives from std::runtime_error, so its handlers must stand before those for
    // std::exception.
    explicit DirectoryError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

std::optional<QString> textArgument(const EncodableValue& arguments, const char* key)
{
    // value() gives a shared null when the arguments are no map or lack the key, so this one type
    // test covers a missing key, a wrong type and a malformed call.
    const EncodableValue& v = arguments.value(QLatin1String(key));
    return v.isText() ? std::optional<QString>(v.toText()) : std::nullopt;
}

// The trimmed locator, or none when it is missing, not text or blank.
std::optional<QString> locatorArgument(const EncodableValue& arguments)
{
    const std::optional<QString> locator = textArgument(arguments, "locator");
    if (!locator || locator->trimmed().isEmpty())
        return std::nullopt;
    return locator->trimmed();
}

// Whole groups of four characters, the last one padded if needed: "QUI=" passes, while "QUI"
// without its padding or a text with an inner line break fails. Empty text would match, but
// locatorArgument has already turned blank locators away.
bool isStrictBase64(const QString& text)
{
    static const QRegularExpression base64(
        QStringLiteral("^(?:[A-Za-z0-9+/]{4})*(?:[A-Za-z0-9+/]{2}==|[A-Za-z0-9+/]{3}=)?$"));
    return base64.match(text).hasMatch();
}

// The folder's path. Path mode: the locator itself. Any other mode is a
// bookmark, which this desktop cannot resolve.
QString resolveDirectory(const QString& mode, const QString& locator)
{
    if (mode == QLatin1String("path"))
        return locator;
    // Both ways out throw; the Base64 test only decides whether the user reads that the bookmark
    // is malformed or that bookmarks are unsupported here.
    if (!isStrictBase64(locator))
        throw DirectoryError(FilesBridge::kInvalidBookmark);
    throw DirectoryError(FilesBridge::kBookmarksUnsupported);
}

QString modeArgument(const EncodableValue& arguments)
{
    // A call without a mode counts as a bookmark, so it ends in a DirectoryError. Callers must
    // send "path" explicitly to reach a folder.
    return textArgument(arguments, "mode").value_or(QStringLiteral("appleBookmark"));
}

// Whether the folder exists, is a directory and its entries can be read.
bool isListableDirectory(const QString& path)
{
    if (!QFileInfo(path).isDir())
        return false;
    // isDir needs no read permission on the folder itself, so opening it is what proves that its
    // entries can be listed. The handle must be closed again or each check would leak a
    // descriptor.
    DIR* dir = opendir(QFile::encodeName(path).constData());
    if (!dir)
        return false;
    closedir(dir);
    return true;
}

// The inverse of the name stripping in listBackupFiles: "a.zorvel" becomes "/.a.zorvel.icloud"
// below the folder. Change the two together, or a listed placeholder can no longer be deleted by
// its reported name.
QString placeholderPath(const QString& directory, const QString& name)
{
    return directory + QStringLiteral("/.") + name + QStringLiteral(".icloud");
}

MethodResult ioError(const QString& message) { return MethodResult::error(kIoError, message); }

} // namespace

// Reduces a name to a single path component, so that joining it to a folder stays inside that
// folder: "../a" becomes ".._a". Missing, blank, "." and ".." give the fallback; the backup calls
// pass an empty fallback and refuse the call when they get it back.
QString sanitizeFileName(const std::optional<QString>& name, const QString& fallback)
{
    const QString trimmed = name.value_or(QString()).trimmed();
    if (trimmed.isEmpty())
        return fallback;
    QString result = trimmed;
    for (QChar& c : result) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':'))
            c = QLatin1Char('_');
    }
    if (result.isEmpty() || result == QLatin1String(".") || result == QLatin1String(".."))
        return fallback;
    return result;
}

// Lists one level of the folder, in the order the file system yields it. No value means that the
// folder cannot be listed; an empty vector means that it holds no matching files, and callers
// answer the two differently.
std::optional<std::vector<BackupFileEntry>> listBackupFiles(const QString& directory)
{
    if (!isListableDirectory(directory))
        return std::nullopt;
    struct Held {
        BackupFileEntry item;
        bool isPlaceholder = false;
    };
    std::vector<Held> held;
    QHash<QString, size_t> byName;
    // Hidden is needed because placeholder names begin with a dot; without it files that exist
    // only in the cloud would vanish from the list. Other dot files are dropped inside the loop.
    QDirIterator it(directory, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        const QString name = info.fileName();
        QString reported = name;
        bool isPlaceholder = false;
        // The suffix has 7 characters and the leading dot is one more, so 9 is the shortest name
        // with something between them: ".a.icloud" gives mid(1, 1), "a". A file named just
        // ".icloud" falls to the next branch and is skipped.
        if (name.startsWith(QLatin1Char('.')) && name.toLower().endsWith(QLatin1String(".icloud"))
            && name.size() >= 9) {
            reported = name.mid(1, name.size() - 8);
            isPlaceholder = true;
        } else if (name.startsWith(QLatin1Char('.'))) {
            continue;
        }
        const QString lower = reported.toLower();
        // The test uses the reported name, so a placeholder for a .tmp file is left out as well.
        if (lower.isEmpty() || lower.endsWith(QLatin1String(".tmp")))
            continue;
        // isFile follows links, so links need their own test to stay out of the list.
        if (info.isSymLink() || !info.isFile())
            continue;
        const qint64 size = std::max<qint64>(info.size(), 0);
        if (size <= 0 && !isPlaceholder
            && (lower.endsWith(QLatin1String(".zorvel")) || lower.endsWith(QLatin1String(".zorvelzip"))))
            continue;
        const QDateTime modified = info.fileTime(QFileDevice::FileModificationTime);
        Held entry{{reported, size, modified.isValid() ? modified.toMSecsSinceEpoch() : 0}, isPlaceholder};
        // "a.zorvel" and ".a.zorvel.icloud" report the same name. The real file wins in either
        // order: a placeholder that comes second is skipped, and a real file that comes second
        // takes over the placeholder's slot.
        if (const auto found = byName.constFind(reported); found != byName.constEnd()) {
            if (isPlaceholder && !held[*found].isPlaceholder)
                continue;
            held[*found] = std::move(entry);
            continue;
        }
        // The size before the push is the index of the new entry. Indexes stay valid because
        // entries are replaced in place and never removed.
        byName.insert(reported, held.size());
        held.push_back(std::move(entry));
    }
    std::vector<BackupFileEntry> out;
    out.reserve(held.size());
    for (Held& h : held)
        out.push_back(std::move(h.item));
    return out;
}

// An empty opener falls back to the desktop's URL handler. The chooser may be null; picking a
// folder then answers as cancelled.
FilesBridge::FilesBridge(std::shared_ptr<files::FileChooser> chooser, UrlOpener opener, QObject* parent)
    : QObject(parent), m_chooser(std::move(chooser)),
      m_opener(opener ? std::move(opener) : UrlOpener([](const QUrl& url) { return QDesktopServices::openUrl(url); }))
{}

FilesBridge::~FilesBridge() = default;

// Runs the work on a pool thread and delivers its result through the application's event loop, so
// nothing is answered until that loop runs. The job does not capture the bridge, so the work must
// carry its own copies of whatever it needs.
void FilesBridge::runOnPool(std::function<MethodResult()> work, MethodReply reply)
{
    QThreadPool::globalInstance()->start([work = std::move(work), reply = std::move(reply)] {
        MethodResult result = MethodResult::notImplemented();
        try {
            result = work();
        } catch (const DirectoryError& e) {
            result = ioError(e.message());
        } catch (const Failure& e) {
            result = ioError(e.message());
        } catch (const std::exception& e) {
            result = ioError(QString::fromUtf8(e.what()));
        }
        // Queued to the application object so that the reply runs on its thread and not on the
        // pool's.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [reply, result] { reply(result); }, Qt::QueuedConnection);
    });
}

// Refused arguments are answered before this returns, folder work later. Background jobs copy what
// they need out of the call, because the reference may no longer be valid when they run.
void FilesBridge::handleFileMethodCall(const MethodCall& call, MethodReply reply)
{
    const QString& method = call.method;
    const EncodableValue& args = call.arguments;
    if (method == QLatin1String("openExternalUrl")) {
        handleOpenExternalUrl(args, reply);
    } else if (method == QLatin1String("pickBackupDirectory")) {
        handlePickBackupDirectory(args, std::move(reply));
    } else if (method == QLatin1String("checkDirectoryAccessible")) {
        const std::optional<QString> locator = locatorArgument(args);
        if (!locator) {
            // This method asks a yes-or-no question, so a missing locator is a plain false, while
            // the other folder methods answer INVALID_ARGS.
            reply(MethodResult::success(false));
            return;
        }
        const QString mode = modeArgument(args);
        runOnPool(
            [mode, locator] {
                try {
                    return MethodResult::success(isListableDirectory(resolveDirectory(mode, *locator)));
                } catch (const DirectoryError&) {
                    // Caught here because runOnPool would otherwise turn it into IO_ERROR; a
                    // bookmark locator therefore reads as not accessible.
                    return MethodResult::success(false);
                }
            },
            std::move(reply));
    } else if (method == QLatin1String("listDirectoryBackups")) {
        const std::optional<QString> locator = locatorArgument(args);
        if (!locator) {
            reply(MethodResult::error(kInvalidArgs, QStringLiteral("缺少目录定位标识")));
            return;
        }
        const QString mode = modeArgument(args);
        runOnPool(
            [mode, locator] {
                const std::optional<std::vector<BackupFileEntry>> entries =
                    listBackupFiles(resolveDirectory(mode, *locator));
                if (!entries)
                    return ioError(kMissingDirectory);
                EncodableList list;
                list.reserve(entries->size());
                for (const BackupFileEntry& e : *entries)
                    list.emplace_back(EncodableMap{
                        {"fileName", e.fileName}, {"sizeBytes", e.sizeBytes}, {"modifiedAtMs", e.modifiedAtMs}});
                return MethodResult::success(std::move(list));
            },
            std::move(reply));
    } else if (method == QLatin1String("writeDirectoryBackup") || method == QLatin1String("readDirectoryBackup")
               || method == QLatin1String("deleteDirectoryBackup")) {
        const bool write = method == QLatin1String("writeDirectoryBackup");
        const bool read = method == QLatin1String("readDirectoryBackup");
        const QString argsError = write ? QStringLiteral("写入外部备份目录参数无效")
            : read                      ? QStringLiteral("读取外部备份文件参数无效")
                                        : QStringLiteral("删除外部备份文件参数无效");
        const std::optional<QString> locator = locatorArgument(args);
        const EncodableValue& bytes = args.value(QStringLiteral("bytes"));
        // Only a write needs bytes. Empty bytes still have the right type and pass.
        if (!locator || (write && !bytes.isBytes())) {
            reply(MethodResult::error(kInvalidArgs, argsError));
            return;
        }
        const QString name = sanitizeFileName(textArgument(args, "fileName"), QString());
        if (name.isEmpty()) {
            reply(MethodResult::error(kInvalidArgs, kBadFileName));
            return;
        }
        const QString mode = modeArgument(args);
        if (write) {
            // Writing takes its own route because the atomic write is awaited, which a plain pool
            // job cannot do.
            writeDirectoryBackup(mode, *locator, name, bytes.toBytes(), std::move(reply));
            return;
        }
        runOnPool(
            [mode, locator, name, read] {
                const QString directory = resolveDirectory(mode, *locator);
                const QString path = directory + QLatin1Char('/') + name;
                if (read) {
                    // A cloud placeholder has nothing to download here: the
                    // read below decides.
                    QFile file(path);
                    if (!file.open(QIODevice::ReadOnly))
                        return ioError(file.errorString());
                    const QByteArray content = file.readAll();
                    // readAll returns what it got so far when reading fails, so without this test
                    // a truncated backup would be answered as a success.
                    if (file.error() != QFileDevice::NoError)
                        return ioError(file.errorString());
                    return MethodResult::success(content);
                }
                const QString placeholder = placeholderPath(directory, name);
                // exists() follows links and is false for a dangling one, hence the separate link
                // test; removal then takes the link itself. The placeholder is tried only when the
                // real name is absent.
                const QString target = QFileInfo::exists(path) || QFileInfo(path).isSymLink() ? path
                    : QFileInfo::exists(placeholder)                                          ? placeholder
                                                                                              : QString();
                if (!target.isEmpty()) {
                    QFile file(target);
                    if (!file.remove())
                        return ioError(file.errorString());
                }
                // Also reached when neither file exists, so deleting a backup twice succeeds both
                // times.
                return MethodResult::success();
            },
            std::move(reply));
    } else if (method == QLatin1String("openBackupDirectory")) {
        handleOpenBackupDirectory(args, reply);
    } else {
        reply(MethodResult::notImplemented());
    }
}

// Parameters are taken by value because the coroutine outlives the call that starts it, and
// references could dangle after the first suspension.
QCoro::Task<> FilesBridge::writeDirectoryBackup(QString mode, QString locator, QString name, QByteArray bytes,
                                                MethodReply reply)
{
    MethodResult result = MethodResult::success();
    try {
        const std::optional<QString> path = co_await runInBackground([mode, locator, name]() -> std::optional<QString> {
            const QString directory = resolveDirectory(mode, locator);
            // A missing folder is reported, not created. Read permission is not asked for, unlike
            // when listing.
            if (!QFileInfo(directory).isDir())
                return std::nullopt;
            return directory + QLatin1Char('/') + name;
        });
        if (path)
            co_await files::FileAccess::atomicWriteInBackground(*path, std::move(bytes));
        else
            result = ioError(kMissingDirectory);
    } catch (const DirectoryError& e) {
        result = ioError(e.message());
    } catch (const Failure& e) {
        result = ioError(e.message());
    } catch (const std::exception& e) {
        result = ioError(QString::fromUtf8(e.what()));
    }
    // Kept outside the try block so that an exception thrown by the reply cannot lead to a second
    // answer.
    reply(result);
}

void FilesBridge::handleOpenExternalUrl(const EncodableValue& arguments, const MethodReply& reply)
{
    const QString text = textArgument(arguments, "url").value_or(QString()).trimmed();
    const settings::ExternalLinkKind kind = settings::classifyExternalLink(text);
    if (kind == settings::ExternalLinkKind::none) {
        reply(MethodResult::error(QStringLiteral("INVALID_URL"), QStringLiteral("仅支持打开 HTTP/HTTPS 或邮件链接")));
        return;
    }
    // Strict parsing yields an invalid URL for malformed text instead of repairing it. From here
    // the link kind matters only for the wording of a failure.
    if (m_opener(QUrl(text, QUrl::StrictMode))) {
        reply(MethodResult::success());
        return;
    }
    reply(MethodResult::error(kOpenFailed,
                              kind == settings::ExternalLinkKind::mail ? QStringLiteral("无法调起系统邮件应用")
                                                                       : QStringLiteral("无法调起系统浏览器")));
}

void FilesBridge::handlePickBackupDirectory(const EncodableValue& arguments, MethodReply reply)
{
    std::optional<QString> initial = textArgument(arguments, "initialDirectory");
    if (initial)
        initial = initial->trimmed();
    // The starting folder is only a hint: a blank or vanished one is dropped and the dialog still
    // opens.
    if (initial && (initial->isEmpty() || !QFileInfo(*initial).isDir()))
        initial.reset();
    const std::shared_ptr<files::FileChooser> chooser = m_chooser;
    const MethodResult cancelled =
        MethodResult::error(QStringLiteral("CANCELLED"), QStringLiteral("已取消选择备份目录"));
    if (!chooser) {
        reply(cancelled);
        return;
    }
    // Everything is passed as a parameter and nothing is captured: captures live in the lambda
    // object, which is gone once this method returns, while parameters are kept in the coroutine's
    // own frame.
    auto pick = [](std::shared_ptr<files::FileChooser> chooser, std::optional<QString> initial, MethodReply reply,
                   MethodResult cancelled) -> QCoro::Task<> {
        std::optional<QString> chosen;
        try {
            chosen = co_await chooser->chooseDirectory(initial);
        } catch (const Failure& e) {
            reply(ioError(e.message()));
            co_return;
        }
        if (!chosen || chosen->trimmed().isEmpty()) {
            reply(cancelled);
            co_return;
        }
        // Made absolute so that the locator keeps its meaning if the working directory changes.
        // With mode "path" it can be sent back unchanged in later folder calls.
        const QString path = QFileInfo(chosen->trimmed()).absoluteFilePath();
        reply(MethodResult::success(EncodableMap{{"mode", "path"}, {"locator", path}, {"displayPath", path}}));
    };
    pick(chooser, initial, std::move(reply), cancelled);
}

void FilesBridge::handleOpenBackupDirectory(const EncodableValue& arguments, const MethodReply& reply)
{
    const std::optional<QString> locator = locatorArgument(arguments);
    if (!locator) {
        reply(MethodResult::error(kInvalidArgs, QStringLiteral("缺少目录定位标识")));
        return;
    }
    QString directory;
    try {
        directory = resolveDirectory(modeArgument(arguments), *locator);
    } catch (const DirectoryError& e) {
        // The same resolver failure is IO_ERROR in the read, write, list and delete calls, but
        // here it carries the code for a failed opening.
        reply(MethodResult::error(kOpenFailed, e.message()));
        return;
    }
    // The opener is not called when the folder is missing. fromLocalFile keeps special characters
    // as part of the path; parsed as URL text, "/b#1" would lose "#1" to the fragment.
    if (QFileInfo(directory).isDir() && m_opener(QUrl::fromLocalFile(directory))) {
        reply(MethodResult::success());
        return;
    }
    reply(MethodResult::error(kOpenFailed, QStringLiteral("无法在文件管理器中打开备份目录")));
}

} // namespace zm::host
