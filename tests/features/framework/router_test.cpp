// Location parsing, matching with checked integer parameters, and the
// router's stacks: branch switches keep each branch's stack, results reach
// callers, modal forms follow the window.
#include "features/framework/router.h"
#include "support/test_support.h"

#include <QJSEngine>

#include <gtest/gtest.h>

#include <memory>

using namespace zm;
using namespace zm::fw;

namespace {

// All routes share one page file and use their pattern as title, so tests tell rows apart by kind,
// location and arguments. A branch of -1 marks a route that is not a shell branch; ints names the
// path parameters that must parse as integers for the route to match.
RouteDef def(const char* pattern, PageKind kind, int branch = -1, QStringList ints = {})
{
    RouteDef d;
    d.pattern = QString::fromUtf8(pattern);
    d.kind = kind;
    d.branch = branch;
    d.page = QStringLiteral("qrc:/page.qml");
    d.title = d.pattern;
    d.intParams = std::move(ints);
    return d;
}

// The order matters to the tests: the branch numbers 0 to 4 are the indexes they pass to
// branchStack, and entry 6, "/assets/:id", is given its dialog frame by index below. A route added
// before it would move that frame to another entry.
QList<RouteDef> smallTable()
{
    const QStringList id{QStringLiteral("id")};
    QList<RouteDef> table{
        def("/", PageKind::branch, 0),
        def("/stats", PageKind::branch, 1),
        def("/assets", PageKind::branch, 2),
        def("/me", PageKind::branch, 3),
        def("/workspace", PageKind::branch, 4),
        def("/assets/new", PageKind::form),
        def("/assets/:id", PageKind::plain, -1, id),
        def("/assets/:id/history", PageKind::plain, -1, id),
        def("/record/:id", PageKind::recordDetail),
        def("/search", PageKind::plain),
    };
    // A detail opened as a dialog: 680 x 760, closed by a click on the barrier.
    table[6].maxSize = QSize(680, 760);
    table[6].barrierDismissible = true;
    return table;
}

// Stands in for the real window. Tests flip a flag and then call refreshModal, which makes the
// rows already open take their modal state from the new values.
struct FakeWindow : ModalEnvironment {
    bool centered = true;
    bool expanded = true;
    bool useCenteredModalDialog() const override { return centered; }
    bool isExpandedDesktop() const override { return expanded; }
};

// Runs the event loop until the task has finished and hands back its value. A timeout also returns
// a null QVariant, so a test that expects null has to check done as well to tell a dismissed route
// from one that never completed.
QVariant awaitResult(QCoro::Task<QVariant> task, bool* done)
{
    QVariant value;
    // The lambda captures nothing and gets all it needs as parameters, which are copied into the
    // coroutine's own frame. Captures would live in the lambda object instead, and a coroutine
    // resumed after that object is gone would read freed memory.
    auto driver = [](QCoro::Task<QVariant> t, QVariant* out, bool* flag) -> QCoro::Task<> {
        *out = co_await std::move(t);
        *flag = true;
    };
    auto running = driver(std::move(task), &value, done);
    test::waitUntil([&] { return *done; }, 2000);
    return value;
}

// Opens `location` and, once it closes, notes `name` with the number of
// routes left above the shell; with `reopened` given, opens "/search" again
// from there and keeps its task.
QCoro::Task<> noteClose(Router* router, QString location, QString name, std::vector<QString>* order,
                        std::vector<QCoro::Task<QVariant>>* reopened)
{
    // A QCoro task starts running when it is called, so the route is already on the stack when
    // noteClose returns to the test. The strings are taken by value because the coroutine outlives
    // the temporaries passed to it.
    QCoro::Task<QVariant> pushed = router->pushForResult(location);
    const QVariant value = co_await pushed;
    order->push_back(QStringLiteral("%1 %2%3")
                         .arg(name)
                         .arg(router->rootStack()->rowCount())
                         .arg(value.isNull() ? QString() : QStringLiteral(" with a value")));
    if (reopened)
        reopened->push_back(router->pushForResult(QStringLiteral("/search")));
}

} // namespace

