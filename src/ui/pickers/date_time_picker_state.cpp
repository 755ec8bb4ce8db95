/*
 * Keeps one draft of a date, an hour and a minute, and the view that edits it. Calendar, wheels,
 * dial and typed texts all write to the same draft, so switching half or style carries the value
 * over. A changed value is signalled by draftChanged, a changed view by viewChanged, and texts
 * rewritten here by inputsChanged. start comes first, as it sets the bounds that later dates are
 * held to.
 */
#include "ui/pickers/date_time_picker_state.h"

#include <algorithm>

namespace zm::pickers {
namespace {

QString two(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

} // namespace

DateTimePickerState::DateTimePickerState(QObject* parent) : CalendarMonthState(parent) {}

void DateTimePickerState::start(const QDateTime& initial, const QDateTime& firstDate, const QDateTime& lastDate,
                                int selectionMode, bool dateWheelStyle, bool timeDialStyle)
{
    // An invalid end is passed on as a null date, which DayBounds::ordered replaces with its
    // default day.
    setBounds(DayBounds::ordered(firstDate.isValid() ? firstDate.date() : QDate(),
                                 lastDate.isValid() ? lastDate.date() : QDate()));
    const QDateTime init = initial.isValid() ? initial : QDateTime::currentDateTime();
    m_date = clamp(init.date().year(), init.date().month(), init.date().day());
    m_hour = std::clamp(init.time().hour(), 0, 23);
    m_minute = std::clamp(init.time().minute(), 0, 59);
    m_selectionMode = std::clamp(selectionMode, 0, 2);
    // Only TimeOnly opens on the time half; a picker for both halves opens on the date.
    m_timeMode = m_selectionMode == TimeOnly;
    m_dateWheelStyle = dateWheelStyle;
    m_timeDialStyle = timeDialStyle;
    m_minuteUnit = false;
    m_dialKeyboardInput = false;
    showMonthOf(m_date);
    syncInputsFromTime();
    emit draftChanged();
    emit viewChanged();
}

void DateTimePickerState::setSelectionMode(int mode)
{
    mode = std::clamp(mode, 0, 2);
    if (mode == m_selectionMode)
        return;
    m_selectionMode = mode;
    // The half shown changes only when the new mode rules it out. Going to DateAndTime keeps the
    // current half.
    if (mode == DateOnly && m_timeMode) {
        m_timeMode = false;
        showMonthOf(m_date);
    } else if (mode == TimeOnly && !m_timeMode) {
        m_timeMode = true;
        m_minuteUnit = false;
        m_dialKeyboardInput = false;
        syncInputsFromTime();
    }
    emit viewChanged();
}

QString DateTimePickerState::dateText() const
{
    return QStringLiteral("%1-%2-%3").arg(year()).arg(two(month()), two(day()));
}

QString DateTimePickerState::timeText() const { return two(m_hour) + u':' + two(m_minute); }

QString DateTimePickerState::summaryText() const
{
    static const char16_t* kWeekdays[] = {u"周一", u"周二", u"周三", u"周四", u"周五", u"周六", u"周日"};
    // dayOfWeek counts from 1 for Monday to 7 for Sunday, hence the minus one for the table index.
    return QStringLiteral("%1年%2月%3日 %4")
        .arg(year())
        .arg(month())
        .arg(day())
        .arg(QString::fromUtf16(kWeekdays[m_date.dayOfWeek() - 1]));
}

bool DateTimePickerState::showsTodayPill() const
{
    if (m_selectionMode != DateOnly)
        return false;
    const QDate t = today();
    // Compares with the clamped today, the same date jumpToToday would pick. With today past the
    // last day, the pill is hidden once the draft is that last day.
    return m_date != clamp(t.year(), t.month(), t.day());
}

void DateTimePickerState::setDate(QDate d)
{
    if (d == m_date)
        return;
    m_date = d;
    emit draftChanged();
}

void DateTimePickerState::selectDay(int day)
{
    if (!dayEnabled(day))
        return;
    setDate(QDate(displayedYear(), displayedMonth(), day));
}

bool DateTimePickerState::monthEnabled(int month) const
{
    const QDate first(year(), month, 1);
    const QDate last(year(), month, daysInMonth(year(), month));
    return !(last < bounds().first || first > bounds().last);
}

bool DateTimePickerState::wheelDayEnabled(int day) const { return bounds().contains(QDate(year(), month(), day)); }

void DateTimePickerState::applyDateWheel(int y, int m, int d)
{
    const QDate next = clamp(y, m, d);
    setDate(next);
    // Runs even when setDate found no change, so the calendar returns to the selected month if it
    // had been paged away.
    showMonthOf(next);
}

void DateTimePickerState::setHour(int hour)
{
    hour = std::clamp(hour, 0, 23);
    if (hour == m_hour)
        return;
    m_hour = hour;
    syncInputsFromTime();
    emit draftChanged();
}

void DateTimePickerState::setMinute(int minute)
{
    minute = std::clamp(minute, 0, 59);
    if (minute == m_minute)
        return;
    m_minute = minute;
    syncInputsFromTime();
    emit draftChanged();
}

void DateTimePickerState::dialPointer(double x, double y, double size, bool lift)
{
    const std::optional<int> v = dialValueAt(x, y, size, m_minuteUnit ? DialUnit::minute : DialUnit::hour);
    if (m_minuteUnit) {
        if (v)
            setMinute(*v);
        return;
    }
    if (v)
        setHour(*v);
    // The lift leads on to the minutes even when it ends in the dead zone and gives no value; the
    // hour then stays as it was.
    if (lift)
        setMinuteUnit(true);
}

void DateTimePickerState::setMinuteUnit(bool minute)
{
    if (minute == m_minuteUnit)
        return;
    m_minuteUnit = minute;
    emit viewChanged();
}

void DateTimePickerState::syncInputsFromTime()
{
    const QString h = two(m_hour);
    const QString m = two(m_minute);
    if (h == m_hourInput && m == m_minuteInput)
        return;
    m_hourInput = h;
    m_minuteInput = m;
    emit inputsChanged();
}

void DateTimePickerState::openKeyboardInput()
{
    syncInputsFromTime();
    if (m_dialKeyboardInput)
        return;
    m_dialKeyboardInput = true;
    emit viewChanged();
}

void DateTimePickerState::typeHour(const QString& text)
{
    // Keeps the text exactly as typed and sends no inputsChanged, so the field is not rewritten
    // during typing. Typing 7 sets hour 7 and leaves the text 7; typing 99 sets hour 23 and leaves
    // 99 until a commit rewrites it.
    m_hourInput = text;
    if (const auto v = parseClampedInt(text, 0, 23); v && *v != m_hour) {
        m_hour = *v;
        emit draftChanged();
    }
}

void DateTimePickerState::typeMinute(const QString& text)
{
    m_minuteInput = text;
    if (const auto v = parseClampedInt(text, 0, 59); v && *v != m_minute) {
        m_minute = *v;
        emit draftChanged();
    }
}

void DateTimePickerState::commitInputs(bool rewrite)
{
    // A text that is empty or not an integer falls back to the current value, so clearing a field
    // does not turn the time into zero.
    const int h = parseClampedInt(m_hourInput, 0, 23).value_or(m_hour);
    const int m = parseClampedInt(m_minuteInput, 0, 59).value_or(m_minute);
    if (h != m_hour || m != m_minute) {
        m_hour = h;
        m_minute = m;
        emit draftChanged();
    }
    if (rewrite && (m_hourInput != two(h) || m_minuteInput != two(m))) {
        m_hourInput = two(h);
        m_minuteInput = two(m);
        emit inputsChanged();
    }
}

void DateTimePickerState::closeKeyboardInput()
{
    commitInputs(true);
    if (!m_dialKeyboardInput)
        return;
    m_dialKeyboardInput = false;
    emit viewChanged();
}

void DateTimePickerState::toggleMode()
{
    if (m_selectionMode != DateAndTime)
        return;
    // Has to run before the flags below change, because its condition reads them. It also brings
    // the texts back to two digits.
    if (m_timeMode && m_timeDialStyle && m_dialKeyboardInput)
        commitInputs(true);
    m_timeMode = !m_timeMode;
    if (m_timeMode) {
        m_minuteUnit = false;
        m_dialKeyboardInput = false;
        syncInputsFromTime();
    } else {
        showMonthOf(m_date);
    }
    emit viewChanged();
}

void DateTimePickerState::toggleStyle()
{
    if (m_timeMode && m_timeDialStyle && m_dialKeyboardInput)
        commitInputs(true);
    // The switch affects only the half on show; the other half keeps its style.
    if (m_timeMode) {
        m_timeDialStyle = !m_timeDialStyle;
        m_minuteUnit = false;
        m_dialKeyboardInput = false;
        syncInputsFromTime();
    } else {
        m_dateWheelStyle = !m_dateWheelStyle;
        showMonthOf(m_date);
    }
    emit viewChanged();
    emit styleChanged(m_dateWheelStyle, m_timeDialStyle);
}

void DateTimePickerState::jumpToToday()
{
    const QDate t = today();
    const QDate target = clamp(t.year(), t.month(), t.day());
    setDate(target);
    showMonthOf(target);
}

QVariantMap DateTimePickerState::confirm()
{
    // Takes the typed texts into the result without rewriting the fields, so confirming sends no
    // inputsChanged.
    if (m_timeMode && m_timeDialStyle && m_dialKeyboardInput)
        commitInputs(false);
    return {{QStringLiteral("dateTime"), QDateTime(m_date, QTime(m_hour, m_minute))},
            {QStringLiteral("dateWheelStyle"), m_dateWheelStyle},
            {QStringLiteral("timeDialStyle"), m_timeDialStyle}};
}

} // namespace zm::pickers
