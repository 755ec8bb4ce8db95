// BudgetService: the writer of budget data. Saving a period's total budget,
// an expense-category or savings-category budget, deleting a budget, switching
// a book between monthly and yearly budgets, and filling an empty new period
// from the one before it (with the carry-over of the remainder). Every write
// is one idempotent command of the write-command journal; the service holds
// only the database, so any number of instances over one database (the
// screens, later tools) behave as one.
//
// The upserts check the amount (0 to the largest signed 64-bit integer) while
// the value is built, before the command id or the journal is looked at. An
// expense-category save raises (or creates) the section's total to the
// category tree. The carry-over fills an empty section from the one before
// (base + (amount - used) for budgets marked forward, in BigInt); a copied
// amount or tree sum beyond 64 bits fails ("预算金额超出系统上限",
// "分类预算累计总额超出系统上限") and nothing is copied. Ids come from
// nextServiceAssignedId.
#pragma once

#include "core/decimal.h"
#include "data/command/command.h"
#include "data/db/database.h"
#include "domain/budget/budget_rules.h"
#include "domain/ledger/billing_period.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace zm::budget {

// The `budget_type` of a budget row: BudgetType (domain/budget/budget_rules.h).
// The `record_cat_id` of a total budget.
inline constexpr qint64 kTotalBudgetCategory = -1;

inline const QString kBudgetAmountNegativeMessage = QStringLiteral("预算金额不能为负");
inline const QString kBudgetAmountTooLargeMessage = QStringLiteral("预算金额超出系统上限");
inline const QString kBudgetTreeTooLargeMessage = QStringLiteral("分类预算累计总额超出系统上限");

class BudgetService {
public:
    explicit BudgetService(std::shared_ptr<db::AppDatabase> database) : m_db(std::move(database)) {}

    // Saves the total budget of (book, section): inserts it with the next id,
    // or updates the amount and side data of the one there (its base becomes
    // the amount). A total below what the category budgets need is kept as
    // given. Returns the budget's id. Fails, before the journal is read, with
    // validation "预算金额不能为负" / "预算金额超出系统上限"; then as every
    // command (bad or reused id), and with validation "账本不存在".
    QCoro::Task<qint64> upsertTotalBudget(qint64 bookId, QString section, BigInt amountMinor, bool autoCopy,
                                          bool forward, QString commandId);
    // Saves the budget of (book, section, type, category) as above; for an
    // expense-category budget the section's total is then created or raised
    // to cover the category tree. Returns the budget's id. Fails like
    // upsertTotalBudget, and with validation "分类预算类型无效", "分类不存在",
    // "所选分类不属于当前账本", "分类收支方向与预算类型不匹配" or
    // "分类预算累计总额超出系统上限" (nothing written then).
    QCoro::Task<qint64> upsertCategoryBudget(qint64 bookId, QString section, qint64 categoryId, BudgetType budgetType,
                                             BigInt amountMinor, bool autoCopy, bool forward, QString commandId);
    // Deletes the budget (an unknown id is no error); no other row changes.
    QCoro::Task<> deleteBudget(qint64 budgetId, QString commandId);
    // Stores the book's mode ("budget_mode_<id>" = "0" or "1"); the budgets
    // of both modes stay.
    QCoro::Task<> setBudgetMode(qint64 bookId, QString commandId, ledger::BudgetMode mode);
    // Fills the section of `period` from the period before it when the book
    // has no budget in that section: the budgets marked auto-copy are copied
    // (carrying the remainder for those marked forward) and the total is
    // raised to cover the copied expense tree. Returns the number of budgets
    // copied (0 when the section already had one or nothing was marked).
    // Fails with validation "预算金额超出系统上限" / "分类预算累计总额超出系统上限"
    // when a copied amount or the copied tree leaves the 64-bit range (nothing
    // copied then).
    QCoro::Task<int> ensureAutoCarryoverIfNeeded(qint64 bookId, QString commandId, ledger::BillingPeriod period,
                                                 ledger::BudgetMode mode, int startDay);

    // ---- the commands as values: each awaited method above runs one of
    // these; callers holding a connection (the test ledger builder, later
    // tools) run them with runCommandIn. The upserts check the amount while
    // the value is built, so they throw before any journal is read. The
    // results are the texts the awaited methods decode. ----
    static Command upsertTotalBudgetCommand(qint64 bookId, const QString& section, const BigInt& amountMinor,
                                            bool autoCopy, bool forward);
    static Command upsertCategoryBudgetCommand(qint64 bookId, const QString& section, qint64 categoryId,
                                               BudgetType budgetType, const BigInt& amountMinor, bool autoCopy,
                                               bool forward);
    static Command deleteBudgetCommand(qint64 budgetId);
    static Command setBudgetModeCommand(qint64 bookId, ledger::BudgetMode mode);
    static Command autoCarryoverCommand(qint64 bookId, const ledger::BillingPeriod& period, ledger::BudgetMode mode,
                                        int startDay);

private:
    std::shared_ptr<db::AppDatabase> m_db;
};

} // namespace zm::budget
