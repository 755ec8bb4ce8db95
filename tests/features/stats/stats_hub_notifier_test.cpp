// The hub's and the tag screens' view models over a ledger file: the
// totals, category, top-bill, tag and month cards of a seeded month, the
// expand switches and their reset on a dimension switch, the copies into
// the category and tag holders, the tag ranking and detail texts, and the
// tag detail's days kept in place across writes.
#include "features/framework/screen_inputs.h"
#include "features/stats/stats_hub_notifier.h"
#include "features/stats/tag_stats_notifier.h"
#include "support/ledger_builder.h"
#include "support/local_time.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <tuple>

namespace zm::test {
using namespace zm::stats;
namespace {

// The database's clock; the fixture sets localDateProvider to the same day, and the offsets
// expected in these tests count from it.
constexpr qint64 kHubNow = 1741000000000; // 2025-03-03 in Shanghai

// The hub and both tag screens hang on one container, which is how a period copied by the hub
// reaches a tag screen attached later. A test creates only the view models it needs.
class StatsHubNotifierTest : public ::testing::Test {
protected:
    StatsHubNotifierTest()
    {
        fw::ScreenInputs::injectDatabase(&container, database);
        // Makes March 2025 the month at offset 0, whatever the machine's date.
        container.setState(localDateProvider, QDate(2025, 3, 3));
    }
    ~StatsHubNotifierTest() override
    {
        // View models a test never created are null, and resetting those does nothing. All must be
        // gone before the wait, or they could start further reads while the database is closing.
        hub.reset();
        rankings.reset();
        detail.reset();
        waitUntil([&] { return container.isIdle(); });
        await(database->close());
    }

    void attachHub()
    {
        hub = std::make_unique<StatsHubNotifier>();
        hub->setContainer(&container);
        // Cards load independently, so each flag is checked besides the idle container. A failed
        // read must clear its flag as well, since the test with the unreadable table also attaches
        // through here.
        ASSERT_TRUE(waitUntil([&] {
            return container.isIdle() && !hub->summary().loading && !hub->category().loading && !hub->topBills().loading
                && !hub->monthly().loading && !hub->tags().loading;
        }));
    }
    // For changes made after attaching: waits for the reads they start. The result is returned so
    // that the test itself can stop on a timeout.
    bool settled()
    {
        return waitUntil([&] { return container.isIdle(); });
    }

