// FileAccess: the gateway to files the user chooses (namespace zm::files),
// used by the backups, the catalog's category transfer and the import. It
// saves bytes where the user picks, binds an external backup directory and
// reaches the files directly inside it, and replaces one file crash-safely
// (atomicWriteFile), which the local backup targets use too.
//
// A binding names its directory by mode. `path` bindings are plain
// directories and are served here with the file system. The other modes are
// locators that only the host's files channel (kAppIdentifier + "/files")
// can resolve: each directory operation asks the host; a host without the
// method answers unsupportedCapability "当前环境未挂载原生备份目录通道" (the
// status check answers not accessible). Picking and showing a directory and
// opening a link ask the host first in every mode; when the host lacks the
// method the injected chooser, directory opener and link opener serve.
//
// The dialogs come from an injected FileChooser (the backup screens supply
// the desktop one; tests answer a path or cancel) and revealing a directory
// from an injected DirectoryOpener (the application's is in src/platform/).
// Every failure is a Failure whose message is shown to the user unchanged.
#pragma once

#include "core/json_text.h"
#include "domain/settings/capability.h"
#include "embedding/channels.h"

#include <QCoro/QCoroTask>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zm::files {

enum class ExternalBackupDirMode { path, androidSafTree, appleBookmark, ohosDownload };

// The wire name of a mode ("path", "androidSafTree", ...).
QString externalBackupDirModeName(ExternalBackupDirMode mode);
// The mode whose name equals the text exactly; none for none, "" or any
// other text.
std::optional<ExternalBackupDirMode> tryParseExternalBackupDirMode(const std::optional<QString>& text);

// A directory the user bound for backups.
struct ExternalBackupDirBinding {
    ExternalBackupDirMode mode = ExternalBackupDirMode::path;
    // The absolute directory path in path mode, else the host's opaque
    // locator. Never empty in a decoded or picked binding.
    QString locator;
    // What the user is shown; the locator when nothing better is known.
    QString displayPath;
    qint64 boundAtMs = 0;

    // From the stored object: "mode" (a known name) and a non-blank trimmed
    // "locator" are required, else corruptData "外部备份目录绑定记录格式无效"
    // (also for a mode, locator or displayPath that is not a text). A blank
    // display path becomes the locator; "boundAtMs" is an integer or decimal
    // text, else 0.
    static ExternalBackupDirBinding fromJson(const jsontext::Json& object);
    // The binding of stored text, or none for none, blank text, bad JSON, a
    // non-object or anything fromJson refuses. Never fails.
    static std::optional<ExternalBackupDirBinding> tryDecode(const std::optional<QString>& text);
    // {"mode", "locator", "displayPath", "boundAtMs"} in this order.
    jsontext::Json toJson() const;
    // The compact JSON text of toJson.
    QString encode() const;

    bool operator==(const ExternalBackupDirBinding&) const = default;
};

// One file directly inside an external directory.
struct ExternalBackupFileEntry {
    QString fileName; // trimmed, never empty
    qint64 sizeBytes = 0;
    qint64 modifiedAtMs = 0;
    bool operator==(const ExternalBackupFileEntry&) const = default;

    // One entry of a host listing: "fileName" a non-blank text (else none);
    // "sizeBytes" and "modifiedAtMs" an integer of 0 or more as it is, a
    // real of 0 or more rounded down, a decimal integer text, else 0.
    static std::optional<ExternalBackupFileEntry> tryFromChannelMap(const embedding::EncodableValue& map);
};

// The result of a directory check; the refreshed fields come from a host
// channel only.
struct ExternalDirectoryStatus {
    bool accessible = false;
    std::optional<QString> refreshedDisplayPath;
    std::optional<QString> refreshedLocator;
    bool operator==(const ExternalDirectoryStatus&) const = default;
};

// What a native dialog filters by: a label and extensions without a dot.
struct FileTypeGroup {
    QString label;
    QStringList extensions;
    bool operator==(const FileTypeGroup&) const = default;
};

