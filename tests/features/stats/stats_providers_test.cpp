// The statistics state and providers over a ledger file: the initial
// choices and their operations, the category statistics of the filter, the
// hub's overview, summary and rankings, and the tag view data.
#include "data/db/connection.h"
#include "features/framework/screen_inputs.h"
#include "features/stats/tag_stats_providers.h"
#include "support/ledger_builder.h"
#include "support/local_time.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::stats;
namespace {

// Runs the statistics providers against a real ledger database file and checks the numbers they
// derive. The fixture opens a temporary database, injects it into a provider container and pins
// the local date, so every relative period is counted from 3 March 2025. Most fixture tests seed
// records through the ledger builder, change state providers on the container, then wait for the
// derived result before asserting. That wait matters because a state change reaches dependent
// providers later, not within the call that sets it. Two plain tests and the currency helper check
// pure value logic without reading any records.
constexpr qint64 kStatsNow = 1741000000000; // 2025-03-03 19:06 in Shanghai

// Member order matters here: the database initializer uses `dir`, so `dir` must be declared before
// it. Destruction runs in reverse, so the container goes first, then this reference to the
// database, then the directory holding its file.
class StatsProvidersTest : public ::testing::Test {
protected:
    // The database has to be in place before a provider is first read. Pinning the date makes
    // offset 0 mean March 2025 and offset -1 mean February, whatever day the tests run on.
    StatsProvidersTest()
    {
        fw::ScreenInputs::injectDatabase(&container, database);
        container.setState(localDateProvider, QDate(2025, 3, 3));
    }
    // Provider work may still be running when a test ends, so the container is left to become idle
    // before the database it reads from is closed.
    ~StatsProvidersTest() override
    {
        waitUntil([&] { return container.isIdle(); });
        await(database->close());
    }

    // Lets pending work finish, then awaits the provider's value. Right after a state change this
    // may not be enough, as the change spreads a loop turn later, so tests that change inputs
    // first wait with `resultTotalBecomes` or `settles`.
    template <typename T>
    T valueOf(const fw::Provider<T>& p)
    {
        waitUntil([&] { return container.isIdle(); });
        T out = await(container.read(p));
        return out;
    }

    // Waits until the category result holds `total` (a state change reaches
    // the result a loop turn later); true when it did.
    bool resultTotalBecomes(qint64 total)
    {
        // Polls snapshots rather than awaiting one read, since a single read could still return
        // the total from before the state change.
        return waitUntil(
            [&] {
                const fw::ProviderSnapshot s = container.snapshot(categoryStatsResultProvider);
                // The status is tested first, so the value is unpacked only when the snapshot
                // holds data; a loading or failed state just counts as not there yet.
                return s.status == fw::ProviderStatus::data
                    && fw::detail::fromVariant<CategoryStatsResult>(s.value).totalMinor == total;
            },
            15000);
    }

    // Waits until `p` holds a value for which `ok` is true.
    template <typename T, typename F>
    bool settles(const fw::Provider<T>& p, F ok)
    {
        // The general form of `resultTotalBecomes`: `ok` sees only values of a provider in the
        // data state, and a false return means the limit passed without a match.
        return waitUntil(
            [&] {
                const fw::ProviderSnapshot s = container.snapshot(p);
                return s.status == fw::ProviderStatus::data && ok(fw::detail::fromVariant<T>(s.value));
            },
            15000);
    }

