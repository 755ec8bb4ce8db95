/*
 * Checks how the automation bridge turns host answers and host calls into typed results, with a
 * scripted host on the other side of one messenger. Calls from the bridge are answered from the
 * host's table. Calls from the host go through callApp(), pass the delivery gates and then reach a
 * live handler or the hub's listeners, whose verdict returns as the reply. Replies may come later,
 * so the tests wait on the event loop, and the bridge's clock is a field they advance by hand. Two
 * further groups cover the decoding of records and the in-memory bridge, which need no channel.
 */
#include "data/auto_bill/auto_bill_bridge.h"

#include "support/failure_expect.h"
#include "support/test_support.h"

#include <QCoro/QCoroTimer>

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::auto_bill;
using embedding::ChannelSide;
using embedding::EncodableList;
using embedding::EncodableMap;
using embedding::MethodCall;
using embedding::MethodChannel;
using embedding::MethodReply;
using embedding::MethodResult;

namespace {

// Builds a map value whose entries keep the given order. Equal keys would not be merged, as the
// entries are simply appended.
EncodableValue map(std::initializer_list<std::pair<const char*, EncodableValue>> entries)
{
    EncodableMap m;
    for (const auto& [k, v] : entries)
        m.emplace_back(EncodableValue(k), v);
    return EncodableValue(std::move(m));
}

// A host on the messenger that answers what `answers` holds and nothing
// else (not implemented), like this desktop host.
struct HostStandIn {
    explicit HostStandIn(embedding::Messenger* messenger)
        : channel(messenger, embedding::automationChannelName(), ChannelSide::host)
    {
        // The call is noted before the table is consulted, so calls without an answer are counted
        // as well. The handler holds a pointer to this object, which must therefore stay where it
        // is.
        channel.setMethodCallHandler([this](const MethodCall& call, MethodReply reply) {
            calls.append(call.method);
            const auto it = answers.find(call.method);
            reply(it == answers.end() ? MethodResult::notImplemented() : it->second);
        });
    }

    // What the application answers to a host call.
    MethodResult callApp(const QString& method, const EncodableValue& argument)
    {
        // The reply may arrive after invokeMethod() has returned, so the result starts empty and
        // is waited for. On a timeout the caller receives an error and need not handle an empty
        // optional.
        std::optional<MethodResult> result;
        channel.invokeMethod(method, argument, [&](MethodResult r) { result = std::move(r); });
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); }));
        return result.value_or(MethodResult::error(QStringLiteral("TIMEOUT")));
    }

    MethodChannel channel;
    // Keyed by method name; tests may replace an entry between two calls.
    std::map<QString, MethodResult> answers;
    QStringList calls;
};

// The order of the members matters: the host and the bridge are built on the messenger and are
// destroyed before it, and the bridge reads nowMs through its clock function.
struct BridgeTest : ::testing::Test {
    embedding::Messenger messenger;
    HostStandIn host{&messenger};
    qint64 nowMs = 0;
    MethodChannelAutoBillBridge bridge{MethodChannel(&messenger, embedding::automationChannelName()),
                                       [this] { return nowMs; }};
};

// A valid event with two awkward fields: the fractional time 12.9 is decoded as 12, and the blank
// capture id as none.
EncodableValue eventMap(const char* rawText)
{
    return map({{"packageName", EncodableValue("com.tencent.mm")},
                {"rawText", EncodableValue(rawText)},
                {"capturedAtMs", EncodableValue(12.9)},
                {"captureId", EncodableValue("  ")}});
}

// A gate that stays shut until `open` is set.
QCoro::Task<bool> waitFor(bool* open, bool answer)
{
    // Sleeping in small steps hands control back to the event loop, so the test can go on and set
    // the flag. The flag has to outlive the coroutine.
    while (!*open)
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    co_return answer;
}

} // namespace

