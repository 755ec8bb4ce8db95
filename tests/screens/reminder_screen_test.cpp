// The reminder screen at 1280 x 800 against our fake notification service on
// a private session bus: a reminder created in the editor (20:00, empty tip),
// a taken minute refused inside the editor until the tip changes, a seeded
// reminder edited and deleted, a due switch flipped and the shared schedule
// changed in its sheet; every write checked in the database and in the
// desktop delivery's pending set.
//
// With ZM_SCREENSHOT_DIR set, the test also saves screenshots there.
#include "screens/screen_app.h"

#include "platform/notifications/fake_notification_service_path.h"

#include "app/app_root.h"
#include "data/db/connection.h"
#include "data/db/preferences.h"
#include "domain/settings/app_lock_rules.h"
#include "data/reminder/method_channel_reminder_scheduler.h"
#include "data/reminder/reminder_service.h"
#include "embedding/channels.h"
#include "host/reminder_bridge.h"
#include "features/framework/app_scope.h"
#include "features/framework/router.h"
#include "features/reminder/reminder_providers.h"
#include "main.h"
#include "platform/notifications/desktop_reminder_scheduler.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQuickTest/quicktest.h>
#include <QtTest>

using namespace zm;
using zm::screens::findItem;
using zm::screens::shownOnScreen;

namespace {

class ReminderScreenTest : public screens::ScreenTest {
    Q_OBJECT

    QProcess m_daemon;
    QProcess m_service;
    QTemporaryDir m_logDir;
    qint64 m_seeded = 0;

    QString prop(const char* name, const char* property)
    {
        QQuickItem* it = item(name);
        return it ? it->property(property).toString() : QString();
    }
    std::vector<std::pair<qint64, reminder::ScheduledReminder>> pending()
    {
        const fw::ProviderSnapshot s = m_parts.scope->container()->snapshot(reminderSchedulerProvider, false);
        auto scheduler =
            std::dynamic_pointer_cast<DesktopReminderScheduler>(s.value.value<reminder::ReminderSchedulerPtr>());
        return scheduler ? scheduler->pending() : std::vector<std::pair<qint64, reminder::ScheduledReminder>>{};
    }
    bool shown(const char* name)
    {
        QQuickItem* it = item(name);
        return it && it->isVisible();
    }

private slots:
    void initTestCase()
    {
        screens::clearApplicationData();
        // A private session bus with the fake notification service, before
        // the application first asks for the session bus.
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        QVERIFY(m_daemon.waitForStarted(5000) && m_daemon.waitForReadyRead(5000));
        const QByteArray address = m_daemon.readLine().trimmed();
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        m_service.start(test::fakeNotificationServicePath(), {m_logDir.filePath(QStringLiteral("notify.log"))});
        QVERIFY(m_service.waitForStarted(5000));
        QVERIFY(QTest::qWaitFor(
            [] {
                return QDBusConnection::sessionBus()
                    .interface()
                    ->isServiceRegistered(QStringLiteral("org.freedesktop.Notifications"))
                    .value();
            },
            5000));
    }
    void init()
    {
        screens::clearApplicationData();
        screens::seedApplicationDatabase([this](test::LedgerBuilder& b) {
            m_seeded = runCommandIn(b.connection(), b.now(), QStringLiteral("seed-reminder"),
                                    reminder::ReminderService::createReminderCommand(reminder::ReminderTime(8, 0),
                                                                                     QStringLiteral("早饭")))
                           .toLongLong();
        });
        QVERIFY(start(1280, 800));
    }
    void cleanup() { close(); }
    void cleanupTestCase()
    {
        m_service.kill();
        m_service.waitForFinished(3000);
        m_daemon.kill();
        m_daemon.waitForFinished(3000);
        screens::clearApplicationData();
    }

