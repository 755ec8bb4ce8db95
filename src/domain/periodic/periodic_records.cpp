/*
 * Turns the stored text and numbers of a periodic rule into calendar dates and back, and works out
 * when the rule is next due, when it ends and which occurrences have been missed. Token columns
 * pass through normalizePeriodTypeDates, which the schedule code relies on for sorted, in-range
 * tokens. computeNextDueDate takes a single step from the last added date; shouldRuleEnd,
 * computeCatchUpPlan and fastForwardMissedDates build on it by feeding each result back in as the
 * new last added date. Specs are passed by const reference and advanced as copies, so callers must
 * store the returned values themselves.
 */
#include "domain/periodic/periodic_records.h"

#include "core/decimal.h"
#include "core/local_zone.h"
#include "domain/ledger/billing_period.h"
#include "core/json_text.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSet>
#include <QTime>

#include <algorithm>
#include <set>

namespace zm::periodic {

namespace {

// Bounds the planning loops. For a daily rule of frequency 1 it covers more than 13 years of
// occurrences in one call.
constexpr int kMaxPlanSteps = 5000;

Failure validation(const QString& message) { return Failure(FailureCode::validation, message); }

Failure unknownType(int periodType)
{
    return validation(QStringLiteral("未知的周期类型 ") + QString::number(periodType));
}

// A decimal integer with optional blanks around and an optional sign.
std::optional<qint64> parseIntToken(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    int i = 0;
    bool negative = false;
    // Only one leading sign is consumed; a second one reaches the digit test below and rejects the
    // token.
    if (t[0] == QLatin1Char('+') || t[0] == QLatin1Char('-')) {
        negative = t[0] == QLatin1Char('-');
        i = 1;
    }
    if (i >= t.size())
        return std::nullopt;
    qint64 value = 0;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        // Checks before multiplying, so that value * 10 + 9 still fits in qint64. Digits that
        // would overflow give none instead of wrapping round to a plausible day number.
        if (value > (std::numeric_limits<qint64>::max() - 9) / 10)
            return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
    }
    return negative ? -value : value;
}

// Epoch ms of the local wall-clock time on a date; a time inside a skipped
// hour is moved forward by the gap, as the local clock would read it.
qint64 localWallClockMs(QDate date, QTime time)
{
    // An empty result means the wall-clock time has no instant on that date. The fallback then
    // asks for a time 3600 seconds later, e.g. 03:30 for 02:30.
    if (const auto instant = localZoneInstantOf(date, time))
        return *instant;
    return QDateTime(date, time.addSecs(3600), Qt::LocalTime).toMSecsSinceEpoch();
}

// Callers run this before they switch on the type, so their default branch can stand for type 3
// alone.
void checkType(int periodType)
{
    if (periodType < 0 || periodType > 3)
        throw unknownType(periodType);
}

// The days of one concrete month that the tokens select, ascending and without repeats. Days past
// the month's end fall back to its last day: "30", "31" and "-12" all give 28 in February 2023,
// and the set merges them into one occurrence. There is no lower bound here, so the tokens must
// already be normalised.
std::vector<int> monthDays(const QStringList& tokens, int year, int month)
{
    const int n = daysInMonth(year, month);
    std::set<int> days;
    for (const QString& token : tokens) {
        // Must come before the integer parse, which would accept "-12" as the number -12 and
        // insert it as a day.
        if (token == QLatin1String("-12")) {
            days.insert(n);
        } else if (const auto v = parseIntToken(token)) {
            days.insert(static_cast<int>(std::min<qint64>(*v, n)));
        }
    }
    return {days.begin(), days.end()};
}

// The yearly tokens placed in one concrete year, ascending through CalendarDate's operator<. A
// "02-29" token becomes 28 February in a common year, and merges with a "02-28" token if there is
// one.
std::vector<CalendarDate> yearDates(const QStringList& tokens, int year)
{
    std::set<CalendarDate> dates;
    for (const QString& token : tokens) {
        const QStringList parts = token.split(QLatin1Char('-'));
        if (parts.size() != 2)
            continue;
        const auto mm = parseIntToken(parts[0]);
        const auto dd = parseIntToken(parts[1]);
        if (!mm || !dd || *mm < 1 || *mm > 12)
            continue;
        const int m = static_cast<int>(*mm);
        dates.insert(CalendarDate(year, m, static_cast<int>(std::min<qint64>(*dd, daysInMonth(year, m)))));
    }
    return {dates.begin(), dates.end()};
}

} // namespace

