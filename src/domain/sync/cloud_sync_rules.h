// The path and header rules that both cloud stores share, and the values
// their object operations give: a relative object path becomes its list of
// segments before any request; Retry-After and Date headers become
// milliseconds. Also the rules of the automatic cloud sync: which events
// start one, whether a scheduled one is due, and the failure backoff
// (SyncBackoffState) of the scheduler. Pure.
#pragma once

#include "core/failure.h"
#include "domain/sync/cloud_sync_settings.h"
#include "domain/sync/local_auto_backup_policy.h"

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

// ---- automatic cloud sync ----

// The failure backoff of automatic cloud jobs: no job before nextRetryAtMs,
// none at all while paused (until a manual reset). The initial state is
// all zero, no retry time, not paused, no error.
struct SyncBackoffState {
    qint64 consecutiveFailures = 0;
    qint64 authFailures = 0;
    std::optional<qint64> nextRetryAtMs = std::nullopt;
    bool paused = false;
    std::optional<QString> lastError = std::nullopt;

    // Whether an automatic cloud job is held back at nowMs.
    bool blocksAt(qint64 nowMs) const { return paused || (nextRetryAtMs && nowMs < *nextRetryAtMs); }
    bool operator==(const SyncBackoffState&) const = default;
};

inline constexpr qint64 kBackoffBaseDelayMs = 30000;
inline constexpr qint64 kBackoffMaxDelayMs = 3600000;
inline constexpr int kBackoffMaxJitterPermille = 200;

// False for backend none; otherwise the settings' switch of the source
// (startup and windowFocus: syncOnStartup, idleAfterChange: syncOnIdle,
// schedule: syncOnSchedule, exit: syncOnExit).
bool isCloudTriggerEnabled(const CloudSyncSettings& settings, AutoTriggerSource source);

// False unless the backend is configured and the trigger enabled; for
// schedule with a known last check also false while nowMs - last is below
// the interval; otherwise true. Local changes are not asked about: the
// remote side may have changed.
bool shouldRunCloudAutoSyncForTrigger(bool backendConfigured, std::optional<qint64> lastScheduleCheckAtMs, qint64 nowMs,
                                      const CloudSyncSettings& settings, AutoTriggerSource source);

// The backoff after a failed automatic cloud job. Clock-skew words in the
// message ("RequestTimeTooSkewed", "时钟偏差", "clock skew") make it
// transient whatever the code; authRequired pauses, except that a first
// "403" without a signature or key sign waits max(retry-after, 30 s);
// remoteUnavailable and storageUnavailable are transient: the delay is
// min(30 s × 2^n, 1 h) for n earlier failures in a row, lengthened by
// jitterPermille (clamped to 0..200) per mille, or the retry-after when
// longer. Every other code leaves `previous` unchanged.
SyncBackoffState evaluateSyncFailureBackoff(const Failure& failure, int jitterPermille, qint64 nowMs,
                                            const SyncBackoffState& previous, std::optional<qint64> retryAfterMs);

} // namespace zm::sync
