/*
 * Maps each CapabilityState to a fixed text; a value outside the enumerators, possible through a
 * cast from int, leaves the switch and reads as unsupported.
 */
#include "domain/settings/capability.h"

namespace zm::settings {

QString capabilityStateText(CapabilityState state)
{
    switch (state) {
    case CapabilityState::available: return QStringLiteral("CapabilityState.available");
    case CapabilityState::unconfigured: return QStringLiteral("CapabilityState.unconfigured");
    case CapabilityState::unsupported: return QStringLiteral("CapabilityState.unsupported");
    }
    return QStringLiteral("CapabilityState.unsupported");
}

} // namespace zm::settings