// The label of a dialog's type group: one extension by the table
// ("zorvel"/"zorvelzip" "Brisaleth备份文件 (*.zorvel)", "csv", "zip", "png",
// "jpg"/"jpeg", "json", else "EXT 文件 (*.ext)"); otherwise
// "支持的文件 (*.a, *.b)".
QString typeGroupLabelForExtensions(const QStringList& extensions);
// The lower-cased text after the last dot of the trimmed name when it is
// [a-z0-9]+ and the dot is neither first nor last; else "".
QString extractFileExtension(const QString& fileName);

// The native dialogs FileAccess shows.
class FileChooser {
public:
    virtual ~FileChooser() = default;
    // The path the user chose to save under (proposing `suggestedFileName`),
    // or none when the dialog was dismissed. May fail with a Failure.
    virtual QCoro::Task<std::optional<QString>> chooseSaveLocation(QString suggestedFileName,
                                                                   std::optional<FileTypeGroup> group) = 0;
    // The directory the user chose (starting in `initialDirectory` when
    // given), or none when the dialog was dismissed. May fail with a Failure.
    virtual QCoro::Task<std::optional<QString>> chooseDirectory(std::optional<QString> initialDirectory) = 0;
    // The existing file the user chose to open (only files of `group` offered
    // when given), or none when the dialog was dismissed. May fail with a
    // Failure.
    virtual QCoro::Task<std::optional<QString>> chooseOpenFile(std::optional<FileTypeGroup> group) = 0;
};

// A file the user picked: its name without the directory and its content.
struct SelectedBytes {
    QString fileName;
    QByteArray bytes;
    bool operator==(const SelectedBytes&) const = default;
};

// The largest file a pick reads, and the message of a larger one.
struct PickLimit {
    qint64 maxBytes = 0;
    QString tooLarge;
};

// The extensions a pick filters by: each trimmed and stripped of its leading
// dots, empty ones dropped, case and order kept.
QStringList normalizePickExtensions(const QStringList& extensions);

// Shows a directory in the system file manager; false when that could not
// be started.
using DirectoryOpener = std::function<bool(const QString& directory)>;
// Opens an accepted link with the desktop's handler; false when that could
// not be started.
using UrlOpener = std::function<bool(const QString& url)>;

// What leads to the host: the messenger of its files channel, asked at
// every call (none or null: every call answers not implemented), and the
// desktop's link opener.
struct FileAccessHost {
    std::function<embedding::Messenger*()> messenger;
    UrlOpener openUrl;
};

// The text of a link openExternalUrl accepts (settings::classifyExternalLink
// decides; trimmed and written back in
// its normal form): an http or https link with a host, or a mail link to
// exactly one address (no query, fragment, blank, control or shell
// character); none for anything else.
std::optional<QString> acceptedExternalLink(const QString& url);

// The file-system steps of atomicWriteFile that tests replace: the rename
// (true on success; default QFile::rename's POSIX rename) and the pause
// between attempts (default: a timer of that many milliseconds awaited on
// the calling thread's loop, so the thread goes on with other work).
struct AtomicWriteSteps {
    std::function<bool(const QString& from, const QString& to)> rename;
    std::function<QCoro::Task<>(int milliseconds)> pause;
};

class FileAccess {
public:
    static constexpr int kRenameAttempts = 4;
    // The pauses before the second, third and fourth rename attempt.
    static constexpr int kRenamePausesMs[3] = {30, 80, 180};

    explicit FileAccess(std::shared_ptr<FileChooser> chooser = {}, DirectoryOpener opener = {},
                        AtomicWriteSteps steps = {}, FileAccessHost host = {});
    virtual ~FileAccess() = default;

    // unsupported "当前平台不支持直接系统分享，请使用另存为文件".
    static settings::Capability shareCapability();
    // Binding an external backup folder: available "系统文件夹选择对话框已接入"
    // with a chooser, else unsupported "当前环境未接入系统文件对话框".
    settings::Capability externalBackupDirCapability() const;
    // Showing a folder in the file manager: available "桌面系统文件管理器已接入"
    // with an opener, else unsupported "当前环境未接入系统文件管理器".
    settings::Capability openDirectoryCapability() const;
    // Saving where the user picks: available "系统文件保存对话框已接入" with a
    // chooser, else unsupported "当前环境未接入系统文件对话框".
    settings::Capability saveLocationCapability() const;

