#include "data/installment/installment_record_owner.h"

#include "core/dropped.h"
#include "core/failure.h"
#include "data/db/live_query.h"
#include "data/db/tables/installment_table.h"
#include "data/installment/installment_credit_sync.h"
#include "data/ledger/record_facts.h"
#include "data/ledger/record_list_sql.h"
#include "domain/installment/installment_rules.h"

#include <QStringList>

#include <algorithm>

namespace zm::installment {

namespace {

// The instalment keys of the records that more than one stored record
// carries. The count runs over the whole table, but only for the keys the
// records hold, and not at all when they hold none (a scan of every record
// is the dearest part of the lock set, and most periods have no instalments).
void readSiblingInstallmentKeys(db::Connection& c, const std::vector<db::LedgerRecord>& records,
                                ledger::RecordLockSet& out)
{
    QSet<QString> keys;
    for (const db::LedgerRecord& r : records) {
        if (r.installment && !r.installment->trimmed().isEmpty())
            keys.insert(*r.installment);
    }
    if (keys.isEmpty())
        return;
    c.forEachRow(QStringLiteral("SELECT installment FROM record WHERE installment IS NOT NULL "
                                "AND installment IN (SELECT value FROM json_each(?1)) "
                                "GROUP BY installment HAVING COUNT(*) > 1"),
                 {db::SqlValue(ledger::sqlTextArrayParam(keys))},
                 [&out](const db::RowCursor& row) { out.siblingInstallmentKeys.insert(row.text(0).trimmed()); });
}

// The plans settled early: every plan (`onlyPlanIds` null) or the given
// ones (an empty set reads nothing). A plan whose data cannot be read is
// left out.
void readEarlySettledPlans(db::Connection& c, const QSet<qint64>* onlyPlanIds, ledger::RecordLockSet& out)
{
    auto take = [&out](const db::RowCursor& row) {
        try {
            const InstallmentExtra extra =
                InstallmentExtra::parse(row.isNull(1) ? std::nullopt : std::optional<QString>(row.text(1)));
            if (extra.settledEarly())
                out.earlySettledInstallments.insert(row.integer(0), extra.settledPeriod());
        } catch (const Failure&) {
            // a plan whose data cannot be read is left out
            countDropped(DropReason::damagedData);
        }
    };
    if (!onlyPlanIds) {
        c.forEachRow(QStringLiteral("SELECT id, exi FROM installment"), {}, take);
    } else if (!onlyPlanIds->isEmpty()) {
        QStringList numbers;
        for (qint64 id : *onlyPlanIds)
            numbers << QString::number(id);
        const QString array = QLatin1Char('[') + numbers.join(QLatin1Char(',')) + QLatin1Char(']');
        c.forEachRow(QStringLiteral("SELECT id, exi FROM installment WHERE id IN (SELECT value FROM json_each(?1))"),
                     {db::SqlValue(array)}, take);
    }
}

// Rebuilds the unbilled entry in credit_info of the credit account of every
// plan a removed record belonged to; a plan whose data cannot be read is
// passed over.
void syncCreditEntriesOfPlansOf(db::Connection& db, std::span<const db::LedgerRecord> removed)
{
    std::vector<qint64> planIds;
    for (const db::LedgerRecord& r : removed) {
        if (const auto key = parseInstallmentRecordKey(r.installment);
            key && std::find(planIds.begin(), planIds.end(), key->installmentId) == planIds.end())
            planIds.push_back(key->installmentId);
    }
    for (qint64 planId : planIds) {
        const auto plans = db.selectRows(db::InstallmentsTable(), QStringLiteral("WHERE id = ?1"), {planId});
        if (plans.empty())
            continue;
        const db::Installment& plan = plans.front();
        try {
            syncCreditEntryByLiveRecords(db, plan, parseCreditedPeriods(plan.credited, plan.periods));
        } catch (const Failure&) {
            // this plan is passed over
            countDropped(DropReason::damagedData);
        }
    }
}

class InstallmentRecordOwner final : public ledger::RecordOwner {
public:
    QString name() const override { return kInstallmentRecordOwner; }

    // Edits change nothing this owner keeps.
    ledger::RecordColumns followedEdits() const override { return {}; }

    QSet<QString> factTables() const override { return db::tablesOf<db::InstallmentsTable, db::RecordsTable>(); }

    void readRecordFacts(db::Connection& c, const ledger::RecordFactQuery& query,
                         ledger::RecordLockSet& out) const override
    {
        readSiblingInstallmentKeys(c, query.records, out);
        if (query.whole) {
            readEarlySettledPlans(c, nullptr, out);
            return;
        }
        QSet<qint64> planIds;
        for (const db::LedgerRecord& r : query.records) {
            if (r.recordId.trimmed().isEmpty())
                continue;
            if (const auto key = parseInstallmentRecordKey(r.installment))
                planIds.insert(key->installmentId);
        }
        readEarlySettledPlans(c, &planIds, out);
    }

    void afterRecordsChanged(db::Connection& c, const ledger::RecordChange& change) const override
    {
        if (change.kind == ledger::RecordChangeKind::removed)
            syncCreditEntriesOfPlansOf(c, change.records);
    }
};

} // namespace

const ledger::RecordOwner& installmentRecordOwner()
{
    static const InstallmentRecordOwner owner;
    return owner;
}

} // namespace zm::installment
