// The path and header rules that both cloud stores share, and the values
// their object operations give: a relative object path becomes its list of
// segments before any request; Retry-After and Date headers become
// milliseconds. Pure.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace zm::sync {

// The result of a conditional read. Not modified: no bytes, the server's
// ETag (or the caller's when the 304 carried none). Found: bytes and the
// ETag as reported. Missing: neither.
struct ConditionalGetResult {
    bool notModified = false;
    std::optional<QByteArray> bytes;
    std::optional<QString> etag;
    bool operator==(const ConditionalGetResult&) const = default;
};

// What a metadata probe knows of an existing object; both absent: it exists
// and nothing more is known.
struct CloudSyncObjectHead {
    std::optional<qint64> contentLength;
    std::optional<QString> etag;
    bool operator==(const CloudSyncObjectHead&) const = default;
};

// One object of a listing with modification times.
struct RemoteEntryMetadata {
    QString name;
    std::optional<qint64> modifiedAtMs;
    bool operator==(const RemoteEntryMetadata&) const = default;
};

// Bytes done, bytes total of an upload or a download.
using TransferProgress = std::function<void(qint64, qint64)>;

// The segments of a relative path under a store's root: trimmed, split at
// "/", empty segments dropped. Fails with validation "非法的云端相对路径："
// + path for a backslash or NUL, "云端路径禁止越界访问：" + path for a "." or
// ".." segment, and "云端文件路径不能为空" when nothing is left and
// `allowEmpty` is false (the path in messages as the caller passed it).
QStringList validateCloudRelativeSegments(const QString& path, bool allowEmpty = false);

// The delay a Retry-After header asks for: seconds (below 1 → 1000 ms,
// capped at 24 h) or an HTTP date measured from nowMs (same bounds); none
// for an absent, blank or unreadable value.
std::optional<qint64> parseHttpRetryAfterMs(const std::optional<QString>& value, qint64 nowMs);

// Epoch ms of a Date header: ISO 8601 (zone optional, local without one) or
// the IMF-fixdate "Sun, 06 Nov 1994 08:49:37 GMT" (GMT in capitals); none
// when neither reads or the result is 0 or less.
std::optional<qint64> parseHttpDateHeaderMs(const std::optional<QString>& value);

// Epoch ms of an ISO 8601 date or date-time (extended or basic form, "T" or a
// blank between date and time, optional fraction, "Z" or a numeric offset,
// local time without one); none when it does not read. Shared by the header
// and listing rules.
std::optional<qint64> parseIso8601Ms(const QString& text);

// 1 to 12 for "jan" to "dec" in any letter case, else 0.
int monthFromShortName(const QString& name);

// Epoch ms of the UTC calendar time; fields beyond their range carry over.
qint64 utcFieldsToMs(qint64 year, qint64 month, qint64 day, qint64 hour, qint64 minute, qint64 second);

} // namespace zm::sync
