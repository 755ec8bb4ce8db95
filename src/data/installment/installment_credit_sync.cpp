#include "data/installment/installment_credit_sync.h"

#include "data/db/tables/asset_table.h"
#include "data/ledger/ledger_records.h"
#include "domain/installment/installment_rules.h"
#include "domain/ledger/account_codes.h"

namespace zm::installment {

db::SqlArgs planRecordKeyRangeArgs(qint64 planId)
{
    const QString id = QString::number(planId);
    return {id + QLatin1Char('-'), id + QLatin1Char('.')};
}

QSet<qint64> livePeriodsOfPlan(db::Connection& db, qint64 planId)
{
    QSet<qint64> periods;
    const auto rows = db.select(QStringLiteral("SELECT installment FROM record WHERE ") + kPlanRecordKeyRange,
                                planRecordKeyRangeArgs(planId));
    for (const db::ResultRow& row : rows) {
        if (const auto key = parseInstallmentRecordKey(row.textValue(u"installment"));
            key && key->installmentId == planId)
            periods.insert(key->period);
    }
    return periods;
}

void syncCreditEntry(db::Connection& db, qint64 assetId, const std::optional<QString>& exi, qint64 planId,
                     bool isFinished, const BigInt& remainingFee, const BigInt& remainingPrincipal, bool remove)
{
    const auto account = ledger::findAsset(db, assetId);
    if (!account || account->type != kCreditAccountType)
        return;
    const InstallmentExtra extra = InstallmentExtra::parse(exi);
    const auto creditInfo = syncCreditInfoInstallment(account->creditInfo, planId, extra.interestCounted(), isFinished,
                                                      extra.principalCounted(), remainingFee, remainingPrincipal,
                                                      remove);
    db.update(db::AssetsTable(), db::AssetsCompanion{.creditInfo = creditInfo}, QStringLiteral("id = ?"), {assetId});
}

void syncCreditEntryByLiveRecords(db::Connection& db, const db::Installment& plan, const QList<qint64>& credited,
                                  const std::optional<std::optional<QString>>& overrideExi)
{
    const std::optional<QString> exi = overrideExi ? *overrideExi : plan.exi;
    const InstallmentExtra extra = InstallmentExtra::parse(exi);
    if (extra.settledEarly() && !extra.settledPeriod())
        return;
    const EffectiveInstallmentLiability liability = computeEffectiveLiveInstallmentLiability(
        static_cast<InstallmentRounding>(plan.calWay), plan.chargeMinor, static_cast<FeeCharging>(plan.chargeWay),
        credited, extra, livePeriodsOfPlan(db, plan.id), plan.periods, plan.principalMinor,
        static_cast<RemainderPeriod>(plan.remainderIn), plan.startDate);
    syncCreditEntry(db, plan.assetId, exi, plan.id, liability.isFinished, liability.remainingFeeMinor,
                    liability.remainingPrincipalMinor);
}

} // namespace zm::installment
