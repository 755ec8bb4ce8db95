/*
 * Picks, reads, saves and opens files, and manages backup files in an external directory. That
 * directory is either a plain path, worked on here with Qt and POSIX calls, or a place reached
 * through the host's method channel; the binding's mode decides which branch a method takes.
 * Writes on a path put the bytes in a synced temporary file beside the target and rename it into
 * place, with timed retries and then a rollback copy. Opening a link or a folder and picking a
 * backup directory ask the host first and turn to the injected hooks when it lacks the method.
 * Problems surface as Failure with a code and a message to show.
 */
#include "data/files/file_access.h"

#include "core/failure.h"
#include "data/db/background_work.h"
#include "domain/settings/external_links.h"
#include "embedding/channel_call.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <QCoro/QCoroTimer>

#include <chrono>

#include <dirent.h>
#include <unistd.h>

namespace zm::files {

namespace {

const QString kNoChannelMessage = QStringLiteral("当前环境未挂载原生备份目录通道");
const QString kDirectoryMissing = QStringLiteral("外部备份目录不存在或不可访问");

// Being noreturn, it lets a caller write `if (!value) fail(...)` and dereference the value on the
// next line without an else branch.
[[noreturn]] void fail(FailureCode code, const QString& message) { throw Failure(code, message); }

// Decides between direct file calls and the host's channel. In the other modes the locator is
// meaningful to the host and must not be used as a file path.
bool isPathMode(const ExternalBackupDirBinding& binding) { return binding.mode == ExternalBackupDirMode::path; }

// Writes all bytes to `path` (replacing it), flushed and synced; false on any error.
bool writeSynced(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // A short write counts as a failure. The flush hands Qt's own buffer to the system first,
    // because the fsync below covers just what the system already holds.
    if (file.write(bytes) != bytes.size() || !file.flush())
        return false;
    // The sync must come before the caller renames the file. Otherwise a power loss could keep the
    // rename but lose the data, leaving the target's name on an empty or partial file.
    if (::fsync(file.handle()) != 0)
        return false;
    file.close();
    // Closing can fail too, so the error state is read after it.
    return file.error() == QFileDevice::NoError;
}

// The atomic write's pause between rename attempts: a timer on this thread's loop.
QCoro::Task<> pauseOnLoop(int milliseconds) { co_await QCoro::sleepFor(std::chrono::milliseconds(milliseconds)); }

// rename() replaces an existing target in one step, while QFile::rename refuses one. Both names
// must lie on the same file system, which holds for a temporary file beside its target.
bool posixRename(const QString& from, const QString& to)
{
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// Whether the directory can be opened and its first entry read.
bool canListDirectory(const QString& path)
{
    DIR* dir = ::opendir(QFile::encodeName(path).constData());
    if (!dir)
        return false;
    // readdir returns null at the end of the directory as well as on an error, so errno is cleared
    // first and tells the two apart: an empty directory passes, an unreadable one does not.
    errno = 0;
    ::readdir(dir);
    // Taken before closedir, which may change errno.
    const bool ok = errno == 0;
    ::closedir(dir);
    return ok;
}

// A file without a valid modification time gets 0, so a listing goes on instead of failing.
qint64 modifiedMsOf(const QFileInfo& info)
{
    const QDateTime modified = info.lastModified();
    return modified.isValid() ? modified.toMSecsSinceEpoch() : 0;
}

// `name` must come from validateBackupFileName: filePath returns an absolute name unchanged, and a
// name with ".." parts would lead out of the directory.
QString joinedPath(const ExternalBackupDirBinding& binding, const QString& name)
{
    return QDir(binding.locator).filePath(name);
}

const QString kLinkRefused = QStringLiteral("仅支持打开 HTTP/HTTPS 或邮件链接");
const QString kBrowserFailed = QStringLiteral("无法调起系统浏览器");

// {"mode", "locator"} of a binding, then the given pairs.
embedding::EncodableValue
directoryArguments(const ExternalBackupDirBinding& binding,
                   std::initializer_list<std::pair<const char*, embedding::EncodableValue>> more = {})
{
    embedding::EncodableMap map;
    map.emplace_back(embedding::EncodableValue("mode"),
                     embedding::EncodableValue(externalBackupDirModeName(binding.mode)));
    map.emplace_back(embedding::EncodableValue("locator"), embedding::EncodableValue(binding.locator));
    for (const auto& [key, value] : more)
        map.emplace_back(embedding::EncodableValue(key), value);
    return embedding::EncodableValue(std::move(map));
}

// Folds a value that is not text and a blank text into none, so callers can refuse it or give a
// fallback with value_or.
std::optional<QString> trimmedText(const embedding::EncodableValue& value)
{
    if (!value.isText())
        return std::nullopt;
    const QString text = value.toText().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// Hosts may send a number as an integer, a double or text. Text " 42 " gives 42 and "4k" gives 0;
// a NaN fails the comparison and gives 0 as well. An unusable size or time thus does not cost the
// entry.
qint64 channelCount(const embedding::EncodableValue& value)
{
    if (value.isInt())
        return value.toInt() >= 0 ? value.toInt() : 0;
    if (value.isDouble())
        return value.toDouble() >= 0 ? value.toTruncatedInt() : 0;
    if (value.isText()) {
        bool ok = false;
        const qint64 parsed = value.toText().trimmed().toLongLong(&ok);
        return ok ? parsed : 0;
    }
    return 0;
}

} // namespace

// The file name is the one required member: without it the entry could not be read or deleted
// later. An unusable size or time becomes 0.
std::optional<ExternalBackupFileEntry> ExternalBackupFileEntry::tryFromChannelMap(const embedding::EncodableValue& map)
{
    if (!map.isMap())
        return std::nullopt;
    const std::optional<QString> name = trimmedText(map.value(QStringLiteral("fileName")));
    if (!name)
        return std::nullopt;
    return ExternalBackupFileEntry{*name, channelCount(map.value(QStringLiteral("sizeBytes"))),
                                   channelCount(map.value(QStringLiteral("modifiedAtMs")))};
}

// The classification decides on the link; the parse just brings it into the form handed on. The
// text is trimmed and percent-encoded, so in an accepted link an "é" in the path becomes "%C3%A9".
// Callers must open the returned text, not the one they passed in.
std::optional<QString> acceptedExternalLink(const QString& url)
{
    if (settings::classifyExternalLink(url) == settings::ExternalLinkKind::none)
        return std::nullopt;
    return QUrl(url.trimmed(), QUrl::StrictMode).toString(QUrl::FullyEncoded);
}

// ---- modes and bindings ----------------------------------------------------------------

QString externalBackupDirModeName(ExternalBackupDirMode mode)
{
    // These names are stored in encoded bindings and sent to the host. Changing one makes bindings
    // stored under the old name undecodable. The return after the switch covers a value outside
    // the enumerators.
    switch (mode) {
    case ExternalBackupDirMode::path: return QStringLiteral("path");
    case ExternalBackupDirMode::androidSafTree: return QStringLiteral("androidSafTree");
    case ExternalBackupDirMode::appleBookmark: return QStringLiteral("appleBookmark");
    case ExternalBackupDirMode::ohosDownload: return QStringLiteral("ohosDownload");
    }
    return QStringLiteral("path");
}

std::optional<ExternalBackupDirMode> tryParseExternalBackupDirMode(const std::optional<QString>& text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    // Compares with externalBackupDirModeName, so both directions share one spelling. A new mode
    // must be added to this list too, or its bindings would encode but not decode. The match is
    // exact: case and surrounding spaces count.
    for (ExternalBackupDirMode mode : {ExternalBackupDirMode::path, ExternalBackupDirMode::androidSafTree,
                                       ExternalBackupDirMode::appleBookmark, ExternalBackupDirMode::ohosDownload}) {
        if (externalBackupDirModeName(mode) == *text)
            return mode;
    }
    return std::nullopt;
}

// Mode and locator are required, and a binding without them fails as corruptData. The display path
// and the binding time are extras with fallbacks, though a display path of a wrong type is still
// refused.
ExternalBackupDirBinding ExternalBackupDirBinding::fromJson(const jsontext::Json& object)
{
    const QString invalid = QStringLiteral("外部备份目录绑定记录格式无效");
    if (!object.is_object())
        fail(FailureCode::corruptData, invalid);
    // A text member or absent; another type is an error.
    auto optionalText = [&](const char* key) -> std::optional<QString> {
        auto it = object.find(key);
        if (it == object.end() || it->is_null())
            return std::nullopt;
        if (!it->is_string())
            fail(FailureCode::corruptData, invalid);
        return jsontext::stringOf(*it);
    };
    const std::optional<ExternalBackupDirMode> mode = tryParseExternalBackupDirMode(optionalText("mode"));
    const QString locator = optionalText("locator").value_or(QString()).trimmed();
    if (!mode || locator.isEmpty())
        fail(FailureCode::corruptData, invalid);
    // Blank or absent, it falls back to the locator, so a decoded binding has something to show.
    QString displayPath = optionalText("displayPath").value_or(QString()).trimmed();
    if (displayPath.isEmpty())
        displayPath = locator;
    // Read leniently, as the time is not needed to reach the directory: the integer 1700000000000
    // and the same digits as text give the same value, while "soon", a fractional number or an
    // absent member gives 0.
    qint64 boundAtMs = 0;
    if (auto it = object.find("boundAtMs"); it != object.end()) {
        if (it->is_number_integer()) {
            boundAtMs = it->get<qint64>();
        } else if (it->is_string()) {
            bool ok = false;
            const qint64 parsed = jsontext::stringOf(*it).trimmed().toLongLong(&ok);
            boundAtMs = ok ? parsed : 0;
        }
    }
    return ExternalBackupDirBinding{*mode, locator, displayPath, boundAtMs};
}

// For stored text where a broken record should count as no binding: blank text, malformed JSON and
// a record fromJson refuses all give none. Just Failure is caught; other exceptions pass through.
std::optional<ExternalBackupDirBinding> ExternalBackupDirBinding::tryDecode(const std::optional<QString>& text)
{
    if (jsontext::isBlank(text))
        return std::nullopt;
    const std::optional<jsontext::Json> json = jsontext::tryParse(*text);
    if (!json || !json->is_object())
        return std::nullopt;
    try {
        return fromJson(*json);
    } catch (const Failure&) {
        return std::nullopt;
    }
}

// Must write the keys fromJson reads, with the mode as its name rather than the enumerator's
// number, so reordering the enum leaves stored bindings valid.
jsontext::Json ExternalBackupDirBinding::toJson() const
{
    jsontext::Json out = jsontext::Json::object();
    out["mode"] = jsontext::toStd(externalBackupDirModeName(mode));
    out["locator"] = jsontext::toStd(locator);
    out["displayPath"] = jsontext::toStd(displayPath);
    out["boundAtMs"] = boundAtMs;
    return out;
}

QString ExternalBackupDirBinding::encode() const { return jsontext::dump(toJson()); }

// ---- dialog labels ------------------------------------------------------------------------

QString typeGroupLabelForExtensions(const QStringList& extensions)
{
    // A single extension gets a label of its own; an unlisted one is built from its text, so "xls"
    // gives "XLS 文件 (*.xls)". Several go to the pattern list below even when they mean the same
    // type: "jpg" and "jpeg" give "支持的文件 (*.jpg, *.jpeg)".
    if (extensions.size() == 1) {
        const QString ext = extensions.front().toLower();
        if (ext == QLatin1String("zorvel") || ext == QLatin1String("zorvelzip"))
            return QStringLiteral("Brisaleth备份文件 (*.zorvel)");
        if (ext == QLatin1String("csv"))
            return QStringLiteral("CSV 表格文件 (*.csv)");
        if (ext == QLatin1String("zip"))
            return QStringLiteral("Brisaleth备份压缩包 (*.zip)");
        if (ext == QLatin1String("png"))
            return QStringLiteral("PNG 图片 (*.png)");
        if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg"))
            return QStringLiteral("JPEG 图片 (*.jpg)");
        if (ext == QLatin1String("json"))
            return QStringLiteral("JSON 数据文件 (*.json)");
        return ext.toUpper() + QStringLiteral(" 文件 (*.") + ext + QLatin1Char(')');
    }
    QStringList patterns;
    for (const QString& ext : extensions)
        patterns << QStringLiteral("*.") + ext.toLower();
    return QStringLiteral("支持的文件 (") + patterns.join(QStringLiteral(", ")) + QLatin1Char(')');
}

QString extractFileExtension(const QString& fileName)
{
    static const QRegularExpression allowed(QStringLiteral("^[a-z0-9]+$"));
    const QString name = fileName.trimmed();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Needs text on both sides of the last dot. "data.tar.GZ" gives "gz"; ".profile" has its dot
    // at 0 and "name." has it at the end, so both give the empty text.
    if (dot <= 0 || dot == name.size() - 1)
        return QString();
    const QString ext = name.mid(dot + 1).toLower();
    // Anything but ASCII letters and digits is dropped, so "a.b-c" has no extension and the save
    // dialog gets no type group for it.
    return allowed.match(ext).hasMatch() ? ext : QString();
}

// Accepts a bare file name and returns it trimmed; callers must go on with the returned name,
// since the argument may still carry spaces. Both kinds of slash are refused whatever the mode, as
// is a NUL, at which the C calls would end the name early. The message quotes the name as it was
// given.
QString validateBackupFileName(const QString& fileName)
{
    const QString name = fileName.trimmed();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char('/'))
        || name.contains(QLatin1Char('\\')) || name.contains(QChar(u'\0')))
        fail(FailureCode::validation, QStringLiteral("非法的备份文件名：") + fileName);
    return name;
}

// ---- FileAccess ----------------------------------------------------------------------------

FileAccess::FileAccess(std::shared_ptr<FileChooser> chooser, DirectoryOpener opener, AtomicWriteSteps steps,
                       FileAccessHost host)
    : m_chooser(std::move(chooser)), m_opener(std::move(opener)), m_steps(std::move(steps)), m_host(std::move(host))
{}

QCoro::Task<embedding::MethodResult> FileAccess::callHost(QString method, embedding::EncodableValue arguments)
{
    // The messenger is asked for at each call, so it may appear or go away during the run. Having
    // none is answered as notImplemented, which sends callers down the same fallback as a host
    // without the method.
    embedding::Messenger* messenger = m_host.messenger ? m_host.messenger() : nullptr;
    if (!messenger)
        co_return embedding::MethodResult::notImplemented();
    const embedding::MethodChannel channel(messenger, embedding::filesChannelName());
    co_return co_await embedding::ChannelCall(channel, std::move(method), std::move(arguments));
}

// The answer of a directory method of the host; fails with
// storageUnavailable and the host's message (else `failedText`), or with
// unsupportedCapability when the host lacks the method.
QCoro::Task<embedding::EncodableValue>
FileAccess::callDirectoryHost(QString method, embedding::EncodableValue arguments, QString failedText)
{
    // A missing method and a failed one get different codes, so a caller can tell a platform
    // without the feature from a directory that cannot be reached now.
    const embedding::MethodResult result = co_await callHost(std::move(method), std::move(arguments));
    if (result.isNotImplemented())
        fail(FailureCode::unsupportedCapability, kNoChannelMessage);
    if (result.isError())
        fail(FailureCode::storageUnavailable, result.errorMessage().isEmpty() ? failedText : result.errorMessage());
    co_return result.value();
}

// The host goes first. The openUrl hook is a fallback for a host without the method, not for one
// that tried and reported an error: that error goes straight to the caller.
QCoro::Task<> FileAccess::openExternalUrl(QString url)
{
    const std::optional<QString> target = acceptedExternalLink(url);
    if (!target)
        fail(FailureCode::validation, kLinkRefused);
    embedding::EncodableMap args;
    args.emplace_back(embedding::EncodableValue("url"), embedding::EncodableValue(*target));
    const embedding::MethodResult result =
        co_await callHost(QStringLiteral("openExternalUrl"), embedding::EncodableValue(std::move(args)));
    if (result.isSuccess())
        co_return;
    if (result.isError())
        fail(FailureCode::unsupportedCapability,
             result.errorMessage().isEmpty() ? kBrowserFailed : result.errorMessage());
    if (!m_host.openUrl || !m_host.openUrl(*target))
        fail(FailureCode::unsupportedCapability, kBrowserFailed);
}

// Unsupported on all platforms served by this code; shareBytes refuses through the same value, so
// the offer and the action agree.
settings::Capability FileAccess::shareCapability()
{
    return settings::Capability::unsupported(QStringLiteral("当前平台不支持直接系统分享，请使用另存为文件"));
}

// Like the two capabilities below, it reports whether the hook was passed to the constructor. No
// dialog is tried, so an opened dialog may still fail.
settings::Capability FileAccess::externalBackupDirCapability() const
{
    if (!m_chooser)
        return settings::Capability::unsupported(QStringLiteral("当前环境未接入系统文件对话框"));
    return settings::Capability::available(QStringLiteral("系统文件夹选择对话框已接入"));
}

settings::Capability FileAccess::openDirectoryCapability() const
{
    if (!m_opener)
        return settings::Capability::unsupported(QStringLiteral("当前环境未接入系统文件管理器"));
    return settings::Capability::available(QStringLiteral("桌面系统文件管理器已接入"));
}

settings::Capability FileAccess::saveLocationCapability() const
{
    if (!m_chooser)
        return settings::Capability::unsupported(QStringLiteral("当前环境未接入系统文件对话框"));
    return settings::Capability::available(QStringLiteral("系统文件保存对话框已接入"));
}

namespace {

using RenameStep = std::function<bool(const QString&, const QString&)>;

// Writes the temporary file beside `path`; fails when a directory is in the
// way or the file cannot be written.
QString writeTemporaryFor(const QString& path, const QByteArray& bytes)
{
    // The name is fixed per target, so two writes to the same path must not overlap. Its ".tmp"
    // ending also keeps a leftover out of listExternalDirectoryFiles.
    const QString temporary = path + QStringLiteral(".tmp");
    // A directory in the way is never moved aside.
    if (QFileInfo(path).isDir() || !writeSynced(temporary, bytes)) {
        QFile::remove(temporary);
        fail(FailureCode::storageUnavailable, QStringLiteral("atomicWriteFile write failed"));
    }
    return temporary;
}

// Moves the finished file at `source` beside `path` as its temporary file
// and syncs it; fails as writeTemporaryFor.
QString moveTemporaryFor(const QString& path, const QString& source)
{
    // Takes over `source`: once the rename succeeds, the content exists under the temporary name
    // alone, and a failed sync below deletes it.
    const QString temporary = path + QStringLiteral(".tmp");
    const auto failWrite = [] {
        fail(FailureCode::storageUnavailable, QStringLiteral("atomicWriteFile write failed"));
    };
    if (QFileInfo(path).isDir())
        failWrite();
    // When the source already has the temporary name there is nothing to move, and the removal
    // inside would delete the very file to be placed.
    if (temporary != source) {
        // A leftover of an earlier write must go first, since QFile::rename refuses an existing
        // target.
        if (QFileInfo::exists(temporary))
            QFile::remove(temporary);
        // Qt copies the file when the two paths are on different file systems.
        if (!QFile::rename(source, temporary))
            failWrite();
    }
    // The file was written through another handle, perhaps without a sync. fsync covers the file's
    // data and not just this handle's writes, so opening it for reading is enough.
    QFile file(temporary);
    if (!file.open(QIODevice::ReadOnly) || ::fsync(file.handle()) != 0) {
        QFile::remove(temporary);
        failWrite();
    }
    return temporary;
}

// After every plain rename failed: moves the target aside, puts the new file
// in place and the old one back when that fails.
void replaceThroughRollback(const QString& temporary, const QString& path, const RenameStep& rename)
{
    const QString renameFailed = QStringLiteral("atomicWriteFile rename failed");
    // Without an old file there is nothing to move out of the way, so the renames failed for a
    // reason this path cannot cure. The temporary file is dropped and the write fails.
    if (!QFileInfo::exists(path)) {
        QFile::remove(temporary);
        fail(FailureCode::storageUnavailable, renameFailed);
    }
    // For a target "a.db" the names are "a.db.tmp" for the new content and "a.db.bak_prev.tmp" for
    // the old. Both end in ".tmp", so neither shows up among the listed backups.
    const QString rollback = path + QStringLiteral(".bak_prev.tmp");
    if (QFileInfo::exists(rollback))
        QFile::remove(rollback);
    // Between the two renames no file has the target's name, and the old content is found under
    // the rollback name. Hence nothing else may be done between them.
    const bool movedAside = rename(path, rollback);
    if (!movedAside || !rename(temporary, path)) {
        // The old file goes back just when the target's name is still free, so a file that
        // appeared there meanwhile is not overwritten.
        if (movedAside && !QFileInfo::exists(path) && QFileInfo::exists(rollback))
            rename(rollback, path);
        fail(FailureCode::storageUnavailable, renameFailed);
    }
    // Reached with the new file in place. A removal that fails is ignored, as the write has
    // succeeded; the next rollback on this path clears the leftover.
    if (QFileInfo::exists(rollback))
        QFile::remove(rollback);
}

// Puts the synced `temporary` file in place of `path`: a rename tried
// kRenameAttempts times with the pauses between, then the replacement
// through a rollback copy; fails as replaceThroughRollback does.
QCoro::Task<> placeAtomicTemporary(QString temporary, QString path, AtomicWriteSteps steps)
{
    // Empty steps mean the real rename and a timer. Given ones replace them, which lets the retry
    // and rollback paths run without a failing disk or real waiting.
    const RenameStep rename = steps.rename ? steps.rename : RenameStep(posixRename);
    const auto pause = steps.pause ? steps.pause : std::function<QCoro::Task<>(int)>(&pauseOnLoop);
    // The first attempt runs at once, and attempt i waits pause i - 1 before it. With three
    // attempts, pauses 0 and 1 would be used, so kRenamePausesMs needs at least kRenameAttempts -
    // 1 entries.
    for (int attempt = 0; attempt < FileAccess::kRenameAttempts; ++attempt) {
        if (attempt > 0)
            co_await pause(FileAccess::kRenamePausesMs[attempt - 1]);
        if (rename(temporary, path))
            co_return;
    }
    replaceThroughRollback(temporary, path, rename);
}

} // namespace

// The temporary file is written, on the calling thread, before placing begins, so a failed write
// throws with the target untouched. `steps` affects the renames and pauses, not the writing.
QCoro::Task<> FileAccess::atomicWrite(QString path, QByteArray bytes, AtomicWriteSteps steps)
{
    co_await placeAtomicTemporary(writeTemporaryFor(path, bytes), path, std::move(steps));
}

// Consumes the file at `sourcePath`: it is moved, not copied, and the caller must not count on it
// afterwards, even when the placing fails.
QCoro::Task<> FileAccess::atomicWriteFrom(QString path, QString sourcePath, AtomicWriteSteps steps)
{
    co_await placeAtomicTemporary(moveTemporaryFor(path, sourcePath), path, std::move(steps));
}

QCoro::Task<> FileAccess::atomicWriteFileFrom(QString path, QString sourcePath)
{
    co_await atomicWriteFrom(std::move(path), std::move(sourcePath), m_steps);
}

// Repeats the retry loop of placeAtomicTemporary because each file step goes to the background by
// itself while the pauses wait on this thread's loop. A change to the retry rule must be made in
// both. The injected m_steps are not used here. The lambdas capture copies, so the work does not
// depend on this frame's variables.
QCoro::Task<> FileAccess::atomicWriteInBackground(QString path, QByteArray bytes)
{
    const QString temporary = co_await runInBackground([path, bytes] { return writeTemporaryFor(path, bytes); });
    for (int attempt = 0; attempt < FileAccess::kRenameAttempts; ++attempt) {
        if (attempt > 0)
            co_await pauseOnLoop(kRenamePausesMs[attempt - 1]);
        if (co_await runInBackground([temporary, path] { return posixRename(temporary, path); }))
            co_return;
    }
    co_await runInBackground([temporary, path] { replaceThroughRollback(temporary, path, RenameStep(posixRename)); });
}

QCoro::Task<> FileAccess::atomicWriteFile(QString path, QByteArray bytes)
{
    co_await atomicWrite(std::move(path), std::move(bytes), m_steps);
}

namespace {

const QString& saveFailedText()
{
    static const QString text = QStringLiteral("文件未完成保存");
    return text;
}

// The place the save dialog gives for `fileName` (type group from its
// extension). Fails with cancelled "已取消保存" when dismissed,
// storageUnavailable "文件未完成保存" without a chooser; a chooser's Failure
// passes unchanged.
QCoro::Task<QString> chooseSavePlaceFor(std::shared_ptr<FileChooser> chooser, QString fileName)
{
    // The chooser comes as a shared pointer by value, which keeps it alive while the dialog is
    // open.
    if (!chooser)
        fail(FailureCode::storageUnavailable, saveFailedText());
    const QString extension = extractFileExtension(fileName);
    std::optional<FileTypeGroup> group;
    if (!extension.isEmpty())
        group = FileTypeGroup{typeGroupLabelForExtensions({extension}), {extension}};
    const std::optional<QString> chosen = co_await chooser->chooseSaveLocation(fileName, group);
    if (!chosen)
        fail(FailureCode::cancelled, QStringLiteral("已取消保存"));
    co_return *chosen;
}

} // namespace

QCoro::Task<> FileAccess::saveBytes(QString fileName, QByteArray bytes)
{
    // The choice stays outside the try, so a cancelled dialog keeps its own code and is not
    // reported as a failed save.
    const QString chosen = co_await chooseSavePlaceFor(m_chooser, std::move(fileName));
    try {
        co_await atomicWrite(chosen, bytes, m_steps);
    } catch (const Failure&) {
        // Shown as the caller's own text: the chosen file stays as it was.
        fail(FailureCode::storageUnavailable, saveFailedText());
    }
}

// The source is moved to the chosen place, so it is gone after a successful save. A dismissed
// dialog leaves it where it was, because nothing touches it before the choice.
QCoro::Task<> FileAccess::saveFile(QString fileName, QString sourcePath)
{
    const QString chosen = co_await chooseSavePlaceFor(m_chooser, std::move(fileName));
    try {
        co_await atomicWriteFrom(chosen, sourcePath, m_steps);
    } catch (const Failure&) {
        // Shown as the caller's own text: the chosen file stays as it was.
        fail(FailureCode::storageUnavailable, saveFailedText());
    }
}

// " .CSV " and "..CSV" both become "CSV", and "." vanishes. Case and duplicates are kept;
// typeGroupLabelForExtensions lowers the case for its label itself.
QStringList normalizePickExtensions(const QStringList& extensions)
{
    static const QRegularExpression leadingDots(QStringLiteral("^\\.+"));
    QStringList out;
    for (const QString& e : extensions) {
        QString trimmed = e.trimmed();
        trimmed.remove(leadingDots);
        if (!trimmed.isEmpty())
            out.append(trimmed);
    }
    return out;
}

QCoro::Task<SelectedBytes> FileAccess::pickBytes(QStringList extensions)
{
    // Not a coroutine itself: it hands on the other overload's task, which holds its own copies of
    // the arguments.
    return pickBytes(std::move(extensions), std::nullopt);
}

namespace {

// The chosen file's bytes; refuses a directory, an unreadable file and one
// over the limit (by its size first, then by what was read).
QByteArray readPickedFile(const QString& path, const std::optional<PickLimit>& limit)
{
    const QString unreadable = QStringLiteral("无法读取所选文件");
    QFile file(path);
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly))
        fail(FailureCode::permissionDenied, unreadable);
    // The cheap test, made before reading, so a file known to be too large costs no memory.
    if (limit && file.size() > limit->maxBytes)
        fail(FailureCode::validation, limit->tooLarge);
    // The size may be stale or not reported, so the read itself is bounded, with one byte to
    // spare. With a limit of 100, a file that has grown gives 101 bytes and is refused below; a
    // read of exactly 100 would pass a cut file as whole.
    const QByteArray bytes = limit ? file.read(limit->maxBytes + 1) : file.readAll();
    // A failed read can still return some bytes, so the error state decides and not the length.
    if (file.error() != QFileDevice::NoError)
        fail(FailureCode::permissionDenied, unreadable);
    if (limit && bytes.size() > limit->maxBytes)
        fail(FailureCode::validation, limit->tooLarge);
    return bytes;
}

} // namespace

