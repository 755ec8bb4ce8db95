/*
 * Builds the providers behind the record editor's budget hint. Each call of a hint family makes a
 * new definition, whose id joins the family's name and the question's key. The stream one runs the
 * live query, and the usage one watches that stream and passes on its usage.
 */
#include "features/budget/budget_public.h"

#include "features/framework/live_providers.h"
#include "features/framework/provider_streams.h"

namespace zm::budget {

namespace {

// One live read of the whole question (settings, book, categories, the
// budgets and records of the record's periods), run again after a write to
// any table it reads: a changed setting, book, category, budget or record
// recomputes it, and a question answered early (switched off, an income
// record without a category) still follows the settings.
QCoro::Task<> watchResolvedHint(fw::Ref ref, budget::RecordBudgetHintQuery query)
{
    // With categoryId 0 and incomeSide 1 this emits none and ends before the queries are watched;
    // with incomeSide 0 it goes on to the query.
    if (query.categoryId <= 0 && query.incomeSide != 0) {
        ref.emitValue(std::optional<budget::ResolvedRecordBudgetHint>());
        co_return;
    }
    std::shared_ptr<budget::BudgetQueries> q = co_await ref.watch(budgetQueriesProvider);
    // The coroutine ends here, so the watch is handed to the ref to keep it alive until disposal;
    // values and failures reach the provider through the two callbacks.
    fw::holdUntilDisposed(ref,
                          q->watchRecordBudgetHint(query,
                                                   fw::emitTo<std::optional<budget::ResolvedRecordBudgetHint>>(ref),
                                                   fw::failTo(ref)));
}

QCoro::Task<std::optional<budget::BudgetUsage>> computeHintUsage(fw::Ref ref, budget::RecordBudgetHintQuery query)
{
    const std::optional<budget::ResolvedRecordBudgetHint> hint =
        co_await ref.watch(resolvedRecordBudgetHintProvider(query));
    std::optional<budget::BudgetUsage> usage;
    // No hint gives no usage, which is a value and not an error.
    if (hint)
        usage = hint->usage;
    co_return usage;
}

} // namespace

QString recordBudgetHintKey(const budget::RecordBudgetHintQuery& query)
{
    // A field that changes the answer must be part of this key, or two questions would share one
    // provider id. Book 1, time 5000, category 12 and side 0 give "1|5000|12|0".
    return QStringLiteral("%1|%2|%3|%4")
        .arg(query.bookId)
        .arg(query.recordTimeMs)
        .arg(query.categoryId)
        .arg(query.incomeSide);
}

fw::Provider<std::optional<budget::ResolvedRecordBudgetHint>>
RecordBudgetHintFamily::operator()(const budget::RecordBudgetHintQuery& query) const
{
    auto def = std::make_shared<fw::ProviderDef>();
    def->id = name + QLatin1Char('#') + recordBudgetHintKey(query);
    def->kind = fw::ProviderKind::stream;
    def->lifetime = fw::ProviderLifetime::autoDispose;
    // The question is captured by value because the body can run after this call has returned,
    // when the reference may be dangling.
    def->subscribe = [query](fw::Ref ref) { return watchResolvedHint(std::move(ref), query); };
    return fw::Provider<std::optional<budget::ResolvedRecordBudgetHint>>{def};
}

fw::Provider<std::optional<budget::BudgetUsage>>
RecordBudgetUsageFamily::operator()(const budget::RecordBudgetHintQuery& query) const
{
    auto def = std::make_shared<fw::ProviderDef>();
    def->id = name + QLatin1Char('#') + recordBudgetHintKey(query);
    def->kind = fw::ProviderKind::future;
    def->lifetime = fw::ProviderLifetime::autoDispose;
    def->compute = [query](fw::Ref ref) {
        return fw::detail::asVariant<std::optional<budget::BudgetUsage>>(computeHintUsage(std::move(ref), query));
    };
    return fw::Provider<std::optional<budget::BudgetUsage>>{def};
}

const fw::Provider<std::shared_ptr<budget::BudgetQueries>> budgetQueriesProvider =
    fw::overDatabase<budget::BudgetQueries>(QStringLiteral("budgetQueries"));
const fw::Provider<qint64> budgetOffsetProvider = fw::stateProvider<qint64>(QStringLiteral("budgetOffset"), 0);
const RecordBudgetHintFamily resolvedRecordBudgetHintProvider{};
const RecordBudgetUsageFamily recordBudgetHintProvider{};

} // namespace zm::budget
