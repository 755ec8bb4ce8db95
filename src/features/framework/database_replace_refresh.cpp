#include "features/framework/database_replace_refresh.h"

#include "data/automation/widget_snapshot_service.h"
#include "features/account/account_providers.h"
#include "features/attachment/attachment_providers.h"
#include "features/bank_card/bank_card_providers.h"
#include "features/budget/budget_providers.h"
#include "features/currencies/online_rate_providers.h"
#include "features/debt/debt_providers.h"
#include "features/deposit/deposit_providers.h"
#include "features/framework/annual_report_reads.h"
#include "features/framework/app_providers.h"
#include "features/framework/backup_sync.h"
#include "features/framework/budget_reads.h"
#include "features/framework/savings_plan_reads.h"
#include "features/framework/settledness.h"
#include "features/installment/installment_providers.h"
#include "features/notebook/notebook_providers.h"
#include "features/periodic/periodic_providers.h"
#include "features/framework/mcp_server.h"
#include "features/reimburse/reimburse_providers.h"
#include "features/reminder/reminder_providers.h"
#include "features/report/asset_trend_providers.h"
#include "features/savings/savings_providers.h"
#include "features/settings/settings_providers.h"
#include "features/stats/stats_state.h"
#include "features/stats/tag_stats_providers.h"

#include <QPointer>

#include <atomic>
#include <utility>

