/*
 * Passes record changes to the owners in list order, and tells a caller beforehand whether an edit
 * would reach one.
 */
#include "data/ledger/record_owner.h"

namespace zm::ledger {

void notifyRecordOwners(db::Connection& c, const RecordChange& change, const QString& writer)
{
    for (const RecordOwner* owner : recordOwners()) {
        if (!writer.isEmpty() && owner->name() == writer)
            continue;
        // Insertions and removals skip this test and reach each owner but the writer.
        if (change.kind == RecordChangeKind::edited && !(owner->followedEdits() & change.columns))
            continue;
        owner->afterRecordsChanged(c, change);
    }
}

bool ownersFollowEdit(RecordColumns columns, const QString& writer)
{
    for (const RecordOwner* owner : recordOwners()) {
        // Must match the two skips in notifyRecordOwners, or the answer would differ from who is
        // told.
        if ((writer.isEmpty() || owner->name() != writer) && (owner->followedEdits() & columns))
            return true;
    }
    return false;
}

QSet<QString> recordOwnerFactTables()
{
    QSet<QString> tables;
    for (const RecordOwner* owner : recordOwners())
        tables.unite(owner->factTables());
    return tables;
}

} // namespace zm::ledger
