// How the agent endpoint's record tools read a stored record's currency and
// turn an agent's loose references into what the ledger's commands take.
// Every function runs on the caller's connection (a read unit or the write
// path's transaction) and writes nothing; refusals are validation Failures.
#pragma once

#include "data/db/tables/record_table.h"
#include "data/mcp/mcp_privacy.h"

#include <QString>

namespace zm::mcp {

// The currency a stored record's amount is expressed in for the user: by
// record type, the first present of the snapshot's account or source
// currency and the currencies of the record's accounts (normalised; -1 and
// unknown accounts give none), else "CNY". A snapshot counts only with a
// non-blank source currency; unreadable extra_info fails with corruptData.
QString resolveMcpRecordPrimaryCurrency(const db::LedgerRecord& record, const McpAssetMap& assets);

} // namespace zm::mcp
