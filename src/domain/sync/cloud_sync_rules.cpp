/*
 * Holds pure time, path and retry arithmetic: the clock enters as nowMs and the jitter as an
 * argument, though ISO texts without a zone depend on the local time zone. Header texts go through
 * the ISO reader first and the RFC 1123 pattern second, and both end in the same UTC field
 * conversion. The trigger rules answer whether an automatic run may start. The backoff rules turn
 * a failure and the previous state into the next state, which the caller has to keep and pass in
 * again.
 */
#include "domain/sync/cloud_sync_rules.h"

#include "core/failure.h"
#include "domain/sync/cloud_sync_outcome.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>
#include <limits>

namespace zm::sync {
namespace {

constexpr qint64 kDayMs = 86400000;

// C++ division rounds toward zero, so -1 / 12 is 0; this gives -1, which dates before the epoch
// and month underflow need.
qint64 floorDiv(qint64 a, qint64 b)
{
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// Days since 1970-01-01 of a proleptic Gregorian date (month 1 to 12).
qint64 daysFromCivil(qint64 y, qint64 m, qint64 d)
{
    // January and February count as months of the previous year, so the leap day falls at the end
    // of the counted year and needs no special case. For 1970-01-01: y = 1969, era = 4, yoe = 369,
    // doy = 306, doe = 135080, and 4 * 146097 + 135080 - 719468 = 0.
    y -= m <= 2 ? 1 : 0;
    const qint64 era = floorDiv(y, 400);
    const qint64 yoe = y - era * 400;
    const qint64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Delays from 1 to 999 ms pass unchanged; just zero and negative ones are raised to a second.
qint64 clampDelay(qint64 ms) { return ms < 1 ? 1000 : std::min(ms, kDayMs); }

const QRegularExpression& rfc1123Pattern()
{
    // The weekday is matched by shape and not compared with the date.
    static const QRegularExpression re(QStringLiteral(
        "^[A-Za-z]{3},\\s*(\\d{1,2})\\s+([A-Za-z]{3})\\s+(\\d{4})\\s+(\\d{2}):(\\d{2}):(\\d{2})\\s+GMT$"));
    return re;
}

const QRegularExpression& isoExtendedPattern()
{
    // The capture groups must keep the same numbers as in isoBasicPattern (1 to 3 date, 4 to 6
    // time, 7 fraction, 8 zone), because parseIso8601Ms reads either match with one set of
    // indexes.
    static const QRegularExpression re(
        QStringLiteral("^([+-]?\\d{4,6})-(\\d{2})-(\\d{2})(?:[T ](\\d{2}):(\\d{2})(?::(\\d{2})(?:[.,](\\d+))?)?)?"
                       "\\s*(Z|z|[+-]\\d{2}(?::?\\d{2})?)?$"));
    return re;
}

const QRegularExpression& isoBasicPattern()
{
    // The year has exactly four digits here, since no separator shows where it ends.
    static const QRegularExpression re(
        QStringLiteral("^([+-]?\\d{4})(\\d{2})(\\d{2})(?:[T ](\\d{2})(\\d{2})(?:(\\d{2})(?:[.,](\\d+))?)?)?"
                       "\\s*(Z|z|[+-]\\d{2}(?:\\d{2})?)?$"));
    return re;
}

} // namespace

int monthFromShortName(const QString& name)
{
    static const QStringList months{"jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
    // indexOf gives -1 for an unknown name, which the added 1 turns into 0.
    return static_cast<int>(months.indexOf(name.toLower())) + 1;
}

QStringList validateCloudRelativeSegments(const QString& path, bool allowEmpty)
{
    const QString trimmed = path.trimmed();
    if (trimmed.contains(QLatin1Char('\\')) || trimmed.contains(QChar(0)))
        throwValidation(QStringLiteral("非法的云端相对路径：") + path);
    const QStringList segments = trimmed.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Whole segments are compared, so "a..b" is allowed while "a/../b" fails.
    for (const QString& segment : segments) {
        if (segment == QLatin1String(".") || segment == QLatin1String(".."))
            throwValidation(QStringLiteral("云端路径禁止越界访问：") + path);
    }
    if (segments.isEmpty() && !allowEmpty)
        throwValidation(QStringLiteral("云端文件路径不能为空"));
    return segments;
}

qint64 utcFieldsToMs(qint64 year, qint64 month, qint64 day, qint64 hour, qint64 minute, qint64 second)
{
    // Floor division carries months both ways: month 13 of 2023 becomes January 2024, and month 0
    // becomes December of the year before. Days, hours, minutes and seconds carry simply by being
    // added up.
    const qint64 monthIndex = month - 1;
    const qint64 y = year + floorDiv(monthIndex, 12);
    const qint64 m = monthIndex - floorDiv(monthIndex, 12) * 12 + 1;
    const qint64 days = daysFromCivil(y, m, 1) + (day - 1);
    return ((days * 24 + hour) * 60 + minute) * 60000 + second * 1000;
}

std::optional<qint64> parseIso8601Ms(const QString& text)
{
    QRegularExpressionMatch match = isoExtendedPattern().match(text);
    if (!match.hasMatch())
        match = isoBasicPattern().match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const int year = match.captured(1).toInt();
    const int month = match.captured(2).toInt();
    const int day = match.captured(3).toInt();
    const int hour = match.captured(4).isEmpty() ? 0 : match.captured(4).toInt();
    const int minute = match.captured(5).isEmpty() ? 0 : match.captured(5).toInt();
    const int second = match.captured(6).isEmpty() ? 0 : match.captured(6).toInt();
    const QString fraction = match.captured(7);
    // Pads or cuts the fraction to three digits without rounding: "5" gives 500 and "1239" gives
    // 123.
    const qint64 fractionMs = fraction.isEmpty() ? 0 : (fraction + QStringLiteral("00")).left(3).toLongLong();
    // The month is tested before QDate uses it. Hour 24 and second 60 are let through and carry
    // into the next day or minute. QDate has no year 0, so daysInMonth is 0 there and the text is
    // rejected.
    if (month < 1 || month > 12 || day < 1 || day > QDate(year, month, 1).daysInMonth() || hour > 24 || minute > 59
        || second > 60)
        return std::nullopt;
    const QString zone = match.captured(8);
    const qint64 fieldsMs = utcFieldsToMs(year, month, day, hour, minute, second) + fractionMs;
    if (zone.isEmpty()) {
        // Local time: the offset of the local zone at that wall time.
        const QDateTime local(QDate(year, month, day), QTime(0, 0), Qt::LocalTime);
        if (!local.isValid())
            return std::nullopt;
        // QTime cannot hold hour 24 or second 60, so Qt converts local midnight and the time of
        // day is added as plain milliseconds.
        const qint64 midnightUtc = utcFieldsToMs(year, month, day, 0, 0, 0);
        return local.toMSecsSinceEpoch() + (fieldsMs - midnightUtc);
    }
    if (zone.compare(QLatin1String("Z"), Qt::CaseInsensitive) == 0)
        return fieldsMs;
    // Without the colon, "+08:00" and "+0800" read alike: 8 * 60 + 0 = 480 minutes. A zone ahead
    // of UTC is subtracted, so 08:00+08:00 becomes 00:00 UTC.
    const QString digits = zone.mid(1).remove(QLatin1Char(':'));
    const qint64 offsetMinutes =
        digits.left(2).toLongLong() * 60 + (digits.size() > 2 ? digits.mid(2).toLongLong() : 0);
    return fieldsMs - (zone.startsWith(QLatin1Char('-')) ? -offsetMinutes : offsetMinutes) * 60000;
}

std::optional<qint64> parseHttpDateHeaderMs(const std::optional<QString>& value)
{
    if (!value)
        return std::nullopt;
    const QString text = value->trimmed();
    if (text.isEmpty())
        return std::nullopt;
    std::optional<qint64> ms = parseIso8601Ms(text);
    if (!ms) {
        const QRegularExpressionMatch match = rfc1123Pattern().match(text);
        if (!match.hasMatch())
            return std::nullopt;
        const int month = monthFromShortName(match.captured(2));
        if (month < 1)
            return std::nullopt;
        // These fields get no range check, so a day past the month's end carries into the next
        // month.
        ms = utcFieldsToMs(match.captured(3).toLongLong(), month, match.captured(1).toLongLong(),
                           match.captured(4).toLongLong(), match.captured(5).toLongLong(),
                           match.captured(6).toLongLong());
    }
    if (*ms <= 0)
        return std::nullopt;
    return ms;
}

std::optional<qint64> parseHttpRetryAfterMs(const std::optional<QString>& value, qint64 nowMs)
{
    if (!value)
        return std::nullopt;
    const QString text = value->trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // Plain integers must be tested before dates: "20240101" would also match the basic ISO form,
    // but here it is a count of seconds.
    static const QRegularExpression integer(QStringLiteral("^[+-]?\\d+$"));
    if (integer.match(text).hasMatch()) {
        bool ok = false;
        const qint64 seconds = text.toLongLong(&ok);
        if (!ok) // beyond 64 bits: a huge positive or negative count
            return text.startsWith(QLatin1Char('-')) ? 1000 : kDayMs;
        if (seconds < 1)
            return 1000;
        // Comparing in seconds before multiplying keeps a huge count from overflowing; 86400 is
        // the largest count that is multiplied.
        return seconds > kDayMs / 1000 ? kDayMs : seconds * 1000;
    }
    const std::optional<qint64> date = parseHttpDateHeaderMs(text);
    if (!date)
        return std::nullopt;
    return clampDelay(*date - nowMs);
}

// ---- automatic cloud sync ----

bool isCloudTriggerEnabled(const CloudSyncSettings& settings, AutoTriggerSource source)
{
    if (settings.backend() == CloudBackendType::none)
        return false;
    switch (source) {
    case AutoTriggerSource::startup:
    case AutoTriggerSource::windowFocus: return settings.syncOnStartup();
    case AutoTriggerSource::idleAfterChange: return settings.syncOnIdle();
    case AutoTriggerSource::schedule: return settings.syncOnSchedule();
    case AutoTriggerSource::exit: return settings.syncOnExit();
    }
    // Reached just for a value outside the cases above.
    return false;
}

bool shouldRunCloudAutoSyncForTrigger(bool backendConfigured, std::optional<qint64> lastScheduleCheckAtMs, qint64 nowMs,
                                      const CloudSyncSettings& settings, AutoTriggerSource source)
{
    if (!backendConfigured || !isCloudTriggerEnabled(settings, source))
        return false;
    // An unknown last check counts as due. With a 60-minute interval, 3599999 ms after the last
    // check is too early and 3600000 ms is due. If the clock is set back, the difference turns
    // negative and the schedule holds until the time catches up.
    if (source == AutoTriggerSource::schedule && lastScheduleCheckAtMs
        && nowMs - *lastScheduleCheckAtMs < settings.scheduleIntervalMinutes() * 60000)
        return false;
    return true;
}

namespace {

// The waiting state of a transient failure: the doubled base delay (capped)
// with its jitter, or the server's retry-after when that is longer.
SyncBackoffState transientBackoff(const QString& message, int jitterPermille, qint64 nowMs,
                                  const SyncBackoffState& previous, std::optional<qint64> retryAfterMs)
{
    const qint64 n = previous.consecutiveFailures;
    // The exponent is bounded so the shift cannot overflow; 30000 << 7 is already above the
    // one-hour cap.
    const qint64 e = std::min<qint64>(std::max<qint64>(n, 0), 10);
    const qint64 base = std::min<qint64>(kBackoffBaseDelayMs << e, kBackoffMaxDelayMs);
    const qint64 j = std::clamp(jitterPermille, 0, kBackoffMaxJitterPermille);
    // Jitter comes after the cap, so the delay can reach 4320000 ms. With two earlier failures and
    // jitter 100: base 120000, plus 12000, gives 132000 ms.
    qint64 delay = base + (base * j) / 1000;
    if (retryAfterMs && *retryAfterMs > delay)
        delay = *retryAfterMs;
    // A transient failure clears the count of auth failures, so a later 403 is a first one again.
    return SyncBackoffState{n + 1, 0, nowMs + delay, false, message};
}

} // namespace

SyncBackoffState evaluateSyncFailureBackoff(const Failure& failure, int jitterPermille, qint64 nowMs,
                                            const SyncBackoffState& previous, std::optional<qint64> retryAfterMs)
{
    const QString& m = failure.message();
    const QString lower = m.toLower();
    // This test must stay ahead of the switch: a skewed clock reported under authRequired would
    // otherwise count as an auth failure and could pause the sync.
    if (lower.contains(QLatin1String("requesttimetooskewed")) || m.contains(QStringLiteral("时钟偏差"))
        || lower.contains(QLatin1String("clock skew")))
        return transientBackoff(m, jitterPermille, nowMs, previous, retryAfterMs);
    switch (failure.code()) {
    case FailureCode::authRequired: {
        // A message without "403" counts as a plain refusal too, so the benefit of the doubt is
        // limited to a bare 403.
        const bool plainlyRefused = m.contains(QLatin1String("401"))
            || lower.contains(QLatin1String("invalidaccesskeyid"))
            || lower.contains(QLatin1String("signaturedoesnotmatch")) || !m.contains(QLatin1String("403"));
        const qint64 authFailures = previous.authFailures + 1;
        // Pausing sets no retry time and leaves consecutiveFailures as it was; blocksAt then holds
        // on the pause flag alone.
        if (plainlyRefused || authFailures >= 2)
            return SyncBackoffState{previous.consecutiveFailures, authFailures, std::nullopt, true, m};
        const qint64 wait = std::max<qint64>(retryAfterMs.value_or(kBackoffBaseDelayMs), kBackoffBaseDelayMs);
        // The wait raises both counters: a second 403 in a row pauses, and a transient failure
        // next starts from a longer delay.
        return SyncBackoffState{previous.consecutiveFailures + 1, authFailures, nowMs + wait, false, m};
    }
    case FailureCode::remoteUnavailable:
    case FailureCode::storageUnavailable: return transientBackoff(m, jitterPermille, nowMs, previous, retryAfterMs);
    default: return previous;
    }
}

QString overwrittenPullMessage(const QString& deviceName)
{
    // A name of blanks counts as no name.
    const QString device = deviceName.trimmed().isEmpty()
        ? QStringLiteral("另一台设备")
        : QStringLiteral("设备「") + deviceName.trimmed() + QStringLiteral("」");
    return QStringLiteral("云端数据已被") + device + QStringLiteral("以其本机数据覆盖，本机已改为该版本");
}

} // namespace zm::sync
