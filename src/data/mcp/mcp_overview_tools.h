// The agent's orientation: the books, assets and overview resources, the
// get_overview and list_catalog read tools and the create_category_or_tag
// write, with the account and account-overview JSON other tools reuse. All
// answers follow the privacy rules (mcp_privacy.h). Each function runs on
// the caller's connection: the reads in one read unit, the write inside the
// write path's transaction. Failures are validation Failures with the
// argument readers' messages (domain/mcp/mcp_arguments.h) or the services'
// own refusals; storage errors pass.
#pragma once

#include "core/json_text.h"
#include "data/db/connection.h"
#include "data/db/tables/account_book_table.h"
#include "data/db/tables/asset_table.h"
#include "domain/account/account_overview.h"
#include "domain/mcp/mcp_config.h"

#include <QDateTime>
#include <QString>

namespace zm::mcp {

// The member `key` of a tool's arguments; a null value when absent (or when
// the arguments are not an object).
const Json& mcpArgumentOf(const Json& object, const char* key);

// Sets `minorKey` / `decimalKey` to the amount's minor units and decimal text
// in `currency`, or to null and "***" when masked; throws "币种代码无效" for an
// unmasked amount whose currency is not a valid code.
void putMcpAmount(Json& out, const char* minorKey, const char* decimalKey, const BigInt& minor, const QString& currency,
                  bool masked);

// The books (by sort, then id) and the one the "book" argument names (an id
// or a name; absent: the current book); throws "当前尚无可用账本" or
// "找不到账本：<reference>".
struct McpBookChoice {
    std::vector<db::AccountBook> books;
    qint64 currentId = 1;
    db::AccountBook selected;
};
McpBookChoice chooseMcpBook(db::Connection& c, const Json& arguments);

// "2025-03-07" of a local date-time.
QString formatMcpDate(const QDateTime& local);
// {"id","name","kind","type","sub_type","status","currency",["money_hidden"],
// "balance_minor","decimal","balance_decimal",[four credit keys],
// "counted_in_net_worth","group_name","remark"}; throws "币种代码无效" for an
// unmasked account whose currency is not a valid code.
Json serializeMcpAsset(const db::Asset& asset, bool amountsHidden);
// The totals in "CNY", null and "***" when masked.
Json serializeMcpAssetOverview(const account::AssetOverview& overview, bool masked);

// {"active_book_id","books":[{"id","name","start_day","is_active"}]}
Json readMcpBooksResource(db::Connection& c);
// The current book's open accounts with the overview and the mask flags.
Json readMcpAssetsResource(db::Connection& c);
// get_overview of `arguments` ("book"); `nowMs` picks the current period.
Json mcpGetOverview(db::Connection& c, const Json& arguments, qint64 nowMs);
// list_catalog of `arguments` ("book", "include_hidden"); include_hidden is
// refused under the read-only tier.
Json mcpListCatalog(db::Connection& c, const Json& arguments, McpPermissionTier tier);
// create_category_or_tag: answers an existing entry of the same name with
// "already_existed": true, else creates it through the catalogue's command
// under `innerCommandId` (a savepoint of the caller's transaction).
Json mcpCreateCategoryOrTagInTx(db::Connection& c, const Json& arguments, const QString& innerCommandId, qint64 nowMs);

} // namespace zm::mcp
