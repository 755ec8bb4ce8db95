// The app-wide state of the periodic-rule screens: the periodic service and
// queries over the database, the live rules of each state tab with their
// counts, one rule, the records one rule made, the categories of every book,
// and the list's selected tab, which outlives the screen. Nothing here
// writes; writes go through PeriodicService.
//
// The per-rule families are released once no screen watches them
// (ProviderLifetime::autoDispose); the others live with the container.
//
// runLifecyclePeriodicCatchUp is the "periodic" chore, the first of the
// catch-up phase: forced on the start-up pass, unforced afterwards.
#pragma once

#include "data/periodic/periodic_queries.h"
#include "data/periodic/periodic_service.h"
#include "features/framework/app_providers.h"

#include <QPointer>

#include <optional>
#include <vector>

namespace zm::periodic {

extern const fw::Provider<std::shared_ptr<PeriodicService>> periodicServiceProvider;
extern const fw::Provider<std::shared_ptr<PeriodicQueries>> periodicQueriesProvider;
// Every category of every book, hidden ones included.
extern const fw::Provider<std::vector<db::RecordCategory>> periodicAllCategoriesProvider;
extern const fw::Provider<PeriodStateCounts> periodicStateCountsProvider;
// The rules of one state, in the list's order.
extern const fw::StreamFamily<qint64, std::vector<db::RecordPeriod>> periodicRulesByStateProvider;
// One rule, or none once it is gone.
extern const fw::StreamFamily<qint64, std::optional<db::RecordPeriod>> periodicRuleProvider;
// The records one rule made, newest first.
extern const fw::StreamFamily<qint64, std::vector<db::LedgerRecord>> periodicHistoryProvider;
// The list's selected tab: 0 active, 1 ended, 2 paused; starts at 0.
extern const fw::Provider<qint64> periodicTabProvider;

struct PeriodicTabNotifier {
    // Any value other than 1 or 2 selects 0.
    static void select(fw::ProviderContainer& c, qint64 tab);
    static qint64 current(fw::ProviderContainer& c);
};

} // namespace zm::periodic

namespace zm::periodic {

// The lifecycle chore's run: one catch-up, forced on the start-up pass and
// throttled on later passes. Returns when it is done; fails as runCatchUp
// (the lifecycle sync swallows the failure). Does nothing once the container
// is gone.
QCoro::Task<> runLifecyclePeriodicCatchUp(QPointer<fw::ProviderContainer> container, bool initialStartup);

// After a replacement of the database (features/framework/after_replace.h): the tab back to
// the first; the rules, counts, histories and categories invalidated.
void resetChoicesAfterReplace(fw::ProviderContainer& c);
void resetAfterReplace(fw::ProviderContainer& c);

} // namespace zm::periodic
