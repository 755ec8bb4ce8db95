// The app-wide state of savings plans: the write service and the query
// object over the one database, the plans by status, the first active plan,
// one plan, its deposit rows and its live transfer ids (one member per plan
// id), the accounts each plan ever used, the total of the active plans and
// the assembled view of one plan's detail screen. Screens and the lifecycle
// sync reach them here; nothing in this file writes except the chore.
#pragma once

#include "data/deposit/deposit_queries.h"
#include "data/savings/savings_reads.h"
#include "data/savings/savings_service.h"
#include "features/framework/app_providers.h"

#include <optional>
#include <vector>

namespace zm {

using SavingsPlanRows = std::vector<db::MoneySavePlanRecord>;
using SavingsMergedSchedule = MergedSavingsSchedule<db::MoneySavePlanRecord>;

// What the detail screen shows of one plan.
struct SavingsPlanDetailView {
    db::MoneySavePlan plan;
    QString currency;
    QString currencySymbol;
    std::optional<db::Asset> fromAsset;
    std::optional<db::Asset> toAsset;
    SavingsMergedSchedule schedule;
    QSet<QString> liveTransferIds;
    bool hasLinkedRecords = false;
    QSet<qint64> historicalAssetIds;
};

extern const fw::Provider<std::shared_ptr<SavingsService>> savingsServiceProvider;
extern const fw::Provider<std::shared_ptr<SavingsQueries>> savingsQueriesProvider;
extern const fw::Provider<std::vector<db::MoneySavePlan>> activeSavingsPlansProvider;
extern const fw::Provider<std::vector<db::MoneySavePlan>> archivedSavingsPlansProvider;
extern const fw::Provider<std::optional<db::MoneySavePlan>> topActiveSavingsPlanProvider;
// None once the plan is deleted.
extern const fw::StreamFamily<qint64, std::optional<db::MoneySavePlan>> savingsPlanProvider;
// Newest first.
extern const fw::StreamFamily<qint64, SavingsPlanRows> savingsPlanRecordsProvider;
extern const fw::StreamFamily<qint64, QSet<QString>> savingsLiveTransfersProvider;
extern const fw::Provider<SavingsHistoricalAssetIds> savingsHistoricalAssetIdsByPlanProvider;
// Fails with "金额超出可存储范围" for a total outside the storable range.
extern const fw::Provider<SavingsActiveSummary> savingsActiveSummaryProvider;
// None when the plan does not exist; fails as mergeSavingsSchedule.
extern const fw::FutureFamily<qint64, std::optional<SavingsPlanDetailView>> savingsDetailViewProvider;

// The currency rows as the prefix lookup and the rate rules read them.
std::vector<SavingsCurrencySymbol> savingsCurrencySymbols(const std::vector<db::Currency>& currencies);
SavingsRawRates savingsRawRates(const std::vector<db::Currency>& currencies);
// The plan's currency, "CNY" when its side data names none.
QString savingsPlanCurrency(const db::MoneySavePlan& plan);
// The detail view of a plan over its rows, live transfer ids, the accounts
// and the currency rows. Fails as mergeSavingsSchedule.
SavingsPlanDetailView buildSavingsDetailView(const db::MoneySavePlan& plan, const SavingsPlanRows& rows,
                                             const QSet<QString>& liveTransferIds,
                                             const std::vector<db::Asset>& assets,
                                             const std::vector<db::Currency>& currencies);

// Recomputes every savings holder (after the whole database was replaced).
void invalidateSavingsProviders(fw::ProviderContainer& container);

// The lifecycle chore: the automatic saving, the widget snapshot pushed when
// it made deposits; errors dropped.
QCoro::Task<> runSavingsAutoSaveChore(QPointer<fw::ProviderContainer> container);

} // namespace zm
