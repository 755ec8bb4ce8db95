// The PIN lock's stored configuration ("app_lock_config") and its pure rules:
// the PIN format, the lock delays and their labels, the salted key derivation
// (PBKDF2-HMAC-SHA-256, one 32-byte block) and its constant-time comparison,
// building a configuration from a new PIN, one PIN attempt with its miss
// counter and 30-second cooldown, and whether a stay in the background has
// outlasted the delay.
//
// Nothing here reads the clock or the database: the time comes in as an
// argument. The only outside source is the system's secure random generator
// for salts. The stored document holds the salt and the derived key, never
// the PIN; a document that holds a "pin" or "plaintextPin" key is refused.
#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace zm::settings {

inline const QString kAppLockCorruptMessage = QStringLiteral("应用安全锁配置格式损坏");
inline const QString kAppLockNotEnabledMessage = QStringLiteral("应用安全锁尚未启用");
inline const QString kAppLockUnlockedMessage = QStringLiteral("验证通过");
inline const QString kAppLockFiveMissesMessage = QStringLiteral("已连续输错 5 次，请等待 30 秒后再试");

inline constexpr int kPinIterations = 10000;
inline constexpr int kPinSaltBytes = 16;
inline constexpr int kPinHashBytes = 32;
inline constexpr int kPinMaxMisses = 5;
inline constexpr qint64 kPinCooldownMs = 30000;

// The lock delays the settings offer, in order: 0, 30, 60, 300 seconds.
const std::vector<int>& lockTimeoutChoices();

class AppLockConfig {
public:
    // The changeable fields of copyWith; an unset one keeps its value.
    struct Changes {
        std::optional<bool> biometricEnabled{};
        std::optional<qint64> cooldownUntilMs{};
        std::optional<int> failedAttempts{};
        std::optional<int> timeoutSeconds{};
        std::optional<qint64> updatedAtMs{};
    };

    // The disabled default: no lock.
    AppLockConfig() = default;
    AppLockConfig(bool enabled, int pinLength, QString saltHex, QString hashHex, int iterations, bool biometricEnabled,
                  int timeoutSeconds, int failedAttempts, qint64 cooldownUntilMs, qint64 updatedAtMs);

    // The stored text: the default for none or blank text, else the checked
    // document with both hex texts in lower case. Throws
    // Failure(corruptData, "应用安全锁配置格式损坏") for anything unreadable.
    static AppLockConfig parse(const std::optional<QString>& text);

    // The ten keys in their stored order, each of its JSON type.
    nlohmann::ordered_json toJson() const;
    QString encode() const;
    AppLockConfig copyWith(const Changes& changes) const;
    // Enabled with a usable PIN length, salt, hash, iteration count and delay.
    bool isConfigured() const;

    bool enabled() const { return m_enabled; }
    int pinLength() const { return m_pinLength; }
    const QString& saltHex() const { return m_saltHex; }
    const QString& hashHex() const { return m_hashHex; }
    int iterations() const { return m_iterations; }
    bool biometricEnabled() const { return m_biometricEnabled; }
    int timeoutSeconds() const { return m_timeoutSeconds; }
    int failedAttempts() const { return m_failedAttempts; }
    qint64 cooldownUntilMs() const { return m_cooldownUntilMs; }
    qint64 updatedAtMs() const { return m_updatedAtMs; }

    bool operator==(const AppLockConfig&) const = default;

private:
    bool m_enabled = false;
    int m_pinLength = 4;
    QString m_saltHex;
    QString m_hashHex;
    int m_iterations = kPinIterations;
    bool m_biometricEnabled = false;
    int m_timeoutSeconds = 0;
    int m_failedAttempts = 0;
    qint64 m_cooldownUntilMs = 0;
    qint64 m_updatedAtMs = 0;
};

// The outcome of one PIN attempt: accepted or not, the configuration to keep
// (counters brought up to date) and the text to show.
struct PinAttemptEvaluation {
    bool unlocked = false;
    AppLockConfig config;
    QString message;
};

// Throws Failure(validation) unless `pin` is 4 or 6 ASCII digits (or exactly
// `expectedLength` digits); "密码长度仅支持 4 位或 6 位" for an expected
// length other than 4 or 6.
void validatePinFormat(const QString& pin, std::optional<int> expectedLength = std::nullopt);
// Throws Failure(validation) for a delay other than 0, 30, 60 or 300.
void validateLockTimeoutSeconds(int seconds);
// "切入后台立即锁定", "30 秒后锁定", "1 分钟后锁定", "5 分钟后锁定", else
// the number followed by " 秒后锁定".
QString lockTimeoutLabel(int seconds);

// 16 bytes from the system's secure random generator.
QByteArray generatePinSaltBytes();
// Two lower-case hex digits per byte.
QString bytesToHex(const QByteArray& bytes);
// The bytes of trimmed hex text of either case ("" gives none); throws
// Failure(corruptData, "应用安全锁配置格式损坏") for an odd length or a
// character that is not a hex digit.
QByteArray hexToBytes(const QString& text);
// The 32-byte PBKDF2-HMAC-SHA-256 key of the PIN's UTF-8 bytes. Throws
// Failure(validation) for fewer than 10000 iterations or a salt under 16 bytes.
QByteArray derivePinHashBytes(int iterations, const QString& pin, const QByteArray& salt);
// Equal contents and lengths, compared without an early exit.
bool constantTimeEquals(const QByteArray& a, const QByteArray& b);

// A configured lock for `pin` with a fresh salt and 10000 iterations, the
// counters cleared. Throws the validation Failures of the PIN and the delay.
AppLockConfig createConfiguredAppLock(const QString& pin, int timeoutSeconds, bool biometricEnabled, qint64 nowMs);
// One attempt at `nowMs`: refused without looking at the PIN during a
// cooldown, else accepted (counters cleared) or counted as a miss (the fifth
// in a row starts a 30-second cooldown). Throws Failure(validation) for a
// lock that is not configured and for a PIN of the wrong format (no miss).
PinAttemptEvaluation evaluatePinAttempt(const QString& pin, const AppLockConfig& config, qint64 nowMs);
// Whether the background stay since `backgroundedAtMs` has reached the delay
// (always when the clock went back); false without a configured lock or a
// background time.
bool shouldLockAfterBackground(std::optional<qint64> backgroundedAtMs, const AppLockConfig& config, qint64 nowMs);

} // namespace zm::settings
