// The app lock, its settings page, the appearance sheet and the About page
// in the assembled application: the gate over everything (dialogs and menus
// included) with its keys and cooldown, the shell acting on nothing while
// locked, the settings page's flows, the appearance sheet's saves and the
// About page's actions.
//
// With ZM_SCREENSHOT_DIR set, the test also saves screenshots there.
#include "screens/screen_app.h"

#include "app/bundled_licenses.h"
#include "data/db/preferences.h"
#include "data/settings/app_lock_service.h"
#include "domain/settings/app_lock_rules.h"
#include "features/framework/app_lock_probe.h"
#include "features/framework/router.h"
#include "features/framework/shell_messages.h"
#include "features/security/app_lock_providers.h"
#include "platform/external_url.h"

#include <QClipboard>
#include <QQmlComponent>
#include <QQmlContext>
#include <QSignalSpy>

using namespace zm;
using zm::screens::shownOnScreen;

namespace {

// Tests share one pattern: the database file is seeded while no application runs, start() opens
// the window on it, and the checks then look up items by name or read the stored documents back.
// QTRY_ macros wait for results that arrive through the event loop. A check that something did not
// happen first lets the window settle, otherwise a late change would slip past it.
class SettingsLockScreenTest : public screens::ScreenTest {
    Q_OBJECT

    int m_quits = 0;

    // Stores a lock document before the application starts.
    void seedLock(const QString& text)
    {
        // This connection belongs to the helper alone and is closed on return, so seeding has to
        // come before start(), which opens the application on the same file.
        std::unique_ptr<db::Connection> conn = test::openLedgerFile(screens::applicationDatabasePath());
        // The text is stored exactly as given, which lets a test plant a document that the lock
        // cannot read.
        db::writePreference(*conn, db::prefs::appLockConfig, text);
    }
    // The default delay of 0 is the one that locks as soon as the application goes to the
    // background; a test about delays passes its own number of seconds.
    void seedPin(const QString& pin, int timeoutSeconds = 0)
    {
        seedLock(settings::createConfiguredAppLock(pin, timeoutSeconds, false, 1).encode());
    }
    // Replaces the whole settings document, so a field that a test does not name is simply absent
    // from it.
    void seedSetting(const QString& json)
    {
        std::unique_ptr<db::Connection> conn = test::openLedgerFile(screens::applicationDatabasePath());
        db::writePreference(*conn, db::prefs::appSettings, json);
    }
    // Looked up through the running scope on each call, so it can only be used after start().
    security::AppLockSessionController* session() { return security::appLockSession(m_parts.scope->container()); }
    // Reads the document from the database rather than the session's state, so a check on it
    // proves what was really written.
    settings::AppLockConfig storedLock()
    {
        return run(database()->read([](db::Connection& c) { return settings::AppLockService::readConfig(c); }));
    }
    // Callers dereference the result directly, which needs a settings document in the file; the
    // appearance test seeds one before it starts.
    std::optional<QString> storedSettings()
    {
        return run(database()->read([](db::Connection& c) { return db::readPreference(c, db::prefs::appSettings); }));
    }
    // A missing item reads as an empty string. That lets QTRY_COMPARE poll for an item that does
    // not exist yet, but a comparison with QString() cannot tell an empty text from an absent
    // item.
    QString text(const char* name)
    {
        QQuickItem* it = item(name);
        return it ? it->property("text").toString() : QString();
    }
    // True only for the PIN entry. The error shield also belongs to the gate but leaves this
    // false, so tests that need the whole gate gone check app_lock_gate instead.
    bool overlay() { return shownOnScreen(item("app_lock_overlay")); }
    // The gate item is used without a null check, so call this only while the lock screen is up.
    int dots() { return item("app_lock_gate")->property("digitsEntered").toInt(); }
    // Keys go to the window and not to a named item, so the application's own focus and shortcut
    // handling decides who receives them. That is what the tests of the locked shell rely on.
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(m_window, k, mods); }
    void digits(const QString& pin)
    {
        // The digit keys are consecutive from Qt::Key_0, so '7' becomes Key_0 + 7, which is Key_7.
        // The string must hold digits only, because digitValue() is -1 for any other character.
        for (QChar c : pin)
            key(Qt::Key(Qt::Key_0 + c.digitValue()));
    }
    // Waiting for a message proves something only if the previous message had a different text.
    QString lastMessage() { return m_parts.root->messages()->text(); }
    // A failed wait in here is recorded as a test failure but returns only from this helper, not
    // from the test that called it.
    void lockAndWait()
    {
        session()->lockNow();
        QTRY_VERIFY(overlay());
    }
    // The window as drawn, the pointer parked in a corner first.
    QImage grabbed()
    {
        // Grabs are compared pixel by pixel, and a pointer left over a key could change how that
        // key is drawn.
        QTest::mouseMove(m_window, QPoint(2, 2));
        waitSettled(); // logs what is pending when it does not settle
        return m_window->grabWindow();
    }

private slots:
    void initTestCase()
    {
        // cleanup() clears the data only after a test, so the first test depends on this call for
        // an empty start.
        screens::clearApplicationData();
        // As the application's main does.
        registerBundledIconLicenses();
    }
    void cleanup()
    {
        // Removes the handler that the About page test installs; otherwise it would go on
        // answering for the tests that follow.
        setExternalUrlHandler({});
        // The application is closed before its data is cleared, because it still has the database
        // file in use until then.
        close();
        screens::clearApplicationData();
    }

