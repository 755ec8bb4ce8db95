/*
 * Answers biometric requests with the unsupported outcome and a reason in the system's language,
 * and prints the two status enums by name.
 */
#include "data/settings/biometric_authenticator.h"

#include <QLocale>

namespace zm::settings {

QString defaultBiometricUnsupportedReason() { return biometricUnsupportedReasonFor(QLocale::system()); }

QString biometricUnsupportedReasonFor(const QLocale& locale)
{
    if (locale.language() == QLocale::Chinese)
        return QStringLiteral("当前平台暂不支持系统生物识别，请使用数字密码解锁");
    return QStringLiteral("Biometric authentication is not supported on this platform; please unlock with PIN");
}

QString printed(BiometricAvailabilityStatus status)
{
    // Indexed by the enumerator's integer value, so the names must keep the order of the enum:
    // unavailable is 2 and prints "BiometricAvailabilityStatus.unavailable". A new enumerator
    // needs its name at the same position.
    static const char* const names[] = {"available", "notEnrolled", "unavailable", "unsupportedPlatform"};
    return QStringLiteral("BiometricAvailabilityStatus.") + QLatin1String(names[int(status)]);
}

QString printed(BiometricAuthOutcome outcome)
{
    // Bound to the enum's order in the same way; lockedOut is 3.
    static const char* const names[] = {"authenticated", "cancelled",   "failed",
                                        "lockedOut",     "unavailable", "unsupportedPlatform"};
    return QStringLiteral("BiometricAuthOutcome.") + QLatin1String(names[int(outcome)]);
}

QCoro::Task<BiometricAvailability> UnsupportedBiometricAuthenticator::checkAvailability()
{
    co_return BiometricAvailability{BiometricAvailabilityStatus::unsupportedPlatform,
                                    defaultBiometricUnsupportedReason(), false};
}

// The prompt texts are left unnamed because no prompt is shown.
QCoro::Task<BiometricAuthResult>
UnsupportedBiometricAuthenticator::authenticate(std::optional<QString>, std::optional<QString>, std::optional<QString>)
{
    co_return BiometricAuthResult{BiometricAuthOutcome::unsupportedPlatform, defaultBiometricUnsupportedReason()};
}

// Serves as the default argument of AppLockService's constructor, so a service built without an
// authenticator gets this one.
std::shared_ptr<BiometricAuthenticator> createBiometricAuthenticator()
{
    return std::make_shared<UnsupportedBiometricAuthenticator>();
}

} // namespace zm::settings
