/*
 * Turns stored or typed reminder values into checked ones and works out when a notification fires.
 * Times of day all pass through the ReminderTime constructor, which rejects out-of-range hours and
 * minutes, so code holding one can use it without checking again. Settings take two routes: parse
 * tolerates bad input and falls back to defaults, while validated throws on values outside the
 * allowed sets. Requests become host data through toMap, and their firing instants come from
 * effectiveFireAtEpochMs, which leans on computeNextReminderFireTime for daily ones. No state is
 * shared, but conversions between wall-clock time and epoch milliseconds depend on the system's
 * local time zone.
 */
#include "domain/reminder/reminder_rules.h"

#include <QHashFunctions>
#include <QTime>

#include <algorithm>
#include <cmath>

namespace zm::reminder {

namespace {

// Builds the failure without throwing it; each caller throws it, so all invalid times report the
// same code and text.
Failure invalidTime() { return Failure(FailureCode::validation, QStringLiteral("提醒时间无效")); }

QString pad2(int v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); }

// A settings integer: an integer as is, another number truncated toward zero,
// a decimal text (trimmed); none for anything else.
std::optional<qint64> readLenientInt(const nlohmann::json& value)
{
    // An unsigned value too large for qint64 saturates at the maximum instead of wrapping
    // negative, so a later range check still rejects it. JSON booleans are not numbers here and
    // end up as none.
    if (value.is_number_integer())
        return value.is_number_unsigned()
            ? (value.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())
                   ? std::optional<qint64>(std::numeric_limits<qint64>::max())
                   : std::optional<qint64>(static_cast<qint64>(value.get<std::uint64_t>())))
            : std::optional<qint64>(value.get<qint64>());
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // The limit lies below 2^63 (about 9.22e18), which keeps the cast below defined; NaN and
        // infinities are refused first. Truncation drops the fraction: 540.9 gives 540 and -0.5
        // gives 0.
        if (!std::isfinite(d) || std::fabs(d) > 9.0e18)
            return std::nullopt;
        return static_cast<qint64>(std::trunc(d));
    }
    if (value.is_string()) {
        bool ok = false;
        // Base 10 is fixed and the whole trimmed text must be an integer: " 540 " gives 540, while
        // "9.5" and "0x10" give none.
        const qlonglong v = QString::fromStdString(value.get<std::string>()).trimmed().toLongLong(&ok, 10);
        if (ok)
            return v;
    }
    return std::nullopt;
}

// Reads one switch, accepting a boolean or an integer, where any nonzero integer means on. A
// missing key, null, text or a fractional number such as 1.0 yields the fallback, so the text
// "false" does not turn a switch off.
bool readSwitch(const nlohmann::json& object, const char* key, bool fallback)
{
    const auto it = object.find(key);
    if (it == object.end())
        return fallback;
    if (it->is_boolean())
        return it->get<bool>();
    if (it->is_number_integer())
        return it->is_number_unsigned() ? it->get<std::uint64_t>() != 0 : it->get<qint64>() != 0;
    return fallback;
}

// Converts a local wall-clock time to epoch milliseconds. The hour and minute must already be in
// range, since QTime is built from them unchecked.
qint64 localMsOf(QDate date, int hour, int minute)
{
    QDateTime dt(date, QTime(hour, minute), Qt::LocalTime);
    // A wall-clock time skipped when clocks go forward may be reported as invalid; the time one
    // hour later is then used, for example 03:30 in place of 02:30.
    if (!dt.isValid())
        dt = QDateTime(date, QTime(hour, minute).addSecs(3600), Qt::LocalTime);
    return dt.toMSecsSinceEpoch();
}

} // namespace

// ---- ReminderTime ----------------------------------------------------------

ReminderTime::ReminderTime(int hour, int minute) : m_hour(hour), m_minute(minute)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59)
        throw invalidTime();
}

ReminderTime ReminderTime::fromMinuteOfDay(int value)
{
    if (value < 0 || value > 1439)
        throw invalidTime();
    // For example 545 gives 545 / 60 = 9 and 545 % 60 = 5, that is 09:05.
    return ReminderTime(value / 60, value % 60);
}