// ---- CalendarDate --------------------------------------------------------

CalendarDate CalendarDate::fromEpochMs(qint64 ms) { return fromQDate(localZoneDateOf(ms)); }

CalendarDate CalendarDate::fromDateTime(const QDateTime& dateTime) { return fromQDate(dateTime.date()); }

// The stored numbers may be out of range, so they are normalised here; weekday, plusDays and
// startOfDayMs all go through this conversion.
QDate CalendarDate::toQDate() const { return ledger::normalizedDate(m_year, m_month, m_day); }

qint64 CalendarDate::startOfDayMs() const { return localZoneStartOfDayMs(toQDate()); }

int CalendarDate::weekday() const { return toQDate().dayOfWeek(); }

CalendarDate CalendarDate::plusDays(qint64 n) const { return fromQDate(toQDate().addDays(n)); }

// Compares the stored numbers as they are, year first. An unnormalised date such as 30 February is
// therefore not equal to the 1 March it would normalise to in a leap year.
int CalendarDate::compareTo(const CalendarDate& other) const noexcept
{
    if (m_year != other.m_year)
        return m_year < other.m_year ? -1 : 1;
    if (m_month != other.m_month)
        return m_month < other.m_month ? -1 : 1;
    if (m_day != other.m_day)
        return m_day < other.m_day ? -1 : 1;
    return 0;
}

QString CalendarDate::formatIso() const
{
    // The sign is kept outside the padding, so year -5 reads "-0005". Widening to qint64 first
    // lets the smallest int be negated without overflow.
    const QString y = m_year < 0
        ? QLatin1Char('-') + QString::number(-static_cast<qint64>(m_year)).rightJustified(4, QLatin1Char('0'))
        : QString::number(m_year).rightJustified(4, QLatin1Char('0'));
    return y + QLatin1Char('-') + QString::number(m_month).rightJustified(2, QLatin1Char('0')) + QLatin1Char('-')
        + QString::number(m_day).rightJustified(2, QLatin1Char('0'));
}

size_t qHash(const CalendarDate& date, size_t seed) noexcept
{
    // Uses the same three fields as operator==, so equal dates hash alike. A field added to one
    // must be added to the other.
    return qHashMulti(seed, date.year(), date.month(), date.day());
}

// ---- PeriodScheduleSpec --------------------------------------------------

PeriodScheduleSpec PeriodScheduleSpec::copyWith(std::optional<qint64> lastAdd, std::optional<int> addTimes,
                                                std::optional<int> newState) const
{
    // None keeps the current value, and -1 is an ordinary value here: passing it as the last add
    // date resets the rule to "nothing added yet".
    PeriodScheduleSpec copy = *this;
    if (lastAdd)
        copy.lastAddDateMs = *lastAdd;
    if (addTimes)
        copy.periodAddTimes = *addTimes;
    if (newState)
        copy.state = *newState;
    return copy;
}

// ---- PeriodExtra ---------------------------------------------------------

PeriodExtra PeriodExtra::parse(const std::optional<QString>& text)
{
    PeriodExtra extra;
    if (!text || text->trimmed().isEmpty())
        return extra;
    // The byte array has to stay alive while parsing, because the parser is given raw pointers
    // into it.
    const QByteArray utf8 = text->toUtf8();
    auto json = jsontext::parseOrDiscarded(utf8.constData(), utf8.constData() + utf8.size());
    // Damaged side data is an error instead of an empty object; otherwise the next encode would
    // overwrite keys that could not be read.
    if (json.is_discarded() || !json.is_object())
        throw Failure(FailureCode::corruptData, QStringLiteral("周期记账附加信息格式损坏"));
    extra.m_json = std::move(json);
    return extra;
}

bool PeriodExtra::feeFromTarget() const
{
    // Both the boolean and the integer form are read, while setFeeFromTarget writes the integer.
    // Other types, including text and 1.0, count as false.
    const auto it = m_json.find("fee_from");
    if (it == m_json.end())
        return false;
    if (it->is_boolean())
        return it->get<bool>();
    if (it->is_number_integer())
        return it->get<qint64>() == 1;
    return false;
}

