/*
 * Defines the capture screens' reads as one queries object over the database and five live
 * providers, each tied to one of its watch methods. A screen follows a live provider, which takes
 * the queries object from autoBillQueriesProvider.
 */
#include "features/auto_bill/auto_bill_providers.h"

#include "features/framework/after_replace.h"
#include "features/framework/live_providers.h"

namespace zm::auto_bill {

// Must stay above the others: globals of one source file are initialised in order of definition,
// and each provider below is built from this one.
const fw::Provider<std::shared_ptr<AutoBillQueries>> autoBillQueriesProvider =
    fw::overDatabase<AutoBillQueries>(QStringLiteral("autoBillQueries"));
const fw::Provider<QList<AutoMapRule>> autoBillRulesProvider =
    fw::liveProvider(QStringLiteral("autoBillRules"), autoBillQueriesProvider, &AutoBillQueries::watchRules);
const fw::Provider<QList<AutoBillDraft>> autoBillDraftsProvider =
    fw::liveProvider(QStringLiteral("autoBillDrafts"), autoBillQueriesProvider, &AutoBillQueries::watchDrafts);
const fw::Provider<AutoBillSettings> autoBillSettingsProvider =
    fw::liveProvider(QStringLiteral("autoBillSettings"), autoBillQueriesProvider, &AutoBillQueries::watchSettings);
const fw::Provider<AiBillParserConfig> aiBillParserConfigProvider = fw::liveProvider(
    QStringLiteral("aiBillParserConfig"), autoBillQueriesProvider, &AutoBillQueries::watchAiParserConfig);
const fw::Provider<QList<RecentAutoConfirmedBill>> recentAutoConfirmedBillsProvider =
    fw::liveProvider(QStringLiteral("recentAutoConfirmedBills"), autoBillQueriesProvider,
                     &AutoBillQueries::watchRecentAutoConfirmedBills);

void resetAfterReplace(fw::ProviderContainer& c)
{
    // Lists the live reads by hand, so a new one has to be added here too. autoBillQueriesProvider
    // itself is not in the list.
    fw::dropAllAfterReplace(c, autoBillRulesProvider, autoBillDraftsProvider, autoBillSettingsProvider,
                            aiBillParserConfigProvider, recentAutoConfirmedBillsProvider);
}

} // namespace zm::auto_bill
