/*
 * Answers which budget a record under entry counts against and how far that budget is used. The
 * settings decide whether a hint is given and which modes are tried; each try derives the billing
 * period from the record's own time, picks one budget from that section's rows, and only then
 * reads the entries needed for its usage. The start day and category nodes are loaded once and
 * shared by both tries. Nothing is written.
 */
#include "data/budget/record_budget_hint.h"

#include "data/budget/budget_queries.h"
#include "data/db/live_query.h"
#include "data/db/preferences.h"
#include "data/db/tables/account_book_table.h"
#include "data/db/tables/budget_table.h"
#include "data/db/tables/preference_table.h"
#include "data/ledger/ledger_queries.h"
#include "domain/ledger/ledger_entry.h"
#include "domain/settings/app_settings.h"

#include <set>

namespace zm::budget {

namespace {

// A missing book falls back to start day 1 instead of failing, so the period can still be
// computed.
int bookStartDay(db::Connection& c, qint64 bookId)
{
    const auto books = c.selectRows(db::AccountBooksTable(), QStringLiteral("WHERE id = ?1"), {bookId});
    return books.empty() ? 1 : books.front().startDay;
}

// The categories a category budget on `node` counts: the category and,
// for a top-level one, its direct children.
std::vector<qint64> countedCategories(const BudgetCategoryNode& node, const std::map<qint64, BudgetCategoryNode>& nodes)
{
    std::vector<qint64> ids{node.id};
    // The value -1 marks a top-level category. If 5 is top-level and 6 and 7 have parent 5, the
    // result is 5, 6, 7; for 6 it is just 6. One level is enough here, as grandchildren are not
    // followed.
    if (node.parentId == -1) {
        for (const auto& [id, n] : nodes)
            if (n.parentId == node.id)
                ids.push_back(id);
    }
    return ids;
}

// The usage of the budget the record falls under in one mode's period, or
// nothing when that period has no budgets or none applies. The budget is
// picked from the budget rows first; then only the records its usage
// counts are read: the category's (and its children's) for a category
// budget, the whole period only for the total.
std::optional<BudgetUsage> resolveForMode(db::Connection& c, const RecordBudgetHintQuery& query,
                                          ledger::BudgetMode mode, int startDay,
                                          const std::map<qint64, BudgetCategoryNode>& nodes)
{
    // Based on the time of the record and not on the current time, so a backdated record is judged
    // by the budgets of its own period.
    const ledger::BillingPeriod period = mode == ledger::BudgetMode::yearly
        ? ledger::BillingPeriod::containingYear(query.recordTimeMs, startDay)
        : ledger::BillingPeriod::containing(query.recordTimeMs, startDay);
    // The order decides which row wins when several share a category or several totals exist.
    const auto budgets =
        c.selectRows(db::BudgetsTable(),
                     QStringLiteral("WHERE book_id = ?1 AND section = ?2 ORDER BY budget_type ASC, sort ASC, id ASC"),
                     {query.bookId, ledger::budgetSectionFor(mode, period)});
    if (budgets.empty())
        return std::nullopt;

    // Only the record's category and its parent are asked about; of several
    // budgets on one category the last in the budget order answers.
    std::set<qint64> asked;
    // Without a chosen category the set stays empty, so no category budget can match and only the
    // total is left.
    if (query.categoryId > 0) {
        asked.insert(query.categoryId);
        // For a top-level category this adds the -1 marker, which the node check below filters out
        // unless a category has that id.
        if (const auto node = nodes.find(query.categoryId); node != nodes.end())
            asked.insert(node->second.parentId);
    }
    // These pointers refer into the budgets vector, which must stay unchanged until the usage is
    // computed.
    const db::Budget* total = nullptr;
    std::map<qint64, const db::Budget*> categoryBudgets;
    for (const db::Budget& budget : budgets) {
        // The first total in the order is kept, while for categories a later row replaces an
        // earlier one.
        if (budget.budgetType == 0 && budget.recordCatId == -1) {
            if (!total)
                total = &budget;
            continue;
        }
        // Budgets on categories the book no longer has are dropped here, so every id offered to
        // the pick has a node.
        if ((budget.budgetType != 1 && budget.budgetType != 2) || !asked.count(budget.recordCatId)
            || !nodes.count(budget.recordCatId))
            continue;
        categoryBudgets[budget.recordCatId] = &budget;
    }
    std::set<qint64> budgeted;
    for (const auto& [id, budget] : categoryBudgets)
        budgeted.insert(id);

    const RecordBudgetHintPick pick =
        pickRecordBudgetHint(budgeted, nodes, query.incomeSide, query.categoryId, total != nullptr);
    switch (pick.kind) {
    case RecordBudgetHintPick::Kind::none: return std::nullopt;
    case RecordBudgetHintPick::Kind::total: {
        // Total usage depends on all entries of the period, so this wider read happens only once
        // the total has been picked.
        const stats::SharedLedgerEntries entries =
            BudgetQueries::readBudgetPeriodEntries(c, query.bookId, period.startMs(), period.endMs());
        return computeTotalBudgetUsage(total->amountMinor, *entries);
    }
    case RecordBudgetHintPick::Kind::category: break;
    }
    const db::Budget& budget = *categoryBudgets.at(pick.categoryId);
    const BudgetCategoryNode& node = nodes.at(pick.categoryId);
    const std::vector<ledger::LedgerEntry> entries = BudgetQueries::readBudgetCategoryEntries(
        c, query.bookId, period.startMs(), period.endMs(), countedCategories(node, nodes));
    std::vector<BudgetCategoryNode> nodeList;
    nodeList.reserve(nodes.size());
    for (const auto& [id, n] : nodes)
        nodeList.push_back(n);
    return computeCategoryBudgetUsage(nodeList, budget.amountMinor, int(budget.budgetType), node, entries);
}

} // namespace

std::optional<ResolvedRecordBudgetHint> resolveRecordBudgetHintIn(db::Connection& c, const RecordBudgetHintQuery& query)
{
    // Tested before any read. An expense record without a category goes on, since the total budget
    // can still apply to it.
    if (query.categoryId <= 0 && query.incomeSide != 0)
        return std::nullopt;
    const settings::AppSettings settings = settings::AppSettings::parse(db::readPreference(c, db::prefs::appSettings));
    if (!settings.showRecordBudgetHint())
        return std::nullopt;

    const int startDay = bookStartDay(c, query.bookId);
    std::map<qint64, BudgetCategoryNode> nodes;
    for (const db::RecordCategory& category : ledger::bookCategories(c, query.bookId))
        nodes.emplace(category.id, budgetCategoryNodeOf(category));

    // An empty usage stays empty, and a found one is tagged with the mode that produced it, so the
    // caller can tell monthly from yearly.
    auto attempt = [&](ledger::BudgetMode mode) -> std::optional<ResolvedRecordBudgetHint> {
        std::optional<BudgetUsage> usage = resolveForMode(c, query, mode, startDay, nodes);
        if (!usage)
            return std::nullopt;
        return ResolvedRecordBudgetHint{mode, std::move(*usage)};
    };
    switch (settings.recordBudgetHintMode()) {
    case settings::RecordBudgetHintMode::yearly: return attempt(ledger::BudgetMode::yearly);
    case settings::RecordBudgetHintMode::monthly: return attempt(ledger::BudgetMode::monthly);
    case settings::RecordBudgetHintMode::automatic: break;
    }
    // Yearly budgets are read only if the monthly try found nothing; when both come back empty, so
    // does the hint.
    if (auto monthly = attempt(ledger::BudgetMode::monthly))
        return monthly;
    return attempt(ledger::BudgetMode::yearly);
}

// Has to match the reads above: settings, book, categories, budgets and records. A further table
// read there belongs in this list too.
QSet<QString> recordBudgetHintTables()
{
    return db::tablesOf<db::PreferencesTable, db::AccountBooksTable, db::RecordCategoriesTable, db::BudgetsTable,
                        db::RecordsTable>();
}

} // namespace zm::budget
