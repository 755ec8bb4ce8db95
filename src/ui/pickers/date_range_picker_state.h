// The state of the date-range picker body: the two ends (start never after
// end, both inside the bounds), which end taps and wheels edit, the style and
// the calendar month.
#pragma once

#include "ui/pickers/calendar_month_state.h"

#include <QVariantMap>

namespace zm::pickers {

class DateRangePickerState : public CalendarMonthState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QDate startDate READ startDate NOTIFY rangeChanged)
    Q_PROPERTY(QDate endDate READ endDate NOTIFY rangeChanged)
    Q_PROPERTY(QString startText READ startText NOTIFY rangeChanged)
    Q_PROPERTY(QString endText READ endText NOTIFY rangeChanged)
    Q_PROPERTY(bool endFocused READ endFocused NOTIFY rangeChanged)
    Q_PROPERTY(int activeYear READ activeYear NOTIFY rangeChanged)
    Q_PROPERTY(int activeMonth READ activeMonth NOTIFY rangeChanged)
    Q_PROPERTY(int activeDay READ activeDay NOTIFY rangeChanged)
    Q_PROPERTY(int activeMonthDays READ activeMonthDays NOTIFY rangeChanged)
    Q_PROPERTY(bool dateWheelStyle READ dateWheelStyle NOTIFY styleChanged)

public:
    explicit DateRangePickerState(QObject* parent = nullptr);

    // Starts the picker: bounds (swapped when reversed); both ends today
    // clamped, or the initial range clamped and put in order when both of
    // its ends are valid dates.
    Q_INVOKABLE void start(const QDate& initialStart, const QDate& initialEnd, const QDate& firstDate,
                           const QDate& lastDate);

    QDate startDate() const { return m_start; }
    QDate endDate() const { return m_end; }
    QString startText() const;
    QString endText() const;
    bool endFocused() const { return m_endFocused; }
    QDate activeDate() const { return m_endFocused ? m_end : m_start; }
    int activeYear() const { return activeDate().year(); }
    int activeMonth() const { return activeDate().month(); }
    int activeDay() const { return activeDate().day(); }
    int activeMonthDays() const { return daysInMonth(activeYear(), activeMonth()); }
    bool dateWheelStyle() const { return m_wheelStyle; }

    // A calendar tap on day n of the displayed month.
    Q_INVOKABLE void selectCalendarDay(int day);
    Q_INVOKABLE void focusEndpoint(bool end);
    // A wheel settled on new parts of the active date (the other end is
    // dragged along, never swapped).
    Q_INVOKABLE void applyWheelChange(int year, int month, int day);
    Q_INVOKABLE bool monthEnabled(int month) const;
    Q_INVOKABLE bool wheelDayEnabled(int day) const;
    Q_INVOKABLE void toggleStyle();
    // The look of day n of the displayed month: {disabled, isStart, isEnd,
    // inside, single, today, band ("none", "right", "left", "full"),
    // roundLeft, roundRight}.
    Q_INVOKABLE QVariantMap dayCell(int day, int column) const;
    // Returns {start, end} as dates at local midnight.
    Q_INVOKABLE QVariantMap confirm() const;

signals:
    void rangeChanged();
    void styleChanged();

private:
    QDate m_start;
    QDate m_end;
    bool m_endFocused = false;
    bool m_wheelStyle = false;
};

} // namespace zm::pickers
