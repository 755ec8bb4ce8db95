// Whether a platform feature can be used here, and why not. Bridges and
// services expose these as constant or computed values; screens read them to
// decide which actions to offer.
#pragma once

#include "core/failure.h"

#include <QString>

namespace zm::settings {

enum class CapabilityState : int {
    available = 0,
    unconfigured, // the feature exists but needs settings first
    unsupported, // this platform does not offer it
};

// "CapabilityState." followed by the member's name.
QString capabilityStateText(CapabilityState state);

// An immutable state with the Chinese text that explains it to the user.
class Capability {
public:
    Capability(CapabilityState state, QString message) : m_state(state), m_message(std::move(message)) {}

    static Capability available(QString message) { return {CapabilityState::available, std::move(message)}; }
    static Capability unconfigured(QString message) { return {CapabilityState::unconfigured, std::move(message)}; }
    static Capability unsupported(QString message) { return {CapabilityState::unsupported, std::move(message)}; }

    CapabilityState state() const noexcept { return m_state; }
    const QString& message() const noexcept { return m_message; }
    bool isAvailable() const noexcept { return m_state == CapabilityState::available; }

    // Returns when the feature is available; otherwise fails with
    // unsupportedCapability and this capability's message.
    void ensureAvailable() const
    {
        if (!isAvailable())
            throw Failure(FailureCode::unsupportedCapability, m_message);
    }

    bool operator==(const Capability& other) const noexcept
    {
        return m_state == other.m_state && m_message == other.m_message;
    }

private:
    CapabilityState m_state;
    QString m_message;
};

} // namespace zm::settings
