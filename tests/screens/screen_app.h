// What every screen test of the assembled application shares: finding items
// by objectName and ending the application as it ends before it quits.
#pragma once

#include "app/app_root.h"
#include "app/app_setup.h"
#include "features/framework/app_scope.h"
#include "main.h"
#include "support/steady_click.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QMutex>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>

#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>

namespace zm::screens {

// The first item named `name` under `root`, searching object children and
// then the visual children that are not also object children (Loader,
// Repeater and popup content are missed by findChild); with `visibleOnly`
// hidden items are passed over. Null when there is none.
inline QQuickItem* findItem(QObject* root, const QString& name, bool visibleOnly = false)
{
    if (!root)
        return nullptr;
    if (auto* item = qobject_cast<QQuickItem*>(root);
        item && root->objectName() == name && (!visibleOnly || item->isVisible()))
        return item;
    for (QObject* child : root->children()) {
        if (QQuickItem* found = findItem(child, name, visibleOnly))
            return found;
    }
    if (auto* item = qobject_cast<QQuickItem*>(root)) {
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

// Puts QStandardPaths in test mode and removes the application's data
// directory there, so each test case starts and ends without a database.
inline void clearApplicationData()
{
    QStandardPaths::setTestModeEnabled(true);
    QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
}

// Assembles the application into a new owner and engine (stored in `owner`,
// `engine` and `parts`), installs `quit` as the lifecycle's quit when given,
// loads the main window and attaches it. Returns the window, not yet shown;
// null when the main QML did not load.
inline QQuickWindow* startApplication(QObject*& owner, QQmlApplicationEngine*& engine, AppParts& parts,
                                      std::function<void()> quit = {})
{
    owner = new QObject;
    engine = new QQmlApplicationEngine;
    prepareEngine(*engine);
    parts = assembleApplication(owner, engine);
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
    QTest::qWait(20);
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
            R"(\.qml:\d+|ReferenceError|TypeError|is not a type|Cannot assign|Binding loop|[Pp]olish loop|polish\(\) loop)"));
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

// Runs `task` on the event loop until it ends (10 s at most) and returns its
// value; rethrows its error; throws std::runtime_error on the timeout.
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
    if (!QTest::qWaitFor([&] { return out.has_value() || error != nullptr; }, 10000))
        throw std::runtime_error("timed out waiting for a task");
    if (error)
        std::rethrow_exception(error);
    return std::move(*out);
}

} // namespace zm::screens
