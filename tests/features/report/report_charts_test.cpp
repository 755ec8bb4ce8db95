// The chart geometry: value ranges and axis labels of the trend line, the
// point a pointer selects, the palette, and the annual bar layout.
#include "features/report/annual_bar_chart.h"
#include "features/report/trend_chart_geometry.h"

#include <gtest/gtest.h>

using namespace zm;
using namespace zm::report;
using namespace zm::trendchart;

TEST(TrendChartGeometry, RangesAndAxisLabels)
{
    struct Case {
        const char* name;
        std::vector<double> values;
        bool masked;
        std::vector<QString> labels;
        bool zeroLine;
    };
    const std::vector<Case> cases = {
        {"twelve equal positive balances", std::vector<double>(12, 500.0), false, {"0", "250", "500"}, false},
        {"a range across zero", {-200, 100, 300}, false, {"-200", "50", "300"}, true},
        {"all above zero", {100, 300}, false, {"100", "200", "300"}, false},
        {"all zero", {0, 0, 0}, false, {"0", "50", "100"}, false},
        {"equal negative balances", {-40, -40}, false, {"-40", "-20", "0"}, false},
        {"masked", {0, 0}, true, {"***", "***", "***"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ValueRange r = valueRange(c.values);
        EXPECT_EQ(axisLabels(r, c.masked), c.labels);
        EXPECT_EQ(r.crossesZero(), c.zeroLine);
    }
}

TEST(TrendChartGeometry, EqualPositiveBalancesLieOnTheTopLine)
{
    const QRectF plot = plotRect(400, 220);
    const ValueRange r = valueRange(std::vector<double>(12, 500.0));
    EXPECT_DOUBLE_EQ(valueY(plot, r, 500), plot.top());
    EXPECT_DOUBLE_EQ(plot.top(), 28);
    EXPECT_DOUBLE_EQ(plot.bottom(), 192);
}

TEST(TrendChartGeometry, PointerSelectsTheNearestPoint)
{
    struct Case {
        double x;
        int count;
        double width;
        std::optional<int> index;
    };
    const Case cases[] = {
        {200, 13, 400, 5}, // (200 − 48) / 336 × 12 ≈ 5.43
        {10, 13, 400, 0}, // left of the plot
        {399, 13, 400, 12}, // right of it
        {48 + 336.0 * 5.5 / 12, 13, 400, 6}, // a half rounds away from zero
        {10, 1, 400, 0}, // a single point: any tap
        {390, 1, 400, 0},
        {200, 0, 400, std::nullopt},
        {200, 5, 60, std::nullopt}, // no room to plot
    };
    for (const Case& c : cases)
        EXPECT_EQ(touchedIndex(c.x, c.count, c.width), c.index) << c.x << " " << c.count;
}

// Long axis labels widen the room left of the plot so no digit is cut
// (capped at a third of the chart); the pointer follows the moved plot.
TEST(TrendChartGeometry, LongAxisLabelsMoveThePlotRight)
{
    const std::vector<double> huge{0, 130786273.0};
    const std::vector<QString> labels = axisLabels(valueRange(huge), false);
    ASSERT_EQ(labels.back(), QStringLiteral("130786273"));
    const double inset = leftInsetFor(labels, 600);
    EXPECT_GE(inset, 6.5 * 9 + 10);
    EXPECT_DOUBLE_EQ(plotRect(600, 220, inset).left(), inset);
    EXPECT_DOUBLE_EQ(leftInsetFor({QStringLiteral("0"), QStringLiteral("50"), QStringLiteral("100")}, 600), 48);
    EXPECT_DOUBLE_EQ(leftInsetFor(labels, 120), 48); // a third of 120 is below the least room
    EXPECT_DOUBLE_EQ(leftInsetFor({QString(40, QLatin1Char('9'))}, 300), 100); // capped at a third
    EXPECT_EQ(touchedIndex(inset - 1, 13, 600, inset), 0);
    EXPECT_EQ(touchedIndex(inset + 1, 13, 600, inset), 0);
    EXPECT_EQ(touchedIndex(600 - kRightInset, 13, 600, inset), 12);
}

TEST(TrendChartGeometry, SinglePointSitsInTheMiddle)
{
    const QRectF plot = plotRect(400, 220);
    EXPECT_DOUBLE_EQ(pointX(plot, 0, 1), 48 + 336.0 / 2);
    EXPECT_DOUBLE_EQ(pointX(plot, 12, 13), 384);
}

TEST(TrendChartGeometry, PaletteRepeatsAfterNine)
{
    EXPECT_EQ(paletteColor(0), QColor(0x3F, 0x51, 0xB5));
    EXPECT_EQ(paletteColor(9), paletteColor(0));
    EXPECT_EQ(paletteColor(8), QColor(0x60, 0x7D, 0x8B));
}

TEST(AnnualBarChart, YearWithoutPositiveAmountsDrawsGridAndLabelsOnly)
{
    std::vector<AnnualBarMonth> months(12);
    months[3].incomeMinor = -500; // a negative month draws no bar
    const AnnualBarLayout layout = annualBarLayout(months, 600, 170);
    EXPECT_EQ(layout.gridY, (std::vector<double>{10, 10 + 136 / 2.0, 146}));
    EXPECT_EQ(layout.labelAnchors.size(), 12u);
    EXPECT_TRUE(layout.incomeBars.empty());
    EXPECT_TRUE(layout.expenseBars.empty());
}

TEST(AnnualBarChart, BarsShareTheLargestValueAsScale)
{
    std::vector<AnnualBarMonth> months(12);
    months[0] = {20000, 10000};
    const AnnualBarLayout layout = annualBarLayout(months, 600, 170);
    ASSERT_EQ(layout.incomeBars.size(), 1u);
    ASSERT_EQ(layout.expenseBars.size(), 1u);
    EXPECT_DOUBLE_EQ(layout.incomeBars[0].height(), 136);
    EXPECT_DOUBLE_EQ(layout.expenseBars[0].height(), 68);
    // Slot 50 wide, centre 25, bars 22 wide either side of it.
    EXPECT_DOUBLE_EQ(layout.incomeBars[0].left(), 25 - 22 - 1);
    EXPECT_DOUBLE_EQ(layout.expenseBars[0].left(), 26);
    EXPECT_TRUE(annualBarLayout({}, 600, 170).gridY.empty());
}
