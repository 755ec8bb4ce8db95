// A saved window geometry is restored only within the available screen and
// never below the window's minimum size.
#include "app/window_geometry.h"

#include <gtest/gtest.h>

using zm::restoredWindowGeometry;

namespace {

// One row of the table test: the saved rectangle, the result wanted on kScreen, and a description
// that is printed when the row fails.
struct GeometryCase {
    const char* what;
    QRect saved;
    QRect expected;
};

const QRect kScreen(0, 0, 1920, 1080);
const QSize kMinimum(360, 480);

} // namespace

TEST(WindowGeometry, IsKeptOnTheScreenAndAboveTheMinimumSize)
{
    // Size is settled before position: 40000x40000 first becomes 1920x1080. An overhanging window
    // then moves back by its own size, so x 5000 becomes 1920 - 800 = 1120 and y 4000 becomes 1080
    // - 600 = 480.
    const GeometryCase cases[] = {
        {"a geometry inside the screen is kept", QRect(100, 50, 1100, 720), QRect(100, 50, 1100, 720)},
        {"a huge size shrinks to the screen", QRect(0, 0, 40000, 40000), QRect(0, 0, 1920, 1080)},
        {"an off-screen position comes back", QRect(5000, 4000, 800, 600), QRect(1120, 480, 800, 600)},
        {"a negative position comes back", QRect(-900, -300, 800, 600), QRect(0, 0, 800, 600)},
        {"a tiny size grows to the minimum", QRect(10, 10, 50, 40), QRect(10, 10, 360, 480)},
        {"partly off the right edge moves left", QRect(1500, 100, 800, 600), QRect(1120, 100, 800, 600)},
    };
    for (const GeometryCase& c : cases)
        EXPECT_EQ(restoredWindowGeometry(c.saved, kScreen, kMinimum), c.expected) << c.what;
}

TEST(WindowGeometry, RespectsAScreenThatDoesNotStartAtTheOrigin)
{
    const QRect second(1920, 0, 1280, 1024);
    // The saved x of 0 lies left of this screen, so it rises to the screen's left edge, 1920, not
    // to 0.
    EXPECT_EQ(restoredWindowGeometry(QRect(0, 0, 800, 600), second, kMinimum), QRect(1920, 0, 800, 600));
}

TEST(WindowGeometry, GivesNothingForAnInvalidSavedGeometryOrNoScreen)
{
    EXPECT_TRUE(restoredWindowGeometry(QRect(), kScreen, kMinimum).isNull());
    // isNull() holds only when width and height are both 0, so handing the -5x10 rectangle back
    // would fail here.
    EXPECT_TRUE(restoredWindowGeometry(QRect(0, 0, -5, 10), kScreen, kMinimum).isNull());
    EXPECT_TRUE(restoredWindowGeometry(QRect(0, 0, 800, 600), QRect(), kMinimum).isNull());
}

TEST(WindowGeometry, TheMinimumWinsOnAScreenSmallerThanTheMinimum)
{
    const QRect small(0, 0, 300, 400);
    // The 360x480 window overhangs the 300x400 screen, yet its corner stays at the screen's origin
    // instead of going to 300 - 360 = -60.
    EXPECT_EQ(restoredWindowGeometry(QRect(50, 50, 800, 600), small, kMinimum), QRect(0, 0, 360, 480));
}
