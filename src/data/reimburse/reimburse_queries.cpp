/*
 * Reads reimbursement records through one mapping, RowRead, which pairs each column it picks from
 * the record table with a field of ReimburseRecordRow. The one-off read and the live watch share a
 * single query function, so both give the same rows in the same order.
 */
#include "data/reimburse/reimburse_queries.h"

#include "data/db/column_subset.h"
#include "data/db/live_query.h"
#include "data/db/tables/record_table.h"
#include "data/ledger/record_list_sql.h"

namespace zm::reimburse {

namespace {

using db::Pick;
using db::RecordsTable;
using Row = ReimburseRecordRow;
using RowRead = db::ColumnSubset<
    RecordsTable, Row, Pick<RecordsTable::k_recordId, &Row::recordId>, Pick<RecordsTable::k_type, &Row::type>,
    Pick<RecordsTable::k_moneyMinor, &Row::moneyMinor>, Pick<RecordsTable::k_accountBookId, &Row::accountBookId>,
    Pick<RecordsTable::k_recordTime, &Row::recordTime>, Pick<RecordsTable::k_createDate, &Row::createDate>,
    Pick<RecordsTable::k_recordCatId, &Row::recordCatId>, Pick<RecordsTable::k_assetId, &Row::assetId>,
    Pick<RecordsTable::k_fromAssetId, &Row::fromAssetId>, Pick<RecordsTable::k_remark, &Row::remark>,
    Pick<RecordsTable::k_relInfo, &Row::relInfo>, Pick<RecordsTable::k_extraInfo, &Row::extraInfo>>;

} // namespace

ReimburseQueries::Records ReimburseQueries::readReimburseRecords(db::Connection& c)
{
    // The order clause is appended directly to this text, so the space after the bracket keeps the
    // two apart. The types are literals, which leaves nothing to bind.
    return RowRead::select(c, QStringLiteral("WHERE type IN (3, 15) ") + ledger::kRecordListOrder, {});
}

std::unique_ptr<db::Subscription> ReimburseQueries::watchReimburseRecords(std::function<void(Records)> onResult,
                                                                          OnError onError)
{
    return m_db->watch(&ReimburseQueries::readReimburseRecords, std::move(onResult), std::move(onError),
                       db::tablesOf<db::RecordsTable>());
}

} // namespace zm::reimburse
