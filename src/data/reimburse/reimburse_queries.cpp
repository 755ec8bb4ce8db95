#include "data/reimburse/reimburse_queries.h"

#include "data/db/live_query.h"
#include "data/db/query_rows.h"
#include "data/ledger/record_list_sql.h"

namespace zm::reimburse {

ReimburseQueries::Records ReimburseQueries::readReimburseRecords(db::Connection& c)
{
    Records out;
    c.forEachRow(db::selectAllSql(db::LedgerRecord::tableInfo(),
                                  QStringLiteral("WHERE type IN (3, 15) ") + ledger::kRecordListOrder),
                 {}, [&out](const db::RowCursor& row) { db::readRow(row, out.emplace_back()); });
    return out;
}

std::unique_ptr<db::Subscription> ReimburseQueries::watchReimburseRecords(std::function<void(Records)> onResult,
                                                                          OnError onError)
{
    return m_db->watch(&ReimburseQueries::readReimburseRecords, std::move(onResult), std::move(onError),
                       db::tablesOf<db::RecordsTable>());
}

} // namespace zm::reimburse
