// The asset trend's and the annual report's app-wide state over a ledger
// file: what the derived results hold before and after the data arrives,
// how the choices reach them, which reads share one live query, and the
// selected report year's steps.
#include "features/framework/screen_inputs.h"
#include "features/report/annual_report_providers.h"
#include "features/report/asset_trend_providers.h"
#include "support/ledger_builder.h"
#include "support/local_time.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::report;
namespace {

// Runs the report providers in a ProviderContainer over a ledger file made anew for each test.
// Data goes in through buildLedger and choices through setState; valueOf waits for the container
// to go idle and then reads a provider, so a check after a write sees the rebuilt result. The
// database clock stands at noon on 15 June 2024, but the default years are compared with
// QDate::currentDate(), so tests that need a certain year set it themselves.
const qint64 kStateNow = localMs(2024, 6, 15, 12);

// Members are destroyed in reverse order of declaration: the container first, then the database
// handle, then the directory that holds the file. Keep that order when adding a member.
class ReportStateTest : public ::testing::Test {
protected:
    ReportStateTest() { fw::ScreenInputs::injectDatabase(&container, database); }
    ~ReportStateTest() override
    {
        // Reads still in flight need the open database, so the container must be idle before the
        // file is closed. This body runs while all members are still alive.
        waitUntil([&] { return container.isIdle(); });
        await(database->close());
    }

    // The value `p` settles to.
    template <typename T>
    T valueOf(const fw::Provider<T>& p)
    {
        // Lets a rebuild started by an earlier write or setState finish first; without it the read
        // could return the result from before the change.
        waitUntil([&] { return container.isIdle(); });
        T out = await(container.read(p));
        return out;
    }

