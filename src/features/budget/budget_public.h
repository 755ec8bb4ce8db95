// The budget reads that screens outside the budget page share: the budget
// queries over the one database, the budget offset (one for the whole
// application; the book switcher and the home screen reset it) and the record
// editor's budget hint. The budget page's own state is in
// features/budget/budget_providers.h, which includes this file.
//
// resolvedRecordBudgetHintProvider is one live read of
// resolveRecordBudgetHintIn per question, auto-disposed.
#pragma once

#include "data/budget/budget_queries.h"
#include "features/framework/app_providers.h"

#include <memory>
#include <optional>

namespace zm::budget {

// A new BudgetQueries over the database (recreated with it).
extern const fw::Provider<std::shared_ptr<budget::BudgetQueries>> budgetQueriesProvider;
// Periods from the current one in the book's mode; change it with
// BudgetOffset. 0 at start.
extern const fw::Provider<qint64> budgetOffsetProvider;

// The record editor's hint for one question: the budget the record falls
// under and how it stands, or none. Live: it is read again after every
// write to the settings, books, categories, budgets or records.
struct RecordBudgetHintFamily {
    QString name = QStringLiteral("resolvedRecordBudgetHint");
    fw::Provider<std::optional<budget::ResolvedRecordBudgetHint>>
    operator()(const budget::RecordBudgetHintQuery& query) const;
};
extern const RecordBudgetHintFamily resolvedRecordBudgetHintProvider;
// Its usage alone.
struct RecordBudgetUsageFamily {
    QString name = QStringLiteral("recordBudgetHint");
    fw::Provider<std::optional<budget::BudgetUsage>> operator()(const budget::RecordBudgetHintQuery& query) const;
};
extern const RecordBudgetUsageFamily recordBudgetHintProvider;
// The text that names a hint question in provider ids.
QString recordBudgetHintKey(const budget::RecordBudgetHintQuery& query);

// The offset's operations; next and previous answer the new offset.
struct BudgetOffset {
    static qint64 next(fw::ProviderContainer& c) { return MonthOffset::next(c, budgetOffsetProvider); }
    static qint64 previous(fw::ProviderContainer& c) { return MonthOffset::previous(c, budgetOffsetProvider); }
    static void reset(fw::ProviderContainer& c) { MonthOffset::reset(c, budgetOffsetProvider); }
    static void set(fw::ProviderContainer& c, qint64 offset) { c.setState(budgetOffsetProvider, offset); }
};

} // namespace zm::budget