QCoro::Task<SelectedBytes> FileAccess::pickBytes(QStringList extensions, std::optional<PickLimit> limit)
{
    const QString unreadable = QStringLiteral("无法读取所选文件");
    if (!m_chooser)
        fail(FailureCode::permissionDenied, unreadable);
    const QStringList normalized = normalizePickExtensions(extensions);
    std::optional<FileTypeGroup> group;
    if (!normalized.isEmpty())
        group = FileTypeGroup{typeGroupLabelForExtensions(normalized), normalized};
    // The local pointer keeps the chooser alive during the dialog, and no member of this object is
    // used after the wait.
    const std::shared_ptr<FileChooser> chooser = m_chooser;
    const std::optional<QString> chosen = co_await chooser->chooseOpenFile(group);
    if (!chosen)
        fail(FailureCode::cancelled, QStringLiteral("已取消选择"));
    const QString path = *chosen;
    QByteArray bytes;
    if (limit) {
        // A picked file may be a film of gigabytes: sized and read off the UI loop.
        auto work = [path, limit] { return readPickedFile(path, limit); };
        bytes = co_await runInBackground(std::move(work));
    } else {
        // Without a limit the whole file is read on the calling thread, so callers expecting large
        // files should pass one.
        bytes = readPickedFile(path, limit);
    }
    co_return SelectedBytes{QFileInfo(path).fileName(), bytes};
}