namespace zm::fw {

namespace {

std::atomic<qint64> s_imageGeneration{0};

// Drops a provider's value, or every created member of a family.
template <typename T>
void drop(ProviderContainer& c, const Provider<T>& p)
{
    c.invalidate(p.id());
}
template <typename K, typename T>
void drop(ProviderContainer& c, const FutureFamily<K, T>& family)
{
    c.invalidateFamily(family.name);
}
template <typename K, typename T>
void drop(ProviderContainer& c, const StreamFamily<K, T>& family)
{
    c.invalidateFamily(family.name);
}
template <typename... P>
void dropAll(ProviderContainer& c, const P&... providers)
{
    (drop(c, providers), ...);
}

// One line of the table: an area and what it resets or invalidates.
struct RefreshLine {
    const char* name;
    void (*run)(ProviderContainer& c);
};

// The selections first (each back to its start value), then the values read
// from the ledger, area by area.
const RefreshLine kRefreshLines[] = {
    // ---- selections ----
    {"period offset", [](ProviderContainer& c) { MonthOffset::reset(c, periodOffsetProvider); }},
    {"calendar month offset", [](ProviderContainer& c) { MonthOffset::reset(c, calendarMonthOffsetProvider); }},
    {"budget offset", [](ProviderContainer& c) { BudgetOffset::reset(c); }},
    {"statistics choices", [](ProviderContainer& c) { stats::StatsState::resetAfterDatabaseReplace(c); }},
    {"asset trend choices", [](ProviderContainer& c) { report::AssetTrendState::resetChoices(c); }},
    {"statement years", [](ProviderContainer& c) { account::StatementYears::reset(c); }},
    {"periodic tab", [](ProviderContainer& c) { c.setState(periodic::periodicTabProvider, qint64(0)); }},
    {"instalments of all books",
     [](ProviderContainer& c) { installment::InstallmentBookScopeNotifier::setAllBooks(c, false); }},
    {"debt scope and tab", [](ProviderContainer& c) { debt::DebtScreenState::reset(c); }},
    {"reimbursement scope and lists", [](ProviderContainer& c) { reimburse::ReimburseScope::resetAfterReplace(c); }},
    {"bank-card filter and masks", [](ProviderContainer& c) { bank_card::resetBankCardsAfterDatabaseReplace(c); }},
    // ---- values ----
    {"backups and sync",
     [](ProviderContainer& c) {
         for (const QString& id : {backup_provider_ids::localBackups, backup_provider_ids::webDavBackups,
                                   backup_provider_ids::s3Backups, backup_provider_ids::activeCloudBackups,
                                   backup_provider_ids::cloudSyncCursor, backup_provider_ids::lastBackupAtMs})
             c.invalidate(id);
     }},
    {"books and accounts",
     [](ProviderContainer& c) {
         dropAll(c, currentBookIdProvider, booksProvider, currentBookProvider, assetsProvider, assetProvider,
                 assetBooksProvider, bookAssetsProvider, assetOverviewProvider, assetListDisplayPrefsProvider);
     }},
    {"account flows and credit cards",
     [](ProviderContainer& c) {
         dropAll(c, account::assetRecordsProvider, account::creditCardRecordsProvider, account::allCreditCardsProvider,
                 account::creditStatementsProvider);
         for (const char* family :
              {"creditCardListSummary", "creditSharedLimit", "creditPendingBanner", "fundMonthlyStatements"})
             c.invalidateFamily(QString::fromLatin1(family));
     }},
    {"categories", [](ProviderContainer& c) { dropAll(c, categoriesProvider, allCategoriesProvider); }},
    {"currencies", [](ProviderContainer& c) { dropAll(c, currenciesProvider); }},
    {"online exchange rates",
     [](ProviderContainer& c) {
         dropAll(c, currencies::onlineRateSettingsProvider, currencies::exchangeRateProviderInstanceProvider);
     }},
    {"rates, tags, records, period, calendar",
     [](ProviderContainer& c) {
         dropAll(c, rateTableProvider, tagsProvider, activeTagsProvider, recordTagsProvider, recordProvider,
                 currentPeriodProvider, periodRecordsProvider, periodSummaryProvider, calendarRecordsForOffsetProvider,
                 calendarRecordsProvider);
     }},
    {"periodic records",
     [](ProviderContainer& c) {
         dropAll(c, periodic::periodicRulesByStateProvider, periodic::periodicStateCountsProvider,
                 periodic::periodicRuleProvider, periodic::periodicHistoryProvider,
                 periodic::periodicAllCategoriesProvider);
     }},
    {"instalments",
     [](ProviderContainer& c) {
         dropAll(c, installment::activeInstallmentsProvider, installment::finishedInstallmentsProvider,
                 installment::installmentRowProvider, installment::installmentRecordsProvider,
                 installment::installmentDetailProvider);
     }},
    {"savings plans", [](ProviderContainer& c) { savings::invalidateSavingsProviders(c); }},
    {"fixed deposits", [](ProviderContainer& c) { deposit::invalidateDepositOverviews(c); }},
    {"debts", [](ProviderContainer& c) { dropAll(c, debt::scopedDebtsProvider, debt::debtFundingAccountsProvider); }},
    {"budgets",
     [](ProviderContainer& c) {
         dropAll(c, budget::budgetModeProvider, budget::budgetPeriodForOffsetProvider, budget::budgetPeriodProvider,
                 budget::budgetSectionForOffsetProvider, budget::budgetsForOffsetProvider,
                 budget::budgetPeriodRecordsProvider, budget::budgetPeriodEntriesForOffsetProvider,
                 budget::budgetOverviewForOffsetProvider, budget::budgetOverviewProvider);
     }},
    {"data health", [](ProviderContainer& c) { settings::invalidateDataHealthReport(c); }},
    {"app settings", [](ProviderContainer& c) { dropAll(c, appSettingsProvider); }},
    {"tag statistics",
     [](ProviderContainer& c) {
         dropAll(c, stats::tagStatsCategoriesProvider, stats::tagRankingsViewProvider,
                 stats::statsHubTagRankingsProvider, stats::tagRecordCountsProvider);
     }},
    {"asset trend", [](ProviderContainer& c) { report::AssetTrendState::invalidateInputs(c); }},
    {"annual report", [](ProviderContainer& c) { dropAll(c, annualReportDataProvider); }},
    {"reminders", [](ProviderContainer& c) { reminder::invalidateReminderState(&c); }},
    {"notes and wishes", [](ProviderContainer& c) { notebook::invalidateNotebookProviders(c); }},
    {"bill images", [](ProviderContainer& c) { attachment::invalidateAttachmentProviders(c); }},
    {"desktop widget", [](ProviderContainer& c) { c.invalidate(backup_provider_ids::widgetSnapshot); }},
};

std::shared_ptr<DatabaseReplaceRefreshMemo> makeMemo() { return std::make_shared<DatabaseReplaceRefreshMemo>(); }

// Waits until the flight has ended; rethrows its error.
struct FlightWait {
    std::shared_ptr<ReplaceRefreshFlight> flight;
    bool await_ready() const noexcept { return flight->done; }
    void await_suspend(std::coroutine_handle<> h) { flight->waiters.push_back(h); }
    void await_resume() const
    {
        if (flight->error)
            std::rethrow_exception(flight->error);
    }
};

void endFlight(const std::shared_ptr<ReplaceRefreshFlight>& flight, std::exception_ptr error)
{
    flight->done = true;
    flight->error = std::move(error);
    std::vector<std::coroutine_handle<>> waiters = std::exchange(flight->waiters, {});
    for (std::coroutine_handle<> h : waiters)
        h.resume();
}

// The memo, made here when it does not exist yet.
std::shared_ptr<DatabaseReplaceRefreshMemo> memoOf(ProviderContainer& c)
{
    const ProviderSnapshot s = c.snapshot(databaseReplaceRefreshMemoProvider);
    if (s.hasValue) {
        if (auto memo = s.value.value<std::shared_ptr<DatabaseReplaceRefreshMemo>>())
            return memo;
    }
    auto memo = makeMemo();
    c.setState(databaseReplaceRefreshMemoProvider, memo);
    return memo;
}

// The database's replace generation; 0 when there is no database yet.
qint64 databaseGeneration(ProviderContainer& c)
{
    if (!c.exists(databaseProvider.id()))
        return 0;
    const ProviderSnapshot s = c.snapshot(databaseProvider, false);
    if (!s.hasValue)
        return 0;
    const DatabasePtr database = s.value.value<DatabasePtr>();
    return database ? database->databaseReplaceGeneration() : 0;
}

void runLine(ProviderContainer& c, const RefreshLine& line)
{
    try {
        line.run(c);
    } catch (...) {}
}

void resetAndInvalidate(ProviderContainer& c)
{
    for (const RefreshLine& line : kRefreshLines)
        runLine(c, line);
}

QCoro::Task<> resyncReminders(QPointer<ProviderContainer> c)
{
    if (!c || !c->exists(databaseProvider.id()))
        co_return;
    try {
        std::shared_ptr<reminder::ReminderService> service = co_await c->read(reminder::reminderServiceProvider);
        co_await service->resyncAll();
    } catch (...) {}
}

QCoro::Task<> pushWidgetSnapshot(QPointer<ProviderContainer> c)
{
    if (!c || !c->exists(databaseProvider.id()))
        co_return;
    try {
        WidgetSnapshotServicePtr service = co_await c->read(widgetSnapshotServiceProvider);
        if (service)
            co_await service->syncToPlatform();
    } catch (...) {}
}

// The refresh itself: the images' generation, the whole table, then the
// two services one after the other. The application's probe counts it as
// pending work until its last step has ended.
QCoro::Task<> refreshNow(QPointer<ProviderContainer> c, std::shared_ptr<DatabaseReplaceRefreshMemo> memo)
{
    Settledness* probe = Settledness::current();
    const PendingHold pending(probe ? probe->count(SettleSource::action) : nullptr);
    ++s_imageGeneration;
    if (c) {
        resetAndInvalidate(*c);
        ++memo->tablesRun;
    }
    co_await resyncReminders(c);
    co_await syncMcpServerWithStoredConfig(c);
    co_await pushWidgetSnapshot(c);
}

} // namespace

const Provider<std::shared_ptr<DatabaseReplaceRefreshMemo>> databaseReplaceRefreshMemoProvider =
    lazyStateProvider<std::shared_ptr<DatabaseReplaceRefreshMemo>>(QStringLiteral("databaseReplaceRefreshMemo"),
                                                                   &makeMemo);

QCoro::Task<> invalidateAllAfterDatabaseReplace(ProviderContainer* container,
                                                std::optional<qint64> forReplaceGeneration)
{
    if (!container)
        co_return;
    QPointer<ProviderContainer> c = container;
    std::shared_ptr<DatabaseReplaceRefreshMemo> memo = memoOf(*container);
    const qint64 generation = forReplaceGeneration ? *forReplaceGeneration : databaseGeneration(*container);
    if (generation > 0) {
        if (memo->lastGeneration >= generation) {
            if (std::shared_ptr<ReplaceRefreshFlight> running = memo->inFlight) {
                // Named first: GCC 12 destroys a braced temporary of a co_await twice.
                FlightWait wait{running};
                co_await wait;
            }
            co_return;
        }
        memo->lastGeneration = generation;
    }
    auto flight = std::make_shared<ReplaceRefreshFlight>();
    memo->inFlight = flight;
    ++memo->refreshes;
    std::exception_ptr error;
    try {
        co_await refreshNow(c, memo);
    } catch (...) {
        error = std::current_exception();
    }
    if (memo->inFlight == flight)
        memo->inFlight.reset();
    endFlight(flight, error);
    if (error)
        std::rethrow_exception(error);
}

QStringList databaseReplaceRefreshLines()
{
    QStringList out;
    for (const RefreshLine& line : kRefreshLines)
        out << QString::fromUtf8(line.name);
    return out;
}

void runDatabaseReplaceRefreshTable(ProviderContainer& container) { resetAndInvalidate(container); }

qint64 attachmentImageGeneration() { return s_imageGeneration.load(); }

} // namespace zm::fw
