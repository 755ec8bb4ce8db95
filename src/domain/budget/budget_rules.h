// The pure rules of budgeting: the budget side data (`BudgetExtra`), the
// usage of a total or category budget over the records of a period, the sum
// a total budget needs to cover a category tree, the merge of two
// categories' budgets, and the budget a new record falls under. All amounts
// are minor units of CNY.
#pragma once

#include "core/decimal.h"
#include "domain/ledger/income_expense.h"

#include <QObject>
#include <QString>

#include <map>
#include <optional>
#include <set>
#include <span>
#include <utility>
#include <vector>

namespace zm::budget {

// The kinds of budget (budget.type): the period's total, an expense
// category's and a savings category's. Stored and carried as the integer
// codes; `budgetcodes` only gives the enum a meta-object (QML compares
// against the `BudgetTypes` singleton).
namespace budgetcodes {
Q_NAMESPACE
enum class BudgetType : int { total = 0, expenseCategory = 1, savingsCategory = 2 };
Q_ENUM_NS(BudgetType)
} // namespace budgetcodes
using budgetcodes::BudgetType;

// The stored code of a kind.
constexpr qint64 budgetTypeCode(BudgetType type) { return static_cast<qint64>(type); }

// The `extra_info` of a budget row: {"acopy", "forward", "base"}.
struct BudgetExtra {
    bool autoCopy = false; // copy into the next period when it has no budgets
    bool forward = false; // carry the unspent remainder on that copy
    BigInt baseMinor; // the budget's own amount before any carry-over

    // Never fails: absent, blank, malformed or non-object text, and wrongly
    // typed values fall back to flags off and base = `amountMinor`.
    static BudgetExtra fromJson(const std::optional<QString>& text, const BigInt& amountMinor);
    // Exactly {"acopy":…,"forward":…,"base":"<decimal>"} in this order.
    QString toJsonString() const;

    bool operator==(const BudgetExtra&) const = default;
};

// The usage of one budget. Immutable.
struct BudgetUsage {
    int budgetType = budgetTypeCode(BudgetType::total); // a BudgetType code
    BigInt amountMinor;
    BigInt usedMinor; // may be negative
    int billCount = 0;
    std::vector<QString> recordIds;

    // usedMinor, or 0 when it is negative.
    BigInt displayUsedMinor() const;
    // amountMinor - displayUsedMinor (negative when overspent).
    BigInt remainingMinor() const;
    bool isOverspent() const;
    // displayUsed / amount × 100 in double precision, not capped; for an
    // amount of 0 or less: 100 when something is used, else 0.
    double percent() const;

    bool operator==(const BudgetUsage&) const = default;
};

// A category as the budget rules see it.
struct BudgetCategoryNode {
    qint64 id = -1;
    QString name;
    QString icon;
    int type = 0; // 0 expense, 1 income
    qint64 parentId = -1; // -1 for a top-level category
};

// The node of a category row (the category table's row type).
template <typename Category>
BudgetCategoryNode budgetCategoryNodeOf(const Category& category)
{
    return BudgetCategoryNode{category.id, category.name, category.icon, static_cast<int>(category.type),
                              category.parentCatId};
}

// The usage of the total budget: every record's expense side, each record
// aggregated alone in CNY with the budget scope (budget-excluded records
// skipped). An expense netted to exactly zero by its refunds is listed and
// counted as one bill with nothing used. Fails only with the link parser's
// corruptData.
BudgetUsage computeTotalBudgetUsage(const BigInt& amountMinor, std::span<const ledger::LedgerEntry> records);

// The usage of a category budget: the records of the category (a top-level
// category with its direct children), on the expense side for budget type 1
// and on the income side otherwise. A node with id -1 counts nothing.
BudgetUsage computeCategoryBudgetUsage(const std::vector<BudgetCategoryNode>& nodes, const BigInt& amountMinor,
                                       int budgetType, const BudgetCategoryNode& node,
                                       std::span<const ledger::LedgerEntry> records);

// One category budget asked of computeCategoryBudgetUsages.
struct CategoryBudgetQuestion {
    BigInt amountMinor;
    int budgetType = 1;
    BudgetCategoryNode node;
};

// The usages of several category budgets over the same records in one pass
// (each record aggregated once): element i is what computeCategoryBudgetUsage
// gives for questions[i]. Fails like it.
std::vector<BudgetUsage> computeCategoryBudgetUsages(const std::vector<BudgetCategoryNode>& nodes,
                                                     std::span<const CategoryBudgetQuestion> questions,
                                                     std::span<const ledger::LedgerEntry> records);

// The amount a total budget needs to cover the category budgets of a tree:
// per root the larger of its own budget and its children's sum. Amounts of 0
// or less are skipped; a category whose parent is unknown, -1 or itself is a
// root. Iterates `amounts` in the order given.
BigInt sumCategoryTreeBudgets(const std::vector<std::pair<qint64, BigInt>>& amounts,
                              const std::map<qint64, qint64>& parents);

// The target category's (amount, base) after the budget of `source` is merged
// into it (see the merge rules: child into parent, unrelated, parent into
// child). The caller checks the range before writing.
std::pair<BigInt, BigInt>
computeMergedCategoryTargetBudget(const BigInt& targetAmount, const BigInt& targetBase, qint64 sourceCategoryId,
                                  qint64 sourceParentId, const BigInt& sourceAmount, const BigInt& sourceBase,
                                  const BigInt& targetChildrenAmount, const BigInt& targetChildrenBase,
                                  qint64 targetCategoryId, qint64 targetParentId,
                                  const std::optional<BigInt>& otherSourceChildAmountMinor = std::nullopt,
                                  const std::optional<BigInt>& otherSourceChildBaseMinor = std::nullopt);

// Which budget a record being entered falls under, decided before any usage
// is computed: `budgeted` holds the categories that have a category budget
// of the period, `hasTotal` whether it has a total. `category` names the
// budgeted category whose usage answers (the record's own, else its
// parent's); `total` the total budget; `none` no budget.
struct RecordBudgetHintPick {
    enum class Kind { none, category, total };
    Kind kind = Kind::none;
    qint64 categoryId = -1; // for Kind::category

    bool operator==(const RecordBudgetHintPick&) const = default;
};
RecordBudgetHintPick pickRecordBudgetHint(const std::set<qint64>& budgeted,
                                          const std::map<qint64, BudgetCategoryNode>& nodes, int incomeSide,
                                          qint64 categoryId, bool hasTotal);

// The budget a record being entered falls under: its category's usage, else
// its parent's, else (expense categories and unknown ids) the total usage.
// Income categories and income-side records without a category never fall
// back to the total.
std::optional<BudgetUsage> resolveRecordBudgetHint(const std::map<qint64, BudgetUsage>& usages,
                                                   const std::map<qint64, BudgetCategoryNode>& nodes, int incomeSide,
                                                   qint64 categoryId, const std::optional<BudgetUsage>& totalUsage);

} // namespace zm::budget
