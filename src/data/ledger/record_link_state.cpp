/*
 * One read looks the links up by record id, then asks the lock rules whether removal would be
 * refused. The table set names what that read depends on, so a watch can repeat it.
 */
#include "data/ledger/record_link_state.h"

#include "data/db/live_query.h"
#include "data/db/tables/installment_table.h"
#include "data/db/tables/money_save_plan_table.h"
#include "data/db/tables/record_table.h"
#include "data/ledger/record_facts.h"
#include "domain/ledger/ledger_entry.h"

namespace zm::ledger {

RecordDetailLinkState computeRecordDetailLinkState(db::Connection& c, const QString& recordId)
{
    RecordDetailLinkState state;
    const std::vector<db::LedgerRecord> rows =
        c.selectRows(db::RecordsTable(), QStringLiteral("WHERE record_id = ?1"), db::SqlArgs{recordId});
    const db::LedgerRecord* row = rows.empty() ? nullptr : &rows.front();
    state.savingsPlanId = ledger::findSavingsPlanIdForRecord(c, recordId);
    state.fixedDepositHost = ledger::findFixedDepositHostForRecord(c, recordId);
    if (row
        && (recordTypeOf(row->type) == RecordType::advanceIncome
            || recordTypeOf(row->type) == RecordType::advanceExpense))
        state.advanceSettlementChildIds = ledger::findAdvanceSettlementChildIds(c, recordId);
    RecordFacts facts;
    if (row) {
        facts = readRecordFacts(c, *row);
    } else {
        // Without a row there is no type or instalment key to judge, so the lock check below runs
        // on the two links found by id.
        facts.owners.savingsPlan = state.savingsPlanId.has_value();
        facts.owners.fixedDeposit = state.fixedDepositHost.has_value();
    }
    state.hasSiblingInstallment = facts.owners.installmentSibling;
    state.isDeleteLocked = refusalOf(locksOf(facts), RecordAction::remove).has_value();
    return state;
}

QSet<QString> recordLinkStateTables()
{
    // Must cover each table the read above touches; one left out would leave watchers with a stale
    // state.
    return db::tablesOf<db::RecordsTable, db::MoneySavePlanRecordsTable, db::AssetsTable, db::InstallmentsTable>();
}

} // namespace zm::ledger
