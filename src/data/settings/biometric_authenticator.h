// The system's biometric prompt behind a small interface. The desktop has
// none for an application, so the authenticator made here is the unsupported
// one: both operations answer unsupportedPlatform with the default reason and
// never ask the system.
#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace zm::settings {

enum class BiometricAvailabilityStatus { available, notEnrolled, unavailable, unsupportedPlatform };
enum class BiometricAuthOutcome { authenticated, cancelled, failed, lockedOut, unavailable, unsupportedPlatform };

struct BiometricAvailability {
    BiometricAvailabilityStatus status = BiometricAvailabilityStatus::unsupportedPlatform;
    QString message;
    bool isAvailable() const { return status == BiometricAvailabilityStatus::available; }
};

struct BiometricAuthResult {
    BiometricAuthOutcome outcome = BiometricAuthOutcome::unsupportedPlatform;
    QString message;
};

// The reason of the unsupported authenticator, in Chinese when the system
// locale's language is Chinese, else in English.
QString defaultBiometricUnsupportedReason();

class BiometricAuthenticator {
public:
    virtual ~BiometricAuthenticator() = default;
    virtual QCoro::Task<BiometricAvailability> checkAvailability() = 0;
    virtual QCoro::Task<BiometricAuthResult> authenticate(std::optional<QString> title = std::nullopt,
                                                          std::optional<QString> subtitle = std::nullopt,
                                                          std::optional<QString> negativeButtonText = std::nullopt) = 0;
};

class UnsupportedBiometricAuthenticator : public BiometricAuthenticator {
public:
    QCoro::Task<BiometricAvailability> checkAvailability() override;
    QCoro::Task<BiometricAuthResult> authenticate(std::optional<QString> title, std::optional<QString> subtitle,
                                                  std::optional<QString> negativeButtonText) override;
};

// The platform's authenticator: here always the unsupported one.
std::shared_ptr<BiometricAuthenticator> createBiometricAuthenticator();

} // namespace zm::settings
