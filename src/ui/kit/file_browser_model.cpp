/*
 * Lists one folder of the local file system as rows for a view and keeps, per purpose, the folder
 * where a dialog last finished. All navigation ends in show, which normalises the path and calls
 * reload; a changed filter or folder mode calls reload directly. Only reload replaces the entries,
 * and row reads, the count and listsFile work from that snapshot, so a change on disk appears
 * after the next reload.
 */
#include "ui/kit/file_browser_model.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace zm::ui {

namespace {

// Where the last dialog of each purpose finished in this process.
QHash<QString, QString>& lastFolders()
{
    // One table serves all models of the process, keyed by purpose.
    static QHash<QString, QString> folders;
    return folders;
}

QString localPathOf(const QString& pathOrUrl)
{
    if (pathOrUrl.startsWith(QLatin1String("file:")))
        return QUrl(pathOrUrl).toLocalFile();
    return pathOrUrl;
}

bool isFolder(const QString& path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

} // namespace

QString fileSizeText(qint64 bytes)
{
    if (bytes < 1024)
        return QString::number(std::max<qint64>(bytes, 0)) + QStringLiteral(" B");
    static const char* const units[] = {"KB", "MB", "GB", "TB"};
    qint64 scale = 1024;
    int unit = 0;
    // The loop stops at TB, the last unit, so larger sizes only grow the number. 1,048,575 / 1024
    // is 1023 and stays in KB; one byte more moves to MB.
    while (unit < 3 && bytes / scale >= 1024) {
        scale *= 1024;
        ++unit;
    }
    // Quotient and remainder are scaled apart because ten times the whole byte count could
    // overflow. 1536 bytes give 1 * 10 + 512 * 10 / 1024 = 15, shown as "1.5 KB".
    const qint64 tenths = bytes / scale * 10 + bytes % scale * 10 / scale;
    return QStringLiteral("%1.%2 %3").arg(tenths / 10).arg(tenths % 10).arg(QLatin1String(units[unit]));
}

QString fileTimeText(const QDateTime& time)
{
    if (!time.isValid())
        return {};
    const QDateTime local = time.toLocalTime();
    return QStringLiteral("%1年%2月%3日 %4")
        .arg(local.date().year())
        .arg(local.date().month())
        .arg(local.date().day())
        .arg(local.time().toString(QStringLiteral("HH:mm")));
}

QStringList filterPatterns(const QString& nameFilter)
{
    QString inner = nameFilter.trimmed();
    // The last parentheses count, so the description may hold some of its own: "A (x) (*.png)"
    // gives only "*.png".
    const qsizetype open = inner.lastIndexOf(QLatin1Char('('));
    const qsizetype close = inner.lastIndexOf(QLatin1Char(')'));
    if (open >= 0 && close > open)
        inner = inner.mid(open + 1, close - open - 1);
    static const QRegularExpression space(QStringLiteral("\\s+"));
    QStringList out;
    for (const QString& pattern : inner.split(space, Qt::SkipEmptyParts)) {
        // One catch-all pattern cancels the others, because an empty list means no filter. "*.*"
        // counts as one too, so names without a dot are listed as well.
        if (pattern == QLatin1String("*") || pattern == QLatin1String("*.*"))
            return {};
        out << pattern;
    }
    return out;
}

QString folderNameRefusal(const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("文件夹名称不能为空");
    if (trimmed == QLatin1String(".") || trimmed == QLatin1String("..") || trimmed.contains(QLatin1Char('/'))
        || trimmed.contains(QChar(0)))
        return QStringLiteral("文件夹名称不能包含“/”，也不能是“.”或“..”");
    // The limit applies to encoded bytes, not characters: in UTF-8 a common Chinese character
    // takes three, so 85 of them fit and 86 do not.
    if (QFile::encodeName(trimmed).size() > 255)
        return QStringLiteral("文件夹名称过长");
    return {};
}

FileBrowserModel::FileBrowserModel(QObject* parent) : QAbstractListModel(parent) {}

void FileBrowserModel::setPurpose(const QString& purpose)
{
    if (purpose == m_purpose)
        return;
    m_purpose = purpose;
    emit purposeChanged();
}

QString FileBrowserModel::folderName() const
{
    const QString name = QFileInfo(m_folder).fileName();
    return name.isEmpty() ? m_folder : name;
}

bool FileBrowserModel::canGoUp() const { return !m_folder.isEmpty() && !QDir(m_folder).isRoot(); }

void FileBrowserModel::setFoldersOnly(bool on)
{
    if (on == m_foldersOnly)
        return;
    m_foldersOnly = on;
    // The signal precedes the reload, so a directly connected handler still sees the old rows.
    emit listingChanged();
    reload();
}

void FileBrowserModel::setPatterns(const QStringList& patterns)
{
    if (patterns == m_patterns)
        return;
    m_patterns = patterns;
    emit listingChanged();
    reload();
}

int FileBrowserModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_entries.size()); }