// False is stored as 0 and the key stays, so the object is not empty afterwards;
// clearFeeFromTarget is what removes it.
void PeriodExtra::setFeeFromTarget(bool value) { m_json["fee_from"] = value ? 1 : 0; }

void PeriodExtra::clearFeeFromTarget() { m_json.erase("fee_from"); }

std::optional<QString> PeriodExtra::recordTime() const
{
    // Reading is tolerant where setRecordTime is strict: a value of the wrong type or an
    // impossible time such as "25:00" gives none and stays in the object untouched.
    const auto it = m_json.find("rt");
    if (it == m_json.end() || !it->is_string())
        return std::nullopt;
    const auto hm = parseHourMinute(QString::fromStdString(it->get<std::string>()));
    if (!hm)
        return std::nullopt;
    return formatHourMinute(hm->first, hm->second);
}

void PeriodExtra::setRecordTime(const std::optional<QString>& value)
{
    if (!value || value->trimmed().isEmpty()) {
        m_json.erase("rt");
        return;
    }
    // Stores the padded form, so "7:5" is written as "07:05".
    const auto hm = parseHourMinute(value);
    if (!hm)
        throw validation(QStringLiteral("记账时间格式须为 HH:mm"));
    m_json["rt"] = formatHourMinute(hm->first, hm->second).toStdString();
}

bool PeriodExtra::recordTimeEnabled() const
{
    // Unlike "fee_from", an integer 1 does not count as true here.
    const auto it = m_json.find("rte");
    return it != m_json.end() && it->is_boolean() && it->get<bool>();
}

void PeriodExtra::setRecordTimeEnabled(bool value) { m_json["rte"] = value; }

std::optional<QString> PeriodExtra::encode() const
{
    // An object without keys is encoded as none, which parse reads back as an empty object.
    if (m_json.empty())
        return std::nullopt;
    return QString::fromStdString(jsontext::dumpText(m_json));
}

// ---- tokens ---------------------------------------------------------------

int clampFrequency(int periodType, int frequency)
{
    checkType(periodType);
    // Zero and negative frequencies become 1. Without this lower bound a daily step of 0 days
    // would keep returning the same date and fill a plan with copies of it.
    const int f = std::max(frequency, 1);
    switch (periodType) {
    case 0: return std::min(f, 100);
    case 1: return std::min(f, 3);
    case 2: return std::min(f, 10);
    default: return f;
    }
}

// Day 0 of the following month is the last day of this one. For December the month passed is 13,
// which the normalisation carries into the next year.
int daysInMonth(int year, int month) { return ledger::normalizedDate(year, month + 1, 0).day(); }

std::optional<QString> tryNormalizeYearlyToken(const QString& token)
{
    // A token with a signed part, such as "-2-9", splits into three pieces and is refused.
    const QStringList parts = token.trimmed().split(QLatin1Char('-'));
    if (parts.size() != 2)
        return std::nullopt;
    const auto mm = parseIntToken(parts[0]);
    const auto dd = parseIntToken(parts[1]);
    if (!mm || !dd || *mm < 1 || *mm > 12)
        return std::nullopt;
    // 2024 is a leap year, so 29 February is accepted as a yearly date; yearDates later fits it to
    // the year in question. Days such as 30 February or 31 April are refused here, not clamped.
    if (*dd < 1 || *dd > daysInMonth(2024, static_cast<int>(*mm)))
        return std::nullopt;
    return QString::number(*mm).rightJustified(2, QLatin1Char('0')) + QLatin1Char('-')
        + QString::number(*dd).rightJustified(2, QLatin1Char('0'));
}