    TempDir dir;
    std::shared_ptr<db::AppDatabase> database = db::openDatabaseFile(dir.file(QStringLiteral("report.sqlite")),
                                                                     db::DatabaseOptions{[] { return kStateNow; }, {}});
    fw::ProviderContainer container;
};

TEST_F(ReportStateTest, ResultsHaveNoValueBeforeTheFirstEmission)
{
    // Snapshots do not wait, so they show the state before the first data. A valueOf placed above
    // them would settle the container and spoil the check.
    const fw::ProviderSnapshot trend = container.snapshot(assetTrendResultProvider);
    const fw::ProviderSnapshot distribution = container.snapshot(assetDistributionProvider);
    const fw::ProviderSnapshot all = container.snapshot(allEffectiveAssetDistributionProvider);
    EXPECT_FALSE(trend.hasValue);
    EXPECT_FALSE(distribution.hasValue);
    EXPECT_FALSE(all.hasValue);
    // Once the data has arrived each has one.
    EXPECT_EQ(valueOf(assetTrendResultProvider).points.size(), 12u);
    // Only the trend was awaited by name; these two have settled along with it, since valueOf
    // waits for the whole container.
    EXPECT_TRUE(container.snapshot(assetDistributionProvider).hasValue);
    EXPECT_TRUE(container.snapshot(allEffectiveAssetDistributionProvider).hasValue);
}

TEST_F(ReportStateTest, SelectedYearNoneShowsAllYears)
{
    // One expense in one month makes the all-years range as short as it can be, which brings out
    // the padding.
    buildLedger(database, [](LedgerBuilder& b) {
        const qint64 cash = b.account(QStringLiteral("现金"), 100000);
        b.expense(cash, 20000, localMs(2023, 3, 10, 12));
    });
    EXPECT_EQ(valueOf(trendSelectedYearProvider), std::optional<int>(QDate::currentDate().year()));
    container.setState(trendSelectedYearProvider, std::optional<int>(2023));
    const AssetTrendResult year = valueOf(assetTrendResultProvider);
    ASSERT_EQ(year.points.size(), 12u);
    EXPECT_EQ(year.points.front().key, "2023-01");

    // An empty optional is a choice of its own, all years, and not a return to the default year.
    container.setState(trendSelectedYearProvider, std::optional<int>());
    const AssetTrendResult all = valueOf(assetTrendResultProvider);
    // March 2023 alone, padded to three points.
    ASSERT_EQ(all.points.size(), 3u);
    // The real month stays in front and the padding follows it. The padded months add points but
    // no flow rows, hence three points and one row.
    EXPECT_EQ(all.points.front().key, "2023-03");
    EXPECT_EQ(all.points.front().outflowMinor, 20000);
    ASSERT_EQ(all.flowRows.size(), 1u);
}

TEST_F(ReportStateTest, PerspectiveChangesOnlyMultiAccountScopes)
{
    qint64 cash = 0;
    // The card opens 30000 in debt, so the three perspectives give different numbers: 100000 -
    // 30000 = 70000 net, 100000 in assets and 30000 owed, the last as a positive amount.
    buildLedger(database, [&cash](LedgerBuilder& b) {
        cash = b.account(QStringLiteral("现金"), 100000);
        b.creditCard(QStringLiteral("信用卡"), {}, -30000);
    });
    container.setState(trendSelectedYearProvider, std::optional<int>(2024));
    const auto lastBalance = [&] { return valueOf(assetTrendResultProvider).points.back().balanceMinor; };

    EXPECT_EQ(lastBalance(), 70000);
    container.setState(trendPerspectiveProvider, AssetTrendPerspective::totalAsset);
    EXPECT_EQ(lastBalance(), 100000);
    container.setState(trendPerspectiveProvider, AssetTrendPerspective::totalLiability);
    EXPECT_EQ(lastBalance(), 30000);

    // The perspective is still totalLiability here. A single account ignores it and shows its own
    // balance, 100000, where a filtered liability total would give something else.
    container.setState(trendFilterProvider, AssetTrendFilter::singleAsset(cash));
    EXPECT_EQ(lastBalance(), 100000);
    container.setState(trendPerspectiveProvider, AssetTrendPerspective::netWorth);
    EXPECT_EQ(lastBalance(), 100000);
}

TEST_F(ReportStateTest, HubDistributionIgnoresTheTrendFilter)
{
    buildLedger(database, [](LedgerBuilder& b) {
        b.account(QStringLiteral("现金"), 100000);
        b.creditCard(QStringLiteral("信用卡"), {}, -30000);
    });
    EXPECT_EQ(valueOf(assetDistributionProvider).totalAssetMinor, 100000);
    EXPECT_EQ(valueOf(allEffectiveAssetDistributionProvider).netAssetMinor(), 70000);

    // Category 6 takes in the credit card and leaves the cash account out, so the filtered assets
    // drop to 0 while the debt of 30000 stays. The hub's provider must keep both.
    container.setState(trendFilterProvider, AssetTrendFilter::category(6));
    const AssetDistributionResult filtered = valueOf(assetDistributionProvider);
    EXPECT_EQ(filtered.totalAssetMinor, 0);
    EXPECT_EQ(filtered.totalLiabilityMinor, 30000);
    const AssetDistributionResult all = valueOf(allEffectiveAssetDistributionProvider);
    EXPECT_EQ(all.totalAssetMinor, 100000);
    EXPECT_EQ(all.totalLiabilityMinor, 30000);
}

TEST_F(ReportStateTest, ResetChoicesRestoresTheFirstValues)
{
    // Each of the four choices is moved off its first value, so a reset that forgot one would fail
    // that choice's own check below.
    container.setState(trendFilterProvider, AssetTrendFilter::customGroup(QStringLiteral("日常")));
    container.setState(trendPerspectiveProvider, AssetTrendPerspective::totalLiability);
    container.setState(trendSelectedYearProvider, std::optional<int>());
    container.setState(trendUseOriginalCurrencyProvider, true);
    AssetTrendState::resetChoices(container);
    EXPECT_EQ(valueOf(trendFilterProvider), AssetTrendFilter::allEffective());
    EXPECT_EQ(valueOf(trendPerspectiveProvider), AssetTrendPerspective::netWorth);
    EXPECT_EQ(valueOf(trendSelectedYearProvider), std::optional<int>(QDate::currentDate().year()));
    EXPECT_FALSE(valueOf(trendUseOriginalCurrencyProvider));
}

TEST_F(ReportStateTest, EqualReportKeysShareOneLiveRead)
{
    // The key holds the book, the day a billing month starts and the year. Keys compare by value:
    // separately built equal ones give one id, while another day or no book gives a different one.
    const report::AnnualReportKey key{1, 1, 2024};
    EXPECT_EQ(report::annualReportDataProvider(key).id(),
              report::annualReportDataProvider(report::AnnualReportKey{1, 1, 2024}).id());
    EXPECT_NE(report::annualReportDataProvider(key).id(),
              report::annualReportDataProvider(report::AnnualReportKey{1, 15, 2024}).id());
    EXPECT_NE(report::annualReportDataProvider(key).id(),
              report::annualReportDataProvider(report::AnnualReportKey{std::nullopt, 1, 2024}).id());

    buildLedger(database, [](LedgerBuilder& b) {
        const qint64 cash = b.account(QStringLiteral("现金"), 100000);
        b.expense(cash, 1200, localMs(2024, 2, 3, 12));
    });
    // Two readers of one key get the one member's value while a screen
    // watches it; once none does, the member is released.
    const quint64 watching = container.listen(report::annualReportDataProvider(key).def, [] {});
    const AnnualReportResult first = valueOf(report::annualReportDataProvider(key));
    const AnnualReportResult second = valueOf(report::annualReportDataProvider(report::AnnualReportKey{1, 1, 2024}));
    EXPECT_EQ(first.totalExpenseMinor, 1200);
    EXPECT_EQ(second.totalExpenseMinor, 1200);
    EXPECT_EQ(container.snapshot(report::annualReportDataProvider(key), false).status, fw::ProviderStatus::data);
    container.unlisten(watching);
    // The release does not have to happen within unlisten, so the test polls for it.
    EXPECT_TRUE(waitUntil([&] { return !container.exists(report::annualReportDataProvider(key).id()); }));
}

TEST_F(ReportStateTest, AllBooksKeyCoversEveryBookInTheGivenBillingMonths)
{
    // The two expenses differ in book and lie on either side of day 10, so one ledger shows both
    // the book scope and the month boundary.
    buildLedger(database, [](LedgerBuilder& b) {
        const qint64 cash = b.account(QStringLiteral("现金"), 100000);
        const qint64 other = b.book(QStringLiteral("旅行"), 1);
        b.expense(cash, 1000, localMs(2024, 3, 5, 12));
        b.expense(cash, 2000, localMs(2024, 3, 20, 12), {.bookId = other});
    });
    const AnnualReportResult all =
        valueOf(report::annualReportDataProvider(report::AnnualReportKey{std::nullopt, 10, 2024}));
    EXPECT_EQ(all.totalExpenseMinor, 3000);
    // Day 10 starts the billing month: 5 March belongs to February's.
    EXPECT_EQ(all.months[1].expenseMinor, 1000);
    // 20 March is past day 10 and stays in March, index 2, as the months count from 0.
    EXPECT_EQ(all.months[2].expenseMinor, 2000);
    const AnnualReportResult one = valueOf(report::annualReportDataProvider(report::AnnualReportKey{1, 10, 2024}));
    EXPECT_EQ(one.totalExpenseMinor, 1000);
}

TEST_F(ReportStateTest, ReportYearSteps)
{
    EXPECT_EQ(valueOf(annualReportYearProvider), QDate::currentDate().year());
    // Both steps return the year they store: next gives 2000 only because previous has left 1999
    // behind.
    AnnualReportYearNotifier::set(container, 2000);
    EXPECT_EQ(AnnualReportYearNotifier::previous(container), 1999);
    EXPECT_EQ(AnnualReportYearNotifier::next(container), 2000);
    // The year comes from the date passed in, not from the clock; two neighbouring days across New
    // Year give 2024 and 2025.
    EXPECT_EQ(AnnualReportYearNotifier::reset(container, QDate(2024, 12, 31)), 2024);
    EXPECT_EQ(AnnualReportYearNotifier::reset(container, QDate(2025, 1, 1)), 2025);
    EXPECT_EQ(valueOf(annualReportYearProvider), 2025);
    // The local calendar runs from year 1 to 9999.
    AnnualReportYearNotifier::set(container, 1);
    // At either end of the range a step returns the same year instead of leaving it.
    EXPECT_EQ(AnnualReportYearNotifier::previous(container), 1);
    AnnualReportYearNotifier::set(container, 9999);
    EXPECT_EQ(AnnualReportYearNotifier::next(container), 9999);
}

} // namespace
} // namespace zm::test