ReminderTime ReminderTime::normalizeStored(qint64 value)
{
    // This range decides how the number is read: 1439 is 23:59, but 1440 is already an instant
    // 1.44 seconds after the epoch, as are negative values before it. The result for an instant
    // depends on the local time zone, and its date and seconds are dropped.
    if (value >= 0 && value <= 1439)
        return fromMinuteOfDay(static_cast<int>(value));
    constexpr qint64 kMaxMs = 8640000000000000LL;
    if (value > kMaxMs || value < -kMaxMs)
        throw invalidTime();
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(value, Qt::LocalTime);
    if (!local.isValid())
        throw invalidTime();
    return ReminderTime(local.time().hour(), local.time().minute());
}

QString ReminderTime::hhmm() const { return pad2(m_hour) + QLatin1Char(':') + pad2(m_minute); }

QString ReminderTime::dailyLabel() const { return QStringLiteral("每天 ") + hhmm(); }

size_t qHash(const ReminderTime& time, size_t seed) noexcept { return qHashMulti(seed, time.hour(), time.minute()); }

// ---- ReminderItem -----------------------------------------------------------

QString normalizeReminderTip(const std::optional<QString>& tip) { return tip ? tip->trimmed() : QString(); }

QString effectiveReminderTip(const std::optional<QString>& tip)
{
    const QString t = normalizeReminderTip(tip);
    return t.isEmpty() ? QStringLiteral("是时候来记账啦！") : t;
}

ReminderItem ReminderItem::fromStored(qint64 id, qint64 reminderTime, const std::optional<QString>& reminderTip)
{
    return ReminderItem(id, ReminderTime::normalizeStored(reminderTime), normalizeReminderTip(reminderTip));
}

QString ReminderItem::notificationBody() const { return displayTime() + QStringLiteral(" · 点击记一笔"); }

size_t qHash(const ReminderItem& item, size_t seed) noexcept
{
    return qHashMulti(seed, item.id(), item.time(), item.tip());
}

// Takes the list by value, so the caller's order stays untouched. The id tie-break makes the order
// of equal times predictable, and the stable sort keeps entries equal in both as they came.
std::vector<ReminderItem> sortReminderItems(std::vector<ReminderItem> items)
{
    std::stable_sort(items.begin(), items.end(), [](const ReminderItem& a, const ReminderItem& b) {
        if (a.time().minuteOfDay() != b.time().minuteOfDay())
            return a.time().minuteOfDay() < b.time().minuteOfDay();
        return a.id() < b.id();
    });
    return items;
}

void validateNoDuplicateReminderTime(const std::vector<ReminderItem>& items, const ReminderTime& time,
                                     std::optional<qint64> excludingId)
{
    for (const ReminderItem& item : items) {
        // Skipping the excluded id lets an existing item be saved again with its own time; without
        // an excluded id every item is compared.
        if (excludingId && item.id() == *excludingId)
            continue;
        if (item.time().minuteOfDay() == time.minuteOfDay())
            throw Failure(FailureCode::validation, QStringLiteral("不能重复创建提醒时间"));
    }
}

// ---- DueReminderSettings ----------------------------------------------------