// The sets below drop repeats and put the result in ascending order. computeNextDueDate depends on
// that order when it takes the first weekday that qualifies, or the front one for a later week.
// Normalising an already normalised list changes nothing.
QStringList normalizePeriodTypeDates(int periodType, const QStringList& tokens, bool strict)
{
    checkType(periodType);
    QStringList result;
    switch (periodType) {
    case 0: return result;
    case 1: {
        std::set<int> days;
        for (const QString& token : tokens) {
            const auto v = parseIntToken(token);
            if (v && *v >= 1 && *v <= 7)
                days.insert(static_cast<int>(*v));
            else if (strict)
                throw validation(QStringLiteral("每周日期须在周一至周日之间"));
        }
        for (int d : days)
            result << QString::number(d);
        if (strict && result.isEmpty())
            throw validation(QStringLiteral("请至少选择一个星期几"));
        return result;
    }
    case 2: {
        std::set<int> days;
        bool monthEnd = false;
        for (const QString& token : tokens) {
            // Month end is tracked apart from the numbered days, since -12 would fail the 1..31
            // test. It is appended after them, so "-12", "15", "3" come out as "3", "15", "-12".
            if (token.trimmed() == QLatin1String("-12")) {
                monthEnd = true;
                continue;
            }
            const auto v = parseIntToken(token);
            if (v && *v >= 1 && *v <= 31)
                days.insert(static_cast<int>(*v));
            else if (strict)
                throw validation(QStringLiteral("每月日期须为 1–31 日或月末"));
        }
        for (int d : days)
            result << QString::number(d);
        if (monthEnd)
            result << QStringLiteral("-12");
        if (strict && result.isEmpty())
            throw validation(QStringLiteral("请至少选择一个每月记账日"));
        return result;
    }
    default: {
        // Sorting as text matches calendar order because both parts are padded to two digits:
        // "02-09" comes before "10-01".
        std::set<QString> seen;
        for (const QString& token : tokens) {
            const auto t = tryNormalizeYearlyToken(token);
            if (t)
                seen.insert(*t);
            else if (strict)
                throw validation(QStringLiteral("每年日期格式无效: ") + token);
        }
        for (const QString& t : seen)
            result << t;
        if (strict && result.isEmpty())
            throw validation(QStringLiteral("请至少选择一个每年记账月日"));
        return result;
    }
    }
}

QStringList parsePeriodTypeDateJson(int periodType, const QString& text)
{
    checkType(periodType);
    if (periodType == 0 || text.trimmed().isEmpty())
        return {};
    const QByteArray utf8 = text.toUtf8();
    const auto json = jsontext::parseOrDiscarded(utf8.constData(), utf8.constData() + utf8.size());
    if (json.is_discarded() || !json.is_array())
        return {};
    QStringList tokens;
    for (const auto& element : json) {
        // Elements that are not strings are turned into text, so [1, 3] reads the same as ["1",
        // "3"]. A null becomes an empty token, which the lenient pass drops.
        if (element.is_null())
            tokens << QString();
        else if (element.is_string())
            tokens << QString::fromStdString(element.get<std::string>());
        else
            tokens << QString::fromStdString(jsontext::dumpText(element));
    }
    return normalizePeriodTypeDates(periodType, tokens, false);
}

QString encodePeriodTypeDateJson(int periodType, const QStringList& tokens)
{
    // Throws on the first bad token or on an empty selection, so a weekly, monthly or yearly rule
    // cannot be written without a date. A daily rule ignores its tokens and gives an empty array.
    const QStringList normalized = normalizePeriodTypeDates(periodType, tokens, true);
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const QString& t : normalized)
        array.push_back(t.toStdString());
    return QString::fromStdString(jsontext::dumpText(array));
}

// ---- schedule -------------------------------------------------------------

PeriodEndMode classifyPeriodEndDate(qint64 value)
{
    // One number carries three meanings, split by range: 12 is twelve occurrences, 367 and above
    // is an instant in ms. Zero and values below -1 fit none of them and throw.
    if (value == -1)
        return PeriodEndMode::never;
    if (value >= 1 && value <= 366)
        return PeriodEndMode::count;
    if (value > 366)
        return PeriodEndMode::date;
    throw validation(QStringLiteral("周期结束条件无效"));
}