QCoro::Task<> FileAccess::shareBytes(QString, QByteArray, QString, std::optional<QString>)
{
    // The refusal travels in the returned task, so the caller sees it when awaiting.
    shareCapability().ensureAvailable();
    co_return;
}

QCoro::Task<ExternalBackupDirBinding> FileAccess::pickExternalBackupDirectory(std::optional<QString> initialDirectory,
                                                                              qint64 boundAtMs)
{
    embedding::EncodableMap args;
    args.emplace_back(embedding::EncodableValue("initialDirectory"),
                      initialDirectory ? embedding::EncodableValue(*initialDirectory) : embedding::EncodableValue());
    const embedding::MethodResult result =
        co_await callHost(QStringLiteral("pickBackupDirectory"), embedding::EncodableValue(std::move(args)));
    // Falls back to the system dialog just when the host lacks the method. An error from the host
    // ends the pick, so the user is not shown a second dialog.
    if (result.isNotImplemented())
        co_return co_await pickWithChooser(std::move(initialDirectory), boundAtMs);
    if (result.isError()) {
        // Hosts can report a dismissed dialog in two ways, by this error code or by a null answer;
        // both end as cancelled, which callers can tell from a real failure.
        if (result.errorCode() == QLatin1String("CANCELLED"))
            fail(FailureCode::cancelled, QStringLiteral("已取消选择备份目录"));
        fail(FailureCode::storageUnavailable,
             result.errorMessage().isEmpty() ? QStringLiteral("无法绑定所选外部备份目录") : result.errorMessage());
    }
    const embedding::EncodableValue& answer = result.value();
    if (answer.isNull())
        fail(FailureCode::cancelled, QStringLiteral("已取消选择备份目录"));
    const std::optional<QString> locator = trimmedText(answer.value(QStringLiteral("locator")));
    if (!locator)
        fail(FailureCode::storageUnavailable, QStringLiteral("未能获取有效的备份目录路径"));
    const std::optional<QString> modeText = trimmedText(answer.value(QStringLiteral("mode")));
    // A missing or unknown mode counts as appleBookmark, which keeps the locator with the host
    // instead of treating it as a file path.
    const ExternalBackupDirMode mode =
        tryParseExternalBackupDirMode(modeText).value_or(ExternalBackupDirMode::appleBookmark);
    const QString display = trimmedText(answer.value(QStringLiteral("displayPath"))).value_or(*locator);
    co_return ExternalBackupDirBinding{mode, *locator, display, boundAtMs};
}

