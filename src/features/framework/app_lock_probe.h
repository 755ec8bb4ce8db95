// What a screen outside the security area asks of the app lock: whether it
// is engaged now (with a change signal), and the same asked as the lock's
// session answers it (locking when the background delay has passed; the
// asynchronous form reads the lock's settings when they have not arrived).
// Feature areas do not include each other, so the application fills the
// probe of its container from the lock's session (src/app/app_setup.cpp);
// a probe that nobody filled answers unlocked.
#pragma once

#include <QCoro/QCoroTask>
#include <QObject>

#include <functional>

namespace zm::fw {

class ProviderContainer;

class AppLockProbe : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isLocked READ isLocked NOTIFY lockedChanged)

public:
    // What the application answers with; each may be empty.
    struct Source {
        std::function<bool()> isLocked;
        std::function<bool()> evaluateEffectiveLocked;
        std::function<QCoro::Task<bool>()> evaluateEffectiveLockedOrAsync;
    };

    explicit AppLockProbe(QObject* parent = nullptr);

    // Replaces the source; announces a change of `isLocked`.
    void setSource(Source source);
    // The application calls it whenever the lock's state changed.
    void sourceChanged();

    // The lock's state as last known; false without a source.
    bool isLocked() const;
    // Locked now, as the session decides it; false without a source.
    bool evaluateEffectiveLocked() const;
    // The same, waiting for the lock's settings where needed; false without
    // a source. Never fails (the session answers locked on a failed read).
    QCoro::Task<bool> evaluateEffectiveLockedOrAsync() const;

signals:
    void lockedChanged();

private:
    Source m_source;
    bool m_lastLocked = false;
};

// The probe of `container`, made on first use and kept by it; null for a
// null container.
AppLockProbe* appLockProbe(ProviderContainer* container);

} // namespace zm::fw
