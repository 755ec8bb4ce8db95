// The main window's placement rules as tables over screen rectangles
// (top-down), and the keeper's saved state on real windows of the offscreen
// platform.
#include "host/host_main_window.h"

#include "support/test_support.h"

#include <QGuiApplication>
#include <QLocale>
#include <QSettings>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <cmath>

namespace zm::test {
namespace {

using host::ScreenAreas;

// One row: the available screen areas with the main screen's index (-1 for none), the frame to
// place, the window's decoration margins and the expected frame.
struct ClampCase {
    const char* what;
    ScreenAreas screens;
    QRectF frame;
    QMarginsF margins;
    QRectF expected;
};

// A frame may hang off a screen as long as its top is inside the area and a title strip 120 wide
// and 32 high stays visible; otherwise it moves fully into the nearest screen. Its size is bounded
// by the screen and by 420 x 600 plus margins, the minimum winning where both cannot hold.
TEST(ClampFrameToScreens, KeepsTheFrameReachableOnTheScreensThereAreNow)
{
    const ScreenAreas one{{QRectF(0, 0, 1440, 900)}, 0};
    const ScreenAreas withTopPanel{{QRectF(0, 30, 1440, 870)}, 0};
    const ScreenAreas two{{QRectF(0, 0, 1920, 1080), QRectF(1920, 0, 1280, 1024)}, 0};
    const ScreenAreas tiny{{QRectF(0, 0, 400, 500)}, 0};
    // At x = 1320 a screen 1440 wide still shows 120 px, so the frame stays; at x = 1340 only 100
    // px are left, so it goes to 1440 - 800 = 640 and 900 - 600 = 300. With margins the minimum is
    // 420 + 4 + 4 = 428 by 600 + 30 + 4 = 634.
    const ClampCase cases[] = {
        {"a frame inside the screen stays", one, QRectF(100, 50, 900, 700), {}, QRectF(100, 50, 900, 700)},
        {"3000 px right of the only screen: moved fully in, right-aligned",
         one,
         QRectF(4440, 100, 800, 600),
         {},
         QRectF(640, 100, 800, 600)},
        {"hanging below with its top 32 px and 140 px of width inside: unchanged",
         one,
         QRectF(1300, 868, 800, 600),
         {},
         QRectF(1300, 868, 800, 600)},
        {"hanging below with exactly the title strip (32 x 120 px) inside: unchanged",
         one,
         QRectF(1320, 868, 800, 600),
         {},
         QRectF(1320, 868, 800, 600)},
        {"only 100 px of the title strip's width inside: moved fully in",
         one,
         QRectF(1340, 868, 800, 600),
         {},
         QRectF(640, 300, 800, 600)},
        {"a top above the area: moved in with its top at the area's top",
         withTopPanel,
         QRectF(100, 10, 800, 600),
         {},
         QRectF(100, 30, 800, 600)},
        {"wider than the screen: shrunk to it", one, QRectF(0, 0, 3000, 700), {}, QRectF(0, 0, 1440, 700)},
        {"a screen smaller than the minimum frame: never below 420 x 600",
         tiny,
         QRectF(0, 0, 3000, 3000),
         {},
         QRectF(0, 0, 420, 600)},
        {"a tiny frame grows to the minimum frame with the window's margins", one, QRectF(10, 10, 50, 40),
         QMarginsF(4, 30, 4, 4), QRectF(10, 10, 428, 634)},
        {"on the second screen: stays there", two, QRectF(2000, 100, 800, 600), {}, QRectF(2000, 100, 800, 600)},
        {"the second screen unplugged: lands on the nearest one",
         one,
         QRectF(2000, 100, 800, 600),
         {},
         QRectF(640, 100, 800, 600)},
        {"above every screen: moved down into the nearest",
         one,
         QRectF(200, -2000, 800, 600),
         {},
         QRectF(200, 0, 800, 600)},
        {"no screens: only grown", ScreenAreas{{}, -1}, QRectF(5000, 5000, 100, 100), {}, QRectF(5000, 5000, 420, 600)},
    };
    for (const ClampCase& c : cases)
        EXPECT_EQ(host::clampFrameToScreens(c.frame, c.screens, c.margins), c.expected) << c.what;
}

// Each side is the smaller of the bound and the area, then centred: (1440 - 1280) / 2 = 80 and
// (900 - 800) / 2 = 50. Positions are desktop-wide, so a main screen starting at x = 1000 gives
// 1080.
TEST(ClampFrameToScreens, TheFirstStartIsCentredAndBoundedTo1280By800)
{
    EXPECT_EQ(host::defaultFrame(ScreenAreas{{QRectF(0, 0, 1440, 900)}, 0}), QRectF(80, 50, 1280, 800));
    EXPECT_EQ(host::defaultFrame(ScreenAreas{{QRectF(0, 0, 1000, 700)}, 0}), QRectF(0, 0, 1000, 700));
    // On the main screen, not the first one.
    EXPECT_EQ(host::defaultFrame(ScreenAreas{{QRectF(0, 0, 1000, 700), QRectF(1000, 0, 1440, 900)}, 1}),
              QRectF(1080, 50, 1280, 800));
    EXPECT_EQ(host::defaultFrame(ScreenAreas{{}, -1}), QRectF(0, 0, 1280, 800));
}

// A Chinese tag counts in first place only, in either letter case; zh-CN after en-US changes
// nothing, and an empty list gives the same name as English.
TEST(WindowTitle, FollowsTheFirstPreferredLanguage)
{
    const std::pair<QStringList, QString> cases[] = {
        {{QStringLiteral("zh-TW"), QStringLiteral("en-US")}, QStringLiteral("Brisaleth")},
        {{QStringLiteral("ZH-Hans-CN")}, QStringLiteral("Brisaleth")},
        {{QStringLiteral("en-US"), QStringLiteral("zh-CN")}, QStringLiteral("Zorvelmoor")},
        {{}, QStringLiteral("Zorvelmoor")},
    };
    for (const auto& [languages, title] : cases)
        EXPECT_EQ(host::windowTitleForLanguages(languages), title) << qPrintable(languages.join(QLatin1Char(',')));
}

// A shown window on the offscreen platform, its keeper and its settings file.
class MainWindowTest : public ::testing::Test {
public:
    TempDir dir;
    QSettings settings{dir.file(QStringLiteral("host.ini")), QSettings::IniFormat};
    QWindow window;
    // Given both the window and the settings, so it is declared after them and destroyed before
    // them.
    std::unique_ptr<host::HostMainWindow> keeper;

