/*
 * Pins down the rules of the PIN lock: how a stored JSON document becomes an AppLockConfig and
 * back, how a PIN is checked, hashed and counted, and when a stay in the background locks the app.
 * documentWith writes the lock as text for the parser, while configured1234 builds the same lock
 * directly, so the attempt and background tests do not depend on parsing. Times go in as plain
 * millisecond arguments, so cooldowns and delays are tested without waiting. Refusals are matched
 * by failure code and exact message.
 */
#include "domain/settings/app_lock_rules.h"

#include "support/failure_expect.h"

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::settings;

namespace {

// Sixteen bytes as 32 hex digits, the shortest salt the derivation accepts, so cutting one byte
// crosses the limit.
const QString kSalt = QStringLiteral("000102030405060708090a0b0c0d0e0f");
// The key derived from PIN "1234" and kSalt in 10000 rounds, which the derivation test recomputes.
// Changing the salt, the PIN or the round count means replacing this value too.
const QString kHash = QStringLiteral("91ea059bae0333a2969fc8ccd7c77851dda43f5adb96baeea246a624cdf489ec");

// A valid stored document of PIN "1234" with one field replaced or removed.
QString documentWith(const QString& key, const std::optional<QString>& jsonValue)
{
    // Values are raw JSON text, so a string must bring its own quotes. That lets a case put text
    // where a flag belongs.
    QStringList parts;
    const QList<QPair<QString, QString>> fields{{"enabled", "true"},
                                                {"pinLength", "4"},
                                                {"saltHex", '"' + kSalt + '"'},
                                                {"hashHex", '"' + kHash + '"'},
                                                {"iterations", "10000"},
                                                {"biometricEnabled", "false"},
                                                {"timeoutSeconds", "30"},
                                                {"failedAttempts", "0"},
                                                {"cooldownUntilMs", "0"},
                                                {"updatedAtMs", "1"}};
    // Tells a known key, replaced in its place, from a foreign one such as "pin", which is
    // appended at the end so that the parser meets an extra field.
    bool replaced = false;
    for (const auto& [k, v] : fields) {
        if (k == key) {
            replaced = true;
            // With no value given the field is dropped, which is how the missing-field cases are
            // made.
            if (jsonValue)
                parts << '"' + k + "\":" + *jsonValue;
            continue;
        }
        parts << '"' + k + "\":" + v;
    }
    if (!replaced && jsonValue)
        parts << '"' + key + "\":" + *jsonValue;
    return '{' + parts.join(',') + '}';
}

// Builds by constructor the lock that documentWith spells out, leaving the misses, the end of the
// cooldown and the delay to vary.
AppLockConfig configured1234(int failed = 0, qint64 cooldown = 0, int timeout = 30)
{
    return AppLockConfig(true, 4, kSalt, kHash, 10000, false, timeout, failed, cooldown, 1);
}

} // namespace

TEST(AppLockRules, ParseRefusesEveryCorruptDocumentWithOneMessage)
{
    // 30 hex digits are 15 bytes: still valid hex of even length, so the length rule is what has
    // to refuse it.
    const QString hex15 = QStringLiteral("\"") + kSalt.left(30) + '"';
    // All but the last two cases spoil a single field of a valid document, so the refusal has to
    // come from that field. Limits are tried from just outside: 9999 rounds, a 15-byte salt, a
    // hash of 31 or 33 bytes. A PIN in plain text makes the document corrupt even though the rest
    // is complete.
    const QList<QPair<const char*, QString>> cases{
        {"enabled missing", documentWith("enabled", std::nullopt)},
        {"enabled as text", documentWith("enabled", QStringLiteral("\"true\""))},
        {"pin key", documentWith("pin", QStringLiteral("\"1234\""))},
        {"plaintextPin key", documentWith("plaintextPin", QStringLiteral("\"1234\""))},
        {"iterations 9999", documentWith("iterations", QStringLiteral("9999"))},
        {"salt of 15 bytes", documentWith("saltHex", hex15)},
        {"hash of 31 bytes", documentWith("hashHex", '"' + kHash.left(62) + '"')},
        {"hash of 33 bytes", documentWith("hashHex", '"' + kHash + "00\"")},
        {"odd hex length", documentWith("saltHex", '"' + kSalt + "0\"")},
        {"timeout 45", documentWith("timeoutSeconds", QStringLiteral("45"))},
        {"pin length 5", documentWith("pinLength", QStringLiteral("5"))},
        {"negative misses", documentWith("failedAttempts", QStringLiteral("-1"))},
        {"not an object", QStringLiteral("[true]")},
        {"not JSON", QStringLiteral("{enabled")},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        expectFailure([&] { AppLockConfig::parse(text); }, FailureCode::corruptData,
                      QStringLiteral("应用安全锁配置格式损坏"));
    }
    // The control for the cases above: the same helper with good values does parse, so the
    // refusals are not caused by its own text. It also puts 10000 inside the range.
    EXPECT_TRUE(AppLockConfig::parse(documentWith("iterations", QStringLiteral("10000"))).isConfigured());
    EXPECT_TRUE(AppLockConfig::parse(documentWith("saltHex", '"' + kSalt + '"')).isConfigured());
}

