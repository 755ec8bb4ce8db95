/*
 * Checks archive entry paths by refusing them with corruptData, never by repairing them: a path
 * that passes comes back unchanged. Attachment paths first get their folder prefix and then go
 * through the same check.
 */
#include "domain/backup/archive_paths.h"

#include "core/failure.h"
#include "core/sha256.h"

#include <QList>
#include <QStringView>

namespace zm::backup {

namespace {

[[noreturn]] void throwCorruptPath(const QString& message) { throw Failure(FailureCode::corruptData, message); }

} // namespace

QString validateZipEntryPath(const QString& path)
{
    if (path.isEmpty())
        throwCorruptPath(QStringLiteral("ZIP 条目路径不能为空"));
    // The segment check below splits only at "/", so a backslash, a separator on Windows, has to
    // be refused here.
    if (path.contains(QChar(u'\0')) || path.contains(QLatin1Char('\\')))
        throwCorruptPath(QStringLiteral("拒绝不安全的 ZIP 路径：") + path);
    // The size test guards both index reads. "C:x" counts as absolute even without a slash.
    const bool driveLetter = path.size() >= 2 && path[1] == QLatin1Char(':')
        && ((path[0] >= QLatin1Char('a') && path[0] <= QLatin1Char('z'))
            || (path[0] >= QLatin1Char('A') && path[0] <= QLatin1Char('Z')));
    if (path.startsWith(QLatin1Char('/')) || driveLetter)
        throwCorruptPath(QStringLiteral("拒绝绝对路径 ZIP 条目：") + path);
    // The split keeps empty parts, so "a//b" and "a/" are refused too.
    for (const QStringView segment : QStringView(path).split(QLatin1Char('/'))) {
        if (segment.isEmpty() || segment == u"." || segment == u"..")
            throwCorruptPath(QStringLiteral("拒绝包含路径穿越的 ZIP 条目：") + path);
    }
    return path;
}

QString normalizeAttachmentArchivePath(const QString& path)
{
    const QString prefixed =
        path.startsWith(QLatin1String("attachments/")) ? path : QStringLiteral("attachments/") + path;
    // Checking after the prefix lets "../x" fail as "attachments/../x", and an empty path as the
    // empty segment after "attachments/".
    return validateZipEntryPath(prefixed);
}

QString sha256Hex(const QByteArray& bytes) { return QString::fromLatin1(crypto::sha256(bytes).toHex()); }

} // namespace zm::backup
