// The plan's entry in its credit account's list of unposted instalments
// ("inst" in credit_info), kept in line with the periods whose records exist.
// Posting, catch-up, update, settlement and deletion of plans use these, and
// so does the deletion of single records (data/ledger/record_deletion). All
// run on the caller's connection inside the caller's transaction.
#pragma once

#include "core/decimal.h"
#include "data/db/connection.h"
#include "data/db/tables/installment_table.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace zm::installment {

// The WHERE condition that finds the records of plan ?1 by key: the range
// "<id>-" <= installment < "<id>." (the character after '-'), a search on
// the partial index record_installment. Keys such as "12-x" still pass; the
// caller keeps only keys that parse to the plan.
inline const QString kPlanRecordKeyRange = QStringLiteral("installment >= ?1 AND installment < ?2");
// The two bounds of that range for one plan.
db::SqlArgs planRecordKeyRangeArgs(qint64 planId);

// The periods of the plan whose records exist (keys that parse and name it).
QSet<qint64> livePeriodsOfPlan(db::Connection& db, qint64 planId);

// Rewrites or removes the plan's entry in the credit_info of account
// `assetId`; does nothing when the account is missing or not a credit
// account. "cb"/"ci" come from `exi`. Fails with corruptData for an
// unreadable exi or credit_info.
void syncCreditEntry(db::Connection& db, qint64 assetId, const std::optional<QString>& exi, qint64 planId,
                     bool isFinished, const BigInt& remainingFee, const BigInt& remainingPrincipal,
                     bool remove = false);

// Rewrites the plan's entry from the periods whose records exist, with the
// given credited periods and `exi` (the plan's own when none). A plan
// settled early without a settled period is left untouched. Fails with
// corruptData for unreadable side columns.
void syncCreditEntryByLiveRecords(db::Connection& db, const db::Installment& plan, const QList<qint64>& credited,
                                  const std::optional<std::optional<QString>>& overrideExi = std::nullopt);

} // namespace zm::installment
