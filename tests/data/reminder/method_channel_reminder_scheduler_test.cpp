// The reminder scheduler over the reminders channel with a host stand-in:
// the live launch route and its gate, the answers and errors of the host,
// and the stand-by that serves a host without the methods.
#include "data/reminder/method_channel_reminder_scheduler.h"

#include "core/failure.h"
#include "embedding/channel_call.h"
#include "support/failure_expect.h"
#include "support/test_support.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <map>

namespace zm::test {
using namespace zm::reminder;
using embedding::EncodableMap;
using embedding::EncodableValue;
using embedding::MethodResult;

namespace {

// The host's side of the reminders channel: one answer per method; a
// method without an answer is not implemented.
class RemindersHostStandIn {
public:
    RemindersHostStandIn()
    {
        channel.setMethodCallHandler([this](const embedding::MethodCall& call, embedding::MethodReply reply) {
            calls.push_back({call.method, call.arguments});
            const auto it = answers.find(call.method);
            reply(it == answers.end() ? MethodResult::notImplemented() : it->second);
        });
    }
    // What the application answers to the host's "onLaunchRoute".
    MethodResult tap(const EncodableValue& route)
    {
        // Channel and route are parameters, not captures: the coroutine copies them into its own
        // frame, so the running call does not depend on the lambda object staying alive.
        return await([](embedding::MethodChannel c, EncodableValue r) -> QCoro::Task<MethodResult> {
            co_return co_await embedding::ChannelCall(c, QStringLiteral("onLaunchRoute"), r);
        }(channel, route));
    }
    // The messenger stands before the channel because the channel is built with its address;
    // members are destroyed in reverse order, so the channel goes first.
    embedding::Messenger messenger;
    embedding::MethodChannel channel{&messenger, embedding::remindersChannelName(), embedding::ChannelSide::host};
    std::map<QString, MethodResult> answers;
    std::vector<std::pair<QString, EncodableValue>> calls;
};

// The order of the checks matters: the value is read as a bool only after the reply proved to be a
// success that holds one. An error, a null answer or a number all count as not taken.
bool answeredTrue(const MethodResult& r) { return r.isSuccess() && r.value().isBool() && r.value().toBool(); }

} // namespace

class ReminderSchedulerChannelTest : public ::testing::Test {
public:
    // The host must be declared before the scheduler, whose channel points at the host's
    // messenger. Swapping the two would hand over the address of a messenger that is not built yet
    // and destroy it too early.
    RemindersHostStandIn host;
    MethodChannelReminderScheduler scheduler{
        embedding::MethodChannel(&host.messenger, embedding::remindersChannelName())};
    QStringList routes;
    // The callback writes into this fixture's routes, so the returned subscription must not
    // outlive the fixture.
    std::shared_ptr<auto_bill::EventStream<QString>::Subscription> listen()
    {
        return scheduler.onLaunchRoute().listen([this](const QString& r) { routes << r; });
    }
};

TEST_F(ReminderSchedulerChannelTest, ALiveRouteNeedsAListenerAValidRouteAndAnOpenGate)
{
    // Nobody listens yet.
    EXPECT_FALSE(answeredTrue(host.tap(EncodableValue("/record/new"))));
    // From here on a listener exists but no gate has been set, so the next two refusals cannot
    // come from a gate answering false. They cover a value that is no text and a text that starts
    // with two slashes.
    const auto subscription = listen();
    EXPECT_FALSE(answeredTrue(host.tap(EncodableValue(qint64(7)))));
    EXPECT_FALSE(answeredTrue(host.tap(EncodableValue("//x"))));
    bool open = false;
    int asked = 0;
    // The gate reads open by reference each time it is asked, so the test can open it later
    // without setting a new one. Both locals outlive the last tap in this test.
    scheduler.setLiveDeliveryGate([&]() -> QCoro::Task<bool> {
        ++asked;
        co_return open;
    });
    // The route is well formed and somebody listens, which leaves the closed gate as the reason
    // for the refusal; the counter shows it was asked exactly once.
    EXPECT_FALSE(answeredTrue(host.tap(EncodableValue("/record/new"))));
    EXPECT_EQ(asked, 1);
    // A delivery could still be queued when the tap is answered. Running the events first gives it
    // the chance to arrive, otherwise the empty list would prove little.
    QCoreApplication::processEvents();
    EXPECT_TRUE(routes.isEmpty());
    open = true;
    // The spaces around the route are sent on purpose: the tap is accepted and the listener gets
    // the trimmed text. The wait is needed because the route may arrive after the answer does.
    EXPECT_TRUE(answeredTrue(host.tap(EncodableValue(" /record/new "))));
    EXPECT_TRUE(waitUntil([&] { return !routes.isEmpty(); }));
    EXPECT_EQ(routes, QStringList{QStringLiteral("/record/new")});

    // Another method is answered with none; after dispose nothing is taken.
    const MethodResult other = await([](embedding::MethodChannel c) -> QCoro::Task<MethodResult> {
        co_return co_await embedding::ChannelCall(c, QStringLiteral("onSomething"), EncodableValue());
    }(host.channel));
    // Success with a null value differs from not implemented: the application does handle the
    // channel, it just has nothing to say to this method.
    EXPECT_TRUE(other.isSuccess() && other.value().isNull());
    await(scheduler.dispose());
    // The gate is still open and the subscription still held, so the refusal of a route that was
    // taken before comes from dispose.
    EXPECT_FALSE(answeredTrue(host.tap(EncodableValue("/record/new"))));
}

TEST_F(ReminderSchedulerChannelTest, AHostWithoutTheMethodsIsServedByTheStandBy)
{
    // No answers are set in this test, so the host replies not implemented to each call and the
    // results come from the stand-by.
    EXPECT_TRUE(await(scheduler.requestPermission()));
    EXPECT_TRUE(await(scheduler.areNotificationsEnabled()));
    EXPECT_EQ(await(scheduler.getDeliveryDiagnostics()), ReminderDeliveryDiagnostics{});
    EXPECT_EQ(await(scheduler.consumePendingLaunchRoute()), std::nullopt);
    // Both reminders carry id 1. They reach the stand-by as one batch, and its view by id keeps
    // the later entry, hence hour 22 and not 21.
    const std::vector<ScheduledReminder> batch{
        ScheduledReminder::daily(1, 21, 0, QStringLiteral("是时候来记账啦！"), QString(),
                                 QStringLiteral("/record/new")),
        ScheduledReminder::daily(1, 22, 0, QStringLiteral("晚"), QString(), QStringLiteral("/record/new"))};
    await(scheduler.syncReminders(batch));
    EXPECT_EQ(scheduler.standBy().batches().size(), 1u);
    EXPECT_EQ(scheduler.standBy().byId().at(1).hour, 22);
    await(scheduler.openAutostartSettings());
    EXPECT_EQ(scheduler.standBy().autostartSettingsOpened(), 1);
    // The single request is the one made at the top of the test; asking whether notifications are
    // enabled did not count as another.
    EXPECT_EQ(scheduler.standBy().permissionRequests(), 1);
}

TEST_F(ReminderSchedulerChannelTest, TheHostsAnswersAndErrors)
{
    // The sync carries the maps in order.
    host.answers[QStringLiteral("syncReminders")] = MethodResult::success();
    await(scheduler.syncReminders(
        {ScheduledReminder::daily(3, 9, 5, QStringLiteral("t"), QStringLiteral("b"), QStringLiteral("/reminders"))}));
    // Read this before the next scheduler call: the log grows with each call to the host, and its
    // last entry would then be a different one.
    const EncodableValue& sent = host.calls.back().second.value(QStringLiteral("reminders"));
    ASSERT_EQ(sent.toList().size(), 1u);
    EXPECT_EQ(sent.toList()[0].value(QStringLiteral("id")).toInt(), 3);
    EXPECT_EQ(sent.toList()[0].value(QStringLiteral("route")).toText(), QStringLiteral("/reminders"));
    // A host that answers keeps the stand-by out of it, so the batch is not recorded there as
    // well.
    EXPECT_TRUE(scheduler.standBy().batches().empty());

    // An error is a refusal by a host that has the method, unlike not implemented. The sync and
    // the settings page turn it into a failure, while the permission request turns it into false;
    // the stand-by would have said true.
    host.answers[QStringLiteral("syncReminders")] = MethodResult::error(QStringLiteral("E"));
    EXPECT_FAILURE(await(scheduler.syncReminders({})), storageUnavailable, "同步系统提醒失败，请稍后重试");
    host.answers[QStringLiteral("openExactAlarmSettings")] = MethodResult::error(QStringLiteral("E"));
    EXPECT_FAILURE(await(scheduler.openExactAlarmSettings()), unsupportedCapability, "无法打开精确闹钟设置");
    host.answers[QStringLiteral("requestPermission")] = MethodResult::error(QStringLiteral("E"));
    EXPECT_FALSE(await(scheduler.requestPermission()));

    // The integer 0 and the text x are not bools and both read as false. The notifications flag is
    // absent from the map and reads as true.
    EncodableMap map;
    map.emplace_back(EncodableValue("exactAlarmGranted"), EncodableValue(qint64(0)));
    map.emplace_back(EncodableValue("canOpenOemAutostart"), EncodableValue("x"));
    host.answers[QStringLiteral("getDeliveryDiagnostics")] = MethodResult::success(EncodableValue(std::move(map)));
    const ReminderDeliveryDiagnostics d = await(scheduler.getDeliveryDiagnostics());
    EXPECT_FALSE(d.exactAlarmGranted);
    EXPECT_FALSE(d.canOpenOemAutostart);
    EXPECT_TRUE(d.notificationsEnabled);
    // No map: the enabled flag asked on its own.
    host.answers[QStringLiteral("getDeliveryDiagnostics")] = MethodResult::success();
    host.answers[QStringLiteral("areNotificationsEnabled")] = MethodResult::success(EncodableValue(false));
    // False can only stem from the separate question here, since a flag missing from the
    // diagnostics reads as true.
    EXPECT_FALSE(await(scheduler.getDeliveryDiagnostics()).notificationsEnabled);

    // Each row pairs the host's answer with the expected route. A malformed route gives the same
    // empty result as no route at all, so the caller sees no error.
    for (const auto& [answer, expected] : std::vector<std::pair<EncodableValue, std::optional<QString>>>{
             {EncodableValue("//x"), std::nullopt},
             {EncodableValue("/record/new"), QStringLiteral("/record/new")},
             {EncodableValue(), std::nullopt}}) {
        host.answers[QStringLiteral("consumePendingLaunchRoute")] = MethodResult::success(answer);
        EXPECT_EQ(await(scheduler.consumePendingLaunchRoute()), expected);
    }
}

} // namespace zm::test
