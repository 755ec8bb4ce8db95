/*
 * Turns the current book's budgets, ledger entries and categories into a budget overview for a
 * period counted as an offset from today's. Values climb a chain: mode, start day and date give
 * the period, mode and period give the section, the section selects the budgets while the period's
 * millisecond bounds select the entries, and the overview joins these with the categories. The
 * work sits in providers keyed by offset; the unkeyed period, records and overview providers first
 * read the shared offset and then follow the same path. The calculating functions take plain
 * values and no ref, so they run without any provider.
 */
#include "features/budget/budget_providers.h"

#include "features/framework/after_replace.h"
#include "data/budget/budget_service.h"
#include "data/ledger/ledger_queries.h"
#include "features/framework/live_providers.h"
#include "features/framework/provider_streams.h"

#include <QTime>

#include <map>

namespace zm::budget {

namespace {

// Sends values through callbacks rather than returning one: the query emits each mode into `ref`,
// and a failure goes to `ref` as well. The subscription is handed to holdUntilDisposed, which ties
// it to `ref` after this coroutine has ended. The other watch functions follow the same pattern.
QCoro::Task<> watchBudgetMode(fw::Ref ref)
{
    std::shared_ptr<BudgetQueries> q = co_await ref.watch(budgetQueriesProvider);
    const qint64 bookId = co_await ref.watch(currentBookIdProvider);
    fw::holdUntilDisposed(ref, q->watchBudgetMode(bookId, fw::emitTo<ledger::BudgetMode>(ref), fw::failTo(ref)));
}

QCoro::Task<ledger::BillingPeriod> computePeriodForOffset(fw::Ref ref, qint64 offset)
{
    const std::optional<db::AccountBook> book = co_await ref.watch(currentBookProvider);
    const ledger::BudgetMode mode = co_await ref.watch(budgetModeProvider);
    const QDate today = co_await ref.watch(localDateProvider);
    // Without a current book the period starts on day 1, so a period still comes out instead of an
    // error.
    ledger::BillingPeriod period = budgetPeriodForOffset(mode, offset, book ? int(book->startDay) : 1, today);
    co_return period;
}

QCoro::Task<ledger::BillingPeriod> computeCurrentBudgetPeriod(fw::Ref ref)
{
    const qint64 offset = co_await ref.watch(budgetOffsetProvider);
    ledger::BillingPeriod period = co_await ref.watch(budgetPeriodForOffsetProvider(offset));
    co_return period;
}

QCoro::Task<QString> computeSectionForOffset(fw::Ref ref, qint64 offset)
{
    const ledger::BudgetMode mode = co_await ref.watch(budgetModeProvider);
    const ledger::BillingPeriod period = co_await ref.watch(budgetPeriodForOffsetProvider(offset));
    QString section = ledger::budgetSectionFor(mode, period);
    co_return section;
}

// Budgets are selected by section text, not by dates, so the section has to be known before the
// query can start. Records and entries go by the period's millisecond bounds instead.
QCoro::Task<> watchBudgetsForOffset(fw::Ref ref, qint64 offset)
{
    std::shared_ptr<BudgetQueries> q = co_await ref.watch(budgetQueriesProvider);
    const qint64 bookId = co_await ref.watch(currentBookIdProvider);
    const QString section = co_await ref.watch(budgetSectionForOffsetProvider(offset));
    fw::holdUntilDisposed(ref,
                          q->watchBudgets(bookId, section, fw::emitTo<BudgetQueries::Budgets>(ref), fw::failTo(ref)));
}

QCoro::Task<> watchPeriodRecordsForOffset(fw::Ref ref, qint64 offset)
{
    std::shared_ptr<BudgetQueries> q = co_await ref.watch(budgetQueriesProvider);
    const qint64 bookId = co_await ref.watch(currentBookIdProvider);
    const ledger::BillingPeriod period = co_await ref.watch(budgetPeriodForOffsetProvider(offset));
    fw::holdUntilDisposed(ref,
                          q->watchBudgetPeriodRecords(bookId, period.startMs(), period.endMs(),
                                                      fw::emitTo<BudgetQueries::Records>(ref), fw::failTo(ref)));
}

QCoro::Task<> watchPeriodEntriesForOffset(fw::Ref ref, qint64 offset)
{
    std::shared_ptr<BudgetQueries> q = co_await ref.watch(budgetQueriesProvider);
    const qint64 bookId = co_await ref.watch(currentBookIdProvider);
    const ledger::BillingPeriod period = co_await ref.watch(budgetPeriodForOffsetProvider(offset));
    fw::holdUntilDisposed(ref,
                          q->watchBudgetPeriodEntries(bookId, period.startMs(), period.endMs(),
                                                      fw::emitTo<stats::SharedLedgerEntries>(ref), fw::failTo(ref)));
}

QCoro::Task<> watchCurrentPeriodRecords(fw::Ref ref)
{
    const qint64 offset = co_await ref.watch(budgetOffsetProvider);
    // Passes on its own `ref`, so the records are emitted straight into the unkeyed provider;
    // unlike the budgets and entries, records have no provider keyed by offset.
    co_await watchPeriodRecordsForOffset(ref, offset);
}

// Each input is awaited in turn, so nothing is calculated until mode, period, budgets, entries and
// categories have all arrived; no half-filled overview is returned.
QCoro::Task<BudgetOverview> computeOverviewForOffset(fw::Ref ref, qint64 offset)
{
    const ledger::BudgetMode mode = co_await ref.watch(budgetModeProvider);
    const ledger::BillingPeriod period = co_await ref.watch(budgetPeriodForOffsetProvider(offset));
    co_await ref.watch(budgetSectionForOffsetProvider(offset));
    const qint64 bookId = co_await ref.watch(currentBookIdProvider);
    const BudgetQueries::Budgets budgets = co_await ref.watch(budgetsForOffsetProvider(offset));
    const stats::SharedLedgerEntries entries = co_await ref.watch(budgetPeriodEntriesForOffsetProvider(offset));
    const std::vector<db::RecordCategory> categories = co_await ref.watch(categoriesProvider(bookId));
    // `entries` is a shared handle, and the calculation sees only a span over what it points to.
    // The local copy of the handle keeps that data alive during the call.
    BudgetOverview overview = computeBudgetOverview(mode, period, budgets, *entries, categories);
    co_return overview;
}

QCoro::Task<BudgetOverview> computeCurrentOverview(fw::Ref ref)
{
    const qint64 offset = co_await ref.watch(budgetOffsetProvider);
    BudgetOverview overview = co_await ref.watch(budgetOverviewForOffsetProvider(offset));
    co_return overview;
}

} // namespace

BudgetOverview computeBudgetOverview(ledger::BudgetMode mode, const ledger::BillingPeriod& period,
                                     const std::vector<db::Budget>& budgets,
                                     const std::vector<db::LedgerRecord>& records,
                                     const std::vector<db::RecordCategory>& categories)
{
    // Converts the records once, then calls the span overload: a vector of LedgerEntry does not
    // match this function's record parameter, so the call cannot recurse.
    std::vector<ledger::LedgerEntry> entries;
    entries.reserve(records.size());
    for (const db::LedgerRecord& record : records)
        entries.push_back(ledger::statEntryOf(record));
    return computeBudgetOverview(mode, period, budgets, entries, categories);
}

BudgetOverview computeBudgetOverview(ledger::BudgetMode mode, const ledger::BillingPeriod& period,
                                     const std::vector<db::Budget>& budgets,
                                     std::span<const ledger::LedgerEntry> entries,
                                     const std::vector<db::RecordCategory>& categories)
{
    std::vector<BudgetCategoryNode> nodes;
    // Holds pointers into `categories`, which must stay unchanged while the map is in use. If an
    // id occurred twice, emplace would keep the first.
    std::map<qint64, const db::RecordCategory*> byId;
    nodes.reserve(categories.size());
    for (const db::RecordCategory& category : categories) {
        nodes.push_back(budgetCategoryNodeOf(category));
        byId.emplace(category.id, &category);
    }

    BudgetOverview overview;
    overview.mode = mode;
    overview.period = period;
    // The category budgets in row order, counted together in one pass.
    std::vector<CategoryBudgetDetail> details;
    std::vector<CategoryBudgetQuestion> questions;
    for (const db::Budget& budget : budgets) {
        if (budget.budgetType == budgetTypeCode(BudgetType::total) && budget.recordCatId == -1) {
            // The first total budget wins. The `continue` stands outside this test, so a second
            // total row is skipped rather than replacing the first or being treated as a category
            // budget.
            if (!overview.totalBudget) {
                overview.totalBudget = budget;
                overview.totalUsage = computeTotalBudgetUsage(budget.amountMinor, entries);
            }
            continue;
        }
        if (budget.budgetType != budgetTypeCode(BudgetType::expenseCategory)
            && budget.budgetType != budgetTypeCode(BudgetType::savingsCategory))
            continue;
        const auto found = byId.find(budget.recordCatId);
        // A budget whose category is not in the list gets no row and no question, so it appears in
        // neither detail list.
        if (found == byId.end())
            continue;
        const db::RecordCategory& category = *found->second;
        CategoryBudgetDetail detail{budget, category, BudgetUsage{}, std::nullopt};
        if (category.parentCatId != -1) {
            // An unknown parent leaves `parentCategory` empty but keeps the budget; -1 marks a
            // category without a parent.
            if (const auto parent = byId.find(category.parentCatId); parent != byId.end())
                detail.parentCategory = *parent->second;
        }
        // Every pass that gets this far adds one question and one detail, with no exit in between,
        // so equal indexes in both vectors mean the same budget. Keep the two pushes together.
        questions.push_back(
            CategoryBudgetQuestion{budget.amountMinor, int(budget.budgetType), budgetCategoryNodeOf(category)});
        details.push_back(std::move(detail));
    }
    std::vector<BudgetUsage> usages = computeCategoryBudgetUsages(nodes, questions, entries);
    // Relies on one usage per question, in question order. For the rows total, savings A, expense
    // B, `details` is A, B: usages[0] goes to A and into savingDetails, usages[1] to B and into
    // expenseDetails. Row order is kept within each list.
    for (size_t i = 0; i < details.size(); ++i) {
        details[i].usage = std::move(usages[i]);
        (details[i].budget.budgetType == budgetTypeCode(BudgetType::expenseCategory) ? overview.expenseDetails
                                                                                     : overview.savingDetails)
            .push_back(std::move(details[i]));
    }
    return overview;
}

ledger::BillingPeriod budgetPeriodForOffset(ledger::BudgetMode mode, qint64 offset, int startDay, const QDate& today)
{
    // Noon stands for the whole day: it is far from midnight, where a daylight saving change can
    // make a local time missing or shift it to a neighbouring date.
    const qint64 nowMs = QDateTime(today, QTime(12, 0)).toMSecsSinceEpoch();
    // The offset counts whole years here: with a current budget year of 2025, offset -1 gives
    // 2024.
    if (mode == ledger::BudgetMode::yearly)
        return ledger::BillingPeriod::year(ledger::BillingPeriod::containingYear(nowMs, startDay).year() + int(offset),
                                           startDay);
    const ledger::BillingPeriod holding = ledger::BillingPeriod::containing(nowMs, startDay);
    // The offset is added to the month alone, so the sum can leave 1..12: month 1 of 2025 with
    // offset -2 passes year 2025 and month -1. Carrying that into the year is left to `starting`.
    return ledger::BillingPeriod::starting(holding.year(), holding.month() + int(offset), startDay);
}

// The functions above name providers defined below them. That works because they read them when
// run, not while these objects are being built, so no initializer here depends on the order of the
// definitions.
const fw::Provider<std::shared_ptr<BudgetService>> budgetServiceProvider =
    fw::overDatabase<BudgetService>(QStringLiteral("budgetService"));
const fw::Provider<ledger::BudgetMode> budgetModeProvider =
    fw::streamProvider<ledger::BudgetMode>(QStringLiteral("budgetMode"), &watchBudgetMode);
const fw::FutureFamily<qint64, ledger::BillingPeriod> budgetPeriodForOffsetProvider{
    QStringLiteral("budgetPeriodForOffset"), &computePeriodForOffset};
const fw::Provider<ledger::BillingPeriod> budgetPeriodProvider =
    fw::futureProvider<ledger::BillingPeriod>(QStringLiteral("budgetPeriod"), &computeCurrentBudgetPeriod);
const fw::FutureFamily<qint64, QString> budgetSectionForOffsetProvider{QStringLiteral("budgetSectionForOffset"),
                                                                       &computeSectionForOffset};
const fw::StreamFamily<qint64, BudgetQueries::Budgets> budgetsForOffsetProvider{QStringLiteral("budgetsForOffset"),
                                                                                &watchBudgetsForOffset};
const fw::StreamFamily<qint64, stats::SharedLedgerEntries> budgetPeriodEntriesForOffsetProvider{
    QStringLiteral("budgetPeriodEntriesForOffset"), &watchPeriodEntriesForOffset};
const fw::Provider<BudgetQueries::Records> budgetPeriodRecordsProvider =
    fw::streamProvider<BudgetQueries::Records>(QStringLiteral("budgetPeriodRecords"), &watchCurrentPeriodRecords);
const fw::FutureFamily<qint64, BudgetOverview> budgetOverviewForOffsetProvider{
    QStringLiteral("budgetOverviewForOffset"), &computeOverviewForOffset};
const fw::Provider<BudgetOverview> budgetOverviewProvider =
    fw::futureProvider<BudgetOverview>(QStringLiteral("budgetOverview"), &computeCurrentOverview);

// Drops the listed providers together, since they build on one another: an overview kept while its
// budgets were dropped would still show the replaced data. A new provider that holds book data
// belongs in this list too.
void resetAfterReplace(fw::ProviderContainer& c)
{
    fw::dropAllAfterReplace(c, budgetModeProvider, budgetPeriodForOffsetProvider, budgetPeriodProvider,
                            budgetSectionForOffsetProvider, budgetsForOffsetProvider, budgetPeriodRecordsProvider,
                            budgetPeriodEntriesForOffsetProvider, budgetOverviewForOffsetProvider,
                            budgetOverviewProvider, resolvedRecordBudgetHintProvider, recordBudgetHintProvider);
}

} // namespace zm::budget
