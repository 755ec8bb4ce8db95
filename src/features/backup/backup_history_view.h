// What the backup history dialog computes from a listing and its own state:
// which archives the filter keeps, the selection that spans filters, the
// counts and texts of the chips, buttons and footer, and the questions it
// asks before a deletion or a restore. Pure functions; none fails.
#pragma once

#include "domain/backup/backup_file_metadata.h"
#include "domain/backup/backup_history_codes.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace zm::backup {

// The filter and the ticked names; the names may be hidden by the filter or
// no longer listed.
struct BackupHistorySelection {
    BackupHistoryFilter filter = BackupHistoryFilter::all;
    QSet<QString> selected;
    bool operator==(const BackupHistorySelection&) const = default;
};

// Whether the filter keeps an archive of that name (a conflict archive is
// known by its name alone).
bool historyFilterKeeps(BackupHistoryFilter filter, const QString& fileName);
// The archives the filter keeps, in listing order.
QList<BackupFileMetadata> filteredBackups(const QList<BackupFileMetadata>& listing, BackupHistoryFilter filter);
// The selected names that are listed, in listing order, whatever the filter.
QStringList selectedListedNames(const QList<BackupFileMetadata>& listing, const QSet<QString>& selected);
// How many listed archives are conflict archives.
int conflictArchiveCount(const QList<BackupFileMetadata>& listing);
int conflictArchiveCount(const QStringList& names);

// Removes the name when selected, else adds it.
void toggleHistoryItem(BackupHistorySelection& s, const QString& fileName);
// On the filtered listing: nothing when it is empty; all of it unselected
// when every one is selected; otherwise all of it selected.
void toggleSelectAllFiltered(BackupHistorySelection& s, const QList<BackupFileMetadata>& listing);
// Whether the filtered listing is not empty and every archive in it is
// selected ("取消全选" then).
bool allFilteredSelected(const BackupHistorySelection& s, const QList<BackupFileMetadata>& listing);
// Nothing without conflict archives; otherwise the filter `routine` becomes
// `conflict` and every conflict archive is added (other names stay).
void selectAllConflicts(BackupHistorySelection& s, const QList<BackupFileMetadata>& listing);

// A question of the dialog.
struct BackupHistoryQuestion {
    QString title;
    QString message;
    QString confirmLabel;
    bool operator==(const BackupHistoryQuestion&) const = default;
};

// "S3 对象存储" for S3, "WebDAV 服务器" otherwise.
QString cloudStoreLabel(bool s3);
// "\n删除后无法恢复。" for k = 0, else the suffix that counts the k conflict
// archives.
QString batchDeleteWarningSuffix(int conflictCount);
// The batch question for the listed selected names.
BackupHistoryQuestion batchDeleteQuestion(BackupHistorySource source, bool s3, const QStringList& names);
BackupHistoryQuestion singleDeleteQuestion(BackupHistorySource source, bool s3, const QString& fileName);
BackupHistoryQuestion restoreQuestion(BackupHistorySource source, bool s3, const QString& fileName);
// The question after the protection archive failed: `failureMessage` is the
// failure's message (or the generic retry text).
BackupHistoryQuestion forcedRestoreQuestion(const QString& failureMessage);

// The busy line: the operation's own text, else the sync's while one runs,
// else "正在处理…".
QString historyBusyText(const std::optional<QString>& own, bool syncRunning);
// "已选 n 份备份", or "勾选文件可批量清理" for none.
QString historyFooterText(int selectedCount);
// The empty text of a filtered listing: none at all, or none matching.
QString historyEmptyText(bool listingEmpty);
// The time and size line of a row: "yyyy-MM-dd HH:mm · size", with
// " · 同步自动归档" for an archive the sync wrote.
QString historyRowMetaLine(const BackupFileMetadata& file);

} // namespace zm::backup
