// What every screen test of the assembled application shares: finding items
// by objectName, starting the application (on a seeded database file when
// asked) with instant motion, waiting until the application says it is
// settled, clicking and typing once it is, screenshots when
// ZM_SCREENSHOT_DIR is set, and ending the application as it ends before it
// quits. `ScreenTest` bundles them for a test class.
//
// How to wait: never for a fixed time. After an action, `waitSettled()`
// returns once the application's settledness probe reports that no provider,
// watch, database unit, busy action, transition or polish is pending; the
// click and typing helpers wait for it themselves, and a check that
// "nothing happened" is made only once settled.
#pragma once

#include "app/app_root.h"
#include "app/app_setup.h"
#include "core/failure.h"
#include "data/db/connection.h"
#include "features/framework/app_providers.h"
#include "features/framework/app_scope.h"
#include "features/backup/backup_public.h"
#include "features/framework/settledness.h"
#include "main.h"
#include "support/isolated_environment.h"
#include "support/ledger_builder.h"
#include "support/steady_click.h"
#include "ui/kit/adaptive.h"
#include "ui/kit/ui_scope.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QDir>
#include <QMutex>
#include <QFile>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtQuickTest/quicktest.h>
#include <QtTest>

#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

namespace zm::screens {

// The first item named `name` under `root`, searching object children and
// then the visual children that are not also object children (Loader,
// Repeater and popup content are missed by findChild); with `visibleOnly`
// hidden items are passed over, and so are the visual children of a hidden
// item (they are hidden with it; an object child shown under another visual
// parent, such as a popup's content, is still searched). Null when there is
// none.
inline QQuickItem* findItem(QObject* root, const QString& name, bool visibleOnly = false)
{
    if (!root)
        return nullptr;
    auto* item = qobject_cast<QQuickItem*>(root);
    const bool hidden = item && visibleOnly && !item->isVisible();
    if (item && !hidden && root->objectName() == name)
        return item;
    for (QObject* child : root->children()) {
        if (hidden) {
            auto* childItem = qobject_cast<QQuickItem*>(child);
            if (childItem && childItem->parentItem() == item)
                continue;
        }
        if (QQuickItem* found = findItem(child, name, visibleOnly))
            return found;
    }
    if (item && !hidden) {
        for (QQuickItem* child : item->childItems()) {
            // A visual child that is also an object child was searched above;
            // searching it again doubles the work at every level.
            if (child->parent() == root)
                continue;
            if (QQuickItem* found = findItem(child, name, visibleOnly))
                return found;
        }
    }
    return nullptr;
}

// Whether the item is visible with a non-empty size.
inline bool shownOnScreen(QQuickItem* item)
{
    return item && item->isVisible() && item->width() > 0 && item->height() > 0;
}

// What an exception says, for a test's failure report: a Failure's code
// and message, a std::exception's what(), else that it was neither.
inline QString describeException(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Failure& failure) {
        return failure.toText() + QStringLiteral(" ") + failure.message();
    } catch (const std::exception& other) {
        return QString::fromLocal8Bit(other.what());
    } catch (...) {
        return QStringLiteral("an exception that is no std::exception");
    }
}

// Puts QStandardPaths in test mode and removes the application's data
// directory there, so each test case starts and ends without a database.
inline void clearApplicationData()
{
    QStandardPaths::setTestModeEnabled(true);
    QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
}

// Waits until the app lock's configuration has loaded: until then its gate
// covers the app and the shortcuts act on nothing. False after 10 s.
inline bool waitForAppLockDecided(QQuickWindow* window)
{
    return QTest::qWaitFor([&] { return !findItem(window, QStringLiteral("app_lock_loading_shield"), true); }, 10000);
}

// Shows the window and waits until the window system exposed it; false when
// it did not within 5 s.
inline bool showExposed(QQuickWindow* window)
{
    window->show();
    return QTest::qWaitForWindowExposed(window);
}

// Assembles the application into a new owner and engine (stored in `owner`,
// `engine` and `parts`), installs `quit` as the lifecycle's quit when given,
// makes motion instant (every transition at duration 0: the one switch the
// kit and the pages read), loads the main window and attaches it. Returns the window, not yet shown;
// null when the main QML did not load. With `messenger` the application talks
// to a host over its channels, as under the desktop host.
inline QQuickWindow* startApplication(QObject*& owner, QQmlApplicationEngine*& engine, AppParts& parts,
                                      std::function<void()> quit = {}, embedding::Messenger* messenger = nullptr)
{
    owner = new QObject;
    engine = new QQmlApplicationEngine;
    prepareEngine(*engine);
    parts = assembleApplication(owner, engine, messenger);
    parts.ui->motion()->setInstant(true);
    if (quit)
        parts.scope->lifecycle()->setQuit(std::move(quit));
    engine->load(QUrl(QStringLiteral("qrc:/Zorvelmoor/Main.qml")));
    if (engine->rootObjects().isEmpty())
        return nullptr;
    auto* window = qobject_cast<QQuickWindow*>(engine->rootObjects().constFirst());
    if (window)
        attachMainWindow(parts, window);
    return window;
}

