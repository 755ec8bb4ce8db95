// The pure rules of the hub's cards and the tag screens: tag colour texts
// and their fallbacks, the months of the monthly card, the labels of a top
// bill, the colours and shares of the two donuts, the hub's granularity
// switch and month jump, and the amount text of a child-tag chip.
#include "features/stats/stats_hub_cards.h"
#include "features/stats/stats_painters.h"
#include "features/stats/tag_color.h"
#include "features/stats/tag_stats_notifier.h"
#include "support/local_time.h"

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::stats;
namespace {

// An empty `argb` means the text must be refused.
struct ColourCase {
    const char* text;
    std::optional<QRgb> argb;
};

TEST(TagColorTest, ReadsEachAcceptedFormAndRefusesTheRest)
{
    // Six digits after # get full opacity, eight carry their own alpha. A bare text made only of
    // decimal digits is read as a decimal number: 123456 is 0x01E240 and 16711680 is 0xFF0000.
    // Letters make it hexadecimal, as in ff8800. After 0x a short number is filled with zeros on
    // the left.
    const ColourCase cases[] = {
        {"#FF8800", 0xFFFF8800}, {"#80FF8800", 0x80FF8800}, {"#F80", std::nullopt},     {"ff8800", 0xFFFF8800},
        {"123456", 0xFF01E240},  {"0x123", 0xFF000123},     {"0X80FF8800", 0x80FF8800}, {"16711680", 0xFFFF0000},
        {"   ", std::nullopt},   {"", std::nullopt},        {"0x", std::nullopt},       {"#GG0000", std::nullopt},
    };
    for (const ColourCase& c : cases) {
        const std::optional<QColor> colour = parseTagColor(QString::fromLatin1(c.text));
        // This must be fatal: the branch below reads the expected value, which exists only when
        // both sides agree.
        ASSERT_EQ(colour.has_value(), c.argb.has_value()) << c.text;
        if (colour) {
            EXPECT_EQ(colour->rgba(), *c.argb) << c.text;
        }
    }
    EXPECT_FALSE(parseTagColor(std::nullopt));
}

// The face for QML takes a variant, and an invalid variant stands for a tag without a colour.
TEST(TagColorTest, QmlFaceFallsBackToTheGivenColourOrThePalette)
{
    TagColor face;
    EXPECT_FALSE(face.parseTagColor(QVariant()).isValid());
    EXPECT_EQ(face.parseTagColor(QStringLiteral("#FF8800")).value<QColor>(), QColor(0xFF, 0x88, 0x00));
    // The three-digit form is one QColor itself would understand, but the tag rules refuse it, so
    // the given fallback is used.
    EXPECT_EQ(face.colorOr(QStringLiteral("#F80"), Qt::blue), QColor(Qt::blue));
    EXPECT_EQ(face.sliceColor(QVariant(), 0), QColor(QStringLiteral("#1E88E5")));
    // The palette repeats: index 8 gives the colour of index 0.
    EXPECT_EQ(face.sliceColor(QVariant(), 8), QColor(QStringLiteral("#1E88E5")));
    EXPECT_EQ(face.sliceColor(QStringLiteral("not a colour"), 4), QColor(QStringLiteral("#FB8C00")));
}

// Builds a ranking row whose name is its id; without a colour argument the row has none, so the
// palette applies.
TagRankingItem rankingItem(const QString& id, qint64 minor, std::optional<QString> color = std::nullopt)
{
    TagRankingItem item;
    item.tagId = id;
    item.name = id;
    item.moneyMinor = minor;
    item.color = color;
    return item;
}

TEST(TagDonutTest, SlicesSkipEmptyRowsShareTheRingAndReuseThePalette)
{
    std::vector<int> parts;
    // 1 of 3 rounds down to 3333. The zero row is dropped before the ring is closed, so b is the
    // last slice and takes 10000 − 3333 = 6667.
    for (const TagDonutSlice& s : tagDonutSlices({rankingItem("a", 1), rankingItem("b", 2), rankingItem("c", 0)}))
        parts.push_back(s.basisPoints);
    EXPECT_EQ(parts, (std::vector<int>{3333, 6667}));

    // Nine rows whose colour text can't be read, so each falls back to the palette, and the ninth
    // has to start it again.
    std::vector<TagRankingItem> nine;
    for (int i = 0; i < 9; ++i)
        nine.push_back(rankingItem(QString::number(i), 100, QStringLiteral("bad")));
    const std::vector<TagDonutSlice> slices = tagDonutSlices(nine);
    ASSERT_EQ(slices.size(), 9u);
    EXPECT_EQ(slices[8].color, slices[0].color);
    EXPECT_EQ(slices[0].color, QColor(QStringLiteral("#1E88E5")));
    // Zero and negative amounts get no slice, so a ranking of nothing else gives an empty donut.
    EXPECT_TRUE(tagDonutSlices({rankingItem("a", 0), rankingItem("b", -5)}).empty());
    EXPECT_EQ(tagDonutSlices({rankingItem("a", 5, QStringLiteral("#00FF00"))})[0].color, QColor(Qt::green));
}

TEST(TagChildAmountTest, SignsFollowTheSideAndANegativeAmountFlipsIt)
{
    // The first amount is the expense and normally shows a minus, the second is the income and
    // shows a plus. A side of zero is left out, unless both are zero, when one unsigned zero is
    // shown.
    EXPECT_EQ(tagChildAmountText(BigInt(-500), BigInt(0)), QStringLiteral("+¥5.00"));
    EXPECT_EQ(tagChildAmountText(BigInt(0), BigInt(0)), QStringLiteral("¥0.00"));
    EXPECT_EQ(tagChildAmountText(BigInt(1234), BigInt(100)), QStringLiteral("-¥12.34 +¥1.00"));
    EXPECT_EQ(tagChildAmountText(BigInt(0), BigInt(-100)), QStringLiteral("-¥1.00"));
}

// Gives a bucket for each of the twelve months; only the listed ones get an expense, which is how
// the card tells months with records from empty ones.
std::vector<report::MonthlyBucketSummary> yearOf(int year, std::initializer_list<int> monthsWithRecords)
{
    std::vector<report::MonthlyBucketSummary> months;
    for (int m = 1; m <= 12; ++m) {
        report::MonthlyBucketSummary s;
        s.year = year;
        s.month = m;
        for (int with : monthsWithRecords)
            if (with == m)
                s.expenseCount = 1;
        months.push_back(s);
    }
    return months;
}

std::vector<int> monthNumbers(const MonthlyCardRows& rows)
{
    std::vector<int> out;
    for (const report::MonthlyBucketSummary& m : rows.months)
        out.push_back(m.month);
    return out;
}

// The arguments after the buckets are the year shown, the selected month if there is one, the
// current period, and whether all months are wanted.
TEST(MonthlyCardRowsTest, CurrentYearListsMonthsSoFarPastYearsAllTwelve)
{
    const ledger::BillingPeriod may = ledger::BillingPeriod::starting(2025, 5, 1);
    MonthlyCardRows rows = monthlyCardRows(yearOf(2025, {1, 3}), 2025, 5, may, false);
    // With May current and nothing later holding records, the list runs from May down to January,
    // newest first. The button stays because seven months are left out.
    EXPECT_EQ(monthNumbers(rows), (std::vector<int>{5, 4, 3, 2, 1}));
    EXPECT_TRUE(rows.showToggle);
    rows = monthlyCardRows(yearOf(2025, {}), 2025, 5, may, true);
    EXPECT_EQ(monthNumbers(rows).size(), 12u);
    EXPECT_EQ(monthNumbers(rows).front(), 12);
    EXPECT_TRUE(rows.showToggle);
    // A later month with records and the selected future month stay.
    rows = monthlyCardRows(yearOf(2025, {9}), 2025, 7, may, false);
    // The current month is still May. 9 stays for its records and 7 because it is selected, while
    // 6, 8 and 10 to 12 are left out.
    EXPECT_EQ(monthNumbers(rows), (std::vector<int>{9, 7, 5, 4, 3, 2, 1}));
    // A past year: all twelve, no button; December current: nothing left out.
    rows = monthlyCardRows(yearOf(2024, {}), 2024, std::nullopt, may, false);
    EXPECT_EQ(monthNumbers(rows).size(), 12u);
    EXPECT_FALSE(rows.showToggle);
    rows = monthlyCardRows(yearOf(2025, {}), 2025, std::nullopt, ledger::BillingPeriod::starting(2025, 12, 1), false);
    EXPECT_FALSE(rows.showToggle);
}

TEST(TopBillLabelTest, CategoryParentTypeAndAccount)
{
    // Without a category the label comes from the record's type; a value outside the known types
    // ends at the uncategorised text.
    EXPECT_EQ(topBillLabel(ledger::RecordType::fee, std::nullopt, std::nullopt), QStringLiteral("手续费"));
    EXPECT_EQ(topBillLabel(ledger::RecordType(99), std::nullopt, std::nullopt), QStringLiteral("未分类"));
    EXPECT_EQ(topBillLabel(ledger::RecordType::expense, QStringLiteral("早餐"), QStringLiteral("餐饮")),
              QStringLiteral("餐饮 · 早餐"));
    // A category without a parent stands alone, with no separator in front.
    EXPECT_EQ(topBillLabel(ledger::RecordType::expense, QStringLiteral("早餐"), std::nullopt), QStringLiteral("早餐"));
    EXPECT_EQ(topBillSubtitle(localMs(2025, 3, 7, 9, 5), QStringLiteral("现金")), QStringLiteral("03-07 09:05 · 现金"));
    // An empty account name also removes the separator before it.
    EXPECT_EQ(topBillSubtitle(localMs(2025, 3, 7, 9, 5), QString()), QStringLiteral("03-07 09:05"));
}

// Each entry pairs a row index with a colour. Two equal reds side by side would look like one
// slice, so the second takes palette entry 1; the blue one differs from its neighbour and stays.
TEST(HubSliceColorsTest, ANeighbourOfTheSameColourTakesThePaletteColourOfItsRow)
{
    const QColor red(Qt::red);
    const std::vector<QColor> colors = hubSliceColors({{0, red}, {1, red}, {2, Qt::blue}});
    EXPECT_EQ(colors[0], red);
    EXPECT_EQ(colors[1], QColor(QStringLiteral("#009688")));
    EXPECT_EQ(colors[2], QColor(Qt::blue));
}

TEST(HubPeriodTest, GranularitySwitchKeepsTheShownTimeAndMonthJumpCounts)
{
    // June 2025 is the point the offsets are counted from; the 1 in the calls below is the day on
    // which a billing month starts.
    const qint64 now = localMs(2025, 6, 15, 12);
    // March 2023 to year: 2023 at offset -2; back to month: June 2023.
    auto toYear = hubGranularitySwitch(StatRangeKind::month, StatRangeKind::year,
                                       ledger::BillingPeriod::starting(2023, 3, 1), 1, now);
    ASSERT_TRUE(toYear);
    EXPECT_EQ(toYear->offset, -2);
    auto toMonth =
        hubGranularitySwitch(StatRangeKind::year, StatRangeKind::month, ledger::BillingPeriod::year(2023, 1), 1, now);
    ASSERT_TRUE(toMonth);
    // A year has no month of its own, so today's month is used in it: June 2023 is 24 months
    // before June 2025. The current year therefore leads back to offset 0.
    EXPECT_EQ(toMonth->offset, -24);
    EXPECT_EQ(statsHubPeriod(StatRangeKind::month, toMonth->offset, 1, now).month(), 6);
    toMonth =
        hubGranularitySwitch(StatRangeKind::year, StatRangeKind::month, ledger::BillingPeriod::year(2025, 1), 1, now);
    EXPECT_EQ(toMonth->offset, 0);
    // Choosing the granularity already in use gives no result, which tells the caller that nothing
    // changes.
    EXPECT_FALSE(hubGranularitySwitch(StatRangeKind::month, StatRangeKind::month,
                                      ledger::BillingPeriod::starting(2025, 6, 1), 1, now));
    // Twelve months for the year and three from June to March: −12 − 3 = −15.
    EXPECT_EQ(hubJumpToMonth(2024, 3, 1, now).offset, -15);

    // January 2025 stepped back: December 2024.
    const ledger::BillingPeriod back = statsHubPeriod(StatRangeKind::month, -1, 1, localMs(2025, 1, 10, 12));
    EXPECT_EQ(hubPeriodLabel(StatRangeKind::month, back), QStringLiteral("2024年12月"));
    // Start day 25 on 20 December: the month that began on 25 November.
    const ledger::BillingPeriod cur = statsHubPeriod(StatRangeKind::month, 0, 25, localMs(2025, 12, 20, 12));
    EXPECT_EQ(cur.month(), 11);
    EXPECT_EQ(hubPeriodLabel(StatRangeKind::year, ledger::BillingPeriod::year(2025, 1)), QStringLiteral("2025年"));
}

TEST(TagPeriodPickTest, PickedMonthAndYearBecomeOffsets)
{
    EXPECT_EQ(monthOffsetTo(2024, 3, 1, localMs(2025, 6, 15, 12)), -15);
    // Years ahead are allowed and give positive offsets.
    EXPECT_EQ(yearOffsetTo(2027, 1, localMs(2025, 6, 15, 12)), 2);
}

// The hub's trend chart on a 400 × 152 canvas: plot 18 … 386 wide, 22 …
// 130 high.
TEST(HubTrendGeometryTest, PointsScaleToTheLargestValueAndNegativesLieOnTheBaseline)
{
    // Buckets are (386 − 18) / (n − 1) apart, so three lie at 18, 202 and 386. With 200 as the
    // largest value, 100 lands halfway up: 130 − 108 / 2 = 76. A negative value is held at 130 and
    // doesn't affect the scale.
    const struct {
        const char* name;
        std::vector<double> values;
        std::vector<QPointF> points;
    } cases[] = {
        {"one bucket in the middle", {500}, {{202, 22}}},
        {"all zero on the baseline (scale 100)", {0, 0}, {{18, 130}, {386, 130}}},
        {"a negative bucket on the baseline", {-300, 200, 100}, {{18, 130}, {202, 22}, {386, 76}}},
        {"no buckets", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HubTrendGeometry::points(c.values, 400, 152), c.points);
    }
    // The side margins take 32 of the width, and those above and below take 44 of the height, so
    // exactly these sizes leave nothing to draw in.
    EXPECT_TRUE(HubTrendGeometry::points({1, 2}, 32, 152).empty()); // no plot width
    EXPECT_TRUE(HubTrendGeometry::points({1, 2}, 400, 44).empty()); // no plot height
}

TEST(HubTrendGeometryTest, LabelsUnderFirstMiddleAndLastBucketKeptInsideTheChart)
{
    // The middle label is at n / 2. With two buckets that is also the last one, and with a single
    // bucket all three coincide; an index is listed once.
    EXPECT_EQ(HubTrendGeometry::labelIndexes(30), (std::vector<int>{0, 15, 29})); // a month of days
    EXPECT_EQ(HubTrendGeometry::labelIndexes(12), (std::vector<int>{0, 6, 11})); // months 1, 7 and 12
    EXPECT_EQ(HubTrendGeometry::labelIndexes(2), (std::vector<int>{0, 1}));
    EXPECT_EQ(HubTrendGeometry::labelIndexes(1), (std::vector<int>{0}));
    EXPECT_TRUE(HubTrendGeometry::labelIndexes(0).empty());
    EXPECT_DOUBLE_EQ(HubTrendGeometry::labelLeft(200, 40, 400), 180);
    EXPECT_DOUBLE_EQ(HubTrendGeometry::labelLeft(18, 40, 400), 0); // kept at the left edge
    // Centred, it would start at 366 and run past the edge, so it is moved back to 400 − 40.
    EXPECT_DOUBLE_EQ(HubTrendGeometry::labelLeft(386, 40, 400), 360); // and at the right one
    // The limit on the right would be −100 here; the left edge wins, so the label's start stays
    // visible.
    EXPECT_DOUBLE_EQ(HubTrendGeometry::labelLeft(20, 500, 400), 0); // wider than the chart
}

TEST(HubTrendGeometryTest, TooltipStaysFourInsideAndGoesBelowAPointNearTheTop)
{
    const QSizeF box(80, 40);
    const struct {
        const char* name;
        QPointF point;
        QRectF rect;
    } cases[] = {
        {"centred above", {200, 100}, {160, 50, 80, 40}},
        {"at the right edge", {386, 100}, {316, 50, 80, 40}},
        {"at the left edge", {18, 100}, {4, 50, 80, 40}},
        {"near the top: below the point", {200, 22}, {160, 32, 80, 40}},
        {"top at exactly 2 stays above", {200, 52}, {160, 2, 80, 40}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HubTrendGeometry::tooltipBox(c.point, box, 400), c.rect);
    }
}

TEST(HubTrendGeometryTest, PointerPicksTheNearestBucketHalvesUpward)
{
    // Plot 400 − 32 = 368 wide; with 5 buckets one step is 92.
    const struct {
        // The first bucket is at 18, so 64 is exactly half a step away and belongs to the second.
        // Without a size the plot is 288 − 32 = 256 wide, which puts the border between two
        // buckets at 146: 150 gives 1 and 80 gives 0.
        double x, width;
        int count, bucket;
    } cases[] = {
        {18, 400, 5, 0},   {18 + 45.9, 400, 5, 0}, {18 + 46, 400, 5, 1}, // a half goes up
        {0, 400, 5, 0},    {399, 400, 5, 4},       {10, 400, 1, 0},      {390, 400, 1, 0},
        {100, 400, 0, -1}, {10, 32, 5, -1},        {150, 0, 2, 1}, // unsized: 288 wide
        {80, 0, 2, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HubTrendGeometry::bucketAt(c.x, c.width, c.count), c.bucket)
            << c.x << " " << c.width << " " << c.count;
}

} // namespace
} // namespace zm::test
