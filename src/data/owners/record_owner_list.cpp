// The one list of the areas that own ledger records. A new owner writes its
// RecordOwner in data/<area>/<area>_record_owner.h (the savings owner is the
// model) and adds one entry here; the ledger calls the list and names none
// of them.
#include "data/debt/debt_record_owner.h"
#include "data/deposit/deposit_record_owner.h"
#include "data/installment/installment_record_owner.h"
#include "data/savings/savings_record_owner.h"

// X(owner accessor) for each owner, in the order their hooks run.
#define ZM_RECORD_OWNERS(X)                \
    X(debt::debtRecordOwner)               \
    X(installment::installmentRecordOwner) \
    X(deposit::depositRecordOwner)         \
    X(savings::savingsRecordOwner)

namespace zm::ledger {

const std::vector<const RecordOwner*>& recordOwners()
{
#define ZM_RECORD_OWNER_ENTRY(owner) &owner(),
    static const std::vector<const RecordOwner*> owners{ZM_RECORD_OWNERS(ZM_RECORD_OWNER_ENTRY)};
#undef ZM_RECORD_OWNER_ENTRY
    return owners;
}

} // namespace zm::ledger