// Runs the exit hook (it closes the database, as the application does before
// it quits), then deletes the engine and the owner of the application's parts
// and clears both pointers. Fails the test when the exit does not end in 5 s.
inline void closeApplication(AppParts& parts, QQmlApplicationEngine*& engine, QObject*& owner)
{
    bool closed = false;
    auto closing = [](AppRoot* root, bool* done) -> QCoro::Task<> {
        co_await root->runExit();
        *done = true;
    };
    QCoro::Task<> task = closing(parts.root, &closed);
    QTRY_VERIFY_WITH_TIMEOUT(closed, 5000);
    delete engine;
    engine = nullptr;
    // What the engine's objects handed to deleteLater goes before their owner.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    delete owner;
    owner = nullptr;
}

// Collects, while it exists, the warnings and errors the QML engine logs
// (script errors, unknown types, failed assignments, binding and polish
// loops); every message still reaches the handler installed before.
class QmlProblemLog {
public:
    QmlProblemLog()
    {
        s_log = this;
        s_previous = qInstallMessageHandler(&QmlProblemLog::handle);
    }
    ~QmlProblemLog()
    {
        qInstallMessageHandler(s_previous);
        s_log = nullptr;
    }
    QmlProblemLog(const QmlProblemLog&) = delete;
    QmlProblemLog& operator=(const QmlProblemLog&) = delete;

    // The messages collected since the last call.
    QStringList take()
    {
        QMutexLocker lock(&m_mutex);
        return std::exchange(m_lines, {});
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        static const QRegularExpression problem(QStringLiteral(
            R"(\.qml:\d+|ReferenceError|TypeError|is not a type|Cannot assign|Binding loop|[Pp]olish loop|polish\(\) loop|)"
            R"(QQmlComponent:|Component is not ready)"));
        if (s_log && type != QtDebugMsg && type != QtInfoMsg && problem.match(text).hasMatch()) {
            QMutexLocker lock(&s_log->m_mutex);
            s_log->m_lines << text;
        }
        if (s_previous)
            s_previous(type, context, text);
    }

    QMutex m_mutex;
    QStringList m_lines;
    static inline QmlProblemLog* s_log = nullptr;
    static inline QtMessageHandler s_previous = nullptr;
};

// Runs `task` on the event loop until it ends (60 s at most: a sanitizer
// build on a loaded two-core machine can queue a write behind the start-up
// chores for many seconds) and returns its value; rethrows its error; throws
// std::runtime_error on the timeout.
template <typename T>
T awaitTask(QCoro::Task<T> task)
{
    std::optional<T> out;
    std::exception_ptr error;
    auto driver = [](QCoro::Task<T> t, std::optional<T>* o, std::exception_ptr* e) -> QCoro::Task<> {
        try {
            o->emplace(co_await std::move(t));
        } catch (...) {
            *e = std::current_exception();
        }
    }(std::move(task), &out, &error);
    if (!QTest::qWaitFor([&] { return out.has_value() || error != nullptr; }, 60000))
        throw std::runtime_error("timed out waiting for a task");
    if (error)
        std::rethrow_exception(error);
    return std::move(*out);
}

// The application's database file in the test-mode data directory (the one
// `openAppDatabase` opens); the directory is created.
inline QString applicationDatabasePath()
{
    QStandardPaths::setTestModeEnabled(true);
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir(base).mkpath(QStringLiteral("data"));
    return base + QStringLiteral("/data/zorvelmoor.sqlite");
}

// Writes the application's database file before the application starts:
// creates and seeds it when new, then runs `fill` through a ledger builder
// with the clock `nowMs`, all in one transaction.
inline void seedApplicationDatabase(const std::function<void(test::LedgerBuilder&)>& fill,
                                    qint64 nowMs = QDateTime::currentMSecsSinceEpoch())
{
    std::unique_ptr<db::Connection> conn = test::openLedgerFile(applicationDatabasePath(), nowMs);
    conn->transaction([&] {
        test::LedgerBuilder builder(*conn, nowMs);
        fill(builder);
    });
}