TEST(AppLockRules, ParseGivesTheDefaultForNoLockAndNormalisesWhatItReads)
{
    // The last document is complete but switched off. Its salt, hash and 30-second delay are
    // discarded, since the result has to equal a default configuration.
    for (const std::optional<QString>& text :
         {std::optional<QString>(), std::optional<QString>(""), std::optional<QString>("  "),
          std::optional<QString>(documentWith("enabled", QStringLiteral("false")))}) {
        const AppLockConfig config = AppLockConfig::parse(text);
        EXPECT_EQ(config, AppLockConfig());
        EXPECT_FALSE(config.isConfigured());
    }
    // Upper-case hex is read but kept in lower case, so comparing hash text does not depend on how
    // it was stored.
    const AppLockConfig upper = AppLockConfig::parse(documentWith("hashHex", '"' + kHash.toUpper() + '"'));
    EXPECT_EQ(upper.hashHex(), kHash);
    // A missing delay is not corruption, unlike a missing enabled flag: it reads as 0, which means
    // locking at once.
    EXPECT_EQ(AppLockConfig::parse(documentWith("timeoutSeconds", std::nullopt)).timeoutSeconds(), 0);

    // Misses, cooldown and delay all differ from their defaults, so losing one of them on the way
    // out or back breaks the equality.
    const AppLockConfig stored = configured1234(3, 77, 300);
    EXPECT_EQ(AppLockConfig::parse(stored.encode()), stored);
    // The exact text fixes key names and order, and shows that an empty salt and hash are written
    // rather than left out.
    EXPECT_EQ(
        AppLockConfig().encode(),
        QStringLiteral("{\"enabled\":false,\"pinLength\":4,\"saltHex\":\"\",\"hashHex\":\"\",\"iterations\":10000,"
                       "\"biometricEnabled\":false,\"timeoutSeconds\":0,\"failedAttempts\":0,"
                       "\"cooldownUntilMs\":0,\"updatedAtMs\":0}"));
}

TEST(AppLockRules, CopyWithChangesOnlyTheFiveOptionFields)
{
    const AppLockConfig base = configured1234();
    // Designated initialisers must follow the declaration order of the options type, so reordering
    // its fields stops this call from compiling.
    const AppLockConfig changed = base.copyWith(
        {.biometricEnabled = true, .cooldownUntilMs = 9, .failedAttempts = 2, .timeoutSeconds = 60, .updatedAtMs = 5});
    EXPECT_EQ(changed.saltHex(), base.saltHex());
    EXPECT_EQ(changed.hashHex(), base.hashHex());
    EXPECT_EQ(changed.pinLength(), 4);
    EXPECT_TRUE(changed.biometricEnabled());
    EXPECT_EQ(changed.cooldownUntilMs(), 9);
    EXPECT_EQ(changed.failedAttempts(), 2);
    EXPECT_EQ(changed.timeoutSeconds(), 60);
    EXPECT_EQ(changed.updatedAtMs(), 5);
    // An option left unset means "keep", so an empty set gives back an equal configuration.
    EXPECT_EQ(base.copyWith({}), base);
}

