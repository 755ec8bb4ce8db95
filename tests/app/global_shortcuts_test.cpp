// The desktop shortcuts: which keys act where, and what is passed on.
#include "app/global_shortcuts.h"
#include "features/framework/app_providers.h"
#include "app/route_table.h"
#include "features/framework/app_scope.h"
#include "features/stats/stats_state.h"
#include "support/test_support.h"

#include <QKeyEvent>
#include <gtest/gtest.h>

using namespace zm;

namespace {

// Feeds synthetic key presses straight to the shortcut handler and checks its answer (true: acted
// on, false: passed on) together with what it left behind, a router location or a period offset.
// The fixture builds a scope over the application's route table and supplies the modal
// environment, the text focus and the desktop mode itself, from plain members that a test flips.
// The two probes read their members when called, so a flip counts from the next press on. A test
// first brings a screen up through the same router, then presses.
struct DesktopWindow : fw::ModalEnvironment {
    bool centered = true;
    bool useCenteredModalDialog() const override { return centered; }
    bool isExpandedDesktop() const override { return true; }
};

class GlobalShortcutsTest : public ::testing::Test {
protected:
    // The order of the members matters: shortcuts takes the scope's address and the router keeps a
    // pointer to window, so window is declared first and destroyed last.
    GlobalShortcutsTest() : scope(appRouteTable(), notFoundPageUrl()), shortcuts(&scope)
    {
        scope.router()->setModalEnvironment(&window);
        shortcuts.setTextFocusProbe([this] { return textFocused; });
        shortcuts.setDesktopProbe([this] { return desktop; });
    }

    // The event carries no text, so only the key, the modifiers and the auto-repeat flag can
    // decide the outcome. The call is direct, without an event loop, so the result is there on
    // return.
    bool press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, bool autoRepeat = false)
    {
        QKeyEvent event(QEvent::KeyPress, key, mods, QString(), autoRepeat);
        return shortcuts.handleKey(event);
    }
    QString location() { return scope.router()->location(); }
    // Counted from 0, the value Key_T restores; the left bracket lowers it by one, the right one
    // raises it.
    qint64 periodOffset() { return scope.container()->snapshot(periodOffsetProvider).value.toLongLong(); }

    DesktopWindow window;
    fw::AppScope scope;
    GlobalShortcuts shortcuts;
    bool textFocused = false;
    bool desktop = true;
};

} // namespace

TEST_F(GlobalShortcutsTest, ControlKeysOpenANewRecordSearchAndTheBranches)
{
    EXPECT_TRUE(press(Qt::Key_2, Qt::ControlModifier));
    EXPECT_EQ(location(), QStringLiteral("/stats"));
    // Pressing the key of the branch already on screen still counts as handled, although the
    // location stays.
    EXPECT_TRUE(press(Qt::Key_2, Qt::ControlModifier));
    EXPECT_EQ(location(), QStringLiteral("/stats"));
    // Qt adds KeypadModifier to digits typed on the number pad; it must not count as another
    // modifier.
    EXPECT_TRUE(press(Qt::Key_4, Qt::ControlModifier | Qt::KeypadModifier));
    EXPECT_EQ(location(), QStringLiteral("/me"));

    EXPECT_TRUE(press(Qt::Key_F, Qt::ControlModifier));
    EXPECT_EQ(location(), QStringLiteral("/search"));
    EXPECT_FALSE(press(Qt::Key_K, Qt::ControlModifier)); // already on search
    // Leaves search, so that Ctrl+N is tried from a branch screen.
    scope.router()->pop();

    EXPECT_TRUE(press(Qt::Key_N, Qt::ControlModifier));
    EXPECT_EQ(location(), QStringLiteral("/record/new"));
}

