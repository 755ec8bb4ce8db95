// The one writer of a loan account's balance, status and loan document. Every
// write that changes a loan's principal or repayment records (the debt
// service, the ledger's record deletion, batch edits) ends with it, so every
// caller gets the same answer from the same rows. Runs on the caller's
// connection inside the caller's transaction.
#pragma once

#include "data/db/connection.h"
#include "data/db/tables/asset_table.h"
#include "domain/debt/loan_rules.h"
#include "domain/ledger/rate_table.h"

namespace zm::debt {

// The loan's principal and repayment records (types 5 to 8) naming it as
// source or target, oldest first (record time, creation time, record id),
// with what the recompute reads of them: type, amount and snapshot, the
// snapshot parsed from extra_info's bytes (every other field keeps its
// default, the links too: rel_info is only checked). Fails with corruptData
// when a record's extra_info or rel_info is unreadable, as ledgerEntryOf
// does.
QList<ledger::LedgerEntry> loanPrincipalEntries(db::Connection& db, qint64 loanId);

// Recomputes `loan` from its records (recomputeDebtPrincipal with `rates`,
// `allowReopen` and `nowMs`) and writes balance_minor, status and loan_info
// in one update. Returns the recompute. Fails with the loan document's
// corruptData, validation "借贷类型无效" for another sub-type, and storage
// errors; nothing is written then.
DebtRecomputeResult saveLoanRecompute(db::Connection& db, const db::Asset& loan, const ledger::RateTable& rates,
                                      qint64 nowMs, bool allowReopen = false);

} // namespace zm::debt
