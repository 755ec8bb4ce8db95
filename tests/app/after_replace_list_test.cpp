// The application's list of steps after a database replacement: one row per
// area saying what the area keeps (choices moved away from their start
// values, providers it caches, what it mirrors outside the database); after
// notifyDatabaseReplaced and the refresh each row sees its reset, and with
// any one step taken out of the list that step's row fails. Also, with
// providers of every area running over a file whose contents change under
// them, each area reads the new contents.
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
#include "features/framework/database_replace_refresh.h"
#include "features/savings/savings_public.h"
#include "features/framework/screen_inputs.h"
#include "features/import/import_providers.h"
#include "features/installment/installment_providers.h"
#include "features/notebook/notebook_providers.h"
#include "features/periodic/periodic_providers.h"
#include "features/record_detail/record_detail_providers.h"
#include "features/templates/templates_public.h"
#include "features/reimburse/reimburse_providers.h"
#include "features/reminder/reminder_providers.h"
#include "features/report/annual_report_providers.h"
#include "features/report/asset_trend_providers.h"
#include "features/savings/savings_providers.h"
#include "features/settings/settings_providers.h"
#include "features/stats/category_stats_providers.h"
#include "features/stats/stats_state.h"
#include "features/stats/tag_stats_providers.h"
#include "data/automation/app_widget_bridge.h"
#include "data/reminder/reminder_scheduler.h"
#include "data/savings/savings_service.h"
#include "platform/credential_store.h"
#include "support/ledger_builder.h"
#include "support/local_time.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <vector>

namespace zm::test {
namespace {

// Counts the system's reminder syncs.
class CountingReminderScheduler : public reminder::InMemoryReminderScheduler {
public:
    // Only differences matter: a test notes the count before a refresh and looks for a change
    // afterwards.
    int syncs = 0;
    QCoro::Task<> syncReminders(std::vector<reminder::ScheduledReminder> reminders) override
    {
        // Counted before the wait, so a sync is seen as soon as it begins. The base class still
        // receives the reminders and does its usual work.
        ++syncs;
        co_await reminder::InMemoryReminderScheduler::syncReminders(std::move(reminders));
    }
};

// The id of a provider or the name of a family, as invalidationAsked names them.
template <typename T>
QString nameOf(const fw::Provider<T>& p)
{
    return p.id();
}
// Chosen for a type that has a name convertible to QString, which is how a family differs here
// from a single provider. A family is therefore listed once by its name, not once for each member.
template <typename F>
requires requires(const F& family) { QString(family.name); }
QString nameOf(const F& family) { return family.name; }
template <typename... P>
QStringList names(const P&... providers)
{
    // Expands the arguments in the order given, so one call can mix single providers and families.
    return QStringList{nameOf(providers)...};
}

// Sets up a database file, a container reading from it and three observers: the reminder scheduler
// that counts, the set of invalidated names and the count of agent status signals. Tests shorten
// the application's list of steps through fw::setAfterReplaceSteps, and the destructor puts the
// full list back.
class AfterReplaceListTest : public ::testing::Test {
protected:
    AfterReplaceListTest()
    {
        fw::ScreenInputs::injectDatabase(&container, database);
        await(container.read(databaseProvider));
        // Replaces the scheduler before the tests refresh anything, so the syncs of the refresh
        // reach the counter and not the system's reminders.
        container.setState(reminderSchedulerProvider, reminder::ReminderSchedulerPtr(scheduler));
        // Notes the name of each invalidation the container is asked for. This shows that a step
        // named a provider even when nothing listens to it and no value is computed again.
        QObject::connect(&container, &fw::ProviderContainer::invalidationAsked,
                         [this](const QString& id) { asked.insert(id); });
        // A notes tab holds the search text; the agent server was built (the
        // refresh never builds it) and tells each of its syncs by a status.
        handles.push_back(container.listen(notebook::noteSearchQueryProvider.def, [] {}));
        const McpServerServicePtr agent = running(mcpServerServiceProvider);
        QObject::connect(agent.get(), &mcp::McpServerService::runtimeStatusChanged, [this] { ++agentSyncs; });
    }
    ~AfterReplaceListTest() override
    {
        // The list is not tied to this fixture's container, so a shortened list left behind would
        // carry over into the next test.
        fw::setAfterReplaceSteps(appSteps);
        for (quint64 h : handles)
            container.unlisten(h);
        // The order matters: listeners go first, then running computations get time to finish, and
        // only then does the database they read from close.
        waitUntil([&] { return container.isIdle(); });
        await(database->close());
    }

