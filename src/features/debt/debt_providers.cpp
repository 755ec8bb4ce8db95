/*
 * Wires the loan queries into the providers the screens watch and computes the list and detail
 * views from them. Rows flow one way: debtQueriesProvider opens live queries, the stream providers
 * carry their rows, and the two compute functions join those with rates, accounts and books. The
 * tab and the all-books scope are plain state, changed through DebtScreenState; watchScopedDebts
 * watches the scope, so flipping it changes the loans and the list view built on them.
 */
#include "features/debt/debt_providers.h"

#include "features/framework/after_replace.h"
#include "domain/ledger/record_extra.h"
#include "features/framework/live_providers.h"
#include "features/framework/provider_streams.h"

#include <iterator>
#include <utility>

namespace zm::debt {

namespace {

// The query delivers a std::vector and the provider carries a DebtRecords list, so each delivery
// is converted on the way.
QCoro::Task<> watchDebtRecordRows(fw::Ref ref, qint64 id)
{
    std::shared_ptr<DebtQueries> q = co_await ref.watch(debtQueriesProvider);
    std::function<void(DebtRecords)> deliver = fw::emitTo<DebtRecords>(ref);
    auto share = [deliver](std::vector<db::LedgerRecord> rows) {
        // Move iterators take the rows over instead of copying them; rows is the lambda's own
        // parameter, so nothing else reads it afterwards.
        deliver(DebtRecords(std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end())));
    };
    fw::holdUntilDisposed(ref, q->watchDebtRecords(id, share, fw::failTo(ref)));
}

QCoro::Task<> watchScopedDebts(fw::Ref ref)
{
    std::shared_ptr<DebtQueries> q = co_await ref.watch(debtQueriesProvider);
    const bool allBooks = co_await ref.watch(debtAllBooksScopeProvider);
    // Stays empty for all books, which is how watchDebts is asked for every loan; the current book
    // is then not watched either.
    std::optional<qint64> book;
    if (!allBooks)
        book = co_await ref.watch(currentBookIdProvider);
    // The awaits above can suspend while the scope changes, so this check has to follow the last
    // of them and precede opening the query.
    ref.throwIfStale();
    fw::holdUntilDisposed(ref, q->watchDebts(book, fw::emitTo<std::vector<db::Asset>>(ref), fw::failTo(ref)));
}

QCoro::Task<DebtListView> computeDebtListView(fw::Ref ref)
{
    const std::vector<db::Asset> loans = co_await ref.watch(scopedDebtsProvider);
    const ledger::RateTable rates = co_await ref.watch(rateTableProvider);
    DebtListView view = buildDebtListView(loans, rates);
    co_return view;
}

QCoro::Task<std::optional<DebtDetailView>> computeDebtDetailView(fw::Ref ref, qint64 id)
{
    const std::optional<db::Asset> loan = co_await ref.watch(debtAssetStreamProvider(id));
    // A loan that is gone yields an empty result before its records or books are watched.
    if (!loan)
        co_return std::nullopt;
    DebtDetailView view;
    view.asset = *loan;
    view.records = co_await ref.watch(debtRecordsStreamProvider(id));
    view.boundBookIds = co_await ref.watch(debtBoundBookIdsProvider(id));
    const std::vector<db::Asset> accounts = co_await ref.watch(assetsProvider);
    const std::vector<db::AccountBook> books = co_await ref.watch(booksProvider);
    const ledger::RateTable rates = co_await ref.watch(rateTableProvider);
    QList<ledger::LedgerEntry> entries;
    entries.reserve(qsizetype(view.records.size()));
    // A loop over the non-const list would detach it and copy the rows it shares with the records
    // provider; as_const prevents that.
    for (const db::LedgerRecord& r : std::as_const(view.records))
        entries.push_back(ledger::ledgerEntryOf(r));
    // The list view calls the same function without records, so only here can the records affect
    // the figures.
    view.metrics = computeDebtDetailMetrics(loan->balanceMinor, loan->currency, int(loan->isEffectiveAsset),
                                            loan->loanInfo, rates, entries, int(loan->status));
    for (const db::Asset& a : accounts) {
        view.accountNames.insert(a.id, a.name);
        view.accountCurrencies.insert(a.id, ledger::normalizeCurrency(a.currency).value_or(ledger::kAnchorCurrency));
    }
    for (const db::AccountBook& book : books)
        view.bookNames.insert(book.id, book.name);
    std::optional<DebtDetailView> out = std::move(view);
    co_return out;
}

} // namespace

