// The folder listing behind the kit's file dialog (QML: `FileBrowserModel`):
// the sub-folders, then the files of one folder that pass the chosen name
// filter, each with its name and, for files, its size and time in Chinese.
// It starts in the last folder a dialog of the same purpose finished in
// (this process) when that still exists, else in the folder it is given when
// that exists, else in the user's home; it makes new folders and never
// writes anything else.
#pragma once

#include <QAbstractListModel>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace zm::ui {

// "512 B", "4.0 KB", "1.3 MB", "2.0 GB": binary units, above a kilobyte
// with the tenth cut, not rounded (1023.9 KB for 1,048,575 bytes), as the
// other screens write sizes.
QString fileSizeText(qint64 bytes);
// "2026年12月28日 21:30" in local time; "" for an invalid time.
QString fileTimeText(const QDateTime& time);
// The patterns of a dialog name filter: "图片 (*.png *.jpg)" gives
// {"*.png", "*.jpg"}; a filter without parentheses is its own pattern list;
// none (every file) for "*" or an empty filter.
QStringList filterPatterns(const QString& nameFilter);
// Why `name` cannot name a new folder ("" when it can): empty, "." or "..",
// a "/" or a NUL, more than 255 bytes.
QString folderNameRefusal(const QString& name);

class FileBrowserModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    // The folder shown, an absolute path.
    Q_PROPERTY(QString folder READ folder NOTIFY folderChanged)
    // The folder's name for the header ("/" at the root).
    Q_PROPERTY(QString folderName READ folderName NOTIFY folderChanged)
    Q_PROPERTY(bool canGoUp READ canGoUp NOTIFY folderChanged)
    // Only folders are listed (a folder dialog).
    Q_PROPERTY(bool foldersOnly READ foldersOnly WRITE setFoldersOnly NOTIFY listingChanged)
    // The patterns files must match (filterPatterns of the chosen filter);
    // empty: every file.
    Q_PROPERTY(QStringList patterns READ patterns WRITE setPatterns NOTIFY listingChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // What the dialog is for; where the last dialog of a purpose finished is
    // where the next one starts.
    Q_PROPERTY(QString purpose READ purpose WRITE setPurpose NOTIFY purposeChanged)

public:
    enum Role { nameRole = Qt::UserRole + 1, pathRole, isFolderRole, sizeTextRole, timeTextRole };

    explicit FileBrowserModel(QObject* parent = nullptr);

    const QString& folder() const { return m_folder; }
    QString folderName() const;
    bool canGoUp() const;
    bool foldersOnly() const { return m_foldersOnly; }
    void setFoldersOnly(bool on);
    const QStringList& patterns() const { return m_patterns; }
    void setPatterns(const QStringList& patterns);
    int count() const { return int(m_entries.size()); }
    const QString& purpose() const { return m_purpose; }
    void setPurpose(const QString& purpose);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Shows the last folder of this purpose when it still exists, else
    // `path` (a local path or file URL) when it is an existing folder, else
    // the home folder.
    Q_INVOKABLE void start(const QString& path);
    // Shows `path` when it is an existing folder; false (nothing changes)
    // otherwise.
    Q_INVOKABLE bool open(const QString& path);
    Q_INVOKABLE void up();
    Q_INVOKABLE void goHome();
    // Reads the folder again.
    Q_INVOKABLE void refresh();
    // Makes the folder `name` in the one shown and shows the listing with
    // it; "" on success, else the refusal ("文件夹名称不能为空", "已存在同名
    // 文件或文件夹", "无法创建文件夹：…").
    Q_INVOKABLE QString createFolder(const QString& name);
    // The path of `name` in the folder shown.
    Q_INVOKABLE QString pathOf(const QString& name) const;
    // Whether the listing shows a file (not a folder) named `name`.
    Q_INVOKABLE bool listsFile(const QString& name) const;
    // Lists the files that `nameFilter` ("图片 (*.png *.jpg)") takes.
    Q_INVOKABLE void useFilter(const QString& nameFilter) { setPatterns(filterPatterns(nameFilter)); }
    // Remembers the folder shown as where the next dialog of this purpose
    // starts.
    Q_INVOKABLE void remember();

signals:
    void folderChanged();
    void listingChanged();
    void countChanged();
    void purposeChanged();

private:
    struct Entry {
        QString name;
        bool isFolder = false;
        qint64 size = 0;
        QDateTime modified;
    };
    void show(const QString& folder);
    void reload();

    QString m_folder;
    QString m_purpose;
    bool m_foldersOnly = false;
    QStringList m_patterns;
    std::vector<Entry> m_entries;
};

} // namespace zm::ui
