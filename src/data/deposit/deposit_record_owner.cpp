#include "data/deposit/deposit_record_owner.h"

#include "data/db/live_query.h"
#include "data/db/tables/asset_table.h"
#include "data/ledger/record_facts.h"

namespace zm::deposit {

namespace {

class DepositRecordOwner final : public ledger::RecordOwner {
public:
    QString name() const override { return kDepositRecordOwner; }

    // Edits change nothing this owner keeps.
    ledger::RecordColumns followedEdits() const override { return {}; }

    QSet<QString> factTables() const override { return db::tablesOf<db::AssetsTable>(); }

    // The deposit lists of every account are read whatever the query: the
    // list names record ids inside JSON.
    void readRecordFacts(db::Connection& c, const ledger::RecordFactQuery&, ledger::RecordLockSet& out) const override
    {
        c.forEachRow(QStringLiteral("SELECT fixed_deposit_info FROM asset "
                                    "WHERE fixed_deposit_info IS NOT NULL AND TRIM(fixed_deposit_info) != ''"),
                     {}, [&out](const db::RowCursor& row) {
                         db::Asset account;
                         account.fixedDepositInfo = row.text(0);
                         out.fixedDepositRecordIds.unite(ledger::fixedDepositRecordIdsOf({account}));
                     });
    }
};

} // namespace

const ledger::RecordOwner& depositRecordOwner()
{
    static const DepositRecordOwner owner;
    return owner;
}

} // namespace zm::deposit
