/*
 * Builds display text for amounts and dates and groups record times by day. The date-time and
 * weekday forms start from formatDate, so a change to the plain date form reaches them too.
 */
#include "ui/kit/display_format.h"

#include "core/money.h"

namespace zm::ui {

QString formatMinor(const BigInt& minor) { return minorDecimalText(minor); }

QString formatCurrencyMinor(const BigInt& minor, const QString& symbol)
{
    // The sign is taken off first so that it lands before the symbol: -1234 gives "-", then "¥",
    // then "12.34".
    if (minor < 0)
        return QStringLiteral("-") + symbol + formatMinor(-minor);
    return symbol + formatMinor(minor);
}

QString two(int value) { return QString::number(value).rightJustified(2, QLatin1Char('0')); }

QString formatDate(const QDate& date)
{
    return QString::number(date.year()) + QLatin1Char('-') + two(date.month()) + QLatin1Char('-') + two(date.day());
}

QString formatDate(const QDateTime& dateTime) { return formatDate(dateTime.date()); }

QString formatDateTime(const QDateTime& dateTime)
{
    const QTime t = dateTime.time();
    return formatDate(dateTime.date()) + QLatin1Char(' ') + two(t.hour()) + QLatin1Char(':') + two(t.minute());
}

QString formatDateWithWeekday(const QDate& date)
{
    static const char16_t* const names[] = {u"周一", u"周二", u"周三", u"周四", u"周五", u"周六", u"周日"};
    const int dow = date.dayOfWeek();
    // dayOfWeek runs from 1 for Monday to 7 for Sunday and is 0 for an invalid date, which gets no
    // weekday name instead of the index -1.
    const QString weekday = dow >= 1 && dow <= 7 ? QString::fromUtf16(names[dow - 1]) : QString();
    return formatDate(date) + QLatin1Char(' ') + weekday;
}

std::vector<DayGroup> groupByLocalDay(const std::vector<qint64>& timesMs)
{
    std::vector<DayGroup> groups;
    for (int i = 0; i < int(timesMs.size()); ++i) {
        const QDate day = QDateTime::fromMSecsSinceEpoch(timesMs[size_t(i)], Qt::LocalTime).date();
        // Only the last group is compared: days A, A, B, A give the index groups {0, 1}, {2} and
        // {3}.
        if (groups.empty() || groups.back().day != day)
            groups.push_back(DayGroup{day, {}});
        groups.back().indices.push_back(i);
    }
    return groups;
}

} // namespace zm::ui
