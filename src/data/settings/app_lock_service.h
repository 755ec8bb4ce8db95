// AppLockService: the one reader and writer of the PIN lock's configuration
// ("app_lock_config", AppLockConfig). It checks PINs, storing misses and
// cooldowns, and switches the lock on, changes the PIN, changes the options
// and switches the lock off, the last four as journalled commands.
//
// No payload, journal result or log line holds a PIN or anything computed
// from one: the payloads carry only lengths and options, the results the
// stored document (salt and key). A PIN attempt reads, evaluates and writes
// back only a change in one write unit, so the key derivation runs on the
// database's writer thread and two attempts never start from one count.
// changePin and disableAppLock look their command id up before their PIN
// attempt, so a replay never counts as a miss; the attempt itself commits on
// its own, so a miss stays even when the command then fails.
#pragma once

#include "data/command/command.h"
#include "data/db/database.h"
#include "data/settings/biometric_authenticator.h"
#include "domain/settings/app_lock_rules.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace zm::settings {

inline const char* const kAppLockEnableCommand = "app-lock-enable-v1";
inline const char* const kAppLockChangePinCommand = "app-lock-change-pin-v1";
inline const char* const kAppLockOptionsCommand = "app-lock-options-v1";
inline const char* const kAppLockDisableCommand = "app-lock-disable-v1";
inline const QString kAppLockDisabledResult = QStringLiteral("disabled");
inline const QString kAppLockEnableFirstMessage = QStringLiteral("请先启用数字密码应用锁");
inline const QString kBiometricOffMessage = QStringLiteral("尚未开启生物识别解锁，请输入数字密码");

class AppLockService {
public:
    using OnError = std::function<void(std::exception_ptr)>;

    AppLockService(std::shared_ptr<db::AppDatabase> database,
                   std::shared_ptr<BiometricAuthenticator> authenticator = createBiometricAuthenticator())
        : m_db(std::move(database)), m_authenticator(std::move(authenticator))
    {}

    // The stored configuration (the default for no row). Fails with
    // corruptData "应用安全锁配置格式损坏" and storage errors.
    QCoro::Task<AppLockConfig> getConfig();
    // The stored configuration now and after every change of the preferences;
    // a document that does not parse goes to onError, and the watch goes on.
    std::unique_ptr<db::Subscription> watchConfig(std::function<void(AppLockConfig)> onResult, OnError onError);
    // The same over `database`, for a follower that must not wait for the
    // service (the start-up's lock gate subscribes before the screens).
    static std::unique_ptr<db::Subscription>
    watchConfigOf(db::AppDatabase& database, std::function<void(AppLockConfig)> onResult, OnError onError);

    // One attempt at the database clock's now; stores the counters when they
    // changed. Fails with the validation Failures of evaluatePinAttempt
    // (writing nothing) and storage errors.
    QCoro::Task<PinAttemptEvaluation> verifyPin(QString pin);
    // ("app-lock-enable-v1", length, false, 0): a fresh lock, delay 0,
    // biometrics off. Fails with the PIN's validation Failure before the
    // journal, and with the command's Failures.
    QCoro::Task<AppLockConfig> enableAppLock(QString commandId, QString pin);
    // ("app-lock-change-pin-v1", new length): a replay returns the stored
    // result at once; else the new PIN's format, then a real attempt with
    // the current PIN (authRequired with its message when refused), then a
    // fresh lock keeping the delay and biometrics.
    QCoro::Task<AppLockConfig> changePin(QString commandId, QString currentPin, QString newPin);
    // ("app-lock-options-v1", biometric or null, delay or null): the given
    // options replace the stored ones. Fails with the delay's validation
    // Failure before the journal, validation "请先启用数字密码应用锁" when
    // no lock is configured.
    QCoro::Task<AppLockConfig> updateLockOptions(QString commandId, std::optional<bool> biometricEnabled,
                                                 std::optional<int> timeoutSeconds);
    // ("app-lock-disable-v1"): a replay ends at once; else a real attempt
    // (authRequired when refused), then the default document is written.
    QCoro::Task<> disableAppLock(QString commandId, QString pin);
    // unavailable "尚未开启生物识别解锁，请输入数字密码" without asking the
    // system when biometrics are off; else the authenticator's answer, a
    // success clearing the stored counters.
    QCoro::Task<BiometricAuthResult> authenticateWithBiometrics();

    // ---- on a connection (tests, composing services) ----
    static AppLockConfig readConfig(db::Connection& c);
    static void writeConfig(db::Connection& c, const AppLockConfig& config);
    static Command enableCommand(QString pin);
    static Command changePinCommand(QString newPin);
    static Command optionsCommand(std::optional<bool> biometricEnabled, std::optional<int> timeoutSeconds);
    static Command disableCommand();

private:
    // The journalled result of `command` under `commandId`, none when new.
    // Fails with validation "提交标识无效" and conflict for another payload.
    QCoro::Task<std::optional<QString>> journalled(QString commandId, const Command& command);
    // verifyPin, failing with authRequired and the message when refused.
    QCoro::Task<> requireUnlockingPin(QString pin);

    std::shared_ptr<db::AppDatabase> m_db;
    std::shared_ptr<BiometricAuthenticator> m_authenticator;
};

} // namespace zm::settings