    // Walks a four-digit PIN through every way of entering and removing digits, then one miss, the
    // help and a successful unlock with the on-screen keys.
    void fourthDigitSubmitsAndKeysEditTheDigits()
    {
        seedPin(QStringLiteral("1234"));
        QVERIFY(start(1280, 800));
        QTRY_VERIFY_WITH_TIMEOUT(overlay(), 10000);
        QVERIFY(!item("app_lock_biometric_button"));
        // The title as the lock screen has always written it: no space
        // between the name and 已锁定.
        QCOMPARE(text("app_lock_title"), QStringLiteral("Brisaleth已锁定"));
        QCOMPARE(text("app_lock_message"), QString());
        saveShot(QStringLiteral("lock-screen-1280x800"));

        // Digits, keypad digits, auto-repeated Backspace, Escape and Delete.
        digits(QStringLiteral("12"));
        QTest::keyClick(m_window, Qt::Key_3, Qt::KeypadModifier);
        // Three digits are one short of the PIN's length, so nothing has been submitted and there
        // is something for Backspace to remove.
        QCOMPARE(dots(), 3);
        // Held down: one press, then presses marked as auto-repeat.
        QTest::sendKeyEvent(QTest::Press, m_window, Qt::Key_Backspace, QString(), Qt::NoModifier);
        // The first press removes one of the three digits and the two repeats remove the others, 3
        // - 1 - 2 = 0. If repeats were ignored, two dots would remain.
        for (int i = 0; i < 2; ++i) {
            // The event is built by hand because the last argument, which marks it as auto-repeat,
            // cannot be given through QTest::sendKeyEvent.
            QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, QString(), true);
            QGuiApplication::sendEvent(m_window, &repeat);
        }
        QTest::sendKeyEvent(QTest::Release, m_window, Qt::Key_Backspace, QString(), Qt::NoModifier);
        QCOMPARE(dots(), 0);
        digits(QStringLiteral("12"));
        key(Qt::Key_Escape);
        QCOMPARE(dots(), 0);
        digits(QStringLiteral("1"));
        key(Qt::Key_Delete);
        QCOMPARE(dots(), 0);
        // A digit key with Ctrl held is not a digit entry.
        key(Qt::Key_1, Qt::ControlModifier);
        QCOMPARE(dots(), 0);
        QVERIFY(overlay());
        QCOMPARE(m_parts.scope->router()->location(), QStringLiteral("/"));

        // A wrong fourth digit submits at once and counts.
        digits(QStringLiteral("1235"));
        // Five misses start the cooldown, so after the first one 5 - 1 = 4 tries are left.
        QTRY_COMPARE(text("app_lock_message"), QStringLiteral("密码不正确，还可尝试 4 次"));
        // The refused digits are gone, so the next try starts from an empty entry.
        QCOMPARE(dots(), 0);
        QCOMPARE(storedLock().failedAttempts(), 1);

        // The help: digits do nothing, Escape closes only the help.
        click("app_lock_forgot_button");
        QTRY_VERIFY(shownOnScreen(item("app_lock_help")));
        saveShot(QStringLiteral("lock-help-1280x800"));
        // Were these two digits taken behind the help, the keypad's four below would no longer
        // form the PIN on their own.
        digits(QStringLiteral("12"));
        QCOMPARE(dots(), 0);
        key(Qt::Key_Escape);
        QTRY_VERIFY(!shownOnScreen(item("app_lock_help")));
        QVERIFY(overlay());

