// The state the loan screens read: the debt service and queries over the
// database, the live loan rows, records and books of one loan, the funding
// accounts, the loans in the chosen scope, the list and detail views, and the
// two pieces of screen state that outlive the screens (the status tab and the
// all-books scope). Nothing here writes; writes go through DebtService.
//
// The per-loan families are released once no screen watches them
// (ProviderLifetime::autoDispose); the others live with the container.
#pragma once

#include "data/debt/debt_queries.h"
#include "data/debt/debt_service.h"
#include "domain/debt/loan_rules.h"
#include "features/framework/app_providers.h"
#include "features/debt/debt_public.h"

#include <QHash>
#include <QList>

#include <memory>
#include <optional>
#include <vector>

namespace zm::debt {

// One loan of the list: the row and the figures of its detail metrics
// computed without records.
struct DebtListItem {
    db::Asset asset;
    LoanInfo loanInfo;
    bool counted = false;
    BigInt totalPrincipalMinor;
    BigInt remainingMinor;
    QString progressText;
};

// The list screen's model: the overview of the loans in scope, the loans in
// progress and the settled ones (hidden loans are in neither list).
struct DebtListView {
    DebtOverviewSummary overview;
    std::vector<DebtListItem> activeItems;
    std::vector<DebtListItem> settledItems;
};

// A loan's records, newest first. Qt's implicitly shared list: the records
// and the detail view pass through the provider container by value, and a
// copy shares the rows (read them through const access, or a copy detaches).
using DebtRecords = QList<db::LedgerRecord>;

// The detail screen's model of one loan.
struct DebtDetailView {
    db::Asset asset;
    DebtDetailMetrics metrics;
    DebtRecords records; // newest first
    std::vector<qint64> boundBookIds; // ascending
    QHash<qint64, QString> accountNames;
    QHash<qint64, QString> bookNames;
    QHash<qint64, QString> accountCurrencies; // normalised, "CNY" when blank
};

// debtServiceProvider: features/debt/debt_public.h.
extern const fw::Provider<std::shared_ptr<DebtQueries>> debtQueriesProvider;
// The loan account, or none when no loan account has the id.
extern const fw::StreamFamily<qint64, std::optional<db::Asset>> debtAssetStreamProvider;
// The loan's records (types 5, 6, 7, 8, 10), newest first.
extern const fw::StreamFamily<qint64, DebtRecords> debtRecordsStreamProvider;
// The loan's book ids, ascending.
extern const fw::StreamFamily<qint64, std::vector<qint64>> debtBoundBookIdsProvider;
// Open accounts that are not loans, by sort then id.
extern const fw::Provider<std::vector<db::Asset>> debtFundingAccountsProvider;
// The loans of the current book (a loan without books is in book 1), or of
// every book while the all-books scope is on.
extern const fw::Provider<std::vector<db::Asset>> scopedDebtsProvider;
// The list's status tab (0 in progress, 2 settled) and the all-books scope.
extern const fw::Provider<qint64> debtStatusTabProvider;
extern const fw::Provider<bool> debtAllBooksScopeProvider;
// The list screen's view; fails with the loan document's corruptData.
extern const fw::Provider<DebtListView> debtListViewProvider;
// The detail view of one loan, or none when the loan is gone.
extern const fw::FutureFamily<qint64, std::optional<DebtDetailView>> debtDetailViewProvider;

// The notifiers of the two screen states.
struct DebtScreenState {
    static void setStatusTab(fw::ProviderContainer& c, qint64 status);
    static void toggleAllBooksScope(fw::ProviderContainer& c);
    // After the database was replaced: tab 0 and the current book's scope.
    static void reset(fw::ProviderContainer& c);
};

// The list view of `loans` (in their order) with `rates`.
DebtListView buildDebtListView(const std::vector<db::Asset>& loans, const ledger::RateTable& rates);

// After a replacement of the database (features/framework/after_replace.h): the debts, the
// funding accounts, each debt's account, records and bound books
// invalidated (the scope and tab go back with DebtScreenState::reset).
void resetAfterReplace(fw::ProviderContainer& c);

} // namespace zm::debt