TEST_F(BridgeTest, AHostWithOnlyDeepLinksGivesNeutralAnswers)
{
    host.answers[QStringLiteral("peekPendingDeepLink")] = MethodResult::success(EncodableValue("  zorvelmoor://home "));
    host.answers[QStringLiteral("consumePendingDeepLink")] = MethodResult::success();

    // The host does not implement these methods. Queues then read as empty and requests as false,
    // without a failure.
    EXPECT_TRUE(await(bridge.consumeCapturedEvents()).isEmpty());
    EXPECT_TRUE(await(bridge.consumePendingSharedPayloads()).isEmpty());
    EXPECT_TRUE(await(bridge.consumePendingPromptActions()).isEmpty());
    EXPECT_FALSE(await(bridge.showAutoBillPrompt({})));
    EXPECT_FALSE(await(bridge.syncAndroidAutoBillConfig({})));
    EXPECT_FALSE(await(bridge.openOverlaySettings()));
    const AutoBillPermissionStatus unsupported{false, false, QStringLiteral("当前平台不支持")};
    EXPECT_EQ(await(bridge.getOverlayPermissionStatus()), unsupported);
    EXPECT_EQ(await(bridge.getNotificationListenerStatus()), unsupported);
    EXPECT_EQ(await(bridge.getAccessibilityStatus()), unsupported);
    EXPECT_EQ(await(bridge.recognizeImageOffline(QByteArray("png"), QStringLiteral("a.png"))),
              OfflineOcrResult::unsupported());
    // The empty image is refused before the host is asked. The count at the end of the test proves
    // it: two recognition requests, one call.
    EXPECT_FAILURE(await(bridge.recognizeImageOffline({}, QStringLiteral("a.png"))), validation, "所选图片内容为空");
    EXPECT_EQ(await(bridge.peekPendingDeepLink()), QStringLiteral("zorvelmoor://home"));
    // A success without a value means that no link is pending.
    EXPECT_EQ(await(bridge.consumePendingDeepLink()), std::nullopt);
    EXPECT_EQ(bridge.capability().message(), QStringLiteral("桌面外部链接（zorvelmoor://）桥接已接入"));
    EXPECT_EQ(host.calls.count(QStringLiteral("recognizeImageOffline")), 1);
}

TEST_F(BridgeTest, HostErrorsAndAnswers)
{
    // A blank message from the host is replaced by the bridge's own text, while the message of the
    // next answer is passed on as it is.
    host.answers[QStringLiteral("openOverlaySettings")] =
        MethodResult::error(QStringLiteral("E"), QStringLiteral("  "));
    host.answers[QStringLiteral("openAccessibilitySettings")] =
        MethodResult::error(QStringLiteral("E"), QStringLiteral("被拒绝"));
    host.answers[QStringLiteral("showAutoBillPrompt")] = MethodResult::success(EncodableValue(true));
    // An error while a queue is read gives an empty list, unlike the settings pages, where an
    // error becomes a failure.
    host.answers[QStringLiteral("consumeCapturedEvents")] = MethodResult::error(QStringLiteral("E"));
    host.answers[QStringLiteral("getNotificationListenerStatus")] =
        MethodResult::success(map({{"supported", EncodableValue(true)}, {"enabled", EncodableValue(false)}}));
    host.answers[QStringLiteral("getOverlayPermissionStatus")] =
        MethodResult::success(map({{"supported", EncodableValue(true)}, {"enabled", EncodableValue(false)}}));
    // "supported" is text here and not a boolean, so the whole status reads as unsupported
    // although "enabled" is true.
    host.answers[QStringLiteral("getAccessibilityStatus")] =
        MethodResult::success(map({{"supported", EncodableValue("true")}, {"enabled", EncodableValue(true)}}));
    EXPECT_FAILURE(await(bridge.openOverlaySettings()), unsupportedCapability, "无法打开系统悬浮窗权限设置页面");
    EXPECT_FAILURE(await(bridge.openAccessibilitySettings()), unsupportedCapability, "被拒绝");
    EXPECT_TRUE(await(bridge.showAutoBillPrompt({})));
    EXPECT_TRUE(await(bridge.consumeCapturedEvents()).isEmpty());
    // The same host answer gets a different text for each permission: "未开启" here and "未授权" for the
    // overlay.
    EXPECT_EQ(await(bridge.getNotificationListenerStatus()),
              (AutoBillPermissionStatus{true, false, QStringLiteral("未开启")}));
    EXPECT_EQ(await(bridge.getOverlayPermissionStatus()),
              (AutoBillPermissionStatus{true, false, QStringLiteral("未授权")}));
    EXPECT_EQ(await(bridge.getAccessibilityStatus()), AutoBillPermissionStatus::unsupported());

    // This error code stands for a missing capability and has its own text. The code "IO" below
    // becomes remoteUnavailable and keeps the host's message.
    host.answers[QStringLiteral("recognizeImageOffline")] = MethodResult::error(QStringLiteral("ocr_unsupported"));
    EXPECT_FAILURE(await(bridge.recognizeImageOffline("x", {})), unsupportedCapability, "当前设备不支持本机离线识图");
    host.answers[QStringLiteral("recognizeImageOffline")] =
        MethodResult::error(QStringLiteral("IO"), QStringLiteral("坏了"));
    EXPECT_FAILURE(await(bridge.recognizeImageOffline("x", {})), remoteUnavailable, "坏了");
    host.answers[QStringLiteral("recognizeImageOffline")] =
        MethodResult::success(map({{"supported", EncodableValue(true)}, {"text", EncodableValue(" 午餐 ")}}));
    EXPECT_EQ(await(bridge.recognizeImageOffline("x", {})), (OfflineOcrResult{true, QStringLiteral("午餐")}));
}

