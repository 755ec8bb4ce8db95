// Inputs from outside: the launch-route whitelist, the gate of host calls
// (unknown methods denied), the bounded queue while locked, the navigation
// of accepted routes and the start-up quick record.
#include "app/external_inputs.h"
#include "app/route_table.h"
#include "data/db/failures.h"
#include "domain/settings/launch_routes.h"
#include "features/framework/app_scope.h"
#include "features/capture/pending_automation_inputs.h"
#include "support/test_support.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace zm;

// Each row runs one route through the sanitiser, which returns the route to navigate to or an
// empty optional. An accepted route comes back trimmed at the ends but otherwise character for
// character, so "  /calendar " becomes "/calendar" while the query of
// "/automation/auto-bill?tab=drafts" survives.
TEST(LaunchRouteSanitiser, AdmitsOnlyTheWhitelist)
{
    struct Case {
        const char* route;
        const char* expected; // nullptr: refused
    };
    // The near misses pin the id rules: 12 is a valid asset id, 0 and the zero-padded 012 are not.
    // "new" cannot stand as a record id before "/edit", though "abc" can. A capture id keeps its
    // escape undecoded (%2D stays %2D), and a raw space in it refuses the whole route.
    const Case cases[] = {
        {"  /calendar ", "/calendar"},
        {"/", "/"},
        {"/automation/auto-bill?tab=drafts", "/automation/auto-bill?tab=drafts"},
        {"/assets/12", "/assets/12"},
        {"/assets/0", nullptr},
        {"/assets/012", nullptr},
        {"/debts/9", "/debts/9"},
        {"/deposits?assetId=3", "/deposits?assetId=3"},
        {"/automation/auto-bill?draftId=5", "/automation/auto-bill?draftId=5"},
        {"/automation/auto-bill?captureId=a.b:c%2D-1", "/automation/auto-bill?captureId=a.b:c%2D-1"},
        {"/automation/auto-bill?captureId=a b", nullptr},
        {"/record/abc-1", "/record/abc-1"},
        {"/record/abc/edit", "/record/abc/edit"},
        {"/record/new/edit", nullptr},
        {"//evil.example/record/1", nullptr},
        {"/settings", nullptr},
        {"/record/a\x7f", nullptr},
        {"relative", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        // The whole optional is compared below, so a route refused by mistake shows up as a failed
        // expectation instead of a read from an empty optional.
        const std::optional<QString> got = settings::sanitizeExternalLaunchRoute(QString::fromUtf8(c.route));
        if (c.expected)
            EXPECT_EQ(got, std::optional<QString>(QString::fromUtf8(c.expected))) << c.route;
        else
            EXPECT_FALSE(got.has_value()) << c.route;
    }
    EXPECT_FALSE(settings::sanitizeExternalLaunchRoute(std::nullopt).has_value());
    // Every character here is allowed in a record id, so only the length, 308 characters in all,
    // can cause the refusal.
    EXPECT_FALSE(settings::sanitizeExternalLaunchRoute(QStringLiteral("/record/") + QString(300, u'a')).has_value());
}

namespace {

// Builds a fresh scope and input handler for each test. The handler asks for its conditions
// through callbacks, so a test moves the application between phases just by assigning one of the
// three flags, without rebuilding anything.
class ExternalInputsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        scope = std::make_unique<fw::AppScope>(appRouteTable(), notFoundPageUrl());
        ExternalInputs::Conditions c;
        // The callbacks capture the fixture and read its flags at the time of the call. The flags
        // therefore have to outlive the handler, which TearDown ensures by destroying it early.
        c.locked = [this] { return locked; };
        c.restricted = [this] { return restricted; };
        c.backgrounded = [this] { return backgrounded; };
        inputs = std::make_unique<ExternalInputs>(scope.get(), c);
    }
    void TearDown() override
    {
        // The handler was given a raw pointer to the scope, so it has to go before the scope does.
        inputs.reset();
        scope.reset();
    }
    fw::Router* router() { return scope->router(); }

    bool locked = false;
    bool restricted = false;
    bool backgrounded = false;
    std::unique_ptr<fw::AppScope> scope;
    std::unique_ptr<ExternalInputs> inputs;
};

// All three keys are present in the map whatever the caller passes. A draft id of 0 or an empty
// record id thus means that no target was named, which is different from a missing key.
QVariant prompt(const char* action, qint64 draftId = 0, const char* recordId = "")
{
    return QVariantMap{{QStringLiteral("action"), QString::fromUtf8(action)},
                       {QStringLiteral("draftId"), draftId},
                       {QStringLiteral("recordId"), QString::fromUtf8(recordId)}};
}

} // namespace

