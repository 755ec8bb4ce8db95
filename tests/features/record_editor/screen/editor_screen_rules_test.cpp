/*
 * Pins with fixed numbers the rules that size the editor's dock, lay out the category tiles, step
 * between record types and word the labels. The tests pass plain values to free functions and
 * check what comes back, so they need no fixture, database or visible window. They share no state
 * and can run in any order. Expected sizes and texts are exact in most places, so changing a
 * constant or a wording in the rules means changing the numbers here too.
 */
#include "features/record_editor/screen/editor_screen_rules.h"

#include <gtest/gtest.h>

namespace zm::editor {
namespace {

TEST(DesktopKeyHeight, SharesTheHeightBetweenFourRows)
{
    // Four rows share what is left after 25 of fixed space: (205 - 25) / 4 = 45, capped at the
    // maximum of 42. The next two give 34, exactly the minimum, and 25, between both limits.
    EXPECT_DOUBLE_EQ(resolveDesktopKeyHeight(205, 42, 34), 42);
    EXPECT_DOUBLE_EQ(resolveDesktopKeyHeight(161, 40, 34), 34);
    EXPECT_DOUBLE_EQ(resolveDesktopKeyHeight(125, 42, 20), 25);
}

TEST(NarrowDockLayout, SplitsTheHeightAroundKeypadAndKeyboard)
{
    const NarrowDockLayout hidden = narrowDockLayout(700, 0, 34);
    EXPECT_DOUBLE_EQ(hidden.middleReserve, 132);
    // The bottom part may take whatever the middle reserve leaves: 700 - 132 = 568.
    EXPECT_DOUBLE_EQ(hidden.bottomMaximum, 568);
    EXPECT_DOUBLE_EQ(hidden.slotHeight, 288);
    EXPECT_DOUBLE_EQ(hidden.keypadHeight, 288);
    EXPECT_DOUBLE_EQ(hidden.filler, 0);
    const NarrowDockLayout keyboard = narrowDockLayout(700, 300, 34);
    EXPECT_DOUBLE_EQ(keyboard.middleReserve, 132);
    // A keyboard taller than the keypad sets the slot height, and the filler covers the
    // difference, 300 - 288 = 12.
    EXPECT_DOUBLE_EQ(keyboard.slotHeight, 300);
    EXPECT_DOUBLE_EQ(keyboard.keypadHeight, 288);
    EXPECT_DOUBLE_EQ(keyboard.filler, 12);
    const NarrowDockLayout tiny = narrowDockLayout(100, 0, 0);
    // On a tiny height the reserve is 45% of it, leaving 55 for the bottom. The keypad then
    // shrinks to 28.6, which is 52% of 55.
    EXPECT_DOUBLE_EQ(tiny.middleReserve, 45);
    EXPECT_DOUBLE_EQ(tiny.bottomMaximum, 55);
    EXPECT_NEAR(tiny.keypadHeight, 28.6, 1e-9);
    EXPECT_NEAR(tiny.slotHeight, 28.6, 1e-9);
}

TEST(DesktopDockLayout, ReservesTheMiddleZoneAndSizesTheKeys)
{
    auto reserve = [](double h, double scale = 1) {
        DesktopDockInputs in;
        in.height = h;
        in.width = 600;
        in.textScale = scale;
        return desktopDockLayout(in).middleReserve;
    };
    // 45% of 250 is 112.5, but 45% of 500 would be 225, so the share no longer decides there and
    // the reserve is 132.
    EXPECT_DOUBLE_EQ(reserve(250), 112.5);
    EXPECT_DOUBLE_EQ(reserve(500), 132);
    EXPECT_DOUBLE_EQ(reserve(900), 186);
    EXPECT_DOUBLE_EQ(reserve(500, 1.1), 124);

    DesktopDockInputs roomy;
    roomy.height = 900;
    roomy.width = 600;
    roomy.keypadPanelOpen = true;
    const DesktopDockLayout big = desktopDockLayout(roomy);
    EXPECT_DOUBLE_EQ(big.keyHeight, 42);
    EXPECT_DOUBLE_EQ(big.panelHeight, 4 * 42 + 25);
    roomy.height = 560; // compact
    EXPECT_LE(desktopDockLayout(roomy).keyHeight, 40);

    // The copy keeps the open keypad and the width of 600. Low height, a two-line error and the
    // hint row together must push the keys below 34, yet not below 18.
    DesktopDockInputs tight = roomy;
    tight.height = 330;
    tight.errorMessage = QStringLiteral("第一行\n第二行");
    tight.budgetHintRow = true;
    const DesktopDockLayout small = desktopDockLayout(tight);
    EXPECT_GE(small.keyHeight, 18);
    EXPECT_LT(small.keyHeight, 34);

    DesktopDockInputs remarks;
    remarks.height = 900;
    remarks.width = 600;
    remarks.remarksPanelOpen = true;
    EXPECT_DOUBLE_EQ(desktopDockLayout(remarks).panelHeight, 184);
    remarks.remarksPanelOpen = false;
    EXPECT_DOUBLE_EQ(desktopDockLayout(remarks).panelHeight, 0);
}

TEST(CategoryGrid, ColumnsAndTileWidths)
{
    EXPECT_EQ(categoryGridColumns(350), 4);
    // Three gaps of 6 between four tiles: (350 - 18) / 4 = 83. With five columns it is (400 - 24)
    // / 5 = 75.2.
    EXPECT_DOUBLE_EQ(categoryTileWidth(350), 83);
    EXPECT_EQ(categoryGridColumns(400), 5);
    EXPECT_DOUBLE_EQ(categoryTileWidth(400), 75.2);
}

TEST(TypeSwitcher, StepsWithoutWrapping)
{
    EXPECT_EQ(steppedType(0, -1), std::nullopt);
    EXPECT_EQ(steppedType(9, 1), std::nullopt);
    EXPECT_EQ(steppedType(2, 1), 3);
    // Types follow the switcher's order, not their numeric value: 16 sits just before 9, the last
    // one.
    EXPECT_EQ(steppedType(9, -1), 16);
    // 9 already ends the row, so a type without a next step here is one the row does not contain.
    EXPECT_EQ(steppedType(5, 1), std::nullopt);
}

TEST(TypeSwitcher, SwipeJudgementTable)
{
    // Negative dx is a move to the left and steps forward; us is the duration in microseconds,
    // with 0 for unknown. So 40 px in 50'000 is 800 px/s and counts as a fling, while 40 px in a
    // full second does not.
    struct Case {
        const char* name;
        double dx, dy;
        qint64 us;
        bool shield;
        int step;
    };
    const Case cases[] = {
        {"slow 50 px to the left steps on", -50, 10, 2'000'000, false, 1},
        {"slow 50 px to the right steps back", 50, 10, 2'000'000, false, -1},
        {"slow 40 px does not step", -40, 0, 1'000'000, false, 0},
        {"fast 40 px fling steps", -40, 0, 50'000, false, 1},
        {"just too diagonal", -40, 27, 50'000, false, 0},
        {"diagonal 60 by 50", -60, 50, 100'000, false, 0},
        {"started on a chip strip", -80, 0, 100'000, true, 0},
        {"unknown duration judged by distance", -49, 0, 0, false, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(judgeTypeSwipe(c.dx, c.dy, c.us, c.shield), c.step) << c.name;
    // Here the velocity is given directly, after the two distances. 30 px steps only because the
    // fling points the same way.
    EXPECT_EQ(judgeTypeDrag(-30, 0, -400, 0, false), 1);
    EXPECT_EQ(judgeTypeDrag(-30, 0, 400, 0, false), 0); // velocity against the distance
    EXPECT_EQ(judgeTypeDrag(-40, 0, -400, -300, false), 0); // fling too vertical
}

TEST(DatePill, TodayThisYearAndOtherYears)
{
    // The current time is an argument, so the expected labels do not depend on the day the test
    // runs.
    const QDateTime now(QDate(2026, 12, 16), QTime(12, 0));
    EXPECT_EQ(datePillLabel(QDateTime(QDate(2026, 12, 16), QTime(9, 5)), now), QStringLiteral("今天 09:05"));
    EXPECT_EQ(datePillLabel(QDateTime(QDate(2026, 3, 3), QTime(18, 30)), now), QStringLiteral("03-03 18:30"));
    EXPECT_EQ(datePillLabel(QDateTime(QDate(2023, 3, 3), QTime(18, 30)), now), QStringLiteral("2023-03-03 18:30"));
}

TEST(DockTexts, SummaryAndConvertedLabels)
{
    EXPECT_EQ(categorySummary(QStringLiteral("午餐"), QStringLiteral("餐饮")), QStringLiteral("餐饮 · 午餐"));
    // A parent with the same name is not repeated.
    EXPECT_EQ(categorySummary(QStringLiteral("餐饮"), QStringLiteral("餐饮")), QStringLiteral("餐饮"));
    EXPECT_EQ(categorySummary(QStringLiteral("午餐"), std::nullopt), QStringLiteral("午餐"));
    EXPECT_EQ(convertedLineLabel(false, std::nullopt, QStringLiteral("CNY"), std::nullopt),
              QStringLiteral("折算人民币"));
    EXPECT_EQ(convertedLineLabel(false, std::nullopt, QStringLiteral("CNY"), QStringLiteral("人民币元")),
              QStringLiteral("折算人民币元"));
    // An account name takes the place of the currency in the label.
    EXPECT_EQ(convertedLineLabel(false, QStringLiteral("招行"), QStringLiteral("CNY"), std::nullopt),
              QStringLiteral("入账招行"));
    EXPECT_EQ(convertedLineLabel(true, std::nullopt, QStringLiteral("CNY"), std::nullopt), QStringLiteral("转入CNY"));
}

TEST(BudgetHint, TextsAndTones)
{
    // Amounts are in minor units: 300000 - 120000 = 180000, shown as ¥1800.00. The percentage is
    // passed in, not worked out from the amounts.
    BudgetHintView left = budgetHintView(false, 0, BigInt(300000), BigInt(120000), 40.0);
    EXPECT_EQ(left.text, QStringLiteral("月总预算: 剩余 ¥1800.00 (40.0%)"));
    EXPECT_EQ(left.tone, QStringLiteral("green"));
    EXPECT_FALSE(left.warning);
    BudgetHintView over = budgetHintView(true, 1, BigInt(100000), BigInt(103500), 103.5);
    EXPECT_EQ(over.text, QStringLiteral("年分类预算: 已超支 ¥35.00 (103.5%)"));
    EXPECT_EQ(over.tone, QStringLiteral("red"));
    EXPECT_TRUE(over.warning);
    EXPECT_EQ(budgetHintView(false, 2, BigInt(200000), BigInt(50000), 25).text,
              QStringLiteral("月储蓄目标: 目标 ¥2000.00，已存 ¥500.00，待存 ¥1500.00"));
    EXPECT_EQ(budgetHintView(false, 2, BigInt(200000), BigInt(200000), 100).text,
              QStringLiteral("月储蓄目标: 目标 ¥2000.00，已存 ¥2000.00，已达成目标"));
    // Past a savings target the surplus is shown, 150 - 100 = 50 or ¥0.50, and the warning is set
    // as for overspending.
    const BudgetHintView exceeded = budgetHintView(false, 2, BigInt(100), BigInt(150), 150);
    EXPECT_TRUE(exceeded.text.endsWith(QStringLiteral("超额 ¥0.50")));
    EXPECT_TRUE(exceeded.warning);
}

} // namespace
} // namespace zm::editor
