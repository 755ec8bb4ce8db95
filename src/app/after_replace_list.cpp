// The one list of what the areas do after the database was replaced under the running application
// (features/framework/after_replace.h). A new area that keeps choices or caches values read from the ledger exports
// its step from its providers header and adds one entry here, at its place: choices with the choices, values with
// the values, a re-synchronisation at the end. The framework's runner calls the list and names none of them.
//
// Where the areas still to come go: the re-synchronisation of the automatic bill capture between the agent server
// and the widget snapshot.
#include "features/account/account_providers.h"
#include "features/attachment/attachment_providers.h"
#include "features/backup/backup_providers.h"
#include "features/bank_card/bank_card_providers.h"
#include "features/budget/budget_providers.h"
#include "features/currencies/online_rate_providers.h"
#include "features/debt/debt_providers.h"
#include "features/deposit/deposit_providers.h"
#include "features/framework/after_replace.h"
#include "features/framework/app_providers.h"
#include "features/capture/capture_public.h"
#include "features/backup/backup_public.h"
#include "features/budget/budget_public.h"
#include "features/integrations/integrations_public.h"
#include "features/templates/templates_public.h"
#include "features/import/import_providers.h"
#include "features/installment/installment_providers.h"
#include "features/notebook/notebook_providers.h"
#include "features/periodic/periodic_providers.h"
#include "features/reimburse/reimburse_providers.h"
#include "features/record_detail/record_detail_providers.h"
#include "features/reminder/reminder_providers.h"
#include "features/report/annual_report_providers.h"
#include "features/report/asset_trend_providers.h"
#include "features/savings/savings_providers.h"
#include "features/settings/settings_providers.h"
#include "features/stats/category_stats_providers.h"
#include "features/stats/stats_state.h"
#include "features/stats/tag_stats_providers.h"

// RESET(area, reset) for each area in the order the resets run (every
// screen's choices back to their start values first, then the values read
// from the ledger), RESYNC(area, resync) for what mirrors the ledger outside
// the database, awaited one after the other once every reset has run.
#define ZM_AFTER_REPLACE(RESET, RESYNC)                                           \
    /* choices */                                                                 \
    RESET("period and calendar offsets", resetPeriodChoicesAfterReplace)          \
    RESET("budget offset", budget::BudgetOffset::reset)                           \
    RESET("statistics choices", stats::StatsState::resetAfterDatabaseReplace)     \
    RESET("asset trend choices", report::AssetTrendState::resetChoices)           \
    RESET("statement years", account::resetChoicesAfterReplace)                   \
    RESET("bank card filter and masks", bank_card::resetChoicesAfterReplace)      \
    RESET("notes search", notebook::resetChoicesAfterReplace)                     \
    RESET("periodic tab", periodic::resetChoicesAfterReplace)                     \
    RESET("instalments of all books", installment::resetChoicesAfterReplace)      \
    RESET("debt scope and tab", debt::DebtScreenState::reset)                     \
    RESET("reimbursement scope", reimburse::resetChoicesAfterReplace)             \
    RESET("template type filter", templates::resetTemplateChoicesAfterReplace)    \
    /* values */                                                                  \
    RESET("backups and sync", backup::resetAfterReplace)                          \
    RESET("books and accounts", resetBooksAndAccountsAfterReplace)                \
    RESET("account flows and credit cards", account::resetAfterReplace)           \
    RESET("categories", resetCategoriesAfterReplace)                              \
    RESET("currencies", resetCurrenciesAfterReplace)                              \
    RESET("online exchange rates", currencies::invalidateOnlineRateProviders)     \
    RESET("rates, tags, records, period, calendar", resetLedgerReadsAfterReplace) \
    RESET("periodic records", periodic::resetAfterReplace)                        \
    RESET("instalments", installment::resetAfterReplace)                          \
    RESET("savings plans", savings::resetAfterReplace)                            \
    RESET("fixed deposits", deposit::resetAfterReplace)                           \
    RESET("debts", debt::resetAfterReplace)                                       \
    RESET("bank cards", bank_card::invalidateBankCardLists)                       \
    RESET("notes and wishes", notebook::resetAfterReplace)                        \
    RESET("import batches", imports::resetAfterReplace)                           \
    RESET("bill images", attachment::invalidateAttachmentProviders)               \
    RESET("record detail", record_detail::resetAfterReplace)                      \
    RESET("budgets", budget::resetAfterReplace)                                   \
    RESET("data health", settings::resetAfterReplace)                             \
    RESET("app settings", resetAppSettingsAfterReplace)                           \
    RESET("category statistics", stats::resetCategoryStatsAfterReplace)           \
    RESET("asset trend", report::AssetTrendState::invalidateInputs)               \
    RESET("tag statistics", stats::resetTagStatsAfterReplace)                     \
    RESET("annual report", report::resetAnnualReportAfterReplace)                 \
    RESET("reimbursements", reimburse::resetAfterReplace)                         \
    RESET("templates and remarks", templates::resetTemplateReadsAfterReplace)     \
    RESET("reminders", reminder::resetAfterReplace)                               \
    RESET("desktop widget", resetWidgetSnapshotAfterReplace)                      \
    RESET("automatic bill capture", capture::resetAutoBillAfterReplace)           \
    RESET("automation reads", capture::resetAutomationReadsAfterReplace)          \
    /* re-synchronisations */                                                     \
    RESYNC("system reminders", reminder::resyncAfterReplace)                      \
    RESYNC("agent server", resyncMcpServerAfterReplace)                           \
    RESYNC("desktop widget snapshot", pushWidgetSnapshotAfterReplace)

namespace zm {

namespace {

#define ZM_AFTER_REPLACE_RESET(area, reset) fw::AfterReplaceStep{area, &reset, nullptr},
#define ZM_AFTER_REPLACE_RESYNC(area, resync) fw::AfterReplaceStep{area, nullptr, &resync},
const fw::AfterReplaceStep kAfterReplaceSteps[] = {ZM_AFTER_REPLACE(ZM_AFTER_REPLACE_RESET, ZM_AFTER_REPLACE_RESYNC)};
#undef ZM_AFTER_REPLACE_RESET
#undef ZM_AFTER_REPLACE_RESYNC

// Installed when the application's library loads, so every program that
// runs the application (the host, the screen tests, the benchmarks) refreshes
// with it.
[[maybe_unused]] const bool kAfterReplaceInstalled = (fw::setAfterReplaceSteps(kAfterReplaceSteps), true);

} // namespace

} // namespace zm
