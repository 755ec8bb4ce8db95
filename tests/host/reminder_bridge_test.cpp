// The reminders channel over the desktop delivery on a private bus with the
// fake notification service (fake clock), and the launch routes of clicked
// reminders: the whitelist as a table and the delivery flows with a scripted
// application side.
#include "host/reminder_bridge.h"

#include "host_test_support.h"
#include "platform/notifications/desktop_reminder_scheduler.h"
#include "platform/notifications/private_bus.h"
#include "support/local_time.h"

#include <QDBusMessage>
#include <QElapsedTimer>
#include <QSettings>
#include <QSignalSpy>

namespace zm::test {
namespace {

using embedding::ChannelSide;
using embedding::EncodableList;
using embedding::EncodableMap;
using embedding::EncodableValue;
using embedding::MethodChannel;
using embedding::MethodResult;

// Spaces around a route are cut off before it is judged, but a space, tab or non-ASCII letter
// inside it refuses it. An accepted route comes back in its trimmed form.
TEST(LaunchRouteWhitelist, AcceptsOnlyTheHostsRoutes)
{
    // Neighbouring rows mark the limits: an asset number may have 18 digits but not 19, and
    // neither a leading zero nor zero itself. "new" is no record that can be edited. A query is
    // accepted only with the one parameter its page knows, so "&x=1" refuses an otherwise good
    // route. The overlong row has 8 characters of "/record/" and 249 letters, 257 in all.
    const struct {
        QString route;
        std::optional<QString> accepted;
    } cases[] = {
        {" /record/a_1/edit ", "/record/a_1/edit"},
        {"/record/new", "/record/new"},
        {"/record/new/edit", std::nullopt},
        {"/record//edit", std::nullopt},
        {"/record/a/b", std::nullopt},
        {"/assets/42", "/assets/42"},
        {"/assets/042", std::nullopt},
        {"/assets/0", std::nullopt},
        {"/assets/", std::nullopt},
        {"/assets/1234567890123456789", std::nullopt},
        {"/assets/123456789012345678", "/assets/123456789012345678"},
        {"/assets/42/edit", std::nullopt},
        {"/debts/7", "/debts/7"},
        {"/deposits?assetId=5", "/deposits?assetId=5"},
        {"/deposits?assetId=5&x=1", std::nullopt},
        {"/automation/auto-bill?draftId=9", "/automation/auto-bill?draftId=9"},
        {"/automation/auto-bill?captureId=aZ09%-.:_", "/automation/auto-bill?captureId=aZ09%-.:_"},
        {"/automation/auto-bill?captureId=", std::nullopt},
        {"/automation/auto-bill?captureId=a b", std::nullopt},
        {"/automation/auto-bill?captureId=a/b", std::nullopt},
        {"/automation/auto-bill?tab=drafts", "/automation/auto-bill?tab=drafts"},
        {"/", "/"},
        {"//x", std::nullopt},
        {"/calendar?x", std::nullopt},
        {"/record/" + QString(249, QLatin1Char('a')), std::nullopt}, // 257 bytes
        {"/record/" + QString(128, QLatin1Char('a')), "/record/" + QString(128, QLatin1Char('a'))},
        {"/record/a\tb", std::nullopt},
        {"/record/é", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(host::sanitizeExternalLaunchRoute(c.route), c.accepted) << qPrintable(c.route);
    // No route at all is refused just like the empty one in the table.
    EXPECT_FALSE(host::sanitizeExternalLaunchRoute(std::nullopt).has_value());
}

// Members are built from top to bottom and destroyed from bottom to top. The bridge stands below
// the settings, bus, clock and messenger it works with, so it is gone before them.
class ReminderBridgeTest : public ::testing::Test {
public:
    TempDir dir;
    QString logPath = dir.file(QStringLiteral("notify.log"));
    QSettings settings{dir.file(QStringLiteral("host.ini")), QSettings::IniFormat};
    PrivateBus bus;
    // The bridge's clock: it moves only when a test assigns it, so due times do not depend on when
    // the tests run.
    qint64 now = localMs(2026, 3, 28, 8, 0);
    embedding::Messenger messenger;
    std::unique_ptr<host::ReminderBridge> bridge;
    // The application's answers to "onLaunchRoute" (none: no handler).
    std::optional<std::function<MethodResult(const QString&)>> app;
    QStringList offered;

    void SetUp() override { ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon did not start"; }
    // Not part of SetUp, because some tests must first start the notification service, move the
    // clock or store a route. The clock function reads `now` at each call, so a later assignment
    // takes effect without a new bridge.
    void makeBridge()
    {
        bridge = std::make_unique<host::ReminderBridge>(settings, bus.connection(), [this] { return now; });
    }
    // Plays the application: notes the offered route, then replies with what `app` returns. `app`
    // is read when a call arrives, so it must be set by then, and a test can change the answer
    // without listening again.
    void listen()
    {
        MethodChannel(&messenger, embedding::remindersChannelName(), ChannelSide::application)
            .setMethodCallHandler([this](const embedding::MethodCall& call, embedding::MethodReply reply) {
                offered << call.arguments.toText();
                reply((*app)(call.arguments.toText()));
            });
    }
    MethodResult call(const char* method, const EncodableValue& arguments = {})
    {
        return callHost(messenger, embedding::remindersChannelName(), QLatin1String(method), arguments);
    }
    MethodResult sync(EncodableList reminders) { return call("syncReminders", EncodableMap{{"reminders", reminders}}); }
    std::vector<std::pair<qint64, reminder::ScheduledReminder>> pending() { return bridge->scheduler().pending(); }
    // Reads the settings directly, past the bridge, to check what a later process would find. It
    // is empty when the key is missing.
    QString storedRoute() { return settings.value(host::ReminderBridge::pendingRouteKey()).toString(); }
};

// Seven entries go in and three stay. Id 7 shows that the kind is read without regard to spaces
// and case and that hour 25 and minute -3 are pulled into range as 23:00. Id 10 lacks its day, the
// id "7" is text and one map is empty: none of these becomes an entry.
TEST_F(ReminderBridgeTest, ReadsEntriesByTheEntryRules)
{
    makeBridge();
    bridge->attach(&messenger);
    ScopedTimeZone zone("Asia/Shanghai");
    ASSERT_TRUE(
        sync(
            {EncodableMap{
                 {"id", 7}, {"kind", " Once "}, {"hour", 25}, {"minute", -3}, {"year", 2030}, {"month", 1}, {"day", 2}},
             EncodableMap{{"id", 8}},
             EncodableMap{{"id", 9.7},
                          {"kind", "once"},
                          {"year", 2030},
                          {"month", 1},
                          {"day", 3},
                          {"fireAtEpochMs", double(now)}},
             EncodableMap{{"id", 10}, {"kind", "once"}, {"year", 2030}, {"month", 1}},
             EncodableMap{{"id", "7"}, {"hour", 9}}, EncodableMap{},
             EncodableMap{{"id", -3}, {"title", "  "}, {"body", " b "}, {"route", " /debts/4 "}}})
            .isSuccess());
    EXPECT_EQ(bridge->entryIdentifiers(),
              (QStringList{host::ReminderBridge::reminderPrefix() + "-3", host::ReminderBridge::reminderPrefix() + "7",
                           host::ReminderBridge::reminderPrefix() + "8"}));
    // Must stop the test on a wrong count, because the lookups below need their entries to be
    // present.
    const auto p = pending();
    ASSERT_EQ(p.size(), 3u);
    // Dereferences the search result at once, so it may only be asked for an id that is pending.
    const auto byId = [&](qint64 id) {
        return *std::find_if(p.begin(), p.end(), [id](const auto& e) { return e.second.id == id; });
    };
    const auto [onceAt, once] = byId(7);
    EXPECT_EQ(onceAt, localMs(2030, 1, 2, 23, 0));
    EXPECT_EQ(once.kindEnum(), reminder::ScheduledReminderKind::once);
    EXPECT_EQ(once.title, host::ReminderBridge::kDefaultTitle);
    EXPECT_EQ(once.body, QString());
    // An entry without a route gets this one, so a click leads somewhere in any case.
    EXPECT_EQ(once.route, QStringLiteral("/record/new"));
    const auto [dailyAt, daily] = byId(8);
    EXPECT_EQ(dailyAt, localMs(2026, 3, 28, 20, 0)) << "no hour and minute: 20:00";
    EXPECT_EQ(daily.kindEnum(), reminder::ScheduledReminderKind::daily);
    // Id -3 shows the difference between the texts: a blank title gives way to the default, the
    // body keeps its spaces, and the route is trimmed.
    const auto [otherAt, other] = byId(-3);
    EXPECT_EQ(other.title, host::ReminderBridge::kDefaultTitle);
    EXPECT_EQ(other.body, QStringLiteral(" b "));
    EXPECT_EQ(other.route, QStringLiteral("/debts/4"));
}

TEST_F(ReminderBridgeTest, EverySyncReplacesTheEntriesAndCancelsRemoveThem)
{
    makeBridge();
    bridge->attach(&messenger);
    // Without a kind both entries are daily, so they stay pending whatever the time of day.
    const EncodableList list{EncodableMap{{"id", 1}, {"hour", 9}}, EncodableMap{{"id", 2}, {"hour", 10}}};
    sync(list);
    sync(list);
    EXPECT_EQ(pending().size(), 2u) << "one reminder each";
    // Cancelling answers with success and no value.
    EXPECT_TRUE(call("cancelReminder", EncodableMap{{"id", 1}}).value().isNull());
    EXPECT_EQ(pending().size(), 1u);
    // An id given as text is not read as the number 2: the call succeeds, but the second reminder
    // stays.
    EXPECT_TRUE(call("cancelReminder", EncodableMap{{"id", "2"}}).isSuccess());
    EXPECT_EQ(pending().size(), 1u);
    sync({});
    EXPECT_TRUE(pending().empty()) << "an empty list removes them all";
    sync(list);
    EXPECT_TRUE(call("cancelAll").isSuccess());
    EXPECT_TRUE(pending().empty());
    sync(list);
    // One bad element spoils the whole list: the valid id 3 is not scheduled either, and the two
    // reminders synced just before are removed.
    call("syncReminders", EncodableMap{{"reminders", EncodableList{EncodableMap{{"id", 3}}, EncodableValue(4)}}});
    EXPECT_TRUE(pending().empty()) << "an element that is no map: an empty list";
}

TEST_F(ReminderBridgeTest, ADailyReminderFiresAtItsLocalTimeAcrossADaylightSavingChange)
{
    ScopedTimeZone zone("Europe/Berlin");
    // Set anew now that the zone is in force, because the member's first value was computed before
    // it. At 21:00 today's 20:00 has passed, so the first delivery falls on the next day.
    now = localMs(2026, 3, 28, 21, 0);
    ASSERT_TRUE(bus.startService(logPath));
    makeBridge();
    bridge->attach(&messenger);
    sync({EncodableMap{{"id", 5}, {"hour", 20}, {"minute", 0}, {"title", "t"}, {"route", "/reminders"}}});
    const qint64 fire = localMs(2026, 3, 29, 20, 0); // the first day of summer time
    ASSERT_EQ(pending().front().first, fire);
    // From 21:00 to 20:00 the clock on the wall moves 23 hours, of which one is skipped in the
    // night: 1380 - 60 = 1320 minutes, or 22 hours. Adding a fixed 24 hours to the last 20:00
    // would be an hour late.
    EXPECT_EQ(fire - now, (23 * 60 - 60) * 60 * 1000LL) << "22 hours: the night lost one";
    now = fire;
    // The spy must exist before the delivery starts, or it could miss the signal.
    QSignalSpy delivered(&bridge->scheduler(), &DesktopReminderScheduler::delivered);
    bridge->scheduler().deliverDue();
    ASSERT_TRUE(waitUntil([&] { return delivered.size() == 1; }));
    // Delivering a daily reminder plans it again for 20:00 of the next day instead of removing it.
    EXPECT_EQ(pending().front().first, localMs(2026, 3, 30, 20, 0));
    QFile log(logPath);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The empty field between the title "t" and the 1 is the body, which the entry did not give.
    EXPECT_EQ(QString::fromUtf8(log.readAll()).trimmed(), QStringLiteral("Notify\tt\t\t1\t/reminders"));
}

// A given fireAtEpochMs wins over the date fields: ids 1 and 2 name a day in 2030 and are still
// dropped, at `now` and 1 ms before it. Id 3 has only its date and time, 07:00 on a day whose
// clock stands at 08:00. Id 4 lies 1 ms ahead and is kept, so the limit is strict. The time may
// come as an integer or a double.
TEST_F(ReminderBridgeTest, OneShotsAtOrBeforeNowAreNotScheduled)
{
    makeBridge();
    bridge->attach(&messenger);
    sync(
        {EncodableMap{{"id", 1}, {"kind", "once"}, {"year", 2030}, {"month", 1}, {"day", 2}, {"fireAtEpochMs", now}},
         EncodableMap{
             {"id", 2}, {"kind", "once"}, {"year", 2030}, {"month", 1}, {"day", 2}, {"fireAtEpochMs", double(now - 1)}},
         EncodableMap{{"id", 3}, {"kind", "once"}, {"year", 2026}, {"month", 3}, {"day", 28}, {"hour", 7}},
         EncodableMap{{"id", 4},
                      {"kind", "once"},
                      {"year", 2026},
                      {"month", 3},
                      {"day", 28},
                      {"hour", 9},
                      {"fireAtEpochMs", now + 1}}});
    EXPECT_EQ(bridge->entryIdentifiers(), QStringList{host::ReminderBridge::reminderPrefix() + "4"});
}

TEST_F(ReminderBridgeTest, PermissionAndDiagnosticsFollowTheNotificationService)
{
    makeBridge();
    bridge->attach(&messenger);
    // The expected answer while no notification service is on the bus: only the first value
    // depends on the service.
    const EncodableMap off{
        {"notificationsEnabled", false}, {"exactAlarmGranted", true}, {"ignoringBatteryOptimizations", true},
        {"canOpenOemAutostart", false},  {"isSandboxedLinux", false}, {"agentReminderDenied", false}};
    EXPECT_EQ(call("getDeliveryDiagnostics").value(), EncodableValue(off));
    EXPECT_EQ(call("areNotificationsEnabled").value(), EncodableValue(false));
    // The service appears after the bridge was attached and asked, so the bridge must not hold on
    // to its first answer.
    ASSERT_TRUE(bus.startService(logPath));
    EncodableMap on = off;
    // Changes the entry by its position, so notificationsEnabled has to stay first in the list
    // above.
    on[0].second = true;
    EXPECT_EQ(call("getDeliveryDiagnostics").value(), EncodableValue(on));
    EXPECT_EQ(call("requestPermission").value(), EncodableValue(true));
    // The pages for settings answer with no value here, and none of them is reported as an unknown
    // method.
    for (const char* settingsPage : {"openNotificationSettings", "openExactAlarmSettings",
                                     "openBatteryOptimizationSettings", "openAutostartSettings"})
        EXPECT_TRUE(call(settingsPage).value().isNull()) << settingsPage;
}

// Follows one route the whole way: synced with spaces around it, delivered as a notification,
// clicked at the service, offered to the application and, after its true, removed from the
// settings.
TEST_F(ReminderBridgeTest, AClickedReminderCarriesItsRouteToTheApplication)
{
    ScopedTimeZone zone("Asia/Shanghai");
    ASSERT_TRUE(bus.startService(logPath));
    makeBridge();
    app = [](const QString&) { return MethodResult::success(true); };
    listen();
    bridge->attach(&messenger);
    sync({EncodableMap{{"id", 1}, {"hour", 9}, {"route", " /assets/42 "}}});
    // Moves the clock to the reminder's time, so that deliverDue finds it due.
    now = localMs(2026, 3, 28, 9, 0);
    QSignalSpy delivered(&bridge->scheduler(), &DesktopReminderScheduler::delivered);
    bridge->scheduler().deliverDue();
    ASSERT_TRUE(waitUntil([&] { return delivered.size() == 1; }));
    // The second argument of the signal is the notification's id, which the click below must name.
    const uint id = delivered.front().at(1).toUInt();
    QDBusConnection connection = bus.connection();
    // "Click" belongs to the fake service, not to the standard interface; it stands in for the
    // user. The call is made on the bus, so the click reaches the bridge the way a real one would.
    connection.call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
                                                   QStringLiteral("/org/freedesktop/Notifications"),
                                                   QStringLiteral("org.freedesktop.Notifications"),
                                                   QStringLiteral("Click"))
                    << id);
    ASSERT_TRUE(waitUntil([&] { return offered.size() == 1; }));
    EXPECT_EQ(offered.front(), QStringLiteral("/assets/42"));
    // The offer and the application's answer are separate steps: the route stays pending until the
    // true has come back, so this needs a wait of its own.
    ASSERT_TRUE(waitUntil([&] { return !bridge->pendingLaunchRoute().has_value(); }));
    EXPECT_FALSE(settings.contains(host::ReminderBridge::pendingRouteKey())) << "true removes the key";
}

TEST_F(ReminderBridgeTest, AClickBeforeAttachIsStoredAndOfferedAfterItWithRetries)
{
    makeBridge();
    // Without a channel the click can only be kept, in memory and in the settings, in its trimmed
    // form.
    bridge->handleClickedRoute(QStringLiteral(" /record/new "));
    bridge->handleClickedRoute(QStringLiteral("/record/new/edit")); // refused: the first stays
    EXPECT_EQ(storedRoute(), QStringLiteral("/record/new"));
    EXPECT_EQ(bridge->pendingLaunchRoute(), QStringLiteral("/record/new"));
    QTest::qWait(50);
    EXPECT_EQ(bridge->launchRouteSends(), 0) << "no channel yet";

    // Nobody listens on the application's side: not implemented, 8 sends.
    QElapsedTimer clock;
    // Started before attach, so the measured time cannot be shorter than the delay. The 20 ms
    // taken off below leave room for a timer that fires slightly early.
    clock.start();
    bridge->attach(&messenger);
    ASSERT_TRUE(waitUntil([&] { return bridge->launchRouteSends() == 1; }));
    EXPECT_GE(clock.elapsed(), host::ReminderBridge::kFirstFlushDelayMs - 20);
    ASSERT_TRUE(waitUntil([&] { return bridge->launchRouteSends() == 2; }));
    EXPECT_GE(clock.elapsed(), host::ReminderBridge::kFirstFlushDelayMs + host::ReminderBridge::kRetryDelayMs - 20);
    ASSERT_TRUE(waitUntil([&] { return bridge->launchRouteSends() == 8; }));
    // Three more retry delays pass without a ninth send, so the retries have really ended. The
    // route itself is not given up.
    QTest::qWait(3 * host::ReminderBridge::kRetryDelayMs);
    EXPECT_EQ(bridge->launchRouteSends(), 8);
    EXPECT_EQ(storedRoute(), QStringLiteral("/record/new")) << "still waiting";

    // A false answer keeps it without a retry; the next attach offers it again.
    app = [](const QString&) { return MethodResult::success(false); };
    listen();
    bridge->attach(&messenger);
    ASSERT_TRUE(waitUntil([&] { return offered.size() == 1; }));
    // Long enough for another flush or retry to show up, if a false answer caused one.
    QTest::qWait(2 * host::ReminderBridge::kFirstFlushDelayMs);
    EXPECT_EQ(offered.size(), 1);
    EXPECT_EQ(storedRoute(), QStringLiteral("/record/new"));

    // The application answered, so the channel is ready: a click is sent at once.
    app = [](const QString&) { return MethodResult::success(true); };
    bridge->handleClickedRoute(QStringLiteral("/calendar"));
    // The time limit is 100 ms shorter than the first flush delay, so a click that waited for that
    // timer would fail here. The new route also replaces the refused "/record/new".
    ASSERT_TRUE(waitUntil([&] { return offered.size() == 2; }, host::ReminderBridge::kFirstFlushDelayMs - 100));
    EXPECT_EQ(offered.back(), QStringLiteral("/calendar"));
    ASSERT_TRUE(waitUntil([&] { return !settings.contains(host::ReminderBridge::pendingRouteKey()); }));
}

TEST_F(ReminderBridgeTest, ARouteOfAnEarlierProcessIsOfferedAfterTheFirstAttach)
{
    // Written before the bridge is made, because the constructor reads the stored route: it is
    // pending before any attach, and trimmed.
    settings.setValue(host::ReminderBridge::pendingRouteKey(), QStringLiteral(" /periodic "));
    makeBridge();
    EXPECT_EQ(bridge->pendingLaunchRoute(), QStringLiteral("/periodic"));
    app = [](const QString&) { return MethodResult::success(true); };
    listen();
    bridge->attach(&messenger);
    ASSERT_TRUE(waitUntil([&] { return offered.size() == 1; }));
    EXPECT_EQ(offered.front(), QStringLiteral("/periodic"));

    // The old bridge goes first, so it cannot change the key any more when the next value is
    // written. The new bridge then starts as in a fresh process.
    bridge.reset();
    // A stored route passes the same whitelist as a clicked one, and "/admin" is not on it.
    settings.setValue(host::ReminderBridge::pendingRouteKey(), QStringLiteral("/admin"));
    makeBridge();
    EXPECT_FALSE(bridge->pendingLaunchRoute().has_value());
    EXPECT_FALSE(settings.contains(host::ReminderBridge::pendingRouteKey())) << "an invalid stored route is removed";
}

TEST_F(ReminderBridgeTest, ConsumeTakesTheRouteOnceAndASecondClickReplacesTheFirst)
{
    makeBridge();
    app = [](const QString&) { return MethodResult::success(true); };
    listen();
    bridge->attach(&messenger);
    // A flush planned (0.35 s after the click) before a consume sends nothing.
    bridge->handleClickedRoute(QStringLiteral("/debts/3"));
    // Called before the event loop has run the flush timer, so the application fetches the route
    // itself. Taking it clears both the pending value and the stored key, and the second call gets
    // null.
    EXPECT_EQ(call("consumePendingLaunchRoute").value(), EncodableValue("/debts/3"));
    EXPECT_TRUE(call("consumePendingLaunchRoute").value().isNull());
    EXPECT_FALSE(settings.contains(host::ReminderBridge::pendingRouteKey()));
    // Waits well past the planned flush, which must find nothing left to send.
    QTest::qWait(2 * host::ReminderBridge::kFirstFlushDelayMs);
    EXPECT_TRUE(offered.isEmpty());

    // The channel is ready now: two clicks in one turn send only the second.
    bridge->handleClickedRoute(QStringLiteral("/debts/1"));
    // The send is only posted by a click, so both clicks are done before it runs, and it takes the
    // route pending at that time.
    bridge->handleClickedRoute(QStringLiteral("/debts/2"));
    ASSERT_TRUE(waitUntil([&] { return !offered.isEmpty(); }));
    // Gives a second offer time to arrive, so the comparison below would also catch "/debts/1"
    // coming late.
    QTest::qWait(2 * host::ReminderBridge::kFirstFlushDelayMs);
    EXPECT_EQ(offered, QStringList{QStringLiteral("/debts/2")});
}

TEST_F(ReminderBridgeTest, AnUnknownMethodMarksTheChannelReadyBeforeAnsweringNotImplemented)
{
    makeBridge();
    app = [](const QString&) { return MethodResult::success(true); };
    listen();
    bridge->attach(&messenger);
    // Any call from the application shows that it is there, even one the host does not know.
    EXPECT_TRUE(call("somethingElse").isNotImplemented());
    bridge->handleClickedRoute(QStringLiteral("/"));
    // Sent at once to a ready channel: delivering the posted events alone,
    // with no timer run, sends it (a channel not ready would wait for the
    // first flush timer).
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(bridge->launchRouteSends(), 1) << "sent at once to a ready channel";
    // The send above only counts the host's side; the application's handler gets the route once
    // the event loop runs.
    ASSERT_TRUE(waitUntil([&] { return offered.size() == 1; }));
}

} // namespace
} // namespace zm::test