// Walks the gate through its three conditions. A lock or the background refuses the calls tried
// here, while the restricted start-up phase lets through only those that do not change the
// database by themselves.
TEST_F(ExternalInputsTest, TheHostCallGateFollowsLockPhaseAndMethod)
{
    struct Case {
        bool locked, restricted, backgrounded;
        const char* method;
        QVariant args;
        bool accepted;
    };
    // In the restricted rows an edit prompt passes only with a target: draft 3 or record "r1" is
    // accepted, draft 0 is not. A deep link passes only if it merely navigates, so the calendar
    // link gets through even with spaces around it and the addbill link does not. The lock
    // outranks this: the same calendar link is refused while locked.
    const Case cases[] = {
        {true, false, false, "onSharedPayload", {}, false},
        {false, false, true, "onCapturedEvent", {}, false},
        {false, false, false, "onCapturedEvent", {}, true},
        {false, false, false, "onDeepLink", QStringLiteral("zorvelmoor://addbill?money=1"), true},
        {false, true, false, "onSharedPayload", {}, true},
        {false, true, false, "onCapturedEvent", {}, false},
        {false, true, false, "onPromptAction", prompt("edit_draft", 3), true},
        {false, true, false, "onPromptAction", prompt("edit_record", 0, "r1"), true},
        {false, true, false, "onPromptAction", prompt("confirm_draft", 3), false},
        {false, true, false, "onPromptAction", prompt("edit_draft", 0), false},
        {false, true, false, "onPromptAction", QStringLiteral("not a map"), false},
        {false, true, false, "onDeepLink", QStringLiteral("zorvelmoor://addbill?money=1"), false},
        {false, true, false, "onDeepLink", QStringLiteral(" zorvelmoor://calendar "), true},
        {true, false, false, "onDeepLink", QStringLiteral("zorvelmoor://calendar"), false},
        {false, true, false, "onDeepLink", QStringLiteral("  "), false},
        // A method the application does not know is never delivered.
        {false, false, false, "onSomethingElse", {}, false},
        {false, true, false, "onSomethingElse", {}, false},
    };
    for (const Case& c : cases) {
        // All rows share one handler, so each row must set all three flags, or it would inherit
        // the phase of the row before.
        locked = c.locked;
        restricted = c.restricted;
        backgrounded = c.backgrounded;
        EXPECT_EQ(inputs->canAcceptLiveAutomationCall(QString::fromUtf8(c.method), c.args), c.accepted)
            << c.method << " locked=" << c.locked << " restricted=" << c.restricted;
    }
}

// The return values are dropped because only the side effect on the arrival flag matters here. The
// ignored draft has to come first: once the confirm call has raised the flag, nothing could be
// learned from the other.
TEST_F(ExternalInputsTest, RefusedDatabaseChangesCountAsArrivedExceptIgnoringADraft)
{
    restricted = true;
    inputs->canAcceptLiveAutomationCall(QStringLiteral("onPromptAction"), prompt("ignore_draft", 4));
    EXPECT_FALSE(inputs->externalInputArrived());
    inputs->canAcceptLiveAutomationCall(QStringLiteral("onPromptAction"), prompt("confirm_draft", 4));
    EXPECT_TRUE(inputs->externalInputArrived());
}

TEST_F(ExternalInputsTest, LaunchRoutesWaitWhileLockedAtMostSixtyFourAndPassTheSanitiser)
{
    locked = true;
    // These two fail the sanitiser and must not take a place in the queue. If they did, the first
    // entry below would not be /assets/1.
    inputs->handleLiveLaunchRoute(QStringLiteral("/settings"));
    inputs->handleLiveLaunchRoute(QStringLiteral("//host/x"));
    // Offers one route more than the queue holds. The newcomer is dropped and the older entries
    // stay, so the queue ends at /assets/64 and /assets/65 is gone.
    for (int i = 1; i <= 65; ++i)
        inputs->handleLiveLaunchRoute(QStringLiteral("/assets/") + QString::number(i));
    const QStringList queued = inputs->pendingLaunchRoutes();
    ASSERT_EQ(queued.size(), 64);
    EXPECT_EQ(queued.first(), QStringLiteral("/assets/1"));
    EXPECT_EQ(queued.last(), QStringLiteral("/assets/64"));
    EXPECT_EQ(router()->location(), QStringLiteral("/"));
    // A drain under the lock reports false and leaves the queue as it was; the drain after the
    // unlock still finds the routes.
    EXPECT_FALSE(inputs->drainLaunchRoutes());

    locked = false;
    EXPECT_TRUE(inputs->drainLaunchRoutes());
    EXPECT_TRUE(inputs->pendingLaunchRoutes().isEmpty());
    // The routes are opened in order of arrival, so the last one queued is the one on top.
    EXPECT_EQ(router()->location(), QStringLiteral("/assets/64"));
}

