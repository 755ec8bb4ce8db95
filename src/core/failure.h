#pragma once

#include <QString>

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

namespace zm {

// The kind of a failure. The order and the names are fixed: the name is the
// text that identifies a failure after it crossed the database worker.
enum class FailureCode : int {
    validation = 0,
    scaleMismatch,
    conflict,
    storageUnavailable,
    storageFull,
    corruptData,
    migrationFailed,
    upgradeRequired,
    permissionDenied,
    unsupportedCapability,
    remoteUnavailable,
    authRequired,
    cancelled,
};

inline constexpr int kFailureCodeCount = 13;

// Name of a code ("conflict"); the same text the failure text form carries.
QString failureCodeName(FailureCode code);
// Text form of the enumeration value: "FailureCode." + name.
QString failureCodeText(FailureCode code);
// The code whose name equals `name` exactly (case-sensitive), if any.
std::optional<FailureCode> failureCodeFromName(const QString& name);

// Marker that starts the text form of a failure.
inline constexpr const char* kFailureMarker = "ZORVELMOOR_FAILURE:";

// The one error value of the application. Immutable; the message is the
// user-facing Chinese text and is shown unchanged.
class Failure : public std::exception {
public:
    Failure(FailureCode code, QString message, std::optional<qint64> retryAfterMs = std::nullopt);

    FailureCode code() const noexcept { return m_code; }
    const QString& message() const noexcept { return m_message; }
    std::optional<qint64> retryAfterMs() const noexcept { return m_retryAfterMs; }

    // "ZORVELMOOR_FAILURE:" + the code's name; neither message nor retry time.
    QString toText() const;

    // The text form, for std::exception consumers (logs, test output).
    const char* what() const noexcept override { return m_what.c_str(); }

    bool operator==(const Failure& other) const
    {
        return m_code == other.m_code && m_message == other.m_message && m_retryAfterMs == other.m_retryAfterMs;
    }

private:
    FailureCode m_code;
    QString m_message;
    std::optional<qint64> m_retryAfterMs;
    std::string m_what;
};

// A validation failure with the user-facing `message`.
inline Failure validationFailure(const QString& message) { return Failure(FailureCode::validation, message); }

// Throws the validation failure with the user-facing `message`.
[[noreturn]] inline void throwValidation(const QString& message) { throw validationFailure(message); }

// What screens show for any error that is not a Failure.
inline const QString kGenericErrorMessage = QStringLiteral("操作未完成，请重试。");

// The text a screen shows for the error `error`: a Failure's own message, or
// kGenericErrorMessage for anything else (also for a null pointer).
QString failureMessageOf(std::exception_ptr error);

} // namespace zm
