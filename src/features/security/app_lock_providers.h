// The PIN lock's app-wide pieces: the biometric authenticator and its availability, the one AppLockService over the
// database, the stored configuration as a live value, the lock's clock and the session controller that answers "is the
// app locked now" for every path that acts without the user.
//
// appLockConfigProvider follows AppLockService::watchConfig: a document that does not parse arrives as the provider's
// error (the gate's error shield), the next readable one as a value, the watch staying open. The session errs on the
// side of locked: an unreadable configuration, one not known yet at start and a failed direct read all count as
// locked; only a loaded, unconfigured lock counts as unlocked. The session lives in memory only.
//
// The rules and the stored document are domain/settings/app_lock_rules.* (the PIN only ever as a salted
// PBKDF2-HMAC-SHA-256 key, core/sha256.h); AppLockService (data/settings/) is their one reader and writer. The session
// (one per container, security::appLockSession) is asked by ExternalInputs' gate, GlobalShortcuts (blocked while the
// configuration loads, fails or the app is locked; Ctrl+Q is a QML shortcut the gate lets through), the widget
// snapshot's lock check (appLockCheckProvider) and AppRoot, which hands it every lifecycle change (followLifecycle:
// paused, minimised or hidden is the background; leaving paused is the return even while the restored window is not
// yet active; inactive after resumed is ignored) and, after an unlock, follows the queued launch routes, evaluates the
// start-up quick record and makes a deferred widget push. The last digit posts the check before the gate redraws, so
// the derivation on the writer thread overlaps the frame of the dots. At start the configuration is watched over the
// database directly (AppLockService::watchConfigOf), so its query is queued before the screens' own, and the gate
// (app/qml/AppLockGate.qml, which says how it covers popups) builds its lock screen only once one is needed.
#pragma once

#include "data/settings/app_lock_service.h"
#include "features/framework/app_lifecycle.h"
#include "features/framework/provider_container.h"

#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zm::security {

using BiometricAuthenticatorPtr = std::shared_ptr<settings::BiometricAuthenticator>;
using AppLockServicePtr = std::shared_ptr<settings::AppLockService>;
// Milliseconds since the epoch.
using LockClock = std::function<qint64()>;

// createBiometricAuthenticator (a state: tests put their own in).
extern const fw::Provider<BiometricAuthenticatorPtr> biometricAuthenticatorProvider;
// The authenticator's checkAvailability.
extern const fw::Provider<settings::BiometricAvailability> biometricAvailabilityProvider;
// One AppLockService over the database and the authenticator.
extern const fw::Provider<AppLockServicePtr> appLockServiceProvider;
// The stored configuration, live; errors as described above.
extern const fw::Provider<settings::AppLockConfig> appLockConfigProvider;
// The lock's clock; none (the default) asks the database's clock when it is
// open, else the system's wall clock. Tests put a fixed clock in.
extern const fw::Provider<LockClock> appLockClockProvider;
// Now by appLockClockProvider of `container`.
qint64 lockClockNow(fw::ProviderContainer* container);

// The in-memory session of the lock.
struct AppLockSessionState {
    bool initializedColdStart = false;
    bool isLocked = false;
    bool biometricInFlight = false;
    std::optional<qint64> backgroundedAtMs;
    std::optional<QString> feedbackMessage;
    bool operator==(const AppLockSessionState&) const = default;
};

// A callback run (queued, once per unlock) each time the session unlocks;
// held by identity, so adding the same pointer twice holds it once.
using UnlockListener = std::shared_ptr<const std::function<void()>>;

class AppLockSessionController : public QObject {
    Q_OBJECT

public:
    // Follows appLockConfigProvider of `container` (started here).
    explicit AppLockSessionController(fw::ProviderContainer* container, QObject* parent = nullptr);
    ~AppLockSessionController() override;

    const AppLockSessionState& state() const { return m_state; }

    // Locked now? Locks the session when the background delay has passed.
    bool evaluateEffectiveLocked();
    // The same, reading the service when the configuration has not arrived;
    // any failure of that read answers true.
    QCoro::Task<bool> evaluateEffectiveLockedAsync();
    // The synchronous answer where there is one, else the asynchronous one.
    std::optional<bool> evaluateEffectiveLockedNow();
    QCoro::Task<bool> evaluateEffectiveLockedOrAsync();

    void onAppBackgrounded();
    void onAppResumed();
    // Follows the window's lifecycle: paused (minimised or hidden) calls
    // onAppBackgrounded; leaving paused calls onAppResumed, whether the
    // window comes back active or inactive (restored without the focus, as
    // a window manager may leave it): a window on screen again is back.
    // Inactive after resumed (another window in front) is ignored.
    void followLifecycle(fw::LifecycleState state);
    void lockNow();
    // A PIN attempt; the service's Failures pass on, the state unchanged.
    QCoro::Task<settings::PinAttemptEvaluation> unlockWithPin(QString pin);
    // A biometric attempt; an error of the authenticator leaves the session
    // locked with "生物识别暂不可用，请输入数字密码解锁".
    QCoro::Task<settings::BiometricAuthResult> unlockWithBiometrics();

    // Returns the function that removes the listener again.
    std::function<void()> addOnUnlockedListener(UnlockListener listener);

signals:
    void stateChanged();

private:
    enum class ConfigStatus { loading, error, loaded };
    ConfigStatus configStatus(settings::AppLockConfig* config = nullptr) const;
    void onConfigProvider();
    void applyConfigError();
    void applyConfigChange(const settings::AppLockConfig& config);
    void setState(AppLockSessionState next);
    void notifyUnlocked();
    qint64 now() const;

    QPointer<fw::ProviderContainer> m_container;
    quint64 m_listener = 0;
    AppLockSessionState m_state;
    fw::LifecycleState m_lifecycle = fw::LifecycleState::resumed;
    std::vector<UnlockListener> m_unlockListeners;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The one session of `container`, made on first use and kept by it.
AppLockSessionController* appLockSession(fw::ProviderContainer* container);

} // namespace zm::security
