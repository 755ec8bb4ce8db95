/*
 * Turns failure codes into fixed names and back through one table, and errors into text. The names
 * returned here also end the marker form that each Failure builds at construction.
 */
#include "core/failure.h"

#include <array>

namespace zm {

namespace {

// Indexed by the enum value, so entries must stay in FailureCode order: value 2 gives "conflict".
const std::array<const char*, kFailureCodeCount> kNames = {
    "validation",        "scaleMismatch",   "conflict",        "storageUnavailable", "storageFull",
    "corruptData",       "migrationFailed", "upgradeRequired", "permissionDenied",   "unsupportedCapability",
    "remoteUnavailable", "authRequired",    "cancelled",
};

} // namespace

QString failureCodeName(FailureCode code) { return QString::fromLatin1(kNames.at(static_cast<size_t>(code))); }

QString failureCodeText(FailureCode code) { return QStringLiteral("FailureCode.") + failureCodeName(code); }

std::optional<FailureCode> failureCodeFromName(const QString& name)
{
    for (int i = 0; i < kFailureCodeCount; ++i) {
        if (name == QLatin1String(kNames[static_cast<size_t>(i)]))
            return static_cast<FailureCode>(i);
    }
    return std::nullopt;
}

// m_what is declared after m_code and so initialised after it, which toText() needs here; what()
// then returns a pointer valid as long as the object.
Failure::Failure(FailureCode code, QString message, std::optional<qint64> retryAfterMs)
    : m_code(code), m_message(std::move(message)), m_retryAfterMs(retryAfterMs), m_what(toText().toStdString())
{}

QString Failure::toText() const { return QLatin1String(kFailureMarker) + failureCodeName(m_code); }

QString failureMessageOf(std::exception_ptr error)
{
    if (!error)
        return kGenericErrorMessage;
    // An exception_ptr cannot be inspected directly, so its type is found by rethrowing.
    try {
        std::rethrow_exception(error);
    } catch (const Failure& f) {
        return f.message();
    } catch (...) {
        // Kept: any other error is shown with the generic text; the caller
        // still holds it.
        return kGenericErrorMessage;
    }
}

} // namespace zm