TEST_F(BridgeTest, AMalformedQueuedEventLosesOnlyItself)
{
    // Of five entries, the one with a number as text, the one that is no map and the blank one are
    // dropped. The two good ones stay in their order.
    host.answers[QStringLiteral("consumeCapturedEvents")] = MethodResult::success(EncodableValue(EncodableList{
        eventMap("第一笔"),
        map({{"rawText", EncodableValue(5)}}),
        EncodableValue("not a map"),
        eventMap("   "),
        eventMap("第三笔"),
    }));
    const QList<CapturedPaymentEvent> events = await(bridge.consumeCapturedEvents());
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[0].rawText, QStringLiteral("第一笔"));
    EXPECT_EQ(events[0].capturedAtMs, 12);
    EXPECT_EQ(events[0].captureId, std::nullopt);
    EXPECT_EQ(events[1].rawText, QStringLiteral("第三笔"));
}

TEST_F(BridgeTest, LiveDeepLinks)
{
    QStringList received;
    auto subscription = bridge.onDeepLink().listen([&](const QString& link) { received.append(link); });
    // The host gets true as its reply. The listener may be called a little later, hence the wait
    // that follows.
    EXPECT_TRUE(host.callApp(QStringLiteral("onDeepLink"), EncodableValue("  zorvelmoor://home  ")).value().toBool());
    ASSERT_TRUE(waitUntil([&] { return !received.isEmpty(); }));
    EXPECT_EQ(received, QStringList{QStringLiteral("zorvelmoor://home")});
    EXPECT_FALSE(host.callApp(QStringLiteral("onDeepLink"), EncodableValue("   ")).value().toBool());
    // A blank link is declined with false, but an argument of the wrong type is answered with an
    // error.
    EXPECT_TRUE(host.callApp(QStringLiteral("onDeepLink"), EncodableValue(3)).isError());
    EXPECT_TRUE(host.callApp(QStringLiteral("unknownCall"), {}).value().isNull());
    // The listener is still subscribed, so this false comes from the gate.
    bridge.setLiveDeliveryGate([]() -> QCoro::Task<bool> { co_return false; });
    EXPECT_FALSE(host.callApp(QStringLiteral("onDeepLink"), EncodableValue("zorvelmoor://home")).value().toBool());
    subscription->cancel();
    // An empty function removes the gate. The next call is then declined because the listener was
    // cancelled.
    bridge.setLiveDeliveryGate({});
    EXPECT_FALSE(host.callApp(QStringLiteral("onDeepLink"), EncodableValue("zorvelmoor://home")).value().toBool());
    // Gives a delivery that might still be queued the chance to run before the count is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(received.size(), 1);
}