    void createEditAndDeleteReminders()
    {
        m_parts.scope->router()->push(QStringLiteral("/reminders"));
        const QByteArray seededRow = QStringLiteral("reminder_item_%1").arg(m_seeded).toUtf8();
        QTRY_VERIFY_WITH_TIMEOUT(item(seededRow.constData()), 10000);
        QVERIFY(!shown("reminder_permission_banner")); // the service is on the bus
        saveShot(QStringLiteral("reminders-1280x800"));

        // A new reminder starts at 20:00 with an empty tip.
        click("add_reminder_fab");
        QTRY_VERIFY_WITH_TIMEOUT(item("reminder_time_row"), 5000);
        QCOMPARE(prop("reminder_time_row", "valueText"), QStringLiteral("每天 20:00"));
        QCOMPARE(prop("reminder_tip_input", "text"), QString());
        QCOMPARE(item("reminder_tip_input")->property("maximumLength").toInt(), 60);
        saveShot(QStringLiteral("reminder-editor-1280x800"));
        click("save_reminder_button");
        QTRY_VERIFY_WITH_TIMEOUT(!item("reminder_time_row"), 10000);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM reminder_event WHERE reminder_time = 1200 "
                                       "AND reminder_tip = ''")),
                 1);
        QTRY_COMPARE(int(pending().size()), 2);

        // The same minute again: refused inside the editor, which stays open
        // until the tip changes.
        click("add_reminder_fab");
        QTRY_VERIFY_WITH_TIMEOUT(item("save_reminder_button"), 5000);
        click("save_reminder_button");
        QTRY_COMPARE_WITH_TIMEOUT(prop("reminder_dialog_error", "text"), QStringLiteral("不能重复创建提醒时间"), 10000);
        QVERIFY(shown("reminder_dialog_error"));
        QCOMPARE(prop("save_reminder_button", "text"), QStringLiteral("保存"));
        typeInto("reminder_tip_input", QStringLiteral("晚"));
        QTRY_VERIFY(!shown("reminder_dialog_error"));
        click("cancel_reminder_button");
        QTRY_VERIFY_WITH_TIMEOUT(!item("reminder_time_row"), 5000);

        // Edit the seeded reminder's tip, keeping its own time.
        const QByteArray edit = QStringLiteral("edit_reminder_%1").arg(m_seeded).toUtf8();
        click(edit.constData());
        QTRY_VERIFY_WITH_TIMEOUT(item("reminder_tip_input"), 5000);
        QCOMPARE(prop("reminder_time_row", "valueText"), QStringLiteral("每天 08:00"));
        typeInto("reminder_tip_input", QStringLiteral("和午饭"));
        click("save_reminder_button");
        QTRY_VERIFY_WITH_TIMEOUT(!item("reminder_tip_input"), 10000);
        QCOMPARE(text(QStringLiteral("SELECT reminder_tip FROM reminder_event WHERE id = %1").arg(m_seeded)),
                 QStringLiteral("早饭和午饭"));

        // Delete it after the confirmation.
        const QByteArray del = QStringLiteral("delete_reminder_%1").arg(m_seeded).toUtf8();
        click(del.constData());
        QTRY_VERIFY_WITH_TIMEOUT(item("zorvel-confirm-ok"), 5000);
        click("zorvel-confirm-ok");
        QTRY_VERIFY_WITH_TIMEOUT(!item(seededRow.constData()), 10000);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM reminder_event")), 1);
        QTRY_COMPARE(int(pending().size()), 1);
    }

    void dueSwitchAndSchedule()
    {
        m_parts.scope->router()->push(QStringLiteral("/reminders"));
        QTRY_VERIFY_WITH_TIMEOUT(item("due_periodic_switch"), 10000);
        click("due_periodic_switch");
        QTRY_VERIFY_WITH_TIMEOUT(
            text(QStringLiteral("SELECT value FROM zm_preference WHERE key = 'due_reminder_settings'"))
                .contains(QStringLiteral("\"periodicEnabled\":true")),
            10000);
        QTRY_VERIFY(item("due_reminder_schedule_tile")->isEnabled());

        click("due_reminder_schedule_tile");
        QTRY_VERIFY_WITH_TIMEOUT(item("due_advance_days_option_1"), 5000);
        saveShot(QStringLiteral("due-schedule-sheet-1280x800"));
        click("due_advance_days_option_1");
        click("save_due_schedule_button");
        QTRY_VERIFY_WITH_TIMEOUT(!item("due_advance_days_option_1"), 10000);
        const QString stored =
            text(QStringLiteral("SELECT value FROM zm_preference WHERE key = 'due_reminder_settings'"));
        QVERIFY2(stored.contains(QStringLiteral("\"advanceDaysMode\":1")), qPrintable(stored));
        QVERIFY2(stored.contains(QStringLiteral("\"periodicEnabled\":true")), qPrintable(stored));
        QTRY_COMPARE(prop("due_reminder_schedule_tile", "valueText"), QStringLiteral("提前 1 天 · 09:00"));
    }

    // Under the desktop host the application hands its reminders to the
    // host's reminders channel (the host's own bridge here, over the same
    // fake notification service). A click the host kept from before the
    // start is refused live while the app is locked, stays with the host and
    // opens its route once the app is unlocked; a later click opens its
    // route live.
    void underTheHostRemindersAndTheirClicksGoThroughItsChannel()
    {
        close();
        {
            std::unique_ptr<db::Connection> conn = test::openLedgerFile(screens::applicationDatabasePath());
            db::writePreference(*conn, db::prefs::appLockConfig,
                                settings::createConfiguredAppLock(QStringLiteral("1234"), 0, false, 1).encode());
        }
        QTemporaryDir dir;
        QSettings settings(dir.filePath(QStringLiteral("host.ini")), QSettings::IniFormat);
        settings.setValue(host::ReminderBridge::pendingRouteKey(), QStringLiteral("/record/new"));
        embedding::Messenger messenger;
        host::ReminderBridge bridge(settings, QDBusConnection::sessionBus());
        m_hostMessenger = &messenger;
        const auto detach = qScopeGuard([this] {
            close();
            m_hostMessenger = nullptr;
        });
        // As the host does: the channels attach before the first frame.
        bridge.attach(&messenger);
        QVERIFY(start(1280, 800));
        const fw::ProviderSnapshot s = m_parts.scope->container()->snapshot(reminderSchedulerProvider, false);
        QVERIFY(std::dynamic_pointer_cast<reminder::MethodChannelReminderScheduler>(
            s.value.value<reminder::ReminderSchedulerPtr>()));
        QTRY_VERIFY_WITH_TIMEOUT(shownOnScreen(item("app_lock_overlay")), 10000);
        waitForStartupPass();

        // Locked: the host offered the kept click and still keeps it.
        QTRY_VERIFY_WITH_TIMEOUT(bridge.launchRouteSends() >= 1, 10000);
        QVERIFY(waitSettled());
        QCOMPARE(bridge.pendingLaunchRoute(), std::optional<QString>(QStringLiteral("/record/new")));
        QVERIFY(m_parts.scope->router()->location() != QStringLiteral("/record/new"));
        // Unlocked: the route is taken from the host and opened once.
        for (const Qt::Key k : {Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4})
            QTest::keyClick(m_window, k);
        QTRY_COMPARE_WITH_TIMEOUT(m_parts.scope->router()->location(), QStringLiteral("/record/new"), 15000);
        QVERIFY(!bridge.pendingLaunchRoute());
        QVERIFY(!settings.contains(host::ReminderBridge::pendingRouteKey()));
        // The start-up's resync reached the host's delivery; the application
        // shows none itself.
        QTRY_COMPARE_WITH_TIMEOUT(bridge.entryIdentifiers(),
                                  QStringList{host::ReminderBridge::reminderPrefix() + QString::number(m_seeded)},
                                  15000);
        QCOMPARE(int(bridge.scheduler().pending().size()), 1);
        QCOMPARE(bridge.scheduler().pending().front().second.hour, 8);
        QVERIFY(pending().empty());

        // A live click while the application is in front and unlocked.
        m_parts.scope->router()->go(QStringLiteral("/"));
        QTRY_COMPARE(m_parts.scope->router()->location(), QStringLiteral("/"));
        QVERIFY(waitSettled());
        const int sends = bridge.launchRouteSends();
        bridge.handleClickedRoute(QStringLiteral(" /record/new "));
        QTRY_COMPARE_WITH_TIMEOUT(m_parts.scope->router()->location(), QStringLiteral("/record/new"), 10000);
        QTRY_VERIFY(!bridge.pendingLaunchRoute());
        QCOMPARE(bridge.launchRouteSends(), sends + 1);
    }

    // At 600 x 900 the page sits under the bottom bar; the editor, its time
    // sub-page and the schedule sheet open as centred dialogs and close
    // without writing.
    void narrowWindowShowsThePageAndItsDialogs()
    {
        close();
        QVERIFY(start(600, 900));
        m_parts.scope->router()->push(QStringLiteral("/reminders"));
        const QByteArray seededRow = QStringLiteral("reminder_item_%1").arg(m_seeded).toUtf8();
        QTRY_VERIFY_WITH_TIMEOUT(item(seededRow.constData()), 10000);
        QTRY_VERIFY(item("due_periodic_switch"));
        saveShot(QStringLiteral("reminders-600x900"));

        click("add_reminder_fab");
        QTRY_VERIFY_WITH_TIMEOUT(item("reminder_time_row"), 5000);
        saveShot(QStringLiteral("reminder-editor-600x900"));
        click("reminder_time_row");
        QTRY_VERIFY_WITH_TIMEOUT(item("dt-confirm-btn"), 5000);
        saveShot(QStringLiteral("reminder-time-picker-600x900"));
        click("dt-confirm-btn");
        QTRY_VERIFY_WITH_TIMEOUT(item("cancel_reminder_button"), 5000);
        click("cancel_reminder_button");
        QTRY_VERIFY_WITH_TIMEOUT(!item("reminder_time_row"), 5000);

        click("due_reminder_schedule_tile");
        QTRY_VERIFY_WITH_TIMEOUT(item("due_advance_days_option_1"), 5000);
        saveShot(QStringLiteral("due-schedule-sheet-600x900"));
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM reminder_event")), 1);
    }
};

} // namespace

ZM_SCREEN_TEST_MAIN(ReminderScreenTest)
#include "reminder_screen_test.moc"