TEST_F(ExternalInputsTest, DuringStartUpPureLinksNavigateAndOthersWaitForTheExchangeRateStep)
{
    QStringList ran;
    // The runner stands in for the code that executes a link. A returned route is navigated to,
    // and an empty result leaves the location alone. It never suspends, so its captures by
    // reference are used only while the test body is alive.
    inputs->setLinkRunner([&](QString link, QString commandId) -> QCoro::Task<std::optional<QString>> {
        // Keeps just the first two colon-separated fields of the command id, such as
        // "live-deeplink:1", so that the comparison below does not depend on anything after them.
        ran << link + u'|' + commandId.section(u':', 0, 1);
        co_return link.contains(u"newbill") ? std::optional<QString>(QStringLiteral("/record/new?asset=2"))
                                            : std::nullopt;
    });
    restricted = true;
    // A link that only navigates skips both the queue and the runner, even in the restricted
    // phase.
    inputs->handleLiveDeepLink(QStringLiteral("zorvelmoor://calendar"));
    EXPECT_EQ(router()->location(), QStringLiteral("/calendar"));
    inputs->handleLiveDeepLink(QStringLiteral(" zorvelmoor://addbill?money=1 "));
    inputs->handleLiveDeepLink(QStringLiteral("zorvelmoor://newbill?asset=x"));
    EXPECT_EQ(inputs->pendingDeepLinks().size(), 2);
    // Unlocking is not enough: the drain also refuses while the start-up phase is restricted, and
    // the runner stays untouched.
    EXPECT_FALSE(inputs->drainDeepLinks());
    EXPECT_TRUE(ran.isEmpty());

    restricted = false;
    EXPECT_TRUE(inputs->drainDeepLinks());
    EXPECT_TRUE(test::waitUntil([&] { return ran.size() == 2; }));
    // The links run in order and without the spaces they arrived with. The calendar link used up
    // no number, so the addbill link is 1 and the newbill link is 2.
    EXPECT_EQ(ran,
              (QStringList{QStringLiteral("zorvelmoor://addbill?money=1|live-deeplink:1"),
                           QStringLiteral("zorvelmoor://newbill?asset=x|live-deeplink:2")}));
    EXPECT_TRUE(test::waitUntil([&] { return router()->location() == QStringLiteral("/record/new?asset=2"); }));
    EXPECT_TRUE(inputs->pendingDeepLinks().isEmpty());
}