DueReminderSettings DueReminderSettings::parse(const std::optional<QString>& text)
{
    // Starts from the member defaults, which are returned as they are when the text is blank, is
    // not valid JSON or is not an object.
    DueReminderSettings s;
    if (!text || text->trimmed().isEmpty())
        return s;
    const QByteArray utf8 = text->toUtf8();
    // The last argument but one is the callback and the last turns exceptions off, so broken text
    // gives a discarded value instead of a throw. The byte array is held in a variable because the
    // parser reads through pointers into it.
    const auto json = nlohmann::json::parse(utf8.constData(), utf8.constData() + utf8.size(), nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return s;
    if (const auto it = json.find("remindMinuteOfDay"); it != json.end()) {
        const auto v = readLenientInt(*it);
        // A key that is present but unusable falls back to the same 540 as an absent one: 1440, -1
        // and null all give 540, and the other fields are still read.
        s.remindMinuteOfDay = v && *v >= 0 && *v <= 1439 ? static_cast<int>(*v) : 540;
    }
    if (const auto it = json.find("advanceDaysMode"); it != json.end()) {
        const auto v = readLenientInt(*it);
        s.advanceDaysMode = v && (*v == 0 || *v == 1 || *v == 3) ? static_cast<int>(*v) : 3;
    }
    s.creditRepayEnabled = readSwitch(json, "creditRepayEnabled", true);
    s.fixedDepositEnabled = readSwitch(json, "fixedDepositEnabled", true);
    s.debtDueEnabled = readSwitch(json, "debtDueEnabled", true);
    // The fallbacks in these four calls must match the member defaults in the header, or a missing
    // key would give a different result from a missing document.
    s.periodicEnabled = readSwitch(json, "periodicEnabled", false);
    return s;
}

// Checks values that may have bypassed parse, such as those set through copyWith, which does no
// checking itself. The first failing field decides the message.
DueReminderSettings DueReminderSettings::validated() const
{
    if (remindMinuteOfDay < 0 || remindMinuteOfDay > 1439)
        throw Failure(FailureCode::validation, QStringLiteral("到期提醒时间无效"));
    if (advanceDaysMode != 0 && advanceDaysMode != 1 && advanceDaysMode != 3)
        throw Failure(FailureCode::validation, QStringLiteral("提前提醒天数仅支持到期当天、提前 1 天或提前 3 天"));
    return *this;
}

// The ordered JSON type keeps insertion order, so these statements fix the order of keys in the
// stored text. The key names must stay the same as those parse looks up.
nlohmann::ordered_json DueReminderSettings::toJson() const
{
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["creditRepayEnabled"] = creditRepayEnabled;
    j["fixedDepositEnabled"] = fixedDepositEnabled;
    j["debtDueEnabled"] = debtDueEnabled;
    j["periodicEnabled"] = periodicEnabled;
    j["remindMinuteOfDay"] = remindMinuteOfDay;
    j["advanceDaysMode"] = advanceDaysMode;
    return j;
}

QString DueReminderSettings::encode() const { return QString::fromStdString(toJson().dump()); }

// Gives the days before the due date on which to remind, earliest reminder first. Mode 1 yields
// the day before and the due day itself; an unvalidated mode such as 2 is handled like 3.
std::vector<int> DueReminderSettings::advanceDayOffsets() const
{
    if (advanceDaysMode == 0)
        return {0};
    if (advanceDaysMode == 1)
        return {1, 0};
    return {3, 0};
}

ReminderTime DueReminderSettings::remindTime() const
{
    // Clamping keeps unvalidated settings from throwing here: 1500 becomes 1439, shown as 23:59.
    return ReminderTime::fromMinuteOfDay(std::clamp(remindMinuteOfDay, 0, 1439));
}

bool DueReminderSettings::hasAnyEnabled() const
{
    return creditRepayEnabled || fixedDepositEnabled || debtDueEnabled || periodicEnabled;
}

QString DueReminderSettings::scheduleSummaryLabel() const
{
    const QString head = advanceDaysMode == 0 ? QStringLiteral("当天")
        : advanceDaysMode == 1                ? QStringLiteral("提前 1 天")
                                              : QStringLiteral("提前 3 天");
    return head + QStringLiteral(" · ") + remindTime().hhmm();
}

// An empty argument keeps the current value, while false or 0 is a real value and replaces it.
DueReminderSettings DueReminderSettings::copyWith(std::optional<bool> creditRepay, std::optional<bool> fixedDeposit,
                                                  std::optional<bool> debtDue, std::optional<bool> periodic,
                                                  std::optional<int> minuteOfDay, std::optional<int> advanceMode) const
{
    DueReminderSettings c = *this;
    c.creditRepayEnabled = creditRepay.value_or(c.creditRepayEnabled);
    c.fixedDepositEnabled = fixedDeposit.value_or(c.fixedDepositEnabled);
    c.debtDueEnabled = debtDue.value_or(c.debtDueEnabled);
    c.periodicEnabled = periodic.value_or(c.periodicEnabled);
    c.remindMinuteOfDay = minuteOfDay.value_or(c.remindMinuteOfDay);
    c.advanceDaysMode = advanceMode.value_or(c.advanceDaysMode);
    return c;
}

size_t qHash(const DueReminderSettings& s, size_t seed) noexcept
{
    return qHashMulti(seed, s.creditRepayEnabled, s.fixedDepositEnabled, s.debtDueEnabled, s.periodicEnabled,
                      s.remindMinuteOfDay, s.advanceDaysMode);
}

// ---- ScheduledReminder ------------------------------------------------------

ScheduledReminderKind scheduledReminderKindFromWireKey(const QString& text)
{
    // Unknown text counts as daily, so a misspelt kind makes effectiveFireAtEpochMs ignore any
    // date the request carries.
    return text.trimmed().toLower() == QLatin1String("once") ? ScheduledReminderKind::once
                                                             : ScheduledReminderKind::daily;
}

QString scheduledReminderKindWireKey(ScheduledReminderKind kind)
{
    return kind == ScheduledReminderKind::once ? QStringLiteral("once") : QStringLiteral("daily");
}

ScheduledReminder ScheduledReminder::daily(qint64 id, int hour, int minute, QString title, QString body, QString route)
{
    ScheduledReminder r;
    r.id = id;
    r.kind = QStringLiteral("daily");
    r.hour = hour;
    r.minute = minute;
    r.title = std::move(title);
    r.body = std::move(body);
    r.route = std::move(route);
    return r;
}

ScheduledReminder ScheduledReminder::once(qint64 id, int hour, int minute, QString title, QString body, QString route,
                                          int year, int month, int day, qint64 fireAtEpochMs)
{
    ScheduledReminder r = daily(id, hour, minute, std::move(title), std::move(body), std::move(route));
    r.kind = QStringLiteral("once");
    r.year = year;
    r.month = month;
    r.day = day;
    r.fireAtEpochMs = fireAtEpochMs;
    return r;
}

std::vector<std::pair<QString, QVariant>> ScheduledReminder::toMap() const
{
    std::vector<std::pair<QString, QVariant>> map{
        {QStringLiteral("id"), QVariant::fromValue<qint64>(id)},
        {QStringLiteral("kind"), kind},
        {QStringLiteral("hour"), hour},
        {QStringLiteral("minute"), minute},
        {QStringLiteral("title"), title},
        {QStringLiteral("body"), body},
        {QStringLiteral("route"), route},
    };
    // These test whether a value is present, not whether it is nonzero; an unset field is left out
    // of the map instead of being sent as null.
    if (year)
        map.emplace_back(QStringLiteral("year"), *year);
    if (month)
        map.emplace_back(QStringLiteral("month"), *month);
    if (day)
        map.emplace_back(QStringLiteral("day"), *day);
    if (fireAtEpochMs)
        map.emplace_back(QStringLiteral("fireAtEpochMs"), QVariant::fromValue<qint64>(*fireAtEpochMs));
    return map;
}

// A one-shot request uses its stored instant first, then its full date, and returns either even if
// it is already past. If it has neither, it falls through and is treated as daily.
qint64 ScheduledReminder::effectiveFireAtEpochMs(qint64 nowMs) const
{
    if (kindEnum() == ScheduledReminderKind::once) {
        if (fireAtEpochMs)
            return *fireAtEpochMs;
        if (year && month && day)
            return localMsOf(QDate(*year, *month, *day), std::clamp(hour, 0, 23), std::clamp(minute, 0, 59));
    }
    // The clamps keep the constructor from throwing on a request whose hour or minute was never
    // checked, for example hour 25 becomes 23.
    const ReminderTime time(std::clamp(hour, 0, 23), std::clamp(minute, 0, 59));
    return computeNextReminderFireTime(time, QDateTime::fromMSecsSinceEpoch(nowMs, Qt::LocalTime)).toMSecsSinceEpoch();
}

size_t qHash(const ScheduledReminder& r, size_t seed) noexcept
{
    seed = qHashMulti(seed, r.id, r.kind, r.hour, r.minute, r.title, r.body, r.route);
    // Unset fields hash as fixed substitutes. An unset year and a year of -1 therefore collide,
    // which is harmless because equality still tells them apart.
    return qHashMulti(seed, r.year.value_or(-1), r.month.value_or(-1), r.day.value_or(-1),
                      r.fireAtEpochMs.value_or(std::numeric_limits<qint64>::min()));
}

QDateTime computeNextReminderFireTime(const ReminderTime& time, const QDateTime& now)
{
    const QDate today = now.toLocalTime().date();
    const QDateTime candidate =
        QDateTime::fromMSecsSinceEpoch(localMsOf(today, time.hour(), time.minute()), Qt::LocalTime);
    // The comparison is strict: at exactly 09:00:00.000 a 09:00 reminder moves to tomorrow, so it
    // is not returned again for the moment it fires.
    if (candidate > now)
        return candidate;
    // Adds a calendar day, not 24 hours, so the wall-clock time stays the same when daylight
    // saving makes the day 23 or 25 hours long.
    return QDateTime::fromMSecsSinceEpoch(localMsOf(today.addDays(1), time.hour(), time.minute()), Qt::LocalTime);
}

} // namespace zm::reminder
