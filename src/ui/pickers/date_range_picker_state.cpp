/*
 * Edits a date range one end at a time and hands out both ends on confirm. Calendar taps and wheel
 * settles clamp the picked date, adjust the ends so that the start stays on or before the end,
 * bring the month of the edited date into view and then signal the change. Call start before the
 * other methods: it sets the bounds and both ends, which are null dates until then.
 */
#include "ui/pickers/date_range_picker_state.h"

#include <QDateTime>

namespace zm::pickers {
namespace {

QString ymd(QDate d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

} // namespace

DateRangePickerState::DateRangePickerState(QObject* parent) : CalendarMonthState(parent) {}

void DateRangePickerState::start(const QDate& initialStart, const QDate& initialEnd, const QDate& firstDate,
                                 const QDate& lastDate)
{
    setBounds(DayBounds::ordered(firstDate, lastDate));
    const QDate t = today();
    // Today, clamped, is the fallback for both ends. It stays in place unless both initial dates
    // are valid, so one valid date alone is ignored.
    m_start = m_end = clamp(t.year(), t.month(), t.day());
    if (initialStart.isValid() && initialEnd.isValid()) {
        m_start = clamp(initialStart.year(), initialStart.month(), initialStart.day());
        m_end = clamp(initialEnd.year(), initialEnd.month(), initialEnd.day());
        if (m_end < m_start)
            std::swap(m_start, m_end);
    }
    m_endFocused = false;
    m_wheelStyle = false;
    showMonthOf(m_start);
    emit rangeChanged();
    emit styleChanged();
}

QString DateRangePickerState::startText() const { return ymd(m_start); }
QString DateRangePickerState::endText() const { return ymd(m_end); }

// The first tap sets the start and moves the focus to the end; later taps keep editing the end.
// With 10 to 20 and the end focused, a tap on 5 gives 5 to 10, because the old start becomes the
// end.
void DateRangePickerState::selectCalendarDay(int day)
{
    if (!dayEnabled(day))
        return;
    const QDate t = clamp(displayedYear(), displayedMonth(), day);
    if (!m_endFocused) {
        m_start = t;
        if (m_end < t)
            m_end = t;
        m_endFocused = true;
    } else if (t < m_start) {
        m_end = m_start;
        m_start = t;
    } else {
        m_end = t;
    }
    showMonthOf(t);
    emit rangeChanged();
}

void DateRangePickerState::focusEndpoint(bool end)
{
    m_endFocused = end;
    showMonthOf(activeDate());
    emit rangeChanged();
}

void DateRangePickerState::applyWheelChange(int year, int month, int day)
{
    const QDate t = clamp(year, month, day);
    if (t == activeDate())
        return;
    if (!m_endFocused) {
        m_start = t;
        // The other end follows instead of swapping, so the wheel keeps editing the end it began
        // with. With 10 to 20 and the start focused, a wheel settling on 25 gives 25 to 25.
        if (m_end < t)
            m_end = t;
    } else {
        m_end = t;
        if (t < m_start)
            m_start = t;
    }
    showMonthOf(t);
    emit rangeChanged();
}

bool DateRangePickerState::monthEnabled(int month) const
{
    const QDate first(activeYear(), month, 1);
    const QDate last(activeYear(), month, daysInMonth(activeYear(), month));
    // A month counts as enabled when one of its days is inside the bounds. With a first day of 15
    // March, March is enabled, since 31 March is not before it.
    return !(last < bounds().first || first > bounds().last);
}

bool DateRangePickerState::wheelDayEnabled(int day) const
{
    return bounds().contains(QDate(activeYear(), activeMonth(), day));
}

void DateRangePickerState::toggleStyle()
{
    m_wheelStyle = !m_wheelStyle;
    showMonthOf(activeDate());
    emit styleChanged();
}

QVariantMap DateRangePickerState::dayCell(int day, int column) const
{
    const QDate d(displayedYear(), displayedMonth(), day);
    const bool isStart = d == m_start;
    const bool isEnd = d == m_end;
    const bool single = m_start == m_end;
    const bool inside = d >= m_start && d <= m_end;
    const bool firstOfRow = column == 0 || day == 1;
    const bool lastOfRow = column == 6 || day == displayedMonthDays();
    QString band = QStringLiteral("none");
    bool roundLeft = false;
    bool roundRight = false;
    // The band runs from the start cell to the right and from the end cell to the left. Between
    // them it fills the cell and is rounded where a row or the month breaks it. A range of one day
    // has no band.
    if (inside && !single) {
        if (isStart) {
            band = QStringLiteral("right");
            roundRight = lastOfRow;
        } else if (isEnd) {
            band = QStringLiteral("left");
            roundLeft = firstOfRow;
        } else {
            band = QStringLiteral("full");
            roundLeft = firstOfRow;
            roundRight = lastOfRow;
        }
    }
    return {{QStringLiteral("disabled"), !bounds().contains(d)},
            {QStringLiteral("isStart"), isStart},
            {QStringLiteral("isEnd"), isEnd},
            {QStringLiteral("inside"), inside},
            {QStringLiteral("single"), single},
            {QStringLiteral("today"), d == today()},
            {QStringLiteral("band"), band},
            {QStringLiteral("roundLeft"), roundLeft},
            {QStringLiteral("roundRight"), roundRight}};
}

QVariantMap DateRangePickerState::confirm() const
{
    return {{QStringLiteral("start"), QDateTime(m_start, QTime(0, 0))},
            {QStringLiteral("end"), QDateTime(m_end, QTime(0, 0))}};
}

} // namespace zm::pickers