QVariant FileBrowserModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= int(m_entries.size()))
        return {};
    const Entry& e = m_entries[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case nameRole: return e.name;
    case pathRole: return pathOf(e.name);
    case isFolderRole: return e.isFolder;
    case sizeTextRole: return e.isFolder ? QString() : fileSizeText(e.size);
    case timeTextRole: return fileTimeText(e.modified);
    default: return {};
    }
}

QHash<int, QByteArray> FileBrowserModel::roleNames() const
{
    return {{nameRole, "name"},
            {pathRole, "path"},
            {isFolderRole, "isFolder"},
            {sizeTextRole, "sizeText"},
            {timeTextRole, "timeText"}};
}

void FileBrowserModel::start(const QString& path)
{
    // The lookup uses the current purpose, so setPurpose has to come before start.
    const QString remembered = lastFolders().value(m_purpose);
    const QString given = localPathOf(path);
    if (isFolder(remembered))
        show(remembered);
    else if (isFolder(given))
        show(given);
    else
        show(QDir::homePath());
}

bool FileBrowserModel::open(const QString& path)
{
    const QString local = localPathOf(path);
    if (!isFolder(local))
        return false;
    show(local);
    return true;
}

void FileBrowserModel::up()
{
    if (canGoUp())
        show(QFileInfo(m_folder).absolutePath());
}

void FileBrowserModel::goHome() { show(QDir::homePath()); }

void FileBrowserModel::refresh() { reload(); }

QString FileBrowserModel::createFolder(const QString& name)
{
    const QString refusal = folderNameRefusal(name);
    if (!refusal.isEmpty())
        return refusal;
    // The name is trimmed here as in folderNameRefusal, so the text that was checked is the text
    // that gets created.
    const QString path = pathOf(name.trimmed());
    if (QFileInfo::exists(path))
        return QStringLiteral("已存在同名文件或文件夹");
    // The result is tested even after the existence check, since missing write permission, for
    // one, also makes mkdir fail.
    if (!QDir(m_folder).mkdir(name.trimmed()))
        return QStringLiteral("无法创建文件夹：") + path;
    reload();
    return {};
}

QString FileBrowserModel::pathOf(const QString& name) const { return QDir(m_folder).filePath(name); }

bool FileBrowserModel::listsFile(const QString& name) const
{
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [&name](const Entry& e) { return !e.isFolder && e.name == name; });
}

// Before a first folder is shown this stores an empty path, which start passes over because
// isFolder rejects it.
void FileBrowserModel::remember() { lastFolders().insert(m_purpose, m_folder); }

void FileBrowserModel::show(const QString& folder)
{
    // An absolute path without "." and ".." parts lets different spellings of one path compare
    // equal, so folderChanged is emitted only for a real move. The listing is read again either
    // way.
    const QString clean = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (clean != m_folder) {
        m_folder = clean;
        emit folderChanged();
    }
    reload();
}

void FileBrowserModel::reload()
{
    std::vector<Entry> entries;
    // An empty path would make QDir read the current directory, so without a folder the list stays
    // empty, for instance when the patterns are set before start.
    if (!m_folder.isEmpty()) {
        QDir dir(m_folder);
        const QFileInfoList folders =
            dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Readable, QDir::NoSort);
        for (const QFileInfo& info : folders)
            entries.push_back({info.fileName(), true, 0, info.lastModified()});
        if (!m_foldersOnly) {
            // The patterns are set after the sub-folders were read, because they would filter
            // folder names too and make those folders unreachable.
            dir.setNameFilters(m_patterns);
            const QFileInfoList files = dir.entryInfoList(QDir::Files, QDir::NoSort);
            for (const QFileInfo& info : files)
                entries.push_back({info.fileName(), false, info.size(), info.lastModified()});
        }
    }
    QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
    // Numeric mode compares runs of digits as numbers, so "2.png" comes before "10.png".
    collator.setNumericMode(true);
    std::stable_sort(entries.begin(), entries.end(), [&collator](const Entry& a, const Entry& b) {
        if (a.isFolder != b.isFolder)
            return a.isFolder;
        return collator.compare(a.name, b.name) < 0;
    });
    beginResetModel();
    // The counts must be compared before the move replaces the old entries; countChanged waits
    // until the reset has ended, so its handlers read a finished model.
    const bool countMoved = entries.size() != m_entries.size();
    m_entries = std::move(entries);
    endResetModel();
    if (countMoved)
        emit countChanged();
}

} // namespace zm::ui
