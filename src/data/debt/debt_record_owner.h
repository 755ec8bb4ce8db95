// The debts' part of the ledger's owner list (data/ledger/record_owner.h): a
// loan account's balance, status and document follow its loan records
// (types 5 to 8), so when such records are removed or moved in time outside
// the debt service, every loan account they name is recomputed from the
// loan records left, in the same transaction.
#pragma once

#include "data/ledger/record_owner.h"

namespace zm::debt {

inline const QString kDebtRecordOwner = QStringLiteral("debt");

const ledger::RecordOwner& debtRecordOwner();

} // namespace zm::debt