TEST(AppLockRules, PinFormatsDelaysAndLabels)
{
    EXPECT_NO_THROW(validatePinFormat("1234"));
    EXPECT_NO_THROW(validatePinFormat("000000"));
    // Full-width digits do not count as digits here. The last case would pass if the input were
    // trimmed first, so it shows that spaces are not removed.
    for (const QString& bad : {QStringLiteral("12345"), QStringLiteral("12a4"), QStringLiteral("１２３４"),
                               QStringLiteral(""), QStringLiteral(" 1234")}) {
        SCOPED_TRACE(bad.toStdString());
        expectFailure([&] { validatePinFormat(bad); }, FailureCode::validation,
                      QStringLiteral("请输入 4 位或 6 位纯数字密码"));
    }
    // When a length is required, the message names that length instead of "4 or 6".
    EXPECT_FAILURE(validatePinFormat("1234", 6), validation, "请输入 6 位纯数字密码");
    // A required length of 5 is refused in itself, with a message about the supported lengths
    // rather than about the PIN.
    EXPECT_FAILURE(validatePinFormat("1234", 5), validation, "密码长度仅支持 4 位或 6 位");

    // Whole minutes are worded as minutes. 45 is no valid delay and still gets a label: labelling
    // does not validate.
    const QList<QPair<int, QString>> labels{
        {0, "切入后台立即锁定"}, {30, "30 秒后锁定"}, {60, "1 分钟后锁定"}, {300, "5 分钟后锁定"}, {45, "45 秒后锁定"}};
    for (const auto& [seconds, label] : labels)
        EXPECT_EQ(lockTimeoutLabel(seconds), label);
    // Ties the offered choices to the validator, so a delay added to one but not the other fails
    // here.
    for (int seconds : lockTimeoutChoices())
        EXPECT_NO_THROW(validateLockTimeoutSeconds(seconds));
    EXPECT_FAILURE(validateLockTimeoutSeconds(45), validation, "锁定延迟仅支持立即、30秒、1分钟或5分钟");
}

TEST(AppLockRules, DerivationMatchesKnownKeysAndRefusesWeakParameters)
{
    const QByteArray salt = hexToBytes(kSalt);
    // Known answers hold the derivation in place: if its algorithm or parameters changed, locks
    // already stored could no longer be opened with their PIN.
    EXPECT_EQ(bytesToHex(derivePinHashBytes(10000, "1234", salt)), kHash);
    EXPECT_EQ(bytesToHex(derivePinHashBytes(10000, "123456", salt)),
              QStringLiteral("a9660861d611d46a191971eccf0cc895ee7cd58091c1973ee6d60a5c4f304219"));
    EXPECT_FAILURE(derivePinHashBytes(9999, "1234", salt), validation, "密码哈希迭代次数不足 10000 次");
    EXPECT_FAILURE(derivePinHashBytes(10000, "1234", salt.left(15)), validation, "密码盐长度必须不少于 16 字节");

    EXPECT_TRUE(constantTimeEquals(QByteArray::fromHex("0102"), QByteArray::fromHex("0102")));
    // An equal beginning is not enough, the length counts as well. The next pair differs in its
    // last byte alone.
    EXPECT_FALSE(constantTimeEquals(QByteArray::fromHex("0102"), QByteArray::fromHex("010200")));
    EXPECT_FALSE(constantTimeEquals(QByteArray::fromHex("0102"), QByteArray::fromHex("0103")));
    // QByteArray::fromHex skips characters that are not hex, so "0g" needs a check of its own to
    // be refused.
    EXPECT_FAILURE(hexToBytes("0g"), corruptData, "应用安全锁配置格式损坏");
    EXPECT_EQ(hexToBytes(" 0A0b "), QByteArray::fromHex("0a0b"));
}

TEST(AppLockRules, ConfiguredLocksGetAFreshSaltEachTime)
{
    // The arguments are identical, so any difference between the two locks comes from the salt.
    const AppLockConfig a = createConfiguredAppLock("123456", 60, true, 42);
    const AppLockConfig b = createConfiguredAppLock("123456", 60, true, 42);
    EXPECT_TRUE(a.isConfigured());
    EXPECT_EQ(a.pinLength(), 6);
    EXPECT_EQ(a.saltHex().size(), 32);
    EXPECT_EQ(a.hashHex().size(), 64);
    EXPECT_EQ(a.iterations(), 10000);
    EXPECT_EQ(a.timeoutSeconds(), 60);
    EXPECT_TRUE(a.biometricEnabled());
    EXPECT_EQ(a.updatedAtMs(), 42);
    // Because the salt goes into the hash, equal PINs do not give equal stored hashes.
    EXPECT_NE(a.saltHex(), b.saltHex());
    EXPECT_NE(a.hashHex(), b.hashHex());
    EXPECT_FALSE(a.encode().contains("123456"));
    // An attempt must rebuild the same hash from the stored salt and round count, or a new lock
    // could not be opened.
    EXPECT_TRUE(evaluatePinAttempt("123456", a, 50).unlocked);
    EXPECT_FAILURE(createConfiguredAppLock("12345", 0, false, 0), validation, "请输入 4 位或 6 位纯数字密码");
    EXPECT_FAILURE(createConfiguredAppLock("1234", 45, false, 0), validation, "锁定延迟仅支持立即、30秒、1分钟或5分钟");
}

