#include "features/record_detail/record_detail_providers.h"

#include "features/framework/app_providers.h"
#include "features/framework/live_providers.h"

namespace zm::record_detail {

const fw::StreamFamily<QString, std::optional<db::LedgerRecord>> feeChildProvider =
    fw::liveFamily(QStringLiteral("feeChild"), queriesProvider, &ledger::LedgerQueries::watchFeeChildOf);

} // namespace zm::record_detail
