// The desktop reminder delivery against our own fake notification service on
// a private session bus (dbus-daemon started by the test). The scheduler's
// clock is the test's, so no test waits for a real minute.
#include "platform/notifications/desktop_reminder_scheduler.h"

#include "platform/notifications/private_bus.h"
#include "support/local_time.h"
#include "support/test_support.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace zm::test {
namespace {

class DesktopReminderTest : public ::testing::Test {
public:
    ScopedTimeZone zone{"Europe/Berlin"}; // a zone with daylight saving
    TempDir dir;
    QString logPath = dir.file(QStringLiteral("notify.log"));
    PrivateBus bus;
    qint64 now = localMs(2026, 3, 28, 8, 0);
    QStringList routes;

    std::unique_ptr<DesktopReminderScheduler> scheduler()
    {
        return std::make_unique<DesktopReminderScheduler>(
            bus.connection(), [this](const QString& r) { routes << r; }, [this] { return now; });
    }
    QStringList logLines()
    {
        QFile f(logPath);
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
};

reminder::ScheduledReminder daily(qint64 id, int hour, int minute)
{
    return reminder::ScheduledReminder::daily(
        id, hour, minute, QStringLiteral("是时候来记账啦！"),
        reminder::ReminderItem(id, reminder::ReminderTime(hour, minute), QString()).notificationBody(),
        QStringLiteral("/record/new"));
}

TEST_F(DesktopReminderTest, SyncReplacesThePendingSetAndSkipsPastOneShots)
{
    ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon did not start";
    auto s = scheduler();
    await(s->syncReminders({daily(1, 9, 0), daily(2, 21, 0)}));
    EXPECT_EQ(s->pending().size(), 2u);
    const qint64 past = localMs(2026, 3, 28, 7, 0);
    const qint64 future = localMs(2026, 3, 30, 9, 0);
    await(s->syncReminders(
        {daily(3, 7, 30), reminder::ScheduledReminder::once(1000001, 7, 0, "t", "b", "/debts/4", 2026, 3, 28, past),
         reminder::ScheduledReminder::once(1000002, 9, 0, "t", "b", "/debts/4", 2026, 3, 30, future)}));
    const auto pending = s->pending();
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0].second.id, 3); // tomorrow 07:30
    EXPECT_EQ(pending[0].first, localMs(2026, 3, 29, 7, 30));
    EXPECT_EQ(pending[1].second.id, 1000002);
}

TEST_F(DesktopReminderTest, DailyReminderFiresAtItsMinuteAcrossTheClockChange)
{
    ASSERT_TRUE(bus.startService(logPath));
    auto s = scheduler();
    QSignalSpy shown(s.get(), &DesktopReminderScheduler::delivered);
    await(s->syncReminders({daily(5, 8, 2)}));
    ASSERT_EQ(s->pending().front().first, localMs(2026, 3, 28, 8, 2));

    now = localMs(2026, 3, 28, 8, 1, 59, 999);
    s->deliverDue();
    EXPECT_TRUE(logLines().isEmpty());
    now = localMs(2026, 3, 28, 8, 2);
    s->deliverDue();
    ASSERT_TRUE(shown.wait(5000));
    EXPECT_EQ(logLines(), (QStringList{"Notify\t是时候来记账啦！\t每天 08:02 · 点击记一笔\t1\t/record/new"}));
    // The clocks go forward that night: the next firing is 08:02 local time,
    // 23 hours later.
    EXPECT_EQ(s->pending().front().first, localMs(2026, 3, 29, 8, 2));
    EXPECT_EQ(s->pending().front().first - now, 23LL * 3600 * 1000);
}

TEST_F(DesktopReminderTest, AClickHandsTheRouteToTheIntake)
{
    ASSERT_TRUE(bus.startService(logPath));
    auto s = scheduler();
    QSignalSpy shown(s.get(), &DesktopReminderScheduler::delivered);
    const qint64 at = localMs(2026, 3, 28, 9, 0);
    await(s->syncReminders(
        {reminder::ScheduledReminder::once(1000003, 9, 0, "卡 今日到期还款", "b", "/assets/7", 2026, 3, 28, at)}));
    now = at;
    s->deliverDue();
    ASSERT_TRUE(shown.wait(5000));
    const uint id = shown.front().at(1).toUInt();
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(s->pending().empty()); // a one-shot reminder fires once

    QDBusConnection c = bus.connection();
    c.call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
                                          QStringLiteral("/org/freedesktop/Notifications"),
                                          QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Click"))
           << id);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !routes.isEmpty(); }, 5000));
    EXPECT_EQ(routes, QStringList{"/assets/7"});
}

TEST_F(DesktopReminderTest, WithoutTheServiceNotificationsAreOff)
{
    ASSERT_FALSE(bus.address.isEmpty());
    auto s = scheduler();
    EXPECT_FALSE(await(s->areNotificationsEnabled()));
    EXPECT_FALSE(await(s->requestPermission()));
    EXPECT_EQ(await(s->getDeliveryDiagnostics()), reminder::ReminderDeliveryDiagnostics{});
    try {
        await(s->openExactAlarmSettings());
        ADD_FAILURE();
    } catch (const Failure& f) {
        EXPECT_EQ(f.code(), FailureCode::unsupportedCapability);
        EXPECT_EQ(f.message(), "无法打开精确闹钟设置");
    }
    ASSERT_TRUE(bus.startService(logPath));
    EXPECT_TRUE(await(s->areNotificationsEnabled()));
}

} // namespace
} // namespace zm::test
