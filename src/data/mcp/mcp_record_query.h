// query_records: the agent's search over the ledger (book, date range, type,
// category, account, tag, keyword and amount range), paged newest first, and
// the record-summary JSON other tools reuse. Records of hidden accounts and
// the records linked to them never appear; masked records show no amounts
// and never match an amount bound. Each function runs on the caller's
// connection; refusals are validation Failures with the argument readers'
// messages (domain/mcp/mcp_arguments.h) or this tool's own.
#pragma once

#include "core/json_text.h"
#include "data/db/connection.h"
#include "data/db/tables/account_book_table.h"
#include "data/db/tables/record_category_table.h"
#include "data/db/tables/record_table.h"
#include "data/db/tables/tag_table.h"
#include "data/mcp/mcp_privacy.h"
#include "domain/ledger/rate_table.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <optional>

namespace zm::mcp {

// What a record summary names: books, categories, accounts and tags by id.
struct McpRecordLookups {
    QHash<qint64, db::AccountBook> books;
    QHash<qint64, db::RecordCategory> categories;
    McpAssetMap assets;
    QHash<QString, db::Tag> tags;
};
// Every book, category, account (any status) and tag.
McpRecordLookups loadMcpRecordLookups(db::Connection& c);

// "" for an unknown category; its name at the top level or when its parent
// is gone; else "<parent>><name>".
QString mcpCategoryPathLabel(qint64 categoryId, const QHash<qint64, db::RecordCategory>& categories);

// The record-summary object, masked or not; the tags are `tagIds` in order,
// each named by its tag or by its id when the tag is gone. Throws
// "币种代码无效" when an unmasked amount's currency is not a valid code.
Json serializeMcpRecordSummary(const db::LedgerRecord& record, const McpRecordLookups& lookups, bool masked,
                               const QStringList& tagIds);

// A date bound in epoch milliseconds (none when absent or blank): an integer
// or digits as seconds or milliseconds, "YYYY-M-D" at the start of the local
// day or (endOfDay) at 23:59:59.999, any other text as the moment written.
std::optional<qint64> parseMcpFilterDateBound(const Json& value, const QString& name, bool endOfDay, qint64 nowMs);
// An optional amount bound in minor units (CNY, at most 88888888888.00).
std::optional<qint64> parseMcpOptionalMoneyMinor(const Json& value, const QString& name);
// The categories a reference selects: an id (a top-level one with its
// children), a "parent>child" path (also "/", "／", "-") naming the child
// only, else a name (top-level ones with their children); empty for none.
QSet<qint64> matchMcpCategoryIdsAcrossScope(const std::vector<db::RecordCategory>& categories,
                                            const QString& reference);
// |base amount| in CNY minor units that amount bounds compare: the
// snapshot's base amount, else the amount converted from its primary
// currency when a usable rate exists, else the amount itself.
BigInt mcpBaseAbsMinorForFilter(const db::LedgerRecord& record, const McpAssetMap& assets,
                                const ledger::RateTable& rates);

// query_records of `arguments`:
// {"total_count","limit","offset","has_more","records":[summary]}.
Json mcpQueryRecords(db::Connection& c, const Json& arguments, qint64 nowMs);

// An id list as the JSON array text bound to "IN (SELECT value FROM
// json_each(?))", so no id reaches the SQL text and no list meets SQLite's
// variable limit.
QString mcpIdArrayParam(const QList<qint64>& ids);
QString mcpIdArrayParam(const QStringList& ids);

} // namespace zm::mcp
