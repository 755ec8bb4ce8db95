// Display formatting of amounts and dates shared by every screen: plain
// decimals with two digits and no grouping, the minus sign before a currency
// symbol, year-month-day dates with two-digit month and day, times as hour
// and minute without seconds.
#pragma once

#include "core/decimal.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <vector>

namespace zm::ui {

// "-" when negative, whole units, ".", two digits ("0.05", "1234.56").
QString formatMinor(const BigInt& minor);
// Symbol then formatMinor; a negative amount reads "-¥12.34".
QString formatCurrencyMinor(const BigInt& minor, const QString& symbol = QStringLiteral("¥"));
// Decimal text left-padded with "0" to two characters ("07", "123").
QString two(int value);
// Year (unpadded), "-", two-digit month, "-", two-digit day.
QString formatDate(const QDate& date);
QString formatDate(const QDateTime& dateTime);
// formatDate, " ", two-digit hour and minute, in the value's own zone.
QString formatDateTime(const QDateTime& dateTime);
// formatDate, a blank and "周一" … "周日".
QString formatDateWithWeekday(const QDate& date);

// Records grouped by local day, neighbours only: a day reappearing after
// another one starts a new group. `times` are the records' times in ms; each
// group holds its local day and the indices of its records in input order.
struct DayGroup {
    QDate day;
    std::vector<int> indices;
};
std::vector<DayGroup> groupByLocalDay(const std::vector<qint64>& timesMs);

} // namespace zm::ui