    TempDir dir;
    std::shared_ptr<db::AppDatabase> database = db::openDatabaseFile(dir.file(QStringLiteral("stats.sqlite")),
                                                                     db::DatabaseOptions{[] { return kStatsNow; }, {}});
    fw::ProviderContainer container;
};

// Ids handed back by the seeding, so that tests can name the records, tags and accounts they
// expect in results.
struct Seeded {
    qint64 cash = 0, card = 0, food = 0, travel = 0, book2 = 0;
    QString tag, hiddenTag, group, lunch, dinner, excluded;
};

// The amounts are chosen so that each filter gives a different total. March expenses in the
// default book are 1200 + 3000 + 500 = 4700; dropping the budget-excluded one leaves 4200, the
// tagged one alone is 1200, February is 2000, the second book is 999 and income is 8000. A wrong
// filter therefore shows up as a recognisable number. Changing an amount here means changing the
// expectations in several tests.
Seeded seedMarch(const std::shared_ptr<db::AppDatabase>& database)
{
    return buildLedger(database, [](LedgerBuilder& l) {
        Seeded s;
        s.cash = l.account(QStringLiteral("现金"), 100000);
        s.card = l.account(QStringLiteral("银行卡"), 100000);
        s.food = l.category(1, QStringLiteral("餐饮"));
        s.travel = l.category(1, QStringLiteral("出行"));
        s.book2 = l.book(QStringLiteral("旅行账本"));
        s.group = l.tagGroup(QStringLiteral("生活"));
        s.tag = l.tag(QStringLiteral("工作日"));
        // No record carries this tag, so rankings are expected to list one tag, not two.
        s.hiddenTag = l.tag(QStringLiteral("旧标签"));
        s.lunch = l.expense(s.cash, 1200, localMs(2025, 3, 1, 12), {.categoryId = s.food, .tagIds = {s.tag}});
        s.dinner = l.expense(s.card, 3000, localMs(2025, 3, 2, 19), {.categoryId = s.food});
        // The only record flagged as excluded from the budget, and the only one in the travel
        // category.
        s.excluded = l.expense(s.card, 500, localMs(2025, 3, 2, 20), {.categoryId = s.travel, .excludeBudget = true});
        l.expense(s.cash, 2000, localMs(2025, 2, 10, 12), {.categoryId = s.food}); // February
        l.expense(s.cash, 999, localMs(2025, 3, 2, 9), {.bookId = s.book2});
        l.income(s.card, 8000, localMs(2025, 3, 2, 9));
        return s;
    });
}

// Beyond the defaults, this pins which state operations are refused, which toggle, and which
// choices outlive a database replacement.
TEST_F(StatsProvidersTest, StartsOnTheExpenseMonthUnfilteredAndUnsmoothed)
{
    EXPECT_EQ(valueOf(statsHubDimensionProvider), StatDimension::expense);
    EXPECT_EQ(valueOf(statsHubGranularityProvider), StatRangeKind::month);
    EXPECT_EQ(valueOf(statsHubOffsetProvider), 0);
    EXPECT_EQ(valueOf(categoryStatsDimensionProvider), StatDimension::expense);
    EXPECT_EQ(valueOf(categoryStatsRangeKindProvider), StatRangeKind::month);
    EXPECT_EQ(valueOf(categoryStatsFilterConfigProvider), FilterConfigState());
    // On by default, so budget-excluded records count in the statistics until the switch is turned
    // off.
    EXPECT_TRUE(valueOf(categoryStatsFilterConfigProvider).includeExcludeBudget);
    EXPECT_EQ(valueOf(categoryStatsOutlierSmoothingProvider), OutlierSmoothing::none);
    EXPECT_FALSE(valueOf(categoryStatsFlattenProvider));
    EXPECT_EQ(valueOf(categoryStatsCustomRangeProvider), std::nullopt);
    EXPECT_EQ(valueOf(tagStatsPeriodModeProvider), TagStatsPeriodMode::all);
    EXPECT_EQ(valueOf(tagRankingsBucketProvider), StatBucket::expense);
    EXPECT_FALSE(valueOf(tagRankingsRollupProvider));
    // the second name reaches the same state
    EXPECT_EQ(&categoryStatsPeriodModeProvider, &categoryStatsRangeKindProvider);

    // The hub has no custom granularity: the call is ignored and the month stays, while year is
    // accepted.
    StatsState::setGranularity(container, StatRangeKind::custom);
    EXPECT_EQ(valueOf(statsHubGranularityProvider), StatRangeKind::month);
    StatsState::setGranularity(container, StatRangeKind::year);
    EXPECT_EQ(valueOf(statsHubGranularityProvider), StatRangeKind::year);
    // The toggle returns the new state, and two calls lead back to the start.
    EXPECT_EQ(StatsState::toggleSmoothing(container), OutlierSmoothing::primary);
    EXPECT_EQ(StatsState::toggleSmoothing(container), OutlierSmoothing::none);

    // Moves several choices away from their defaults so that the reset below has something to
    // undo; the hub granularity is already at year from the step above.
    container.setState(categoryStatsOffsetProvider, qint64(3));
    container.setState(categoryStatsCustomRangeProvider,
                       std::optional<StatsCustomRange>(StatsCustomRange{QDate(2025, 1, 1), QDate(2025, 1, 9)}));
    container.setState(categoryStatsFlattenProvider, true);
    container.setState(statsHubDimensionProvider, StatDimension::income);
    // Periods, offsets, the custom range and the hub dimension return to their defaults, while the
    // flatten choice survives.
    StatsState::resetAfterDatabaseReplace(container);
    EXPECT_EQ(valueOf(categoryStatsOffsetProvider), 0);
    EXPECT_EQ(valueOf(categoryStatsCustomRangeProvider), std::nullopt);
    EXPECT_EQ(valueOf(statsHubGranularityProvider), StatRangeKind::month);
    EXPECT_EQ(valueOf(statsHubDimensionProvider), StatDimension::expense);
    EXPECT_EQ(valueOf(tagStatsOffsetProvider), 0);
    EXPECT_TRUE(valueOf(categoryStatsFlattenProvider)); // kept
}

// Each case starts from the same fully opened card state and changes one input, so that a reset
// can be tied to that input.
TEST(StatsCardStatesTest, RebuildsResetOnlyWhatTheirInputsChanged)
{
    StatsHubCardStates open;
    open.trendSelectedIndex = 4;
    open.categoryExpanded = open.topBillsExpanded = open.monthlyShowAllMonths = true;
    const StatsHubCardInputs march{StatDimension::expense, StatRangeKind::month, 2025};

    // A new dimension drops the selected trend point and collapses the category and top bill
    // lists, but the monthly card stays open because the year is the same.
    const StatsHubCardStates income = open.rebuilt(march, {StatDimension::income, StatRangeKind::month, 2025});
    EXPECT_EQ(income.trendSelectedIndex, std::nullopt);
    EXPECT_FALSE(income.categoryExpanded);
    EXPECT_FALSE(income.topBillsExpanded);
    EXPECT_TRUE(income.monthlyShowAllMonths);

    // Stepping from March to April leaves all three inputs equal, so nothing is reset.
    const StatsHubCardStates stepped = open.rebuilt(march, march); // another month of the same year
    EXPECT_EQ(stepped.trendSelectedIndex, 4);
    EXPECT_TRUE(stepped.categoryExpanded && stepped.topBillsExpanded && stepped.monthlyShowAllMonths);

    // Only the year differs, from 2025 to 2026, and only the monthly card depends on it here.
    const StatsHubCardStates january = open.rebuilt(march, {StatDimension::expense, StatRangeKind::month, 2026});
    EXPECT_FALSE(january.monthlyShowAllMonths);
    EXPECT_TRUE(january.topBillsExpanded);
    // Going from month to year granularity also clears the selected trend index.
    EXPECT_EQ(open.rebuilt(march, {StatDimension::expense, StatRangeKind::year, 2025}).trendSelectedIndex,
              std::nullopt);
}

// In `copyWith` an absent field keeps the old value, so a separate clear flag is needed to return
// a field to no selection.
TEST(FilterConfigStateTest, CopyWithClearsSetsOrKeepsEachField)
{
    const FilterConfigState base;
    const FilterConfigState chosen = base.copyWith({.selectedBookIds = std::vector<qint64>{2},
                                                    .selectedAssetIds = QSet<qint64>{5},
                                                    .selectedTagIds = QSet<QString>{QStringLiteral("t")},
                                                    .includeExcludeBudget = false});
    EXPECT_EQ(chosen.selectedBookIds, std::vector<qint64>{2});
    EXPECT_FALSE(chosen.includeExcludeBudget);
    const FilterConfigState kept = chosen.copyWith({});
    EXPECT_EQ(kept, chosen);
    // The clear flag wins over a value given in the same call: book 7 is passed together with
    // `clearBookIds`, and the result has no book selection. The budget switch is not mentioned, so
    // it stays false.
    const FilterConfigState cleared = chosen.copyWith(
        {.selectedBookIds = std::vector<qint64>{7}, .clearBookIds = true, .clearAssetIds = true, .clearTagIds = true});
    EXPECT_EQ(cleared.selectedBookIds, std::nullopt);
    EXPECT_EQ(cleared.selectedAssetIds, std::nullopt);
    EXPECT_EQ(cleared.selectedTagIds, std::nullopt);
    EXPECT_FALSE(cleared.includeExcludeBudget);
}

// Changes one input at a time and waits for the total that input must produce. Going back to 4700
// between steps gives the next wait a known start, so it cannot pass on a leftover value.
TEST_F(StatsProvidersTest, CategoryResultFollowsPeriodDimensionAndFilter)
{
    const Seeded s = seedMarch(database);
    const CategoryStatsResult march = valueOf(categoryStatsResultProvider);
    // The income, the February expense and the second book's 999 are all left out.
    EXPECT_EQ(march.totalMinor, 1200 + 3000 + 500);
    ASSERT_FALSE(march.rows.empty());
    // Food leads with 1200 + 3000 = 4200 from two records, ahead of travel with 500.
    EXPECT_EQ(march.rows[0].categoryId, s.food);
    EXPECT_EQ(march.rows[0].count, 2);
    // (4700 - 2000) / 2000 = 1.35, which is 13500 basis points.
    EXPECT_EQ(march.changeBasisPoints, 13500); // against February's 20.00
    EXPECT_EQ(valueOf(categoryStatsActivePeriodProvider).startDate(), QDate(2025, 3, 1));

    // a month without a previous period: no change
    container.setState(categoryStatsOffsetProvider, qint64(-1));
    // February's total is 2000; January has no records, so there is no base to compute a change
    // from.
    ASSERT_TRUE(resultTotalBecomes(2000));
    EXPECT_EQ(valueOf(categoryStatsResultProvider).changeBasisPoints, std::nullopt);
    container.setState(categoryStatsOffsetProvider, qint64(0));
    ASSERT_TRUE(resultTotalBecomes(4700));

    container.setState(categoryStatsDimensionProvider, StatDimension::income);
    EXPECT_TRUE(resultTotalBecomes(8000));
    container.setState(categoryStatsDimensionProvider, StatDimension::expense);
    ASSERT_TRUE(resultTotalBecomes(4700));

    // one tag restricts the records; budget-excluded ones drop out with the switch off
    container.setState(categoryStatsFilterConfigProvider,
                       FilterConfigState().copyWith({.selectedTagIds = QSet<QString>{s.tag}}));
    EXPECT_TRUE(resultTotalBecomes(1200));
    container.setState(categoryStatsFilterConfigProvider,
                       FilterConfigState().copyWith({.includeExcludeBudget = false}));
    // The filter is built from a fresh state, so the tag chosen before no longer applies: 4700 -
    // 500 = 4200, not 1200.
    EXPECT_TRUE(resultTotalBecomes(4200));
    // another book; an emptied selection falls back to the current book
    container.setState(categoryStatsFilterConfigProvider,
                       FilterConfigState().copyWith({.selectedBookIds = std::vector<qint64>{s.book2}}));
    EXPECT_TRUE(resultTotalBecomes(999));
    container.setState(categoryStatsFilterConfigProvider,
                       FilterConfigState().copyWith({.selectedBookIds = std::vector<qint64>{}}));
    EXPECT_TRUE(resultTotalBecomes(4700));
    // An empty book list is not taken to mean no books; the filter handed to the analysis names
    // book 1.
    EXPECT_EQ(valueOf(categoryStatsAnalyzeFilterProvider).bookIds, std::vector<qint64>{1});

    // a write re-runs the statistics
    buildLedger(database, [&](LedgerBuilder& l) { return l.expense(s.cash, 100, localMs(2025, 3, 3, 8)); });
    // No state was set this time: the new expense of 100 alone raises 4700 to 4800.
    EXPECT_TRUE(resultTotalBecomes(4800));
}

// The record read holds both income and expense, so switching the dimension only recomputes what
// is derived from it.
TEST_F(StatsProvidersTest, HubDimensionSwitchReusesTheRecordRead)
{
    const Seeded s = seedMarch(database);
    // Held on to so that it can be compared with the records seen after the switch.
    const SharedStatEntries before = valueOf(statsHubCategoryRecordsProvider);
    EXPECT_EQ(valueOf(statsHubCategoryOverviewProvider).totalMinor, 4700);
    const ledger::IncomeExpense summary = valueOf(statsHubSummaryProvider);
    // The summary carries both sums at once, whichever dimension is selected.
    EXPECT_EQ(summary.expenseSumMinor, 4700);
    EXPECT_EQ(summary.incomeSumMinor, 8000);

    container.setState(statsHubDimensionProvider, StatDimension::income);
    EXPECT_TRUE(
        settles(statsHubCategoryOverviewProvider, [](const CategoryStatsResult& r) { return r.totalMinor == 8000; }));
    EXPECT_EQ(valueOf(statsHubCategoryRecordsProvider), before); // the same read, not a new one

    container.setState(statsHubDimensionProvider, StatDimension::expense);
    ASSERT_TRUE(
        settles(statsHubCategoryOverviewProvider, [](const CategoryStatsResult& r) { return r.totalMinor == 4700; }));
    // The ranking must catch up with the return to expense as well: expenses touch both accounts,
    // while the only income is on the card.
    ASSERT_TRUE(
        settles(statsHubAccountRankingProvider, [](const AccountStatsRankingResult& r) { return r.rows.size() == 2; }));
    const RankedPeriodBills top = valueOf(statsHubTopBillsProvider);
    ASSERT_EQ(top.bills.size(), 3u);
    // A ranked bill stores an index, not a record, so it has to be looked up in the entries
    // delivered with the same result. The largest March expense, 3000, comes first.
    EXPECT_EQ((*top.entries)[top.bills[0].bill.entryIndex].recordId, s.dinner);
    const AccountStatsRankingResult accounts = valueOf(statsHubAccountRankingProvider);
    ASSERT_EQ(accounts.rows.size(), 2u);
    // The card leads with 3000 + 500 = 3500 against 1200 in cash.
    EXPECT_EQ(accounts.rows[0].accountId, s.card);
    const TagRankingsResult tags = valueOf(statsHubLinkedTagRankingsProvider);
    ASSERT_EQ(tags.items.size(), 1u);
    EXPECT_EQ(tags.items[0].tagId, s.tag);
    EXPECT_EQ(valueOf(statsHubRecordTagIdsProvider).value(s.lunch), QStringList{s.tag});

    // one month back
    container.setState(statsHubOffsetProvider, qint64(-1));
    EXPECT_TRUE(
        settles(statsHubCategoryOverviewProvider, [](const CategoryStatsResult& r) { return r.totalMinor == 2000; }));
}

// A blank anchor is skipped rather than used, and a usable one is trimmed and put in upper case,
// so " usd " becomes "USD". With no usable anchor the answer is CNY.
TEST_F(StatsProvidersTest, BaseCurrencyIsTheFirstAnchorOrCny)
{
    EXPECT_EQ(statsBaseCurrencyOf({}), "CNY");
    db::Currency blank;
    blank.anchorCode = QStringLiteral("  ");
    db::Currency usd;
    usd.anchorCode = QStringLiteral(" usd ");
    EXPECT_EQ(statsBaseCurrencyOf({blank}), "CNY");
    EXPECT_EQ(statsBaseCurrencyOf({blank, usd}), "USD");
    EXPECT_EQ(valueOf(statsBaseCurrencyProvider), "CNY");
}

TEST_F(StatsProvidersTest, TagViewsCoverAllTimeAndTheirPeriods)
{
    const Seeded s = seedMarch(database);
    const TagRankingsViewData all = valueOf(tagRankingsViewProvider);
    // In all-time mode there is no period, which is also how the later wait tells that the switch
    // to months has arrived.
    EXPECT_EQ(all.period, std::nullopt);
    EXPECT_TRUE(all.hasTags);
    EXPECT_TRUE(all.hasGroupTags);
    ASSERT_EQ(all.result.items.size(), 1u);
    EXPECT_EQ(all.result.items[0].moneyMinor, 1200);

    container.setState(tagStatsPeriodModeProvider, TagStatsPeriodMode::month);
    container.setState(tagStatsOffsetProvider, qint64(-1));
    ASSERT_TRUE(settles(tagRankingsViewProvider, [](const TagRankingsViewData& v) { return v.period.has_value(); }));
    const TagRankingsViewData february = valueOf(tagRankingsViewProvider);
    ASSERT_TRUE(february.period);
    EXPECT_EQ(february.period->startDate(), QDate(2025, 2, 1));
    // February has one expense, but it carries no tag, so the ranking is empty.
    EXPECT_TRUE(february.result.items.empty());

    // The key brings its own mode and offset. The state set above points to February, yet this
    // all-time view still finds the March record.
    const TagDetailViewData detail = valueOf(tagDetailViewProvider({TagStatsPeriodMode::all, 0, s.tag}));
    EXPECT_EQ(detail.result.recordIds, QStringList{s.lunch});
    ASSERT_EQ(detail.records.size(), 1u);
    ASSERT_EQ(detail.tagsByRecord.value(s.lunch).size(), 1u);
    // An id that matches no tag still gives a view, with a placeholder name, instead of failing.
    EXPECT_EQ(valueOf(tagDetailViewProvider({TagStatsPeriodMode::all, 0, QStringLiteral("gone:1")})).result.tag.name,
              "未知标签");

    EXPECT_EQ(valueOf(statsHubTagRankingsProvider).items.size(), 1u);
    const std::map<QString, int> counts = valueOf(tagRecordCountsProvider);
    EXPECT_EQ(counts.at(s.tag), 1);
    // `at` throws on a missing key, so this also checks that a group without records is present
    // with a count of 0.
    EXPECT_EQ(counts.at(s.group), 0);

    // The key must survive the trip to text and back even with a negative offset and a tag id that
    // itself contains a colon.
    const TagDetailKey key{TagStatsPeriodMode::year, -3, QStringLiteral("a:b")};
    const TagDetailKey back = TagDetailKey::fromKey(key.key());
    EXPECT_EQ(back.mode, key.mode);
    EXPECT_EQ(back.offset, key.offset);
    EXPECT_EQ(back.tagId, key.tagId);
}

// Covers membership through a group: a record belongs to the group view when it carries one of the
// group's child tags.
TEST_F(StatsProvidersTest, TagDetailOfAGroupListsItsTagsRecordsOnly)
{
    struct GroupSeed {
        QString group, child, other, ownRecord, childRecord, otherRecord;
    };
    const GroupSeed g = buildLedger(database, [](LedgerBuilder& l) {
        GroupSeed out;
        const qint64 cash = l.account(QStringLiteral("现金"), 100000);
        const qint64 food = l.category(1, QStringLiteral("餐饮"));
        out.group = l.tagGroup(QStringLiteral("生活"));
        out.child = l.tag(QStringLiteral("早餐"), out.group);
        out.other = l.tag(QStringLiteral("出差"));
        out.childRecord = l.expense(cash, 800, localMs(2025, 3, 1, 8), {.categoryId = food, .tagIds = {out.child}});
        out.otherRecord = l.expense(cash, 900, localMs(2025, 3, 2, 8), {.categoryId = food, .tagIds = {out.other}});
        // Carries a tag inside the group and one outside it, so it must appear in both detail
        // views, once in each.
        out.ownRecord =
            l.expense(cash, 700, localMs(2025, 3, 3, 8), {.categoryId = food, .tagIds = {out.child, out.other}});
        // Has no tag and must stay out of both views.
        l.expense(cash, 100, localMs(2025, 3, 4, 8), {.categoryId = food});
        return out;
    });
    const TagDetailViewData group = valueOf(tagDetailViewProvider({TagStatsPeriodMode::all, 0, g.group}));
    EXPECT_TRUE(group.result.isGroupView);
    // Newest first, not largest first: the 700 of 3 March precedes the 800 of 1 March.
    EXPECT_EQ(group.result.recordIds, (QStringList{g.ownRecord, g.childRecord}));
    ASSERT_EQ(group.records.size(), 2u);
    EXPECT_EQ(group.records[0].recordId, g.ownRecord);
    EXPECT_EQ(group.records[1].recordId, g.childRecord);
    // 700 + 800 = 1500; the 900 under the other tag is not counted.
    EXPECT_EQ(group.result.expenseMinor, 1500);
    // The group decides which records are listed, not which of their tags are shown: the tag from
    // outside the group is there too.
    ASSERT_EQ(group.tagsByRecord.value(g.ownRecord).size(), 2u);

    const TagDetailViewData other = valueOf(tagDetailViewProvider({TagStatsPeriodMode::all, 0, g.other}));
    // A plain tag's view uses the same order, with 3 March before 2 March although 900 is the
    // larger amount.
    EXPECT_EQ(other.result.recordIds, (QStringList{g.ownRecord, g.otherRecord}));
    ASSERT_EQ(other.records.size(), 2u);
    EXPECT_EQ(other.records[1].recordId, g.otherRecord);
}

} // namespace
} // namespace zm::test
