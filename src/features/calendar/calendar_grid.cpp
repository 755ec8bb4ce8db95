/*
 * Works out, without any state, a month's blanks and rows, its cell height, and the signed amount
 * or dot of a day.
 */
#include "features/calendar/calendar_grid.h"

#include "ui/kit/display_format.h"

#include <algorithm>
#include <cmath>

namespace zm::calendar {

// The second modulo keeps the result in 0 to 6 for input below 1 too: 0 gives (-1 + 7) % 7 = 6.
int leadingBlanks(int firstWeekday) { return ((firstWeekday - 1) % 7 + 7) % 7; }

int rowCountForMonth(int firstWeekday, int daysInMonth)
{
    const int cells = leadingBlanks(firstWeekday) + daysInMonth;
    // Adding 6 rounds the division up: 31 days from a Saturday fill 5 + 31 = 36 cells, and 42 / 7
    // = 6 rows.
    return std::clamp((cells + 6) / 7, 4, 6);
}

double cellHeightForContext(const CellContext& context)
{
    const double h = context.windowHeight;
    const double s = std::clamp(context.textScale, 1.0, 1.35);
    const double rows = std::max(context.rows, 1);
    if (context.desktopPane)
        return std::clamp((h >= 740 ? 58.0 : 52.0) * s, 48.0, 68.0);
    if (context.desktopOrTablet && h < 680)
        return std::clamp(std::clamp(h - 385, 180.0, 224.0) / rows, 32.0, 40.0);
    // std::clamp is undefined when its upper bound is below the lower one, hence the floor of 42:
    // height 500 with 6 rows gives only 195 / 6 = 32.5.
    const double upper = std::max(42.0, std::clamp(h - 305, 192.0, 390.0) / rows);
    return std::clamp((h >= 700 ? 54.0 : 46.0) * s, 42.0, upper);
}

double gridRowHeight(double cellHeight, double availableHeight, int rows)
{
    if (rows <= 0 || !std::isfinite(availableHeight))
        return cellHeight;
    return std::min(cellHeight, availableHeight / rows);
}

DayLine dayLineOf(const BigInt& expenseMinor, const BigInt& incomeMinor, bool hasRecords)
{
    if (expenseMinor != 0) {
        if (expenseMinor > 0)
            return {DayLineKind::expense, QStringLiteral("-") + ui::formatMinor(expenseMinor)};
        return {DayLineKind::income, QStringLiteral("+") + ui::formatMinor(BigInt(-expenseMinor))};
    }
    if (incomeMinor != 0) {
        if (incomeMinor > 0)
            return {DayLineKind::income, QStringLiteral("+") + ui::formatMinor(incomeMinor)};
        return {DayLineKind::expense, QStringLiteral("-") + ui::formatMinor(BigInt(-incomeMinor))};
    }
    if (hasRecords)
        return {DayLineKind::dot, {}};
    return {};
}

} // namespace zm::calendar
