// Calendar dates and the periodic-rule rules: the text formats kept in a
// rule row (date tokens, end value, tag list, side data) and the pure
// schedule rules over them (next due date, end of rule, catch-up plan,
// fast-forward, record time, summaries). Nothing here reads a clock or the
// database; callers pass today and now.
#pragma once

#include "core/failure.h"
#include "domain/periodic/periodic_codes.h"

#include <QDate>
#include <QHashFunctions>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace zm::periodic {

// A date without time of day or zone: year, month (1..12), day (1..31).
// The constructor keeps the numbers as given; every operation that builds a
// date from arithmetic yields a normalised one.
class CalendarDate {
public:
    CalendarDate(int year, int month, int day) : m_year(year), m_month(month), m_day(day) {}

    // The local calendar date on which the instant falls.
    static CalendarDate fromEpochMs(qint64 ms);
    // The year, month and day of a date-time in its own time spec.
    static CalendarDate fromDateTime(const QDateTime& dateTime);
    static CalendarDate fromQDate(QDate date) { return {date.year(), date.month(), date.day()}; }

    int year() const noexcept { return m_year; }
    int month() const noexcept { return m_month; }
    int day() const noexcept { return m_day; }

    // The normalised QDate (day 0 is the last day of the month before, ...).
    QDate toQDate() const;
    // Epoch ms of local midnight at the start of this date (the first instant
    // of the day where midnight does not exist).
    qint64 startOfDayMs() const;
    // 1 (Monday) .. 7 (Sunday).
    int weekday() const;
    // The date `n` calendar days later (earlier when negative); never a
    // multiple of 24 hours, so daylight saving cannot move it.
    CalendarDate plusDays(qint64 n) const;

    int compareTo(const CalendarDate& other) const noexcept;
    bool isBefore(const CalendarDate& other) const noexcept { return compareTo(other) < 0; }
    bool isAfter(const CalendarDate& other) const noexcept { return compareTo(other) > 0; }
    bool isAtOrBefore(const CalendarDate& other) const noexcept { return compareTo(other) <= 0; }
    bool operator==(const CalendarDate& other) const noexcept
    {
        return m_year == other.m_year && m_month == other.m_month && m_day == other.m_day;
    }
    bool operator<(const CalendarDate& other) const noexcept { return compareTo(other) < 0; }

    // "YYYY-MM-DD", the year padded to at least four digits.
    QString formatIso() const;
    QString toString() const { return formatIso(); }

private:
    int m_year;
    int m_month;
    int m_day;
};

size_t qHash(const CalendarDate& date, size_t seed = 0) noexcept;

// The scheduling view of a rule row; immutable.
struct PeriodScheduleSpec {
    int periodType = 0;
    QString periodTypeDate;
    int frequency = 1;
    qint64 periodStartDate = 0;
    qint64 periodEndDate = -1;
    qint64 lastAddDateMs = -1;
    int periodAddTimes = 0;
    int state = 0;

    PeriodScheduleSpec copyWith(std::optional<qint64> lastAddDateMs, std::optional<int> periodAddTimes,
                                std::optional<int> state) const;
    bool operator==(const PeriodScheduleSpec&) const = default;
};

// The eight scheduling columns of a periodic-rule row.
template <typename Row>
PeriodScheduleSpec scheduleSpecOf(const Row& row)
{
    PeriodScheduleSpec spec;
    spec.periodType = static_cast<int>(row.periodType);
    spec.periodTypeDate = row.periodTypeDate;
    spec.frequency = static_cast<int>(row.frequency);
    spec.periodStartDate = row.periodStartDate;
    spec.periodEndDate = row.periodEndDate;
    spec.lastAddDateMs = row.lastAddDate;
    spec.periodAddTimes = static_cast<int>(row.periodAddTimes);
    spec.state = static_cast<int>(row.state);
    return spec;
}

// The result of planning one rule: due dates to generate (ascending), the new
// last add date (ms), the new occurrence count and the new state.
struct RuleCatchUpPlan {
    std::vector<CalendarDate> dueDates;
    qint64 lastAddDateMs = -1;
    int periodAddTimes = 0;
    int state = 0;
};

// The side data of a rule (`exi`): keeps the whole JSON object, so keys it
// does not know survive every read and rewrite.
class PeriodExtra {
public:
    PeriodExtra() = default;