TEST_F(BridgeTest, LiveCapturedEventsPassTheGatesInTime)
{
    int handled = 0;
    // The handler's verdict becomes the reply. It compares with the trimmed text, so the padded
    // event is accepted.
    bridge.setLiveCapturedEventHandler([&](CapturedPaymentEvent e) -> QCoro::Task<bool> {
        ++handled;
        co_return e.rawText == QStringLiteral("收款");
    });
    EXPECT_TRUE(host.callApp(QStringLiteral("onCapturedEvent"), eventMap(" 收款 ")).value().toBool());
    EXPECT_FALSE(host.callApp(QStringLiteral("onCapturedEvent"), eventMap("  ")).value().toBool());
    EXPECT_FALSE(host.callApp(QStringLiteral("onCapturedEvent"), EncodableValue("text")).value().toBool());
    EXPECT_TRUE(host.callApp(QStringLiteral("onCapturedEvent"), map({{"rawText", EncodableValue(5)}})).isError());
    // The blank event, the plain text and the wrongly typed map were all stopped before the
    // handler.
    EXPECT_EQ(handled, 1);

    QStringList gateCalls;
    // The delivery gate is asked first. Its refusal ends the matter, so the second gate leaves no
    // entry and the handler is not called.
    bridge.setLiveDeliveryGate([&]() -> QCoro::Task<bool> {
        gateCalls.append(QStringLiteral("delivery"));
        co_return false;
    });
    bridge.setLiveCallDeliveryGate([&](QString method, EncodableValue) -> QCoro::Task<bool> {
        gateCalls.append(method);
        co_return true;
    });
    EXPECT_FALSE(host.callApp(QStringLiteral("onCapturedEvent"), eventMap("收款")).value().toBool());
    EXPECT_EQ(gateCalls, QStringList{QStringLiteral("delivery")});
    EXPECT_EQ(handled, 1);

    // A move to the background, or 1000 ms, while the gate is asked.
    bool open = false;
    // This gate will answer true, but not before the flag is set, which leaves time to change the
    // conditions meanwhile.
    bridge.setLiveDeliveryGate([&]() { return waitFor(&open, true); });
    std::optional<MethodResult> late;
    // Sent directly and not through callApp(), which would wait for a reply that cannot come while
    // the gate is shut.
    host.channel.invokeMethod(QStringLiteral("onCapturedEvent"), eventMap("收款"), [&](MethodResult r) { late = r; });
    ASSERT_TRUE(waitUntil([&] { return gateCalls.size() == 1 && !late; }));
    QCoreApplication::processEvents();
    // Has to come before the gate opens: the gate's later yes no longer counts, and the host is
    // told false.
    bridge.notifyHostBackgrounded();
    open = true;
    ASSERT_TRUE(waitUntil([&] { return late.has_value(); }));
    EXPECT_FALSE(late->value().toBool());

    open = false;
    late.reset();
    host.channel.invokeMethod(QStringLiteral("onCapturedEvent"), eventMap("收款"), [&](MethodResult r) { late = r; });
    QCoreApplication::processEvents();
    // Exactly 1000 ms pass on the bridge's clock while the gate is pending, which is already too
    // late.
    nowMs += 1000;
    open = true;
    ASSERT_TRUE(waitUntil([&] { return late.has_value(); }));
    EXPECT_FALSE(late->value().toBool());
    EXPECT_EQ(handled, 1);

    // No call is pending now, and the time is measured per call, so this advance does not count
    // against the next one. With the delivery gate gone, and the other gate agreeing, the event is
    // handled.
    nowMs += 999;
    bridge.setLiveDeliveryGate({});
    EXPECT_TRUE(host.callApp(QStringLiteral("onCapturedEvent"), eventMap("收款")).value().toBool());
    EXPECT_EQ(handled, 2);
}

TEST_F(BridgeTest, TheHubAsksListenersInOrder)
{
    CapturedEventHub& hub = bridge.onCapturedEvent();
    CapturedPaymentEvent event;
    event.rawText = QStringLiteral("t");
    // Without a listener nobody takes the event, and the answer is false.
    EXPECT_FALSE(await(hub.dispatchAndAwait(event)));

    QStringList order;
    auto first = hub.listen([&](CapturedPaymentEvent) -> QCoro::Task<std::optional<bool>> {
        order.append(QStringLiteral("first"));
        co_return true;
    });
    auto second = hub.listen([&](CapturedPaymentEvent) -> QCoro::Task<std::optional<bool>> {
        order.append(QStringLiteral("second"));
        co_return false;
    });
    // The true of the first listener does not end the round. The second is asked as well, and its
    // false decides the result.
    EXPECT_FALSE(await(hub.dispatchAndAwait(event)));
    EXPECT_EQ(order, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));

    second->cancel();
    // A paused listener does not answer, so the hub reports false as if there were none.
    first->pause();
    EXPECT_FALSE(await(hub.dispatchAndAwait(event)));
    first->resume();
    EXPECT_TRUE(await(hub.dispatchAndAwait(event)));
    first->cancel();

    // A listener that returns no verdict does not object, and the result is true.
    auto silent = hub.listen([](CapturedPaymentEvent) -> QCoro::Task<std::optional<bool>> { co_return std::nullopt; });
    EXPECT_TRUE(await(hub.dispatchAndAwait(event)));
    int errors = 0;
    // The exception goes to this listener's error callback and turns the result into false,
    // although the silent listener is still subscribed. The unreachable co_return makes the lambda
    // a coroutine, so the exception travels in its task.
    auto failing = hub.listen(
        [](CapturedPaymentEvent) -> QCoro::Task<std::optional<bool>> {
            throw std::runtime_error("listener failed");
            co_return true;
        },
        [&](std::exception_ptr) { ++errors; });
    EXPECT_FALSE(await(hub.dispatchAndAwait(event)));
    EXPECT_EQ(errors, 1);

    // The same road from the host, without a live handler.
    failing->cancel();
    EXPECT_TRUE(host.callApp(QStringLiteral("onCapturedEvent"), eventMap("x")).value().toBool());
}

