// The lifecycle sync: the background chores run as one job at start-up and
// on every return to the foreground.
//
// Single flight: a call while a pass runs asks for exactly one more pass,
// which is never an initial one. Each chore runs alone with its errors
// swallowed, in the order given; the chores of the critical phase run with
// `criticalPhase` set, and `startupInputBlocked` (set at construction) is
// cleared for good once the first pass has left the critical phase. After
// the catch-up chores of the initial pass the start-up-pending state is
// cleared. While passes run they count as pending work of the application's
// settledness probe.
#pragma once

#include "features/framework/async_action.h"
#include "features/framework/settledness.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <vector>

namespace zm {

enum class ChorePhase {
    beforeCritical, // MCP server sync
    critical, // scheduler resume, exchange rates
    catchUp, // external inputs, periodic, instalments, savings, deposits
    closing, // reminders, desktop widget, MCP server sync again
};

struct LifecycleChore {
    QString name;
    ChorePhase phase = ChorePhase::catchUp;
    // Receives whether the pass is the initial start-up.
    std::function<QCoro::Task<>(bool initialStartup)> run;
};

class LifecycleSync : public QObject {
    Q_OBJECT

public:
    explicit LifecycleSync(QObject* parent = nullptr) : QObject(parent) {}

    // Chores in running order (grouped by phase in the order of ChorePhase).
    void setChores(std::vector<LifecycleChore> chores);
    // Called once the initial pass has run its catch-up chores.
    void setOnInitialCatchUpDone(std::function<void()> done) { m_onInitialCatchUpDone = std::move(done); }

    // Starts a pass, or asks for one more when one runs. Never throws.
    void run(bool initialStartup);

    bool running() const { return m_running; }
    // Returns once no pass runs: at once when none does, else when the
    // running one (with the reruns it asked for) has ended. The exit awaits
    // it, so no chore is left waiting for a reply when the loop stops.
    QCoro::Task<> whenIdle();
    // The same, waiting at most until `deadline`: answers whether no pass
    // runs.
    QCoro::Task<bool> whenIdle(QDeadlineTimer deadline);
    bool criticalPhase() const { return m_criticalPhase; }
    bool startupInputBlocked() const { return m_startupInputBlocked; }

signals:
    void passStarted(bool initialStartup);
    void passFinished(bool initialStartup);
    void idle();

private:
    QCoro::Task<> runPasses(bool initialStartup);
    QCoro::Task<> runPhase(ChorePhase phase, bool initialStartup);

    std::vector<LifecycleChore> m_chores;
    std::function<void()> m_onInitialCatchUpDone;
    fw::BusyFlag m_running;
    bool m_rerunRequested = false;
    bool m_criticalPhase = false;
    bool m_startupInputBlocked = true;
    // Last member: destroyed first, so a pass ends at the chore it awaits.
    fw::AsyncAction m_action;
};

} // namespace zm
