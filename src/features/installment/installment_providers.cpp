/*
 * Connects the instalment service and queries to the provider graph and holds the scope switch
 * both lists depend on. The list streams first resolve the queries object and the scope's book,
 * then subscribe; changing the scope merely writes a state provider that they watch. The detail
 * view is computed from the row and record families. The catch-up chore and the reset functions
 * work on a container passed in by the caller.
 */
#include "features/installment/installment_providers.h"

#include "core/dropped.h"
#include "features/framework/after_replace.h"
#include "features/framework/live_providers.h"
#include "features/framework/provider_streams.h"

namespace zm::installment {

namespace {

QCoro::Task<std::optional<InstallmentDetailView>> computeInstallmentDetail(fw::Ref ref, qint64 id)
{
    // Row and records are both watched before the row is tested, so the dependencies are the same
    // whether or not the plan exists.
    const std::optional<db::Installment> row = co_await ref.watch(installmentRowProvider(id));
    const std::vector<db::LedgerRecord> records = co_await ref.watch(installmentRecordsProvider(id));
    if (!row)
        co_return std::nullopt;
    std::optional<InstallmentDetailView> view = InstallmentDetailView::compose(*row, records);
    co_return view;
}

// The scope's book: none for all books, else the current book.
QCoro::Task<std::optional<qint64>> scopeBook(fw::Ref& ref)
{
    const bool allBooks = co_await ref.watch(installmentAllBooksProvider);
    std::optional<qint64> book;
    // The current book is watched only when it matters: while all books are shown, switching books
    // does not touch the lists.
    if (!allBooks)
        book = co_await ref.watch(currentBookIdProvider);
    co_return book;
}

QCoro::Task<> watchActive(fw::Ref ref)
{
    std::shared_ptr<InstallmentQueries> q = co_await ref.watch(installmentQueriesProvider);
    // scopeBook takes `ref` by reference, which holds because this coroutine's own copy lives on
    // while the call is awaited.
    const std::optional<qint64> book = co_await scopeBook(ref);
    // The scope can change during the awaits above, so staleness is checked before subscribing; a
    // superseded run must not open a stream for the old book.
    ref.throwIfStale();
    // The subscription is tied to `ref`; results go out through emitTo and errors through failTo.
    fw::holdUntilDisposed(
        ref, q->watchActiveInstallments(book, fw::emitTo<std::vector<InstallmentSummaryView>>(ref), fw::failTo(ref)));
}

// Takes the same steps as watchActive but with its own subscription, so each list has its own
// value and error.
QCoro::Task<> watchFinished(fw::Ref ref)
{
    std::shared_ptr<InstallmentQueries> q = co_await ref.watch(installmentQueriesProvider);
    const std::optional<qint64> book = co_await scopeBook(ref);
    ref.throwIfStale();
    fw::holdUntilDisposed(
        ref, q->watchFinishedInstallments(book, fw::emitTo<std::vector<InstallmentSummaryView>>(ref), fw::failTo(ref)));
}

} // namespace

const fw::Provider<std::shared_ptr<InstallmentService>> installmentServiceProvider =
    fw::overDatabase<InstallmentService>(QStringLiteral("installmentService"));
// Must stay above the families below: objects at namespace scope are initialised in order of
// definition within a source file, and the families take this one as an argument.
const fw::Provider<std::shared_ptr<InstallmentQueries>> installmentQueriesProvider =
    fw::overDatabase<InstallmentQueries>(QStringLiteral("installmentQueries"));
const fw::StreamFamily<qint64, std::optional<db::Installment>> installmentRowProvider =
    fw::liveFamily(QStringLiteral("installmentRow"), installmentQueriesProvider, &InstallmentQueries::watchInstallment);
const fw::StreamFamily<qint64, std::vector<db::LedgerRecord>> installmentRecordsProvider = fw::liveFamily(
    QStringLiteral("installmentRecords"), installmentQueriesProvider, &InstallmentQueries::watchRecordsForInstallment);
const fw::FutureFamily<qint64, std::optional<InstallmentDetailView>> installmentDetailProvider{
    QStringLiteral("installmentDetail"), &computeInstallmentDetail, fw::ProviderLifetime::autoDispose};
// Starts with the current book only, the same value resetChoicesAfterReplace restores.
const fw::Provider<bool> installmentAllBooksProvider =
    fw::stateProvider<bool>(QStringLiteral("installmentAllBooks"), false);
const fw::Provider<std::vector<InstallmentSummaryView>> activeInstallmentsProvider =
    fw::streamProvider<std::vector<InstallmentSummaryView>>(QStringLiteral("activeInstallments"), &watchActive);
const fw::Provider<std::vector<InstallmentSummaryView>> finishedInstallmentsProvider =
    fw::streamProvider<std::vector<InstallmentSummaryView>>(QStringLiteral("finishedInstallments"), &watchFinished);

bool InstallmentBookScopeNotifier::allBooks(fw::ProviderContainer& c)
{
    const fw::ProviderSnapshot s = c.snapshot(installmentAllBooksProvider);
    // A scope without a value counts as the current book, so toggling it then gives true.
    return s.hasValue && s.value.toBool();
}

bool InstallmentBookScopeNotifier::toggle(fw::ProviderContainer& c)
{
    const bool next = !allBooks(c);
    c.setState(installmentAllBooksProvider, next);
    return next;
}

void InstallmentBookScopeNotifier::setAllBooks(fw::ProviderContainer& c, bool value)
{
    c.setState(installmentAllBooksProvider, value);
}

QCoro::Task<> runInstallmentLifecycleCatchUp(QPointer<fw::ProviderContainer> container)
{
    if (!container)
        co_return;
    try {
        std::shared_ptr<InstallmentService> service = co_await container->read(installmentServiceProvider);
        // The container may be destroyed while the service is awaited, so the guarded pointer is
        // tested again after the wait.
        if (!container || !service)
            co_return;
        // The number of posted periods is ignored; this run reports nothing.
        co_await service->runCatchUp();
    } catch (const Failure&) {
        // Dropped here; the next pass or the list screen runs again.
        countDropped(DropReason::backgroundChore);
    }
}

void resetChoicesAfterReplace(fw::ProviderContainer& c) { InstallmentBookScopeNotifier::setAllBooks(c, false); }

// Drops what was read from the old database. The scope is not in this list, as
// resetChoicesAfterReplace writes it separately.
void resetAfterReplace(fw::ProviderContainer& c)
{
    fw::dropAllAfterReplace(c, activeInstallmentsProvider, finishedInstallmentsProvider, installmentRowProvider,
                            installmentRecordsProvider, installmentDetailProvider);
}

} // namespace zm::installment
