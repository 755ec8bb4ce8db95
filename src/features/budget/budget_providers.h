// The budget screens' shared state: which book, mode and period the budget
// page shows (one offset for the whole application), the budget rows and
// records of a period, the overview with every usage, and the record-entry
// budget hint. Built over the app-wide providers (database, settings, current
// book, categories, local date), `BudgetQueries` and the budget rules.
// Storage errors of a query become the error state of the providers built
// on it; nothing here retries.
//
// The period of an offset (budgetPeriodForOffset) takes today from
// localDateProvider, so it rolls over at midnight. The queries, the offset and
// the record-entry hint, which other screens read too, are declared in
// features/budget/budget_public.h.
#pragma once

#include "data/budget/budget_queries.h"
#include "domain/budget/budget_rules.h"
#include "domain/ledger/billing_period.h"
#include "features/framework/app_providers.h"
#include "features/budget/budget_public.h"

#include <optional>
#include <span>
#include <vector>

namespace zm::budget {

class BudgetService;

// One category budget of a period with its usage.
struct CategoryBudgetDetail {
    db::Budget budget;
    db::RecordCategory category;
    BudgetUsage usage;
    std::optional<db::RecordCategory> parentCategory; // none: top level, or the parent is gone
};

// What the budget page and card show of one period.
struct BudgetOverview {
    ledger::BudgetMode mode = ledger::BudgetMode::monthly;
    ledger::BillingPeriod period = ledger::BillingPeriod::starting(2000, 1, 1); // set by computeBudgetOverview
    std::optional<db::Budget> totalBudget;
    std::optional<BudgetUsage> totalUsage; // none without a total budget
    std::vector<CategoryBudgetDetail> expenseDetails; // type 1, in row order
    std::vector<CategoryBudgetDetail> savingDetails; // type 2, in row order

    bool hasTotal() const { return totalBudget.has_value() && totalUsage.has_value(); }
};

// The overview of one period from its rows, records and the book's
// categories: the first total row and its usage, then every category
// budget whose category still exists with its usage and parent. Fails
// with corruptData when a record's links cannot be read.
BudgetOverview computeBudgetOverview(ledger::BudgetMode mode, const ledger::BillingPeriod& period,
                                     const std::vector<db::Budget>& budgets,
                                     const std::vector<db::LedgerRecord>& records,
                                     const std::vector<db::RecordCategory>& categories);
// The same over the records already read as entries (statEntryOf of each).
BudgetOverview computeBudgetOverview(ledger::BudgetMode mode, const ledger::BillingPeriod& period,
                                     const std::vector<db::Budget>& budgets,
                                     std::span<const ledger::LedgerEntry> entries,
                                     const std::vector<db::RecordCategory>& categories);

// The billing period `offset` periods from the one holding `today` (noon
// local time), in months or years after `mode`, for a book starting on
// `startDay`.
ledger::BillingPeriod budgetPeriodForOffset(ledger::BudgetMode mode, qint64 offset, int startDay, const QDate& today);

// ---- providers ----------------------------------------------------------------

extern const fw::Provider<std::shared_ptr<BudgetService>> budgetServiceProvider;
// budgetQueriesProvider, budgetOffsetProvider with BudgetOffset and the
// record-entry hint: features/budget/budget_public.h.
// The current book's mode (live).
extern const fw::Provider<ledger::BudgetMode> budgetModeProvider;
// The period at an offset: the current book's start day (1 without a book),
// today's local date (it rolls over at midnight), the book's mode.
extern const fw::FutureFamily<qint64, ledger::BillingPeriod> budgetPeriodForOffsetProvider;
extern const fw::Provider<ledger::BillingPeriod> budgetPeriodProvider;
// The section key of that period in the book's mode.
extern const fw::FutureFamily<qint64, QString> budgetSectionForOffsetProvider;
// The current book's budgets of that section (live), by type, sort, id.
extern const fw::StreamFamily<qint64, BudgetQueries::Budgets> budgetsForOffsetProvider;
// The current book's records of that period (live), newest first, without
// balance adjustments and reimbursement receipts.
extern const fw::Provider<BudgetQueries::Records> budgetPeriodRecordsProvider;
// The same records of that period as the entries the budget rules count
// (live); what the overview computes over.
extern const fw::StreamFamily<qint64, stats::SharedLedgerEntries> budgetPeriodEntriesForOffsetProvider;
// The overview of that period.
extern const fw::FutureFamily<qint64, BudgetOverview> budgetOverviewForOffsetProvider;
extern const fw::Provider<BudgetOverview> budgetOverviewProvider;

// After a replacement of the database (features/framework/after_replace.h): the mode,
// periods, sections, budgets, period records, overviews and the editor's
// budget hints invalidated (the offset goes back with BudgetOffset::reset).
void resetAfterReplace(fw::ProviderContainer& c);

} // namespace zm::budget
