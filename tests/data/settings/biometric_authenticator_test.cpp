// The authenticator of a platform without biometrics: its reason by the
// locale's language, and the same answer whatever the prompt says.
#include "data/settings/biometric_authenticator.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::settings;

TEST(BiometricAuthenticator, TheReasonFollowsTheLanguage)
{
    const QString chinese = QStringLiteral("当前平台暂不支持系统生物识别，请使用数字密码解锁");
    const QString english =
        QStringLiteral("Biometric authentication is not supported on this platform; please unlock with PIN");
    // Script, region and separator make no difference: the language part alone selects the Chinese
    // text, for Taiwan and Hong Kong too.
    for (const char* name : {"zh-Hans-CN", "zh-TW", "zh_HK"})
        EXPECT_EQ(biometricUnsupportedReasonFor(QLocale(QLatin1String(name))), chinese) << name;
    // Languages other than Chinese fall back to English, as Japanese does here, and so does the
    // neutral C locale.
    for (const char* name : {"en-US", "ja-JP", "C"})
        EXPECT_EQ(biometricUnsupportedReasonFor(QLocale(QLatin1String(name))), english) << name;
}

TEST(BiometricAuthenticator, EveryAnswerIsUnsupported)
{
    UnsupportedBiometricAuthenticator authenticator;
    const BiometricAvailability availability = await(authenticator.checkAvailability());
    // The expected reason comes from the helper and not from a fixed text, so the check holds in
    // whichever language it answers.
    EXPECT_EQ(availability,
              (BiometricAvailability{BiometricAvailabilityStatus::unsupportedPlatform,
                                     defaultBiometricUnsupportedReason(), false}));
    EXPECT_FALSE(availability.canAuthenticate);
    const BiometricAuthResult bare = await(authenticator.authenticate(std::nullopt, std::nullopt, std::nullopt));
    // One call has no prompt texts and the other has three; equal results with equal hashes show
    // that the texts leave no trace in the answer.
    const BiometricAuthResult prompted = await(
        authenticator.authenticate(QStringLiteral("解锁"), QStringLiteral("验证身份"), QStringLiteral("使用密码")));
    EXPECT_EQ(bare, prompted);
    EXPECT_EQ(qHash(bare), qHash(prompted));
    EXPECT_EQ(bare.outcome, BiometricAuthOutcome::unsupportedPlatform);
    // The printed form carries the type's name before the value's, which keeps equal value names
    // of the two enums apart.
    EXPECT_EQ(printed(bare.outcome), QStringLiteral("BiometricAuthOutcome.unsupportedPlatform"));
    EXPECT_EQ(printed(availability.status), QStringLiteral("BiometricAvailabilityStatus.unsupportedPlatform"));
}

} // namespace zm::test