        // The keypad works too.
        for (const char* k : {"app_lock_key_1", "app_lock_key_2", "app_lock_key_3", "app_lock_key_4"})
            click(k);
        QTRY_VERIFY(!overlay());
        // A correct PIN sets the stored count of misses back from 1 to 0.
        QCOMPARE(storedLock().failedAttempts(), 0);
    }

    // The length of the stored PIN decides when an entry is submitted: four digits of a six-digit
    // PIN only fill dots. Five misses then start a cooldown, during which input is refused without
    // touching the stored document.
    void sixDigitsWaitForTheSixthAndTheCooldownRefusesLocally()
    {
        seedPin(QStringLiteral("123456"));
        QVERIFY(start(600, 900));
        QTRY_VERIFY_WITH_TIMEOUT(overlay(), 10000);
        saveShot(QStringLiteral("lock-screen-600x900"));
        QVERIFY(inView(item("app_lock_key_0")));
        digits(QStringLiteral("1111"));
        QCOMPARE(dots(), 4);
        QCOMPARE(storedLock().failedAttempts(), 0);
        // Without this the four digits would stay in the entry, and the loop's first attempt would
        // be submitted after only two more.
        key(Qt::Key_Escape);
        for (int i = 0; i < 5; ++i) {
            digits(QStringLiteral("111111"));
            // Both waits are needed before the next round: the count shows that the miss is
            // stored, and the empty dots show that the entry is ready for six new digits.
            QTRY_COMPARE(storedLock().failedAttempts(), i + 1);
            QTRY_COMPARE(dots(), 0);
        }
        // Only the start of the message is compared, because the seconds after it depend on the
        // real clock here.
        QTRY_VERIFY(text("app_lock_message").startsWith(QStringLiteral("已连续输错 5 次，请等待 ")));
        // Kept as the reference for the comparison after the next digits and as the time from
        // which the test's own clock is set.
        const settings::AppLockConfig cooling = storedLock();
        QVERIFY(cooling.cooldownUntilMs() > 0);
        saveShot(QStringLiteral("lock-cooldown-600x900"));
        digits(QStringLiteral("12"));
        QCOMPARE(dots(), 0);
        QVERIFY(text("app_lock_message").contains(QStringLiteral("秒后再试")));
        // The whole document is unchanged, so digits typed during the cooldown neither count as a
        // sixth miss nor move the end of the wait.
        QCOMPARE(storedLock(), cooling);

        // The message counts down with the clock and the keypad waits; at the
        // end the message goes and the keys work again.
        auto clock = std::make_shared<qint64>(cooling.cooldownUntilMs() - 28500);
        // The application's clock is replaced by one that reads the shared number, so changing
        // *clock below moves the application's time without any real waiting.
        m_parts.scope->container()->setState(security::appLockClockProvider,
                                             security::LockClock([clock] { return *clock; }));
        // The remaining time is rounded up to whole seconds: 28500 ms shows as 29, and one second
        // later 27500 ms shows as 28.
        QTRY_COMPARE(text("app_lock_message"), QStringLiteral("已连续输错 5 次，请等待 29 秒后再试"));
        QVERIFY(!item("app_lock_key_1")->isEnabled());
        QVERIFY(!item("app_lock_key_0")->isEnabled());
        *clock += 1000;
        QTRY_COMPARE(text("app_lock_message"), QStringLiteral("已连续输错 5 次，请等待 28 秒后再试"));
        *clock = cooling.cooldownUntilMs();
        // The clock now equals the stored end exactly, and that moment already counts as after the
        // cooldown.
        QTRY_COMPARE(text("app_lock_message"), QString());
        QVERIFY(item("app_lock_key_1")->isEnabled());
        saveShot(QStringLiteral("lock-cooldown-over-600x900"));
    }

    // Minimised for 35 s with a 30 s delay, then restored: the window's
    // state changes as Qt reports them (minimised, then windowed again) and
    // the lock screen is there without a key press.
    void minimisedPastTheDelayTheRestoredWindowShowsTheLockScreen()
    {
        seedPin(QStringLiteral("1234"), 30);
        QVERIFY(start(1280, 800));
        QTRY_VERIFY_WITH_TIMEOUT(overlay(), 10000);
        digits(QStringLiteral("1234"));
        QTRY_VERIFY(!shownOnScreen(item("app_lock_gate")));
        // The clock starts at the real time and then stands still, so the time spent in the
        // background is exactly what the test adds.
        auto clock = std::make_shared<qint64>(QDateTime::currentMSecsSinceEpoch());
        m_parts.scope->container()->setState(security::appLockClockProvider,
                                             security::LockClock([clock] { return *clock; }));
        fw::AppLifecycle* lifecycle = m_parts.scope->lifecycle();

        // Screens of other areas see the lock through the probe.
        fw::AppLockProbe* probe = fw::appLockProbe(m_parts.scope->container());
        QVERIFY(!probe->isLocked());
        // Created after the first unlock, so it counts only the changes from here on.
        QSignalSpy probeChanges(probe, &fw::AppLockProbe::lockedChanged);

        m_window->showMinimized();
        // The pause has to be noticed before the clock is moved. If the 35 seconds were added
        // first, the pause would be timed at the later moment and no time would seem to have
        // passed.
        QTRY_COMPARE(lifecycle->state(), fw::LifecycleState::paused);
        // With a delay set, going to the background does not lock by itself; the decision falls on
        // the return.
        QVERIFY(!session()->state().isLocked);
        *clock += 35000;
        m_window->showNormal();
        QTRY_COMPARE(m_window->visibility(), QWindow::Windowed);
        // 35 seconds away exceed the delay of 30, so the restored window is locked.
        QTRY_VERIFY(overlay());
        QVERIFY(session()->state().isLocked);
        QVERIFY(probe->isLocked());
        QVERIFY(probe->evaluateEffectiveLocked());
        // One change, from unlocked to locked; the unlock below brings the count to 2.
        QCOMPARE(probeChanges.count(), 1);
        saveShot(QStringLiteral("lock-after-minimise-1280x800"));

        // Back within the delay: still unlocked.
        digits(QStringLiteral("1234"));
        QTRY_VERIFY(!shownOnScreen(item("app_lock_gate")));
        QVERIFY(!probe->isLocked());
        QCOMPARE(probeChanges.count(), 2);
        m_window->showMinimized();
        QTRY_COMPARE(lifecycle->state(), fw::LifecycleState::paused);
        *clock += 29000;
        m_window->showNormal();
        QTRY_COMPARE(m_window->visibility(), QWindow::Windowed);
        // The lock screen must not come, so the window is given time to settle first; an immediate
        // check would pass even if the lock were merely late. 29 seconds stay below the delay of
        // 30.
        QVERIFY(waitSettled());
        QVERIFY(!shownOnScreen(item("app_lock_gate")));
    }

    void aCorruptDocumentShowsTheErrorShieldUntilItReadsAgain()
    {
        // "enabled" holds a string instead of a boolean, which makes the document unreadable as a
        // lock configuration.
        seedLock(QStringLiteral("{\"enabled\":\"true\"}"));
        QVERIFY(start(1280, 800));
        QTRY_VERIFY_WITH_TIMEOUT(shownOnScreen(item("app_lock_error_shield")), 10000);
        // The shield stands in place of the PIN entry, not together with it.
        QVERIFY(!overlay());
        saveShot(QStringLiteral("lock-error-shield-1280x800"));
        click("app_lock_error_help_button");
        QTRY_VERIFY(shownOnScreen(item("app_lock_help")));
        click("app_lock_help_close_button");
        QTRY_VERIFY(!shownOnScreen(item("app_lock_help")));
        // Writes a readable, unconfigured document through the running application's database. The
        // gate has to go without a restart, which shows that the lock follows changes to the
        // stored document.
        runVoid(database()->write([](db::Connection& c) {
            db::writePreference(c, db::prefs::appLockConfig, settings::AppLockConfig().encode());
        }));
        QTRY_VERIFY(!shownOnScreen(item("app_lock_gate")));
    }

    // Takes one picture of the lock screen over the home page, then locks again over the record
    // editor and over an open menu. Equal pictures prove that nothing of either shows through, and
    // the unlock shows that they were kept.
    void nothingBehindTheShieldShowsAndADialogKeepsItsText()
    {
        QVERIFY(start(1280, 800));
        waitForStartupPass();
        QVERIFY(!shownOnScreen(item("app_lock_gate")));
        const security::AppLockServicePtr svc = run(m_parts.scope->container()->read(security::appLockServiceProvider));
        // The lock is enabled through the service and not seeded, because the test also covers
        // what happens to a session that is already running.
        run(svc->enableAppLock(QStringLiteral("enable-1"), QStringLiteral("1234")));
        // Switching on never locks the running session.
        QVERIFY(waitSettled());
        QVERIFY(!overlay());

        lockAndWait();
        // The reference picture, taken with no digits entered and only the home page behind. The
        // later grabs must be made in the same state of the lock screen, or they would differ for
        // reasons of their own.
        const QImage home = grabbed();
        digits(QStringLiteral("1234"));
        QTRY_VERIFY(!overlay());

        // The record editor with a remark typed.
        key(Qt::Key_N, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(shownOnScreen(item("remark")), 5000);
        typeInto("remark", QStringLiteral("12"));
        QTRY_COMPARE(text("remark"), QStringLiteral("12"));
        lockAndWait();
        // Nothing reaches the editor behind: keys, shortcuts.
        key(Qt::Key_Escape);
        // The first Escape could have closed the editor and this shortcut could have opened
        // another; the remark and the route are compared after the unlock to show that neither
        // happened.
        key(Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(grabbed(), home);
        digits(QStringLiteral("1234"));
        QTRY_VERIFY(!overlay());
        QCOMPARE(text("remark"), QStringLiteral("12"));
        QCOMPARE(m_parts.scope->router()->location(), QStringLiteral("/record/new"));
        // Closes the editor, so that the menu below is tested over the home page alone.
        m_parts.scope->router()->dismissAll();
        QTRY_VERIFY(!shownOnScreen(item("remark")));

        // An open kit menu.
        QQmlComponent component(m_engine);
        // The menu is created from inline QML and belongs to no page, so the test does not depend
        // on how some screen opens its own menus.
        component.setData("import QtQuick\nimport Zorvelmoor.Ui\nZorvelMenu { ZorvelMenuItem { text: \"查看详情\" } "
                          "ZorvelMenuItem { text: \"编辑\" } }",
                          QUrl());
        QObject* menu = component.create(m_engine->rootContext());
        QVERIFY2(menu, qPrintable(component.errorString()));
        // This sets only the QObject parent, which governs lifetime. The visual parent is the
        // separate QML property set next, and the popup needs it to appear in this window.
        menu->setParent(m_window);
        menu->setProperty("parent", QVariant::fromValue(m_window->contentItem()));
        menu->setProperty("x", 400);
        menu->setProperty("y", 300);
        QMetaObject::invokeMethod(menu, "open");
        // Waits for the menu to be fully open; locking during its opening would test a half-shown
        // popup.
        QTRY_VERIFY(menu->property("opened").toBool());
        lockAndWait();
        QCOMPARE(grabbed(), home);
        // The lock covers the menu without closing it, so it is still there after an unlock.
        QVERIFY(menu->property("opened").toBool());
        // Deleted here, while the engine and the window it was made for still exist.
        delete menu;
    }

    void whileLockedOutsideRoutesWaitAndCtrlQQuits()
    {
        // The counter is a member and outlives a single test method, so it starts from zero here.
        m_quits = 0;
        seedPin(QStringLiteral("1234"));
        // The callback only counts requests to quit, so Ctrl+Q can be checked while the test
        // process keeps running.
        QVERIFY(start(1280, 800, [this] { ++m_quits; }));
        QTRY_VERIFY_WITH_TIMEOUT(overlay(), 10000);
        for (int i = 0; i < 70; ++i)
            m_parts.root->externalInputs().handleLiveLaunchRoute(i % 2 ? QStringLiteral("/reminders")
                                                                       : QStringLiteral("/periodic"));
        // 70 routes arrive while locked, alternating between two paths, but the queue holds at
        // most 64, so six of them are not kept.
        QCOMPARE(m_parts.root->externalInputs().pendingLaunchRoutes().size(), 64);
        QCOMPARE(m_parts.scope->router()->location(), QStringLiteral("/"));
        key(Qt::Key_N, Qt::ControlModifier);
        // Gives a wrongly accepted Ctrl+N time to open the editor before the route is compared.
        QVERIFY(waitSettled());
        QCOMPARE(m_parts.scope->router()->location(), QStringLiteral("/"));
        digits(QStringLiteral("1234"));
        QTRY_VERIFY(!overlay());
        // The unlock empties the queue. The next line checks only that the router left the home
        // page, not which of the routes it ended on.
        QTRY_VERIFY(m_parts.root->externalInputs().pendingLaunchRoutes().isEmpty());
        QVERIFY(m_parts.scope->router()->location() != QStringLiteral("/"));
        lockAndWait();
        // Quitting is the one shortcut here that must still work while the lock screen is up.
        key(Qt::Key_Q, Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(m_quits, 1, 5000);
    }

    void theStartupEditorWaitsForTheUnlock()
    {
        // The setting and the lock are two separate preferences, so seeding one leaves the other
        // in place.
        seedSetting(QStringLiteral("{\"launchToQuickRecord\":true}"));
        seedPin(QStringLiteral("1234"));
        QVERIFY(start(1280, 800));
        QTRY_VERIFY_WITH_TIMEOUT(overlay(), 10000);
        // The startup pass is run explicitly while the lock is up. Its request for the editor must
        // neither open it behind the lock nor get lost, so the route is checked both before and
        // after the unlock.
        m_parts.root->startUp();
        QVERIFY(waitSettled());
        QCOMPARE(m_parts.scope->router()->location(), QStringLiteral("/"));
        digits(QStringLiteral("1234"));
        QTRY_VERIFY(!overlay());
        QTRY_COMPARE_WITH_TIMEOUT(m_parts.scope->router()->location(), QStringLiteral("/record/new"), 5000);
    }

    // Goes through the page in the order a user would: set a PIN, change the delay, change the
    // PIN, fail to switch off, lock. Later steps rely on the PIN, delay and miss count that
    // earlier ones leave behind.
    void theSettingsPageSwitchesTheLockOnAndOff()
    {
        QVERIFY(start(1280, 800));
        waitForStartupPass();
        m_parts.scope->router()->push(QStringLiteral("/security/app-lock"));
        QTRY_VERIFY_WITH_TIMEOUT(shownOnScreen(item("app_lock_enable_switch")), 5000);
        QVERIFY(!item("app_lock_enable_switch")->property("checked").toBool());
        QVERIFY(!item("app_lock_timeout_row")->isEnabled());
        QCOMPARE(item("app_lock_timeout_row")->property("valueText").toString(), QStringLiteral("切入后台立即锁定"));
        // item() finds nothing at all here: while the lock is off, these entries do not exist
        // rather than being disabled like the delay row.
        QVERIFY(!item("app_lock_change_pin_tile"));
        QVERIFY(!item("app_lock_lock_now_button"));
        QVERIFY(!item("app_lock_biometric_switch"));
        saveShot(QStringLiteral("lock-settings-off-1280x800"));

        click("app_lock_enable_switch");
        QTRY_VERIFY_WITH_TIMEOUT(shownOnScreen(item("new_pin_input")), 5000);
        click("set_pin_length_6");
        typeInto("new_pin_input", QStringLiteral("123456"));
        typeInto("confirm_pin_input", QStringLiteral("123450"));
        // Digits only, at most the length in force.
        typeKeys(QStringLiteral("9"));
        // The input already holds six digits, so the extra 9 is dropped and the size stays 6.
        QCOMPARE(text("confirm_pin_input").size(), 6);
        click("confirm_set_pin_button");
        // The two PINs differ only in the last digit, 123456 and 123450, and the mismatch is
        // reported when the dialog is confirmed.
        QTRY_VERIFY(shownOnScreen(item("confirm_pin_input_error")));
        QCOMPARE(item("confirm_pin_input_error")->property("text").toString(), QStringLiteral("两次输入的密码不一致"));
        saveShot(QStringLiteral("lock-settings-set-pin-1280x800"));
        // The length segment clears both inputs.
        click("set_pin_length_4");
        QCOMPARE(text("new_pin_input"), QString());
        QCOMPARE(text("confirm_pin_input"), QString());
        click("set_pin_length_6");
        typeInto("new_pin_input", QStringLiteral("123456"));
        typeInto("confirm_pin_input", QStringLiteral("123456"));
        click("confirm_set_pin_button");
        QTRY_COMPARE_WITH_TIMEOUT(lastMessage(), QStringLiteral("已启用应用安全锁"), 5000);
        QTRY_VERIFY(item("app_lock_enable_switch")->property("checked").toBool());
        QCOMPARE(storedLock().pinLength(), 6);
        QVERIFY(!overlay());
        saveShot(QStringLiteral("lock-settings-on-1280x800"));

        // The delay in force writes nothing; another one is stored.
        const qint64 updated = storedLock().updatedAtMs();
        click("app_lock_timeout_row");
        QTRY_VERIFY_WITH_TIMEOUT(shownOnScreen(item("app_lock_timeout_0")), 5000);
        saveShot(QStringLiteral("lock-settings-delay-1280x800"));
        click("app_lock_timeout_0");
        // A needless write would land a little after the click, so the window settles before the
        // marker is compared.
        QVERIFY(waitSettled());
        QCOMPARE(storedLock().updatedAtMs(), updated);
        click("app_lock_timeout_row");
        QTRY_VERIFY_WITH_TIMEOUT(shownOnScreen(item("app_lock_timeout_30")), 5000);
        click("app_lock_timeout_30");
        QTRY_COMPARE(storedLock().timeoutSeconds(), 30);
        QTRY_COMPARE(item("app_lock_timeout_row")->property("valueText").toString(), QStringLiteral("30 秒后锁定"));

        // Change the PIN dialog.
        click("app_lock_change_pin_tile");
        QTRY_VERIFY_WITH_TIMEOUT(shownOnScreen(item("change_current_pin_input")), 5000);
        saveShot(QStringLiteral("lock-settings-change-pin-1280x800"));
        // A wrong current PIN keeps the dialog and the new PIN typed twice.
        typeInto("change_current_pin_input", QStringLiteral("654321"));
        // The new PIN may differ in length from the current one: six digits are replaced by four.
        click("change_pin_length_4");
        typeInto("change_new_pin_input", QStringLiteral("2468"));
        typeInto("change_confirm_pin_input", QStringLiteral("2468"));
        click("confirm_change_pin_button");
        QTRY_VERIFY_WITH_TIMEOUT(shownOnScreen(item("change_current_pin_input_error")), 5000);
        QCOMPARE(item("change_current_pin_input_error")->property("text").toString(),
                 QStringLiteral("密码不正确，还可尝试 4 次"));
        QVERIFY(shownOnScreen(item("change_new_pin_input")));
        QCOMPARE(text("change_new_pin_input"), QStringLiteral("2468"));
        QCOMPARE(text("change_confirm_pin_input"), QStringLiteral("2468"));
        // Only the refused current PIN is emptied, so the user has to type just that one again.
        QCOMPARE(text("change_current_pin_input"), QString());
        // A wrong current PIN counts as a miss just like one on the lock screen, while the stored
        // PIN keeps its length of six.
        QCOMPARE(storedLock().failedAttempts(), 1);
        QCOMPARE(storedLock().pinLength(), 6);
        saveShot(QStringLiteral("lock-settings-change-pin-refused-1280x800"));
        typeInto("change_current_pin_input", QStringLiteral("123456"));
        click("confirm_change_pin_button");
        QTRY_COMPARE_WITH_TIMEOUT(lastMessage(), QStringLiteral("密码已修改"), 5000);
        QTRY_VERIFY(!item("change_current_pin_input"));
        QCOMPARE(storedLock().pinLength(), 4);
        // Changing the PIN keeps the delay of 30 seconds chosen earlier.
        QCOMPARE(storedLock().timeoutSeconds(), 30);

        // Switching off with a wrong PIN counts the miss.
        click("app_lock_enable_switch");
        QTRY_VERIFY_WITH_TIMEOUT(shownOnScreen(item("verify_current_pin_input")), 5000);
        saveShot(QStringLiteral("lock-settings-verify-1280x800"));
        typeInto("verify_current_pin_input", QStringLiteral("1111"));
        click("confirm_verify_pin_button");
        QTRY_COMPARE_WITH_TIMEOUT(lastMessage(), QStringLiteral("密码不正确，还可尝试 4 次"), 5000);
        QVERIFY(storedLock().isConfigured());
        // The count is 1 and not 2, because the successful change of the PIN cleared the earlier
        // miss.
        QCOMPARE(storedLock().failedAttempts(), 1);

        // Lock now, once the dialog has gone.
        QTRY_VERIFY(!item("verify_current_pin_input"));
        QTRY_VERIFY(item("app_lock_lock_now_button")->isEnabled());
        click("app_lock_lock_now_button");
        QTRY_VERIFY(overlay());
        QCOMPARE(lastMessage(), QStringLiteral("应用已锁定"));
        // The changed PIN opens the lock, and the settings page is still in place behind it.
        digits(QStringLiteral("2468"));
        QTRY_VERIFY(!overlay());
        QVERIFY(shownOnScreen(item("app_lock_settings_page")));
    }

    // Repeats the main flows at 600 x 900, where inView() checks that the controls a user must
    // reach lie inside the window, and ends by switching the lock off with the right PIN.
    void theSettingsPageFitsANarrowWindow()
    {
        seedPin(QStringLiteral("1234"));
        QVERIFY(start(600, 900));
        QTRY_VERIFY_WITH_TIMEOUT(overlay(), 10000);
        digits(QStringLiteral("1234"));
        QTRY_VERIFY(!overlay());
        m_parts.scope->router()->push(QStringLiteral("/security/app-lock"));
        QTRY_VERIFY_WITH_TIMEOUT(shownOnScreen(item("app_lock_lock_now_button")), 5000);
        QVERIFY(inView(item("app_lock_lock_now_button")));
        saveShot(QStringLiteral("lock-settings-on-600x900"));

        // The delay sheet and the change-PIN dialog fit the narrow window too.
        click("app_lock_timeout_row");
        QTRY_VERIFY_WITH_TIMEOUT(shownOnScreen(item("app_lock_timeout_30")), 5000);
        // The sheet may still be moving when it is first shown, so its position is checked only
        // once the window has settled.
        QVERIFY(waitSettled());
        QVERIFY(inView(item("app_lock_timeout_30")));
        saveShot(QStringLiteral("lock-settings-delay-600x900"));
        click("app_lock_timeout_0"); // the delay in force: closes, writes nothing
        QTRY_VERIFY(!shownOnScreen(item("app_lock_timeout_30")));
        click("app_lock_change_pin_tile");
        QTRY_VERIFY_WITH_TIMEOUT(shownOnScreen(item("change_current_pin_input")), 5000);
        QVERIFY(waitSettled());
        QVERIFY(inView(item("confirm_change_pin_button")));
        saveShot(QStringLiteral("lock-settings-change-pin-600x900"));
        key(Qt::Key_Escape);
        QTRY_VERIFY(!shownOnScreen(item("change_current_pin_input")));
        QCOMPARE(storedLock().pinLength(), 4);

        click("app_lock_enable_switch");
        QTRY_VERIFY_WITH_TIMEOUT(shownOnScreen(item("verify_current_pin_input")), 5000);
        saveShot(QStringLiteral("lock-settings-verify-600x900"));
        typeInto("verify_current_pin_input", QStringLiteral("1234"));
        click("confirm_verify_pin_button");
        QTRY_COMPARE_WITH_TIMEOUT(lastMessage(), QStringLiteral("已关闭应用安全锁"), 5000);
        QTRY_VERIFY(!item("app_lock_enable_switch")->property("checked").toBool());
        // The switch turning off is only the display; this confirms that the stored document no
        // longer holds a configured lock.
        QVERIFY(!storedLock().isConfigured());
    }

    // The shield and its help, the switched-off settings page with the set-PIN
    // dialog, the appearance sheet and the licence page at 600 x 900.
    void theShieldSettingsAndLicencesFitANarrowWindow()
    {
        seedLock(QStringLiteral("{\"enabled\":\"true\"}"));
        QVERIFY(start(600, 900));
        QTRY_VERIFY_WITH_TIMEOUT(shownOnScreen(item("app_lock_error_shield")), 10000);
        QVERIFY(inView(item("app_lock_error_help_button")));
        saveShot(QStringLiteral("lock-error-shield-600x900"));
        click("app_lock_error_help_button");
        QTRY_VERIFY(shownOnScreen(item("app_lock_help")));
        QVERIFY(inView(item("app_lock_help_close_button")));
        saveShot(QStringLiteral("lock-help-600x900"));
        click("app_lock_help_close_button");
        QTRY_VERIFY(!shownOnScreen(item("app_lock_help")));
        // Replaces the unreadable document so that the shield goes and the pages behind it can be
        // reached for the rest of the test.
        runVoid(database()->write([](db::Connection& c) {
            db::writePreference(c, db::prefs::appLockConfig, settings::AppLockConfig().encode());
        }));
        QTRY_VERIFY(!shownOnScreen(item("app_lock_gate")));

        m_parts.scope->router()->push(QStringLiteral("/security/app-lock"));
        QTRY_VERIFY_WITH_TIMEOUT(shownOnScreen(item("app_lock_enable_switch")), 5000);
        saveShot(QStringLiteral("lock-settings-off-600x900"));
        click("app_lock_enable_switch");
        QTRY_VERIFY_WITH_TIMEOUT(shownOnScreen(item("new_pin_input")), 5000);
        QVERIFY(inView(item("confirm_set_pin_button")));
        saveShot(QStringLiteral("lock-settings-set-pin-600x900"));
        key(Qt::Key_Escape);
        QTRY_VERIFY(!item("new_pin_input"));
        // Leaving the dialog with Escape must not store a PIN.
        QVERIFY(!storedLock().isConfigured());

        m_parts.scope->router()->go(QStringLiteral("/me"));
        QTRY_VERIFY_WITH_TIMEOUT(item("me-appearance"), 5000);
        click("me-appearance");
        QTRY_VERIFY_WITH_TIMEOUT(shownOnScreen(item("setting_theme_color_row")), 5000);
        saveShot(QStringLiteral("appearance-600x900"));
        key(Qt::Key_Escape);
        QTRY_VERIFY(!shownOnScreen(item("setting_theme_color_row")));

        m_parts.scope->router()->push(QStringLiteral("/about"));
        QTRY_VERIFY_WITH_TIMEOUT(shownOnScreen(item("about_licenses_tile")), 5000);
        click("about_licenses_tile");
        QTRY_VERIFY_WITH_TIMEOUT(shownOnScreen(item("about_licenses_page")), 5000);
        QVERIFY(inView(item("about_license_0")));
        saveShot(QStringLiteral("about-licences-600x900"));
    }

    void theAppearanceSheetSavesOneFieldAtATime()
    {
        // hideAssetMoney plays no part in the sheet's steps; it is there to show that saving the
        // colour leaves other fields alone.
        seedSetting(QStringLiteral("{\"themeSeedHex\":\"455A64\",\"hideAssetMoney\":true}"));
        QVERIFY(start(1280, 800));
        waitForStartupPass();
        m_parts.scope->router()->go(QStringLiteral("/me"));
        QTRY_VERIFY_WITH_TIMEOUT(item("me-appearance"), 5000);
        click("me-appearance");
        QTRY_VERIFY_WITH_TIMEOUT(shownOnScreen(item("setting_theme_color_row")), 5000);
        QCOMPARE(item("setting_theme_color_row")->property("valueText").toString(), QStringLiteral("岩灰蓝"));
        saveShot(QStringLiteral("appearance-1280x800"));

        click("setting_theme_color_row");
        QTRY_VERIFY_WITH_TIMEOUT(shownOnScreen(item("theme_preset_455A64")), 5000);
        QVERIFY(item("theme_preset_455A64")->property("selected").toBool());
        QVERIFY(!item("theme_custom_hex_chip")->property("selected").toBool());
        saveShot(QStringLiteral("appearance-colour-1280x800"));

        // Five digits are one short of a colour code. Return submits the input just as the button
        // does, and the refusal must leave the stored colour as it was.
        replaceText("theme_custom_hex_input", QStringLiteral("12345"));
        key(Qt::Key_Return);
        QTRY_VERIFY(shownOnScreen(item("theme_custom_hex_error")));
        QCOMPARE(item("theme_custom_hex_error")->property("text").toString(),
                 QStringLiteral("主题色须为 6 位十六进制颜色码（如 138EAA）"));
        QVERIFY(storedSettings()->contains(QStringLiteral("455A64")));

        // A leading # and lower-case letters are accepted and normalised: "#c62828" is stored and
        // shown as C62828.
        replaceText("theme_custom_hex_input", QStringLiteral("#c62828"));
        click("theme_custom_hex_confirm_button");
        QTRY_COMPARE_WITH_TIMEOUT(lastMessage(), QStringLiteral("主题色已更新为 #C62828"), 5000);
        QTRY_VERIFY(item("theme_preset_C62828")->property("selected").toBool());
        QCOMPARE(text("theme_custom_hex_input"), QStringLiteral("C62828"));
        const QString stored = *storedSettings();
        QVERIFY(stored.contains(QStringLiteral("\"themeSeedHex\":\"C62828\"")));
        QVERIFY(stored.contains(QStringLiteral("\"hideAssetMoney\":true")));

        // A custom colour selects the custom tile.
        replaceText("theme_custom_hex_input", QStringLiteral("123456"));
        click("theme_custom_hex_confirm_button");
        // 123456 matches none of the preset colours, so the selection moves to the custom tile.
        QTRY_VERIFY(item("theme_custom_hex_chip")->property("selected").toBool());
        click("zorvel_inline_back_button");
        QTRY_COMPARE(item("setting_theme_color_row")->property("valueText").toString(),
                     QStringLiteral("自定义 #123456"));

        // The theme mode: the current one writes nothing, another once.
        const QString before = *storedSettings();
        click("setting_theme_mode_segmented");
        QTRY_VERIFY_WITH_TIMEOUT(shownOnScreen(item("theme_mode_option_system")), 5000);
        saveShot(QStringLiteral("appearance-mode-1280x800"));
        click("theme_mode_option_system");
        QVERIFY(waitSettled());
        QCOMPARE(*storedSettings(), before);
        // Clicked without opening the chooser again: picking the mode already in force leaves the
        // choice on the screen.
        click("theme_mode_option_dark");
        QTRY_VERIFY(storedSettings()->contains(QStringLiteral("\"themeMode\":\"dark\"")));
    }

    void theAboutPageCopiesTheAddressWithoutAMailApplication()
    {
        // Answers that no application could open the link. This forces the fallback of copying the
        // address and keeps the test from starting a real mail program.
        setExternalUrlHandler([](const QUrl&) { return false; });
        QVERIFY(start(1280, 800));
        waitForStartupPass();
        m_parts.scope->router()->push(QStringLiteral("/about"));
        QTRY_VERIFY_WITH_TIMEOUT(shownOnScreen(item("about_version_chip")), 5000);
        QCOMPARE(text("about_version_chip"), QStringLiteral("版本 1.2.2"));
        // Each question is listed, but its answer does not exist as an item when the page opens.
        for (const char* answer :
             {"faq_cloud_sync_usage_tile_answer", "faq_credit_limit_tile_answer", "faq_data_health_tile_answer",
              "faq_forgot_pin_tile_answer", "faq_backup_tile_answer"})
            QVERIFY(!item(answer));
        QVERIFY(shownOnScreen(item("desktop_shortcuts_card")));
        saveShot(QStringLiteral("about-1280x800"));

        click("about_feedback_email_tile");
        QTRY_VERIFY(lastMessage().startsWith(QStringLiteral("未检测到邮件应用，已复制反馈邮箱：")));
        // The address is whatever follows the fixed text of the message, so the test compares the
        // clipboard with what the user was told. The check for @ keeps an empty address from
        // passing.
        const QString address = lastMessage().mid(QStringLiteral("未检测到邮件应用，已复制反馈邮箱：").size());
        QCOMPARE(QGuiApplication::clipboard()->text(), address);
        QVERIFY(address.contains(QLatin1Char('@')));
        // Emptied so that the second comparison depends on the copy button and not on the text
        // left by the first copy.
        QGuiApplication::clipboard()->clear();
        click("about_copy_feedback_email_button");
        QTRY_COMPARE(lastMessage(), QStringLiteral("已复制反馈邮箱"));
        QCOMPARE(QGuiApplication::clipboard()->text(), address);

        m_parts.adaptive->setDesktopOverride(false);
        QTRY_VERIFY(!item("desktop_shortcuts_card"));
        // An empty QVariant removes the override instead of setting it to a value, and the desktop
        // card returns.
        m_parts.adaptive->setDesktopOverride(QVariant());
        QTRY_VERIFY(item("desktop_shortcuts_card"));

        click("about_licenses_tile");
        QTRY_VERIFY_WITH_TIMEOUT(shownOnScreen(item("about_licenses_page")), 5000);
        QQuickItem* first = item("about_license_0");
        QVERIFY(first);
        QCOMPARE(first->property("text").toString(), QStringLiteral("Bank logo icons"));
        saveShot(QStringLiteral("about-licences-1280x800"));
    }

    // Escape leaves the licence page for the About page, wherever it lies:
    // in the hub's right-hand pane and as a route of its own.
    void escapeClosesTheLicencePageInThePaneAndAsARoute()
    {
        QVERIFY(start(1280, 800));
        waitForStartupPass();
        fw::Router* router = m_parts.scope->router();
        // The same steps run first with About as a route of its own and then in the pane. The top
        // path, /about or /me, must be the same before and after Escape.
        for (const bool inPane : {false, true}) {
            if (inPane) {
                router->go(QStringLiteral("/me"));
                QTRY_VERIFY_WITH_TIMEOUT(item("me-about"), 5000);
                click("me-about");
            } else {
                router->push(QStringLiteral("/about"));
            }
            const QString top = inPane ? QStringLiteral("/me") : QStringLiteral("/about");
            QTRY_COMPARE(router->topPath(), top);
            QTRY_VERIFY_WITH_TIMEOUT(shownOnScreen(item("about_licenses_tile")), 5000);
            // Confirms that the page really is in the variant meant by this round, since the items
            // have the same names in both.
            QCOMPARE(item("about_help_page")->property("embedded").toBool(), inPane);
            click("about_licenses_tile");
            QTRY_VERIFY_WITH_TIMEOUT(shownOnScreen(item("about_licenses_page")), 5000);
            key(Qt::Key_Escape);
            QTRY_VERIFY2(!shownOnScreen(item("about_licenses_page")), inPane ? "in the pane" : "as a route");
            // Escape may close one level only: the licence page goes, the About page stays.
            QVERIFY(shownOnScreen(item("about_licenses_tile")));
            QCOMPARE(router->topPath(), top);
            if (!inPane) {
                router->pop();
                // Items are looked up by name, so the page of the first round has to be gone
                // before the pane creates items with the same names.
                QTRY_VERIFY(!item("about_help_page"));
            }
        }
    }

    // Serves mainly the screenshot; the only check is that the page opens and shows its version at
    // this width.
    void theAboutPageOnANarrowWindow()
    {
        QVERIFY(start(600, 900));
        waitForStartupPass();
        m_parts.scope->router()->push(QStringLiteral("/about"));
        QTRY_VERIFY_WITH_TIMEOUT(shownOnScreen(item("about_version_chip")), 5000);
        saveShot(QStringLiteral("about-600x900"));
    }
};

} // namespace

// Makes the class runnable by name through the shared entry point. The moc include after it has to
// stay, because a class with Q_OBJECT declared in a .cpp file needs its generated code compiled
// into that same file.
ZM_SCREEN_TEST_MAIN(SettingsLockScreenTest)
#include "settings_lock_screen_test.moc"