// Waits until the application's probe says it is settled (no provider,
// watch, database unit, busy action or transition pending, the frame after
// the last change drawn) and `window` has no polish pending. What was posted
// before the call runs first. False after `timeoutMs`, with what was still
// pending in the log.
inline bool waitSettled(QQuickWindow* window, fw::Settledness* probe, int timeoutMs = 30000)
{
    if (!window || !probe)
        return false;
    QCoreApplication::processEvents();
    const bool settled =
        QTest::qWaitFor([&] { return probe->isSettled() && !QQuickTest::qIsPolishScheduled(window); }, timeoutMs);
    if (!settled)
        qWarning("not settled after %d ms: %s", timeoutMs, qPrintable(probe->describePending()));
    return settled;
}

// The base of a screen-test class: the application's parts and window and
// the helpers every test uses. The derived class declares Q_OBJECT and its
// slots; typically
//   void initTestCase() { screens::clearApplicationData(); }
//   void init() { QVERIFY(start(1280, 800)); }
//   void cleanup() { close(); }
class ScreenTest : public QObject {
protected:
    // Starts the application on whatever file the data directory holds
    // (seed it first with seedApplicationDatabase), shows the window at
    // width x height and waits until it is exposed and the adaptive rules
    // have its width. False when the main QML did not load or the window
    // did not show.
    bool start(int width = 1280, int height = 800, std::function<void()> quit = {})
    {
        m_window = startApplication(m_owner, m_engine, m_parts, std::move(quit), m_hostMessenger);
        if (!m_window)
            return false;
        m_window->resize(width, height);
        if (!showExposed(m_window))
            return false;
        if (!QTest::qWaitFor([&] { return int(m_parts.adaptive->windowWidth()) == width; }, 5000))
            return false;
        return waitForAppLockDecided(m_window);
    }

    // The application's settledness probe.
    fw::Settledness* settledness() { return m_parts.scope->settledness(); }

    // Waits until the application says it is settled (see the free
    // waitSettled below).
    bool waitSettled(int timeoutMs = 30000) { return screens::waitSettled(m_window, settledness(), timeoutMs); }

    // Ends the application as it ends before quitting (see closeApplication).
    void close()
    {
        if (m_engine || m_owner)
            closeApplication(m_parts, m_engine, m_owner);
        m_window = nullptr;
    }

    // Starts the lifecycle's start-up pass (it runs once) and waits until its
    // catch-ups are done, so a test's own writes and typing do not race them.
    void waitForStartupPass()
    {
        m_parts.root->startUp();
        fw::ProviderContainer* c = m_parts.scope->container();
        QTRY_VERIFY_WITH_TIMEOUT(!c->snapshot(initialStartupSyncPendingProvider).value.toBool(), 15000);
    }

    // Scrolls the nearest flickable around the item `name` so it sits near
    // the top, within the flickable's bounds: a list with a header starts
    // above 0 (originY < 0), and a position outside the bounds springs back
    // under the next click and takes it. Fails the test when there is no item.
    void scrollTo(const char* name)
    {
        QQuickItem* target = item(name);
        QVERIFY2(target, name);
        for (QQuickItem* p = target->parentItem(); p; p = p->parentItem()) {
            if (!p->inherits("QQuickFlickable"))
                continue;
            QQuickItem* content = p->property("contentItem").value<QQuickItem*>();
            const QPointF top = target->mapToItem(content, QPointF(0, 0));
            const qreal minY = p->property("originY").toReal();
            const qreal maxY = minY + std::max<qreal>(0, p->property("contentHeight").toReal() - p->height());
            p->setProperty("contentY", std::clamp<qreal>(top.y() - 40, minY, maxY));
            QQuickTest::qWaitForPolish(m_window);
            return;
        }
    }

    // Whether `target` is shown whole: inside the viewport of every Flickable
    // around it and inside the window.
    bool inView(QQuickItem* target)
    {
        if (!shownOnScreen(target))
            return false;
        const QRectF own(0, 0, target->width(), target->height());
        for (QQuickItem* p = target->parentItem(); p; p = p->parentItem()) {
            if (!p->inherits("QQuickFlickable"))
                continue;
            const QRectF inFlick = target->mapRectToItem(p, own);
            if (inFlick.top() < -0.5 || inFlick.bottom() > p->height() + 0.5)
                return false;
        }
        const QRectF inWindow = target->mapRectToScene(own);
        return inWindow.top() >= -0.5 && inWindow.bottom() <= m_window->height() + 0.5;
    }

