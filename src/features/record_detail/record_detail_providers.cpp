/*
 * Binds the fee child family to the ledger query's watch, keyed by record id, and names it among
 * the states dropped after the database is replaced.
 */
#include "features/record_detail/record_detail_providers.h"

#include "features/framework/after_replace.h"
#include "features/framework/app_providers.h"
#include "features/framework/live_providers.h"

namespace zm::record_detail {

const fw::StreamFamily<QString, std::optional<db::LedgerRecord>> feeChildProvider =
    fw::liveFamily(QStringLiteral("feeChild"), queriesProvider, &ledger::LedgerQueries::watchFeeChildOf);

void resetAfterReplace(fw::ProviderContainer& c)
{
    fw::dropAllAfterReplace(c, diyToolbarConfigProvider, feeChildProvider);
}

} // namespace zm::record_detail
