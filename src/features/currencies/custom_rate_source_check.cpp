/*
 * Runs an address through the catalog's validation and catches its Failure, so QML receives a
 * verdict with a message and an empty url, not an exception.
 */
#include "features/currencies/custom_rate_source_check.h"

#include "core/failure.h"
#include "domain/catalog/online_rate_rules.h"

namespace zm::currencies {

CustomRateSourceVerdict CustomRateSourceCheck::validate(const QString& text) const
{
    CustomRateSourceVerdict verdict;
    try {
        verdict.url = catalog::validateCustomRateEndpointUrl(text);
        verdict.accepted = true;
    } catch (const Failure&) {
        verdict.errorMessage = failureMessageOf(std::current_exception());
    }
    return verdict;
}

} // namespace zm::currencies