// Searches the base date's own week, month or year for the next selected day, and only when none
// is left jumps ahead by the frequency. The frequency thus counts whole periods between groups of
// dates, not the distance between two dates.
std::optional<CalendarDate> computeNextDueDate(const PeriodScheduleSpec& spec)
{
    const int f = clampFrequency(spec.periodType, spec.frequency);
    const bool first = spec.lastAddDateMs == -1;
    const CalendarDate base = CalendarDate::fromEpochMs(first ? spec.periodStartDate : spec.lastAddDateMs);
    // Before anything was added, the start date itself may be due, so the comparison is inclusive.
    // Afterwards it must be strict, or the date just added would come up again.
    const auto eligible = [first](int candidate, int reference) {
        return first ? candidate >= reference : candidate > reference;
    };

    switch (spec.periodType) {
    case 0: return first ? base : base.plusDays(f);
    case 1: {
        const QStringList tokens = parsePeriodTypeDateJson(1, spec.periodTypeDate);
        if (tokens.isEmpty())
            return std::nullopt;
        std::vector<int> days;
        for (const QString& t : tokens)
            days.push_back(t.toInt());
        const int w = base.weekday();
        for (int d : days) {
            if (eligible(d, w))
                return base.plusDays(d - w);
        }
        // Back to Monday of the base week, forward f weeks, then to the first selected weekday.
        // With days 1 and 5, f = 2 and a last add on a Friday, this is -4, then +14 + 1 - 1 days:
        // the Monday ten days later.
        return base.plusDays(1 - w).plusDays(static_cast<qint64>(f) * 7 + days.front() - 1);
    }
    case 2: {
        const QStringList tokens = parsePeriodTypeDateJson(2, spec.periodTypeDate);
        if (tokens.isEmpty())
            return std::nullopt;
        // Days are worked out afresh from the tokens for each month, so a short month does not
        // shift later ones: token "31" gives 31 January, 29 February 2024, then 31 March.
        for (int d : monthDays(tokens, base.year(), base.month())) {
            if (eligible(d, base.day()))
                return CalendarDate(base.year(), base.month(), d);
        }
        // Counts months from year 0 so that the frequency can cross a year end. December 2024 with
        // f = 1 gives 24288 + 11 + 1 = 24300, which divides into year 2025 with remainder 0, so
        // month 1.
        const qint64 total = static_cast<qint64>(base.year()) * 12 + (base.month() - 1) + f;
        const int y = static_cast<int>(floorDiv(total, 12));
        const int m = static_cast<int>(total - static_cast<qint64>(y) * 12) + 1;
        // front() needs at least one day; the tokens were checked to be non-empty, and each
        // normalised token yields a day.
        return CalendarDate(y, m, monthDays(tokens, y, m).front());
    }
    default: {
        const QStringList tokens = parsePeriodTypeDateJson(3, spec.periodTypeDate);
        if (tokens.isEmpty())
            return std::nullopt;
        for (const CalendarDate& d : yearDates(tokens, base.year())) {
            if (first ? !d.isBefore(base) : d.isAfter(base))
                return d;
        }
        // With token "02-29", f = 1 and a last add on 29 February 2024, this gives 28 February
        // 2025.
        return yearDates(tokens, base.year() + f).front();
    }
    }
}

bool shouldRuleEnd(const PeriodScheduleSpec& spec)
{
    const PeriodEndMode mode = classifyPeriodEndDate(spec.periodEndDate);
    // Checked before the next date is looked for, since a used-up count ends the rule whatever its
    // dates are.
    if (mode == PeriodEndMode::count && spec.periodAddTimes >= spec.periodEndDate)
        return true;
    const auto next = computeNextDueDate(spec);
    if (!next)
        return true;
    // Compares calendar dates, so an occurrence on the end date itself is still allowed, whatever
    // time of day the end value holds.
    if (mode == PeriodEndMode::date)
        return next->isAfter(CalendarDate::fromEpochMs(spec.periodEndDate));
    return false;
}

