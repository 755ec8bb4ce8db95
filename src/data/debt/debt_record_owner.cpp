/*
 * Keeps loan accounts in step when their records are changed through the ledger. The ledger calls
 * the owner with the changed records; the owner gathers the loan accounts they name and has each
 * recomputed from what is stored at that moment. The call must therefore come after the records
 * are written, on the same connection.
 */
#include "data/debt/debt_record_owner.h"

#include "data/debt/loan_balance.h"
#include "data/ledger/ledger_records.h"
#include "domain/debt/loan_rules.h"

#include <algorithm>

namespace zm::debt {

namespace {

bool isLoanRecord(qint64 type)
{
    // Loan interest is left out: it does not move the principal, so it calls for no recompute.
    const ledger::RecordType t = ledger::recordTypeOf(type);
    return t == ledger::RecordType::borrowing || t == ledger::RecordType::lending || t == ledger::RecordType::repayment
        || t == ledger::RecordType::collection;
}

// Recomputes balance, status and document of every loan account the loan
// records of `records` name, from the loan records stored now.
void recomputeLoansNamedBy(db::Connection& db, std::span<const db::LedgerRecord> records, qint64 nowMs)
{
    std::vector<qint64> ids;
    for (const db::LedgerRecord& r : records) {
        if (!isLoanRecord(r.type))
            continue;
        // A loan may stand on either side, so both are collected, each id once. Three repayments
        // of loan 7 from account 3 give the ids 3 and 7.
        for (qint64 id : {r.fromAssetId, r.toAssetId}) {
            if (id != ledger::kNoAccount && std::find(ids.begin(), ids.end(), id) == ids.end())
                ids.push_back(id);
        }
    }
    std::vector<db::Asset> loans;
    for (qint64 id : ids) {
        // Funding accounts and ids without a row drop out here, which leaves the loans.
        if (auto asset = ledger::findAsset(db, id); asset && asset->type == ledger::kLoanAccountType)
            loans.push_back(std::move(*asset));
    }
    // Returning early spares the rate read when no loan is concerned.
    if (loans.empty())
        return;
    const ledger::RateTable rates = ledger::loadRates(db);
    for (const db::Asset& loan : loans)
        saveLoanRecompute(db, loan, rates, nowMs);
}

class DebtRecordOwner final : public ledger::RecordOwner {
public:
    QString name() const override { return kDebtRecordOwner; }

    // A loan's principal follows its records' amounts, dates, accounts and
    // currency snapshots.
    ledger::RecordColumns followedEdits() const override
    {
        return ledger::RecordColumn::time | ledger::RecordColumn::book | ledger::RecordColumn::accounts
            | ledger::RecordColumn::amount | ledger::RecordColumn::sideData;
    }

    void afterRecordsChanged(db::Connection& c, const ledger::RecordChange& change) const override
    {
        // Insertions pass without a recompute; the debt service saves one itself after posting
        // principal records.
        if (change.kind != ledger::RecordChangeKind::inserted)
            recomputeLoansNamedBy(c, change.records, change.nowMs);
    }
};

} // namespace

const ledger::RecordOwner& debtRecordOwner()
{
    // Created on first use and alive until the program ends, so the returned reference may be
    // kept.
    static const DebtRecordOwner owner;
    return owner;
}

} // namespace zm::debt
