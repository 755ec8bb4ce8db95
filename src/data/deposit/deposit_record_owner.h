// The fixed deposits' part of the ledger's owner list
// (data/ledger/record_owner.h). Its record-lock fact: the records that an
// account's fixed deposits name (their transfer, adjustment and interest
// records). Those records are locked against every removal but the deposit
// service's own, which keeps the deposit list in the same command, so it
// has nothing to follow after other writers' changes.
#pragma once

#include "data/ledger/record_owner.h"

namespace zm::deposit {

inline const QString kDepositRecordOwner = QStringLiteral("deposit");

const ledger::RecordOwner& depositRecordOwner();

} // namespace zm::deposit