    static QString key(const char* name) { return host::HostMainWindow::stateKey(name); }
    // Writes the state as an earlier run would have left it, so it must come before start(), which
    // restores from it.
    void saveFrame(const QRectF& frame, bool zoomed = false, bool fullScreen = false)
    {
        settings.setValue(key("hasSavedFrame"), true);
        settings.setValue(key("x"), frame.x());
        settings.setValue(key("y"), frame.y());
        settings.setValue(key("width"), frame.width());
        settings.setValue(key("height"), frame.height());
        settings.setValue(key("isZoomed"), zoomed);
        settings.setValue(key("isFullScreen"), fullScreen);
    }
    // An absent key reads as 0, so a frame that was not saved comes back as zeros.
    QRectF savedFrame()
    {
        return QRectF(settings.value(key("x")).toDouble(), settings.value(key("y")).toDouble(),
                      settings.value(key("width")).toDouble(), settings.value(key("height")).toDouble());
    }
    // The window is shown before the keeper takes it over, and the saved state is applied by the
    // time setUp() returns, except for full screen, which follows later.
    void start()
    {
        // Frameless: the frame is the content (the offscreen platform adds
        // margins of its own to framed windows).
        window.setFlags(window.flags() | Qt::FramelessWindowHint);
        window.show();
        keeper = std::make_unique<host::HostMainWindow>(&window, settings);
        keeper->setUp();
    }
    QRectF screenArea() const { return host::applicationScreenAreas().available.front(); }
};

// The window system shows "<title> — <display name>" when the two differ:
// the title is the application's name alone, so both are the same name.
TEST_F(MainWindowTest, TheTitleIsTheApplicationsNameAlone)
{
    // Set to a fixed name first: under a system language that is not Chinese, the last check then
    // passes only if start() replaces it. The value belongs to the application, so it outlives
    // this test's window.
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Brisaleth"));
    start();
    EXPECT_EQ(window.title(), host::windowTitleForLanguages(QLocale::system().uiLanguages()));
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), window.title());
}

// One bad width discards the whole saved frame, position included. NaN has its own round because
// comparisons such as width <= 0 are false for it.
TEST_F(MainWindowTest, BadSavedValuesGiveTheDefaultPlacementAndAreNotRewrittenUntilAMove)
{
    for (const double width : {0.0, std::nan("")}) {
        saveFrame(QRectF(10, 10, width, 700));
        start();
        QTest::qWait(50);
        EXPECT_EQ(keeper->lastNormalFrame(), host::defaultFrame(host::applicationScreenAreas()));
        EXPECT_EQ(settings.value(key("y")).toDouble(), 10.0) << "untouched before the first move, width " << width;
        // The first real move saves the whole frame, so the bad width is replaced along with x.
        window.setPosition(20, 0);
        ASSERT_TRUE(waitUntil([&] { return settings.value(key("x")).toDouble() == 20.0; }));
        EXPECT_EQ(settings.value(key("width")).toDouble(), double(window.width()));
        // Dropped before the next round seeds the settings, so the old keeper cannot react to the
        // reused window and write over them.
        keeper.reset();
    }
}