    // Replaces the file at `path` so that either the old or the new complete
    // file is there at every moment, or the old one is recoverable: writes
    // path + ".tmp" (flushed, synced), renames it over the target (4
    // attempts, pausing 30, 80 and 180 ms); when every attempt failed and the
    // target exists, moves it aside to path + ".bak_prev.tmp", renames the
    // temporary file into place and puts the old file back when that fails.
    // Fails with storageUnavailable: "atomicWriteFile write failed" when the
    // target is a directory or the temporary file cannot be written,
    // "atomicWriteFile rename failed" when the file could not be put in
    // place (the old content then stays at the target, or in the rollback
    // file when even the way back failed; the new one stays in the
    // temporary file then). Only ".tmp" names are ever left behind. The
    // pauses are awaited, never slept: the caller's loop runs meanwhile.
    static QCoro::Task<> atomicWrite(QString path, QByteArray bytes, AtomicWriteSteps steps = {});
    // The same with the default steps, for a caller whose loop must not wait
    // on the disk: the temporary file is written, and each rename tried, on
    // the thread pool; the pauses between attempts are timers on the calling
    // thread's loop, where the task completes. Fails like atomicWrite.
    static QCoro::Task<> atomicWriteInBackground(QString path, QByteArray bytes);
    // The same with this object's steps.
    QCoro::Task<> atomicWriteFile(QString path, QByteArray bytes);

    // Puts the finished file at `sourcePath` at `path` as atomicWrite puts
    // its bytes: the file is moved to path + ".tmp" (copied when it lies on
    // another file system), synced, and renamed over the target with the
    // same attempts and rollback. The source is gone afterwards unless the
    // move failed. Fails like atomicWrite ("atomicWriteFile write failed"
    // also when the source cannot be moved).
    static QCoro::Task<> atomicWriteFrom(QString path, QString sourcePath, AtomicWriteSteps steps = {});
    // The same with this object's steps.
    QCoro::Task<> atomicWriteFileFrom(QString path, QString sourcePath);

    // Shows the save dialog proposing `fileName` (type group from its
    // extension) and writes the bytes there atomically. Fails with cancelled
    // "已取消保存" when dismissed, storageUnavailable "文件未完成保存" for any
    // other error (a Failure of the chooser passes unchanged; without a
    // chooser storageUnavailable "文件未完成保存").
    virtual QCoro::Task<> saveBytes(QString fileName, QByteArray bytes);
    // The same for a finished file at `sourcePath`, put at the chosen place
    // as atomicWriteFrom puts it, so its bytes are never held here. The
    // source is gone once the file is saved; a dismissed dialog or a failed
    // write leaves it for the caller to remove. Fails like saveBytes.
    virtual QCoro::Task<> saveFile(QString fileName, QString sourcePath);
    // Shows the open dialog for one file (one type group of the normalized
    // extensions, none when no extension remains) and reads the whole file.
    // Fails with cancelled "已取消选择" when dismissed; a chooser's Failure
    // passes unchanged; without a chooser, or when the file cannot be read,
    // permissionDenied "无法读取所选文件". With a limit, a file larger than
    // it fails with validation `limit.tooLarge` before it is read (and when
    // it grew past it while read: no more than the limit and one byte are
    // ever read); the read runs on a pool thread.
    virtual QCoro::Task<SelectedBytes> pickBytes(QStringList extensions, std::optional<PickLimit> limit);
    QCoro::Task<SelectedBytes> pickBytes(QStringList extensions);
    // Opens a web or mail link: the host's "openExternalUrl" first, then the
    // link opener. Fails with validation "仅支持打开 HTTP/HTTPS 或邮件链接" for
    // any other text, unsupportedCapability with the host's message, else
    // "无法调起系统浏览器" (also when the opener cannot start).
    virtual QCoro::Task<> openExternalUrl(QString url);
    // Always fails with the share capability's unsupportedCapability.
    virtual QCoro::Task<> shareBytes(QString fileName, QByteArray bytes, QString subject,
                                     std::optional<QString> mimeType = std::nullopt);

