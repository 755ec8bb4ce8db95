/*
 * Keeps a plan's entry in a credit account's credit_info in step with the plan. syncCreditEntry
 * writes figures the caller already has, while syncCreditEntryByLiveRecords first works them out
 * from the periods whose records exist. Both look up the account, stop unless it is a credit
 * account, and end in writeCreditEntry.
 */
#include "data/installment/installment_credit_sync.h"

#include "data/db/tables/asset_table.h"
#include "data/ledger/ledger_records.h"
#include "domain/installment/installment_rules.h"
#include "domain/ledger/account_codes.h"

namespace zm::installment {

db::SqlArgs planRecordKeyRangeArgs(qint64 planId)
{
    // For plan 12 the bounds are "12-" and "12.". "12-3" lies between them, while "123-1" sorts
    // after "12." because '3' follows '.'.
    const QString id = QString::number(planId);
    return {id + QLatin1Char('-'), id + QLatin1Char('.')};
}

QSet<qint64> livePeriodsOfPlan(db::Connection& db, qint64 planId)
{
    QSet<qint64> periods;
    const auto rows = db.select(QStringLiteral("SELECT installment FROM record WHERE ") + kPlanRecordKeyRange,
                                planRecordKeyRangeArgs(planId));
    for (const db::ResultRow& row : rows) {
        // The key range is only a first filter; the parsed key decides. The set merges records
        // that share a period.
        if (const auto key = parseInstallmentRecordKey(row.textValue(u"installment"));
            key && key->installmentId == planId)
            periods.insert(key->period);
    }
    return periods;
}

namespace {

// Writes the plan's entry into the credit_info of the credit account `account`.
void writeCreditEntry(db::Connection& db, const db::Asset& account, const InstallmentExtra& extra, qint64 planId,
                      bool isFinished, const BigInt& remainingFee, const BigInt& remainingPrincipal, bool remove)
{
    // The new column value is built from the `account` passed in and replaces the stored one, so
    // that account must be freshly read or newer changes to its credit_info are lost.
    const auto creditInfo =
        syncCreditInfoInstallment(account.creditInfo, planId, extra.interestCounted(), isFinished,
                                  extra.principalCounted(), remainingFee, remainingPrincipal, remove);
    db.update(db::AssetsTable(), db::AssetsCompanion{.creditInfo = creditInfo}, QStringLiteral("id = ?"), {account.id});
}

} // namespace

void syncCreditEntry(db::Connection& db, qint64 assetId, const std::optional<QString>& exi, qint64 planId,
                     bool isFinished, const BigInt& remainingFee, const BigInt& remainingPrincipal, bool remove)
{
    const auto account = ledger::findAsset(db, assetId);
    // Returning before the parse means an unreadable exi matters only for a credit account.
    if (!account || account->type != ledger::kCreditAccountType)
        return;
    writeCreditEntry(db, *account, InstallmentExtra::parse(exi), planId, isFinished, remainingFee, remainingPrincipal,
                     remove);
}

void syncCreditEntryByLiveRecords(db::Connection& db, const db::Installment& plan, const QList<qint64>& credited,
                                  const std::optional<std::optional<QString>>& overrideExi)
{
    // Two levels of optional: an empty outer one means the plan's own exi, while a set outer one
    // with an empty inner one means "use no exi".
    const std::optional<QString> exi = overrideExi ? *overrideExi : plan.exi;
    const InstallmentExtra extra = InstallmentExtra::parse(exi);
    if (extra.settledEarly() && !extra.settledPeriod())
        return;
    // Only a credit account keeps the entry: the plan's records are not
    // read for any other.
    const auto account = ledger::findAsset(db, plan.assetId);
    if (!account || account->type != ledger::kCreditAccountType)
        return;
    const EffectiveInstallmentLiability liability = computeEffectiveLiveInstallmentLiability(
        static_cast<InstallmentRounding>(plan.calWay), plan.chargeMinor, static_cast<FeeCharging>(plan.chargeWay),
        credited, extra, livePeriodsOfPlan(db, plan.id), plan.periods, plan.principalMinor,
        static_cast<RemainderPeriod>(plan.remainderIn), plan.startDate);
    // Always passes false for removal; a finished plan is reported through isFinished instead.
    writeCreditEntry(db, *account, extra, plan.id, liability.isFinished, liability.remainingFeeMinor,
                     liability.remainingPrincipalMinor, false);
}

} // namespace zm::installment
