#include "app/app_root.h"

#include "features/framework/app_scope.h"

#include <QDateTime>
#include <QQuickWindow>

namespace zm {

AppRoot::AppRoot(fw::AppScope* scope, QObject* parent)
    : QObject(parent), m_scope(scope), m_localDate(scope->container())
{
    m_localDate.refresh();
    m_sync.setOnInitialCatchUpDone([this] {
        if (m_scope)
            m_scope->container()->setState(initialStartupSyncPendingProvider, false);
    });
    connect(scope->lifecycle(), &fw::AppLifecycle::stateChanged, this, &AppRoot::onLifecycleChanged);
    scope->lifecycle()->setExitHook([this] { return runExit(); });
}

AppRoot::~AppRoot()
{
    if (m_scope)
        m_scope->lifecycle()->setExitHook({});
}

void AppRoot::attachWindow(QQuickWindow* window)
{
    if (!window || !m_scope)
        return;
    m_scope->lifecycle()->attachWindow(window);
    auto* once = new QObject(this);
    connect(window, &QQuickWindow::frameSwapped, once, [this, once] {
        once->deleteLater();
        startUp();
    }, Qt::QueuedConnection);
}

// With ZM_LAUNCH_EPOCH_MS set (the launcher's clock at the start, in epoch
// milliseconds), prints how long the first frame took; used to measure the
// start-up.
static void reportFirstFrame()
{
    bool ok = false;
    const qint64 launched = qEnvironmentVariable("ZM_LAUNCH_EPOCH_MS").toLongLong(&ok);
    if (ok)
        qInfo("first frame after %lld ms", QDateTime::currentMSecsSinceEpoch() - launched);
}

void AppRoot::startUp()
{
    if (m_started || !m_scope)
        return;
    m_started = true;
    reportFirstFrame();
    m_scope->container()->setState(initialStartupSyncPendingProvider, true);
    m_sync.run(true);
}

void AppRoot::onLifecycleChanged()
{
    if (!m_scope)
        return;
    if (m_scope->lifecycle()->state() != fw::LifecycleState::resumed) {
        ++m_backgroundGeneration;
        return;
    }
    // Back in the foreground: the date may have moved while away.
    m_localDate.refresh();
    if (m_started)
        m_sync.run(false);
}

QCoro::Task<> AppRoot::runExit()
{
    QPointer<AppRoot> self = this;
    const std::vector<std::function<QCoro::Task<>()>> steps = m_exitSteps;
    for (const auto& step : steps) {
        try {
            co_await step();
        } catch (...) {
        }
        if (!self)
            co_return;
    }
    if (!m_scope || !m_scope->container()->exists(databaseProvider.id()))
        co_return;
    const fw::ProviderSnapshot s = m_scope->container()->snapshot(databaseProvider, false);
    if (!s.hasValue)
        co_return;
    DatabasePtr database = s.value.value<DatabasePtr>();
    if (database && !database->isClosed())
        co_await database->close();
}

} // namespace zm
