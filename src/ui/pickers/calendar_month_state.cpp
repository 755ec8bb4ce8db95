/*
 * Turns paging input into month changes: each gesture goes to the pager, and the calls that can
 * turn a page pass the outcome to afterTurn(), which emits displayedMonthChanged() only on a real
 * turn. Scrolls and pan updates also carry the time from a clock started in the constructor.
 */
#include "ui/pickers/calendar_month_state.h"

namespace zm::pickers {

CalendarMonthState::CalendarMonthState(QObject* parent) : QObject(parent), m_pager(m_bounds, 2000, 1)
{
    m_clock.start();
}

// dayOfWeek() counts Monday as 1, so the result is 0 to 6: 1 January 2000, a Saturday, gives 5.
int CalendarMonthState::leadingBlanks() const { return QDate(displayedYear(), displayedMonth(), 1).dayOfWeek() - 1; }

void CalendarMonthState::setBounds(const DayBounds& bounds)
{
    m_bounds = bounds;
    // The new pager is given the shown month but none of the old one's gesture progress.
    m_pager = MonthPager(m_bounds, m_pager.year(), m_pager.month());
    emit boundsChanged();
}

void CalendarMonthState::showMonthOf(QDate d)
{
    if (d.year() == displayedYear() && d.month() == displayedMonth())
        return;
    m_pager.show(d);
    emit displayedMonthChanged();
}

void CalendarMonthState::afterTurn(bool turned)
{
    if (turned)
        emit displayedMonthChanged();
}

void CalendarMonthState::stepMonth(int delta) { afterTurn(m_pager.step(delta)); }
void CalendarMonthState::scrollSignal(double dx, double dy) { afterTurn(m_pager.scroll(dx, dy, m_clock.elapsed())); }
void CalendarMonthState::panStart() { m_pager.panStart(); }
void CalendarMonthState::panUpdate(double pdx, double pdy)
{
    afterTurn(m_pager.panUpdate(pdx, pdy, m_clock.elapsed()));
}
void CalendarMonthState::panEnd() { m_pager.panEnd(); }
void CalendarMonthState::dragStart() { m_pager.dragStart(); }
void CalendarMonthState::dragUpdate(double dx) { m_pager.dragUpdate(dx); }
void CalendarMonthState::dragEnd(double velocity) { afterTurn(m_pager.dragEnd(velocity)); }
void CalendarMonthState::dragCancel() { m_pager.dragCancel(); }

bool CalendarMonthState::dayEnabled(int day) const
{
    return m_bounds.contains(QDate(displayedYear(), displayedMonth(), day));
}

// A day the month lacks makes an invalid date, which never equals today.
bool CalendarMonthState::isToday(int day) const { return QDate(displayedYear(), displayedMonth(), day) == today(); }

} // namespace zm::pickers
