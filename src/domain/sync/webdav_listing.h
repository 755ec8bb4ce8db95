// Reading WebDAV multistatus answers and the archive-name rules of the cloud
// targets. The parser is tolerant: any namespace prefix or letter case, full
// URLs or paths in href, paths below a proxy prefix, percent-escapes, CDATA
// and per-property status blocks; it keeps the direct children of the listed
// directory that are files and never fails. Regular expressions compiled
// once, one pass over the answer. Pure.
#pragma once

#include "domain/backup/backup_names.h"
#include "domain/sync/cloud_sync_rules.h"

#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace zm::sync {

// The names of the files directly in the requested directory, without
// names ending ".tmp" (any case).
QSet<QString> parsePropfindFileNames(const QString& xml, const QString& requestedPath);
// The same files with their times, ".tmp" names kept, in the answer's order,
// each name once (the first block wins).
std::vector<RemoteEntryMetadata> parsePropfindEntriesWithMetadata(const QString& xml, const QString& requestedPath);
// One archive of a listing as the server reports it.
struct RemoteBackupEntry {
    QString fileName;
    qint64 sizeBytes = 0; // 0 when the size is missing, negative or not a number
    qint64 modifiedAtMs = 0; // getlastmodified, else the name's time stamp, else 0
    bool operator==(const RemoteBackupEntry&) const = default;
};

// The archives of the answer (supported names only, each once), with size
// and time (getlastmodified, else the name's time stamp, else 0), newest
// first.
std::vector<RemoteBackupEntry> parsePropfindBackups(const QString& xml, const QString& requestedPath);

// Character references decoded: "&#x4E2D;", "&#20013;", quot, apos, lt, gt,
// amp; an out-of-range number and every other entity stay as written.
QString unescapeWebDavXml(const QString& text);
// The decoded path of an href: scheme and authority removed, cut at "?" and
// "#", each segment percent-decoded (a segment that fails keeps its bad
// escapes), one trailing "/" removed.
QString decodeHrefToPath(const QString& href);
QString decodeWebDavPath(const QString& path);
// The name of the direct child of directory `decodedDir` that `href` names,
// or none (the directory itself, deeper entries, other places).
std::optional<QString> extractDirectChildFileName(const QString& href, const QString& decodedDir);
// Epoch ms of an HTTP date (IMF-fixdate, RFC 850, asctime; GMT) or of an
// ISO 8601 text; none for a blank or unreadable one. May be negative.
std::optional<qint64> parseHttpOrIsoTimestamp(const std::optional<QString>& text);

// Local epoch ms of the first "YYYYMMDD_HHMMSS" in the name (fields beyond
// their range carry over), or none.
std::optional<qint64> parseTimestampFromFileName(const QString& name);
// The trimmed name; fails with validation "非法的远端备份文件名：" + the name
// as given when it is empty, "." or "..", or holds "/", "\" or NUL.
QString validateSafeRemoteFileName(const QString& name);

} // namespace zm::sync