RuleCatchUpPlan computeCatchUpPlan(const PeriodScheduleSpec& spec, const CalendarDate& today)
{
    RuleCatchUpPlan plan;
    plan.lastAddDateMs = spec.lastAddDateMs;
    plan.periodAddTimes = spec.periodAddTimes;
    plan.state = spec.state;
    // A rule whose state is not 0 gets its own values back with no due dates, and its end value is
    // not even validated.
    if (spec.state != 0)
        return plan;

    const PeriodEndMode mode = classifyPeriodEndDate(spec.periodEndDate);
    const std::optional<CalendarDate> endDate =
        mode == PeriodEndMode::date ? std::optional(CalendarDate::fromEpochMs(spec.periodEndDate)) : std::nullopt;
    PeriodScheduleSpec current = spec;
    // When the step limit stops the loop, the plan still holds the progress made, so another call
    // with the stored results carries on from the last date.
    for (int step = 0; step < kMaxPlanSteps; ++step) {
        const auto due = computeNextDueDate(current);
        if (!due || due->isAfter(today))
            break;
        if (endDate && due->isAfter(*endDate))
            break;
        if (mode == PeriodEndMode::count && current.periodAddTimes >= current.periodEndDate)
            break;
        plan.dueDates.push_back(*due);
        // Each due date becomes the base of the next step. It is stored as the start of the local
        // day, which fromEpochMs turns back into the same date.
        current = current.copyWith(due->startOfDayMs(), current.periodAddTimes + 1, 0);
    }
    plan.lastAddDateMs = current.lastAddDateMs;
    plan.periodAddTimes = current.periodAddTimes;
    // Looks one occurrence ahead, so the rule closes together with its last record and not on a
    // later run. With an end count of 3 and 1 already added, a daily rule two or more days behind
    // plans two dates, reaches 3 and gets state 1.
    plan.state = shouldRuleEnd(current) ? 1 : 0;
    return plan;
}

PeriodScheduleSpec fastForwardMissedDates(const PeriodScheduleSpec& spec, const CalendarDate& today)
{
    // Starts from state 0 whatever the input state was; the rule is set to 1 again below if
    // nothing remains for it.
    PeriodScheduleSpec current = spec.copyWith(std::nullopt, std::nullopt, 0);
    const PeriodEndMode mode = classifyPeriodEndDate(current.periodEndDate);
    if (mode == PeriodEndMode::count && current.periodAddTimes >= current.periodEndDate)
        return current.copyWith(std::nullopt, std::nullopt, 1);
    const std::optional<CalendarDate> endDate =
        mode == PeriodEndMode::date ? std::optional(CalendarDate::fromEpochMs(current.periodEndDate)) : std::nullopt;
    for (int step = 0; step < kMaxPlanSteps; ++step) {
        const auto due = computeNextDueDate(current);
        if (!due || (endDate && due->isAfter(*endDate)))
            return current.copyWith(std::nullopt, std::nullopt, 1);
        // A date due today is not skipped, so a following catch-up can still generate it.
        if (!due->isBefore(today))
            break;
        // Moves only the last add date, so missed dates do not use up an end count. The rhythm is
        // kept: every 3 days, last added on the 1st and resumed on the 8th, the base moves to the
        // 4th and the 7th, and the 10th is next.
        current = current.copyWith(due->startOfDayMs(), std::nullopt, std::nullopt);
    }
    // After the break above, the due date is known to lie within the end, so this check can change
    // the state only when the loop ran out of steps.
    return shouldRuleEnd(current) ? current.copyWith(std::nullopt, std::nullopt, 1) : current;
}

// ---- times ----------------------------------------------------------------