    // Null or blank gives an empty object; text that is not a JSON object
    // fails with corruptData "周期记账附加信息格式损坏".
    static PeriodExtra parse(const std::optional<QString>& text);

    // "fee_from": true for the integer 1 or the boolean true.
    bool feeFromTarget() const;
    void setFeeFromTarget(bool value);
    // Removes "fee_from" (a rule that is no longer a transfer).
    void clearFeeFromTarget();
    // "rt" re-formatted as HH:mm when it is a text parseHourMinute accepts.
    std::optional<QString> recordTime() const;
    // Null or blank removes "rt"; an unreadable time fails with validation
    // "记账时间格式须为 HH:mm".
    void setRecordTime(const std::optional<QString>& value);
    // "rte": true only for the boolean true.
    bool recordTimeEnabled() const;
    void setRecordTimeEnabled(bool value);

    // The whole object as compact JSON text, or none when it is empty.
    std::optional<QString> encode() const;
    const nlohmann::ordered_json& json() const noexcept { return m_json; }

private:
    nlohmann::ordered_json m_json = nlohmann::ordered_json::object();
};

// The frequency within the type's bounds (at least 1; daily at most 100,
// weekly 3, monthly 10, yearly unbounded). Another type fails with validation
// "未知的周期类型 " + type.
int clampFrequency(int periodType, int frequency);

// Days of (year, month) in the local calendar; February follows leap years.
int daysInMonth(int year, int month);

// The normalised token list of a period type (see the rule format). Lenient
// reading drops bad tokens; `strict` fails with the validation messages of
// the format. A type outside 0..3 fails with "未知的周期类型 " + type.
QStringList normalizePeriodTypeDates(int periodType, const QStringList& tokens, bool strict = false);
// "MM-DD" of a yearly token (2-29 allowed), or none.
std::optional<QString> tryNormalizeYearlyToken(const QString& token);
// The token column read leniently: bad JSON or a non-list gives no tokens.
QStringList parsePeriodTypeDateJson(int periodType, const QString& text);
// The strictly normalised tokens as a JSON array of strings.
QString encodePeriodTypeDateJson(int periodType, const QStringList& tokens);

// never for -1, count for 1..366, date above 366; anything else fails with
// validation "周期结束条件无效".
PeriodEndMode classifyPeriodEndDate(qint64 value);

// The next due date of a rule, or none when it has no selectable dates. The
// end value is not looked at here.
std::optional<CalendarDate> computeNextDueDate(const PeriodScheduleSpec& spec);
// Whether no further occurrence may be generated (state not consulted).
bool shouldRuleEnd(const PeriodScheduleSpec& spec);
// The due dates up to and including today (at most 5000 per call).
RuleCatchUpPlan computeCatchUpPlan(const PeriodScheduleSpec& spec, const CalendarDate& today);
// Skips the dates missed before today without counting them (resume).
PeriodScheduleSpec fastForwardMissedDates(const PeriodScheduleSpec& spec, const CalendarDate& today);

// (hour, minute) of "H:M" texts (one or two digits each, hour 0..23, minute
// 0..59, surrounding blanks allowed), or none.
std::optional<std::pair<int, int>> parseHourMinute(const std::optional<QString>& text);
// "HH:mm", both left-padded to two digits.
QString formatHourMinute(int hour, int minute);
// The record time (ms) of an occurrence on `dueDate`: the fixed time when
// enabled and readable; else now when the date is today, else 12:00 local.
qint64 computePeriodicRecordTime(const CalendarDate& dueDate, const PeriodExtra& extra,
                                 const std::optional<QString>& fallbackTime, qint64 nowMs);

// Tag tokens: split at ",", trimmed, empty and repeated tokens dropped (first
// kept). Encoding joins them with "," and gives none when nothing is left.
QStringList parsePeriodTagTokens(const std::optional<QString>& text);
std::optional<QString> encodePeriodTagTokens(const QStringList& tokens);

// "每 2 周 周一、周五" and similar one-line summaries.
QString formatPeriodCycleSummary(int frequency, int periodType, const QString& tokenJson);
// "永不结束", "共 n 次" or "截止 YYYY-MM-DD".
QString formatPeriodEndSummary(qint64 value);

} // namespace zm::periodic

template <>
struct std::hash<zm::periodic::CalendarDate> {
    size_t operator()(const zm::periodic::CalendarDate& d) const noexcept { return zm::periodic::qHash(d); }
};