QCoro::Task<ExternalBackupDirBinding> FileAccess::pickWithChooser(std::optional<QString> initialDirectory,
                                                                  qint64 boundAtMs)
{
    if (!m_chooser)
        fail(FailureCode::unsupportedCapability, QStringLiteral("当前环境未挂载原生备份目录选择通道"));
    const std::shared_ptr<FileChooser> chooser = m_chooser;
    const std::optional<QString> chosen = co_await chooser->chooseDirectory(std::move(initialDirectory));
    if (!chosen)
        fail(FailureCode::cancelled, QStringLiteral("已取消选择备份目录"));
    const QString trimmed = chosen->trimmed();
    if (trimmed.isEmpty())
        fail(FailureCode::storageUnavailable, QStringLiteral("未能获取有效的备份目录路径"));
    // Stored absolute and cleaned, so the binding does not depend on the working directory of a
    // later run: "backup/../data/" chosen under "/home" becomes "/home/data". The native form is
    // for display.
    const QString locator = QDir::cleanPath(QDir(trimmed).absolutePath());
    co_return ExternalBackupDirBinding{ExternalBackupDirMode::path, locator, QDir::toNativeSeparators(locator),
                                       boundAtMs};
}

// Answers with the default status where the other directory methods fail, so a caller can poll it
// without handling Failure for a missing directory or an unanswered channel.
QCoro::Task<ExternalDirectoryStatus> FileAccess::checkExternalDirectoryStatus(ExternalBackupDirBinding binding)
{
    const QString directory = binding.locator.trimmed();
    if (directory.isEmpty())
        co_return ExternalDirectoryStatus{};
    if (!isPathMode(binding)) {
        const embedding::MethodResult result =
            co_await callHost(QStringLiteral("checkDirectoryAccessible"), directoryArguments(binding));
        const embedding::EncodableValue& answer = result.value();
        if (!result.isSuccess())
            co_return ExternalDirectoryStatus{};
        // Two forms of answer are accepted: a bare flag, or a map that may also bring a new
        // display path and a refreshed locator. These are passed to the caller; the binding itself
        // is not changed here.
        if (answer.isBool())
            co_return ExternalDirectoryStatus{answer.toBool(), std::nullopt, std::nullopt};
        if (!answer.isMap())
            co_return ExternalDirectoryStatus{};
        const embedding::EncodableValue& accessible = answer.value(QStringLiteral("accessible"));
        co_return ExternalDirectoryStatus{accessible.isBool() && accessible.toBool(),
                                          trimmedText(answer.value(QStringLiteral("displayPath"))),
                                          trimmedText(answer.value(QStringLiteral("refreshedLocator")))};
    }
    if (!QFileInfo(directory).isDir() || !canListDirectory(directory))
        co_return ExternalDirectoryStatus{};
    const qint64 micros =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    // Permission bits do not show a read-only mount or a full disk, so a real file is written.
    // Process id and microseconds keep the probes of parallel checks apart, and the ".tmp" ending
    // hides a leftover from the listing.
    const QString probe = QDir(directory).filePath(
        QStringLiteral(".zorvelmoor_rw_probe_%1_%2.tmp").arg(QCoreApplication::applicationPid()).arg(micros));
    // One byte is written, not none: an empty file could still be created where no room for data
    // is left.
    const bool written = writeSynced(probe, QByteArray(1, '\0'));
    // Removing must work too, since replacing and deleting backups need it. A probe that was
    // created but failed to sync is cleaned up in the branch below.
    const bool removed = written && QFile::remove(probe);
    if (!removed) {
        if (QFileInfo::exists(probe))
            QFile::remove(probe);
        co_return ExternalDirectoryStatus{};
    }
    co_return ExternalDirectoryStatus{true, std::nullopt, std::nullopt};
}