    // The first visible item named `name` in the window, or null.
    QQuickItem* item(const char* name) { return findItem(m_window, QString::fromUtf8(name), true); }

    // Clicks the visible item `name` once at its centre when the
    // application is settled, scrolled into view first when
    // `m_scrollBeforeClick` is set (screens whose forms are taller than the
    // window); fails the test when there is none.
    void click(const char* name)
    {
        QVERIFY2(waitSettled(), name);
        if (m_scrollBeforeClick)
            scrollTo(name);
        QQuickItem* target = item(name);
        QVERIFY2(target, name);
        clickItem(target);
    }

    void clickItem(QQuickItem* target, Qt::MouseButton button = Qt::LeftButton)
    {
        QVERIFY(target);
        test::clickWhenSteady(m_window, target, button, [this] { return waitSettled(); });
    }

    // One key press and release per character into the item that has the
    // focus, with the key code and text a keyboard sends: "\b" is Backspace,
    // digits and "." their keys, "%" comes with Shift, anything else (Chinese
    // included) as text alone.
    void typeKeys(const QString& text)
    {
        for (const QChar ch : text) {
            if (ch == QLatin1Char('\b')) {
                QTest::keyClick(m_window, Qt::Key_Backspace);
                continue;
            }
            Qt::Key key = Qt::Key_unknown;
            Qt::KeyboardModifiers mods;
            if (ch.isDigit())
                key = Qt::Key(Qt::Key_0 + ch.digitValue());
            else if (ch == QLatin1Char('.'))
                key = Qt::Key_Period;
            else if (ch == QLatin1Char('%')) {
                key = Qt::Key_Percent;
                mods = Qt::ShiftModifier;
            }
            QTest::sendKeyEvent(QTest::Press, m_window, key, QString(ch), mods);
            QTest::sendKeyEvent(QTest::Release, m_window, key, QString(ch), mods);
        }
    }

    // Clicks the field `name`, waits until it has the active focus and types
    // `text` into it.
    void typeInto(const char* name, const QString& text)
    {
        focusField(name);
        QQuickItem* field = item(name);
        QVERIFY2(field && field->hasActiveFocus(), name);
        typeKeys(text);
    }

    // Clicks the field `name` once, when the application is settled, and
    // waits until the click has given it the active focus.
    void focusField(const char* name)
    {
        click(name);
        QQuickItem* field = item(name);
        QVERIFY2(field, name);
        QTRY_VERIFY2_WITH_TIMEOUT(field->hasActiveFocus(), name, 5000);
    }

