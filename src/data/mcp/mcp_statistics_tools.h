// The statistics and budget tools: get_statistics (income, expense, counts,
// daily average, category and tag rankings of a date range, one book or
// all) and get_budgets (a period's total and category budgets with their
// usage), computed by the statistics and budget screens' own rules, and the
// budget writes upsert_budget and delete_budget through BudgetService's
// commands. No privacy rule applies: totals are not account money, so
// hidden accounts' records count and nothing is masked.
#pragma once

#include "core/json_text.h"
#include "data/db/connection.h"
#include "data/db/tables/account_book_table.h"
#include "domain/ledger/billing_period.h"

#include <optional>

namespace zm::mcp {

// A budget period as an agent names it.
struct McpBudgetPeriod {
    QString section; // "2025-3" or "2025"
    ledger::BillingPeriod period;
    ledger::BudgetMode mode;
};
// "YYYY-M" a month, "YYYY" a year (1970..2200), else refused with the
// format message; none: the book's budget mode's period holding `nowMs`.
McpBudgetPeriod resolveMcpBudgetPeriod(db::Connection& c, const db::AccountBook& book,
                                       const std::optional<QString>& section, qint64 nowMs);

Json mcpGetStatistics(db::Connection& c, const Json& arguments, qint64 nowMs);
Json mcpGetBudgets(db::Connection& c, const Json& arguments, qint64 nowMs);
// The writes, inside the write path's transaction under `innerCommandId`.
Json mcpUpsertBudgetInTx(db::Connection& c, const Json& arguments, const QString& innerCommandId, qint64 nowMs);
Json mcpDeleteBudgetInTx(db::Connection& c, const Json& arguments, const QString& innerCommandId, qint64 nowMs);

} // namespace zm::mcp
