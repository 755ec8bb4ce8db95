// The state of the one date-and-time picker body: the draft value, which
// half (date or time) and which style of each half is shown, the dial unit,
// the keyboard entry of the dial and the calendar month. QML draws it and
// forwards taps, wheel settles and dial pointers here.
#pragma once

#include "ui/pickers/calendar_month_state.h"

#include <QDateTime>
#include <QVariantMap>

namespace zm::pickers {

class DateTimePickerState : public CalendarMonthState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int year READ year NOTIFY draftChanged)
    Q_PROPERTY(int month READ month NOTIFY draftChanged)
    Q_PROPERTY(int day READ day NOTIFY draftChanged)
    Q_PROPERTY(int hour READ hour NOTIFY draftChanged)
    Q_PROPERTY(int minute READ minute NOTIFY draftChanged)
    Q_PROPERTY(int selectedMonthDays READ selectedMonthDays NOTIFY draftChanged)
    Q_PROPERTY(QString dateText READ dateText NOTIFY draftChanged)
    Q_PROPERTY(QString timeText READ timeText NOTIFY draftChanged)
    Q_PROPERTY(QString summaryText READ summaryText NOTIFY draftChanged)
    Q_PROPERTY(int selectionMode READ selectionMode NOTIFY viewChanged)
    Q_PROPERTY(bool timeMode READ timeMode NOTIFY viewChanged)
    Q_PROPERTY(bool dateWheelStyle READ dateWheelStyle NOTIFY viewChanged)
    Q_PROPERTY(bool timeDialStyle READ timeDialStyle NOTIFY viewChanged)
    Q_PROPERTY(bool minuteUnit READ minuteUnit NOTIFY viewChanged)
    Q_PROPERTY(bool dialKeyboardInput READ dialKeyboardInput NOTIFY viewChanged)
    Q_PROPERTY(bool showsTodayPill READ showsTodayPill NOTIFY draftChanged)
    Q_PROPERTY(QString hourInput READ hourInput NOTIFY inputsChanged)
    Q_PROPERTY(QString minuteInput READ minuteInput NOTIFY inputsChanged)

public:
    enum SelectionMode { DateAndTime = 0, DateOnly = 1, TimeOnly = 2 };
    Q_ENUM(SelectionMode)

    explicit DateTimePickerState(QObject* parent = nullptr);

    // Starts the picker: bounds (invalid = 2000-01-01 / 2100-12-31, swapped
    // when reversed), the initial value clamped into them, the half and the
    // styles.
    Q_INVOKABLE void start(const QDateTime& initial, const QDateTime& firstDate, const QDateTime& lastDate,
                           int selectionMode, bool dateWheelStyle, bool timeDialStyle);
    // A host that changes what may be picked; the draft is kept.
    Q_INVOKABLE void setSelectionMode(int mode);

    int year() const { return m_date.year(); }
    int month() const { return m_date.month(); }
    int day() const { return m_date.day(); }
    int hour() const { return m_hour; }
    int minute() const { return m_minute; }
    int selectedMonthDays() const { return daysInMonth(year(), month()); }
    QDate date() const { return m_date; }
    QString dateText() const;
    QString timeText() const;
    QString summaryText() const;
    int selectionMode() const { return m_selectionMode; }
    bool timeMode() const { return m_timeMode; }
    bool dateWheelStyle() const { return m_dateWheelStyle; }
    bool timeDialStyle() const { return m_timeDialStyle; }
    bool minuteUnit() const { return m_minuteUnit; }
    bool dialKeyboardInput() const { return m_dialKeyboardInput; }
    bool showsTodayPill() const;
    QString hourInput() const { return m_hourInput; }
    QString minuteInput() const { return m_minuteInput; }

    // A calendar tap on day n of the displayed month (ignored outside the bounds).
    Q_INVOKABLE void selectDay(int day);
    // Whether month m (1..12) of the selected year touches the bounds.
    Q_INVOKABLE bool monthEnabled(int month) const;
    // Whether day n of the selected month lies inside the bounds.
    Q_INVOKABLE bool wheelDayEnabled(int day) const;
    // A date wheel settled: the new parts are clamped into the bounds.
    Q_INVOKABLE void applyDateWheel(int year, int month, int day);
    // A time wheel turned (also while still turning).
    Q_INVOKABLE void setHour(int hour);
    Q_INVOKABLE void setMinute(int minute);
    // A dial pointer at (x, y) local to a dial of side `size`; `lift` for the
    // pointer going up (which leads on from the hour to the minute ring).
    Q_INVOKABLE void dialPointer(double x, double y, double size, bool lift);
    // The dial's header tabs.
    Q_INVOKABLE void setMinuteUnit(bool minute);
    // Keyboard entry of the dial: open it, typed text (applied at once when
    // it is a number), commit (optionally rewriting the texts to two digits),
    // and return to the dial.
    Q_INVOKABLE void openKeyboardInput();
    Q_INVOKABLE void typeHour(const QString& text);
    Q_INVOKABLE void typeMinute(const QString& text);
    Q_INVOKABLE void commitInputs(bool rewrite);
    Q_INVOKABLE void closeKeyboardInput();

    Q_INVOKABLE void toggleMode();
    Q_INVOKABLE void toggleStyle();
    Q_INVOKABLE void jumpToToday();
    // Returns {dateTime, dateWheelStyle, timeDialStyle} for the "完成" button.
    Q_INVOKABLE QVariantMap confirm();

signals:
    void draftChanged();
    void viewChanged();
    void inputsChanged();
    // After every style switch, with both current flags.
    void styleChanged(bool dateWheelStyle, bool timeDialStyle);

private:
    void setDate(QDate d);
    void syncInputsFromTime();

    QDate m_date = QDate(2000, 1, 1);
    int m_hour = 0;
    int m_minute = 0;
    int m_selectionMode = DateAndTime;
    bool m_timeMode = false;
    bool m_dateWheelStyle = false;
    bool m_timeDialStyle = false;
    bool m_minuteUnit = false;
    bool m_dialKeyboardInput = false;
    QString m_hourInput = QStringLiteral("00");
    QString m_minuteInput = QStringLiteral("00");
};

} // namespace zm::pickers
