// Backup file names and history order: the name grammar
// ("backup_YYYYMMDD_HHMMSS.zorvel", collision suffixes "_2", "_3", ...), the
// rules that keep new names clear of existing ones, the test that a name is
// a safe archive name, the newest-first order of histories and the choice of
// archives to prune. Pure; the one rule that looks at a directory lives on
// the backup service.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace zm::backup {

// The kind of place an archive lives in. (`BackupTarget` is the interface
// the places themselves implement.)
enum class BackupTargetKind { local, external, webdav, s3 };

// One item of a history, as pruning sees it; a listing's
// `BackupFileMetadata::toRetentionItem` builds it.
struct BackupRetentionItem {
    QString name;
    qint64 timeMs = 0;
    bool operator==(const BackupRetentionItem&) const = default;
};

// A name split by the collision pattern: stem lower-cased, collision number
// (1 without one), extension lower-cased without its dot.
struct ParsedBackupName {
    QString stem;
    qint64 sequence = 1;
    QString extension;
    bool operator==(const ParsedBackupName&) const = default;
};

// "backup_" + local year, month, day, "_", hour, minute, second + ".zorvel",
// made collision-free against `existingFileNames`.
QString formatZorvelBackupFileName(const QDateTime& localTime, const QStringList& existingFileNames = {});

// The trimmed name, or, when an existing name equals it ignoring letter case,
// stem + "_" + n + extension for the first n from 2 that is free (an
// existing collision number is dropped first).
QString resolveCollisionSafeBackupFileName(const QString& fileName, const QStringList& existingFileNames);

// The parts of a name matching "^(.*?_\d{8}_\d{6})(?:_([1-9][0-9]*))?\.(zorvel|zorvelzip)$"
// (any letter case), or none.
std::optional<ParsedBackupName> parseBackupStemAndCollisionSeq(const QString& fileName);

// Negative when `a` sorts before `b`: later stems first, then higher
// collision numbers, then the extension, then the whole text, all descending.
int compareBackupFileNamesNewestFirst(const QString& a, const QString& b);

// The items newest first: larger time first, equal times by name.
std::vector<BackupRetentionItem> sortedNewestFirst(std::vector<BackupRetentionItem> items);

// The names beyond the newest `keepCount` items, newest of them first;
// nothing when keepCount <= 0 or there are no more items than that.
QStringList selectBackupsToPrune(const std::vector<BackupRetentionItem>& items, int keepCount);

// Whether the trimmed, lower-cased name begins "conflict_".
bool isConflictBackupFileName(const QString& name);
// selectBackupsToPrune over the items that are not conflict archives.
QStringList selectNonConflictBackupsToPrune(const std::vector<BackupRetentionItem>& items, int keepCount);

// Whether the lower-cased name does not end ".tmp" and ends ".zorvel" or
// ".zorvelzip".
bool isSupportedBackupFileName(const QString& name);

// The trimmed name; fails with validation "非法的备份文件名：" + the name as
// given when it is empty, "." or "..", holds "/", "\" or U+0000, or is not an
// archive name.
QString validateSafeBackupFileName(const QString& fileName);
// Each name validated in order (the first bad one fails), repeats of a
// trimmed name dropped.
QStringList validateUniqueBackupFileNames(const QStringList& fileNames);

// Splits at the last "." (none, or at position 0: no extension).
std::pair<QString, QString> splitBackupExtension(const QString& name);

} // namespace zm::backup
