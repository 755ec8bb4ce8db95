// The savings plans' part of the ledger's owner list
// (data/ledger/record_owner.h), and the model for a new owner. Its
// record-lock fact: the records a plan's check-ins wrote (named by
// money_save_plan_record). When such a record is removed outside the
// savings service, its deposit rows go with it and each plan they belonged
// to gets back the saved amount of the rows left, in the same transaction.
#pragma once

#include "data/ledger/record_owner.h"

namespace zm::savings {

inline const QString kSavingsRecordOwner = QStringLiteral("savings");

const ledger::RecordOwner& savingsRecordOwner();

} // namespace zm::savings
