/*
 * Merges the stored lock configuration, the session's state and the user's key presses into one
 * mode, a digit buffer and a message, and tells the screen through `changed`. `inputsChanged` is
 * the central step: it re-reads the snapshots, picks the mode and re-arms the countdown, and it
 * runs for session changes and finished attempts too. Typed digits gather until the PIN is full;
 * then `submit` starts a coroutine on the session. `m_busy` stays set until that coroutine
 * returns, so no key changes the digits under a running check.
 */
#include "features/security/app_lock_gate_notifier.h"

#include "core/failure.h"
#include "features/security/app_lock_providers.h"

namespace zm::security {

namespace {

QString cooldownText(qint64 cooldownUntilMs, qint64 nowMs)
{
    // Rounds up, so a running cooldown never shows 0: 1 ms left gives 1, and 2500 ms gives 3499 /
    // 1000 = 3.
    const qint64 seconds = (cooldownUntilMs - nowMs + 999) / 1000;
    return QStringLiteral("密码连续错误次数过多，请等待 ") + QString::number(seconds) + QStringLiteral(" 秒后再试");
}

} // namespace

AppLockGateNotifier::AppLockGateNotifier(QObject* parent) : fw::ScreenViewModel(parent)
{
    // Single shot because `followCooldown` picks a new interval at each tick.
    m_cooldownTick.setSingleShot(true);
    connect(&m_cooldownTick, &QTimer::timeout, this, [this] {
        followCooldown();
        emit changed();
    });
}

bool AppLockGateNotifier::coolingDown() const
{
    // An end time kept from an earlier configuration counts only on the lock screen, so leaving
    // that mode also ends the countdown.
    return m_mode == AppLockGateMode::lockScreen && lockClockNow(container()) < m_cooldownUntilMs;
}

void AppLockGateNotifier::followCooldown()
{
    if (coolingDown()) {
        // The next whole second of the remaining time, so the text changes
        // when its rounded-up seconds do.
        const qint64 remaining = m_cooldownUntilMs - lockClockNow(container());
        // With 2500 ms left the tick comes after 500 ms, just as the text falls from 3 to 2. With
        // exactly 2000 ms left the remainder is 0, which would fire at once with the text
        // unchanged, so a full second is used.
        const qint64 toNextSecond = remaining % 1000 == 0 ? 1000 : remaining % 1000;
        m_cooldownShown = true;
        m_cooldownTick.start(int(toNextSecond));
        return;
    }
    m_cooldownTick.stop();
    // The flag makes this run once per cooldown that was seen running. Without it, each later call
    // would wipe the message of an ordinary wrong PIN. The session's own message is only marked
    // stale, as it belongs to the session's state.
    if (m_cooldownShown) {
        m_cooldownShown = false;
        m_localMessage.reset();
        m_sessionFeedbackStale = true;
    }
}

void AppLockGateNotifier::followInputs()
{
    inputs().follow(appLockConfigProvider);
    inputs().follow(biometricAvailabilityProvider);
}

AppLockSessionController* AppLockGateNotifier::session() const { return appLockSession(container()); }

void AppLockGateNotifier::inputsChanged()
{
    fw::ProviderContainer* c = container();
    // Connected once. Without a container there is no session yet, and the next call tries again.
    if (!m_sessionConnection) {
        if (AppLockSessionController* s = session())
            m_sessionConnection =
                connect(s, &AppLockSessionController::stateChanged, this, [this] { inputsChanged(); });
    }
    AppLockGateMode mode = AppLockGateMode::loading;
    if (c) {
        const fw::ProviderSnapshot s = c->snapshot(appLockConfigProvider, false);
        const fw::ProviderSnapshot db = c->snapshot(databaseProvider, false);
        // Tested before the configuration's error alone, since that branch would also match here
        // and raise the shield.
        if (s.status == fw::ProviderStatus::error && db.status == fw::ProviderStatus::error) {
            // The database itself could not be opened: no screen has ledger
            // data to show, and they all show the failure with "重试",
            // which the shield would put out of reach. The session stays
            // locked meanwhile, and a lock read after the retry decides.
            mode = AppLockGateMode::app;
        } else if (s.status == fw::ProviderStatus::error) {
            mode = AppLockGateMode::errorShield;
        } else if (s.hasValue) {
            const auto config = fw::detail::fromVariant<settings::AppLockConfig>(s.value);
            m_pinLength = config.pinLength();
            m_cooldownUntilMs = config.cooldownUntilMs();
            AppLockSessionController* lock = session();
            // An unconfigured lock shows the app whatever the session says; a configured one
            // without a session counts as locked.
            mode = config.isConfigured() && (!lock || lock->state().isLocked) ? AppLockGateMode::lockScreen
                                                                              : AppLockGateMode::app;
        }
    }
    // Digits half typed before an unlock by another route must not wait in the buffer for the next
    // lock.
    if (mode == AppLockGateMode::app)
        m_digits.clear();
    m_mode = mode;
    followCooldown();
    emit changed();
}

QString AppLockGateNotifier::message() const
{
    const qint64 now = lockClockNow(container());
    // Measured against the clock at each call, so the running cooldown outranks both stored
    // messages even if no tick has come yet.
    if (now < m_cooldownUntilMs)
        return QStringLiteral("已连续输错 5 次，请等待 ") + QString::number((m_cooldownUntilMs - now + 999) / 1000)
            + QStringLiteral(" 秒后再试");
    if (m_localMessage)
        return *m_localMessage;
    if (AppLockSessionController* lock = session(); lock && !m_sessionFeedbackStale)
        return lock->state().feedbackMessage.value_or(QString());
    return QString();
}

void AppLockGateNotifier::pressDigit(const QString& digit)
{
    // The range test admits ASCII digits only, so digits of other scripts are refused too.
    if (m_busy || m_mode != AppLockGateMode::lockScreen || digit.size() != 1 || digit[0] < u'0' || digit[0] > u'9')
        return;
    const qint64 now = lockClockNow(container());
    if (now < m_cooldownUntilMs) {
        m_digits.clear();
        m_localMessage = cooldownText(m_cooldownUntilMs, now);
        emit changed();
        return;
    }
    // The buffer can stay full when `submit` finds no session. A further digit would then push the
    // size past the PIN's length, and the equality test below would no longer match.
    if (m_digits.size() >= m_pinLength)
        return;
    m_digits.append(digit);
    m_localMessage.reset();
    // The last digit starts the check before the screen hears of it: the
    // derivation on the writer thread then runs while the dots are drawn.
    if (m_digits.size() == m_pinLength)
        submit();
    emit changed();
}

void AppLockGateNotifier::backspace()
{
    if (m_busy || m_digits.isEmpty())
        return;
    m_digits.chop(1);
    emit changed();
}

void AppLockGateNotifier::clear()
{
    if (m_busy || m_digits.isEmpty())
        return;
    m_digits.clear();
    emit changed();
}

void AppLockGateNotifier::submit()
{
    AppLockSessionController* lock = session();
    if (!lock)
        return;
    m_busy.set(true);
    // The coming attempt writes fresh feedback into the session, so it may be shown again.
    m_sessionFeedbackStale = false;
    const QString pin = m_digits;
    // The lambda captures nothing and takes all it needs as parameters: those are kept in the
    // coroutine's frame, while captures would die with the temporary lambda at the first
    // suspension.
    [](AppLockGateNotifier* self, QPointer<AppLockSessionController> lock, QString pin,
       fw::Liveness alive) -> QCoro::Task<> {
        std::optional<QString> message;
        try {
            auto attempt = lock->unlockWithPin(std::move(pin));
            const settings::PinAttemptEvaluation e = co_await std::move(attempt);
            if (!e.unlocked)
                message = e.message;
        } catch (const Failure& f) {
            message = f.message();
        }
        // The notifier may have been destroyed during the wait, so `self` is not touched before
        // this test; until here the outcome sits in a local.
        if (!alive)
            co_return;
        // Cleared after success and failure alike, so the next attempt starts from an empty
        // buffer. An accepted PIN leaves `message` empty, which also drops the old local one. Busy
        // is released before `inputsChanged`, whose `changed` then reports the final state.
        self->m_digits.clear();
        self->m_localMessage = message;
        self->m_busy.set(false);
        self->inputsChanged();
    }(this, lock, pin, m_action.liveness());
}

void AppLockGateNotifier::unlockWithBiometrics()
{
    AppLockSessionController* lock = session();
    if (m_busy || !lock)
        return;
    m_busy.set(true);
    m_localMessage.reset();
    emit changed();
    [](AppLockGateNotifier* self, QPointer<AppLockSessionController> lock, fw::Liveness alive) -> QCoro::Task<> {
        auto attempt = lock->unlockWithBiometrics();
        const settings::BiometricAuthResult result = co_await std::move(attempt);
        if (!alive)
            co_return;
        // After a refusal the digits typed so far stay, so the user can go on with the PIN.
        if (result.outcome == settings::BiometricAuthOutcome::authenticated)
            self->m_digits.clear();
        else
            self->m_localMessage = result.message;
        self->m_busy.set(false);
        self->inputsChanged();
    }(this, lock, m_action.liveness());
}

} // namespace zm::security
