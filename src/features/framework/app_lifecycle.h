// The application's lifecycle on the desktop: resumed, inactive or paused
// (minimised or hidden), and the bounded exit.
//
// Closing the window, Ctrl+Q, SIGTERM and SIGINT all end in `requestExit`,
// which runs the exit hook once and quits when it finishes or when the bound
// expires, whichever comes first; a second request while one runs is ignored.
#pragma once

#include "features/framework/async_action.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>

class QSocketNotifier;
class QJSEngine;
class QQmlEngine;

namespace zm::fw {

enum class LifecycleState { resumed, inactive, paused };

class AppLifecycle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool exiting READ exiting NOTIFY exitingChanged)
    Q_PROPERTY(QString state READ stateName NOTIFY stateChanged)

public:
    // The outer bound of the exit: above the scheduler's own 5 + 5 + 4 s.
    static constexpr int kDefaultExitBoundMs = 15000;

    // Not default-constructible, so that QML uses `create`.
    explicit AppLifecycle(QObject* parent);
    static AppLifecycle* create(QQmlEngine* engine, QJSEngine*);
    ~AppLifecycle() override;

    LifecycleState state() const { return m_state; }
    QString stateName() const;
    bool exiting() const { return m_exiting; }

    // Follows the window's visibility and the application's activity.
    void attachWindow(QWindow* window);
    // What runs before the exit; its errors are swallowed.
    void setExitHook(std::function<QCoro::Task<>()> hook) { m_exitHook = std::move(hook); }
    void setExitBoundMs(int ms) { m_exitBoundMs = ms; }
    // What ends the process (QCoreApplication::quit by default).
    void setQuit(std::function<void()> quit) { m_quit = std::move(quit); }
    // SIGTERM and SIGINT request the exit (one self-pipe per process, given
    // back when this lifecycle is destroyed).
    void installSignalHandlers();

    // Starts the exit once; later calls do nothing.
    Q_INVOKABLE void requestExit();

    // Takes `state` as the platform's report until the window or the
    // application's activity next changes, and announces it when it differs
    // (tests without a window, where nothing else reports a change).
    void reportStateForTests(LifecycleState state);

signals:
    void stateChanged(zm::fw::LifecycleState state);
    void exitingChanged();
    // The exit finished (hook done or bound expired), just before quitting.
    void exitFinished(bool timedOut);

private:
    void recompute();
    QCoro::Task<> runExitHook();
    void finish(bool timedOut);

    QPointer<QWindow> m_window;
    LifecycleState m_state = LifecycleState::resumed;
    bool m_exiting = false;
    bool m_finished = false;
    int m_exitBoundMs = kDefaultExitBoundMs;
    QTimer m_bound;
    std::function<QCoro::Task<>()> m_exitHook;
    std::function<void()> m_quit;
    QSocketNotifier* m_signalNotifier = nullptr;
    // Last member: destroyed first, so an exit hook that ends after the
    // lifecycle went finishes nothing.
    AsyncAction m_action;
};

} // namespace zm::fw
