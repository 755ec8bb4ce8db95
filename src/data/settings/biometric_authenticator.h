// The system's biometric prompt behind a small interface. The desktop has
// none for an application, so the authenticator made here is the unsupported
// one: both operations answer unsupportedPlatform with the default reason and
// never ask the system.
#pragma once

#include <QCoro/QCoroTask>
#include <QHashFunctions>
#include <QLocale>
#include <QString>

#include <memory>
#include <optional>

namespace zm::settings {

enum class BiometricAvailabilityStatus { available, notEnrolled, unavailable, unsupportedPlatform };
enum class BiometricAuthOutcome { authenticated, cancelled, failed, lockedOut, unavailable, unsupportedPlatform };

// "BiometricAvailabilityStatus.<value>" and "BiometricAuthOutcome.<value>".
QString printed(BiometricAvailabilityStatus status);
QString printed(BiometricAuthOutcome outcome);

struct BiometricAvailability {
    BiometricAvailabilityStatus status = BiometricAvailabilityStatus::unsupportedPlatform;
    QString message;
    bool canAuthenticate = false; // false in every value of this platform
    bool isAvailable() const { return status == BiometricAvailabilityStatus::available; }
    bool operator==(const BiometricAvailability&) const = default;
    friend size_t qHash(const BiometricAvailability& v, size_t seed = 0)
    {
        return qHashMulti(seed, int(v.status), v.message, v.canAuthenticate);
    }
};

struct BiometricAuthResult {
    BiometricAuthOutcome outcome = BiometricAuthOutcome::unsupportedPlatform;
    QString message;
    bool operator==(const BiometricAuthResult&) const = default;
    friend size_t qHash(const BiometricAuthResult& v, size_t seed = 0)
    {
        return qHashMulti(seed, int(v.outcome), v.message);
    }
};

// The reason of the unsupported authenticator, in Chinese when the system
// locale's language is Chinese (any region or script), else in English;
// the locale is read at every call.
QString defaultBiometricUnsupportedReason();
// The same reason for the given locale.
QString biometricUnsupportedReasonFor(const QLocale& locale);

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