TEST_F(ExternalInputsTest, ALinkThatMeetsABusyDatabaseRunsAgainUnderItsCommandIdUntilItBooks)
{
    // The runner books each command id once and meets a busy database the
    // first two times; any other refusal is final.
    QStringList ran;
    QSet<QString> booked;
    int busy = 2;
    inputs->setLinkRunner([&](QString link, QString commandId) -> QCoro::Task<std::optional<QString>> {
        ran << link + u'|' + commandId;
        // This refusal carries the same failure code as the busy one below. The two differ only in
        // their message, and that decides whether the link is run again.
        if (link.contains(u"refused"))
            throw Failure(FailureCode::conflict, QStringLiteral("提交标识已用于其他内容"));
        // With the counter at 2, the first run lowers it to 1, the second to 0, and the third
        // books. That gives the three entries expected in the log.
        if (busy > 0) {
            --busy;
            throw Failure(FailureCode::conflict, kDatabaseBusyMessage);
        }
        booked.insert(commandId);
        co_return QStringLiteral("/calendar");
    });
    inputs->handleLiveDeepLink(QStringLiteral("zorvelmoor://addbill?money=1"));
    // The first attempt has already happened when the call returns, and its busy failure has moved
    // the link to the busy list.
    ASSERT_EQ(ran.size(), 1);
    EXPECT_EQ(inputs->busyDeepLinks().size(), 1);
    // The test calls no drain here: the handler retries by itself while the event loop turns.
    ASSERT_TRUE(test::waitUntil([&] { return booked.size() == 1; }, 10000));
    ASSERT_EQ(ran.size(), 3);
    // Repeating the same command id is what lets the booking side recognise a retry, so a link
    // cannot book twice under two ids.
    EXPECT_EQ(ran[1], ran[0]);
    EXPECT_EQ(ran[2], ran[0]);
    EXPECT_TRUE(inputs->busyDeepLinks().isEmpty());
    EXPECT_TRUE(test::waitUntil([&] { return router()->location() == QStringLiteral("/calendar"); }));

    // A refusal of another kind is not run again; a busy link kept while the
    // app locks runs at the next drain, still under its id.
    inputs->handleLiveDeepLink(QStringLiteral("zorvelmoor://addbill?money=2&refused"));
    busy = 1;
    inputs->handleLiveDeepLink(QStringLiteral("zorvelmoor://addbill?money=3"));
    ASSERT_EQ(inputs->busyDeepLinks().size(), 1);
    // The second half of the entry is the command id. It is copied now because the entry leaves
    // the list once the link succeeds.
    const QString keptId = inputs->busyDeepLinks().front().second;
    locked = true;
    EXPECT_FALSE(inputs->drainDeepLinks());
    // Three runs of the first link, one of the refused link and one of the busy link make five;
    // the drain under the lock added none.
    EXPECT_EQ(ran.size(), 5);
    EXPECT_EQ(inputs->busyDeepLinks().size(), 1);
    locked = false;
    EXPECT_TRUE(inputs->drainDeepLinks());
    ASSERT_TRUE(test::waitUntil([&] { return booked.size() == 2; }));
    EXPECT_TRUE(booked.contains(keptId));
    EXPECT_EQ(ran.size(), 6);
    EXPECT_EQ(ran.filter(u"refused").size(), 1);
}

// Deep links have the same bound as launch routes and also drop the newcomer. Waiting links
// already count as arrived input, although none of them has run.
TEST_F(ExternalInputsTest, LinksWaitWhileLockedAtMostSixtyFour)
{
    locked = true;
    for (int i = 1; i <= 65; ++i)
        inputs->handleLiveDeepLink(QStringLiteral("zorvelmoor://addbill?money=") + QString::number(i));
    const QStringList queued = inputs->pendingDeepLinks();
    ASSERT_EQ(queued.size(), 64);
    EXPECT_EQ(queued.last(), QStringLiteral("zorvelmoor://addbill?money=64"));
    EXPECT_TRUE(inputs->externalInputArrived());
}

TEST_F(ExternalInputsTest, PromptTapsDuringTheCriticalPhase)
{
    restricted = true;
    EXPECT_FALSE(inputs->canAcceptLiveAutomationCall(QStringLiteral("onPromptAction"), prompt("confirm_draft", 12)));
    QStringList requests;
    capture::PendingAutoBillDraftOpenNotifier* pending = capture::pendingAutoBillDraftOpen(scope->container());
    // Logs the draft id of every open request, with 0 for a request that names no draft.
    QObject::connect(pending, &capture::PendingAutoBillDraftOpenNotifier::changed,
                     [&] { requests << QString::number(pending->state().draftId.value_or(0)); });
    // Answers an edit with a route to the draft and anything else with a message and no route. The
    // edit branch reads the draft id unconditionally, so an edit event must carry one.
    inputs->setPromptRunner(
        [](auto_bill::AutoBillPromptActionEvent event) -> QCoro::Task<auto_bill::AutoBillPromptActionResult> {
            auto_bill::AutoBillPromptActionResult r;
            r.action = event.action;
            r.draftId = event.draftId;
            if (event.action == QLatin1String("edit_draft"))
                r.route = QStringLiteral("/automation/auto-bill?draftId=") + QString::number(*event.draftId);
            else
                r.message = QStringLiteral("该待确认账单已处理或已删除");
            co_return r;
        });
    auto_bill::AutoBillPromptActionEvent edit;
    edit.action = QStringLiteral("edit_draft");
    edit.draftId = 12;
    // The gate only answers whether the call may be delivered; the handler has to be called
    // separately.
    ASSERT_TRUE(inputs->canAcceptLiveAutomationCall(QStringLiteral("onPromptAction"), prompt("edit_draft", 12)));
    test::await(inputs->handleLivePromptAction(edit));
    EXPECT_EQ(requests, QStringList{QStringLiteral("12")});
    EXPECT_EQ(router()->location(), QStringLiteral("/automation/auto-bill?draftId=12"));

    // A refused tap of a draft opens the page at that draft.
    edit.action = QStringLiteral("confirm_draft");
    edit.draftId = 13;
    // The runner returns no route this time, so the request for draft 13 comes from the handler
    // itself.
    test::await(inputs->handleLivePromptAction(edit));
    EXPECT_EQ(requests, (QStringList{QStringLiteral("12"), QStringLiteral("13")}));
}