// None of the saveFrame() keys is set, so the single older rectangle is used. 500 x 600 already
// meets the 420 x 600 minimum and stays as it is.
TEST_F(MainWindowTest, AnOldGeometryRestoresWhenTheNewKeysAreAbsent)
{
    settings.setValue(QStringLiteral("window/geometry"), QRect(30, 0, 500, 600));
    start();
    EXPECT_EQ(keeper->lastNormalFrame(), QRectF(30, 0, 500, 600));
    ASSERT_TRUE(waitUntil([&] { return window.geometry() == QRect(30, 0, 500, 600); }));
    EXPECT_EQ(window.minimumSize(), QSize(420, 600));
}

// The normal frame is placed before full screen is entered, which gives the window a place to
// return to. The transition flag is already true while the window is not yet full screen.
TEST_F(MainWindowTest, SavedFullScreenEntersOnTheNextTurnOverTheClampedFrame)
{
    saveFrame(QRectF(40, 0, 500, 600), true, true);
    start();
    EXPECT_EQ(window.geometry(), QRect(40, 0, 500, 600)) << "the clamped normal frame first";
    EXPECT_FALSE(window.windowStates() & Qt::WindowFullScreen);
    EXPECT_TRUE(keeper->isTransitioningFullScreen());
    EXPECT_FALSE(keeper->isZoomedState()) << "zoomed and full screen saved: full screen only";
    ASSERT_TRUE(waitUntil([&] { return bool(window.windowStates() & Qt::WindowFullScreen); }));
    ASSERT_TRUE(waitUntil([&] { return !keeper->isTransitioningFullScreen(); }));
    EXPECT_TRUE(settings.value(key("isFullScreen")).toBool());
    EXPECT_FALSE(settings.value(key("isZoomed")).toBool());

    window.showNormal();
    ASSERT_TRUE(waitUntil([&] { return !keeper->isFullScreenState(); }));
    ASSERT_TRUE(waitUntil([&] { return window.geometry() == QRect(40, 0, 500, 600); }));
    // Still the normal frame: the full-screen geometry must not be saved in its place.
    EXPECT_EQ(savedFrame(), QRectF(40, 0, 500, 600));
    EXPECT_FALSE(settings.value(key("isFullScreen")).toBool());
}

TEST_F(MainWindowTest, MovesWhileMaximisedKeepTheNormalFrameAndMinimisedQuitsSaveTheLastValues)
{
    saveFrame(QRectF(60, 0, 500, 600));
    start();
    ASSERT_TRUE(waitUntil([&] { return window.geometry() == QRect(60, 0, 500, 600); }));
    window.showMaximized();
    ASSERT_TRUE(waitUntil([&] { return keeper->isZoomedState(); }));
    // If this move counted as a normal one, x would be saved as 5 and leaving the maximised state
    // would lose the frame at 60.
    window.setPosition(5, 0);
    QTest::qWait(50);
    EXPECT_EQ(keeper->lastNormalFrame(), QRectF(60, 0, 500, 600));
    EXPECT_TRUE(settings.value(key("isZoomed")).toBool());
    EXPECT_EQ(savedFrame(), QRectF(60, 0, 500, 600));

    // A minimised window has no frame worth saving, so the capture leaves the last normal frame
    // and the maximised flag as they were.
    window.showMinimized();
    QTest::qWait(50);
    keeper->captureAndPersistWindowState(); // as at quit
    EXPECT_EQ(savedFrame(), QRectF(60, 0, 500, 600));
    EXPECT_TRUE(settings.value(key("isZoomed")).toBool());
}

// Unlike full screen, the maximised state is in force when start() returns, so nothing is waited
// for. The normal frame is kept beside it.
TEST_F(MainWindowTest, SavedMaximisedRestoresMaximisedOverTheNormalFrame)
{
    saveFrame(QRectF(70, 0, 500, 600), true);
    start();
    EXPECT_TRUE(window.windowStates() & Qt::WindowMaximized);
    EXPECT_TRUE(keeper->isZoomedState());
    EXPECT_EQ(keeper->lastNormalFrame(), QRectF(70, 0, 500, 600));
}

} // namespace
} // namespace zm::test
