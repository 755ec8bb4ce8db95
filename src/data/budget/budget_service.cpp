/*
 * Builds each budget write as a Command: a JSON payload that lists the inputs, and an action that
 * runs later on a connection and returns its result as text. The awaited methods pass these to
 * awaitCommand, and those that return a number decode the text. Both upserts store through
 * saveBudget, and an expense-category save then widens the section's total from the sums the
 * connection now sees. The carry-over picks the marked budgets of the previous period, computes
 * each starting amount, inserts the copies, and only then fits the total to them. Later steps read
 * rows written by earlier ones, so their order matters.
 */
#include "data/budget/budget_service.h"

#include "data/catalog/command_values.h"
#include "data/catalog/reference_migration.h"
#include "data/db/preferences.h"
#include "data/db/tables/account_book_table.h"
#include "data/db/tables/budget_table.h"
#include "data/db/tables/record_category_table.h"
#include "data/db/tables/service_ids.h"
#include "data/ledger/ledger_queries.h"
#include "domain/budget/budget_rules.h"

namespace zm::budget {

namespace {

using db::Connection;
using catalog::jsonText;

// Validation "预算金额不能为负" below 0, "预算金额超出系统上限" above the
// largest signed 64-bit integer.
void checkBudgetAmount(const BigInt& amountMinor)
{
    // Zero passes both tests, so it is a storable budget and not a way to delete one. The
    // parameter is a BigInt so that a value above the limit can reach the comparison at all; a
    // qint64 could not hold it.
    if (amountMinor < 0)
        throwValidation(kBudgetAmountNegativeMessage);
    if (amountMinor > storageMinorUpperBound())
        throwValidation(kBudgetAmountTooLargeMessage);
}

// Called from inside the command actions, so it sees the book table as it is when the command
// runs, not when the command was built.
void requireBudgetBook(Connection& c, qint64 bookId)
{
    if (c.selectRows(db::AccountBooksTable(), QStringLiteral("WHERE id = ?1"), {bookId}).empty())
        throwValidation(QStringLiteral("账本不存在"));
}

// The category a category budget is set on: it must exist, belong to the
// book and have the direction of the budget type.
void requireBudgetCategory(Connection& c, qint64 bookId, qint64 categoryId, BudgetType type)
{
    const auto rows = c.selectRows(db::RecordCategoriesTable(), QStringLiteral("WHERE id = ?1"), {categoryId});
    // This test has to come first, because front() on an empty result is undefined.
    if (rows.empty())
        throwValidation(QStringLiteral("分类不存在"));
    const db::RecordCategory& category = rows.front();
    if (category.accountBookId != bookId)
        throwValidation(QStringLiteral("所选分类不属于当前账本"));
    // Every type other than expenseCategory maps to direction 1 here, so the caller must already
    // have rejected types that are not category budgets; upsertCategoryBudgetCommand does that
    // before calling.
    const qint64 wanted = type == BudgetType::expenseCategory ? 0 : 1;
    if (category.type != wanted)
        throwValidation(QStringLiteral("分类收支方向与预算类型不匹配"));
}

// The parent of every category of the book, by category id.
std::map<qint64, qint64> parentsOf(const std::vector<db::RecordCategory>& categories)
{
    // The stored parent value is copied unchanged for top-level categories too, so readers of the
    // map see the marker of "no parent" and not a missing key.
    std::map<qint64, qint64> parents;
    for (const db::RecordCategory& category : categories)
        parents[category.id] = category.parentCatId;
    return parents;
}

// Inserts a new budget row with the next id; returns the id.
qint64 insertBudget(Connection& c, qint64 id, BudgetType type, qint64 categoryId, const BigInt& amount, qint64 bookId,
                    const QString& section, qint64 sort, qint64 nowMs, const std::optional<QString>& remark,
                    const BudgetExtra& extra)
{
    // The id comes from the caller because the carry-over asks for a free id once and then counts
    // up itself, while single saves ask for one per insert.
    c.insert(db::BudgetsTable(),
             db::BudgetsCompanion{.id = id,
                                  .budgetType = budgetTypeCode(type),
                                  .recordCatId = categoryId,
                                  .amountMinor = amount,
                                  .bookId = bookId,
                                  .section = section,
                                  .sort = sort,
                                  .createDate = nowMs,
                                  .remark = remark,
                                  .extraInfo = std::optional<QString>(extra.toJsonString())});
    return id;
}

// Inserts the budget of the key, or updates the amount and side data of the
// one stored; returns its id.
qint64 saveBudget(Connection& c, qint64 bookId, const QString& section, BudgetType type, qint64 categoryId,
                  const BigInt& amount, const BudgetExtra& extra, qint64 nowMs)
{
    // The stored row is looked up by book, section, type and category together, so an expense and
    // a savings budget on one category would be separate rows.
    const std::optional<db::Budget> found =
        catalog::sectionBudgetOf(c, bookId, section, budgetTypeCode(type), categoryId);
    if (!found)
        return insertBudget(c, db::nextServiceAssignedId(c, db::BudgetsTable()), type, categoryId, amount, bookId,
                            section, 0, nowMs, std::nullopt, extra);
    // Only these two columns are written, so an existing budget keeps its sort position, remark
    // and creation date. A new one starts with sort 0 and no remark.
    c.update(db::BudgetsTable(), db::BudgetsCompanion{.amountMinor = amount, .extraInfo = extra.toJsonString()},
             QStringLiteral("id = ?"), {found->id});
    return found->id;
}

// Keeps the section's total at least as large as its expense-category tree
// needs: creates it (flags off) when missing, else raises its amount and
// base. Fails with validation "分类预算累计总额超出系统上限" when a tree sum
// leaves the 64-bit range.
void raiseTotalToCoverTree(Connection& c, qint64 bookId, const QString& section, qint64 nowMs)
{
    // Must run after the category budget is saved on the same connection; otherwise the sums would
    // miss the new amount.
    const auto [treeAmount, treeBase] =
        catalog::sectionExpenseTreeSums(c, bookId, section, parentsOf(ledger::bookCategories(c, bookId)));
    // The category budget has already been written when this throws, so leaving nothing behind
    // depends on the failure undoing the whole action.
    if (treeAmount > storageMinorUpperBound() || treeBase > storageMinorUpperBound())
        throwValidation(kBudgetTreeTooLargeMessage);
    const std::optional<db::Budget> total =
        catalog::sectionBudgetOf(c, bookId, section, budgetTypeCode(BudgetType::total), kTotalBudgetCategory);
    if (!total) {
        // The tree's amount and base can differ after a carry-over. With a tree amount of 500 and
        // a base of 300, the new total gets amount 500 and base 300.
        insertBudget(c, db::nextServiceAssignedId(c, db::BudgetsTable()), BudgetType::total, kTotalBudgetCategory,
                     treeAmount, bookId, section, 0, nowMs, std::nullopt, BudgetExtra{false, false, treeBase});
        return;
    }
    const BudgetExtra extra = BudgetExtra::fromJson(total->extraInfo, total->amountMinor);
    // Amount and base are compared separately; one that falls short is enough to need an update.
    if (treeAmount <= total->amountMinor && treeBase <= extra.baseMinor)
        return;
    // Each value is raised on its own and never lowered. A total of 1000 with base 400 over a tree
    // of 800 with base 600 becomes 1000 with base 600. The flags chosen for the total are kept.
    const BudgetExtra raised{extra.autoCopy, extra.forward, std::max(extra.baseMinor, treeBase)};
    c.update(db::BudgetsTable(),
             db::BudgetsCompanion{.amountMinor = std::max(total->amountMinor, treeAmount),
                                  .extraInfo = raised.toJsonString()},
             QStringLiteral("id = ?"), {total->id});
}

// ---- the carry-over ----------------------------------------------------------

// What the previous period's records and categories are, as the budget rules
// read them; loaded only when some copied budget carries its remainder.
struct CarryoverInputs {
    std::vector<db::RecordCategory> categories;
    std::vector<BudgetCategoryNode> nodes;
    std::vector<ledger::LedgerEntry> records;
    // Tells a book without categories or records apart from inputs that were never read;
    // coverCopiedTree then knows whether it can reuse the category rows.
    bool loaded = false;
};

// Keeps the categories in two forms: the usage rules take nodes, while parentsOf needs the
// database rows.
CarryoverInputs loadCarryoverInputs(Connection& c, qint64 bookId, const ledger::BillingPeriod& previous)
{
    CarryoverInputs inputs;
    inputs.loaded = true;
    inputs.categories = ledger::bookCategories(c, bookId);
    for (const db::RecordCategory& category : inputs.categories)
        inputs.nodes.push_back(budgetCategoryNodeOf(category));
    for (const db::LedgerRecord& record :
         ledger::bookRecordWindow(c, bookId, previous.startMs(), previous.endMs(), false))
        inputs.records.push_back(ledger::statEntryOf(record));
    return inputs;
}

// The signed amount a budget used over the previous period. A category that
// is gone counts through a stand-alone node of the budget's direction.
BigInt usedInPreviousPeriod(const db::Budget& budget, const CarryoverInputs& inputs)
{
    // A total budget counts over all loaded records and needs no category node, so it leaves
    // before the node search.
    if (budget.budgetType == budgetTypeCode(BudgetType::total))
        return computeTotalBudgetUsage(budget.amountMinor, inputs.records).usedMinor;
    // Filled in first as the fallback, then replaced as a whole when the category still exists.
    // Direction 1 stands for savings and 0 for expense, the same mapping as in
    // requireBudgetCategory.
    BudgetCategoryNode node;
    node.id = budget.recordCatId;
    node.type = budget.budgetType == budgetTypeCode(BudgetType::savingsCategory) ? 1 : 0;
    for (const BudgetCategoryNode& candidate : inputs.nodes) {
        if (candidate.id == budget.recordCatId) {
            node = candidate;
            break;
        }
    }
    return computeCategoryBudgetUsage(inputs.nodes, budget.amountMinor, int(budget.budgetType), node, inputs.records)
        .usedMinor;
}

// The amount a copied budget starts with: base + (amount − used) when it
// carries its remainder (the old amount when that is 0 or less), else its
// base. Computed wide; fails with validation "预算金额超出系统上限" above the
// 64-bit range.
BigInt carriedAmount(const db::Budget& budget, const BudgetExtra& extra, const CarryoverInputs& inputs)
{
    // Needs loaded inputs when the forward flag is set. With base 1000, amount 1200 and 900 used,
    // the copy starts at 1000 + 300 = 1300. With 2500 used the sum is 1000 - 1300 = -300, so the
    // old amount 1200 is taken, not the base.
    BigInt amount = extra.baseMinor;
    if (extra.forward) {
        amount = extra.baseMinor + (budget.amountMinor - usedInPreviousPeriod(budget, inputs));
        if (amount <= 0)
            amount = budget.amountMinor;
    }
    // Base and old amount may each lie within the range while their sum does not, so the result is
    // tested again.
    if (amount > storageMinorUpperBound())
        throwValidation(kBudgetAmountTooLargeMessage);
    return amount;
}

// After the copies: raise the copied total (or create one) to the copied
// expense tree. Unlike a category save the total's base stays as it was.
void coverCopiedTree(Connection& c, qint64 bookId, const QString& section, const CarryoverInputs& inputs,
                     qint64& nextId, qint64 nowMs)
{
    // Category rows are read here only if no copied budget was marked forward; otherwise the ones
    // already loaded serve again.
    const auto parents = parentsOf(inputs.loaded ? inputs.categories : ledger::bookCategories(c, bookId));
    const auto [treeAmount, treeBase] = catalog::sectionExpenseTreeSums(c, bookId, section, parents);
    // The base sum is tested even though an existing total keeps its base, since a newly created
    // total stores it.
    if (treeAmount > storageMinorUpperBound() || treeBase > storageMinorUpperBound())
        throwValidation(kBudgetTreeTooLargeMessage);
    const std::optional<db::Budget> total =
        catalog::sectionBudgetOf(c, bookId, section, budgetTypeCode(BudgetType::total), kTotalBudgetCategory);
    if (!total) {
        // nextId is the caller's counter, already moved past the copies, so the created total gets
        // the id right after them.
        insertBudget(c, nextId++, BudgetType::total, kTotalBudgetCategory, treeAmount, bookId, section, 0, nowMs,
                     std::nullopt, BudgetExtra{false, false, treeBase});
        return;
    }
    if (treeAmount <= total->amountMinor)
        return;
    // The side data is parsed and written back with its base unchanged. The next carry-over of
    // this total therefore still starts from the original base and not from the raised amount.
    const BudgetExtra extra = BudgetExtra::fromJson(total->extraInfo, total->amountMinor);
    c.update(db::BudgetsTable(), db::BudgetsCompanion{.amountMinor = treeAmount, .extraInfo = extra.toJsonString()},
             QStringLiteral("id = ?"), {total->id});
}

// Returns 0 from two places before anything is written: when the target section is in use, and
// when the previous one has nothing to copy.
int carryOver(Connection& c, qint64 bookId, const ledger::BillingPeriod& period, ledger::BudgetMode mode, int startDay,
              qint64 nowMs)
{
    const QString section = ledger::budgetSectionFor(mode, period);
    // One budget of any type is enough to stop the copy, including one entered by hand. This also
    // makes a second run for the same period do nothing once the first has inserted rows.
    if (!c.selectRows(db::BudgetsTable(), QStringLiteral("WHERE book_id = ?1 AND section = ?2 LIMIT 1"),
                      {bookId, section})
             .empty())
        return 0;
    // The step back must match the mode, because the section read below is derived from both the
    // mode and this period.
    const ledger::BillingPeriod previous =
        mode == ledger::BudgetMode::yearly ? period.previousYear(startDay) : period.previous(startDay);
    std::vector<std::pair<db::Budget, BudgetExtra>> copied;
    // Reading in id order gives the copies ascending ids in the same relative order as their
    // sources.
    for (const db::Budget& budget :
         c.selectRows(db::BudgetsTable(), QStringLiteral("WHERE book_id = ?1 AND section = ?2 ORDER BY id ASC"),
                      {bookId, ledger::budgetSectionFor(mode, previous)})) {
        BudgetExtra extra = BudgetExtra::fromJson(budget.extraInfo, budget.amountMinor);
        if (extra.autoCopy)
            copied.emplace_back(budget, std::move(extra));
    }
    if (copied.empty())
        return 0;

    // The period's records are needed only to work out remainders, so a plain copy skips reading
    // them.
    const bool anyForward =
        std::any_of(copied.begin(), copied.end(), [](const auto& entry) { return entry.second.forward; });
    const CarryoverInputs inputs = anyForward ? loadCarryoverInputs(c, bookId, previous) : CarryoverInputs{};
    // Asked for once, before the first insert; every row added in this run then takes the next
    // number from this counter.
    qint64 nextId = db::nextServiceAssignedId(c, db::BudgetsTable());
    bool expenseCopied = false;
    for (const auto& [budget, extra] : copied) {
        // This can throw after earlier copies were inserted, so an all-or-nothing result depends
        // on the action being undone as a whole.
        const BigInt amount = carriedAmount(budget, extra, inputs);
        // Auto-copy is set to true because only marked budgets reach this list, which keeps the
        // chain going into the next period. The base is passed on unchanged, so a remainder shifts
        // the amount but never builds up in the base.
        insertBudget(c, nextId++, static_cast<BudgetType>(budget.budgetType), budget.recordCatId, amount, bookId,
                     section, budget.sort, nowMs, budget.remark, BudgetExtra{true, extra.forward, extra.baseMinor});
        expenseCopied = expenseCopied || budget.budgetType == budgetTypeCode(BudgetType::expenseCategory);
    }
    // Savings copies and a copied total add nothing to the expense tree, so without an expense
    // copy the total stays as it is.
    if (expenseCopied)
        coverCopiedTree(c, bookId, section, inputs, nextId, nowMs);
    // Counts the copies only. Two expense budgets copied without a total leave three new rows, yet
    // the result is 2.
    return int(copied.size());
}

} // namespace

// ---- the commands -------------------------------------------------------------

Command BudgetService::upsertTotalBudgetCommand(qint64 bookId, const QString& section, const BigInt& amountMinor,
                                                bool autoCopy, bool forward)
{
    // Stands outside the action so that it throws while the command is being built.
    checkBudgetAmount(amountMinor);
    Command command;
    command.payload = Json::array(
        {"budget-upsert-total-v1", bookId, jsonText(section), jsonText(bigIntText(amountMinor)), autoCopy, forward});
    // Captures by value: the action runs after this function has returned, when the objects behind
    // the reference parameters may be gone.
    command.action = [=](Connection& c, qint64 nowMs) {
        requireBudgetBook(c, bookId);
        // The entered amount also becomes the base, so saving by hand drops any remainder carried
        // into the old amount.
        const qint64 id = saveBudget(c, bookId, section, BudgetType::total, kTotalBudgetCategory, amountMinor,
                                     BudgetExtra{autoCopy, forward, amountMinor}, nowMs);
        return QString::number(id);
    };
    return command;
}

Command BudgetService::upsertCategoryBudgetCommand(qint64 bookId, const QString& section, qint64 categoryId,
                                                   BudgetType budgetType, const BigInt& amountMinor, bool autoCopy,
                                                   bool forward)
{
    checkBudgetAmount(amountMinor);
    Command command;
    command.payload = Json::array({"budget-upsert-category-v1", bookId, jsonText(section), categoryId,
                                   budgetTypeCode(budgetType), jsonText(bigIntText(amountMinor)), autoCopy, forward});
    command.action = [=](Connection& c, qint64 nowMs) {
        // Has to precede the category check, which would treat a total type as savings, and the
        // save, which would store a total under a category id.
        if (budgetType != BudgetType::expenseCategory && budgetType != BudgetType::savingsCategory)
            throwValidation(QStringLiteral("分类预算类型无效"));
        requireBudgetBook(c, bookId);
        requireBudgetCategory(c, bookId, categoryId, budgetType);
        const qint64 id = saveBudget(c, bookId, section, budgetType, categoryId, amountMinor,
                                     BudgetExtra{autoCopy, forward, amountMinor}, nowMs);
        // Savings budgets are not part of the expense tree, so they leave the total untouched.
        if (budgetType == BudgetType::expenseCategory)
            raiseTotalToCoverTree(c, bookId, section, nowMs);
        return QString::number(id);
    };
    return command;
}

Command BudgetService::deleteBudgetCommand(qint64 budgetId)
{
    Command command;
    command.payload = Json::array({"budget-delete-v1", budgetId});
    // The result is the requested id whether or not a row was deleted.
    command.action = [budgetId](Connection& c, qint64) {
        c.deleteWhere(db::BudgetsTable(), QStringLiteral("id = ?"), {budgetId});
        return QString::number(budgetId);
    };
    return command;
}

Command BudgetService::setBudgetModeCommand(qint64 bookId, ledger::BudgetMode mode)
{
    // Converted once, so the payload, the stored preference and the result all carry the same
    // number.
    const int value = ledger::budgetModeValue(mode);
    Command command;
    command.payload = Json::array({"budget-set-mode-v1", bookId, value});
    command.action = [bookId, value](Connection& c, qint64) {
        db::writePreference(c, db::prefs::budgetMode.of(bookId), QString::number(value));
        return QString::number(value);
    };
    return command;
}

Command BudgetService::autoCarryoverCommand(qint64 bookId, const ledger::BillingPeriod& period, ledger::BudgetMode mode,
                                            int startDay)
{
    Command command;
    // Holds both the month section and the year whatever the mode is; the mode next to them tells
    // which one the run fills.
    command.payload =
        Json::array({"budget-auto-carryover-v1", bookId, ledger::budgetModeValue(mode),
                     jsonText(period.monthlySection()), jsonText(QString::number(period.year())), startDay});
    command.action = [=](Connection& c, qint64 nowMs) {
        return QString::number(carryOver(c, bookId, period, mode, startDay, nowMs));
    };
    return command;
}

// ---- awaited --------------------------------------------------------------------

QCoro::Task<qint64> BudgetService::upsertTotalBudget(qint64 bookId, QString section, BigInt amountMinor, bool autoCopy,
                                                     bool forward, QString commandId)
{
    // Built before the first suspension, so a bad amount fails without the command id being used.
    // The parameters are taken by value because a coroutine may outlive its caller's arguments.
    Command command = upsertTotalBudgetCommand(bookId, section, amountMinor, autoCopy, forward);
    const QString result = co_await awaitCommand(m_db, std::move(commandId), std::move(command));
    co_return result.toLongLong();
}

QCoro::Task<qint64> BudgetService::upsertCategoryBudget(qint64 bookId, QString section, qint64 categoryId,
                                                        BudgetType budgetType, BigInt amountMinor, bool autoCopy,
                                                        bool forward, QString commandId)
{
    Command command =
        upsertCategoryBudgetCommand(bookId, section, categoryId, budgetType, amountMinor, autoCopy, forward);
    const QString result = co_await awaitCommand(m_db, std::move(commandId), std::move(command));
    co_return result.toLongLong();
}

QCoro::Task<> BudgetService::deleteBudget(qint64 budgetId, QString commandId)
{
    co_await awaitCommand(m_db, std::move(commandId), deleteBudgetCommand(budgetId));
}

QCoro::Task<> BudgetService::setBudgetMode(qint64 bookId, QString commandId, ledger::BudgetMode mode)
{
    co_await awaitCommand(m_db, std::move(commandId), setBudgetModeCommand(bookId, mode));
}

QCoro::Task<int> BudgetService::ensureAutoCarryoverIfNeeded(qint64 bookId, QString commandId,
                                                            ledger::BillingPeriod period, ledger::BudgetMode mode,
                                                            int startDay)
{
    // The text is the number of copies, and "0" is a normal result that means nothing had to be
    // done.
    const QString result =
        co_await awaitCommand(m_db, std::move(commandId), autoCarryoverCommand(bookId, period, mode, startDay));
    co_return result.toInt();
}

} // namespace zm::budget
