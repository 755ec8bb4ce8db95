// The references to categories and books that a plain column UPDATE cannot
// move: remark suggestions (merged by text), budgets (merged by section with
// the budget tree kept consistent) and the category and book ids inside the
// JSON of automatic-bill rules and drafts. Every function runs inside the
// caller's transaction and opens none of its own.
#pragma once

#include "data/db/connection.h"
#include "core/decimal.h"
#include "data/db/tables/budget_table.h"
#include "data/db/tables/record_category_table.h"

#include <QList>
#include <QString>

#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace zm::catalog {

// The category id a pending bill draft names: "categoryId", or "cate" when
// that is absent or null; a positive integer or a trimmed decimal text of
// one. Text that is not a JSON object gives none.
std::optional<qint64> draftCategoryId(const QString& draftText);

// The number of `auto_map` rows (rules and drafts; the configuration row and
// blank keys skipped) whose category is one of `categoryIds`; each row counts
// once. A draft whose `draft` column is null is read from `map_info`.
// Throws the SqliteError of the read.
qint64 countAutoMapCategoryRefs(db::Connection& db, const QList<qint64>& categoryIds);

// Points every rule and draft naming one of `oldIds` at `newId`: a rule's
// `map_info` is rewritten through AutoMapInfo (the "categoryId" alias becomes
// "mapCategoryId"); a draft gets "categoryId" = `newId` ("cate" kept) in
// `draft`, or in `map_info` when the draft lives only there. Rows whose JSON
// is not an object are left alone. Throws the SqliteError of a statement.
void migrateAutoMapCategoriesAtomic(db::Connection& db, const QList<qint64>& oldIds, qint64 newId);

// Moves the remark suggestions of `deletionSet` to `targetId`, merging equal
// texts into one row whose use count is the sum.
void migrateRemarks(db::Connection& db, const QList<qint64>& deletionSet, qint64 targetId);

// Merges the budgets of `deletionSet` (the deleted category first) into
// `targetId`, section by section, and raises the section's total budget to
// cover the category tree. Fails with validation "金额超出可存储范围" when a
// merged amount leaves the signed 64-bit range.
void migrateBudgets(db::Connection& db, const QList<qint64>& deletionSet, const db::RecordCategory& deleted,
                    qint64 targetId);

// The budgets of one book, section and type, as one group of a migration.
struct BudgetSectionGroup {
    qint64 bookId = 0;
    QString section;
    qint64 budgetType = 0;
    std::vector<db::Budget> budgets;
};

// `budgets` grouped by book, section and type, in the order of each group's
// first budget.
std::vector<BudgetSectionGroup> groupBudgetsBySection(const std::vector<db::Budget>& budgets);

// What the budgets of one group bring to a migration target.
struct MigratedBudgetSum {
    BigInt amount = 0;
    BigInt base = 0;
    bool autoCopy = false;
    bool forward = false;
    std::optional<size_t> ownIndex; // the source category's own budget in the group
};

// The amount and base a group of migrated budgets brings: for a top-level
// source the larger of its own budget and the sum of the others (its
// children's), for a subcategory source the sum of all; the auto-copy and
// forward flags are or-ed over the group.
MigratedBudgetSum sumMigratedBudgets(const std::vector<db::Budget>& group, qint64 sourceId, bool sourceIsTopLevel);

// The first budget of `categoryId` in the book's section and type, or none.
std::optional<db::Budget> sectionBudgetOf(db::Connection& db, qint64 bookId, const QString& section, qint64 budgetType,
                                          qint64 categoryId);

// The summed amounts and bases of the book's budgets of one section and type
// on `categoryIds` (zero for none).
std::pair<BigInt, BigInt> sumSectionBudgets(db::Connection& db, qint64 bookId, const QString& section,
                                            qint64 budgetType, const QList<qint64>& categoryIds);

// Stores a merged budget on `targetId`: into the target's own budget when it
// has one, else into the group's source budget (or its first), which moves to
// the target; the group's other budgets are deleted. Fails with validation
// "金额超出可存储范围" when the amount or base leaves the signed 64-bit range.
void storeMergedBudget(db::Connection& db, const BudgetSectionGroup& group, const MigratedBudgetSum& sum,
                       const std::optional<db::Budget>& target, qint64 targetId, const BigInt& amount,
                       const BigInt& base);

// The sums a section's total budget must cover: `sumCategoryTreeBudgets`
// over the amounts and over the bases of the book section's expense-category
// budgets (budgets of one category added up), with `parents` (category id to
// parent id). Throws the SqliteError of the read.
std::pair<BigInt, BigInt> sectionExpenseTreeSums(db::Connection& db, qint64 bookId, const QString& section,
                                                 const std::map<qint64, qint64>& parents);

// Raises the book section's total budget (type 0, category -1) so that it
// covers the expense-category budget tree described by `parents` (category id
// to parent id); a section without a total budget is left alone.
void coverSectionTotalBudget(db::Connection& db, qint64 bookId, const QString& section,
                             const std::map<qint64, qint64>& parents);

// Removes the book id and the ids of `categoryIds` from every rule and draft
// (the configuration row is never touched); a column is rewritten only when
// something was removed.
void cleanBookFromAutoMap(db::Connection& db, qint64 bookId, const QList<qint64>& categoryIds);

// The rows of record, installment, record_period, record_template, budget
// and remark whose category column holds one of `ids` (one query).
qint64 countCategoryColumnRefs(db::Connection& db, const QList<qint64>& ids);

// `ids` as the comma-separated integer list written into an IN (...) clause.
QString idList(const QList<qint64>& ids);

} // namespace zm::catalog