QCoro::Task<bool> FileAccess::checkExternalDirectoryAccessible(ExternalBackupDirBinding binding)
{
    const ExternalDirectoryStatus status = co_await checkExternalDirectoryStatus(std::move(binding));
    co_return status.accessible;
}

QCoro::Task<std::vector<ExternalBackupFileEntry>>
FileAccess::listExternalDirectoryFiles(ExternalBackupDirBinding binding)
{
    if (!isPathMode(binding)) {
        const embedding::EncodableValue answer =
            co_await callDirectoryHost(QStringLiteral("listDirectoryBackups"), directoryArguments(binding),
                                       QStringLiteral("无法读取外部备份目录"));
        std::vector<ExternalBackupFileEntry> entries;
        // An answer that is no list counts as an empty directory, and elements without a usable
        // name are skipped, so one bad entry does not hide the others.
        if (!answer.isList())
            co_return entries;
        for (const embedding::EncodableValue& element : answer.toList()) {
            std::optional<ExternalBackupFileEntry> entry = ExternalBackupFileEntry::tryFromChannelMap(element);
            // Leaves out unfinished and left-behind temporary files whatever their case, as the
            // path branch does.
            if (entry && !entry->fileName.toLower().endsWith(QLatin1String(".tmp")))
                entries.push_back(std::move(*entry));
        }
        co_return entries;
    }
    if (!QFileInfo(binding.locator).isDir())
        fail(FailureCode::storageUnavailable, kDirectoryMissing);
    // QDirIterator reports no error for a directory it cannot read and would give an empty list,
    // which would look like having no backups. This test turns that into a failure.
    if (!canListDirectory(binding.locator))
        fail(FailureCode::storageUnavailable, QStringLiteral("无法读取外部备份目录"));
    std::vector<ExternalBackupFileEntry> entries;
    QDirIterator it(binding.locator, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        // isFile follows links: a link to a file is listed, while a dangling link or a device, let
        // in by the System filter, is dropped.
        if (!info.isFile())
            continue;
        const QString name = info.fileName().trimmed();
        if (name.isEmpty() || name.toLower().endsWith(QLatin1String(".tmp")))
            continue;
        entries.push_back({name, info.size(), modifiedMsOf(info)});
    }
    // The entries are in the order the directory gave them; a caller that needs the newest first
    // must sort.
    co_return entries;
}

