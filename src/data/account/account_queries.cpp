#include "data/account/account_queries.h"

#include "data/db/query_rows.h"
#include "data/db/tables/record_table.h"
#include "data/db/tables/asset_table.h"
#include "data/db/tables/record_category_table.h"
#include "data/db/live_query.h"
#include "domain/ledger/account_codes.h"
#include "domain/ledger/ledger_entry.h"

namespace zm {

namespace {

using db::Connection;
using namespace db;


AccountQueryTypes::Records recordsWhere(Connection& c, const QString& tail, qint64 accountId)
{
    return c.selectRows(db::RecordsTable(), tail, {accountId});
}

} // namespace

std::unique_ptr<db::Subscription> AssetFlowQueries::watchAllCategories(std::function<void(Categories)> onResult,
                                                                       OnError onError)
{
    auto all = [](Connection& c) {
        return c.selectRows(db::RecordCategoriesTable(), QStringLiteral("ORDER BY sort ASC, id ASC"));
    };
    return m_db->watch(all, std::move(onResult), std::move(onError), db::tablesOf<db::RecordCategoriesTable>());
}

std::unique_ptr<db::Subscription> AssetFlowQueries::watchAssetRecords(qint64 accountId,
                                                                      std::function<void(Records)> onResult,
                                                                      OnError onError)
{
    auto flow = [accountId](Connection& c) {
        return recordsWhere(c,
                            QStringLiteral("WHERE asset_id = ?1 OR from_asset_id = ?1 OR to_asset_id = ?1 ORDER BY "
                                           "record_time DESC, record_id DESC"),
                            accountId);
    };
    return m_db->watch(flow, std::move(onResult), std::move(onError), db::tablesOf<db::RecordsTable, db::AssetsTable>());
}

std::unique_ptr<db::Subscription> CreditQueries::watchCreditCards(std::function<void(Assets)> onResult,
                                                                  OnError onError)
{
    auto cards = [](Connection& c) {
        return c.selectRows(db::AssetsTable(), QStringLiteral("WHERE type = ?1 ORDER BY sort ASC, id ASC"),
                            {kCreditAccountType});
    };
    return m_db->watch(cards, std::move(onResult), std::move(onError), db::tablesOf<db::AssetsTable>());
}

std::unique_ptr<db::Subscription> CreditQueries::watchCardRecords(qint64 accountId,
                                                                  std::function<void(Records)> onResult,
                                                                  OnError onError)
{
    auto records = [accountId](Connection& c) {
        return recordsWhere(c,
                            QStringLiteral("WHERE asset_id = ?1 OR from_asset_id = ?1 OR to_asset_id = ?1 ORDER BY "
                                           "record_time DESC, create_date DESC, record_id DESC"),
                            accountId);
    };
    return m_db->watch(records, std::move(onResult), std::move(onError), db::tablesOf<db::RecordsTable>());
}

} // namespace zm
