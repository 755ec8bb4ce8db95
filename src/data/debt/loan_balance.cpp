#include "data/debt/loan_balance.h"

#include "data/db/tables/record_table.h"
#include "data/ledger/ledger_entry_read.h"

#include <iterator>
#include <vector>

namespace zm::debt {

namespace {

// What the recompute reads of a loan record: the type and the amount by
// column, then the "curr" snapshot parsed once from extra_info's bytes. The
// links are not used; rel_info is only checked, so a record whose links are
// unreadable still fails the recompute.
using PrincipalColumns =
    db::ColumnSubset<db::RecordsTable, ledger::LedgerEntry,
                     db::PickAs<db::RecordsTable::k_type, &ledger::LedgerEntry::type, ledger::RecordTypeOfColumn>,
                     db::Pick<db::RecordsTable::k_moneyMinor, &ledger::LedgerEntry::moneyMinor>>;

void readPrincipalEntry(const db::RowCursor& row, ledger::LedgerEntry& out)
{
    PrincipalColumns::read(row, out);
    out.curr = ledger::snapshotOfExtraInfoCell(row, PrincipalColumns::columnCount(), ledger::BadSideData::refuse);
    ledger::checkRelInfoCell(row, PrincipalColumns::columnCount() + 1);
}

} // namespace

QList<ledger::LedgerEntry> loanPrincipalEntries(db::Connection& db, qint64 loanId)
{
    static const QString sql = PrincipalColumns::selectTextWith(QStringLiteral("extra_info, rel_info"))
        + QStringLiteral(" WHERE (from_asset_id = ?1 OR to_asset_id = ?1) AND type IN (%1, %2, %3, %4) ORDER BY "
                         "record_time ASC, create_date ASC, record_id ASC")
              .arg(ledger::recordTypeCode(ledger::RecordType::borrowing))
              .arg(ledger::recordTypeCode(ledger::RecordType::lending))
              .arg(ledger::recordTypeCode(ledger::RecordType::repayment))
              .arg(ledger::recordTypeCode(ledger::RecordType::collection));
    // Read into a vector, then moved into a list of the exact size: growing
    // a QList of entries one by one reallocates far more often.
    std::vector<ledger::LedgerEntry> read;
    db.forEachRow(sql, {loanId}, [&read](const db::RowCursor& row) { readPrincipalEntry(row, read.emplace_back()); });
    return QList<ledger::LedgerEntry>(std::make_move_iterator(read.begin()), std::make_move_iterator(read.end()));
}

DebtRecomputeResult saveLoanRecompute(db::Connection& db, const db::Asset& loan, const ledger::RateTable& rates,
                                      qint64 nowMs, bool allowReopen)
{
    DebtRecomputeResult result =
        recomputeDebtPrincipal(loanPrincipalEntries(db, loan.id), LoanInfo::parse(loan.loanInfo), int(loan.status),
                               loan.currency, int(loan.subType), rates, allowReopen, nowMs);
    db.update(db::AssetsTable(),
              db::AssetsCompanion{.balanceMinor = result.remainingMinor,
                                  .status = qint64(result.status),
                                  .loanInfo = std::optional<QString>(result.loanInfo.encode())},
              QStringLiteral("id = ?"), {loan.id});
    return result;
}

} // namespace zm::debt