std::optional<std::pair<int, int>> parseHourMinute(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    static const QRegularExpression pattern(QStringLiteral("^([0-9]{1,2}):([0-9]{1,2})\\z"));
    const auto match = pattern.match(text->trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const int hour = match.captured(1).toInt();
    const int minute = match.captured(2).toInt();
    // The pattern limits each part to two digits but still lets through values such as 24:00 or
    // 12:75, which are refused here.
    if (hour > 23 || minute > 59)
        return std::nullopt;
    return std::pair{hour, minute};
}

QString formatHourMinute(int hour, int minute)
{
    return QString::number(hour).rightJustified(2, QLatin1Char('0')) + QLatin1Char(':')
        + QString::number(minute).rightJustified(2, QLatin1Char('0'));
}

qint64 computePeriodicRecordTime(const CalendarDate& dueDate, const PeriodExtra& extra,
                                 const std::optional<QString>& fallbackTime, qint64 nowMs)
{
    if (extra.recordTimeEnabled()) {
        // The fallback is used only while the fixed time is enabled and the rule's own time is
        // missing or unreadable. If the fallback cannot be read either, control drops to the rules
        // below.
        const std::optional<QString> text = extra.recordTime() ? extra.recordTime() : fallbackTime;
        if (const auto hm = parseHourMinute(text))
            return localWallClockMs(dueDate.toQDate(), QTime(hm->first, hm->second));
    }
    // Today is judged by the local date of nowMs. Other days have no meaningful current time, so
    // they get noon.
    if (dueDate == CalendarDate::fromEpochMs(nowMs))
        return nowMs;
    return localWallClockMs(dueDate.toQDate(), QTime(12, 0));
}

// ---- tags and summaries ----------------------------------------------------

QStringList parsePeriodTagTokens(const std::optional<QString>& text)
{
    QStringList result;
    if (!text)
        return result;
    QSet<QString> seen;
    for (const QString& piece : text->split(QLatin1Char(','))) {
        const QString t = piece.trimmed();
        // Tokens are compared after trimming and with case kept, so "a, a,A" gives "a" and "A".
        // The separate set serves the lookup; the list keeps the order of first appearance.
        if (t.isEmpty() || seen.contains(t))
            continue;
        seen.insert(t);
        result << t;
    }
    return result;
}

std::optional<QString> encodePeriodTagTokens(const QStringList& tokens)
{
    QStringList kept;
    QSet<QString> seen;
    for (const QString& token : tokens) {
        const QString t = token.trimmed();
        if (t.isEmpty() || seen.contains(t))
            continue;
        seen.insert(t);
        kept << t;
    }
    // None instead of an empty string; parsePeriodTagTokens reads both as no tags.
    if (kept.isEmpty())
        return std::nullopt;
    return kept.join(QLatin1Char(','));
}

QString formatPeriodCycleSummary(int frequency, int periodType, const QString& tokenJson)
{
    // The summary shows the frequency the schedule really uses: a weekly rule stored with 5 is
    // shown as every 3 weeks. An unknown type throws here, before the switch.
    const int f = clampFrequency(periodType, frequency);
    const QStringList tokens = parsePeriodTypeDateJson(periodType, tokenJson);
    QString head;
    QStringList items;
    switch (periodType) {
    case 0:
        head = f == 1 ? QStringLiteral("每天") : QStringLiteral("每 ") + QString::number(f) + QStringLiteral(" 天");
        break;
    case 1: {
        head = f == 1 ? QStringLiteral("每周") : QStringLiteral("每 ") + QString::number(f) + QStringLiteral(" 周");
        static const char16_t* const names[] = {u"周一", u"周二", u"周三", u"周四", u"周五", u"周六", u"周日"};
        for (const QString& t : tokens) {
            // Normalised weekly tokens are 1..7, so d - 1 stays inside the seven names; the range
            // test guards the array should that ever change.
            const int d = t.toInt();
            items << (d >= 1 && d <= 7 ? QString::fromUtf16(names[d - 1]) : t);
        }
        break;
    }
    case 2:
        head = f == 1 ? QStringLiteral("每月") : QStringLiteral("每 ") + QString::number(f) + QStringLiteral(" 个月");
        for (const QString& t : tokens)
            items << (t == QLatin1String("-12") ? QStringLiteral("月末") : t + QStringLiteral("日"));
        break;
    default:
        head = f == 1 ? QStringLiteral("每年") : QStringLiteral("每 ") + QString::number(f) + QStringLiteral(" 年");
        items = tokens;
        break;
    }
    // Daily rules end up here, as do other types whose token column could not be read: the summary
    // is then the head alone.
    if (items.isEmpty())
        return head;
    return head + QLatin1Char(' ') + items.join(QStringLiteral("、"));
}

QString formatPeriodEndSummary(qint64 value)
{
    // An end value that fits no mode throws from the classification, so callers need a valid one
    // even for display.
    switch (classifyPeriodEndDate(value)) {
    case PeriodEndMode::never: return QStringLiteral("永不结束");
    case PeriodEndMode::count: return QStringLiteral("共 ") + QString::number(value) + QStringLiteral(" 次");
    case PeriodEndMode::date: break;
    }
    return QStringLiteral("截止 ") + CalendarDate::fromEpochMs(value).formatIso();
}

} // namespace zm::periodic
