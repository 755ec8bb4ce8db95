// The plain values of reminders: the time of day of a daily reminder, one
// daily reminder as screens and the notification sync see it, the due-reminder
// settings document ("due_reminder_settings") and one notification request
// handed to the host. Pure and synchronous; callers pass now.
#pragma once

#include "core/failure.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <nlohmann/json.hpp>

#include <optional>
#include <utility>
#include <vector>

namespace zm::reminder {

// A time of day, 00:00 .. 23:59. Immutable.
class ReminderTime {
public:
    // Fails with validation "提醒时间无效" for an hour outside 0..23 or a
    // minute outside 0..59.
    ReminderTime(int hour, int minute);
    // value div 60 and value mod 60; outside 0..1439 fails like the constructor.
    static ReminderTime fromMinuteOfDay(int value);
    // A stored `reminder_time`: 0..1439 is a minute of day; any other value is
    // an instant (epoch ms, the form of older rows) read as its local hour and
    // minute. An instant outside the date range fails with "提醒时间无效".
    static ReminderTime normalizeStored(qint64 value);

    int hour() const noexcept { return m_hour; }
    int minute() const noexcept { return m_minute; }
    int minuteOfDay() const noexcept { return m_hour * 60 + m_minute; }
    // "09:05".
    QString hhmm() const;
    QString toString() const { return hhmm(); }
    // "每天 09:05".
    QString dailyLabel() const;

    int compareTo(const ReminderTime& other) const noexcept { return minuteOfDay() - other.minuteOfDay(); }
    bool operator==(const ReminderTime& other) const noexcept
    {
        return m_hour == other.m_hour && m_minute == other.m_minute;
    }

private:
    int m_hour;
    int m_minute;
};

size_t qHash(const ReminderTime& time, size_t seed = 0) noexcept;

// The tip trimmed; "" for none or blank.
QString normalizeReminderTip(const std::optional<QString>& tip);
// The normalised tip, or "是时候来记账啦！" when it is empty.
QString effectiveReminderTip(const std::optional<QString>& tip);

// One daily reminder (a `reminder_event` row). Immutable.
class ReminderItem {
public:
    ReminderItem(qint64 id, ReminderTime time, QString tip) : m_id(id), m_time(time), m_tip(normalizeReminderTip(tip))
    {}
    static ReminderItem fromStored(qint64 id, qint64 reminderTime, const std::optional<QString>& reminderTip);

    qint64 id() const noexcept { return m_id; }
    const ReminderTime& time() const noexcept { return m_time; }
    const QString& tip() const noexcept { return m_tip; }
    QString displayTip() const { return effectiveReminderTip(m_tip); }
    QString displayTime() const { return m_time.dailyLabel(); }
    // "每天 21:30 · 点击记一笔".
    QString notificationBody() const;

    bool operator==(const ReminderItem& other) const noexcept
    {
        return m_id == other.m_id && m_time == other.m_time && m_tip == other.m_tip;
    }

private:
    qint64 m_id;
    ReminderTime m_time;
    QString m_tip;
};

size_t qHash(const ReminderItem& item, size_t seed = 0) noexcept;

// A new list ordered by minute of day, equal minutes by id.
std::vector<ReminderItem> sortReminderItems(std::vector<ReminderItem> items);
// Fails with validation "不能重复创建提醒时间" when an item other than the one
// with `excludingId` already uses the time's minute of day.
void validateNoDuplicateReminderTime(const std::vector<ReminderItem>& items, const ReminderTime& time,
                                     std::optional<qint64> excludingId = std::nullopt);

// The user's due-reminder switches. Immutable.
struct DueReminderSettings {
    bool creditRepayEnabled = true;
    bool fixedDepositEnabled = true;
    bool debtDueEnabled = true;
    bool periodicEnabled = false;
    int remindMinuteOfDay = 540;
    int advanceDaysMode = 3;

    // Never fails: absent, blank, foreign or corrupt documents fall back to the
    // defaults field by field.
    static DueReminderSettings parse(const std::optional<QString>& text);
    // The same value; a minute outside 0..1439 fails with validation
    // "到期提醒时间无效", a mode other than 0, 1, 3 with
    // "提前提醒天数仅支持到期当天、提前 1 天或提前 3 天" (minute first).
    DueReminderSettings validated() const;
    // The six keys in declaration order.
    nlohmann::ordered_json toJson() const;
    QString encode() const;

    // [0] for mode 0, [1, 0] for mode 1, [3, 0] otherwise.
    std::vector<int> advanceDayOffsets() const;
    ReminderTime remindTime() const;
    bool hasAnyEnabled() const;
    // "提前 3 天 · 09:00".
    QString scheduleSummaryLabel() const;

    DueReminderSettings copyWith(std::optional<bool> creditRepay, std::optional<bool> fixedDeposit,
                                 std::optional<bool> debtDue, std::optional<bool> periodic,
                                 std::optional<int> minuteOfDay, std::optional<int> advanceMode) const;

    bool operator==(const DueReminderSettings&) const = default;
};

size_t qHash(const DueReminderSettings& settings, size_t seed = 0) noexcept;

enum class ScheduledReminderKind : int {
    daily = 0,
    once,
};

// "once" when the text trimmed and lower-cased is "once"; daily otherwise.
ScheduledReminderKind scheduledReminderKindFromWireKey(const QString& text);
QString scheduledReminderKindWireKey(ScheduledReminderKind kind);

// One notification request handed to the host. Immutable.
struct ScheduledReminder {
    qint64 id = 0;
    QString kind = QStringLiteral("daily");
    int hour = 0;
    int minute = 0;
    QString title;
    QString body;
    QString route;
    std::optional<int> year;
    std::optional<int> month;
    std::optional<int> day;
    std::optional<qint64> fireAtEpochMs;

    // A daily request: no date, no firing instant.
    static ScheduledReminder daily(qint64 id, int hour, int minute, QString title, QString body, QString route);
    // A one-shot request with kind "once" and every field set.
    static ScheduledReminder once(qint64 id, int hour, int minute, QString title, QString body, QString route, int year,
                                  int month, int day, qint64 fireAtEpochMs);

    ScheduledReminderKind kindEnum() const { return scheduledReminderKindFromWireKey(kind); }
    // The map form sent to the host, entries in wire order: id, kind, hour,
    // minute, title, body, route, then year, month, day, fireAtEpochMs when set.
    std::vector<std::pair<QString, QVariant>> toMap() const;
    // When the request fires next (epoch ms) as seen at `nowMs`.
    qint64 effectiveFireAtEpochMs(qint64 nowMs) const;

    bool operator==(const ScheduledReminder&) const = default;
};

size_t qHash(const ScheduledReminder& reminder, size_t seed = 0) noexcept;

// The next local date-time at `time` strictly after `now`: today when still
// ahead, else the same time tomorrow.
QDateTime computeNextReminderFireTime(const ReminderTime& time, const QDateTime& now);

} // namespace zm::reminder
