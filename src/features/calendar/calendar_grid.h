// The geometry of the calendar page's month grid and the one line a day cell
// shows under its number. Pure; the page and its view model use them.
#pragma once

#include "core/decimal.h"

#include <QString>

namespace zm::calendar {

// Empty cells before day 1 in a week that starts on Monday (firstWeekday 1
// Monday to 7 Sunday).
int leadingBlanks(int firstWeekday);
// Rows of the month's grid: ceil((blanks + days) / 7), within 4 to 6. The
// last row is not padded.
int rowCountForMonth(int firstWeekday, int daysInMonth);

// Where the grid is shown.
struct CellContext {
    bool desktopPane = false; // the split layout's left pane
    bool desktopOrTablet = false;
    double windowHeight = 0;
    double textScale = 1.0; // clamped to 1.0 .. 1.35
    int rows = 5;
};
// The height of a day cell. The compact form clamps between 42 and
// clamp(H - 305, 192, 390) / rows; where that upper value falls below 42
// (low windows with 5 or 6 rows) the cell is 42.
double cellHeightForContext(const CellContext& context);
// The height a grid row gets: the cell height, or the available height
// divided by the rows when that is smaller and finite.
double gridRowHeight(double cellHeight, double availableHeight, int rows);

enum class DayLineKind { none, dot, expense, income };
// What a day cell shows under its number: its expense (a negative expense
// as income), else its income (a negative income as expense), else a dot
// for a day with records, else nothing. `expense` tells red from green.
struct DayLine {
    DayLineKind kind = DayLineKind::none;
    QString text;
    bool operator==(const DayLine&) const = default;
};
DayLine dayLineOf(const BigInt& expenseMinor, const BigInt& incomeMinor, bool hasRecords);

} // namespace zm::calendar