TEST_F(GlobalShortcutsTest, KeysArePassedOnOnEditorsBehindModalsAndWithOtherModifiers)
{
    EXPECT_FALSE(press(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_FALSE(press(Qt::Key_N, Qt::ControlModifier | Qt::MetaModifier));
    // A key held down must not open one editor after another.
    EXPECT_FALSE(press(Qt::Key_N, Qt::ControlModifier, true));
    EXPECT_EQ(location(), QStringLiteral("/"));

    scope.router()->push(QStringLiteral("/record/12/edit"));
    // Without centred dialogs the editor is a page, so the refusal below comes from the editor
    // route and not from an open modal.
    window.centered = false;
    EXPECT_FALSE(press(Qt::Key_1, Qt::ControlModifier)); // editor route (shown as a page)

    // The editor is popped as well, which leaves the desktop probe as the only reason to refuse
    // Ctrl+2.
    desktop = false;
    scope.router()->pop();
    EXPECT_FALSE(press(Qt::Key_2, Qt::ControlModifier));
}

TEST_F(GlobalShortcutsTest, PeriodKeysStepTheHomePeriodUnlessATextFieldHasTheFocus)
{
    EXPECT_TRUE(press(Qt::Key_BracketLeft));
    // Alt+Left does the same as the left bracket: 0, then -1, then -2.
    EXPECT_TRUE(press(Qt::Key_Left, Qt::AltModifier));
    EXPECT_EQ(periodOffset(), -2);
    EXPECT_TRUE(press(Qt::Key_BracketRight));
    EXPECT_EQ(periodOffset(), -1);
    EXPECT_FALSE(press(Qt::Key_BracketRight, Qt::NoModifier, true));
    EXPECT_FALSE(press(Qt::Key_BracketLeft, Qt::ControlModifier));
    // In a text field T is a letter to type, so it has to reach the field.
    textFocused = true;
    EXPECT_FALSE(press(Qt::Key_T));
    textFocused = false;
    EXPECT_TRUE(press(Qt::Key_T));
    EXPECT_EQ(periodOffset(), 0);

    // Screens without a period holder pass the keys on.
    scope.router()->go(QStringLiteral("/assets"));
    EXPECT_FALSE(press(Qt::Key_BracketLeft));
}

TEST_F(GlobalShortcutsTest, NothingActsWhileAModalRouteIsOpen)
{
    // This form route opens as a modal because window.centered is still true; even the branch keys
    // must then leave the location alone.
    scope.router()->push(QStringLiteral("/assets/new"));
    EXPECT_FALSE(press(Qt::Key_N, Qt::ControlModifier));
    EXPECT_FALSE(press(Qt::Key_1, Qt::ControlModifier));
    EXPECT_EQ(location(), QStringLiteral("/assets/new"));
}

TEST_F(GlobalShortcutsTest, PeriodKeysStepTheStatisticsOffsetsWhereAPeriodIsShown)
{
    fw::ProviderContainer& c = *scope.container();
    auto offset = [&c](const fw::Provider<qint64>& p) { return c.snapshot(p).value.toLongLong(); };

    scope.router()->go(QStringLiteral("/stats"));
    EXPECT_TRUE(press(Qt::Key_BracketLeft));
    EXPECT_EQ(offset(stats::statsHubOffsetProvider), -1);

    // The hub stays open below, and each screen has its own offset: two steps forward give 2 here
    // while the hub keeps its -1.
    scope.router()->push(QStringLiteral("/stats/category"));
    EXPECT_TRUE(press(Qt::Key_BracketRight));
    EXPECT_TRUE(press(Qt::Key_BracketRight));
    EXPECT_EQ(offset(stats::categoryStatsOffsetProvider), 2);
    EXPECT_EQ(offset(stats::statsHubOffsetProvider), -1);
    c.setState(stats::categoryStatsPeriodModeProvider, stats::StatRangeKind::custom);
    EXPECT_FALSE(press(Qt::Key_T)); // a custom range has no offset
    EXPECT_EQ(offset(stats::categoryStatsOffsetProvider), 2);
    c.setState(stats::categoryStatsPeriodModeProvider, stats::StatRangeKind::year);
    EXPECT_TRUE(press(Qt::Key_T));
    EXPECT_EQ(offset(stats::categoryStatsOffsetProvider), 0);

    for (const char* path : {"/stats/tags", "/stats/tag/abc"}) {
        scope.router()->go(QString::fromLatin1(path));
        c.setState(stats::tagStatsPeriodModeProvider, stats::TagStatsPeriodMode::all);
        EXPECT_FALSE(press(Qt::Key_BracketLeft)) << path; // all time has no offset
        c.setState(stats::tagStatsPeriodModeProvider, stats::TagStatsPeriodMode::month);
        EXPECT_TRUE(press(Qt::Key_BracketLeft)) << path;
        EXPECT_EQ(offset(stats::tagStatsOffsetProvider), -1) << path;
        // Both paths share one offset, so T has to bring it back to 0 for the second path to end
        // at -1 again.
        EXPECT_TRUE(press(Qt::Key_T)) << path;
    }
}
