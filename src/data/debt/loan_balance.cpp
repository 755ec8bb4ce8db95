#include "data/debt/loan_balance.h"

#include "data/db/tables/record_table.h"
#include "data/ledger/ledger_entry_read.h"

#include <iterator>
#include <utility>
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

// Calls `onEntry` with each of the loan's principal and repayment records
// in loanPrincipalEntries' order, read into one entry that the next row
// overwrites (the recompute keeps none of them).
template <typename F>
void forEachPrincipalEntry(db::Connection& db, qint64 loanId, F&& onEntry)
{
    static const QString sql = PrincipalColumns::selectTextWith(QStringLiteral("extra_info, rel_info"))
        + QStringLiteral(" WHERE (from_asset_id = ?1 OR to_asset_id = ?1) AND type IN (%1, %2, %3, %4) ORDER BY "
                         "record_time ASC, create_date ASC, record_id ASC")
              .arg(ledger::recordTypeCode(ledger::RecordType::borrowing))
              .arg(ledger::recordTypeCode(ledger::RecordType::lending))
              .arg(ledger::recordTypeCode(ledger::RecordType::repayment))
              .arg(ledger::recordTypeCode(ledger::RecordType::collection));
    ledger::LedgerEntry entry;
    db.forEachRow(sql, {loanId}, [&](const db::RowCursor& row) {
        readPrincipalEntry(row, entry);
        onEntry(std::as_const(entry));
    });
}

} // namespace

QList<ledger::LedgerEntry> loanPrincipalEntries(db::Connection& db, qint64 loanId)
{
    // Read into a vector, then moved into a list of the exact size: growing
    // a QList of entries one by one reallocates far more often.
    std::vector<ledger::LedgerEntry> read;
    forEachPrincipalEntry(db, loanId, [&read](const ledger::LedgerEntry& entry) { read.push_back(entry); });
    return QList<ledger::LedgerEntry>(std::make_move_iterator(read.begin()), std::make_move_iterator(read.end()));
}

DebtRecomputeResult saveLoanRecompute(db::Connection& db, const db::Asset& loan, const ledger::RateTable& rates,
                                      qint64 nowMs, bool allowReopen)
{
    // The records stream through the sums: a loan of thousands of records
    // holds none of them in memory.
    const LoanInfo stored = LoanInfo::parse(loan.loanInfo);
    DebtPrincipalSums sums(int(loan.subType), loan.currency, rates);
    forEachPrincipalEntry(db, loan.id, [&sums](const ledger::LedgerEntry& entry) { sums.add(entry); });
    DebtRecomputeResult result = sums.finish(stored, int(loan.status), allowReopen, nowMs);
    db.update(db::AssetsTable(),
              db::AssetsCompanion{.balanceMinor = result.remainingMinor,
                                  .status = qint64(result.status),
                                  .loanInfo = std::optional<QString>(result.loanInfo.encode())},
              QStringLiteral("id = ?"), {loan.id});
    return result;
}

} // namespace zm::debt
