// The app-wide state of fixed deposits: the query object and the write
// service over the one database, the overview of deposits per account filter
// (live, one member per filter) and the accounts that may hold deposits
// (live). The deposit list, the editor and the lifecycle sync reach them
// here; nothing in this file writes.
//
// settleDueDepositsChore is the "deposits" lifecycle chore (catch-up phase,
// last; errors dropped); invalidateDepositOverviews invalidates the family.
#pragma once

#include "data/deposit/deposit_queries.h"
#include "data/deposit/fixed_deposit_service.h"
#include "features/framework/app_providers.h"
#include "features/backup/backup_public.h"

#include <optional>
#include <vector>

namespace zm::deposit {

extern const fw::Provider<std::shared_ptr<FixedDepositQueries>> fixedDepositQueriesProvider;
extern const fw::Provider<std::shared_ptr<FixedDepositService>> fixedDepositServiceProvider;
// Keyed by the account filter: an account id, or kAllDepositHosts for every
// eligible host. Fails with the overview's corruptData for a broken list.
inline constexpr qint64 kAllDepositHosts = -1;
extern const fw::StreamFamily<qint64, FixedDepositOverview> fixedDepositOverviewProvider;
// Open accounts that are neither credit cards nor loans, by sort then id.
extern const fw::Provider<std::vector<db::Asset>> eligibleDepositAssetsProvider;

// The family key of a filter (none: every host).
inline qint64 depositFilterKey(std::optional<qint64> filter) { return filter.value_or(kAllDepositHosts); }

// Recomputes every overview member that exists in `container`.
void invalidateDepositOverviews(fw::ProviderContainer& container);

// The lifecycle chore: settles the due deposits of every host; errors dropped.
QCoro::Task<> settleDueDepositsChore(QPointer<fw::ProviderContainer> container);

// After a replacement of the database (features/framework/after_replace.h): the accounts a
// deposit may use and every overview invalidated.
void resetAfterReplace(fw::ProviderContainer& c);

} // namespace zm::deposit
