/*
 * Builds the lock's providers and clock and runs the session that decides whether the app is
 * locked. The configuration flows from the database through `appLockConfigProvider` to the
 * session's listener; unlock attempts, lifecycle changes and lock checks work on the same
 * `m_state`. After construction each change builds a whole new state and hands it to `setState`,
 * which signals only real differences. The coroutines keep a copy of `m_alive`, because the
 * session can be destroyed while they wait, and look at it before they touch the state again.
 * Unlock listeners are called later from the event loop, not inside the change itself.
 */
#include "features/security/app_lock_providers.h"

#include "core/dropped.h"
#include "core/failure.h"
#include "features/framework/app_providers.h"
#include "features/framework/provider_streams.h"

#include <QDateTime>
#include <QTimer>

#include <utility>

namespace zm::security {

using settings::AppLockConfig;
using settings::BiometricAuthOutcome;
using settings::BiometricAuthResult;
using settings::PinAttemptEvaluation;

namespace {

const QString kBiometricBrokenMessage = QStringLiteral("生物识别暂不可用，请输入数字密码解锁");

QCoro::Task<settings::BiometricAvailability> checkBiometricAvailability(fw::Ref ref)
{
    BiometricAuthenticatorPtr authenticator = co_await ref.watch(biometricAuthenticatorProvider);
    // The provider may hold a null pointer; the one made here then serves this call only and is
    // not put back into the provider.
    if (!authenticator)
        authenticator = settings::createBiometricAuthenticator();
    settings::BiometricAvailability availability = co_await authenticator->checkAvailability();
    co_return availability;
}

QCoro::Task<AppLockServicePtr> makeAppLockService(fw::Ref ref)
{
    DatabasePtr database = co_await ref.watch(databaseProvider);
    BiometricAuthenticatorPtr authenticator = co_await ref.watch(biometricAuthenticatorProvider);
    // Keeps the service from being built around a null authenticator.
    if (!authenticator)
        authenticator = settings::createBiometricAuthenticator();
    auto service = std::make_shared<settings::AppLockService>(std::move(database), std::move(authenticator));
    co_return service;
}

// Over the database directly, not the service: the session asks for it
// before the screens load, so its query is the first one queued at start
// and the gate's loading panel gives way to the home as early as it can.
QCoro::Task<> watchAppLockConfig(fw::Ref ref)
{
    DatabasePtr database = co_await ref.watch(databaseProvider);
    fw::holdUntilDisposed(
        ref, settings::AppLockService::watchConfigOf(*database, fw::emitTo<AppLockConfig>(ref), fw::failTo(ref)));
}

} // namespace

const fw::Provider<BiometricAuthenticatorPtr> biometricAuthenticatorProvider =
    fw::lazyStateProvider<BiometricAuthenticatorPtr>(QStringLiteral("biometricAuthenticator"),
                                                     &settings::createBiometricAuthenticator);
const fw::Provider<settings::BiometricAvailability> biometricAvailabilityProvider =
    fw::futureProvider<settings::BiometricAvailability>(QStringLiteral("biometricAvailability"),
                                                        &checkBiometricAvailability);
const fw::Provider<AppLockServicePtr> appLockServiceProvider =
    fw::futureProvider<AppLockServicePtr>(QStringLiteral("appLockService"), &makeAppLockService);
const fw::Provider<AppLockConfig> appLockConfigProvider =
    fw::streamProvider<AppLockConfig>(QStringLiteral("appLockConfig"), &watchAppLockConfig);
// The default is an empty function, which `lockClockNow` tests for before it calls it.
const fw::Provider<LockClock> appLockClockProvider =
    fw::stateProvider<LockClock>(QStringLiteral("appLockClock"), LockClock());

// Tries the clock put into the provider, then an open database's clock, then the system's. The
// cooldown and the background delay both take their time from here, so they agree on what "now"
// is.
qint64 lockClockNow(fw::ProviderContainer* container)
{
    if (!container)
        return QDateTime::currentMSecsSinceEpoch();
    const fw::ProviderSnapshot clock = container->snapshot(appLockClockProvider, false);
    if (clock.hasValue) {
        if (const LockClock f = fw::detail::fromVariant<LockClock>(clock.value))
            return f();
    }
    // The database's snapshot is taken only when its provider already exists in the container, so
    // a question about the time can be answered before there is a database.
    if (container->exists(databaseProvider.id())) {
        const fw::ProviderSnapshot s = container->snapshot(databaseProvider, false);
        // A value that comes with an error message is passed over, and so is a database already
        // closed; both fall through to the system's clock.
        if (s.hasValue && s.errorMessage.isEmpty()) {
            if (const DatabasePtr database = fw::detail::fromVariant<DatabasePtr>(s.value);
                database && !database->isClosed())
                return database->clock();
        }
    }
    return QDateTime::currentMSecsSinceEpoch();
}

// ---- the session --------------------------------------------------------------------

AppLockSessionController::AppLockSessionController(fw::ProviderContainer* container, QObject* parent)
    : QObject(parent), m_container(container)
{
    // The state then stays at its defaults, which say unlocked, but `configStatus` reports an
    // error without a container, so `evaluateEffectiveLocked` still answers true.
    if (!container)
        return;
    // The listener is registered before the provider is started, so no arrival falls between the
    // two. A configuration already there is taken over below without a signal, as nobody can be
    // connected yet. While it is still loading the state keeps its defaults, and
    // `applyConfigChange` does the cold start later.
    m_listener = container->listen(appLockConfigProvider.def, [this] { onConfigProvider(); });
    container->snapshot(appLockConfigProvider, true);
    AppLockConfig config;
    switch (configStatus(&config)) {
    case ConfigStatus::error: m_state = {true, true, false, std::nullopt, std::nullopt}; break;
    case ConfigStatus::loading: break;
    case ConfigStatus::loaded: m_state = {true, config.isConfigured(), false, std::nullopt, std::nullopt}; break;
    }
}

AppLockSessionController::~AppLockSessionController()
{
    *m_alive = false;
    m_unlockListeners.clear();
    // The session is usually the container's child. When the container is destroyed first, Qt
    // clears the guarded pointer before it deletes the children, so nothing is called on a
    // half-destroyed container.
    if (m_container && m_listener)
        m_container->unlisten(m_listener);
}

// A missing container counts as an error, which callers treat as locked. The error is tested
// before the value, so a value held beside an error is not used. `config` is written only when the
// answer is `loaded`.
AppLockSessionController::ConfigStatus AppLockSessionController::configStatus(AppLockConfig* config) const
{
    if (!m_container)
        return ConfigStatus::error;
    const fw::ProviderSnapshot s = m_container->snapshot(appLockConfigProvider, false);
    if (s.status == fw::ProviderStatus::error)
        return ConfigStatus::error;
    if (!s.hasValue)
        return ConfigStatus::loading;
    if (config)
        *config = fw::detail::fromVariant<AppLockConfig>(s.value);
    return ConfigStatus::loaded;
}

// GCC 12 at -O3 reports the copies of a state whose feedback message is
// absent as "may be used uninitialized" (the optional's empty payload is
// never read); the session's state is copied and compared throughout.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
qint64 AppLockSessionController::now() const { return lockClockNow(m_container); }

void AppLockSessionController::setState(AppLockSessionState next)
{
    // Repeated events, such as the same configuration error twice, end here without a signal. The
    // new state is stored before the signal, so a slot that calls `state()` sees it.
    if (next == m_state)
        return;
    m_state = std::move(next);
    emit stateChanged();
}

void AppLockSessionController::onConfigProvider()
{
    AppLockConfig config;
    switch (configStatus(&config)) {
    case ConfigStatus::error: applyConfigError(); break;
    case ConfigStatus::loaded: applyConfigChange(config); break;
    // Nothing is known yet, so the last state stands.
    case ConfigStatus::loading: break;
    }
}

// Locks whatever the state was. A readable configuration afterwards does not undo this by itself:
// if a PIN is set, the session waits for an unlock. The background time is carried over, while a
// biometric check no longer counts as running.
void AppLockSessionController::applyConfigError()
{
    // Built whole rather than copied and reset: GCC's release build takes
    // the reset optional for an uninitialised one.
    const AppLockSessionState next{.initializedColdStart = true,
                                   .isLocked = true,
                                   .biometricInFlight = false,
                                   .backgroundedAtMs = m_state.backgroundedAtMs,
                                   .feedbackMessage = std::nullopt};
    setState(next);
}

// The first configuration decides whether the session starts locked. Later ones can only unlock
// it, when the lock was removed; setting a PIN in an unlocked session does not lock the user out
// at that moment.
void AppLockSessionController::applyConfigChange(const AppLockConfig& config)
{
    if (!m_state.initializedColdStart) {
        AppLockSessionState next = m_state;
        next.initializedColdStart = true;
        next.isLocked = config.isConfigured();
        // A wrong PIN entered before the first configuration arrived has already locked the
        // session and left its message, which is kept for the lock screen.
        if (!m_state.isLocked)
            next.feedbackMessage.reset();
        setState(next);
        return;
    }
    if (!config.isConfigured() && m_state.isLocked) {
        AppLockSessionState next = m_state;
        next.isLocked = false;
        next.backgroundedAtMs.reset();
        next.feedbackMessage.reset();
        setState(next);
        notifyUnlocked();
    }
}

// Not a pure question: it can lock the session and emit `stateChanged` before it answers.
bool AppLockSessionController::evaluateEffectiveLocked()
{
    AppLockConfig config;
    const ConfigStatus status = configStatus(&config);
    if (status == ConfigStatus::error) {
        // Skipped when the session is already locked after its cold start, so that a mere question
        // does not wipe the feedback message.
        if (!(m_state.isLocked && m_state.initializedColdStart))
            applyConfigError();
        return true;
    }
    // While the configuration loads the answer is true, but the state is left alone for the cold
    // start to decide.
    if (m_state.isLocked || status == ConfigStatus::loading)
        return true;
    if (!config.isConfigured())
        return false;
    // A background time still set means the return has not been handled yet, so a check made in
    // the background locks once the delay is over. Clearing the time keeps the same absence from
    // being counted again.
    if (m_state.backgroundedAtMs && settings::shouldLockAfterBackground(m_state.backgroundedAtMs, config, now())) {
        AppLockSessionState next = m_state;
        next.isLocked = true;
        next.backgroundedAtMs.reset();
        next.feedbackMessage.reset();
        setState(next);
        return true;
    }
    return false;
}

// Empty only when the session is not locked, there is no error, and either the cold start or the
// configuration is still to come. A fresh session that is still loading gives no answer here,
// where `evaluateEffectiveLocked` would say true.
std::optional<bool> AppLockSessionController::evaluateEffectiveLockedNow()
{
    const ConfigStatus status = configStatus();
    if (status == ConfigStatus::error || m_state.isLocked
        || (m_state.initializedColdStart && status == ConfigStatus::loaded))
        return evaluateEffectiveLocked();
    return std::nullopt;
}

QCoro::Task<bool> AppLockSessionController::evaluateEffectiveLockedOrAsync()
{
    if (const std::optional<bool> now = evaluateEffectiveLockedNow())
        co_return *now;
    const bool locked = co_await evaluateEffectiveLockedAsync();
    co_return locked;
}

// Answers from memory as the synchronous check does and goes to the service only when the
// configuration is still missing.
QCoro::Task<bool> AppLockSessionController::evaluateEffectiveLockedAsync()
{
    const ConfigStatus status = configStatus();
    if (status == ConfigStatus::error) {
        if (!(m_state.isLocked && m_state.initializedColdStart))
            applyConfigError();
        co_return true;
    }
    if (m_state.isLocked)
        co_return true;
    if (m_state.initializedColdStart && status == ConfigStatus::loaded)
        co_return evaluateEffectiveLocked();
    // Taken before the first suspension, since members cannot be reached once the session is gone.
    const std::shared_ptr<bool> alive = m_alive;
    QPointer<fw::ProviderContainer> container = m_container;
    try {
        if (!container)
            co_return true;
        AppLockServicePtr service = co_await container->read(appLockServiceProvider);
        const AppLockConfig config = co_await service->getConfig();
        if (!*alive)
            co_return true;
        // Answers without writing the state; the provider's own arrival brings the session up to
        // date.
        if (!config.isConfigured())
            co_return false;
        // A PIN is set and the cold start has not happened, so the session would start locked.
        if (!m_state.initializedColdStart)
            co_return true;
        if (m_state.backgroundedAtMs && settings::shouldLockAfterBackground(m_state.backgroundedAtMs, config, now())) {
            AppLockSessionState next = m_state;
            next.isLocked = true;
            next.backgroundedAtMs.reset();
            next.feedbackMessage.reset();
            setState(next);
            co_return true;
        }
        // Read again after the waits, because `lockNow` or a failed attempt may have locked the
        // session meanwhile.
        co_return m_state.isLocked;
    } catch (const Failure&) {
        // A lock whose configuration cannot be read counts as locked.
        co_return true;
    }
}

void AppLockSessionController::onAppBackgrounded()
{
    AppLockConfig config;
    const ConfigStatus status = configStatus(&config);
    if (status == ConfigStatus::error) {
        applyConfigError();
        return;
    }
    // While a biometric check runs, going to the background neither locks nor starts the delay.
    // Without a loaded, configured lock there is nothing to time.
    if (m_state.biometricInFlight || status != ConfigStatus::loaded || !config.isConfigured())
        return;
    // A timeout of 0 locks on the way out; one of 30 only notes the time, and the lock falls due
    // on return or at the next check.
    const bool immediate = config.timeoutSeconds() <= 0;
    AppLockSessionState next = m_state;
    next.isLocked = m_state.isLocked || immediate;
    // The first time is kept, so a repeated call does not restart the delay: paused at 1000 and
    // again at 5000, the absence still counts from 1000.
    if (!next.backgroundedAtMs)
        next.backgroundedAtMs = now();
    if (immediate)
        next.feedbackMessage.reset();
    setState(next);
}

void AppLockSessionController::onAppResumed()
{
    AppLockConfig config;
    const ConfigStatus status = configStatus(&config);
    if (status == ConfigStatus::error) {
        applyConfigError();
        return;
    }
    if (m_state.biometricInFlight)
        return;
    AppLockSessionState next = m_state;
    if (status == ConfigStatus::loaded && config.isConfigured()) {
        // Judged before the background time is cleared below, since the delay is measured from it.
        // A session that was already locked stays locked, however short the absence.
        const bool due = settings::shouldLockAfterBackground(m_state.backgroundedAtMs, config, now());
        next.isLocked = m_state.isLocked || due;
        if (due)
            next.feedbackMessage.reset();
    }
    next.backgroundedAtMs.reset();
    setState(next);
}

void AppLockSessionController::followLifecycle(fw::LifecycleState state)
{
    // The old state is swapped out first, and a repeat of the same state ends here. Going from
    // paused through inactive to resumed calls `onAppResumed` twice; unless a biometric check was
    // running, the second call finds the background time already cleared.
    const fw::LifecycleState previous = std::exchange(m_lifecycle, state);
    if (state == previous)
        return;
    if (state == fw::LifecycleState::paused)
        onAppBackgrounded();
    else if (state == fw::LifecycleState::resumed || previous == fw::LifecycleState::paused)
        onAppResumed();
}

void AppLockSessionController::lockNow()
{
    AppLockConfig config;
    const ConfigStatus status = configStatus(&config);
    if (status == ConfigStatus::error) {
        applyConfigError();
        return;
    }
    // Without a configured PIN there would be nothing to unlock with, so the request is ignored;
    // it is ignored while the configuration loads as well.
    if (status == ConfigStatus::loaded && config.isConfigured()) {
        AppLockSessionState next = m_state;
        next.isLocked = true;
        next.feedbackMessage.reset();
        setState(next);
    }
}

QCoro::Task<PinAttemptEvaluation> AppLockSessionController::unlockWithPin(QString pin)
{
    // Copies for the time after the waits, when the session or the container may be gone.
    const std::shared_ptr<bool> alive = m_alive;
    QPointer<fw::ProviderContainer> container = m_container;
    if (!container)
        throw Failure(FailureCode::storageUnavailable, QStringLiteral("操作未完成，请重试。"));
    AppLockServicePtr service = co_await container->read(appLockServiceProvider);
    PinAttemptEvaluation evaluation = co_await service->verifyPin(std::move(pin));
    // The caller still gets the verdict, but there is no session left to update.
    if (!*alive)
        co_return evaluation;
    if (evaluation.unlocked) {
        // Worked out before `setState` overwrites the old state. A right PIN in a session that was
        // already unlocked tells no listener.
        const bool notify = m_state.isLocked || !m_state.initializedColdStart;
        AppLockSessionState next = m_state;
        next.initializedColdStart = true;
        next.isLocked = false;
        next.backgroundedAtMs.reset();
        next.feedbackMessage.reset();
        setState(next);
        if (notify)
            notifyUnlocked();
    } else {
        // A wrong PIN locks even a session that was unlocked. The cold-start flag is left as it
        // is, so a configuration still on its way is handled as the first one.
        AppLockSessionState next = m_state;
        next.isLocked = true;
        next.feedbackMessage = evaluation.message;
        setState(next);
    }
    co_return evaluation;
}

QCoro::Task<BiometricAuthResult> AppLockSessionController::unlockWithBiometrics()
{
    const std::shared_ptr<bool> alive = m_alive;
    QPointer<fw::ProviderContainer> container = m_container;
    if (!container)
        co_return BiometricAuthResult{BiometricAuthOutcome::unavailable, kBiometricBrokenMessage};
    AppLockServicePtr service = co_await container->read(appLockServiceProvider);
    if (!*alive)
        co_return BiometricAuthResult{BiometricAuthOutcome::unavailable, kBiometricBrokenMessage};
    // Remembered before the check, which may take long enough for the state to change underneath.
    const bool wasLocked = m_state.isLocked || !m_state.initializedColdStart;
    {
        AppLockSessionState next = m_state;
        // Set for the length of the check, so that `onAppBackgrounded` and `onAppResumed` leave
        // the lock alone; each outcome below clears it again.
        next.biometricInFlight = true;
        next.feedbackMessage.reset();
        setState(next);
    }
    // Stays empty when the service throws, which sets a broken check apart from one that ran and
    // was refused.
    std::optional<BiometricAuthResult> result;
    try {
        result = co_await service->authenticateWithBiometrics();
    } catch (const Failure&) {
        // No result: reported as a broken biometric check below.
        countDropped(DropReason::outsideRefusal);
    }
    if (!*alive)
        co_return result.value_or(BiometricAuthResult{BiometricAuthOutcome::unavailable, kBiometricBrokenMessage});
    if (!result) {
        AppLockSessionState next = m_state;
        next.isLocked = true;
        next.biometricInFlight = false;
        next.feedbackMessage = kBiometricBrokenMessage;
        setState(next);
        co_return BiometricAuthResult{BiometricAuthOutcome::unavailable, kBiometricBrokenMessage};
    }
    if (result->outcome == BiometricAuthOutcome::authenticated) {
        // Looks at the state both before and after the wait: a session locked at either moment
        // counts as newly unlocked.
        const bool notify = wasLocked || m_state.isLocked || !m_state.initializedColdStart;
        // In the order of the fields: cold start done, not locked, no check running, no background
        // time, no message.
        setState({true, false, false, std::nullopt, std::nullopt});
        if (notify)
            notifyUnlocked();
    } else {
        AppLockSessionState next = m_state;
        // Any outcome but success locks, even if the session was open when the check began.
        next.isLocked = true;
        next.biometricInFlight = false;
        next.feedbackMessage = result->message;
        setState(next);
    }
    co_return *result;
}

std::function<void()> AppLockSessionController::addOnUnlockedListener(UnlockListener listener)
{
    // The caller can call what it gets back without a test, even for a null listener.
    if (!listener)
        return [] {};
    if (std::find(m_unlockListeners.begin(), m_unlockListeners.end(), listener) == m_unlockListeners.end())
        m_unlockListeners.push_back(listener);
    // Guarded, so the returned function may be called after the session is gone. It also holds the
    // listener itself, so the callback lives on until this function is released too.
    QPointer<AppLockSessionController> self = this;
    return [self, listener] {
        if (self)
            std::erase(self->m_unlockListeners, listener);
    };
}

void AppLockSessionController::notifyUnlocked()
{
    // Each runs as a task of its own after this step. A listener whose owner
    // let it go meanwhile (removed and released) is skipped: its callback
    // would reach a destroyed object.
    for (const UnlockListener& listener : m_unlockListeners) {
        // Held weakly, so a queued call does not keep the callback alive by itself. Since the
        // calls run later from the event loop, a listener may add or remove listeners without
        // disturbing this loop, and with `this` as context they are dropped if the session is
        // destroyed first.
        std::weak_ptr<const std::function<void()>> weak = listener;
        QTimer::singleShot(0, this, [weak] {
            // The strong pointer keeps the callback alive while it runs, even if it removes
            // itself.
            const UnlockListener held = weak.lock();
            if (!held)
                return;
            try {
                (*held)();
            } catch (const Failure&) {
                // A listener's failure never stops the others; the unlock stands.
                countDropped(DropReason::backgroundChore);
            }
        });
    }
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

AppLockSessionController* appLockSession(fw::ProviderContainer* container)
{
    if (!container)
        return nullptr;
    // The container's direct children serve as the register: the first call makes the session with
    // the container as its parent, later calls find that one, and it is deleted with the
    // container.
    auto* session = container->findChild<AppLockSessionController*>(QString(), Qt::FindDirectChildrenOnly);
    if (!session)
        session = new AppLockSessionController(container, container);
    return session;
}

} // namespace zm::security