TEST(AutoBillBridgeRecordsTest, PromptActionsAndSharedPayloadsDecode)
{
    struct Action {
        EncodableValue map;
        bool valid;
    };
    // A draft id may be a number or numeric text and has to be positive: "12" and 12.7 pass, 0 and
    // "abc" do not. A record action needs a nonblank record id, and an unknown action is rejected
    // even with a good one. The checks below pick entries 0 and 5 by position.
    const Action actions[] = {
        {map({{"action", EncodableValue("confirm_draft")}, {"draftId", EncodableValue("12")}}), true},
        {map({{"action", EncodableValue(" confirm_draft ")}, {"draftId", EncodableValue(12.7)}}), true},
        {map({{"action", EncodableValue("confirm_draft")}, {"draftId", EncodableValue(0)}}), false},
        {map({{"action", EncodableValue("confirm_draft")}, {"draftId", EncodableValue("abc")}}), false},
        {map({{"action", EncodableValue("undo_record")}, {"recordId", EncodableValue("  ")}}), false},
        {map({{"action", EncodableValue("edit_record")}, {"recordId", EncodableValue("r1")}}), true},
        {map({{"action", EncodableValue("delete_everything")}, {"recordId", EncodableValue("r1")}}), false},
    };
    for (const Action& a : actions)
        EXPECT_EQ(AutoBillPromptActionEvent::fromMap(a.map).has_value(), a.valid);
    const auto confirm = AutoBillPromptActionEvent::fromMap(actions[0].map);
    EXPECT_EQ(confirm->draftId, 12);
    EXPECT_TRUE(confirm->targetsDraft());
    EXPECT_TRUE(confirm->mutatesDatabase());
    const auto edit = AutoBillPromptActionEvent::fromMap(actions[5].map);
    EXPECT_FALSE(edit->targetsDraft());
    EXPECT_FALSE(edit->mutatesDatabase());
    // An action that is no text throws, whereas an unknown action text gives no event.
    EXPECT_THROW(AutoBillPromptActionEvent::fromMap(map({{"action", EncodableValue(1)}})), BridgeDecodeError);

    // The kind is matched without regard to case. Of the three paths the blank one and the number
    // are dropped, and the remaining one is trimmed.
    const auto image = AutoBillSharedPayload::fromMap(
        map({{"kind", EncodableValue("IMAGE")},
             {"imagePaths",
              EncodableValue(EncodableList{EncodableValue(" /a.png "), EncodableValue(" "), EncodableValue(3)})}}));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->kind, AutoBillSharedPayloadKind::image);
    EXPECT_EQ(image->imagePaths, QStringList{QStringLiteral("/a.png")});
    EXPECT_FALSE(
        AutoBillSharedPayload::fromMap(map({{"kind", EncodableValue("video")}, {"text", EncodableValue("x")}})));
    // A known kind is not enough: a shortcut with an unknown action gives no payload.
    EXPECT_FALSE(AutoBillSharedPayload::fromMap(
        map({{"kind", EncodableValue("shortcut")}, {"shortcutAction", EncodableValue("settings")}})));
    EXPECT_EQ(AutoBillSharedPayload::fromMap(
                  map({{"kind", EncodableValue("shortcut")}, {"shortcutAction", EncodableValue(" drafts ")}}))
                  ->shortcutAction,
              QStringLiteral("drafts"));

    AutoBillPromptRequest request;
    request.promptKind = QStringLiteral("draft");
    request.draftId = 7;
    const EncodableMap keys = request.toMap().toMap();
    // Unset fields are written as null and not left out, so the number of keys is fixed. The
    // checks below rely on the order of the entries too.
    ASSERT_EQ(keys.size(), 14u);
    EXPECT_EQ(keys[0].first.toText(), QStringLiteral("promptKind"));
    // The mode was not set above, so this is the default of a new request.
    EXPECT_EQ(keys[1].second.toText(), QStringLiteral("notification"));
    EXPECT_EQ(keys[2].second.toInt(), 7);
    EXPECT_TRUE(keys[3].second.isNull());
    EXPECT_EQ(keys[13].first.toText(), QStringLiteral("toAssetName"));
    EXPECT_EQ(AutoBillNativeConfig().toMap().toMap().size(), 9u);
}

