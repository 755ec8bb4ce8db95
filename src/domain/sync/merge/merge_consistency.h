// The checks a merged ledger passes before the merge accepts it: the
// cross-table reference check, the data health check over snapshot tables
// and the loan over-repayment test. Each takes snapshot tables (a JSON
// object of table name -> list of rows; a missing table counts as empty)
// and keeps no state. The driver compares a finding of the merged tables
// with the same check on each input snapshot: what either device already
// had does not block the merge.
#pragma once

#include "core/json_text.h"
#include "domain/health/data_health.h"
#include "domain/ledger/rate_table.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace zm::sync {

// Every row whose reference to another table points to nothing or to a
// category of another book, as texts "<table>|<relation>|<values>" (for
// asset_book "asset_book|<asset id>|<book id>"), in the order of the tested
// relations, each text once. Empty when every reference resolves. Never
// fails: unreadable numbers take their defaults (-1 for a reference),
// unreadable tag lists and keyword-rule data give no ids.
QStringList _collectChildForeignKeyViolations(const Json& tables);

// The tag ids of a tag-list column: none for a non-text or blank value; a
// text starting "[" that parses as a JSON list gives its elements (null as
// "", others as their text form) trimmed; any other text is split at
// commas. Empty ids are dropped; duplicates collapse.
QSet<QString> _extractTagIdsFromRawField(const Json& value);

// The data health report of the tables, made by evaluateDataHealth over
// their rows with no attachment names. Throws the Failure of
// decodeMinorJson for a money value that is not an integer amount.
health::DataHealthReport _runHealthCheckOnTables(const Json& tables, const ledger::RateTable& rateTable, qint64 nowMs);

// The health rows of snapshot tables, as _runHealthCheckOnTables passes
// them (nowMs and no attachment names). Throws like it.
health::DataHealthInput healthInputOfTables(const Json& tables, qint64 nowMs);

// True when the loan account `assetId` of these tables (type 4, sub-type 99
// or 100) is repaid beyond its principal by its borrowing, lending,
// repayment and collection records (interest never counts). False for a
// missing or other account. Throws the failures of decodeMinorJson,
// LoanInfo::parse ("借贷附加信息格式损坏") and of reading a record's
// extra_info ("账单附加信息格式损坏").
bool _isDebtAssetOverSettledInTables(qint64 assetId, const Json& tables, const ledger::RateTable& rateTable);

// The driver's use of the reference check: none when the merged tables
// resolve every reference; else the first merged violation that is an
// asset_book one or that neither input snapshot has gives the refusal
// "合并后存在跨表外键冲突：" + the violation. Never fails.
std::optional<QString> foreignKeyRefusal(const Json& mergedTables, const Json& localTables, const Json& remoteTables);

// The driver's use of the health check: none when the merged report is
// healthy; else the first merged issue that is an error, or a warning whose
// signature neither input report has, gives the refusal "合并后数据体检拦截："
// + its title (info issues never refuse). Throws like
// _runHealthCheckOnTables.
std::optional<QString> healthCheckRefusal(const Json& mergedTables, const Json& localTables, const Json& remoteTables,
                                          const ledger::RateTable& rateTable, qint64 nowMs);

} // namespace zm::sync
