/*
 * Builds each change of the lock as a command, a JSON payload plus an action run on a connection,
 * and offers coroutines that submit these commands and turn their text result into a
 * configuration. The enabling, PIN and options actions return the encoded document they have just
 * stored, so a first run and a replay are parsed the same way. Where a current PIN is required,
 * the order is journal lookup, PIN attempt, command. Actions read the stored document again inside
 * their own write, since it may have changed after an earlier step.
 */
#include "data/settings/app_lock_service.h"

#include "core/carried_error.h"
#include "data/db/awaited_error.h"
#include "core/failure.h"
#include "data/db/preferences.h"

namespace zm::settings {

namespace {

using db::Connection;

// An absent option becomes a JSON null, so the payload keeps its positions and "not given" stays
// distinct from false or 0: no biometric choice with a delay of 30 gives [name, null, 30].
Json nullable(const std::optional<bool>& value) { return value ? Json(*value) : Json(); }
Json nullable(const std::optional<int>& value) { return value ? Json(*value) : Json(); }

} // namespace

AppLockConfig AppLockService::readConfig(Connection& c)
{
    return AppLockConfig::parse(db::readPreference(c, db::prefs::appLockConfig));
}

void AppLockService::writeConfig(Connection& c, const AppLockConfig& config)
{
    db::writePreference(c, db::prefs::appLockConfig, config.encode());
}

Command AppLockService::enableCommand(QString pin)
{
    // Built before the PIN is moved into the action, because the length must be read while the
    // string still holds it. A PIN of 6 characters gives ["app-lock-enable-v1", 6, false, 0].
    Json payload = Json::array({kAppLockEnableCommand, pin.size(), false, 0});
    auto action = [pin = std::move(pin)](Connection& c, qint64 nowMs) {
        // The delay comes before the biometric flag here, the reverse of their order in the
        // payload.
        const AppLockConfig config = createConfiguredAppLock(pin, 0, false, nowMs);
        writeConfig(c, config);
        return config.encode();
    };
    return Command{std::move(payload), std::move(action)};
}

Command AppLockService::changePinCommand(QString newPin)
{
    Json payload = Json::array({kAppLockChangePinCommand, newPin.size()});
    auto action = [pin = std::move(newPin)](Connection& c, qint64 nowMs) {
        // Read inside the write, so the delay and biometric choice carried over are the current
        // ones. The lock may have been switched off after changePin checked the current PIN, hence
        // the test that follows.
        const AppLockConfig stored = readConfig(c);
        if (!stored.isConfigured())
            throw Failure(FailureCode::validation, kAppLockNotEnabledMessage);
        const AppLockConfig config =
            createConfiguredAppLock(pin, stored.timeoutSeconds(), stored.biometricEnabled(), nowMs);
        writeConfig(c, config);
        return config.encode();
    };
    return Command{std::move(payload), std::move(action)};
}

Command AppLockService::optionsCommand(std::optional<bool> biometricEnabled, std::optional<int> timeoutSeconds)
{
    Json payload = Json::array({kAppLockOptionsCommand, nullable(biometricEnabled), nullable(timeoutSeconds)});
    auto action = [biometricEnabled, timeoutSeconds](Connection& c, qint64 nowMs) {
        const AppLockConfig stored = readConfig(c);
        if (!stored.isConfigured())
            throw Failure(FailureCode::validation, kAppLockEnableFirstMessage);
        // An absent option leaves the stored value alone; with both absent only the update time is
        // replaced.
        const AppLockConfig config = stored.copyWith(
            {.biometricEnabled = biometricEnabled, .timeoutSeconds = timeoutSeconds, .updatedAtMs = nowMs});
        writeConfig(c, config);
        return config.encode();
    };
    return Command{std::move(payload), std::move(action)};
}

Command AppLockService::disableCommand()
{
    Json payload = Json::array({kAppLockDisableCommand});
    // Needs neither the clock nor the stored document, so running it on a lock that is already off
    // writes the same default again. The result is a fixed word, not a document, and must not be
    // passed to AppLockConfig::parse.
    auto action = [](Connection& c, qint64) {
        writeConfig(c, AppLockConfig());
        return kAppLockDisabledResult;
    };
    return Command{std::move(payload), std::move(action)};
}

QCoro::Task<AppLockConfig> AppLockService::getConfig()
{
    auto body = [](Connection& c) { return readConfig(c); };
    AppLockConfig config = co_await m_db->read(std::move(body));
    co_return config;
}

std::unique_ptr<db::Subscription> AppLockService::watchConfig(std::function<void(AppLockConfig)> onResult,
                                                              OnError onError)
{
    return watchConfigOf(*m_db, std::move(onResult), std::move(onError));
}

std::unique_ptr<db::Subscription>
AppLockService::watchConfigOf(db::AppDatabase& database, std::function<void(AppLockConfig)> onResult, OnError onError)
{
    // The text is watched and parsed here, so that a document that does not
    // parse is one error event and the watch keeps running.
    return database.watch([](Connection& c) { return db::readPreference(c, db::prefs::appLockConfig); },
                          [onResult = std::move(onResult), onError](std::optional<QString> text) {
                              // Only the parse runs under errorThrownBy. onResult is called
                              // outside it, so an exception from the receiver is not reported as a
                              // damaged document.
                              AppLockConfig config;
                              if (const std::exception_ptr error =
                                      errorThrownBy([&] { config = AppLockConfig::parse(text); })) {
                                  if (onError)
                                      onError(error);
                                  return;
                              }
                              onResult(config);
                          },
                          onError);
}

QCoro::Task<PinAttemptEvaluation> AppLockService::verifyPin(QString pin)
{
    // The clock is read when the attempt is made, before the write is handed over, so time spent
    // waiting for the writer does not count towards the end of a cooldown.
    auto body = [pin = std::move(pin), nowMs = m_db->clock()](Connection& c) {
        const AppLockConfig stored = readConfig(c);
        PinAttemptEvaluation evaluation = evaluatePinAttempt(pin, stored, nowMs);
        // An attempt that leaves the document equal to the stored one causes no write. If
        // evaluatePinAttempt throws, this line is not reached and the counters stay as they were.
        if (evaluation.config != stored)
            writeConfig(c, evaluation.config);
        return evaluation;
    };
    PinAttemptEvaluation evaluation = co_await m_db->write(std::move(body));
    co_return evaluation;
}

QCoro::Task<AppLockConfig> AppLockService::enableAppLock(QString commandId, QString pin)
{
    validatePinFormat(pin);
    Command command = enableCommand(std::move(pin));
    const QString stored = co_await awaitCommand(m_db, std::move(commandId), std::move(command));
    // On a replay this is the document as the first run stored it, which later changes may have
    // replaced; getConfig gives the current one.
    AppLockConfig config = AppLockConfig::parse(stored);
    co_return config;
}

// `command` is held by reference across the await, so the caller must keep it alive until this
// task ends; both callers keep it as a local of their own coroutine.
QCoro::Task<std::optional<QString>> AppLockService::journalled(QString commandId, const Command& command)
{
    const CommandKey key = CommandKey::of(commandId, command.payload);
    auto body = [key](Connection& c) { return journalledResult(c, key); };
    std::optional<QString> result = co_await m_db->read(std::move(body));
    co_return result;
}

QCoro::Task<> AppLockService::requireUnlockingPin(QString pin)
{
    const PinAttemptEvaluation evaluation = co_await verifyPin(std::move(pin));
    if (!evaluation.unlocked)
        throw Failure(FailureCode::authRequired, evaluation.message);
}

QCoro::Task<AppLockConfig> AppLockService::changePin(QString commandId, QString currentPin, QString newPin)
{
    // Built first because the journal lookup needs the payload. newPin is copied, not moved, since
    // its format is checked further down.
    Command command = changePinCommand(newPin);
    if (const std::optional<QString> replay = co_await journalled(commandId, command)) {
        AppLockConfig config = AppLockConfig::parse(*replay);
        co_return config;
    }
    // Checked before the current PIN is tried, so a malformed new PIN does not use up an attempt.
    validatePinFormat(newPin);
    co_await requireUnlockingPin(std::move(currentPin));
    const QString stored = co_await awaitCommand(m_db, std::move(commandId), std::move(command));
    AppLockConfig config = AppLockConfig::parse(stored);
    co_return config;
}

QCoro::Task<AppLockConfig> AppLockService::updateLockOptions(QString commandId, std::optional<bool> biometricEnabled,
                                                             std::optional<int> timeoutSeconds)
{
    if (timeoutSeconds)
        validateLockTimeoutSeconds(*timeoutSeconds);
    Command command = optionsCommand(biometricEnabled, timeoutSeconds);
    const QString stored = co_await awaitCommand(m_db, std::move(commandId), std::move(command));
    AppLockConfig config = AppLockConfig::parse(stored);
    co_return config;
}

QCoro::Task<> AppLockService::disableAppLock(QString commandId, QString pin)
{
    Command command = disableCommand();
    // The payload is the same for every switch-off, so only the command id tells two of them
    // apart. A later switch-off needs a new id; a used one ends here with no PIN attempt and no
    // write.
    if (co_await journalled(commandId, command))
        co_return;
    co_await requireUnlockingPin(std::move(pin));
    co_await awaitCommand(m_db, std::move(commandId), std::move(command));
}

QCoro::Task<BiometricAuthResult> AppLockService::authenticateWithBiometrics()
{
    const AppLockConfig config = co_await getConfig();
    if (!config.isConfigured() || !config.biometricEnabled())
        co_return BiometricAuthResult{BiometricAuthOutcome::unavailable, kBiometricOffMessage};
    BiometricAuthResult result = co_await m_authenticator->authenticate();
    if (result.outcome == BiometricAuthOutcome::authenticated) {
        auto body = [](Connection& c) {
            // Read again because the prompt may have been open for a while and the lock changed
            // meanwhile. Without the isConfigured test, a lock switched off in between would be
            // written to.
            const AppLockConfig stored = readConfig(c);
            if (stored.isConfigured() && (stored.failedAttempts() > 0 || stored.cooldownUntilMs() > 0))
                writeConfig(c, stored.copyWith({.cooldownUntilMs = 0, .failedAttempts = 0}));
        };
        co_await m_db->write(std::move(body));
    }
    co_return result;
}

} // namespace zm::settings
