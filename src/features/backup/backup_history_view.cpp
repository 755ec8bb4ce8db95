/*
 * Turns a listing of archives and the dialog's selection into what is shown: filtered rows,
 * counts, labels and questions. Results depend on the arguments, apart from the local time zone
 * used for row times, and only the three functions that take the selection by non-const reference
 * change anything. The selection holds bare file names while the listing comes in with each call,
 * so the two can drift apart; selectedListedNames intersects them. Filter, counts and deletion
 * warnings all recognise a conflict archive through isConflictBackupFileName, so they agree with
 * each other.
 */
#include "features/backup/backup_history_view.h"

#include "domain/backup/backup_names.h"
#include "features/backup/backup_formats.h"
#include "ui/kit/display_format.h"

#include <QDateTime>

namespace zm::backup {

bool historyFilterKeeps(BackupHistoryFilter filter, const QString& fileName)
{
    switch (filter) {
    case BackupHistoryFilter::routine: return !isConflictBackupFileName(fileName);
    case BackupHistoryFilter::conflict: return isConflictBackupFileName(fileName);
    // Leaves the switch for the shared return, which also answers for a value outside the
    // enumeration.
    case BackupHistoryFilter::all: break;
    }
    return true;
}

QList<BackupFileMetadata> filteredBackups(const QList<BackupFileMetadata>& listing, BackupHistoryFilter filter)
{
    QList<BackupFileMetadata> out;
    for (const BackupFileMetadata& f : listing)
        if (historyFilterKeeps(filter, f.fileName))
            out.append(f);
    return out;
}

QStringList selectedListedNames(const QList<BackupFileMetadata>& listing, const QSet<QString>& selected)
{
    QStringList out;
    // Walking the listing and not the set gives a stable order, which QSet lacks, and drops ticked
    // names that are gone: listing a, b, c with c, x, a ticked gives a, c.
    for (const BackupFileMetadata& f : listing)
        if (selected.contains(f.fileName))
            out << f.fileName;
    return out;
}

int conflictArchiveCount(const QList<BackupFileMetadata>& listing)
{
    int n = 0;
    for (const BackupFileMetadata& f : listing)
        n += isConflictBackupFileName(f.fileName) ? 1 : 0;
    return n;
}

int conflictArchiveCount(const QStringList& names)
{
    int n = 0;
    for (const QString& name : names)
        n += isConflictBackupFileName(name) ? 1 : 0;
    return n;
}

void toggleHistoryItem(BackupHistorySelection& s, const QString& fileName)
{
    // QSet::remove tells whether the name was there, so a failed removal is the sign to add it.
    if (!s.selected.remove(fileName))
        s.selected.insert(fileName);
}

bool allFilteredSelected(const BackupHistorySelection& s, const QList<BackupFileMetadata>& listing)
{
    const QList<BackupFileMetadata> shown = filteredBackups(listing, s.filter);
    // Without this test an empty listing would pass the loop below and count as fully selected.
    if (shown.isEmpty())
        return false;
    for (const BackupFileMetadata& f : shown)
        if (!s.selected.contains(f.fileName))
            return false;
    return true;
}

void toggleSelectAllFiltered(BackupHistorySelection& s, const QList<BackupFileMetadata>& listing)
{
    const QList<BackupFileMetadata> shown = filteredBackups(listing, s.filter);
    if (shown.isEmpty())
        return;
    // Decided once, before the loop changes the set it depends on. Asked again per row, two ticked
    // rows would go wrong: unticking the first makes the answer false, and the second would stay
    // ticked. With a ticked and b not, both end ticked, and the next call unticks both.
    const bool unselect = allFilteredSelected(s, listing);
    for (const BackupFileMetadata& f : shown) {
        if (unselect)
            s.selected.remove(f.fileName);
        else
            s.selected.insert(f.fileName);
    }
}

void selectAllConflicts(BackupHistorySelection& s, const QList<BackupFileMetadata>& listing)
{
    if (conflictArchiveCount(listing) == 0)
        return;
    // Under `routine` the archives ticked below would be hidden. The other two filters already
    // show them and stay.
    if (s.filter == BackupHistoryFilter::routine)
        s.filter = BackupHistoryFilter::conflict;
    for (const BackupFileMetadata& f : listing)
        if (isConflictBackupFileName(f.fileName))
            s.selected.insert(f.fileName);
}

QString cloudStoreLabel(bool s3) { return s3 ? QStringLiteral("S3 对象存储") : QStringLiteral("WebDAV 服务器"); }

QString batchDeleteWarningSuffix(int conflictCount)
{
    if (conflictCount == 0)
        return QStringLiteral("\n删除后无法恢复。");
    return QStringLiteral("\n其中包含 %1 份冲突保护包，删除后不可恢复。").arg(conflictCount);
}

BackupHistoryQuestion batchDeleteQuestion(BackupHistorySource source, bool s3, const QStringList& names)
{
    const QString suffix = batchDeleteWarningSuffix(conflictArchiveCount(names));
    const qsizetype n = names.size();
    if (source == BackupHistorySource::local)
        return {QStringLiteral("批量删除本地备份？"),
                QStringLiteral("确认永久删除已选的 %1 份本地备份文件？").arg(n) + suffix, QStringLiteral("确认删除")};
    // Each chained arg() fills the lowest marker left, so the store label has to come before the
    // count. The suffix is added afterwards with its own number already in place.
    return {QStringLiteral("批量删除远端备份？"),
            QStringLiteral("确认从%1永久删除已选的 %2 份备份文件？").arg(cloudStoreLabel(s3)).arg(n) + suffix,
            QStringLiteral("确认删除")};
}

BackupHistoryQuestion singleDeleteQuestion(BackupHistorySource source, bool s3, const QString& fileName)
{
    if (source == BackupHistorySource::local)
        return {QStringLiteral("删除本地备份？"), QStringLiteral("确认删除本地备份文件「%1」？").arg(fileName),
                QStringLiteral("删除")};
    // The two-argument arg() fills both markers in one pass, so a file name that contains
    // something like %1 is not filled in again.
    return {QStringLiteral("删除远端备份？"), QStringLiteral("确认从%1删除「%2」？").arg(cloudStoreLabel(s3), fileName),
            QStringLiteral("删除")};
}

BackupHistoryQuestion restoreQuestion(BackupHistorySource source, bool s3, const QString& fileName)
{
    if (source == BackupHistorySource::local)
        return {QStringLiteral("确认恢复此本地备份？"),
                QStringLiteral("将校验「%1」完整性并覆盖当前全部账务、便签与配置数据。").arg(fileName),
                QStringLiteral("确认恢复")};
    return {QStringLiteral("确认从 %1 恢复？").arg(s3 ? QStringLiteral("S3") : QStringLiteral("WebDAV")),
            QStringLiteral("将下载「%1」至隔离暂存区完成哈希校验，再原子替换当前数据。").arg(fileName),
            QStringLiteral("确认恢复")};
}

BackupHistoryQuestion forcedRestoreQuestion(const QString& failureMessage)
{
    return {QStringLiteral("保护包保存失败，仍要强制恢复？"),
            failureMessage + QStringLiteral("\n\n如选择“强制覆盖”，当前本机未备份的增量数据将无法找回。"),
            QStringLiteral("强制覆盖")};
}

QString historyBusyText(const std::optional<QString>& own, bool syncRunning)
{
    // Only an absent text falls through to the sync; an empty one that is present is still
    // returned.
    if (own)
        return *own;
    return syncRunning ? QStringLiteral("正在执行多端云同步…") : QStringLiteral("正在处理…");
}

QString historyFooterText(int selectedCount)
{
    if (selectedCount == 0)
        return QStringLiteral("勾选文件可批量清理");
    return QStringLiteral("已选 %1 份备份").arg(selectedCount);
}

QString historyEmptyText(bool listingEmpty)
{
    return listingEmpty ? QStringLiteral("暂无历史备份文件") : QStringLiteral("当前筛选下暂无匹配的备份文件");
}

QString historyRowMetaLine(const BackupFileMetadata& file)
{
    // The stored milliseconds are moved to local time before formatting. The sync label is
    // appended directly, so it has to bring its own separator.
    return ui::formatDateTime(QDateTime::fromMSecsSinceEpoch(file.modifiedAtMs).toLocalTime()) + QStringLiteral(" · ")
        + formatSize(file.sizeBytes) + (file.syncArchive ? kSyncArchiveLabel : QString());
}

} // namespace zm::backup
