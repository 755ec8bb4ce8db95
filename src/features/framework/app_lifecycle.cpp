/*
 * Tracks whether the application is resumed, inactive or paused, and carries out one bounded exit.
 * Window visibility and application activity both lead to `recompute`, which announces real
 * changes of state. A termination signal writes a byte to a socket pair, and the notifier on its
 * other end calls `requestExit` from the event loop. From there the exit hook and a timer race to
 * `finish`, which acts once.
 */
#include "features/framework/app_lifecycle.h"

#include "core/dropped.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zm::fw {

namespace {

// Kept at file scope because a signal handler receives no object; -1 means that no pipe is
// installed.
int g_signalPipe[2] = {-1, -1};

extern "C" void onTerminationSignal(int)
{
    // A handler may call only async-signal-safe functions, and `write` is one; the actual exit
    // work waits for the event loop.
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
}

} // namespace

AppLifecycle::AppLifecycle(QObject* parent) : QObject(parent)
{
    m_bound.setSingleShot(true);
    connect(&m_bound, &QTimer::timeout, this, [this] { finish(true); });
    // exit(), not quit(): quit() first asks every window to close, and the
    // window answers a close by starting this very exit (and refusing the
    // close), so the application would never end.
    m_quit = [] { QCoreApplication::exit(0); };
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this, [this] { recompute(); });
}

// The process's signal pipe goes with the lifecycle that reads it: SIGTERM
// and SIGINT take their default action again, and a later lifecycle can
// install its own handlers.
AppLifecycle::~AppLifecycle()
{
    if (!m_signalNotifier)
        return;
    // Default actions return before the descriptors close, so a late signal cannot write to a
    // closed one.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    delete m_signalNotifier;
    m_signalNotifier = nullptr;
    ::close(g_signalPipe[0]);
    ::close(g_signalPipe[1]);
    g_signalPipe[0] = g_signalPipe[1] = -1;
}

QString AppLifecycle::stateName() const
{
    switch (m_state) {
    case LifecycleState::resumed: return QStringLiteral("resumed");
    case LifecycleState::inactive: return QStringLiteral("inactive");
    case LifecycleState::paused: return QStringLiteral("paused");
    }
    return {};
}

void AppLifecycle::attachWindow(QWindow* window)
{
    if (m_window)
        disconnect(m_window, nullptr, this, nullptr);
    m_window = window;
    if (window)
        connect(window, &QWindow::visibilityChanged, this, [this] { recompute(); });
    recompute();
}

void AppLifecycle::recompute()
{
    LifecycleState next = LifecycleState::resumed;
    // The window is asked first: a minimised window counts as paused even though the application
    // is then usually inactive too.
    if (m_window && (m_window->visibility() == QWindow::Minimized || m_window->visibility() == QWindow::Hidden)) {
        next = LifecycleState::paused;
    } else if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())
               && QGuiApplication::applicationState() != Qt::ApplicationActive) {
        next = LifecycleState::inactive;
    }
    if (next == m_state)
        return;
    m_state = next;
    emit stateChanged(next);
}

void AppLifecycle::reportStateForTests(LifecycleState state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged(state);
}

void AppLifecycle::installSignalHandlers()
{
    // The second test covers another lifecycle that already owns the process's pipe.
    if (m_signalNotifier || g_signalPipe[0] >= 0)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0)
        return;
    ::fcntl(g_signalPipe[1], F_SETFL, O_NONBLOCK);
    m_signalNotifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, this);
    connect(m_signalNotifier, &QSocketNotifier::activated, this, [this] {
        // Several signals may be drained by one read; they need just one request.
        char buffer[16];
        [[maybe_unused]] const ssize_t n = ::read(g_signalPipe[0], buffer, sizeof buffer);
        requestExit();
    });
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

void AppLifecycle::requestExit()
{
    if (m_exiting)
        return;
    m_exiting = true;
    emit exitingChanged();
    // The timer starts before the hook, so the bound also covers a hook that suspends and never
    // resumes.
    m_bound.start(m_exitBoundMs);
    runExitHook();
}

QCoro::Task<> AppLifecycle::runExitHook()
{
    const Liveness alive = m_action.liveness();
    if (m_exitHook) {
        try {
            co_await m_exitHook();
        } catch (const Failure&) {
            // The exit never fails: a failed exit hook still quits.
            countDropped(DropReason::teardown);
        }
    }
    // The lifecycle may have been destroyed during the await, so no member is touched until this
    // check passes.
    if (alive)
        finish(false);
}

void AppLifecycle::finish(bool timedOut)
{
    if (m_finished)
        return;
    m_finished = true;
    m_bound.stop();
    emit exitFinished(timedOut);
    if (m_quit)
        m_quit();
}

} // namespace zm::fw