TEST(AutoBillBridgeRecordsTest, TheInMemoryBridgeAnswersFromItsFields)
{
    InMemoryAutoBillBridge plain;
    EXPECT_FALSE(await(plain.showAutoBillPrompt({})));
    // The request is recorded even though it was answered with false.
    EXPECT_EQ(plain.shownPrompts.size(), 1);
    plain.pendingDeepLink = QStringLiteral("zorvelmoor://home");
    plain.capturedEventQueue.append(CapturedPaymentEvent::fromMap(eventMap("t")));
    EXPECT_EQ(await(plain.peekPendingDeepLink()), QStringLiteral("zorvelmoor://home"));
    // Peeking leaves the link in place and consuming takes it away, so the second consume finds
    // none.
    EXPECT_EQ(await(plain.consumePendingDeepLink()), QStringLiteral("zorvelmoor://home"));
    EXPECT_EQ(await(plain.consumePendingDeepLink()), std::nullopt);
    EXPECT_EQ(await(plain.consumeCapturedEvents()).size(), 1);
    EXPECT_TRUE(await(plain.consumeCapturedEvents()).isEmpty());
    // Answers are copies: asking twice gives the same status.
    EXPECT_EQ(await(plain.getAccessibilityStatus()), AutoBillPermissionStatus::unsupported());
    EXPECT_EQ(await(plain.getAccessibilityStatus()), AutoBillPermissionStatus::unsupported());

    const AutoBillPermissionStatus on{true, true, QStringLiteral("已开启")};
    // One of the two statuses is switched on. This makes prompts and the notification settings
    // succeed, while the overlay settings still answer false.
    InMemoryAutoBillBridge listening(settings::Capability::available(QStringLiteral("x")),
                                     AutoBillPermissionStatus::unsupported(), on);
    AutoBillPromptRequest silent;
    silent.promptMode = AutoBillPromptMode::silent;
    EXPECT_TRUE(await(listening.showAutoBillPrompt({})));
    // Silent mode gives false under the same permissions that let the default mode through.
    EXPECT_FALSE(await(listening.showAutoBillPrompt(silent)));
    EXPECT_TRUE(await(listening.syncAndroidAutoBillConfig({})));
    EXPECT_TRUE(await(listening.openNotificationListenerSettings()));
    EXPECT_FALSE(await(listening.openOverlaySettings()));
}

TEST_F(BridgeTest, DisposeEndsListening)
{
    await(bridge.dispose());
    bool done = false;
    bool delivered = false;
    // A listener that comes after the disposal is told at once that the stream has ended, but
    // through the event loop: the flag is still false when listen() returns.
    auto s = bridge.onCapturedEvent().listen(
        [&](CapturedPaymentEvent) -> QCoro::Task<std::optional<bool>> {
            delivered = true;
            co_return true;
        },
        {}, [&] { done = true; });
    EXPECT_FALSE(done);
    ASSERT_TRUE(waitUntil([&] { return done; }));
    // An event dispatched after the disposal reaches nobody, so the late listener is not called.
    EXPECT_FALSE(await(bridge.onCapturedEvent().dispatchAndAwait({})));
    EXPECT_FALSE(delivered);
    // The channel handler is gone: the host's calls are not implemented.
    EXPECT_TRUE(host.callApp(QStringLiteral("onDeepLink"), EncodableValue("zorvelmoor://home")).isNotImplemented());
    bool linkDone = false;
    // Deep links end in the same way for a late listener.
    auto l = bridge.onDeepLink().listen([](const QString&) {}, [&] { linkDone = true; });
    EXPECT_TRUE(waitUntil([&] { return linkDone; }));
}

} // namespace zm::test