    TempDir dir;
    std::shared_ptr<db::AppDatabase> database =
        db::openDatabaseFile(dir.file(QStringLiteral("hub.sqlite")), db::DatabaseOptions{[] { return kHubNow; }, {}});
    fw::ProviderContainer container;
    std::unique_ptr<StatsHubNotifier> hub;
    std::unique_ptr<TagRankingsNotifier> rankings;
    std::unique_ptr<TagDetailStatsNotifier> detail;
    QString tagId;
};

TEST_F(StatsHubNotifierTest, TwoTaggedExpensesShowOnEveryCardAndTheTagScreens)
{
    buildLedger(database, [&](LedgerBuilder& l) {
        const qint64 cash = l.account(QStringLiteral("现金"), 100000);
        const qint64 food = l.category(1, QStringLiteral("餐饮"));
        tagId = l.tag(QStringLiteral("旅行"));
        // Both bills carry the tag and share a category, so 12.00 + 30.00 = 42.00 has to appear as
        // the whole amount on the summary, the tag card and the tag ranking.
        l.expense(cash, 1200, localMs(2025, 3, 1, 9), {.categoryId = food, .tagIds = {tagId}});
        l.expense(cash, 3000, localMs(2025, 3, 2, 9, 5), {.categoryId = food, .tagIds = {tagId}});
        return 0;
    });
    attachHub();
    EXPECT_EQ(hub->periodLabel(), QStringLiteral("2025年3月"));
    EXPECT_EQ(hub->summary().expenseText, QStringLiteral("¥42.00"));
    EXPECT_EQ(hub->summary().balanceText, QStringLiteral("-¥42.00"));
    // Only the two ends of the strip are checked, which leaves the daily average between them
    // open. February is empty, so the comparison ends in a dash.
    EXPECT_TRUE(hub->overview().strip.startsWith(QStringLiteral("支出共 2 笔 · 日均 ")));
    EXPECT_TRUE(hub->overview().strip.endsWith(QStringLiteral(" · 较上期 --")));
    EXPECT_EQ(hub->categoryRows()->count(), 1);
    ASSERT_EQ(hub->topBillRows()->count(), 2);
    // The 30.00 bill comes before the 12.00 one; its subtitle gives local time and the account.
    EXPECT_EQ(hub->topBillRows()->rowAt<StatsHubBill>(0).subtitle, QStringLiteral("03-02 09:05 · 现金"));
    EXPECT_EQ(hub->tags().title, QStringLiteral("标签支出 Top 5"));
    ASSERT_FALSE(hub->tags().rows.isEmpty());
    EXPECT_EQ(hub->tags().rows[0].amountText, QStringLiteral("¥42.00 (100.00%)"));
    EXPECT_EQ(hub->accounts().title, QStringLiteral("账户支出排行 Top 5"));
    // The year's months up to March, the selected month marked.
    const QList<StatsHubMonthRow> months = hub->monthly().rows;
    // January to March, newest first, so the selected March is at index 0.
    ASSERT_EQ(months.size(), 3);
    EXPECT_TRUE(months[0].selected);
    EXPECT_EQ(hub->monthly().buttonText, QStringLiteral("查看全年 12 个月"));
    // Showing all months needs no wait: the twelve are already loaded and only the number shown
    // changes.
    hub->setMonthlyShowAll(true);
    EXPECT_EQ(hub->monthly().rows.size(), 12);
    EXPECT_EQ(hub->monthly().buttonText, QStringLiteral("仅看已发生月份"));

    // The tag screens in the hub's period.
    hub->syncTagStatsState();
    rankings = std::make_unique<TagRankingsNotifier>();
    rankings->setContainer(&container);
    ASSERT_TRUE(waitUntil([&] { return container.isIdle() && !rankings->loading(); }));
    EXPECT_EQ(rankings->mode(), TagStatsPeriodMode::month);
    EXPECT_EQ(rankings->periodLabel(), QStringLiteral("2025-03"));
    ASSERT_EQ(rankings->rows()->count(), 1);
    EXPECT_EQ(rankings->rows()->rowAt<TagRankingRow>(0).amountText, QStringLiteral("¥42.00"));
    EXPECT_EQ(rankings->view().countText, QStringLiteral("2 笔关联账单"));

    detail = std::make_unique<TagDetailStatsNotifier>();
    // The tag is set before the container, so that the first load already knows which tag to read.
    detail->setTagId(tagId);
    detail->setContainer(&container);
    ASSERT_TRUE(waitUntil([&] { return container.isIdle() && !detail->loading(); }));
    EXPECT_EQ(detail->view().billTitle, QStringLiteral("关联账单明细 (2 笔)"));
    EXPECT_EQ(detail->view().title, QStringLiteral("#旅行"));
    // Two bills on two different days make two day rows.
    EXPECT_EQ(detail->days()->count(), 2);
}

// Seeds a normal ledger first, so that the errors come from the reads and not from an empty file.
TEST_F(StatsHubNotifierTest, AFailingReadStaysInEachCardWithItsMessage)
{
    buildLedger(database, [&](LedgerBuilder& l) {
        const qint64 cash = l.account(QStringLiteral("现金"), 100000);
        l.expense(cash, 1200, localMs(2025, 3, 1, 9));
        return 0;
    });
    // The records can no longer be read: every card's read fails.
    await(database->write(
        [](db::Connection& c) { return c.execute(QStringLiteral("ALTER TABLE record RENAME TO record_gone")); }));
    attachHub();
    // The values are copied out of the hub after loading has ended. The summary has no list, hence
    // its fixed 0 rows.
    const struct {
        const char* card;
        bool loading;
        QString error;
        qsizetype rows;
        QString prefix;
    } cards[] = {
        {"summary", hub->summary().loading, hub->summary().error, 0, QStringLiteral("加载收支概览失败：")},
        {"overview", hub->overview().loading, hub->overview().error, hub->overview().buckets.size(),
         QStringLiteral("加载趋势失败：")},
        {"category", hub->category().loading, hub->category().error, hub->categoryRows()->count(),
         QStringLiteral("加载分类排行失败：")},
        {"top bills", hub->topBills().loading, hub->topBills().error, hub->topBillRows()->count(),
         QStringLiteral("加载单笔排行失败：")},
        {"monthly", hub->monthly().loading, hub->monthly().error, hub->monthly().rows.size(),
         QStringLiteral("加载账单统计失败：")},
    };
    for (const auto& c : cards) {
        SCOPED_TRACE(c.card);
        EXPECT_TRUE(c.error.startsWith(c.prefix)) << c.error.toStdString();
        // The text after the prefix comes from the failed read, so only its presence is checked,
        // not its wording.
        EXPECT_GT(c.error.size(), c.prefix.size()); // the message follows
        EXPECT_FALSE(c.loading);
        EXPECT_EQ(c.rows, 0);
    }
}

TEST_F(StatsHubNotifierTest, CategoryAndTopBillListsFoldAndADimensionSwitchCollapsesThem)
{
    buildLedger(database, [&](LedgerBuilder& l) {
        const qint64 cash = l.account(QStringLiteral("现金"), 100000);
        // Seven bills of about 10.00 and four of about 1.00, all in different minutes. With the
        // uncategorised one below that makes 12 expenses in 8 groups.
        for (int i = 0; i < 7; ++i) {
            const qint64 c = l.category(1, QStringLiteral("类%1").arg(i));
            l.expense(cash, 1000 + i, localMs(2025, 3, 1, 9, i), {.categoryId = c});
            if (i < 4)
                l.expense(cash, 100 + i, localMs(2025, 3, 2, 9, i), {.categoryId = c});
        }
        const QString lost = l.expense(cash, 50, localMs(2025, 3, 2, 10));
        // Points the bill at a category id that doesn't exist, which makes it the eighth,
        // uncategorised group.
        l.connection().execute(QStringLiteral("UPDATE record SET record_cat_id = 99999 WHERE record_id = ?1"), {lost});
        // Must not be counted while expenses are shown; it matters only after the switch to income
        // at the end.
        l.income(cash, 5000, localMs(2025, 3, 2, 11));
        return 0;
    });
    attachHub();
    EXPECT_EQ(hub->categoryRows()->count(), 6);
    // While folded, the uncategorised group stays hidden, yet the button counts it: seven
    // categories and one more are 8 items.
    EXPECT_FALSE(hub->category().uncategorized.shown);
    EXPECT_EQ(hub->category().buttonText, QStringLiteral("展开全部 (8 项)"));
    // Expanding adds the seventh row to the rows shown: the six stay (no
    // reset, no change), so their delegates and the scroll position stay.
    int resets = 0, changes = 0, inserted = 0;
    QObject::connect(hub->categoryRows(), &QAbstractItemModel::modelReset, [&] { ++resets; });
    QObject::connect(hub->categoryRows(), &QAbstractItemModel::dataChanged, [&] { ++changes; });
    // Counts rows, not signals, so one signal for several rows would show up as more than one.
    QObject::connect(hub->categoryRows(), &QAbstractItemModel::rowsInserted,
                     [&](const QModelIndex&, int first, int last) { inserted += last - first + 1; });
    // Kept as a copy, to prove after expanding that the top row still holds the same content.
    const StatsHubCategoryRow first = hub->categoryRows()->rowAt<StatsHubCategoryRow>(0);
    hub->setCategoryExpanded(true);
    EXPECT_EQ(hub->categoryRows()->count(), 7);
    EXPECT_EQ(std::tuple(resets, changes, inserted), std::tuple(0, 0, 1));
    EXPECT_EQ(hub->categoryRows()->rowAt<StatsHubCategoryRow>(0), first);
    EXPECT_TRUE(hub->category().uncategorized.shown);
    EXPECT_EQ(hub->category().buttonText, QStringLiteral("收起"));

    EXPECT_EQ(hub->topBills().count, 12);
    // Folded, the list stops at 10 of the 12 bills, and the button offers the real total.
    EXPECT_EQ(hub->topBillRows()->count(), 10);
    EXPECT_EQ(hub->topBills().buttonText, QStringLiteral("展开至前 12 笔"));
    // Expanding the bills announces that card and the cards' states, no
    // other group.
    QStringList announced;
    // Each signal is paired with a name, so one loop can connect them all and the order in which
    // they fire can be read from a list of texts.
    const std::pair<const char*, void (StatsHubNotifier::*)()> groups[] = {
        {"period", &StatsHubNotifier::periodChanged},
        {"summary", &StatsHubNotifier::summaryChanged},
        {"overview", &StatsHubNotifier::overviewChanged},
        {"category", &StatsHubNotifier::categoryChanged},
        {"topBills", &StatsHubNotifier::topBillsChanged},
        {"monthly", &StatsHubNotifier::monthlyChanged},
        {"tags", &StatsHubNotifier::tagsChanged},
        {"accounts", &StatsHubNotifier::accountsChanged},
        {"cardStates", &StatsHubNotifier::cardStatesChanged}};
    for (const auto& [name, signal] : groups)
        QObject::connect(hub.get(), signal, [&announced, name] { announced << QString::fromLatin1(name); });
    hub->setTopBillsExpanded(true);
    EXPECT_EQ(hub->topBillRows()->count(), 12);
    // Compares the order as well: the card's own signal comes first, then the shared one.
    EXPECT_EQ(announced, (QStringList{QStringLiteral("topBills"), QStringLiteral("cardStates")}));

    hub->setDimension(StatDimension::income);
    // The new dimension is part of the condition because the container might still look idle just
    // after the call.
    ASSERT_TRUE(waitUntil([&] { return container.isIdle() && hub->dimension() == StatDimension::income; }));
    // Both lists were expanded above, so false here can come only from the switch.
    EXPECT_FALSE(hub->categoryExpanded());
    EXPECT_FALSE(hub->topBillsExpanded());
    EXPECT_EQ(hub->category().title, QStringLiteral("收入分类排行"));
    EXPECT_EQ(hub->topBills().title, QStringLiteral("当期单笔收入排行"));
}

TEST_F(StatsHubNotifierTest, HubPeriodStepsAndCopiesIntoTheDetailedScreens)
{
    buildLedger(database, [&](LedgerBuilder& l) { return l.account(QStringLiteral("现金"), 0); });
    attachHub();
    // A filter left in the category screen's holder before the hub copies its state; it must not
    // survive the copy.
    FilterConfigState leftOver;
    leftOver.selectedBookIds = std::vector<qint64>{1};
    container.setState(categoryStatsFilterConfigProvider, leftOver);
    // The four calls follow each other without a wait, so each has to build on the one before: the
    // current year, no change, one year back to 2024, then income.
    hub->switchGranularity(StatRangeKind::year);
    hub->switchGranularity(StatRangeKind::year); // the selected one: nothing changes
    hub->previousPeriod();
    hub->setDimension(StatDimension::income);
    ASSERT_TRUE(settled());
    EXPECT_EQ(hub->periodLabel(), QStringLiteral("2024年"));
    hub->syncCategoryStatsState();
    EXPECT_EQ(await(container.read(categoryStatsRangeKindProvider)), StatRangeKind::year);
    EXPECT_EQ(await(container.read(categoryStatsOffsetProvider)), -1);
    EXPECT_EQ(await(container.read(categoryStatsDimensionProvider)), StatDimension::income);
    // Equal to a default filter, so the copy replaced the one set above instead of keeping it.
    EXPECT_EQ(await(container.read(categoryStatsFilterConfigProvider)), FilterConfigState());
    hub->syncTagStatsState();
    EXPECT_EQ(await(container.read(tagStatsPeriodModeProvider)), TagStatsPeriodMode::year);
    // The tag screens know buckets instead of dimensions; income maps to the income bucket.
    EXPECT_EQ(await(container.read(tagRankingsBucketProvider)), StatBucket::income);

    // A month row of the year view shows that month; picking today's month
    // returns to offset 0.
    hub->jumpToMonth(2024, 7);
    ASSERT_TRUE(settled());
    EXPECT_EQ(hub->periodLabel(), QStringLiteral("2024年7月"));
    EXPECT_EQ(hub->offset(), -8);
    hub->switchGranularity(StatRangeKind::year);
    ASSERT_TRUE(settled());
    hub->switchGranularity(StatRangeKind::month);
    ASSERT_TRUE(settled());
    // July isn't remembered on the way through the year view: returning to months takes today's
    // month, March, in the year shown.
    EXPECT_EQ(hub->periodLabel(), QStringLiteral("2024年3月"));
    hub->pickMonth(2025, 3);
    ASSERT_TRUE(settled());
    EXPECT_EQ(hub->offset(), 0);
}

TEST_F(StatsHubNotifierTest, TagScreensEmptyTextsResetsAndUnknownTag)
{
    // An account but no tag, which is the case for the first empty text. Once a tag exists, the
    // text speaks of the period and the bucket instead.
    buildLedger(database, [&](LedgerBuilder& l) { return l.account(QStringLiteral("现金"), 0); });
    rankings = std::make_unique<TagRankingsNotifier>();
    rankings->setContainer(&container);
    ASSERT_TRUE(waitUntil([&] { return container.isIdle() && !rankings->loading(); }));
    EXPECT_EQ(rankings->view().emptyText, QStringLiteral("还没有创建任何标签"));
    // At offset 0 there is nothing to return to, so the button has no text.
    EXPECT_TRUE(rankings->resetText().isEmpty());

    buildLedger(database, [&](LedgerBuilder& l) {
        tagId = l.tag(QStringLiteral("出差"));
        return 0;
    });
    rankings->setBucket(StatBucket::income);
    ASSERT_TRUE(waitUntil([&] {
        return container.isIdle() && rankings->view().emptyText == QStringLiteral("当前周期暂无带标签的收入账单");
    }));
    EXPECT_FALSE(rankings->view().hasGroups);

    // Month mode one back reads "回本月"; "按月" again keeps it; a mode
    // change resets; the screen's opening reset keeps the mode.
    rankings->chooseMode(TagStatsPeriodMode::month);
    rankings->previousPeriod();
    rankings->previousPeriod();
    ASSERT_TRUE(settled());
    EXPECT_EQ(rankings->resetText(), QStringLiteral("回本月"));
    // Checked without a wait: choosing the mode in use must leave the offset at −2, two steps
    // back.
    rankings->chooseMode(TagStatsPeriodMode::month);
    EXPECT_EQ(rankings->offset(), -2);
    rankings->chooseMode(TagStatsPeriodMode::year);
    ASSERT_TRUE(settled());
    EXPECT_EQ(rankings->offset(), 0);
    rankings->previousPeriod();
    ASSERT_TRUE(settled());
    EXPECT_EQ(rankings->resetText(), QStringLiteral("回本年"));
    // Moves one year back first, so the reset has something to undo, and then checks that the year
    // mode is still there.
    rankings->resetOffsetOnOpen();
    ASSERT_TRUE(settled());
    EXPECT_EQ(rankings->offset(), 0);
    EXPECT_EQ(rankings->mode(), TagStatsPeriodMode::year);
    rankings->chooseMode(TagStatsPeriodMode::all);

    detail = std::make_unique<TagDetailStatsNotifier>();
    detail->setTagId(tagId);
    detail->setContainer(&container);
    ASSERT_TRUE(waitUntil([&] { return container.isIdle() && !detail->loading(); }));
    const TagDetailSummary summary = detail->view().summary;
    // A tag without bills still gets a full summary with zero amounts and counts, while the
    // category part is hidden.
    EXPECT_EQ(summary.expenseText, QStringLiteral("¥0.00"));
    EXPECT_EQ(summary.countText, QStringLiteral("0 笔"));
    EXPECT_EQ(detail->view().billTitle, QStringLiteral("关联账单明细 (0 笔)"));
    EXPECT_EQ(detail->view().billEmptyText, QStringLiteral("该标签下暂无关联账单"));
    EXPECT_FALSE(detail->view().showCategory);

    // Changes the tag on an attached view model, which has to load again; an id with no tag gives
    // a placeholder title, not an error.
    detail->setTagId(QStringLiteral("no-such-tag"));
    ASSERT_TRUE(waitUntil([&] { return container.isIdle() && !detail->loading(); }));
    EXPECT_EQ(detail->view().title, QStringLiteral("#未知标签"));
}

TEST_F(StatsHubNotifierTest, TagDetailGroupChildrenIncomeOnlyBucketAndOtherTags)
{
    QString group, child, other;
    buildLedger(database, [&](LedgerBuilder& l) {
        const qint64 cash = l.account(QStringLiteral("现金"), 0);
        group = l.tagGroup(QStringLiteral("家庭"));
        child = l.tag(QStringLiteral("孩子"), group);
        other = l.tag(QStringLiteral("周末"));
        // One income bill with two tags: the child of a group and a free one. There is no expense
        // at all.
        l.income(cash, 10000, localMs(2025, 3, 1, 9), {.tagIds = {child, other}});
        return 0;
    });
    detail = std::make_unique<TagDetailStatsNotifier>();
    detail->setTagId(child);
    detail->setContainer(&container);
    ASSERT_TRUE(waitUntil([&] { return container.isIdle() && !detail->loading(); }));
    // With income only, the category part opens on income by itself, because the expense side
    // would be empty.
    EXPECT_EQ(detail->categoryBucket(), StatBucket::income);
    EXPECT_EQ(detail->view().header.kind, TagHeaderKind::parent);
    // Both assertions are fatal since the next line reads the first bill of the first day.
    ASSERT_GT(detail->days()->count(), 0);
    ASSERT_FALSE(detail->days()->rowAt<TagBillDay>(0).bills.isEmpty());
    const TagBill bill = detail->days()->rowAt<TagBillDay>(0).bills[0];
    // The subtitle names the bill's other tags and leaves out the one whose screen this is.
    EXPECT_TRUE(bill.subtitle.endsWith(QStringLiteral("#周末")));
    EXPECT_FALSE(bill.subtitle.contains(QStringLiteral("#孩子")));
    // A choice made by hand stands, even though that bucket is empty and shows only its text.
    detail->setCategoryBucket(StatBucket::expense);
    EXPECT_EQ(detail->categoryBucket(), StatBucket::expense);
    EXPECT_EQ(detail->view().categoryEmptyText, QStringLiteral("无支出分类构成"));

    detail->setTagId(group);
    // The title is part of the wait: the child's finished data would satisfy the other two
    // conditions before the group has loaded.
    ASSERT_TRUE(waitUntil(
        [&] { return container.isIdle() && !detail->loading() && detail->view().title == QStringLiteral("#家庭"); }));
    EXPECT_EQ(detail->view().header.kind, TagHeaderKind::group);
    EXPECT_EQ(detail->view().header.text, QStringLiteral("标签组 · 含 1 个子标签"));
    EXPECT_FALSE(detail->view().children.isEmpty());
    // The bill is tagged with the child and not with the group, so the group's 100.00 is gathered
    // from its children.
    EXPECT_EQ(detail->view().summary.netText, QStringLiteral("¥100.00"));
}

// The tag detail's bills by day: a write to one bill announces its day
// alone as changed, a bill on a new day comes in as that one day at its
// place, and no write resets the list.
TEST_F(StatsHubNotifierTest, TagDetailDaysUpdateInPlace)
{
    QStringList ids;
    qint64 cash = 0;
    buildLedger(database, [&](LedgerBuilder& l) {
        cash = l.account(QStringLiteral("现金"), 100000);
        tagId = l.tag(QStringLiteral("旅行"));
        // Two bills on each of three days, added day by day, so the ids at index 2 and 3 belong to
        // 2 January.
        for (int day = 1; day <= 3; ++day)
            for (int i = 0; i < 2; ++i)
                ids << l.expense(cash, 1000 + i, localMs(2025, 1, day, 9 + i), {.tagIds = {tagId}});
        return 0;
    });
    detail = std::make_unique<TagDetailStatsNotifier>();
    detail->setTagId(tagId);
    detail->setContainer(&container);
    ASSERT_TRUE(waitUntil([&] { return container.isIdle() && !detail->loading(); }));
    // The bills are from January and today is in March, so a month view would not show them; all
    // three days appear only in this mode.
    detail->chooseMode(TagStatsPeriodMode::all);
    StatsRowsModel* days = detail->days();
    ASSERT_TRUE(waitUntil([&] { return container.isIdle() && !detail->loading() && days->count() == 3; }));
    EXPECT_EQ(days->rowAt<TagBillDay>(0).date, QStringLiteral("2025-01-03")); // newest first
    // Index 1 is 2 January, the row both the edit and the search below rely on.
    EXPECT_EQ(days->rowAt<TagBillDay>(1).bills.size(), 2);

    // Connected once the three days are in place, so the switch to all bills is not recorded.
    QStringList changed, inserted, removed;
    int resets = 0;
    const auto span = [](int first, int last) { return QStringLiteral("%1-%2").arg(first).arg(last); };
    QObject::connect(days, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& a, const QModelIndex& b) { changed << span(a.row(), b.row()); });
    QObject::connect(days, &QAbstractItemModel::rowsInserted,
                     [&](const QModelIndex&, int first, int last) { inserted << span(first, last); });
    QObject::connect(days, &QAbstractItemModel::rowsRemoved,
                     [&](const QModelIndex&, int first, int last) { removed << span(first, last); });
    QObject::connect(days, &QAbstractItemModel::modelReset, [&] { ++resets; });

