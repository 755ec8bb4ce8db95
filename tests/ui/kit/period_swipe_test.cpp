// The period swipe decisions: wheel, trackpad pan and drag thresholds, the
// direction of each, and the cool-down of the wheel and pan paths.
#include "ui/kit/period_swipe.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace zm::ui;

TEST(PeriodSwipe, WheelAndPanThresholdsAndDirections)
{
    struct Case {
        bool wheel; // else pan
        double dx, dy;
        PeriodStep expected;
    };
    const Case cases[] = {
        {true, 18, 0, PeriodStep::next},     {true, -18, 0, PeriodStep::previous},
        {true, 17.9, 0, PeriodStep::none},   {true, 18, 14, PeriodStep::none}, // 14 x 1.3 = 18.2
        {false, 48, 0, PeriodStep::none},    {false, 48.1, 34, PeriodStep::previous}, // 1.4 x 34 = 47.6
        {false, 48.1, 35, PeriodStep::none}, // 1.4 x 35 = 49
        {false, -60, 0, PeriodStep::next},
    };
    for (const Case& c : cases) {
        PeriodSwipeDetector d; // fresh: no cool-down
        const PeriodStep got = c.wheel ? d.wheel(c.dx, c.dy) : d.pan(c.dx, c.dy);
        EXPECT_EQ(got, c.expected) << (c.wheel ? "wheel " : "pan ") << c.dx << "," << c.dy;
    }
}

TEST(PeriodSwipe, WheelStepsCoolDownFor320Milliseconds)
{
    PeriodSwipeDetector d;
    EXPECT_EQ(d.wheel(30, 0), PeriodStep::next);
    zm::test::waitUntil([] { return false; }, 100);
    EXPECT_EQ(d.wheel(30, 0), PeriodStep::none);
    EXPECT_TRUE(d.coolingDown());
    EXPECT_TRUE(zm::test::waitUntil([&] { return !d.coolingDown(); }, 2000));
    EXPECT_EQ(d.wheel(30, 0), PeriodStep::next);
}

TEST(PeriodSwipe, DragsDecideByDistanceThenByVelocity)
{
    PeriodSwipeDetector d;
    // A slow drag of 60 right and 10 down: the previous period.
    d.pointerDown(1, {100, 100});
    d.pointerMove(1, {160, 110});
    EXPECT_EQ(d.dragEnd(50), PeriodStep::previous);
    // 40 left without vertical movement, released at 500/s left: next.
    d.pointerDown(1, {100, 100});
    d.pointerMove(1, {60, 100});
    EXPECT_EQ(d.dragEnd(-500), PeriodStep::next);
    // A fling of 321 across 30 and down 30: nothing (30 is not above 33).
    d.pointerDown(1, {100, 100});
    d.pointerMove(1, {130, 130});
    EXPECT_EQ(d.dragEnd(321), PeriodStep::none);
    d.pointerDown(1, {100, 100});
    d.pointerMove(1, {130, 100});
    EXPECT_EQ(d.dragEnd(321), PeriodStep::previous);
    // Another pointer's moves are not the tracked one's.
    d.pointerDown(1, {100, 100});
    d.pointerMove(2, {300, 100});
    EXPECT_EQ(d.dragEnd(0), PeriodStep::none);
    // Without a seen press the summed drag decides, vertical counted as 0.
    d.dragStart();
    d.dragUpdate(-30);
    d.dragUpdate(-25);
    EXPECT_EQ(d.dragEnd(0), PeriodStep::next);
}

TEST(PeriodSwipe, DragEndsIgnoreTheCooldown)
{
    PeriodSwipeDetector d;
    ASSERT_EQ(d.wheel(30, 0), PeriodStep::next);
    d.pointerDown(1, {0, 0});
    d.pointerMove(1, {100, 0});
    EXPECT_EQ(d.dragEnd(0), PeriodStep::previous);
}