TEST(RouteLocation, SplitsDecodesAndReadsTheQuery)
{
    // The path is split before it is decoded, so a%2Fb stays one segment and becomes "a/b", while
    // path keeps the encoded form. Outer spaces and the fragment are dropped, a plus in the query
    // is a space, and the last of two equal keys wins: x is 2.
    const RouteLocation l = RouteLocation::parse(QStringLiteral(" /stats/tag/a%2Fb?x=1&name=a+b%26c&x=2#frag "));
    EXPECT_EQ(l.segments, (QStringList{QStringLiteral("stats"), QStringLiteral("tag"), QStringLiteral("a/b")}));
    EXPECT_EQ(l.path, QStringLiteral("/stats/tag/a%2Fb"));
    EXPECT_EQ(l.query.value(QStringLiteral("x")).toString(), QStringLiteral("2"));
    EXPECT_EQ(l.query.value(QStringLiteral("name")).toString(), QStringLiteral("a b&c"));
    EXPECT_EQ(RouteLocation::parse(QString()).path, QStringLiteral("/"));
    EXPECT_EQ(RouteLocation::parse(QStringLiteral("/workspace?target=%2Fbudget")).query.value(QStringLiteral("target")),
              QStringLiteral("/budget"));
}

TEST(RouteLocation, ReadsIntegersWithSignAndSpacesOnly)
{
    struct Case {
        const char* text;
        std::optional<qint64> expected;
    };
    // The edges: a sign without digits is no number, 9223372036854775808 is one more than a qint64
    // can hold, and full-width digits are refused although Unicode counts them as digits.
    const Case cases[] = {
        {"12", 12},
        {" -1 ", -1},
        {"+7", 7},
        {"", std::nullopt},
        {"x", std::nullopt},
        {"1.5", std::nullopt},
        {"-", std::nullopt},
        {"9223372036854775808", std::nullopt},
        {"１２", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseRouteInteger(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(RouteMatching, AnIntegerParameterThatDoesNotParseIsNoMatch)
{
    const QList<RouteDef> table = smallTable();
    // "new" would also fit the shape of "/assets/:id", but it is not an integer there, so the
    // editor is the only route that can take it.
    const RouteMatch editor = matchRoute(table, QStringLiteral("/assets/new?type=3"));
    ASSERT_TRUE(editor.found());
    EXPECT_EQ(table[editor.index].pattern, QStringLiteral("/assets/new"));
    EXPECT_EQ(editor.args.value(QStringLiteral("type")).toString(), QStringLiteral("3"));

    const RouteMatch detail = matchRoute(table, QStringLiteral("/assets/-4"));
    ASSERT_TRUE(detail.found());
    EXPECT_EQ(detail.params.value(QStringLiteral("id")).toLongLong(), -4);

    EXPECT_FALSE(matchRoute(table, QStringLiteral("/assets/x")).found());
    EXPECT_FALSE(matchRoute(table, QStringLiteral("/nowhere")).found());
    // A query key of the same name wins over the path parameter.
    EXPECT_EQ(matchRoute(table, QStringLiteral("/record/a?id=b")).args.value(QStringLiteral("id")).toString(),
              QStringLiteral("b"));
}

class RouterTest : public ::testing::Test {
protected:
    // Each test starts with a fresh router at "/" and no modal environment; those that look at
    // modal rows call setModalEnvironment with the window first.
    Router router{smallTable(), QUrl(QStringLiteral("qrc:/notfound.qml"))};
    FakeWindow window;
};

TEST_F(RouterTest, BranchSwitchesKeepEachBranchStackAndReselectingResets)
{
    EXPECT_EQ(router.location(), QStringLiteral("/"));
    // The branch's own root page is the first row of its stack, so one push makes two. The root
    // stack is separate and lies above all branches.
    router.pushInBranch(QStringLiteral("/search"));
    EXPECT_EQ(router.branchStack(0)->rowCount(), 2);
    router.goBranch(zm::fw::ShellBranch::stats);
    EXPECT_EQ(router.currentBranch(), zm::fw::ShellBranch::stats);
    EXPECT_EQ(router.location(), QStringLiteral("/stats"));
    router.goBranch(zm::fw::ShellBranch::home);
    EXPECT_EQ(router.branchStack(0)->rowCount(), 2);
    EXPECT_EQ(router.location(), QStringLiteral("/search"));
    // Home is already the current branch here, so the same call that kept the stack a moment ago
    // now takes it back to its root page.
    router.goBranch(zm::fw::ShellBranch::home);
    EXPECT_EQ(router.branchStack(0)->rowCount(), 1);
    EXPECT_EQ(router.location(), QStringLiteral("/"));
}

TEST_F(RouterTest, GoToABranchRootClearsTheRootStackAndCarriesTheQuery)
{
    router.push(QStringLiteral("/search"));
    EXPECT_TRUE(router.canPop());
    // location keeps the text as it was given, with %2F still encoded, while the arguments handed
    // to the page are decoded to "/budget".
    router.go(QStringLiteral("/workspace?target=%2Fbudget"));
    EXPECT_EQ(router.currentBranch(), zm::fw::ShellBranch::workspace);
    EXPECT_EQ(router.rootStack()->rowCount(), 0);
    EXPECT_EQ(router.location(), QStringLiteral("/workspace?target=%2Fbudget"));
    const QVariantMap args = router.branchStack(4)->rows().front().args;
    EXPECT_EQ(args.value(QStringLiteral("target")).toString(), QStringLiteral("/budget"));
}

TEST_F(RouterTest, GoToAnyOtherRouteReplacesTheRootStackAboveTheShell)
{
    router.goBranch(zm::fw::ShellBranch::assets);
    router.push(QStringLiteral("/search"));
    // The search row is replaced, not covered, so one pop leads back to the branch that was
    // current before. A second pop returns false because a branch's root page cannot be popped.
    router.go(QStringLiteral("/assets/5"));
    EXPECT_EQ(router.rootStack()->rowCount(), 1);
    EXPECT_EQ(router.location(), QStringLiteral("/assets/5"));
    EXPECT_EQ(router.currentBranch(), zm::fw::ShellBranch::assets);
    EXPECT_TRUE(router.pop());
    EXPECT_EQ(router.location(), QStringLiteral("/assets"));
    EXPECT_FALSE(router.pop());
}

TEST_F(RouterTest, APushedRouteCompletesWithThePoppedValueOrNullWhenDismissed)
{
    bool done = false;
    QCoro::Task<QVariant> first = router.pushForResult(QStringLiteral("/search"));
    // The pop comes before anyone awaits the task. The value is kept in it, so awaiting later
    // still gives "picked".
    router.pop(QStringLiteral("picked"));
    EXPECT_EQ(awaitResult(std::move(first), &done).toString(), QStringLiteral("picked"));
    EXPECT_TRUE(done);

    done = false;
    QCoro::Task<QVariant> second = router.pushForResult(QStringLiteral("/search"));
    router.go(QStringLiteral("/stats"));
    EXPECT_TRUE(awaitResult(std::move(second), &done).isNull());
    EXPECT_TRUE(done);
}

// The way out: every route closes, topmost first, and its waiter has run
// before the route under it closes (so a callback still finds its page's
// screen); a route a waiter opens on its way is closed as well.
TEST_F(RouterTest, DismissAllClosesTopmostFirstAndRunsEveryWaiterBeforeReturning)
{
    std::vector<QString> order;
    std::vector<QCoro::Task<QVariant>> reopened;
    // Only the lower route gets the reopened list. Its waiter pushes "/search" while dismissAll is
    // under way, which would leave a row behind if the router closed just the routes it found at
    // the start.
    QCoro::Task<> below = noteClose(&router, QStringLiteral("/search"), QStringLiteral("below"), &order, &reopened);
    QCoro::Task<> above = noteClose(&router, QStringLiteral("/assets/5"), QStringLiteral("above"), &order, nullptr);
    router.pushInBranch(QStringLiteral("/search"));
    ASSERT_EQ(router.rootStack()->rowCount(), 2);

    EXPECT_TRUE(router.dismissAll());

    // The number is what was left on the root stack when the waiter ran: one row under "above",
    // none under "below". Had the waiters run after all rows were gone, both would read 0. Neither
    // entry ends in "with a value", since dismissed routes complete with null.
    EXPECT_EQ(order, (std::vector<QString>{QStringLiteral("above 1"), QStringLiteral("below 0")}));
    ASSERT_EQ(reopened.size(), 1u);
    EXPECT_TRUE(reopened.front().isReady());
    EXPECT_TRUE(below.isReady());
    EXPECT_TRUE(above.isReady());
    EXPECT_EQ(router.rootStack()->rowCount(), 0);
    EXPECT_EQ(router.branchStack(0)->rowCount(), 1);
}

// QML's waits: `then` runs its function with the popped value on the loop
// turn after the pop (null when dismissed; at once when the route had
// already gone), and `dismissAll` runs it before it returns. A function
// still waiting when the engine goes is never called: the engine's scripts
// are gone (the sanitizer build catches any use of them).
TEST_F(RouterTest, QmlCallbacksRunWhileTheirEngineLivesAndAreDroppedWithIt)
{
    auto engine = std::make_unique<QJSEngine>();
    // The router is a member of the fixture. An object without a parent that is wrapped by
    // newQObject otherwise belongs to the engine, whose garbage collector could delete it.
    QJSEngine::setObjectOwnership(&router, QJSEngine::CppOwnership);
    engine->globalObject().setProperty(QStringLiteral("Router"), engine->newQObject(&router));
    // Holds the engine by reference, so it must not be called after engine.reset() below.
    auto evaluate = [&engine](const char* script) {
        const QJSValue v = engine->evaluate(QString::fromUtf8(script));
        EXPECT_FALSE(v.isError()) << script << ": " << v.toString().toStdString();
        return v;
    };
    // Writes null as the word 'null', so a dismissed route shows up in the joined text; join alone
    // would turn a null entry into an empty string.
    evaluate("var seen = []; function note(r) { seen.push(r === null ? 'null' : String(r)) }");

    evaluate("Router.pushDesktopModal('/assets/new', 560, 700).then(note)");
    ASSERT_EQ(router.rootStack()->rowCount(), 1);
    router.pop(QStringLiteral("saved"));
    EXPECT_EQ(evaluate("seen.join()").toString(), QString()); // on the next loop turn
    test::waitUntil([&] { return evaluate("seen.length").toInt() == 1; }, 2000);
    EXPECT_EQ(evaluate("seen.join()").toString(), QStringLiteral("saved"));

    // Dismissed on the way out: called before dismissAll returns.
    evaluate("Router.push('/search').then(note); Router.openDialog('/assets/3').then(note)");
    ASSERT_EQ(router.rootStack()->rowCount(), 2);
    EXPECT_TRUE(router.dismissAll());
    // "saved" is left from the first part; the two nulls are the routes just dismissed. No event
    // loop runs between dismissAll and this check, so the callbacks must have been called inside
    // it.
    EXPECT_EQ(evaluate("seen.join()").toString(), QStringLiteral("saved,null,null"));

    // A branch route is a go: its result is already there.
    evaluate("Router.push('/stats').then(note)");
    test::waitUntil([&] { return evaluate("seen.length").toInt() == 4; }, 2000);
    EXPECT_EQ(router.currentBranch(), zm::fw::ShellBranch::stats);

    // Still open when the engine goes: dropped with it, by a later pop and by
    // the router's end alike.
    evaluate("Router.pushDesktopModal('/assets/new', 560, 700).then(note); Router.pushInBranch('/search').then(note)");
    // Now two routes wait on the root stack and one in the branch. The pop after the engine's end
    // closes the upper modal only; the other two are still waiting when the fixture destroys the
    // router.
    evaluate("Router.pushDesktopModal('/assets/new', 560, 700).then(note)");
    engine.reset();
    EXPECT_TRUE(router.pop(QStringLiteral("late")));
    // Gives a callback wrongly queued by the pop its loop turn, so that it would run here, inside
    // the test.
    QCoreApplication::processEvents();
    EXPECT_EQ(router.rootStack()->rowCount(), 1);
}

TEST_F(RouterTest, PopKeyActsOnlyOnTheTopRoute)
{
    router.push(QStringLiteral("/search"));
    router.push(QStringLiteral("/assets/new"));
    const auto& rows = router.rootStack()->rows();
    // The keys are copied out because rows refers to the live list, which changes with each pop.
    const int lower = rows[0].key;
    const int upper = rows[1].key;
    EXPECT_FALSE(router.popKey(lower));
    EXPECT_EQ(router.rootStack()->rowCount(), 2);
    EXPECT_TRUE(router.popKey(upper));
    EXPECT_TRUE(router.popKey(lower));
    EXPECT_EQ(router.rootStack()->rowCount(), 0);
}

TEST_F(RouterTest, ModalFormsFollowTheWindowAndUnknownLocationsShowNotFound)
{
    router.setModalEnvironment(&window);
    router.push(QStringLiteral("/assets/new"));
    router.push(QStringLiteral("/record/abc"));
    EXPECT_TRUE(router.rootStack()->rows()[0].modal);
    EXPECT_TRUE(router.rootStack()->rows()[1].modal);
    // -1 says that no row covers the shell: both are drawn as dialogs over it.
    EXPECT_EQ(router.rootStack()->topOpaqueRow(), -1);
    window.expanded = false;
    router.refreshModal();
    // The two kinds follow different flags. The form stays a dialog while centered is true, but
    // the record detail needs an expanded desktop too, so it turns into a page and, as row 1,
    // hides everything beneath.
    EXPECT_TRUE(router.rootStack()->rows()[0].modal);
    EXPECT_FALSE(router.rootStack()->rows()[1].modal);
    EXPECT_EQ(router.rootStack()->topOpaqueRow(), 1);

    // "/assets/x" has the shape of "/assets/:id", but x is no integer, so nothing matches. The row
    // that appears carries the requested location in its arguments for the not-found page to read.
    router.go(QStringLiteral("/assets/x"));
    ASSERT_EQ(router.rootStack()->rowCount(), 1);
    const RouteRow& row = router.rootStack()->rows().front();
    EXPECT_EQ(row.kind, PageKind::notFound);
    EXPECT_EQ(row.page, QUrl(QStringLiteral("qrc:/notfound.qml")));
    EXPECT_EQ(row.args.value(QStringLiteral("location")).toString(), QStringLiteral("/assets/x"));
}

TEST_F(RouterTest, APushedPageLiesAboveTheRoutesAsAFormAndKeepsTheLocation)
{
    router.setModalEnvironment(&window);
    router.push(QStringLiteral("/search"));
    bool done = false;
    // This page is given by its file and not by a location. Its row therefore has fromRouter
    // false, and location and topPath look past it to "/search".
    QCoro::Task<QVariant> pushed = router.pushPageForResult(
        QUrl(QStringLiteral("qrc:/drilldown.qml")), QVariantMap{{QStringLiteral("id"), 7}}, QSize(680, 720), true);
    ASSERT_EQ(router.rootStack()->rowCount(), 2);
    const RouteRow& row = router.rootStack()->rows().back();
    EXPECT_FALSE(row.fromRouter);
    EXPECT_TRUE(row.barrierDismissible);
    EXPECT_EQ(row.page, QUrl(QStringLiteral("qrc:/drilldown.qml")));
    EXPECT_EQ(row.args.value(QStringLiteral("id")).toInt(), 7);
    EXPECT_EQ(row.maxSize, QSize(680, 720));
    EXPECT_TRUE(row.modal);
    const QModelIndex top = router.rootStack()->index(1);
    EXPECT_FALSE(router.rootStack()->data(top, RouteStackModel::FromRouterRole).toBool());
    EXPECT_TRUE(router.rootStack()->data(top, RouteStackModel::BarrierDismissibleRole).toBool());
    // The location stays that of the route beneath.
    EXPECT_EQ(router.location(), QStringLiteral("/search"));
    EXPECT_EQ(router.topPath(), QStringLiteral("/search"));

    // Narrow windows show it as a page, wide ones as a dialog again.
    window.centered = false;
    // The row's modal state is worked out again each time, not fixed at the push, so the page can
    // turn from dialog to page and back without its waiter being completed.
    router.refreshModal();
    EXPECT_FALSE(router.rootStack()->rows().back().modal);
    EXPECT_EQ(router.rootStack()->topOpaqueRow(), 1);
    window.centered = true;
    router.refreshModal();
    EXPECT_TRUE(router.rootStack()->rows().back().modal);

    EXPECT_TRUE(router.popKey(row.key, QStringLiteral("closed")));
    EXPECT_EQ(awaitResult(std::move(pushed), &done).toString(), QStringLiteral("closed"));
    EXPECT_EQ(router.location(), QStringLiteral("/search"));
}

TEST_F(RouterTest, APushedPageTakesTheDefaultBoundsAndIsDismissedByGo)
{
    router.setModalEnvironment(&window);
    bool done = false;
    QCoro::Task<QVariant> pushed =
        router.pushPageForResult(QUrl(QStringLiteral("qrc:/page.qml")), QVariantMap(), QSize(0, -5), false);
    const RouteRow& row = router.rootStack()->rows().back();
    EXPECT_EQ(row.maxSize, QSize(560, 700));
    EXPECT_FALSE(row.barrierDismissible);
    EXPECT_EQ(router.location(), QStringLiteral("/"));
    // Removes the pushed page too, so row must not be read from here on.
    router.go(QStringLiteral("/stats"));
    EXPECT_TRUE(awaitResult(std::move(pushed), &done).isNull());
    EXPECT_TRUE(done);
    EXPECT_EQ(router.rootStack()->rowCount(), 0);

    // No page at all shows the not-found page.
    QCoro::Task<QVariant> missing = router.pushPageForResult(QUrl(), QVariantMap(), QSize(680, 720), true);
    EXPECT_EQ(router.rootStack()->rows().back().kind, PageKind::notFound);
    EXPECT_EQ(router.rootStack()->rows().back().page, QUrl(QStringLiteral("qrc:/notfound.qml")));
}

TEST_F(RouterTest, ADesktopModalPushShowsAnyRouteCentredWhereCentredModalsAreUsed)
{
    router.setModalEnvironment(&window);
    // "/search" is a plain route and would open as a page with push. Here it becomes a dialog with
    // the bounds of the call, and its query still reaches the page as arguments.
    router.pushDesktopModal(QStringLiteral("/search?keyword=a"), 820, 720);
    ASSERT_EQ(router.rootStack()->rowCount(), 1);
    const RouteRow& row = router.rootStack()->rows().front();
    EXPECT_TRUE(row.modal);
    EXPECT_EQ(row.maxSize, QSize(820, 720));
    EXPECT_EQ(row.args.value(QStringLiteral("keyword")).toString(), QStringLiteral("a"));
    EXPECT_EQ(router.rootStack()->topOpaqueRow(), -1);

    // Without centred modals it is the route's own page.
    window.centered = false;
    router.refreshModal();
    EXPECT_FALSE(router.rootStack()->rows().front().modal);
    EXPECT_EQ(router.rootStack()->topOpaqueRow(), 0);
    EXPECT_TRUE(router.pop());

    // A branch route is a switch of branch; an unknown one the not-found page.
    router.pushDesktopModal(QStringLiteral("/assets"), 820, 720);
    EXPECT_EQ(router.currentBranch(), zm::fw::ShellBranch::assets);
    EXPECT_EQ(router.rootStack()->rowCount(), 0);
    window.centered = true;
    router.pushDesktopModal(QStringLiteral("/nowhere"), 820, 720);
    ASSERT_EQ(router.rootStack()->rowCount(), 1);
    EXPECT_EQ(router.rootStack()->rows().front().kind, PageKind::notFound);
    // Even with centred modals back on, the not-found page fills the window and ignores the 820 x
    // 720 of the call.
    EXPECT_FALSE(router.rootStack()->rows().front().modal);
}

TEST_F(RouterTest, ADialogOpenedByItsRouteTakesTheTablesFrameAndIsTheLocation)
{
    router.setModalEnvironment(&window);
    router.push(QStringLiteral("/search"));
    // The extra arguments are laid over those of the location: id ends up as "overridden" and not
    // 7, while tab from the query stays because nothing here has that key.
    QVariantMap ids{{QStringLiteral("recordIds"), QStringList{QStringLiteral("r1"), QStringLiteral("r2")}},
                    {QStringLiteral("id"), QStringLiteral("overridden")}};
    router.openDialog(QStringLiteral("/assets/7?tab=2"), ids);
    ASSERT_EQ(router.rootStack()->rowCount(), 2);
    const RouteRow& row = router.rootStack()->rows().back();
    EXPECT_TRUE(row.fromRouter);
    EXPECT_TRUE(row.openedAsDialog);
    // The table lists this route as plain; opening it as a dialog makes its row a form, and so it
    // follows centered as other forms do.
    EXPECT_EQ(row.kind, PageKind::form);
    EXPECT_TRUE(row.modal);
    EXPECT_EQ(row.maxSize, QSize(680, 760));
    EXPECT_TRUE(row.barrierDismissible);
    EXPECT_EQ(row.args.value(QStringLiteral("tab")).toString(), QStringLiteral("2"));
    EXPECT_EQ(row.args.value(QStringLiteral("recordIds")).toStringList(),
              (QStringList{QStringLiteral("r1"), QStringLiteral("r2")}));
    EXPECT_EQ(row.args.value(QStringLiteral("id")).toString(), QStringLiteral("overridden"));
    const QModelIndex top = router.rootStack()->index(1);
    EXPECT_TRUE(router.rootStack()->data(top, RouteStackModel::OpenedAsDialogRole).toBool());
    // Unlike a page pushed by its file, it is the location in front.
    EXPECT_EQ(router.location(), QStringLiteral("/assets/7?tab=2"));
    // A plain push of the same route is neither a dialog nor dismissible.
    EXPECT_FALSE(router.rootStack()->rows().front().openedAsDialog);

    // A route without a frame of its own takes 560 x 700 and keeps the barrier.
    router.openDialog(QStringLiteral("/assets/7/history"));
    EXPECT_EQ(router.rootStack()->rows().back().maxSize, QSize(560, 700));
    EXPECT_FALSE(router.rootStack()->rows().back().barrierDismissible);

    // Narrow windows show it as a page.
    window.centered = false;
    router.refreshModal();
    EXPECT_FALSE(router.rootStack()->rows().back().modal);
    window.centered = true;

    // A branch route is a switch of branch; an unknown one the not-found page.
    router.openDialog(QStringLiteral("/stats"));
    // Switching branch acts like go: it clears the root stack, so both dialogs and the search page
    // beneath them are gone.
    EXPECT_EQ(router.currentBranch(), zm::fw::ShellBranch::stats);
    EXPECT_EQ(router.rootStack()->rowCount(), 0);
    router.openDialog(QStringLiteral("/nowhere"), ids);
    ASSERT_EQ(router.rootStack()->rowCount(), 1);
    EXPECT_EQ(router.rootStack()->rows().front().kind, PageKind::notFound);
    EXPECT_FALSE(router.rootStack()->rows().front().openedAsDialog);
    // The extra arguments were meant for the page that was asked for and are not passed on to the
    // not-found page.
    EXPECT_FALSE(router.rootStack()->rows().front().args.contains(QStringLiteral("recordIds")));
}
