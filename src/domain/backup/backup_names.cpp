/*
 * Names backup archives, parses and orders those names, and picks the archives to prune. One
 * pattern serves both sides: the collision resolver uses it to replace a number suffix, and the
 * parser uses it to give the comparison its stem, number and extension. Pruning sorts by time
 * first and falls back on that name order for equal times. Names are trimmed and compared without
 * letter case in most steps, but duplicate removal in validateUniqueBackupFileNames is
 * case-sensitive.
 */
#include "domain/backup/backup_names.h"

#include "core/failure.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <tuple>

namespace zm::backup {

namespace {

// Group 1 is the stem up to the time stamp, group 2 the optional collision number, group 3 the
// extension without its dot. "backup_20250301_080000_2.zorvel" gives "backup_20250301_080000", "2"
// and "zorvel". A number with a leading zero, such as "_02", does not match.
const QRegularExpression& collisionSuffixPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("^(.*?_\\d{8}_\\d{6})(?:_([1-9][0-9]*))?\\.(zorvel|zorvelzip)\\z"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// QString::compare promises only the sign of its result, so it is reduced to -1, 0 or 1.
int sign(int v) { return (v > 0) - (v < 0); }

} // namespace

std::pair<QString, QString> splitBackupExtension(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return {name, QString()};
    // The extension keeps its dot, so stem + extension gives the name back.
    return {name.left(dot), name.mid(dot)};
}

QString formatZorvelBackupFileName(const QDateTime& localTime, const QStringList& existingFileNames)
{
    const QDate d = localTime.date();
    const QTime t = localTime.time();
    // Zero padding makes text order equal time order, which the stem comparison relies on.
    // 2025-03-01 08:05:09 gives "backup_20250301_080509.zorvel".
    const QString name = QStringLiteral("backup_%1%2%3_%4%5%6.zorvel")
                             .arg(d.year(), 4, 10, QLatin1Char('0'))
                             .arg(d.month(), 2, 10, QLatin1Char('0'))
                             .arg(d.day(), 2, 10, QLatin1Char('0'))
                             .arg(t.hour(), 2, 10, QLatin1Char('0'))
                             .arg(t.minute(), 2, 10, QLatin1Char('0'))
                             .arg(t.second(), 2, 10, QLatin1Char('0'));
    return resolveCollisionSafeBackupFileName(name, existingFileNames);
}

QString resolveCollisionSafeBackupFileName(const QString& fileName, const QStringList& existingFileNames)
{
    const QString name = fileName.trimmed();
    // Lower-cased because a file system that ignores letter case would treat such names as one
    // file.
    QSet<QString> taken;
    for (const QString& existing : existingFileNames)
        taken.insert(existing.trimmed().toLower());
    if (taken.isEmpty() || !taken.contains(name.toLower()))
        return name;
    QString stem;
    QString extension;
    const QRegularExpressionMatch match = collisionSuffixPattern().match(name);
    if (match.hasMatch()) {
        // Dropping the old number keeps suffixes from piling up: if
        // "backup_20250301_080000_2.zorvel" is taken, the next try is "_3", not "_2_2".
        stem = match.captured(1);
        extension = QLatin1Char('.') + match.captured(3);
    } else {
        // Names outside the pattern are split at the last dot, so "notes.zorvel" becomes
        // "notes_2.zorvel".
        std::tie(stem, extension) = splitBackupExtension(name);
    }
    // Ends because the set of taken names is finite and each n gives a new candidate.
    for (qint64 n = 2;; ++n) {
        const QString candidate = stem + QLatin1Char('_') + QString::number(n) + extension;
        if (!taken.contains(candidate.toLower()))
            return candidate;
    }
}

std::optional<ParsedBackupName> parseBackupStemAndCollisionSeq(const QString& fileName)
{
    const QRegularExpressionMatch match = collisionSuffixPattern().match(fileName.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    // Without a suffix the capture is empty and the conversion fails, so the sequence is 1 and the
    // plain name ranks as older than "_2". A number too large for 64 bits also counts as 1.
    const qint64 sequence = match.captured(2).toLongLong(&ok);
    return ParsedBackupName{match.captured(1).toLower(), ok ? sequence : 1, match.captured(3).toLower()};
}

int compareBackupFileNamesNewestFirst(const QString& a, const QString& b)
{
    const std::optional<ParsedBackupName> pa = parseBackupStemAndCollisionSeq(a);
    const std::optional<ParsedBackupName> pb = parseBackupStemAndCollisionSeq(b);
    if (pa && pb) {
        // The operands are swapped, here and below, to get descending order.
        if (const int stems = sign(pb->stem.compare(pa->stem)); stems != 0)
            return stems;
        // Compared as numbers so that "_10" comes before "_2"; as descending text it would come
        // after.
        if (pb->sequence != pa->sequence)
            return pb->sequence > pa->sequence ? 1 : -1;
        if (const int extensions = sign(pb->extension.compare(pa->extension)); extensions != 0)
            return extensions;
    }
    // Reached when either name does not parse, or when the parts agree and only letter case or
    // outer spaces differ. The result is 0 only for identical texts.
    return sign(b.compare(a));
}

std::vector<BackupRetentionItem> sortedNewestFirst(std::vector<BackupRetentionItem> items)
{
    // Stable, so items with the same time and name keep their given order.
    std::stable_sort(items.begin(), items.end(), [](const BackupRetentionItem& x, const BackupRetentionItem& y) {
        if (x.timeMs != y.timeMs)
            return x.timeMs > y.timeMs;
        return compareBackupFileNamesNewestFirst(x.name, y.name) < 0;
    });
    return items;
}

QStringList selectBackupsToPrune(const std::vector<BackupRetentionItem>& items, int keepCount)
{
    if (keepCount <= 0)
        return {};
    const std::vector<BackupRetentionItem> sorted = sortedNewestFirst(items);
    // keepCount is positive here, so the conversion to size_t cannot wrap. With 5 items and
    // keepCount 3, the loop below returns the items at index 3 and 4.
    if (size_t(keepCount) >= sorted.size())
        return {};
    QStringList names;
    for (size_t i = size_t(keepCount); i < sorted.size(); ++i)
        names << sorted[i].name;
    return names;
}

bool isConflictBackupFileName(const QString& name)
{
    return name.trimmed().toLower().startsWith(QLatin1String("conflict_"));
}

QStringList selectNonConflictBackupsToPrune(const std::vector<BackupRetentionItem>& items, int keepCount)
{
    // Conflict archives are taken out before counting, so they neither use up one of the keepCount
    // places nor get selected.
    std::vector<BackupRetentionItem> kept;
    for (const BackupRetentionItem& item : items)
        if (!isConflictBackupFileName(item.name))
            kept.push_back(item);
    return selectBackupsToPrune(kept, keepCount);
}

bool isSupportedBackupFileName(const QString& name)
{
    const QString lower = name.toLower();
    return !lower.endsWith(QLatin1String(".tmp"))
        && (lower.endsWith(QLatin1String(".zorvel")) || lower.endsWith(QLatin1String(".zorvelzip")));
}

QString validateSafeBackupFileName(const QString& fileName)
{
    const QString name = fileName.trimmed();
    // Refusing separators and dot names keeps the result a single file name within its directory.
    // The extension test does not trim, so it must get the trimmed name.
    const bool unsafe = name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")
        || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QChar(u'\0'))
        || !isSupportedBackupFileName(name);
    if (unsafe)
        throwValidation(QStringLiteral("非法的备份文件名：") + fileName);
    return name;
}

QStringList validateUniqueBackupFileNames(const QStringList& fileNames)
{
    QStringList out;
    QSet<QString> seen;
    for (const QString& fileName : fileNames) {
        const QString name = validateSafeBackupFileName(fileName);
        // Exact comparison: "A.zorvel" and "a.zorvel" both stay.
        if (!seen.contains(name)) {
            seen.insert(name);
            out << name;
        }
    }
    return out;
}

} // namespace zm::backup
