/*
 * Brings the provider container back in step with a database that was swapped while the
 * application runs. Each area has a small step that takes the container; where an area keeps
 * screen choices, the step puts these back to their start values before it invalidates what was
 * read from the old data. One macro list names the steps and fixes their order, and
 * resetProvidersAfterReplace expands that list into plain calls on the same container.
 */
#include "app/after_replace.h"

#include "features/account/account_providers.h"
#include "features/currencies/online_rate_providers.h"
#include "features/debt/debt_providers.h"
#include "features/deposit/deposit_providers.h"
#include "features/framework/annual_report_reads.h"
#include "features/framework/app_providers.h"
#include "features/framework/budget_reads.h"
#include "features/installment/installment_providers.h"
#include "features/reminder/reminder_providers.h"
#include "features/report/asset_trend_providers.h"
#include "features/savings/savings_providers.h"
#include "features/settings/settings_providers.h"
#include "features/stats/stats_state.h"
#include "features/stats/tag_stats_providers.h"

#include <QStringList>

namespace zm {

namespace {

// Invalidates the providers of `ids` that were created.
void invalidateCreated(fw::ProviderContainer& c, const QStringList& ids)
{
    for (const QString& id : ids) {
        // An id that was never created holds nothing from the old database, so it is skipped; its
        // first read computes from the new one.
        if (c.exists(id))
            c.invalidate(id);
    }
}

// The app-wide values: the month offsets, the settings, books, accounts,
// currencies, rates, tags and the current period's reads.
void resetAppWide(fw::ProviderContainer& c)
{
    // The offsets go back before the period and calendar reads below are invalidated, so a read
    // that is computed again at once does not start from the old month.
    MonthOffset::reset(c, periodOffsetProvider);
    MonthOffset::reset(c, calendarMonthOffsetProvider);
    BudgetOffset::reset(c);
    invalidateCreated(c,
                      {appSettingsProvider.id(), currentBookIdProvider.id(), booksProvider.id(),
                       currentBookProvider.id(), assetsProvider.id(), assetBooksProvider.id(), bookAssetsProvider.id(),
                       assetOverviewProvider.id(), assetListDisplayPrefsProvider.id(), currenciesProvider.id(),
                       rateTableProvider.id(), tagsProvider.id(), activeTagsProvider.id(), currentPeriodProvider.id(),
                       periodRecordsProvider.id(), periodSummaryProvider.id(), calendarRecordsProvider.id()});
}

// The online-rate settings and the source built from them.
void resetOnlineRates(fw::ProviderContainer& c)
{
    invalidateCreated(
        c, {currencies::onlineRateSettingsProvider.id(), currencies::exchangeRateProviderInstanceProvider.id()});
}

// The account pane's selected years and the card reads.
void resetAccounts(fw::ProviderContainer& c)
{
    account::StatementYears::reset(c);
    invalidateCreated(c, {account::allCreditCardsProvider.id()});
    // These families are addressed by bare name, so each string must match the name its family is
    // declared with; the compiler does not notice a mismatch.
    for (const char* family : {"creditStatements", "creditCardListSummary", "creditSharedLimit", "creditPendingBanner",
                               "fundMonthlyStatements"})
        c.invalidateFamily(QString::fromLatin1(family));
}

void resetStats(fw::ProviderContainer& c)
{
    stats::StatsState::resetAfterDatabaseReplace(c);
    invalidateCreated(c,
                      {stats::tagStatsCategoriesProvider.id(), stats::tagRankingsViewProvider.id(),
                       stats::statsHubTagRankingsProvider.id(), stats::tagRecordCountsProvider.id()});
}

void resetReports(fw::ProviderContainer& c)
{
    report::AssetTrendState::resetChoices(c);
    report::AssetTrendState::invalidateInputs(c);
    // The name comes from the declaration itself, so renaming the family needs no change here.
    c.invalidateFamily(annualReportDataProvider.name);
}

void resetDebts(fw::ProviderContainer& c)
{
    debt::DebtScreenState::reset(c);
    invalidateCreated(c, {debt::scopedDebtsProvider.id(), debt::debtFundingAccountsProvider.id()});
}

void resetInstallments(fw::ProviderContainer& c)
{
    // False switches the all-books scope off before the active and finished lists are invalidated.
    installment::InstallmentBookScopeNotifier::setAllBooks(c, false);
    invalidateCreated(c,
                      {installment::activeInstallmentsProvider.id(), installment::finishedInstallmentsProvider.id()});
}

// The list calls each entry with a reference, while the reminder function takes a pointer; this
// wrapper bridges the two.
void resetReminders(fw::ProviderContainer& c) { reminder::invalidateReminderState(&c); }

} // namespace

// X(reset) for each area, in the order they run.
#define ZM_AFTER_REPLACE_RESETS(X)         \
    X(resetAppWide)                        \
    X(resetOnlineRates)                    \
    X(resetAccounts)                       \
    X(resetStats)                          \
    X(resetReports)                        \
    X(resetDebts)                          \
    X(resetInstallments)                   \
    X(savings::invalidateSavingsProviders) \
    X(deposit::invalidateDepositOverviews) \
    X(resetReminders)                      \
    X(settings::invalidateDataHealthReport)

void resetProvidersAfterReplace(fw::ProviderContainer& c)
{
// Turns an entry into a statement: X(resetStats) becomes resetStats(c); with the semicolon
// supplied here, so the list needs no separators. The argument is literally c, which ties the
// macro to this function's parameter name.
#define ZM_AFTER_REPLACE_CALL(reset) reset(c);
    ZM_AFTER_REPLACE_RESETS(ZM_AFTER_REPLACE_CALL)
#undef ZM_AFTER_REPLACE_CALL
}

} // namespace zm
