// The root of the application (`ZorvelmoorApp`): lives as long as the
// application scope, runs the start-up sequence after the first frame, the
// lifecycle sync on start-up and on every return to the foreground, keeps
// the local date current, and provides the exit hook.
#pragma once

#include "app/lifecycle_sync.h"
#include "app/providers.h"

#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <functional>
#include <vector>

class QQuickWindow;

namespace zm::fw {
class AppScope;
}

namespace zm {

class AppRoot : public QObject {
    Q_OBJECT

public:
    explicit AppRoot(fw::AppScope* scope, QObject* parent = nullptr);
    ~AppRoot() override;

    LifecycleSync& lifecycleSync() { return m_sync; }
    LocalDateTicker& localDate() { return m_localDate; }
    qint64 backgroundGeneration() const { return m_backgroundGeneration; }

    // Follows the window's lifecycle and starts the start-up sequence once
    // its first frame is drawn.
    void attachWindow(QQuickWindow* window);
    // The start-up sequence: marks the initial sync pending and starts the
    // initial lifecycle sync without waiting for it. Runs once.
    void startUp();

    // A step of the exit, bounded by the caller; errors are swallowed.
    void addExitStep(std::function<QCoro::Task<>()> step) { m_exitSteps.push_back(std::move(step)); }
    // Runs the exit steps in order, then closes the database when it is open.
    QCoro::Task<> runExit();

private:
    void onLifecycleChanged();

    QPointer<fw::AppScope> m_scope;
    LifecycleSync m_sync;
    LocalDateTicker m_localDate;
    std::vector<std::function<QCoro::Task<>()>> m_exitSteps;
    bool m_started = false;
    qint64 m_backgroundGeneration = 0;
};

} // namespace zm
