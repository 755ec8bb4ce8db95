// The host side of the files channel: the backup folder the user picks, the
// directory methods in path mode (the one mode this desktop has) and opening
// web and mail links.
//
// A folder is named by "mode" and "locator". Mode "path" (exactly) is a
// directory path; every other mode is a folder bookmark, which this desktop
// does not have: a locator that is not strict base64 fails as a malformed
// bookmark ("文件夹安全书签格式无效"), any other fails resolution with
// "当前系统不支持文件夹安全书签，请重新选择备份目录". Every file name passes
// sanitizeFileName. Directory work runs on the thread pool; every reply is
// given on the UI thread. Writes replace the file atomically
// (files::FileAccess::atomicWriteInBackground); there is no file coordination
// and a cloud placeholder's download request does nothing.
#pragma once

#include "embedding/channels.h"

#include <QCoro/QCoroTask>

#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace zm::files {
class FileChooser;
}

namespace zm::host {

// The name trimmed, with every "/", "\" and ":" made "_"; `fallback` when it
// is none, empty, "." or "..".
QString sanitizeFileName(const std::optional<QString>& name, const QString& fallback);

// One file of a backup folder listing.
struct BackupFileEntry {
    QString fileName;
    qint64 sizeBytes = 0;
    qint64 modifiedAtMs = 0;
};
// The files directly inside `directory` by the listing rules: hidden names
// skipped except a cloud placeholder ".name.icloud" (listed as "name", at
// least 9 characters), ".tmp" names, non-regular files and empty ".zorvel" /
// ".zorvelzip" files skipped; a real file wins over its placeholder. None
// when the directory cannot be read.
std::optional<std::vector<BackupFileEntry>> listBackupFiles(const QString& directory);

class FilesBridge : public QObject {
public:
    // Opens a link or a folder with the desktop; answers whether it did.
    using UrlOpener = std::function<bool(const QUrl&)>;

    // `chooser` shows the folder dialog (may be null: a pick then fails);
    // `opener` defaults to QDesktopServices::openUrl.
    explicit FilesBridge(std::shared_ptr<files::FileChooser> chooser, UrlOpener opener = {}, QObject* parent = nullptr);
    ~FilesBridge() override;

    void setChooser(std::shared_ptr<files::FileChooser> chooser) { m_chooser = std::move(chooser); }

    // Answers every call once, on the UI thread.
    void handleFileMethodCall(const embedding::MethodCall& call, embedding::MethodReply reply);

    static const QString kInvalidBookmark;
    static const QString kBookmarksUnsupported;

private:
    void handleOpenExternalUrl(const embedding::EncodableValue& arguments, const embedding::MethodReply& reply);
    void handlePickBackupDirectory(const embedding::EncodableValue& arguments, embedding::MethodReply reply);
    void handleOpenBackupDirectory(const embedding::EncodableValue& arguments, const embedding::MethodReply& reply);
    // Writes `bytes` as `name` in the folder atomically, the disk work on the
    // pool; replies on the UI thread: success, or IO_ERROR with the folder's
    // or the write's message.
    static QCoro::Task<> writeDirectoryBackup(QString mode, QString locator, QString name, QByteArray bytes,
                                              embedding::MethodReply reply);
    // Runs `work` on the pool and replies with its result on the UI thread.
    void runOnPool(std::function<embedding::MethodResult()> work, embedding::MethodReply reply);

    std::shared_ptr<files::FileChooser> m_chooser;
    UrlOpener m_opener;
};

} // namespace zm::host
