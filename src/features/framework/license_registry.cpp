#include "features/framework/license_registry.h"

#include "core/dropped.h"

namespace zm::fw {

LicenseRegistry& LicenseRegistry::instance()
{
    static LicenseRegistry registry;
    return registry;
}

void LicenseRegistry::addCollector(LicenseCollector collector) { m_collectors.push_back(std::move(collector)); }

std::vector<LicenseEntry> LicenseRegistry::collect() const
{
    std::vector<LicenseEntry> out;
    for (const LicenseCollector& c : m_collectors) {
        try {
            std::vector<LicenseEntry> entries = c();
            out.insert(out.end(), entries.begin(), entries.end());
        } catch (const Failure&) {
            // A collector that cannot read its notices leaves them out; the
            // others are still listed.
            countDropped(DropReason::displayFallback);
        }
    }
    return out;
}

} // namespace zm::fw
