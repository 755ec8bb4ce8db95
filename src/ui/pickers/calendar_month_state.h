// The month a picker's calendar shows, for QML: the paging buttons, scroll
// signals, trackpad pans and drags of the day grid all go through the
// MonthPager rules. Shared by the date-time and the date-range picker.
#pragma once

#include "ui/pickers/picker_rules.h"

#include <QElapsedTimer>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace zm::pickers {

class CalendarMonthState : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int displayedYear READ displayedYear NOTIFY displayedMonthChanged)
    Q_PROPERTY(int displayedMonth READ displayedMonth NOTIFY displayedMonthChanged)
    Q_PROPERTY(bool canGoPrevMonth READ canGoPrevMonth NOTIFY displayedMonthChanged)
    Q_PROPERTY(bool canGoNextMonth READ canGoNextMonth NOTIFY displayedMonthChanged)
    // Blank cells before day 1 in a Monday-first grid, and the month's length.
    Q_PROPERTY(int leadingBlanks READ leadingBlanks NOTIFY displayedMonthChanged)
    Q_PROPERTY(int displayedMonthDays READ displayedMonthDays NOTIFY displayedMonthChanged)
    Q_PROPERTY(int firstYear READ firstYear NOTIFY boundsChanged)
    Q_PROPERTY(int lastYear READ lastYear NOTIFY boundsChanged)

public:
    explicit CalendarMonthState(QObject* parent = nullptr);

    int displayedYear() const { return m_pager.year(); }
    int displayedMonth() const { return m_pager.month(); }
    bool canGoPrevMonth() const { return m_pager.canGoPrev(); }
    bool canGoNextMonth() const { return m_pager.canGoNext(); }
    int leadingBlanks() const;
    int displayedMonthDays() const { return daysInMonth(displayedYear(), displayedMonth()); }
    int firstYear() const { return m_bounds.first.year(); }
    int lastYear() const { return m_bounds.last.year(); }
    const DayBounds& bounds() const { return m_bounds; }

    // The month buttons: moves by delta within the bounds.
    Q_INVOKABLE void stepMonth(int delta);
    // A scroll signal (positive dx scrolls right, to the next month).
    Q_INVOKABLE void scrollSignal(double dx, double dy);
    Q_INVOKABLE void panStart();
    Q_INVOKABLE void panUpdate(double pdx, double pdy);
    Q_INVOKABLE void panEnd();
    Q_INVOKABLE void dragStart();
    Q_INVOKABLE void dragUpdate(double dx);
    Q_INVOKABLE void dragEnd(double velocity);
    Q_INVOKABLE void dragCancel();
    // True when day n of the displayed month lies inside the bounds.
    Q_INVOKABLE bool dayEnabled(int day) const;
    // True when day n of the displayed month is the local today.
    Q_INVOKABLE bool isToday(int day) const;

    // Today's local date; tests pin it.
    QDate today() const { return m_today.isValid() ? m_today : QDate::currentDate(); }
    void setTodayForTest(QDate d) { m_today = d; }

signals:
    void displayedMonthChanged();
    void boundsChanged();

protected:
    void setBounds(const DayBounds& bounds);
    void showMonthOf(QDate d);
    QDate clamp(int year, int month, int day) const { return clampDay(year, month, day, m_bounds); }

private:
    void afterTurn(bool turned);

    DayBounds m_bounds = DayBounds::ordered({}, {});
    MonthPager m_pager;
    QElapsedTimer m_clock;
    QDate m_today;
};

} // namespace zm::pickers