QCoro::Task<QByteArray> FileAccess::readExternalDirectoryFile(ExternalBackupDirBinding binding, QString fileName)
{
    const QString name = validateBackupFileName(fileName);
    if (!isPathMode(binding)) {
        const embedding::EncodableValue answer =
            co_await callDirectoryHost(QStringLiteral("readDirectoryBackup"),
                                       directoryArguments(binding, {{"fileName", embedding::EncodableValue(name)}}),
                                       QStringLiteral("无法读取外部备份文件"));
        // Null means the host found no such file; any other answer that is not bytes is a failed
        // read. The messages match those of the path branch.
        if (answer.isNull())
            fail(FailureCode::storageUnavailable, QStringLiteral("外部备份文件不存在"));
        if (!answer.isBytes())
            fail(FailureCode::storageUnavailable, QStringLiteral("无法读取外部备份文件"));
        co_return answer.toBytes();
    }
    const QString path = joinedPath(binding, name);
    if (!QFileInfo(path).isFile())
        fail(FailureCode::storageUnavailable, QStringLiteral("外部备份文件不存在"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(FailureCode::storageUnavailable, QStringLiteral("无法读取外部备份文件"));
    QByteArray bytes = file.readAll();
    // readAll returns what it got before an error, so without this check a cut backup would pass
    // as complete.
    if (file.error() != QFileDevice::NoError)
        fail(FailureCode::storageUnavailable, QStringLiteral("无法读取外部备份文件"));
    co_return bytes;
}

QCoro::Task<> FileAccess::writeExternalDirectoryFile(ExternalBackupDirBinding binding, QString fileName,
                                                     QByteArray bytes)
{
    const QString name = validateBackupFileName(fileName);
    if (!isPathMode(binding)) {
        co_await callDirectoryHost(
            QStringLiteral("writeDirectoryBackup"),
            directoryArguments(
                binding, {{"fileName", embedding::EncodableValue(name)}, {"bytes", embedding::EncodableValue(bytes)}}),
            QStringLiteral("写入外部备份文件失败"));
        co_return;
    }
    // Checked first to give a missing directory its own message; inside the try it would end as
    // the general write failure.
    if (!QFileInfo(binding.locator).isDir())
        fail(FailureCode::storageUnavailable, kDirectoryMissing);
    try {
        co_await atomicWrite(joinedPath(binding, name), bytes, m_steps);
    } catch (const Failure&) {
        // Shown as the directory write's own text: the file in the folder
        // stays as it was.
        fail(FailureCode::storageUnavailable, QStringLiteral("写入外部备份文件失败"));
    }
}

QCoro::Task<> FileAccess::deleteExternalDirectoryFile(ExternalBackupDirBinding binding, QString fileName)
{
    const QString name = validateBackupFileName(fileName);
    if (!isPathMode(binding)) {
        co_await callDirectoryHost(QStringLiteral("deleteDirectoryBackup"),
                                   directoryArguments(binding, {{"fileName", embedding::EncodableValue(name)}}),
                                   QStringLiteral("删除外部备份文件失败"));
        co_return;
    }
    const QString path = joinedPath(binding, name);
    const QFileInfo info(path);
    // exists() follows a link and is false for a dangling one, so links are tested separately;
    // removing one deletes the link and not its target. A file that is already gone counts as
    // deleted, so the call can be repeated.
    if (info.exists() || info.isSymLink()) {
        if (!QFile::remove(path))
            fail(FailureCode::storageUnavailable, QStringLiteral("删除外部备份文件失败"));
    }
    co_return;
}

QCoro::Task<> FileAccess::openBackupDirectory(ExternalBackupDirBinding binding)
{
    // The host is asked in path mode too, and is given the display path besides the mode and
    // locator.
    const embedding::MethodResult result = co_await callHost(
        QStringLiteral("openBackupDirectory"),
        directoryArguments(binding, {{"displayPath", embedding::EncodableValue(binding.displayPath)}}));
    if (result.isSuccess())
        co_return;
    if (result.isError())
        fail(FailureCode::storageUnavailable,
             result.errorMessage().isEmpty() ? QStringLiteral("无法在文件管理器中打开备份目录")
                                             : result.errorMessage());
    // Outside path mode the locator is no file path, so the display path is tried instead. It may
    // be a mere label, which is why it must prove to be an existing directory before the opener
    // gets it.
    const QString path = (isPathMode(binding) ? binding.locator : binding.displayPath).trimmed();
    if (path.isEmpty())
        fail(FailureCode::validation, QStringLiteral("备份目录路径为空"));
    if (!QFileInfo(path).isDir())
        fail(FailureCode::storageUnavailable, kDirectoryMissing);
    if (!m_opener || !m_opener(path))
        fail(FailureCode::unsupportedCapability, QStringLiteral("无法调起系统文件管理器"));
    co_return;
}

} // namespace zm::files
