/*
 * Pins the exact strings made from amounts, dates and times, and the grouping of timestamps by
 * local day. Amounts are counted in hundredths and held in a BigInt, so they are not bound to 64
 * bits.
 */
#include "ui/kit/display_format.h"
#include "support/local_time.h"

#include <gtest/gtest.h>

namespace zm::ui {
namespace {

TEST(DisplayFormat, MinorAmounts)
{
    const std::pair<qint64, const char*> cases[] = {{0, "0.00"},   {5, "0.05"},         {-5, "-0.05"},
                                                    {100, "1.00"}, {123456, "1234.56"}, {100000000, "1000000.00"}};
    for (const auto& [minor, text] : cases)
        EXPECT_EQ(formatMinor(BigInt(minor)), QString::fromUtf8(text)) << minor;
    // One digit more than 64 bits can hold: 9223372036854775807 * 10 + 7 ends in 77, and those two
    // digits become the decimals.
    const BigInt beyond64 = BigInt(std::numeric_limits<qint64>::max()) * 10 + 7;
    EXPECT_EQ(formatMinor(beyond64), QStringLiteral("922337203685477580.77"));
}

TEST(DisplayFormat, CurrencyAmountsPutTheMinusBeforeTheSymbol)
{
    EXPECT_EQ(formatCurrencyMinor(BigInt(-1234)), QStringLiteral("-¥12.34"));
    EXPECT_EQ(formatCurrencyMinor(BigInt(0)), QStringLiteral("¥0.00"));
    EXPECT_EQ(formatCurrencyMinor(BigInt(99), QStringLiteral("$")), QStringLiteral("$0.99"));
}

TEST(DisplayFormat, TwoDigitsAndDates)
{
    EXPECT_EQ(two(7), QStringLiteral("07"));
    EXPECT_EQ(two(12), QStringLiteral("12"));
    // Two digits is a minimum width; longer numbers are not cut.
    EXPECT_EQ(two(123), QStringLiteral("123"));
    EXPECT_EQ(formatDate(QDate(2024, 3, 7)), QStringLiteral("2024-03-07"));
    // Month and day are padded, the year is not.
    EXPECT_EQ(formatDate(QDate(999, 1, 1)), QStringLiteral("999-01-01"));
    // Seconds are dropped, not rounded: 09:05:59 stays 09:05.
    EXPECT_EQ(formatDateTime(QDateTime(QDate(2024, 3, 7), QTime(9, 5, 59))), QStringLiteral("2024-03-07 09:05"));
    EXPECT_EQ(formatDateWithWeekday(QDate(2025, 6, 2)), QStringLiteral("2025-06-02 周一"));
    EXPECT_EQ(formatDateWithWeekday(QDate(2025, 6, 8)), QStringLiteral("2025-06-08 周日"));
}

TEST(DisplayFormat, GroupsOnlyNeighbouringRecordsOfOneLocalDay)
{
    // Where a day begins depends on the time zone, so it is fixed before any timestamp is made.
    const test::ScopedTimeZone zone("Asia/Shanghai");
    const qint64 may3Late = test::localMs(2025, 5, 3, 23, 59);
    const qint64 may4Start = test::localMs(2025, 5, 4, 0, 0);
    auto groups = groupByLocalDay({may3Late, may4Start});
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].day, QDate(2025, 5, 3));
    EXPECT_EQ(groups[1].day, QDate(2025, 5, 4));

    // Order is kept and nothing is merged across a gap: days 3, 3, 4, 3 give the index groups {0,
    // 1}, {2} and {3}, so 3 May appears twice.
    groups = groupByLocalDay({may3Late, may3Late - 60000, may4Start, may3Late});
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].indices, (std::vector<int>{0, 1}));
    EXPECT_EQ(groups[2].indices, (std::vector<int>{3}));
    EXPECT_TRUE(groupByLocalDay({}).empty());
}

} // namespace
} // namespace zm::ui