    const QString edited = ids[2]; // January 2nd
    buildLedger(database, [&](LedgerBuilder& l) {
        l.connection().execute(QStringLiteral("UPDATE record SET remark = '改过' WHERE record_id = ?1"), {edited});
    });
    // Finds the edited bill by id within its day, so its position there doesn't matter. If the day
    // or the bill isn't there yet, the text is empty and the wait goes on.
    const auto subtitleOnSecond = [&] {
        for (const TagBill& bill : days->rowAt<TagBillDay>(1).bills)
            if (bill.recordId == edited)
                return bill.subtitle;
        return QString();
    };
    ASSERT_TRUE(waitUntil([&] { return container.isIdle() && subtitleOnSecond().contains(QStringLiteral("改过")); }));
    // The list's rows are days, so a changed bill is announced as its whole day, here row 1.
    EXPECT_EQ(changed, QStringList{"1-1"});
    EXPECT_TRUE(inserted.isEmpty());
    EXPECT_TRUE(removed.isEmpty());

    // Only this list needs clearing; the others are still empty, as just checked.
    changed.clear();
    buildLedger(database, [&](LedgerBuilder& l) {
        // A day later than those seeded, so it comes in at row 0 and moves the January days down
        // without touching their content.
        l.expense(cash, 700, localMs(2025, 2, 10, 9), {.tagIds = {tagId}});
        return 0;
    });
    ASSERT_TRUE(waitUntil([&] { return container.isIdle() && days->count() == 4; }));
    EXPECT_EQ(days->rowAt<TagBillDay>(0).date, QStringLiteral("2025-02-10"));
    EXPECT_EQ(inserted, QStringList{"0-0"});
    EXPECT_TRUE(changed.isEmpty());
    EXPECT_TRUE(removed.isEmpty());
    EXPECT_EQ(resets, 0);
    // Six seeded bills and the new one: the title counts bills, not the four days.
    EXPECT_EQ(detail->view().billTitle, QStringLiteral("关联账单明细 (7 笔)"));
}

} // namespace
} // namespace zm::test