// The calendar is stacked above the shell, so it adds one row to the root stack, and asking for it
// again adds none. The statistics page is a branch of the shell: opening it empties the stack,
// switches the branch and keeps the query.
TEST_F(ExternalInputsTest, LaunchRoutesSwitchBranchesOrStackAndSkipTheCurrentLocation)
{
    inputs->handleLaunchRoute(QStringLiteral("/calendar"));
    EXPECT_EQ(router()->location(), QStringLiteral("/calendar"));
    EXPECT_EQ(router()->rootStack()->rowCount(), 1);
    inputs->handleLaunchRoute(QStringLiteral("/calendar"));
    EXPECT_EQ(router()->rootStack()->rowCount(), 1);

    inputs->handleLaunchRoute(QStringLiteral("/stats?tab=1"));
    EXPECT_EQ(router()->rootStack()->rowCount(), 0);
    EXPECT_EQ(router()->currentBranch(), zm::fw::ShellBranch::stats);
    EXPECT_EQ(router()->location(), QStringLiteral("/stats?tab=1"));
}

TEST_F(ExternalInputsTest, ADraftRouteOnTheAutoBillPageOnlyRecordsTheOpenRequest)
{
    QStringList requests;
    capture::PendingAutoBillDraftOpenNotifier* pending = capture::pendingAutoBillDraftOpen(scope->container());
    QObject::connect(pending, &capture::PendingAutoBillDraftOpenNotifier::changed, [&] {
        const capture::AutoBillDraftOpenRequest r = pending->state();
        requests << r.captureId.value_or(QString()) + u'#' + QString::number(r.draftId.value_or(0));
    });
    // The page has to be open first. The route below then finds it on top and posts a request for
    // capture c1 instead of stacking a second page, and it also remembers c1 as clicked.
    router()->push(QStringLiteral("/automation/auto-bill"));
    inputs->handleLaunchRoute(QStringLiteral("/automation/auto-bill?captureId=c1"));
    EXPECT_EQ(requests, QStringList{QStringLiteral("c1#0")});
    EXPECT_EQ(router()->rootStack()->rowCount(), 1);
    EXPECT_EQ(inputs->clickedAutoBillCaptureIds(), QStringList{QStringLiteral("c1")});
}

// Unlike the link queues, this list drops its oldest entry: with 33 ids recorded, c1 is gone and
// c33 is present. Taking an id removes it, so the second take of c33 fails.
TEST_F(ExternalInputsTest, ClickedCaptureIdsKeepTheLatestThirtyTwo)
{
    for (int i = 1; i <= 33; ++i)
        inputs->recordClickedAutoBillCaptureId(QStringLiteral("c") + QString::number(i));
    EXPECT_EQ(inputs->clickedAutoBillCaptureIds().size(), 32);
    EXPECT_FALSE(inputs->takeClickedAutoBillCaptureId(QStringLiteral("c1")));
    EXPECT_TRUE(inputs->takeClickedAutoBillCaptureId(QStringLiteral("c33")));
    EXPECT_FALSE(inputs->takeClickedAutoBillCaptureId(QStringLiteral("c33")));
}

namespace {

// Changes two fields of the default settings. Type 1 leads to "/record/new?type=1" and type 0 to
// the plain "/record/new".
settings::AppSettings quickRecordSettings(bool on, qint64 type)
{
    settings::AppSettingsChanges changes;
    changes.launchToQuickRecord = on;
    changes.defaultRecordType = type;
    return settings::AppSettings::defaults().copyWith(changes);
}

} // namespace

