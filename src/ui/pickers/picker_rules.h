// Pure rules shared by the date-time picker, the date-range picker and the
// 24-hour clock dial: day clamping into bounds, the dial's pointer geometry
// and the calendar's month paging (buttons, scroll wheel, trackpad pan and
// drag with a short pause between page turns). No Qt Quick here, so every
// rule is tested with plain values.
#pragma once

#include <QDate>
#include <QtGlobal>

#include <optional>

namespace zm::pickers {

// The selectable days of a picker, first never after last.
struct DayBounds {
    QDate first;
    QDate last;

    // Returns the bounds with absent (invalid) ends replaced by 1 January
    // 2000 and 31 December 2100, swapped when given in reverse order.
    static DayBounds ordered(QDate first, QDate last);
    bool contains(QDate d) const { return d >= first && d <= last; }
};

// Returns the number of days of `month` (1..12) in `year` (Gregorian leap rule).
int daysInMonth(int year, int month);

// Returns the date of (year, month clamped to 1..12, day clamped to the
// month's length), moved to the nearest bound day when it lies outside.
QDate clampDay(int year, int month, int day, const DayBounds& bounds);

// Returns `value` parsed as an integer and clamped to lo..hi, or nothing when
// the trimmed text is empty or not an integer.
std::optional<int> parseClampedInt(const QString& text, int lo, int hi);

// What the clock dial edits.
enum class DialUnit { hour, minute };

// Returns the value under a pointer at (x, y) local to a dial of side `size`:
// an hour 0..23 (outer ring 1..12, inner ring 0 and 13..23) or a minute
// 0..59; nothing inside the 4-pixel dead zone around the centre.
std::optional<int> dialValueAt(double x, double y, double size, DialUnit unit);

// The month a calendar shows and how it turns its pages. Times are
// milliseconds of any monotonic clock; the pause after a scroll or trackpad
// page turn lasts `kCooldownMs`.
class MonthPager {
public:
    static constexpr double kScrollMinimum = 12.0;
    static constexpr double kDominance = 1.2;
    static constexpr double kPanThreshold = 36.0;
    static constexpr double kDragThreshold = 36.0;
    static constexpr double kFlingVelocity = 280.0;
    static constexpr double kFlingSlack = 12.0;
    static constexpr qint64 kCooldownMs = 320;

    MonthPager() = default;
    MonthPager(const DayBounds& bounds, int year, int month);

    int year() const { return m_year; }
    int month() const { return m_month; }
    // Shows the month of `d` (no bound check: callers pass a clamped date).
    void show(QDate d);

    bool canGoPrev() const;
    bool canGoNext() const;
    // Moves the shown month by delta (-1 or +1); returns false when the target
    // lies outside the months of the bounds.
    bool step(int delta);

    bool coolingDown(qint64 nowMs) const { return m_cooldownUntil && nowMs < *m_cooldownUntil; }

    // Scroll signal with its scroll delta (positive dx scrolls right, to the
    // next month). Returns true when the page turned.
    bool scroll(double dx, double dy, qint64 nowMs);

    // Trackpad pan: start and end reset the sum; an update adds its pan delta
    // (positive pdx: fingers moved right, to the previous month).
    void panStart() { m_panDx = 0; }
    void panEnd() { m_panDx = 0; }
    bool panUpdate(double pdx, double pdy, qint64 nowMs);

    // Horizontal drag across the day grid; the end decides with the summed
    // distance and the release velocity in pixels per second.
    void dragStart() { m_dragDx = 0; }
    void dragCancel() { m_dragDx = 0; }
    void dragUpdate(double dx) { m_dragDx += dx; }
    bool dragEnd(double velocity);

private:
    bool turn(int direction, qint64 nowMs);

    DayBounds m_bounds = DayBounds::ordered({}, {});
    int m_year = 2000;
    int m_month = 1;
    double m_panDx = 0;
    double m_dragDx = 0;
    std::optional<qint64> m_cooldownUntil;
};

} // namespace zm::pickers