TEST(AppLockRules, AttemptsCountMissesCoolDownAndStartAgain)
{
    const qint64 t = 1'700'000'000'000;
    AppLockConfig config = configured1234();
    // One attempt and the state it must leave. The steps form a chain: each starts from the
    // configuration the previous one returned, so their order matters.
    struct Step {
        qint64 at;
        const char* pin;
        bool unlocked;
        int failed;
        qint64 cooldown;
        QString message;
    };
    // The fifth miss in a row starts a cooldown of 30 seconds. One millisecond before its end even
    // the right PIN is refused, and the remaining 1 ms is shown as 1 second, rounded up. At the
    // end itself attempts are open again and the next miss counts as 1, not 6.
    const std::vector<Step> steps{
        {t, "0000", false, 1, 0, "密码不正确，还可尝试 4 次"},
        {t, "0000", false, 2, 0, "密码不正确，还可尝试 3 次"},
        {t, "0000", false, 3, 0, "密码不正确，还可尝试 2 次"},
        {t, "0000", false, 4, 0, "密码不正确，还可尝试 1 次"},
        {t, "0000", false, 5, t + 30000, "已连续输错 5 次，请等待 30 秒后再试"},
        {t + 29999, "1234", false, 5, t + 30000, "密码连续错误次数过多，请等待 1 秒后再试"},
        {t + 30000, "0000", false, 1, 0, "密码不正确，还可尝试 4 次"},
        {t + 30000, "1234", true, 0, 0, "验证通过"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.message.toStdString());
        const AppLockConfig before = config;
        const PinAttemptEvaluation e = evaluatePinAttempt(step.pin, config, step.at);
        EXPECT_EQ(e.unlocked, step.unlocked);
        EXPECT_EQ(e.config.failedAttempts(), step.failed);
        EXPECT_EQ(e.config.cooldownUntilMs(), step.cooldown);
        EXPECT_EQ(e.message, step.message);
        // An attempt during the cooldown changes nothing, so trying early neither adds a miss nor
        // lengthens the wait.
        if (step.at == t + 29999) {
            EXPECT_EQ(e.config, before);
        }
        config = e.config;
    }

    // A stored count past the limit with no cooldown running starts a new round, so a miss after 7
    // gives 1.
    EXPECT_EQ(evaluatePinAttempt("0000", configured1234(7), t).config.failedAttempts(), 1);
    EXPECT_EQ(evaluatePinAttempt("1234", configured1234(4), t).config.failedAttempts(), 0);
    // A malformed PIN throws instead of counting as a miss, and the message names this lock's own
    // length.
    EXPECT_FAILURE(evaluatePinAttempt("12", configured1234(2), t), validation, "请输入 4 位纯数字密码");
    EXPECT_FAILURE(evaluatePinAttempt("1234", AppLockConfig(), t), validation, "应用安全锁尚未启用");
}

TEST(AppLockRules, BackgroundStayAgainstTheDelay)
{
    const qint64 t = 1'000'000;
    const AppLockConfig delay30 = configured1234(0, 0, 30);
    // The limit belongs to the locked side: 29999 ms stays open, 30000 ms locks.
    EXPECT_FALSE(shouldLockAfterBackground(t, delay30, t + 29999));
    EXPECT_TRUE(shouldLockAfterBackground(t, delay30, t + 30000));
    // If the clock was set back, leaving seems to lie after returning. The rule then locks rather
    // than treat the stay as short.
    EXPECT_TRUE(shouldLockAfterBackground(t + 1, delay30, t));
    // With no recorded time of leaving there is no stay to measure, so nothing locks.
    EXPECT_FALSE(shouldLockAfterBackground(std::nullopt, delay30, t));
    EXPECT_TRUE(shouldLockAfterBackground(t, configured1234(0, 0, 0), t));
    EXPECT_FALSE(shouldLockAfterBackground(t, AppLockConfig(), t + 999999));
}

} // namespace zm::test
