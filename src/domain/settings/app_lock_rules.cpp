/*
 * Turns a PIN into a stored lock configuration, reads that configuration back from JSON, judges
 * PIN attempts against it and decides when the app must lock again. Configurations come from
 * createConfiguredAppLock or parse, and encode writes the text that parse reads. Nothing is saved
 * here and no state is kept: evaluatePinAttempt hands back a configuration with new miss counters,
 * which the caller has to keep for the count to continue. Damaged stored text fails with
 * corruptData, while bad input from the user fails with validation.
 */
#include "domain/settings/app_lock_rules.h"

#include "core/failure.h"
#include "core/json_text.h"
#include "core/sha256.h"

#include <QRandomGenerator>

#include <algorithm>

namespace zm::settings {

namespace {

// Being noreturn, it lets callers go on using a pointer or value after the check without an else
// branch.
[[noreturn]] void corrupt() { throw Failure(FailureCode::corruptData, kAppLockCorruptMessage); }

// Compares with '0' to '9' rather than using QChar::isDigit, which also accepts digits of other
// scripts; those would give different UTF-8 bytes and so a different hash.
bool isAsciiDigits(const QString& text)
{
    if (text.isEmpty())
        return false;
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// A present member, or none when the key is missing.
const Json* member(const Json& obj, const char* key)
{
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}

// The fallback covers a missing key only. A key that is present with null or another type is
// corrupt.
bool boolMember(const Json& obj, const char* key, bool fallback)
{
    const Json* v = member(obj, key);
    if (!v)
        return fallback;
    if (!v->is_boolean())
        corrupt();
    return v->get<bool>();
}

// An integer member (JSON integers only, never 1.0 or "1").
qint64 intMember(const Json& obj, const char* key, std::optional<qint64> fallback)
{
    const Json* v = member(obj, key);
    if (!v) {
        if (!fallback)
            corrupt();
        return *fallback;
    }
    if (v->is_number_integer())
        return v->get<qint64>();
    if (v->is_number_unsigned() && v->get<quint64>() <= quint64(std::numeric_limits<qint64>::max()))
        return qint64(v->get<quint64>());
    corrupt();
}

// Has no fallback, so a missing key is as corrupt as one of the wrong type.
QString stringMember(const Json& obj, const char* key)
{
    const Json* v = member(obj, key);
    if (!v || !v->is_string())
        corrupt();
    return jsontext::stringOf(*v);
}

// Takes qint64 so that a stored number is checked at full width before parse narrows it to int.
bool isTimeoutChoice(qint64 seconds)
{
    const auto& choices = lockTimeoutChoices();
    return std::find(choices.begin(), choices.end(), seconds) != choices.end();
}

int hexDigit(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

} // namespace

// The validation message and the labels below spell out these same values, so a change here needs
// both of them changed too.
const std::vector<int>& lockTimeoutChoices()
{
    static const std::vector<int> choices{0, 30, 60, 300};
    return choices;
}

AppLockConfig::AppLockConfig(bool enabled, int pinLength, QString saltHex, QString hashHex, int iterations,
                             bool biometricEnabled, int timeoutSeconds, int failedAttempts, qint64 cooldownUntilMs,
                             qint64 updatedAtMs)
    : m_enabled(enabled), m_pinLength(pinLength), m_saltHex(std::move(saltHex)), m_hashHex(std::move(hashHex)),
      m_iterations(iterations), m_biometricEnabled(biometricEnabled), m_timeoutSeconds(timeoutSeconds),
      m_failedAttempts(failedAttempts), m_cooldownUntilMs(cooldownUntilMs), m_updatedAtMs(updatedAtMs)
{}

// Blank text means no lock was set up and gives the default configuration; anything else must be a
// JSON object with a boolean "enabled".
AppLockConfig AppLockConfig::parse(const std::optional<QString>& text)
{
    if (jsontext::isBlank(text))
        return AppLockConfig();
    const std::optional<Json> decoded = jsontext::tryParse(*text);
    if (!decoded || !decoded->is_object())
        corrupt();
    const Json& obj = *decoded;
    // Checked before "enabled", so a text carrying a plain PIN is refused even when the lock is
    // off.
    if (obj.contains("pin") || obj.contains("plaintextPin"))
        corrupt();
    const Json* enabled = member(obj, "enabled");
    if (!enabled || !enabled->is_boolean())
        corrupt();
    // A disabled lock drops all its other members, so damage in them doesn't matter.
    if (!enabled->get<bool>())
        return AppLockConfig();

    // Length, salt, hash and iterations are required, since no PIN can be checked without them.
    // The later members fall back to false or 0 when missing.
    const qint64 pinLength = intMember(obj, "pinLength", std::nullopt);
    if (pinLength != 4 && pinLength != 6)
        corrupt();
    const QString saltHex = stringMember(obj, "saltHex");
    const QString hashHex = stringMember(obj, "hashHex");
    const qint64 iterations = intMember(obj, "iterations", std::nullopt);
    // The upper bound keeps the cast to int below from changing the value.
    if (iterations < kPinIterations || iterations > std::numeric_limits<int>::max())
        corrupt();
    const bool biometric = boolMember(obj, "biometricEnabled", false);
    const qint64 timeout = intMember(obj, "timeoutSeconds", 0);
    if (!isTimeoutChoice(timeout))
        corrupt();
    const qint64 failed = intMember(obj, "failedAttempts", 0);
    if (failed < 0 || failed > std::numeric_limits<int>::max())
        corrupt();
    const qint64 cooldown = intMember(obj, "cooldownUntilMs", 0);
    if (cooldown < 0)
        corrupt();
    const qint64 updated = intMember(obj, "updatedAtMs", 0);
    // hexToBytes itself refuses odd lengths and non-hex characters. The salt may be longer than
    // the minimum, but the hash must have the exact length.
    if (hexToBytes(saltHex).size() < kPinSaltBytes || hexToBytes(hashHex).size() != kPinHashBytes)
        corrupt();
    // Trimming matters because isConfigured counts characters, while hexToBytes ignores outer
    // blanks.
    return AppLockConfig(true, int(pinLength), saltHex.trimmed().toLower(), hashHex.trimmed().toLower(),
                         int(iterations), biometric, int(timeout), int(failed), cooldown, updated);
}

// The keys must stay the same as those parse reads.
Json AppLockConfig::toJson() const
{
    Json out = Json::object();
    out["enabled"] = m_enabled;
    out["pinLength"] = m_pinLength;
    out["saltHex"] = jsontext::toStd(m_saltHex);
    out["hashHex"] = jsontext::toStd(m_hashHex);
    out["iterations"] = m_iterations;
    out["biometricEnabled"] = m_biometricEnabled;
    out["timeoutSeconds"] = m_timeoutSeconds;
    out["failedAttempts"] = m_failedAttempts;
    out["cooldownUntilMs"] = m_cooldownUntilMs;
    out["updatedAtMs"] = m_updatedAtMs;
    return out;
}

QString AppLockConfig::encode() const { return jsontext::dump(toJson()); }

// Only the members set in `changes` are replaced; PIN length, salt, hash and iterations can't be
// changed this way.
AppLockConfig AppLockConfig::copyWith(const Changes& changes) const
{
    AppLockConfig out = *this;
    if (changes.biometricEnabled)
        out.m_biometricEnabled = *changes.biometricEnabled;
    if (changes.cooldownUntilMs)
        out.m_cooldownUntilMs = *changes.cooldownUntilMs;
    if (changes.failedAttempts)
        out.m_failedAttempts = *changes.failedAttempts;
    if (changes.timeoutSeconds)
        out.m_timeoutSeconds = *changes.timeoutSeconds;
    if (changes.updatedAtMs)
        out.m_updatedAtMs = *changes.updatedAtMs;
    return out;
}

// Sizes are in hex characters, two per byte. The hex digits themselves aren't checked here.
bool AppLockConfig::isConfigured() const
{
    return m_enabled && (m_pinLength == 4 || m_pinLength == 6) && m_saltHex.size() >= 2 * kPinSaltBytes
        && m_hashHex.size() == 2 * kPinHashBytes && m_iterations >= kPinIterations && isTimeoutChoice(m_timeoutSeconds);
}

// Without an expected length both 4 and 6 digits pass; with one, only that length does.
void validatePinFormat(const QString& pin, std::optional<int> expectedLength)
{
    if (expectedLength && *expectedLength != 4 && *expectedLength != 6)
        throw Failure(FailureCode::validation, QStringLiteral("密码长度仅支持 4 位或 6 位"));
    const bool lengthOk = expectedLength ? pin.size() == *expectedLength : (pin.size() == 4 || pin.size() == 6);
    if (lengthOk && isAsciiDigits(pin))
        return;
    const QString lengths =
        expectedLength ? QString::number(*expectedLength) + QStringLiteral(" 位") : QStringLiteral("4 位或 6 位");
    throw Failure(FailureCode::validation, QStringLiteral("请输入 ") + lengths + QStringLiteral("纯数字密码"));
}

void validateLockTimeoutSeconds(int seconds)
{
    if (!isTimeoutChoice(seconds))
        throw Failure(FailureCode::validation, QStringLiteral("锁定延迟仅支持立即、30秒、1分钟或5分钟"));
}

QString lockTimeoutLabel(int seconds)
{
    switch (seconds) {
    case 0: return QStringLiteral("切入后台立即锁定");
    case 30: return QStringLiteral("30 秒后锁定");
    case 60: return QStringLiteral("1 分钟后锁定");
    case 300: return QStringLiteral("5 分钟后锁定");
    default: return QString::number(seconds) + QStringLiteral(" 秒后锁定");
    }
}

// Draws each byte from the system generator, 0 to 255, overwriting the whole uninitialized buffer.
QByteArray generatePinSaltBytes()
{
    QByteArray salt(kPinSaltBytes, Qt::Uninitialized);
    QRandomGenerator* source = QRandomGenerator::system();
    for (char& byte : salt)
        byte = char(source->bounded(256));
    return salt;
}

QString bytesToHex(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex()); }

// Each pair of digits makes one byte, high digit first: "1f" gives 1 * 16 + 15 = 31.
QByteArray hexToBytes(const QString& text)
{
    const QString hex = text.trimmed();
    if (hex.size() % 2 != 0)
        corrupt();
    QByteArray out;
    out.reserve(hex.size() / 2);
    for (qsizetype i = 0; i < hex.size(); i += 2) {
        const int hi = hexDigit(hex[i]);
        const int lo = hexDigit(hex[i + 1]);
        if (hi < 0 || lo < 0)
            corrupt();
        out.append(char(hi * 16 + lo));
    }
    return out;
}

// The same PIN gives the same key only with the same salt and iteration count, which is why both
// are stored beside the hash.
QByteArray derivePinHashBytes(int iterations, const QString& pin, const QByteArray& salt)
{
    if (iterations < kPinIterations)
        throw Failure(FailureCode::validation, QStringLiteral("密码哈希迭代次数不足 10000 次"));
    if (salt.size() < kPinSaltBytes)
        throw Failure(FailureCode::validation, QStringLiteral("密码盐长度必须不少于 16 字节"));
    const QByteArray password = pin.toUtf8();
    const QByteArray key = crypto::pbkdf2HmacSha256(password, salt, iterations, kPinHashBytes);
    if (key.size() != kPinHashBytes)
        throw Failure(FailureCode::validation, QStringLiteral("密码哈希计算失败"));
    return key;
}

// Runs over the longer length without stopping at the first difference, so the time taken doesn't
// show where the arrays differ.
bool constantTimeEquals(const QByteArray& a, const QByteArray& b)
{
    const qsizetype n = std::max(a.size(), b.size());
    // Starting from the length difference keeps arrays apart that differ only by trailing zero
    // bytes, as missing bytes count as 0 below.
    unsigned diff = unsigned(a.size() ^ b.size()) != 0 ? 1u : 0u;
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned x = i < a.size() ? unsigned(uchar(a[i])) : 0u;
        const unsigned y = i < b.size() ? unsigned(uchar(b[i])) : 0u;
        diff |= x ^ y;
    }
    return diff == 0;
}

AppLockConfig createConfiguredAppLock(const QString& pin, int timeoutSeconds, bool biometricEnabled, qint64 nowMs)
{
    // Must come first: the stored PIN length is taken from pin.size().
    validatePinFormat(pin);
    validateLockTimeoutSeconds(timeoutSeconds);
    const QByteArray salt = generatePinSaltBytes();
    const QByteArray key = derivePinHashBytes(kPinIterations, pin, salt);
    return AppLockConfig(true, int(pin.size()), bytesToHex(salt), bytesToHex(key), kPinIterations, biometricEnabled,
                         timeoutSeconds, 0, 0, nowMs);
}

// A wrongly formatted PIN throws and so doesn't count as a miss.
PinAttemptEvaluation evaluatePinAttempt(const QString& pin, const AppLockConfig& config, qint64 nowMs)
{
    if (!config.isConfigured())
        throw Failure(FailureCode::validation, kAppLockNotEnabledMessage);
    if (nowMs < config.cooldownUntilMs()) {
        // Rounds up to whole seconds: 1 ms left reads as 1, 1001 ms as 2, so the text never says
        // 0. The configuration goes back unchanged, so tries during the wait neither count nor
        // extend it.
        const qint64 seconds = (config.cooldownUntilMs() - nowMs + 999) / 1000;
        return {false, config,
                QStringLiteral("密码连续错误次数过多，请等待 ") + QString::number(seconds)
                    + QStringLiteral(" 秒后再试")};
    }
    validatePinFormat(pin, config.pinLength());
    const QByteArray salt = hexToBytes(config.saltHex());
    const QByteArray stored = hexToBytes(config.hashHex());
    // Uses the stored iteration count, so a hash made with more rounds than the current minimum
    // still matches.
    const QByteArray derived = derivePinHashBytes(config.iterations(), pin, salt);
    if (constantTimeEquals(derived, stored))
        return {true, config.copyWith({.cooldownUntilMs = 0, .failedAttempts = 0}), kAppLockUnlockedMessage};

    int before = config.failedAttempts();
    // Once a cooldown has run out, counting starts afresh; otherwise the first miss after it would
    // start the next cooldown at once.
    if (before >= kPinMaxMisses || (config.cooldownUntilMs() > 0 && nowMs >= config.cooldownUntilMs()))
        before = 0;
    const int misses = before + 1;
    if (misses >= kPinMaxMisses)
        return {false, config.copyWith({.cooldownUntilMs = nowMs + kPinCooldownMs, .failedAttempts = misses}),
                kAppLockFiveMissesMessage};
    // Clearing the cooldown here keeps the count going: a leftover expired time would reset it on
    // every later miss.
    return {false, config.copyWith({.cooldownUntilMs = 0, .failedAttempts = misses}),
            QStringLiteral("密码不正确，还可尝试 ") + QString::number(kPinMaxMisses - misses) + QStringLiteral(" 次")};
}

bool shouldLockAfterBackground(std::optional<qint64> backgroundedAtMs, const AppLockConfig& config, qint64 nowMs)
{
    if (!config.isConfigured() || !backgroundedAtMs)
        return false;
    const qint64 elapsed = nowMs - *backgroundedAtMs;
    // A negative span means the clock was set back, so the app locks. With a timeout of 30, 29999
    // ms stays open and 30000 locks; with 0 it always locks.
    return elapsed < 0 || elapsed >= qint64(config.timeoutSeconds()) * 1000;
}

} // namespace zm::settings
