// The month grid's geometry and the line under a day's number.
#include "features/calendar/calendar_grid.h"

#include "domain/stats/calendar_month.h"

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::calendar;

TEST(CalendarGridTest, RowsFollowTheMonthsShape)
{
    const struct {
        int year, month, blanks, rows;
    } cases[] = {
        {2021, 2, 0, 4}, // 28 days from a Monday
        {2025, 3, 5, 6}, // 31 days from a Saturday
        {2024, 9, 6, 6}, // 30 days from a Sunday
        {2026, 8, 5, 6}, // 31 days from a Saturday
        {2024, 6, 5, 5}, // 30 days from a Saturday
        {2024, 4, 0, 5},
    };
    for (const auto& c : cases) {
        const stats::CalendarMonth m = stats::CalendarMonth::of(c.year, c.month);
        EXPECT_EQ(leadingBlanks(m.firstWeekday()), c.blanks) << c.year << "-" << c.month;
        EXPECT_EQ(rowCountForMonth(m.firstWeekday(), m.dayCount()), c.rows) << c.year << "-" << c.month;
    }
    // Six rows hold 5 blanks and 31 days: 36 cells, the last row not padded.
    EXPECT_EQ(leadingBlanks(6) + 31, 36);
}

TEST(CalendarGridTest, CellHeights)
{
    const struct {
        const char* name;
        CellContext context;
        double height;
    } cases[] = {
        {"desktop pane, tall", {true, true, 800, 1.0, 5}, 58},
        {"desktop pane, low", {true, true, 700, 1.0, 5}, 52},
        {"desktop pane, large text", {true, true, 800, 2.0, 5}, 68},
        {"desktop one column, low", {false, true, 600, 1.0, 5}, 40},
        {"desktop one column, very low", {false, true, 480, 1.0, 6}, 32},
        {"narrow, tall", {false, false, 900, 1.0, 5}, 54},
        {"narrow, medium", {false, false, 690, 1.0, 5}, 46},
        {"narrow, scaled but capped by the rows", {false, false, 700, 1.35, 6}, 65},
        // Below 557 with 6 rows the upper bound would fall under 42.
        {"narrow, 480 high, 6 rows", {false, false, 480, 1.0, 6}, 42},
        {"narrow, 480 high, 5 rows", {false, false, 480, 1.35, 5}, 42},
        {"narrow, 556 high, 6 rows", {false, false, 556, 1.0, 6}, 42},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(cellHeightForContext(c.context), c.height) << c.name;
    EXPECT_DOUBLE_EQ(gridRowHeight(54, 200, 5), 40);
    EXPECT_DOUBLE_EQ(gridRowHeight(54, std::numeric_limits<double>::infinity(), 5), 54);
    EXPECT_DOUBLE_EQ(gridRowHeight(54, 400, 5), 54);
}

TEST(CalendarGridTest, DayLines)
{
    const struct {
        qint64 expense, income;
        bool records;
        DayLine line;
    } cases[] = {
        {12000, 5000, true, {DayLineKind::expense, "-120.00"}},
        {0, 5000, true, {DayLineKind::income, "+50.00"}},
        {-300, 0, true, {DayLineKind::income, "+3.00"}},
        {0, -300, true, {DayLineKind::expense, "-3.00"}},
        {0, 0, true, {DayLineKind::dot, {}}},
        {0, 0, false, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dayLineOf(c.expense, c.income, c.records), c.line) << c.expense << " " << c.income;
}

} // namespace zm::test