    // Keeps `p` running, as a screen that follows it would.
    template <typename T>
    T running(const fw::Provider<T>& p)
    {
        // Listens before reading, so the provider already has a follower when its value is
        // computed. The handle is kept until the destructor, which makes the provider stay in use
        // through the refresh.
        handles.push_back(container.listen(p.def, [] {}));
        return await(container.read(p));
    }
    template <typename T>
    T readAgain(const fw::Provider<T>& p)
    {
        // Lets the work started by a refresh settle first, so the value compared is the one after
        // the refresh and not one in the middle of it.
        waitUntil([&] { return container.isIdle(); });
        return await(container.read(p));
    }
    // Moves every row's choices away, announces a replacement, refreshes,
    // and answers the rows that missed their reset (the resync rows: the
    // system's reminders were not synced, no widget snapshot was pushed).
    QStringList refreshAndListMisses();

    size_t widgetPushes()
    {
        const std::shared_ptr<automation::AppWidgetBridge> bridge = await(container.read(appWidgetBridgeProvider));
        // The cast to a reference throws if the container holds another kind of bridge, so the
        // test fails loudly instead of comparing a meaningless count.
        return dynamic_cast<automation::InMemoryAppWidgetBridge&>(*bridge).pushedPayloads().size();
    }

    // Declared first, so the time zone is set before the database and the container are built and
    // is restored after they are gone.
    ScopedTimeZone zone{"Asia/Shanghai"};
    TempDir dir;
    QString path = dir.file(QStringLiteral("replaced.sqlite"));
    // The function in the options answers kBuilderNow on each call, the same instant the tests
    // give to the records they build.
    std::shared_ptr<db::AppDatabase> database =
        db::openDatabaseFile(path, db::DatabaseOptions{[] { return kBuilderNow; }, {}});
    fw::ProviderContainer container;
    std::shared_ptr<CountingReminderScheduler> scheduler = std::make_shared<CountingReminderScheduler>();
    std::vector<quint64> handles;
    // A set, because a name asked for twice counts the same as once. refreshAndListMisses clears
    // it before each refresh, so it then holds the names of one round.
    QSet<QString> asked;
    int agentSyncs = 0;
    // Taken when the fixture is built, before a test shortens the list, so it names the full list
    // to restore.
    const std::span<const fw::AfterReplaceStep> appSteps = fw::afterReplaceSteps();
};

// One area of the list: what it keeps and how its reset shows.
struct AreaRow {
    // Must match the area text of the application's step exactly. The names are compared as
    // strings, both for the order of the list and for the misses.
    const char* step; // the list's step
    // Choices: moves them away from their start values; the check then
    // says whether they are back.
    std::function<void(fw::ProviderContainer&)> moveAway;
    // Left empty in rows that only name caches; such a row is judged by its caches alone.
    // Likewise, a row with empty caches is judged by this check alone.
    std::function<bool(fw::ProviderContainer&)> isBack;
    // Values: the providers and families the step must drop.
    QStringList caches;
};

// Reads the real calendar, not kBuilderNow, because the year choices are expected to return to the
// current year. The years the rows move to, 2001 and 2002, lie in the past and so differ from it.
int thisYear() { return QDate::currentDate().year(); }

// Builds one row for each step that resets something, in the order of the application's list. A
// new step there needs a row at the same position here, or the comparison of names fails.
std::vector<AreaRow> areaRows()
{
    using C = fw::ProviderContainer;
    // The checks capture this helper by value because they are stored in the rows and run after
    // this function has returned; a reference to it would dangle.
    auto at = [](C& c, const auto& p) { return await(c.read(p)); };
    return {
        // ---- choices ----
        {"period and calendar offsets",
         [](C& c) {
             // Values that differ from the start value are what matters here. An offset set to 0
             // would look reset even if its step did not run.
             c.setState(periodOffsetProvider, qint64(-2));
             c.setState(calendarMonthOffsetProvider, qint64(-1));
         },
         [at](C& c) { return at(c, periodOffsetProvider) == 0 && at(c, calendarMonthOffsetProvider) == 0; },
         {}},
        {"budget offset",
         [](C& c) { budget::BudgetOffset::set(c, 3); },
         [at](C& c) { return at(c, budget::budgetOffsetProvider) == 0; },
         {}},
        {"statistics choices",
         [](C& c) {
             c.setState(stats::categoryStatsOffsetProvider, qint64(-1));
             c.setState(stats::statsHubOffsetProvider, qint64(-4));
             // The dimension starts at expense, so income is the value that shows whether the
             // reset happened.
             c.setState(stats::statsHubDimensionProvider, stats::StatDimension::income);
             c.setState(stats::tagStatsOffsetProvider, qint64(-2));
         },
         [at](C& c) {
             return at(c, stats::categoryStatsOffsetProvider) == 0 && at(c, stats::statsHubOffsetProvider) == 0
                 && at(c, stats::statsHubDimensionProvider) == stats::StatDimension::expense
                 && at(c, stats::tagStatsOffsetProvider) == 0;
         },
         {}},
        {"asset trend choices",
         [](C& c) {
             // The choice is optional, but its start value is the current year and not an empty
             // one, so the check compares with a filled optional.
             c.setState(report::trendSelectedYearProvider, std::optional<int>(2002));
             c.setState(report::trendUseOriginalCurrencyProvider, true);
         },
         [at](C& c) {
             return at(c, report::trendSelectedYearProvider) == std::optional<int>(thisYear())
                 && !at(c, report::trendUseOriginalCurrencyProvider);
         },
         {}},
        {"statement years",
         [](C& c) {
             // The two years are separate choices reset by one step. The row counts as reset only
             // when both are back, so a step that forgets one of them is noticed.
             account::StatementYears::setFundYear(c, 2001);
             account::StatementYears::setCreditYear(c, 2001);
         },
         [at](C& c) {
             return at(c, account::fundSelectedYearProvider) == thisYear()
                 && at(c, account::creditSelectedYearProvider) == thisYear();
         },
         {}},
        {"bank card filter and masks",
         [](C& c) {
             bank_card::BankCardFilterNotifier::set(c, 1);
             // A toggle depends on the state it finds, unlike the set calls. The round that leaves
             // this step out comes after a round that reset the mask, so the toggle then does move
             // it away from its start state.
             bank_card::BankCardMaskNotifier::toggleGlobal(c);
         },
         [](C& c) {
             return !bank_card::BankCardFilterNotifier::value(c)
                 && bank_card::BankCardMaskNotifier::state(c) == bank_card::BankCardMaskState{};
         },
         {}},
        {"notes search",
         [](C& c) { notebook::NoteSearchQuery::set(c, QStringLiteral("发票")); },
         [](C& c) { return notebook::NoteSearchQuery::of(c).isEmpty(); },
         {}},
        {"periodic tab",
         [](C& c) { c.setState(periodic::periodicTabProvider, qint64(2)); },
         [at](C& c) { return at(c, periodic::periodicTabProvider) == 0; },
         {}},
        {"instalments of all books",
         [](C& c) { c.setState(installment::installmentAllBooksProvider, true); },
         [at](C& c) { return !at(c, installment::installmentAllBooksProvider); },
         {}},
        {"debt scope and tab",
         [](C& c) {
             // Moves the scope and the tab together. Either one left behind makes the row a miss.
             c.setState(debt::debtAllBooksScopeProvider, true);
             c.setState(debt::debtStatusTabProvider, qint64(1));
         },
         [at](C& c) { return !at(c, debt::debtAllBooksScopeProvider) && at(c, debt::debtStatusTabProvider) == 0; },
         {}},
        {"reimbursement scope",
         [](C& c) { c.setState(reimburse::reimburseScopeAllBooksProvider, true); },
         [at](C& c) { return !at(c, reimburse::reimburseScopeAllBooksProvider); },
         {}},
        {"template type filter",
         [](C& c) { templates::TemplateTypeFilterNotifier::set(c, 2); },
         [](C& c) { return !templates::TemplateTypeFilterNotifier::value(c); },
         {}},
        // ---- values ----
        {"backups and sync",
         {},
         {},
         names(backup::localBackupsProvider, backup::webDavBackupsProvider, backup::s3BackupsProvider,
               backup::activeCloudBackupsProvider, backup::cloudSyncCursorProvider, backup::lastBackupAtMsProvider)},
        {"books and accounts",
         {},
         {},
         names(currentBookIdProvider, booksProvider, currentBookProvider, assetsProvider, assetProvider,
               assetBooksProvider, bookAssetsProvider, assetOverviewProvider, assetListDisplayPrefsProvider)},
        {"account flows and credit cards",
         {},
         {},
         names(account::assetRecordsProvider, account::crossBookCategoriesProvider, account::creditCardRecordsProvider,
               account::allCreditCardsProvider, account::creditStatementsProvider,
               account::creditCardListSummaryProvider, account::creditSharedLimitProvider,
               account::creditPendingBannerProvider, account::fundMonthlyStatementsProvider)},
        {"categories", {}, {}, names(categoriesProvider, allCategoriesProvider)},
        {"currencies", {}, {}, names(currenciesProvider)},
        {"online exchange rates",
         {},
         {},
         names(currencies::onlineRateSettingsProvider, currencies::exchangeRateProviderInstanceProvider)},
        {"rates, tags, records, period, calendar",
         {},
         {},
         names(rateTableProvider, tagsProvider, activeTagsProvider, recordTagsProvider, recordProvider,
               currentPeriodProvider, periodRecordsProvider, periodSummaryProvider, calendarRecordsForOffsetProvider,
               calendarRecordsProvider, calendarDailySummariesForOffsetProvider)},
        {"periodic records",
         {},
         {},
         names(periodic::periodicRulesByStateProvider, periodic::periodicStateCountsProvider,
               periodic::periodicRuleProvider, periodic::periodicHistoryProvider,
               periodic::periodicAllCategoriesProvider)},
        {"instalments",
         {},
         {},
         names(installment::activeInstallmentsProvider, installment::finishedInstallmentsProvider,
               installment::installmentRowProvider, installment::installmentRecordsProvider,
               installment::installmentDetailProvider)},
        {"savings plans",
         {},
         {},
         names(savings::activeSavingsPlansProvider, savings::archivedSavingsPlansProvider,
               savings::savingsHistoricalAssetIdsByPlanProvider, savings::savingsActiveSummaryProvider)},
        {"fixed deposits",
         {},
         {},
         names(deposit::eligibleDepositAssetsProvider, deposit::fixedDepositOverviewProvider)},
        {"debts",
         {},
         {},
         names(debt::scopedDebtsProvider, debt::debtFundingAccountsProvider, debt::debtAssetStreamProvider,
               debt::debtBoundBookIdsProvider, debt::debtRecordsStreamProvider)},
        {"bank cards", {}, {}, names(bank_card::bankCardsProvider, bank_card::bankCardByIdProvider)},
        {"notes and wishes",
         {},
         {},
         names(notebook::allActiveNotesProvider, notebook::trashedNotesProvider, notebook::noteProvider,
               notebook::allWishesProvider, notebook::unrealizedWishesProvider, notebook::realizedWishesProvider,
               notebook::wishProvider)},
        {"import batches",
         {},
         {},
         names(imports::importBatchesProvider, imports::importBatchProvider, imports::importBatchRecordsProvider)},
        {"bill images",
         {},
         {},
         names(attachment::attachmentBytesProvider, attachment::recordsWithImagesProvider,
               attachment::orphanAttachmentScanProvider)},
        {"record detail", {}, {}, names(diyToolbarConfigProvider, record_detail::feeChildProvider)},
        {"budgets",
         {},
         {},
         names(budget::budgetModeProvider, budget::budgetPeriodForOffsetProvider, budget::budgetPeriodProvider,
               budget::budgetSectionForOffsetProvider, budget::budgetsForOffsetProvider,
               budget::budgetPeriodRecordsProvider, budget::budgetPeriodEntriesForOffsetProvider,
               budget::budgetOverviewForOffsetProvider, budget::budgetOverviewProvider,
               budget::resolvedRecordBudgetHintProvider, budget::recordBudgetHintProvider)},
        {"data health", {}, {}, names(settings::dataHealthReportProvider)},
        {"app settings", {}, {}, names(appSettingsProvider)},
        {"category statistics",
         {},
         {},
         names(stats::categoryStatsActivePeriodProvider, stats::categoryStatsAnalyzeFilterProvider,
               stats::categoryStatsPreviousPeriodProvider, stats::categoryStatsRecordsProvider,
               stats::categoryStatsPreviousPeriodRecordsProvider, stats::categoryStatsCategoriesProvider,
               stats::categoryStatsResultProvider, stats::statsHubCategoryOverviewProvider)},
        {"asset trend",
         {},
         {},
         names(report::trendAccountsProvider, report::trendBookStartDaysProvider, report::trendRateTableProvider,
               report::trendRecordsProvider, report::assetDistributionProvider, report::assetTrendResultProvider)},
        {"tag statistics",
         {},
         {},
         names(stats::tagStatsCategoriesProvider, stats::tagRecordCountsProvider, stats::tagRankingsViewProvider,
               stats::statsHubTagRankingsProvider)
             << QStringLiteral("tagDetailView")},
        {"annual report", {}, {}, names(report::annualReportDataProvider)},
        {"reimbursements",
         {},
         {},
         names(reimburse::reimburseRawRecordsProvider, reimburse::reimburseAllCategoriesProvider,
               reimburse::reimburseRowsProvider, reimburse::reimburseViewProvider)},
        {"templates and remarks",
         {},
         {},
         names(templates::templatesQueryProvider, templates::templatesByBookProvider, templates::allRemarksProvider,
               templates::remarksForCategoryProvider, templates::allBookCategoriesMapProvider)},
        {"reminders",
         {},
         {},
         names(reminder::remindersProvider, reminder::reminderNotificationPermissionProvider,
               reminder::reminderDeliveryDiagnosticsProvider, reminder::dueReminderSettingsProvider,
               reminder::dueReminderCountsProvider)},
        {"desktop widget", {}, {}, {backup_provider_ids::widgetSnapshot}},
        {"automatic bill capture", {}, {}, names(capture::autoBillServiceProvider, capture::urlSchemeServiceProvider)},
        {"automation reads",
         {},
         {},
         names(capture::activeWidgetCountsProvider, capture::autoBillSettingsProvider,
               capture::customRegexRulesProvider, capture::aiBillParserConfigProvider, capture::ocrConfigProvider,
               capture::ocrProviderInstanceProvider, capture::speechEngineConfigProvider,
               capture::speechInputAvailableProvider, capture::autoMapRulesProvider, capture::autoBillDraftsProvider,
               capture::recentAutoConfirmedBillsProvider, mcpServerConfigProvider, mcpRuntimeStatusProvider)},
    };
}

// Which rows saw their reset: the choices are back, every cache was asked
// to drop. The rows of the re-synchronisations are checked by the test.
QStringList rowsMissingTheirReset(fw::ProviderContainer& c, const std::vector<AreaRow>& rows,
                                  const QSet<QString>& asked)
{
    // Judges the rows after a refresh and returns the names of those that failed, in row order. A
    // row passes when its choices are back and each of its caches was asked to drop.
    QStringList missing;
    for (const AreaRow& row : rows) {
        bool seen = !row.isBack || row.isBack(c);
        // One absent name is enough to fail the row. For "categories", asking for
        // categoriesProvider but not allCategoriesProvider still reports the area as missed.
        for (const QString& cache : row.caches)
            seen = seen && asked.contains(cache);
        if (!seen)
            missing << QString::fromUtf8(row.step);
    }
    return missing;
}

// Turns the steps into plain names in list order, so a failed comparison prints readable text.
QStringList stepNames(std::span<const fw::AfterReplaceStep> steps)
{
    QStringList out;
    for (const fw::AfterReplaceStep& step : steps)
        out << QString::fromUtf8(step.area);
    return out;
}

// The steps that push state out instead of dropping it. The order is fixed in two ways: it must
// match the end of the application's list, and refreshAndListMisses picks the entries by index.
const QStringList kResyncRows{QStringLiteral("system reminders"), QStringLiteral("agent server"),
                              QStringLiteral("desktop widget snapshot")};

QStringList AfterReplaceListTest::refreshAndListMisses()
{
    const std::vector<AreaRow> rows = areaRows();
    // All choices are moved before the refresh, including those whose step ran in an earlier
    // round. Each check thus starts from a value that would fail without a reset.
    for (const AreaRow& row : rows) {
        if (row.moveAway)
            row.moveAway(container);
    }
    // The three counts are noted after the choices have moved and before the announcement, so
    // whatever the earlier calls caused is already included and does not pass for a resync.
    const int syncs = scheduler->syncs;
    const int agent = agentSyncs;
    const size_t pushes = widgetPushes();
    // Drops names gathered while the choices moved or in an earlier round. Without this, an old
    // name could hide a step that no longer asks for its cache.
    asked.clear();
    database->notifyDatabaseReplaced(true);
    // Waits for the whole list to finish, since the checks below read the results at once.
    await(fw::invalidateAllAfterDatabaseReplace(&container));
    QStringList missing = rowsMissingTheirReset(container, rows, asked);
    // Any change of the count passes, so the test does not depend on how many syncs one refresh
    // makes. The same holds for the agent server and the widget.
    if (scheduler->syncs == syncs)
        missing << kResyncRows[0];
    if (agentSyncs == agent)
        missing << kResyncRows[1];
    if (widgetPushes() == pushes)
        missing << kResyncRows[2];
    return missing;
}

TEST_F(AfterReplaceListTest, EveryAreaHasOneRowAndEveryRowOneStep)
{
    QStringList rows;
    for (const AreaRow& row : areaRows())
        rows << QString::fromUtf8(row.step);
    // The resync steps stand after all the resets in the list, so their names go at the end.
    rows << kResyncRows;
    EXPECT_EQ(stepNames(appSteps), rows) << "the list and the rows name the same steps in the same order";
    // Negating both turns each into a bool, and the inequality then demands that exactly one is
    // set. A step with both gives false against false and fails; a step with neither gives true
    // against true and fails as well.
    for (const fw::AfterReplaceStep& step : appSteps)
        EXPECT_NE(!step.reset, !step.resync) << step.area;
}

TEST_F(AfterReplaceListTest, EachAreaSeesItsResetAndMissesItWithoutItsStep)
{
    // The full list must leave no miss. This is the baseline for the loop: a miss here would turn
    // up in the later rounds too and blur which step caused it.
    EXPECT_EQ(refreshAndListMisses(), QStringList());

    // An own copy, so each round can start from the complete list whatever is installed at that
    // time.
    const std::vector<fw::AfterReplaceStep> all(appSteps.begin(), appSteps.end());
    for (size_t left = 0; left < all.size(); ++left) {
        std::vector<fw::AfterReplaceStep> without = all;
        without.erase(without.begin() + qsizetype(left));
        fw::setAfterReplaceSteps(without);
        // Compares the whole list of misses, not just whether the name is in it. This shows two
        // things: the removed step is needed, and no other area relied on it.
        EXPECT_EQ(refreshAndListMisses(), QStringList{QString::fromUtf8(all[left].area)})
            << "without " << all[left].area;
        // Puts the full list back while the shortened copy still exists, before it is destroyed at
        // the end of the round.
        fw::setAfterReplaceSteps(appSteps);
    }
}

TEST_F(AfterReplaceListTest, AnAgentServerNeverBuiltIsNotBuiltByTheRefresh)
{
    // A second container is needed because the fixture's constructor has already built the agent
    // server in its own. Both use the same database and the same counting scheduler.
    fw::ProviderContainer fresh;
    fw::ScreenInputs::injectDatabase(&fresh, database);
    await(fresh.read(databaseProvider));
    fresh.setState(reminderSchedulerProvider, reminder::ReminderSchedulerPtr(scheduler));
    const int syncs = scheduler->syncs;
    database->notifyDatabaseReplaced(true);
    await(fw::invalidateAllAfterDatabaseReplace(&fresh));
    // Asks whether the provider exists instead of reading it, since a read would build the very
    // server that should be absent.
    EXPECT_FALSE(fresh.exists(mcpServerServiceProvider.id()));
    EXPECT_GT(scheduler->syncs, syncs) << "the steps around it still ran";
    // Waits for remaining work before the container is destroyed at the end of the test.
    waitUntil([&] { return fresh.isIdle(); });
}

TEST_F(AfterReplaceListTest, ReplacingTheFileUnderRunningProvidersOfEveryAreaReadsEachAgain)
{
    buildLedger(database, [](LedgerBuilder& b) { return b.account(QStringLiteral("现金"), 1000); });
    // These reads do two jobs: they record the contents before the replacement, one account and
    // nothing else, and they keep the providers running, so that old values are in memory when the
    // file changes.
    EXPECT_EQ(running(assetsProvider).size(), 1u);
    EXPECT_TRUE(running(savings::activeSavingsPlansProvider).empty());
    EXPECT_TRUE(running(debt::scopedDebtsProvider).empty());
    EXPECT_EQ(running(report::trendAccountsProvider).size(), 1u);
    EXPECT_TRUE(running(stats::tagRecordCountsProvider).empty());
    EXPECT_TRUE(running(reimburse::reimburseRawRecordsProvider).empty());

    // Another file's contents arrive behind the database object's back.
    {
        // Opens the same file a second time. The writes go through this second object, so the
        // fixture's database learns of them only through the announcement below. The block ends
        // before that, which releases the second object first.
        auto other = openLedgerFile(path);
        LedgerBuilder b(*other);
        // Relies on the cash account being the first one created in this file and so having id 1.
        const qint64 cash = 1;
        const qint64 bank = b.account(QStringLiteral("银行卡"), 50000);
        const QString tag = b.tag(QStringLiteral("出差"));
        // The only record with a tag, which is why one tag count is expected later. The
        // reimbursable record after it carries none and accounts for the single reimbursement row.
        b.expense(bank, 1200, kBuilderNow, {.tagIds = {tag}});
        b.reimbursable(bank, 800, kBuilderNow, {.remark = QStringLiteral("出差打车")});
        debt::DebtDraft loan;
        loan.name = QStringLiteral("小王");
        loan.principal = Money::minor(5000);
        loan.startDateMs = kBuilderNow;
        b.debt(loan);
        savings::SavingsPlanDraft plan;
        plan.name = QStringLiteral("旅行");
        plan.planType = 3;
        plan.cycleType = -1;
        plan.customPlanMoneyMinor = 100000;
        plan.fromAssetId = cash;
        plan.toAssetId = bank;
        // Runs the service's own save command on the second object, so the plan is stored the way
        // the application stores it, with money moving from cash to the card.
        runCommandIn(*other, kBuilderNow, QStringLiteral("replaced-plan"),
                     savings::SavingsService::savePlanCommand(plan, std::nullopt));
    }
    database->notifyDatabaseReplaced(true);
    await(fw::invalidateAllAfterDatabaseReplace(&container));

    EXPECT_EQ(readAgain(assetsProvider).size(), 3u); // cash, the card, the loan
    EXPECT_EQ(readAgain(savings::activeSavingsPlansProvider).size(), 1u);
    EXPECT_EQ(readAgain(debt::scopedDebtsProvider).size(), 1u);
    // Three here as well: the trend follows the same accounts, so the loan's account must show up
    // next to cash and the card.
    EXPECT_EQ(readAgain(report::trendAccountsProvider).size(), 3u);
    EXPECT_EQ(readAgain(stats::tagRecordCountsProvider).size(), 1u);
    EXPECT_EQ(readAgain(reimburse::reimburseRawRecordsProvider).size(), 1u);
}

TEST_F(AfterReplaceListTest, TheRunningAgentServerStaysTheSameObjectWhileItsDocumentAndStatusAreReadAgain)
{
    // Set before the agent and recognition settings are read, so the credentials of this test stay
    // in memory and do not touch the system's store.
    container.setState(
        backupCredentialStoreProvider,
        std::shared_ptr<platform::CredentialStore>(std::make_shared<platform::InMemoryCredentialStore>()));
    const McpServerServicePtr agent = running(mcpServerServiceProvider);
    QTcpServer probe;
    // Port 0 lets the system choose a free port. The probe only finds the number and is closed
    // again, because the agent server could not listen on a port that is still taken.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    const mcp::McpServerConfig config = await(agent->getConfig()).copyWith({.enabled = true, .port = port});
    await(agent->saveConfig(config, QStringLiteral("agent-on")));
    // An assertion that stops the test, because the rest is about a server that is running;
    // without one, the later checks would say nothing about the refresh.
    ASSERT_TRUE(agent->status().isRunning);
    EXPECT_TRUE(running(mcpRuntimeStatusProvider).isRunning);
    EXPECT_EQ(running(mcpServerConfigProvider), config);
    // Kept for comparison after the refresh. The database contents do not change in this test, so
    // reading them again must give an equal configuration.
    const recognition::OcrEndpointConfig ocr = running(capture::ocrConfigProvider);
    EXPECT_TRUE(running(capture::ocrProviderInstanceProvider));
    waitUntil([&] { return container.isIdle(); });
    // Saving the configuration may itself have asked for invalidations. Clearing after the
    // container is idle leaves only the names from the refresh.
    asked.clear();

    database->notifyDatabaseReplaced(true);
    await(fw::invalidateAllAfterDatabaseReplace(&container));

    for (const QString& id : names(mcpRuntimeStatusProvider, mcpServerConfigProvider, capture::ocrConfigProvider,
                                   capture::ocrProviderInstanceProvider))
        EXPECT_TRUE(asked.contains(id)) << id.toStdString();
    // The server must be left out while its configuration and status are dropped. Asking for it
    // too would build a new object and give up the one that holds the open port.
    EXPECT_FALSE(asked.contains(mcpServerServiceProvider.id()));
    // Compares the pointers, so an equal but newly built server would fail.
    EXPECT_EQ(readAgain(mcpServerServiceProvider), agent) << "the same server object";
    EXPECT_TRUE(agent->status().isRunning);
    EXPECT_EQ(agent->listeningPort(), port);
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    // A real connection is tried because the status and the port number are only what the object
    // says about itself.
    EXPECT_TRUE(socket.waitForConnected(5000)) << "the listener still accepts";
    socket.abort();
    EXPECT_TRUE(readAgain(mcpRuntimeStatusProvider).isRunning);
    EXPECT_EQ(readAgain(mcpServerConfigProvider), config);
    EXPECT_EQ(readAgain(capture::ocrConfigProvider), ocr);
    // Stops the listener while the container and the database are still there, ahead of the
    // fixture's teardown.
    await(agent->stop());
}

TEST_F(AfterReplaceListTest, InvalidatingTheRecordFamilyDropsEveryMember)
{
    QStringList ids;
    buildLedger(database, [&](LedgerBuilder& b) {
        const qint64 cash = b.account(QStringLiteral("现金"), 1000);
        // Two records, so that dropping the family can be told apart from dropping a single
        // member.
        ids << b.expense(cash, 100, kBuilderNow) << b.expense(cash, 200, kBuilderNow);
    });
    std::map<QString, int> computations;
    for (const QString& id : ids) {
        ASSERT_TRUE(running(recordProvider(id)).has_value());
        // A second listener on the same member counts its notifications. The first one, from
        // running, only keeps the member in use.
        handles.push_back(container.listen(recordProvider(id).def, [&computations, id] { ++computations[id]; }));
    }
    waitUntil([&] { return container.isIdle(); });
    // The first computations may have been counted already. Starting from zero after the container
    // is idle leaves only what the refresh causes.
    computations.clear();
    // No replacement is announced in this test, so the new computations come from the list of
    // steps alone.
    await(fw::invalidateAllAfterDatabaseReplace(&container));
    ASSERT_TRUE(waitUntil([&] { return container.isIdle(); }));
    // At least one is required and not exactly one, because a member may be computed more than
    // once when several of its inputs are dropped. A member that was skipped reads as 0, since the
    // map creates missing entries with that value.
    for (const QString& id : ids)
        EXPECT_GE(computations[id], 1) << id.toStdString();
}

} // namespace
} // namespace zm::test
