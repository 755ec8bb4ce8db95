#include "data/settings/biometric_authenticator.h"

#include <QLocale>

namespace zm::settings {

QString defaultBiometricUnsupportedReason()
{
    if (QLocale::system().language() == QLocale::Chinese)
        return QStringLiteral("当前平台暂不支持系统生物识别，请使用数字密码解锁");
    return QStringLiteral("Biometric authentication is not supported on this platform; please unlock with PIN");
}

QCoro::Task<BiometricAvailability> UnsupportedBiometricAuthenticator::checkAvailability()
{
    co_return BiometricAvailability{BiometricAvailabilityStatus::unsupportedPlatform,
                                    defaultBiometricUnsupportedReason()};
}

QCoro::Task<BiometricAuthResult>
UnsupportedBiometricAuthenticator::authenticate(std::optional<QString>, std::optional<QString>, std::optional<QString>)
{
    co_return BiometricAuthResult{BiometricAuthOutcome::unsupportedPlatform, defaultBiometricUnsupportedReason()};
}

std::shared_ptr<BiometricAuthenticator> createBiometricAuthenticator()
{
    return std::make_shared<UnsupportedBiometricAuthenticator>();
}

} // namespace zm::settings