    // Clicks the field `name`, selects all its text, deletes it and types
    // `text`.
    void replaceText(const char* name, const QString& text)
    {
        focusField(name);
        QVERIFY2(item(name) && item(name)->hasActiveFocus(), name);
        QTest::keyClick(m_window, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(m_window, Qt::Key_Backspace);
        typeKeys(text);
    }

    // Opens the picker of the field `field`, clicks its entry `tile` and
    // waits until the picker has closed.
    void pickOption(const char* field, const QString& tile)
    {
        click(field);
        QTRY_VERIFY_WITH_TIMEOUT(item(tile.toUtf8().constData()), 5000);
        click(tile.toUtf8().constData());
        QTRY_VERIFY(!item(tile.toUtf8().constData()));
    }

    // Confirms the open confirmation dialog and waits until it has closed.
    void confirmAsk()
    {
        QTRY_VERIFY_WITH_TIMEOUT(item("zorvel-confirm-ok"), 5000);
        click("zorvel-confirm-ok");
        QTRY_VERIFY(!item("zorvel-confirm-ok"));
    }

    // Saves the window as `name`.png under ZM_SCREENSHOT_DIR; nothing when
    // it is not set.
    void saveShot(const QString& name)
    {
        if (m_shots.isEmpty())
            return;
        QVERIFY(waitSettled());
        QDir().mkpath(m_shots);
        QVERIFY(m_window->grabWindow().save(m_shots + QLatin1Char('/') + name + QStringLiteral(".png")));
    }

    // Runs `task` on the event loop (10 s at most) and returns its value.
    template <typename T>
    T run(QCoro::Task<T> task)
    {
        return awaitTask(std::move(task));
    }

    // Runs `task` on the event loop until it ends (60 s at most, as
    // awaitTask). Fails the test with what the task threw (describeException)
    // when it failed, and with a time-out when it did not end.
    void runVoid(QCoro::Task<> task)
    {
        // Shared with the driver, which may outlive this call after a time-out.
        struct Outcome {
            bool done = false;
            std::exception_ptr error;
        };
        auto outcome = std::make_shared<Outcome>();
        auto driver = [](QCoro::Task<> t, std::shared_ptr<Outcome> o) -> QCoro::Task<> {
            try {
                co_await std::move(t);
            } catch (...) {
                o->error = std::current_exception();
            }
            o->done = true;
        }(std::move(task), outcome);
        if (!QTest::qWaitFor([&] { return outcome->done; }, 60000))
            QFAIL("timed out waiting for a task (60 s)");
        if (outcome->error)
            QFAIL(qPrintable(QStringLiteral("the task failed: ") + describeException(outcome->error)));
    }

    // Makes `directory` the backup service's own backups folder (the
    // override a normal run leaves unset), so that a first local backup asks
    // for no folder; the service is rebuilt with it. Set it before a screen
    // reads the service.
    void useBackupsFolder(const QString& directory)
    {
        const QString dir = directory;
        m_parts.scope->container()->setState(
            backupLocalDirectoryOverrideProvider,
            BackupDirectoryOverride([dir]() -> QCoro::Task<QString> { co_return dir; }));
    }

    // The application's database.
    DatabasePtr database() { return awaitTask(m_parts.scope->container()->read(databaseProvider)); }

    // The first column of the last row `sql` returns in the application's
    // database: -1 when there is no row, 0 for NULL.
    qint64 scalar(const QString& sql)
    {
        const QString s = sql;
        return run(database()->read([s](db::Connection& c) {
            qint64 out = -1;
            c.forEachRow(s, {}, [&](const db::RowCursor& row) { out = row.integer(0); });
            return out;
        }));
    }

    // The first column of the last row `sql` returns as text; empty when
    // there is no row or the value is NULL.
    QString text(const QString& sql)
    {
        const QString s = sql;
        return run(database()->read([s](db::Connection& c) {
            QString out;
            c.forEachRow(s, {}, [&](const db::RowCursor& row) { out = row.isNull(0) ? QString() : row.text(0); });
            return out;
        }));
    }

    // The `text` property of the visible item `name`; empty when there is none.
    QString textOf(const char* name)
    {
        QQuickItem* it = item(name);
        return it ? it->property("text").toString() : QString();
    }

    // The host's messenger the next start hands the application; none by
    // default (the application then delivers reminders itself).
    embedding::Messenger* m_hostMessenger = nullptr;
    QObject* m_owner = nullptr;
    QQmlApplicationEngine* m_engine = nullptr;
    QQuickWindow* m_window = nullptr;
    AppParts m_parts;
    QString m_shots = qEnvironmentVariable("ZM_SCREENSHOT_DIR");
    bool m_scrollBeforeClick = false;
};

} // namespace zm::screens

// Every screen test is a QtTest class in tests/screens/<name>.cpp, and they
// all build into one program, `screen_tests`: `screen_tests <name> [QtTest
// arguments]` runs one of them in a process of its own (CTest's entry
// screen_<name>), `screen_tests --list` prints their names. One program
// compiles the screen tests in unity batches and links once.
namespace zm::screens {

// Runs one screen test with its QtTest arguments; returns QtTest's status.
using ScreenTestRun = int (*)(int argc, char** argv);

// Registers the screen test of source file `file` (its name is the file name
// without folder and extension); returns true. A second registration of one
// name aborts the program: two tests would answer to one name.
bool registerScreenTest(const char* file, ScreenTestRun run);

} // namespace zm::screens

// The runner of a screen test, registered under its file's name: QTEST_MAIN's
// body, with a private home made before the application object exists.
// Without it every run shares ~/.qttest/share/<program> (QStandardPaths' test
// mode), and two runs at once (two checkouts, two builds) delete and reopen
// each other's database.
#define ZM_SCREEN_TEST_MAIN(TestObject)                                          \
    namespace {                                                                  \
    int zmRunScreenTest##TestObject(int argc, char** argv)                       \
    {                                                                            \
        zm::test::IsolatedEnvironment environment;                               \
        QTest::Internal::callInitMain<TestObject>();                             \
        QGuiApplication app(argc, argv);                                         \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                 \
        TestObject tc;                                                           \
        QTEST_SET_MAIN_SOURCE_PATH                                               \
        return QTest::qExec(&tc, argc, argv);                                    \
    }                                                                            \
    const bool zmScreenTestRegistered##TestObject =                              \
        zm::screens::registerScreenTest(__FILE__, &zmRunScreenTest##TestObject); \
    }
