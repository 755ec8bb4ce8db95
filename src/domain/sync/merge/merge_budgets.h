// The budget values a merge must derive again from the merged ledger: a
// budget copied into a new period that carries the previous period's
// remainder forward, and a total budget that must cover the sum of its
// category budgets. Pure; changes the merged budget rows in place.
#pragma once

#include "domain/ledger/billing_period.h"
#include "domain/sync/merge/merged_table.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace zm::sync {

// One budget slot: the budgets of one book and one period section.
struct BudgetSlot {
    qint64 bookId = 1;
    QString section;
    bool operator==(const BudgetSlot&) const = default;
};

// The section trimmed; "YYYY-M" or "YYYY-MM" rewritten without leading
// zeros ("2025-03" and "2025-3" give "2025-3"); any other text as trimmed.
QString _canonicalBudgetSection(const QString& section);

// The billing period before a section and its section text: the month
// before for "YYYY-M(M)" (December of the year before for month 0 or 1),
// the year before for "YYYY"; none for any other text. `startDay` is the
// book's start day (clamped to 1..28).
std::optional<std::pair<ledger::BillingPeriod, QString>> _resolvePreviousBudgetPeriod(const QString& section,
                                                                                      int startDay);

// Recomputes the merged budgets: for the slots of `newSlots` (budgets an
// automatic copy created on either device since the base, in the order the
// table merge collected them), a copied budget that carries the remainder
// forward gets its own base plus what the merged previous period left (the
// previous amount when that is 0 or less); then in every slot a total
// budget below the tree sum of its expense-category budgets is raised to
// it. Changes `amount_minor` and `extra_info` of rows of `mergedBudgets`.
// Throws the corruptData failure of a previous-period record whose
// extra_info or rel_info is unreadable, and the failures of
// decodeMinorJson and encodeMinorJson.
void _recomputeForwardBudgetsAndR7Upscale(const MergedTableRows& mergedBooks, MergedTableRows& mergedBudgets,
                                          const MergedTableRows& mergedCategories, const MergedTableRows& mergedRecords,
                                          const std::vector<BudgetSlot>& newSlots);

} // namespace zm::sync
