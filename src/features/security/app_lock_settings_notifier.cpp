/*
 * Copies the stored lock configuration into plain members for the page and turns the page's
 * actions into service calls. inputsChanged() fills those members from the followed provider. The
 * four writing actions build a command id and a coroutine body, then go through write(), which
 * refuses while m_action is busy, and runWrite(), which awaits the body and reports how it ended.
 * lockNow() stays off that path and talks to the session controller directly.
 */
#include "features/security/app_lock_settings_notifier.h"

#include "core/failure.h"
#include "core/json_text.h"
#include "features/security/app_lock_providers.h"

#include <QDateTime>

namespace zm::security {

// busy() has no signal of its own: it is notified by changed(), so m_action's callback must emit
// that for bindings on busy to refresh when a write starts or ends.
AppLockSettingsNotifier::AppLockSettingsNotifier(QObject* parent)
    : fw::ScreenViewModel(parent), m_action([this] { emit changed(); })
{}

void AppLockSettingsNotifier::followInputs() { inputs().follow(appLockConfigProvider); }

void AppLockSettingsNotifier::inputsChanged()
{
    fw::ProviderContainer* c = container();
    if (!c)
        return;
    // An error status is tested before hasValue, so an error hides a value the snapshot may still
    // carry. The configuration members then keep their last values while loaded turns false. With
    // neither error nor value nothing is overwritten.
    const fw::ProviderSnapshot s = c->snapshot(appLockConfigProvider, false);
    if (s.status == fw::ProviderStatus::error) {
        m_loaded = false;
        m_errorText = s.errorMessage.isEmpty() ? QStringLiteral("操作未完成，请重试。") : s.errorMessage;
    } else if (s.hasValue) {
        const auto config = fw::detail::fromVariant<settings::AppLockConfig>(s.value);
        m_loaded = true;
        m_errorText.clear();
        m_configured = config.isConfigured();
        m_pinLength = config.pinLength();
        m_timeoutSeconds = config.timeoutSeconds();
        m_updatedAtMs = config.updatedAtMs();
    }
    emit changed();
}

QString AppLockSettingsNotifier::timeoutLabel() const { return settings::lockTimeoutLabel(m_timeoutSeconds); }

QList<int> AppLockSettingsNotifier::timeoutChoices() const
{
    const std::vector<int>& choices = settings::lockTimeoutChoices();
    return QList<int>(choices.begin(), choices.end());
}

QString AppLockSettingsNotifier::labelOf(int seconds) const { return settings::lockTimeoutLabel(seconds); }

// validatePinFormat() reports a bad PIN by throwing; the Failure is turned into its message here
// so that QML gets a plain string.
QString AppLockSettingsNotifier::pinFormatError(const QString& pin, int length) const
{
    try {
        settings::validatePinFormat(pin, length);
        return QString();
    } catch (const Failure& f) {
        return f.message();
    }
}

// Millisecond clock scaled to microseconds: 1700000000123 ms gives 1700000000123000, so two calls
// within one millisecond return the same number.
qint64 AppLockSettingsNotifier::nowMicros() { return QDateTime::currentMSecsSinceEpoch() * 1000; }

void AppLockSettingsNotifier::write(std::function<QCoro::Task<>()> body, QString success, Finished finished)
{
    if (m_action.busy())
        return;
    runWrite(std::move(body), std::move(success), std::move(finished));
}

// The parameters are taken by value because they must live in the coroutine frame: write() returns
// at the first suspension, and references to its arguments would dangle.
QCoro::Task<> AppLockSettingsNotifier::runWrite(std::function<QCoro::Task<>()> body, QString success, Finished finished)
{
    const fw::Liveness alive = m_action.liveness();
    // `finished` is copied into the handler, not moved, since the success path below still needs
    // it.
    fw::AsyncAction::FailureHandler failed = [this, alive, finished](std::exception_ptr) {
        if (!alive)
            return;
        if (finished)
            finished(false, m_action.errorMessage());
        else
            emit notice(m_action.errorMessage());
    };
    const bool ok = co_await m_action.run(std::move(body), std::move(failed));
    // The notifier may be destroyed during the await, so `alive` is tested before any member or
    // signal is touched. A failure is left to `failed`.
    if (!ok || !alive)
        co_return;
    if (finished)
        finished(true, QString());
    if (!success.isEmpty())
        emit notice(success);
}

void AppLockSettingsNotifier::enable(const QString& pin)
{
    // The payload holds the PIN's length, not its digits: a four-digit PIN gives ["enable", 4,
    // time]. The time sets a later attempt apart from this one.
    const QString id = m_ids.forPayload(Json::array({"enable", pin.size(), nowMicros()}));
    QPointer<fw::ProviderContainer> c = container();
    // The body can suspend, so it holds its own copy of the PIN, and the container through a
    // QPointer that reads null once the container is destroyed.
    write(
        [this, c, id, pin]() -> QCoro::Task<> {
            if (!c)
                co_return;
            AppLockServicePtr service = co_await m_action.step(c->read(appLockServiceProvider));
            co_await m_action.step(service->enableAppLock(id, pin));
        },
        QStringLiteral("已启用应用安全锁"));
}

void AppLockSettingsNotifier::disable(const QString& pin)
{
    const QString id = m_ids.forPayload(Json::array({"disable", nowMicros()}));
    QPointer<fw::ProviderContainer> c = container();
    write(
        [this, c, id, pin]() -> QCoro::Task<> {
            if (!c)
                co_return;
            AppLockServicePtr service = co_await m_action.step(c->read(appLockServiceProvider));
            co_await m_action.step(service->disableAppLock(id, pin));
        },
        QStringLiteral("已关闭应用安全锁"));
}

void AppLockSettingsNotifier::changePin(const QString& currentPin, const QString& newPin)
{
    const QString id = m_ids.forPayload(Json::array({"change-pin", newPin.size(), nowMicros()}));
    QPointer<fw::ProviderContainer> c = container();
    write(
        [this, c, id, currentPin, newPin]() -> QCoro::Task<> {
            if (!c)
                co_return;
            AppLockServicePtr service = co_await m_action.step(c->read(appLockServiceProvider));
            co_await m_action.step(service->changePin(id, currentPin, newPin));
        },
        QStringLiteral("密码已修改"),
        [this](bool changed, const QString& message) { emit changePinFinished(changed, message); });
}

void AppLockSettingsNotifier::chooseTimeout(int seconds)
{
    if (m_action.busy() || !m_configured || seconds == m_timeoutSeconds)
        return;
    // The configuration's update stamp takes the place of the clock here: choosing 60 twice
    // against the same stored configuration yields the same payload, and a changed stamp yields
    // another.
    const QString id = m_ids.forPayload(Json::array({"timeout", seconds, m_updatedAtMs}));
    QPointer<fw::ProviderContainer> c = container();
    write(
        [this, c, id, seconds]() -> QCoro::Task<> {
            if (!c)
                co_return;
            AppLockServicePtr service = co_await m_action.step(c->read(appLockServiceProvider));
            co_await m_action.step(service->updateLockOptions(id, std::nullopt, seconds));
        },
        QString());
}

void AppLockSettingsNotifier::lockNow()
{
    if (m_action.busy() || !m_configured)
        return;
    if (AppLockSessionController* session = appLockSession(container()))
        session->lockNow();
    emit notice(QStringLiteral("应用已锁定"));
}

} // namespace zm::security
