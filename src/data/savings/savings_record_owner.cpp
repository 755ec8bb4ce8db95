#include "data/savings/savings_record_owner.h"

#include "data/db/live_query.h"
#include "data/db/tables/money_save_plan_table.h"
#include "data/ledger/record_facts.h"
#include "data/ledger/record_list_sql.h"
#include "data/savings/savings_service.h"

#include <QList>

#include <algorithm>
#include <utility>
#include <vector>

namespace zm::savings {

namespace {

// Every check-in row that names a record by text: plan, record id.
const QString kTextRecordIdsSql =
    QStringLiteral("SELECT plan_id, record_id FROM money_save_plan_record WHERE typeof(record_id) = 'text'");

void readSavingsRecordIds(db::Connection& c, const ledger::RecordFactQuery& query, ledger::RecordLockSet& out)
{
    auto take = [&out](const db::RowCursor& row) { out.savingsRecordIds.insert(row.text(0).trimmed()); };
    if (query.whole) {
        c.forEachRow(QStringLiteral("SELECT record_id FROM money_save_plan_record "
                                    "WHERE record_id IS NOT NULL AND TRIM(record_id) != ''"),
                     {}, take);
    } else if (!query.ids.isEmpty()) {
        // The table has no index on record_id, so SQLite reads it whole
        // either way; matching here spares it the list of every id (a large
        // batch names tens of thousands).
        c.forEachRow(kTextRecordIdsSql, {}, [&](const db::RowCursor& row) {
            const QString id = row.text(1);
            if (query.ids.contains(id))
                out.savingsRecordIds.insert(id.trimmed());
        });
    }
}

// Deletes the deposit rows that name a removed record and repairs the saved
// amount of each plan they belonged to.
void dropDepositsOfRemovedRecords(db::Connection& c, std::span<const db::LedgerRecord> removed)
{
    std::vector<std::pair<qint64, QString>> checkIns;
    c.forEachRow(kTextRecordIdsSql, {},
                 [&checkIns](const db::RowCursor& row) { checkIns.emplace_back(row.integer(0), row.text(1)); });
    if (checkIns.empty())
        return;
    QSet<QString> ids;
    for (const db::LedgerRecord& r : removed) {
        if (!r.recordId.trimmed().isEmpty())
            ids.insert(r.recordId.trimmed());
    }
    QList<qint64> plans;
    for (const auto& [plan, recordId] : checkIns) {
        if (ids.contains(recordId))
            plans << plan;
    }
    if (plans.isEmpty())
        return;
    std::sort(plans.begin(), plans.end());
    plans.erase(std::unique(plans.begin(), plans.end()), plans.end());
    c.execute(QStringLiteral("DELETE FROM money_save_plan_record WHERE record_id IN (SELECT value FROM json_each(?1))"),
              {db::SqlValue(ledger::sqlTextArrayParam(ids))});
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
