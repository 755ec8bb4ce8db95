/*
 * Works out picker values and month turns from plain numbers and dates. The free functions keep no
 * state, while MonthPager keeps the shown month, the running pan and drag sums and the end of the
 * pause. Scroll and pan go through turn, which starts the pause; drags and direct steps do not.
 */
#include "ui/pickers/picker_rules.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zm::pickers {

DayBounds DayBounds::ordered(QDate first, QDate last)
{
    DayBounds b{first.isValid() ? first : QDate(2000, 1, 1), last.isValid() ? last : QDate(2100, 12, 31)};
    if (b.last < b.first)
        std::swap(b.first, b.last);
    return b;
}

int daysInMonth(int year, int month)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    month = std::clamp(month, 1, 12);
    // 2000 is a leap year through the 400 rule, while 1900 is not.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

QDate clampDay(int year, int month, int day, const DayBounds& bounds)
{
    month = std::clamp(month, 1, 12);
    day = std::clamp(day, 1, daysInMonth(year, month));
    const QDate d(year, month, day);
    // With month and day already clamped, only the year can make the date invalid, for example
    // year 0, which QDate does not have. The year then decides which bound is nearer.
    if (!d.isValid() || d < bounds.first)
        return d.isValid() ? bounds.first : (year < bounds.first.year() ? bounds.first : bounds.last);
    if (d > bounds.last)
        return bounds.last;
    return d;
}

std::optional<int> parseClampedInt(const QString& text, int lo, int hi)
{
    bool ok = false;
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    const qlonglong v = t.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return static_cast<int>(std::clamp<qlonglong>(v, lo, hi));
}

std::optional<int> dialValueAt(double x, double y, double size, DialUnit unit)
{
    const double vx = x - size / 2;
    const double vy = y - size / 2;
    const double r = std::hypot(vx, vy);
    if (r < 4)
        return std::nullopt;
    // atan2 is zero at three o'clock and grows clockwise because y points down. The quarter turn
    // moves zero to twelve o'clock.
    double angle = std::atan2(vy, vx) + std::numbers::pi / 2;
    if (angle < 0)
        angle += 2 * std::numbers::pi;
    const double fraction = angle / (2 * std::numbers::pi);
    // The remainder closes the circle: a pointer just left of the top rounds to 60 and becomes 0.
    if (unit == DialUnit::minute)
        return static_cast<int>(std::lround(fraction * 60 + 1e-9)) % 60;
    const int k = static_cast<int>(std::lround(fraction * 12 + 1e-9)) % 12;
    // On a dial of side 200 the outer ring starts at radius 64. At three o'clock it gives 3 and
    // the inner ring 15; at the top they give 12 and 0.
    if (r >= 0.64 * size / 2)
        return k == 0 ? 12 : k;
    return k == 0 ? 0 : k + 12;
}

MonthPager::MonthPager(const DayBounds& bounds, int year, int month) : m_bounds(bounds), m_year(year), m_month(month) {}

void MonthPager::show(QDate d)
{
    m_year = d.year();
    m_month = d.month();
}

bool MonthPager::canGoPrev() const
{
    return QDate(m_year, m_month, 1) > QDate(m_bounds.first.year(), m_bounds.first.month(), 1);
}

bool MonthPager::canGoNext() const
{
    return QDate(m_year, m_month, 1) < QDate(m_bounds.last.year(), m_bounds.last.month(), 1);
}

bool MonthPager::step(int delta)
{
    // Starting from the first of the month makes the bound checks compare whole months.
    const QDate target = QDate(m_year, m_month, 1).addMonths(delta);
    if (target < QDate(m_bounds.first.year(), m_bounds.first.month(), 1)
        || target > QDate(m_bounds.last.year(), m_bounds.last.month(), 1))
        return false;
    m_year = target.year();
    m_month = target.month();
    return true;
}

bool MonthPager::turn(int direction, qint64 nowMs)
{
    if (direction < 0 ? !canGoPrev() : !canGoNext())
        return false;
    m_cooldownUntil = nowMs + kCooldownMs;
    return step(direction);
}

bool MonthPager::scroll(double dx, double dy, qint64 nowMs)
{
    if (coolingDown(nowMs))
        return false;
    if (dx == 0 || std::abs(dx) < kScrollMinimum)
        return false;
    // The movement must be clearly horizontal: 30 across with 25 down is refused, as 1.2 times 25
    // is already 30.
    if (!(std::abs(dx) > kDominance * std::abs(dy)))
        return false;
    return turn(dx > 0 ? 1 : -1, nowMs);
}

bool MonthPager::panUpdate(double pdx, double pdy, qint64 nowMs)
{
    if (coolingDown(nowMs))
        return false;
    if (!(std::abs(pdx) > kDominance * std::abs(pdy)))
        return false;
    m_panDx += pdx;
    if (m_panDx == 0 || std::abs(m_panDx) < kPanThreshold)
        return false;
    const int direction = m_panDx >= 0 ? -1 : 1;
    // The sum is dropped even when the bounds refuse the turn, so the next turn needs the full
    // distance again.
    m_panDx = 0;
    return turn(direction, nowMs);
}

bool MonthPager::dragEnd(double velocity)
{
    const double a = m_dragDx;
    m_dragDx = 0;
    // A fast release turns the page even after a short drag, and may contradict the distance by up
    // to the slack: velocity 300 at -10 still goes back, at -20 it does nothing.
    if (a > kDragThreshold || (velocity > kFlingVelocity && a >= -kFlingSlack))
        return step(-1);
    if (a < -kDragThreshold || (velocity < -kFlingVelocity && a <= kFlingSlack))
        return step(1);
    return false;
}

} // namespace zm::pickers
