// The savings plans as more than one screen area watches them: the plans by
// status and the accounts each plan ever used. The savings screens show
// them; the data health page masks a savings finding by them.
#pragma once

#include "data/savings/savings_queries.h"
#include "data/savings/savings_reads.h"
#include "features/framework/app_providers.h"

#include <memory>
#include <vector>

namespace zm::savings {

extern const fw::Provider<std::shared_ptr<savings::SavingsQueries>> savingsQueriesProvider;
// The active (status 0) and archived plans, live.
extern const fw::Provider<std::vector<db::MoneySavePlan>> activeSavingsPlansProvider;
extern const fw::Provider<std::vector<db::MoneySavePlan>> archivedSavingsPlansProvider;
// Plan id → the accounts its deposits ever used, live.
extern const fw::Provider<savings::SavingsHistoricalAssetIds> savingsHistoricalAssetIdsByPlanProvider;

} // namespace zm::savings