TEST_F(ExternalInputsTest, QuickRecordOpensTheEditorOnceAtAPlainColdStart)
{
    // Without settings there is nothing to decide on yet. The question stays open, so the next
    // call can still open the editor.
    EXPECT_FALSE(inputs->evaluateStartupQuickRecord(std::nullopt));
    EXPECT_FALSE(inputs->quickRecordDecided());

    EXPECT_TRUE(inputs->evaluateStartupQuickRecord(quickRecordSettings(true, 1)));
    EXPECT_EQ(router()->location(), QStringLiteral("/record/new?type=1"));
    EXPECT_TRUE(inputs->startupEditorAutoOpened());
    // Decided for good: a second evaluation opens nothing more.
    EXPECT_FALSE(inputs->evaluateStartupQuickRecord(quickRecordSettings(true, 1)));
    EXPECT_EQ(router()->rootStack()->rowCount(), 1);

    // A launch route replaces the auto-opened editor instead of stacking.
    inputs->handleLaunchRoute(QStringLiteral("/record/new"));
    EXPECT_EQ(router()->location(), QStringLiteral("/record/new"));
    EXPECT_EQ(router()->rootStack()->rowCount(), 1);
    EXPECT_FALSE(inputs->startupEditorAutoOpened());
}

// A lock postpones the decision, whereas an outside input settles it. The return value says that
// the decision was made in this call, not that an editor was opened.
TEST_F(ExternalInputsTest, QuickRecordGivesWayToOutsideInputsLocksAndOtherLocations)
{
    locked = true;
    EXPECT_FALSE(inputs->evaluateStartupQuickRecord(quickRecordSettings(true, 0)));
    EXPECT_FALSE(inputs->quickRecordDecided());

    // After the unlock a queued notification route claims the start.
    locked = false;
    inputs->handleLiveLaunchRoute(QStringLiteral("/reminders"));
    EXPECT_TRUE(inputs->evaluateStartupQuickRecord(quickRecordSettings(true, 0)));
    EXPECT_TRUE(inputs->quickRecordDecided());
    EXPECT_EQ(router()->location(), QStringLiteral("/reminders"));
    EXPECT_FALSE(inputs->startupEditorAutoOpened());
}

TEST_F(ExternalInputsTest, QuickRecordDecidesButOpensNothingAwayFromHome)
{
    router()->go(QStringLiteral("/stats"));
    EXPECT_TRUE(inputs->evaluateStartupQuickRecord(quickRecordSettings(true, 0)));
    EXPECT_TRUE(inputs->quickRecordDecided());
    EXPECT_EQ(router()->location(), QStringLiteral("/stats"));
}

TEST_F(ExternalInputsTest, AnUntouchedAutoOpenedEditorIsDismissedATouchedOneStays)
{
    inputs->evaluateStartupQuickRecord(quickRecordSettings(true, 0));
    ASSERT_EQ(router()->location(), QStringLiteral("/record/new"));
    // The touch marks the editor as in use, which turns the dismissal below into a no-op.
    inputs->noteStartupEditorTouched();
    inputs->dismissAutoOpenedStartupEditorIfNeeded();
    EXPECT_EQ(router()->location(), QStringLiteral("/record/new"));

    router()->pop();
    // The flag may clear only after the event loop has turned, hence the wait; the expectation
    // below does the actual check.
    test::waitUntil([&] { return !inputs->startupEditorAutoOpened(); }, 1000);
    EXPECT_FALSE(inputs->startupEditorAutoOpened());
}

TEST_F(ExternalInputsTest, WithoutATouchTheAutoOpenedEditorCloses)
{
    inputs->evaluateStartupQuickRecord(quickRecordSettings(true, 0));
    ASSERT_EQ(router()->location(), QStringLiteral("/record/new"));
    inputs->dismissAutoOpenedStartupEditorIfNeeded();
    EXPECT_EQ(router()->location(), QStringLiteral("/"));
}

TEST_F(ExternalInputsTest, TheEffectiveLocationOfTheWorkspaceIsItsTargetOrTheFirstPin)
{
    // The target is percent-decoded, so "%2Freimburse" yields "/reimburse". Without a target the
    // first pinned page counts, "/budget" in a fresh scope, and a location outside the workspace
    // is returned as it is.
    router()->go(QStringLiteral("/workspace?target=%2Freimburse"));
    EXPECT_EQ(inputs->effectiveTopRouteUri(), QStringLiteral("/reimburse"));
    router()->go(QStringLiteral("/workspace"));
    EXPECT_EQ(inputs->effectiveTopRouteUri(), QStringLiteral("/budget"));
    router()->go(QStringLiteral("/calendar"));
    EXPECT_EQ(inputs->effectiveTopRouteUri(), QStringLiteral("/calendar"));
}
