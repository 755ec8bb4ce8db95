// The instalments' part of the ledger's owner list
// (data/ledger/record_owner.h). Its record-lock facts: the plans settled
// early (with the first period the settlement covers) and the instalment
// keys that more than one stored record carries. When records of a plan are
// removed outside the instalment service, the plan's entry in its credit
// account's unposted list follows the periods whose records are left.
#pragma once

#include "data/ledger/record_owner.h"

namespace zm::installment {

inline const QString kInstallmentRecordOwner = QStringLiteral("installment");

const ledger::RecordOwner& installmentRecordOwner();

} // namespace zm::installment
