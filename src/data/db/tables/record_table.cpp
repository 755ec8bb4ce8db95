/*
 * Writes a record with a single upsert whose SQL is built from the columns present in the
 * companion. A bit mask of those columns shapes the statement, and a second walk over the same
 * companion collects the arguments. Both must select the same columns in the same order, because
 * parameters are matched by position.
 */
#include "data/db/tables/record_table.h"

#include "data/db/connection.h"

namespace zm::db {

namespace {

// INSERT of the present columns with an ON CONFLICT clause on the key that
// updates every present non-key column from the refused row, create_date only
// where the stored row has none.
QString buildKeepCreateDateUpsert(quint64 mask)
{
    const TableInfo& t = LedgerRecord::tableInfo();
    QStringList names;
    QStringList params;
    QStringList sets;
    int param = 0;
    for (int i = 0; i < t.columnCount(); ++i) {
        // Parameters are numbered by present column, not by index: with record_id, type and
        // money_minor present (bits 0, 1 and 3, mask 11) they are ?1, ?2 and ?3.
        if (!(mask & (quint64(1) << i)))
            continue;
        const ColumnInfo& col = t.columns()[static_cast<size_t>(i)];
        names << col.quotedName;
        params << QStringLiteral("?%1").arg(++param);
        if (col.spec->key != KeyRole::plain)
            continue;
        // The stored value comes first in COALESCE: stored 5 and given 9 keeps 5, stored NULL
        // takes 9.
        if (i == RecordsTable::k_createDate)
            sets << col.quotedName + QStringLiteral(" = COALESCE(") + t.quotedName() + QLatin1Char('.') + col.quotedName
                    + QStringLiteral(", \"excluded\".") + col.quotedName + QLatin1Char(')');
        else
            sets << col.quotedName + QStringLiteral(" = \"excluded\".") + col.quotedName;
    }
    QString sql = QStringLiteral("INSERT INTO ") + t.quotedName() + QStringLiteral(" (")
        + names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") + params.join(QStringLiteral(", "))
        + QStringLiteral(") ON CONFLICT (") + t.columns()[RecordsTable::k_recordId].quotedName
        + QStringLiteral(") DO ");
    // UPDATE SET with an empty list is not valid SQL.
    sql += sets.isEmpty() ? QStringLiteral("NOTHING") : QStringLiteral("UPDATE SET ") + sets.join(QStringLiteral(", "));
    return sql;
}

} // namespace

void upsertRecordKeepingCreateDate(Connection& db, const RecordsCompanion& record)
{
    RecordsTable().validateIntegrity(record, true);
    const quint64 mask = presentMask(record) & ((quint64(1) << LedgerRecord::tableInfo().columnCount()) - 1);
    SqlArgs args;
    record.forEachValue([&](int i, const auto& v) {
        if (i < LedgerRecord::tableInfo().columnCount() && v.isPresent())
            args.push_back(detail::toSql(v.get()));
    });
    db.execute(buildKeepCreateDateUpsert(mask), args);
}

} // namespace zm::db
