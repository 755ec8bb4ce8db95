#include "data/savings/savings_record_owner.h"

#include "data/db/live_query.h"
#include "data/db/tables/money_save_plan_table.h"
#include "data/ledger/record_facts.h"
#include "data/ledger/record_list_sql.h"
#include "data/savings/savings_service.h"

#include <QList>

namespace zm::savings {

namespace {

void readSavingsRecordIds(db::Connection& c, const ledger::RecordFactQuery& query, ledger::RecordLockSet& out)
{
    auto take = [&out](const db::RowCursor& row) { out.savingsRecordIds.insert(row.text(0).trimmed()); };
    if (query.whole) {
        c.forEachRow(QStringLiteral("SELECT record_id FROM money_save_plan_record "
                                    "WHERE record_id IS NOT NULL AND TRIM(record_id) != ''"),
                     {}, take);
    } else if (!query.ids.isEmpty()) {
        c.forEachRow(QStringLiteral("SELECT record_id FROM money_save_plan_record "
                                    "WHERE record_id IN (SELECT value FROM json_each(?1))"),
                     {db::SqlValue(ledger::sqlTextArrayParam(query.ids))}, take);
    }
}

// Deletes the deposit rows that name a removed record and repairs the saved
// amount of each plan they belonged to.
void dropDepositsOfRemovedRecords(db::Connection& c, std::span<const db::LedgerRecord> removed)
{
    QSet<QString> ids;
    for (const db::LedgerRecord& r : removed) {
        if (!r.recordId.trimmed().isEmpty())
            ids.insert(r.recordId.trimmed());
    }
    if (ids.isEmpty())
        return;
    const db::SqlValue idArray(ledger::sqlTextArrayParam(ids));
    QList<qint64> plans;
    c.forEachRow(QStringLiteral("SELECT DISTINCT plan_id FROM money_save_plan_record "
                                "WHERE record_id IN (SELECT value FROM json_each(?1)) ORDER BY plan_id"),
                 {idArray}, [&plans](const db::RowCursor& row) { plans << row.integer(0); });
    if (plans.isEmpty())
        return;
    c.execute(QStringLiteral("DELETE FROM money_save_plan_record WHERE record_id IN (SELECT value FROM json_each(?1))"),
              {idArray});
    for (qint64 plan : std::as_const(plans))
        SavingsService::healSavedMoneyIn(c, plan);
}

class SavingsRecordOwner final : public ledger::RecordOwner {
public:
    QString name() const override { return kSavingsRecordOwner; }

    // Edits change nothing this owner keeps.
    ledger::RecordColumns followedEdits() const override { return {}; }

    QSet<QString> factTables() const override { return db::tablesOf<db::MoneySavePlanRecordsTable>(); }

    void readRecordFacts(db::Connection& c, const ledger::RecordFactQuery& query,
                         ledger::RecordLockSet& out) const override
    {
        readSavingsRecordIds(c, query, out);
    }

    void afterRecordsChanged(db::Connection& c, const ledger::RecordChange& change) const override
    {
        if (change.kind == ledger::RecordChangeKind::removed)
            dropDepositsOfRemovedRecords(c, change.records);
    }
};

} // namespace

const ledger::RecordOwner& savingsRecordOwner()
{
    static const SavingsRecordOwner owner;
    return owner;
}

} // namespace zm::savings
