// The record detail area's live state beyond the app-wide record reads: the
// fee record a transfer generated, per transfer, released with the last
// screen that shows it (the receipt dialog).
#pragma once

#include "data/ledger/ledger_queries.h"
#include "features/framework/provider_container.h"

#include <QString>

#include <optional>

namespace zm::record_detail {

// The generated fee child of the transfer with that record id; none for a
// transfer without a fee and for any other record.
extern const fw::StreamFamily<QString, std::optional<db::LedgerRecord>> feeChildProvider;

// After a replacement of the database (features/framework/after_replace.h): the toolbar configuration and every
// fee child computed again.
void resetAfterReplace(fw::ProviderContainer& c);

} // namespace zm::record_detail