// Objects in one source file are initialised from top to bottom, so this one has to stay above the
// definitions that take it as an argument.
const fw::Provider<std::shared_ptr<DebtQueries>> debtQueriesProvider =
    fw::overDatabase<DebtQueries>(QStringLiteral("debtQueries"));
const fw::StreamFamily<qint64, std::optional<db::Asset>> debtAssetStreamProvider =
    fw::liveFamily(QStringLiteral("debtAsset"), debtQueriesProvider, &DebtQueries::watchDebt);
const fw::StreamFamily<qint64, DebtRecords> debtRecordsStreamProvider{
    QStringLiteral("debtRecords"), &watchDebtRecordRows, fw::ProviderLifetime::autoDispose};
const fw::StreamFamily<qint64, std::vector<qint64>> debtBoundBookIdsProvider =
    fw::liveFamily(QStringLiteral("debtBoundBookIds"), debtQueriesProvider, &DebtQueries::watchDebtBookIds);
const fw::Provider<std::vector<db::Asset>> debtFundingAccountsProvider =
    fw::liveProvider(QStringLiteral("debtFundingAccounts"), debtQueriesProvider, &DebtQueries::watchFundingAccounts,
                     fw::ProviderLifetime::kept);
const fw::Provider<std::vector<db::Asset>> scopedDebtsProvider =
    fw::streamProvider<std::vector<db::Asset>>(QStringLiteral("scopedDebts"), &watchScopedDebts);
const fw::Provider<qint64> debtStatusTabProvider = fw::stateProvider<qint64>(QStringLiteral("debtStatusTab"), 0);
const fw::Provider<bool> debtAllBooksScopeProvider =
    fw::stateProvider<bool>(QStringLiteral("debtAllBooksScope"), false);
const fw::Provider<DebtListView> debtListViewProvider =
    fw::futureProvider<DebtListView>(QStringLiteral("debtListView"), &computeDebtListView);
const fw::FutureFamily<qint64, std::optional<DebtDetailView>> debtDetailViewProvider{
    QStringLiteral("debtDetailView"), &computeDebtDetailView, fw::ProviderLifetime::autoDispose};

void DebtScreenState::setStatusTab(fw::ProviderContainer& c, qint64 status)
{
    c.setState(debtStatusTabProvider, status);
}

void DebtScreenState::toggleAllBooksScope(fw::ProviderContainer& c)
{
    // A state without a value counts as off, so toggling it turns the scope on.
    const fw::ProviderSnapshot s = c.snapshot(debtAllBooksScopeProvider);
    c.setState(debtAllBooksScopeProvider, !(s.hasValue && s.value.toBool()));
}

void DebtScreenState::reset(fw::ProviderContainer& c)
{
    c.setState(debtStatusTabProvider, qint64(0));
    c.setState(debtAllBooksScopeProvider, false);
}

DebtListView buildDebtListView(const std::vector<db::Asset>& loans, const ledger::RateTable& rates)
{
    DebtListView view;
    QList<DebtSummaryInput> inputs;
    for (const db::Asset& loan : loans)
        inputs.push_back(DebtSummaryInput{int(loan.subType), int(loan.status), loan.balanceMinor,
                                          int(loan.isEffectiveAsset), loan.currency});
    // Gets every loan with its status, including those the loop below leaves out of both lists.
    view.overview = computeDebtOverview(inputs, rates);
    for (const db::Asset& loan : loans) {
        if (loan.status != ledger::kAccountActive && loan.status != ledger::kAccountSettled)
            continue;
        // No exception is caught here, so one loan whose figures cannot be computed fails the
        // whole list, not just its own card.
        const DebtDetailMetrics m = computeDebtDetailMetrics(
            loan.balanceMinor, loan.currency, int(loan.isEffectiveAsset), loan.loanInfo, rates, {}, int(loan.status));
        DebtListItem item{loan, m.loanInfo, m.counted, m.totalPrincipalMinor, m.remainingMinor, m.progressText};
        (loan.status == ledger::kAccountActive ? view.activeItems : view.settledItems).push_back(std::move(item));
    }
    return view;
}

// The list and detail views are not named because they are built from the streams dropped here.
void resetAfterReplace(fw::ProviderContainer& c)
{
    fw::dropAllAfterReplace(c, scopedDebtsProvider, debtFundingAccountsProvider, debtAssetStreamProvider,
                            debtBoundBookIdsProvider, debtRecordsStreamProvider);
}

} // namespace zm::debt
