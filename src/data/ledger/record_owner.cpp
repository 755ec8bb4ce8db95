#include "data/ledger/record_owner.h"

namespace zm::ledger {

void notifyRecordOwners(db::Connection& c, const RecordChange& change, const QString& writer)
{
    for (const RecordOwner* owner : recordOwners()) {
        if (writer.isEmpty() || owner->name() != writer)
            owner->afterRecordsChanged(c, change);
    }
}

QSet<QString> recordOwnerFactTables()
{
    QSet<QString> tables;
    for (const RecordOwner* owner : recordOwners())
        tables.unite(owner->factTables());
    return tables;
}

} // namespace zm::ledger
