// The state the instalment screens read: the instalment service and queries
// over the database, one plan's row, records and detail view, the ongoing and
// finished lists of the chosen scope, and the all-books scope that outlives
// the list screen. Nothing here writes; writes go through InstallmentService.
//
// The per-plan families are released once no screen watches them
// (ProviderLifetime::autoDispose); the others live with the container.
//
// runInstallmentLifecycleCatchUp is the "instalments" lifecycle chore
// (catch-up phase); a failed run is dropped. The all-books scope is reset
// after a replaced database.
#pragma once

#include "data/installment/installment_queries.h"
#include "data/installment/installment_service.h"
#include "features/framework/app_providers.h"

#include <QPointer>

#include <optional>
#include <vector>

namespace zm::installment {

extern const fw::Provider<std::shared_ptr<InstallmentService>> installmentServiceProvider;
extern const fw::Provider<std::shared_ptr<InstallmentQueries>> installmentQueriesProvider;
// The plan row, or none when no plan has the id.
extern const fw::StreamFamily<qint64, std::optional<db::Installment>> installmentRowProvider;
// The plan's records, newest first.
extern const fw::StreamFamily<qint64, std::vector<db::LedgerRecord>> installmentRecordsProvider;
// The plan with its records, or none when the plan is gone; fails with the
// plan's unreadable side columns.
extern const fw::FutureFamily<qint64, std::optional<InstallmentDetailView>> installmentDetailProvider;
// true: the lists show every book; false: the current book.
extern const fw::Provider<bool> installmentAllBooksProvider;
// The plans still to post and the finished plans of the scope.
extern const fw::Provider<std::vector<InstallmentSummaryView>> activeInstallmentsProvider;
extern const fw::Provider<std::vector<InstallmentSummaryView>> finishedInstallmentsProvider;

// The notifier of the all-books scope.
struct InstallmentBookScopeNotifier {
    // Flips the scope; returns the new value.
    static bool toggle(fw::ProviderContainer& c);
    static void setAllBooks(fw::ProviderContainer& c, bool value);
    static bool allBooks(fw::ProviderContainer& c);
};

// The instalment chore of the lifecycle sync: one catch-up run over the
// container's database. Never fails: a failed run is dropped (the list
// screen's own run shows it).
QCoro::Task<> runInstallmentLifecycleCatchUp(QPointer<fw::ProviderContainer> container);

// After a replacement of the database (features/framework/after_replace.h): the list back to
// the current book; the lists, rows, records and details invalidated.
void resetChoicesAfterReplace(fw::ProviderContainer& c);
void resetAfterReplace(fw::ProviderContainer& c);

} // namespace zm::installment
