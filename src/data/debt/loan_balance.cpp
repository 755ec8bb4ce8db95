#include "data/debt/loan_balance.h"

#include "data/db/tables/record_table.h"

namespace zm::debt {

QList<LedgerEntry> loanPrincipalEntries(db::Connection& db, qint64 loanId)
{
    static const QString tail = QStringLiteral("WHERE (from_asset_id = ?1 OR to_asset_id = ?1) AND type IN (%1, %2, %3, %4) "
                                               "ORDER BY record_time ASC, create_date ASC, record_id ASC")
                                    .arg(recordTypeCode(RecordType::borrowing))
                                    .arg(recordTypeCode(RecordType::lending))
                                    .arg(recordTypeCode(RecordType::repayment))
                                    .arg(recordTypeCode(RecordType::collection));
    QList<LedgerEntry> entries;
    for (const db::LedgerRecord& r : db.selectRows(db::RecordsTable(), tail, {loanId}))
        entries.push_back(ledgerEntryOf(r));
    return entries;
}

DebtRecomputeResult saveLoanRecompute(db::Connection& db, const db::Asset& loan, const RateTable& rates, qint64 nowMs,
                                      bool allowReopen)
{
    DebtRecomputeResult result = recomputeDebtPrincipal(loanPrincipalEntries(db, loan.id), LoanInfo::parse(loan.loanInfo),
                                                        int(loan.status), loan.currency, int(loan.subType), rates,
                                                        allowReopen, nowMs);
    db.update(db::AssetsTable(),
              db::AssetsCompanion{.balanceMinor = result.remainingMinor,
                                  .status = qint64(result.status),
                                  .loanInfo = std::optional<QString>(result.loanInfo.encode())},
              QStringLiteral("id = ?"), {loan.id});
    return result;
}

} // namespace zm::debt