    // Lets the user choose a directory: the host's folder panel (its mode,
    // "appleBookmark" when it names none), else the chooser (path mode).
    // Fails with cancelled "已取消选择备份目录" when dismissed (the host's
    // "CANCELLED" too), storageUnavailable "未能获取有效的备份目录路径" for a
    // blank answer, the host's message or "无法绑定所选外部备份目录" for its
    // other errors, unsupportedCapability "当前环境未挂载原生备份目录选择通道"
    // when neither can pick; a chooser's Failure passes.
    virtual QCoro::Task<ExternalBackupDirBinding> pickExternalBackupDirectory(std::optional<QString> initialDirectory,
                                                                              qint64 boundAtMs);

    // Never fails. Host modes: the host's answer (true, or a map whose
    // "accessible" is exactly true, with its refreshed locator and display
    // path); anything else is not accessible. Path mode: accessible when the directory exists, can be
    // listed, and a one-byte probe ".zorvelmoor_rw_probe_<pid>_<µs>.tmp" can
    // be written, flushed and deleted (a failed probe is removed). A blank
    // locator or another mode: not accessible.
    virtual QCoro::Task<ExternalDirectoryStatus> checkExternalDirectoryStatus(ExternalBackupDirBinding binding);
    QCoro::Task<bool> checkExternalDirectoryAccessible(ExternalBackupDirBinding binding);

    // The regular files directly inside (links followed), ".tmp" names left
    // out, in listing order. Host modes ask the host: its errors fail with
    // storageUnavailable and its message or the operation's text below, a
    // host without the method with unsupportedCapability
    // "当前环境未挂载原生备份目录通道"; the same holds for read, write and
    // delete. Fails with storageUnavailable "外部备份目录不存在或不可访问"
    // for a missing directory, "无法读取外部备份目录" for other errors.
    virtual QCoro::Task<std::vector<ExternalBackupFileEntry>>
    listExternalDirectoryFiles(ExternalBackupDirBinding binding);
    // The file's bytes. The name must pass validateBackupFileName (its
    // validation failure, before anything is touched); storageUnavailable
    // "外部备份文件不存在" for a missing file, "无法读取外部备份文件" otherwise.
    virtual QCoro::Task<QByteArray> readExternalDirectoryFile(ExternalBackupDirBinding binding, QString fileName);
    // Writes the file with atomicWriteFile. Name as above; storageUnavailable
    // "外部备份目录不存在或不可访问" for a missing directory, "写入外部备份文件失败"
    // when the write fails.
    virtual QCoro::Task<> writeExternalDirectoryFile(ExternalBackupDirBinding binding, QString fileName,
                                                     QByteArray bytes);
    // Deletes the file when it exists (a missing one is success). Name as
    // above; storageUnavailable "删除外部备份文件失败".
    virtual QCoro::Task<> deleteExternalDirectoryFile(ExternalBackupDirBinding binding, QString fileName);

    // Shows the directory: the host's "openBackupDirectory" first (its
    // errors: storageUnavailable with its message, else
    // "无法在文件管理器中打开备份目录"); when the host lacks it, the locator in
    // path mode, else the display path, in the file manager. Fails with validation "备份目录路径为空" for a blank
    // path, storageUnavailable "外部备份目录不存在或不可访问" for a missing
    // directory, unsupportedCapability "无法调起系统文件管理器" when there is no
    // opener or it fails.
    virtual QCoro::Task<> openBackupDirectory(ExternalBackupDirBinding binding);

private:
    QCoro::Task<embedding::MethodResult> callHost(QString method, embedding::EncodableValue arguments);
    QCoro::Task<ExternalBackupDirBinding> pickWithChooser(std::optional<QString> initialDirectory, qint64 boundAtMs);
    QCoro::Task<embedding::EncodableValue> callDirectoryHost(QString method, embedding::EncodableValue arguments,
                                                             QString failedText);

    std::shared_ptr<FileChooser> m_chooser;
    DirectoryOpener m_opener;
    AtomicWriteSteps m_steps;
    FileAccessHost m_host;
};

// The trimmed name of a file directly inside a backup directory; fails with
// validation "非法的备份文件名：" + the name as given when it is empty, "." or
// "..", or holds "/", "\" or U+0000.
QString validateBackupFileName(const QString& fileName);

} // namespace zm::files
