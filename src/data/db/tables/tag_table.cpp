/*
 * Rewrites a record's tag links by deleting the old ones before inserting the new.
 */
#include "data/db/tables/tag_table.h"

#include "data/db/connection.h"

#include <QSet>

namespace zm::db {

void replaceRecordTags(Connection& db, const QString& recordId, const QStringList& tagIds)
{
    const TagRecordsTable links;
    db.deleteWhere(links, QStringLiteral("record_id = ?"), {recordId});
    QSet<QString> seen;
    for (const QString& tagId : tagIds) {
        // A repeated id would violate the (tag_id, record_id) primary key.
        if (seen.contains(tagId))
            continue;
        seen.insert(tagId);
        db.insert(links, TagRecordsCompanion{.tagId = tagId, .recordId = recordId});
    }
}

} // namespace zm::db
