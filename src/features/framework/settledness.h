// Settledness: whether the application is settled, that is, whether no work
// it started is still pending: no provider computation is loading and no
// resumed read waits for its turn, no watch query is queued or running, no
// view-model action is busy, no database unit is queued or running, no
// transition or animation of the kit or a route page is running, and the
// window has drawn the frame that follows the last change.
//
// One probe per application (AppScope owns it). Every source keeps its own
// PendingCount (core/pending_count.h) and increments and decrements it as
// its work starts and ends; the probe listens to those counts and is never
// polled nor polls. It sums them, and when the total has fallen to zero and
// is still zero after one turn of the event loop it turns settled and emits
// `settled()` once. Work that ends and starts again within that turn keeps
// it unsettled and emits nothing.
//
// QML reads the singleton `Settledness` (`Settledness.settled`). C++ code
// that has no scope at hand (AsyncAction) reports to `Settledness::current()`.
// Screen tests wait for `settled()` instead of for a fixed time
// (`ScreenTest::waitSettled`); product code may finish "when settled" too.
#pragma once

#include "core/pending_count.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <memory>
#include <vector>

class QJSEngine;
class QQmlEngine;
class QQuickWindow;

namespace zm::db {
class AppDatabase;
}

namespace zm::fw {

namespace settlecodes {
Q_NAMESPACE
QML_NAMED_ELEMENT(SettleSourceCodes)
// The kinds of pending work the probe sums.
enum class SettleSource : int {
    provider = 0, // a provider computation loading, or resumed waits not yet run
    watch = 1, // a watch query queued or running on the reader
    action = 2, // a view model's AsyncAction busy
    write = 3, // a unit queued or running on the writer
    read = 4, // a read unit queued or running on the reader
    transition = 5, // a transition or animation of the kit or a route page
    polish = 6, // the window's frame after the last change not yet drawn
};
Q_ENUM_NS(SettleSource)
} // namespace settlecodes
using settlecodes::SettleSource;

inline constexpr int kSettleSourceCount = 7;

class Settledness : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool settled READ isSettled NOTIFY settledChanged)
    Q_PROPERTY(int pending READ pending NOTIFY pendingChanged)

public:
    // Not default-constructible, so that QML uses `create`. The newest probe
    // alive on this thread is `current()`, whatever order probes go in.
    explicit Settledness(QObject* parent);
    static Settledness* create(QQmlEngine* engine, QJSEngine*);
    ~Settledness() override;

    // The probe of the application running on this thread (the newest one
    // alive); null when there is none.
    static Settledness* current();

    // The probe's own count for `source`: a source without a count of its
    // own holds a PendingHold on it while its work is pending.
    std::shared_ptr<PendingCount> count(SettleSource source);
    // Adds a count another object keeps (a database's units, the kit's
    // running transitions) to `source`; a count that goes counts zero.
    void follow(SettleSource source, const std::shared_ptr<PendingCount>& count);
    // Follows the database's writer units, read units and watch runs.
    void followDatabase(const std::shared_ptr<db::AppDatabase>& database);

    // The pending work of every source, and of one.
    int pending() const { return m_total; }
    Q_INVOKABLE int pendingOf(zm::fw::SettleSource source) const;
    // "provider 1, write 2" for the sources with pending work; empty when
    // none (for a test's failure report).
    QString describePending() const;
    bool isSettled() const { return m_settled; }

    // Follows the window's frames: after the total fell to zero the polish
    // source stays pending until the window has drawn the next frame (its
    // polish pass runs before it). Nothing is held while the window is not
    // exposed. One window; a second call replaces the first.
    void attachWindow(QQuickWindow* window);

signals:
    // The total reached zero and stayed there through one turn of the loop.
    void settled();
    void settledChanged();
    void pendingChanged();

private:
    struct Followed {
        SettleSource source;
        std::weak_ptr<PendingCount> count;
    };
    void recount();
    void quietTurnPassed();
    void requestFrame();
    void frameDrawn();
    int countOf(SettleSource source) const;

    std::array<std::shared_ptr<PendingCount>, kSettleSourceCount> m_own;
    std::vector<Followed> m_followed;
    int m_total = 0;
    int m_others = 0; // the total without the polish source
    bool m_settled = true;
    QTimer m_quietTurn;
    QPointer<QQuickWindow> m_window;
    PendingHold m_frameHold;
};

// A view model's own busy flag (one that is not an AsyncAction's): while it
// is set it counts as pending work of the application's probe (source
// `action`), so that a screen waiting for "settled" waits for it too. Reads
// as a bool.
class BusyFlag {
public:
    BusyFlag() = default;
    BusyFlag(const BusyFlag&) = delete;
    BusyFlag& operator=(const BusyFlag&) = delete;

    operator bool() const { return m_on; }
    // Sets the flag; returns whether it changed.
    bool set(bool on)
    {
        if (on == m_on)
            return false;
        m_on = on;
        if (!on) {
            m_hold.release();
        } else if (Settledness* probe = Settledness::current()) {
            m_hold = PendingHold(probe->count(SettleSource::action));
        }
        return true;
    }

private:
    bool m_on = false;
    PendingHold m_hold;
};

} // namespace zm::fw
