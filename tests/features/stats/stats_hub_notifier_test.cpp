// The hub's and the tag screens' view models over a ledger file: the
// totals, category, top-bill, tag and month cards of a seeded month, the
// expand switches and their reset on a dimension switch, the copies into
// the category and tag holders, and the tag ranking and detail texts.
#include "features/framework/screen_inputs.h"
#include "features/stats/stats_hub_notifier.h"
#include "features/stats/tag_stats_notifier.h"
#include "support/ledger_builder.h"
#include "support/local_time.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::stats;
namespace {

constexpr qint64 kHubNow = 1741000000000; // 2025-03-03 in Shanghai

class StatsHubNotifierTest : public ::testing::Test {
protected:
    StatsHubNotifierTest()
    {
        fw::ScreenInputs::injectDatabase(&container, database);
        container.setState(localDateProvider, QDate(2025, 3, 3));
    }
    ~StatsHubNotifierTest() override
    {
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
        ASSERT_TRUE(waitUntil([&] {
            return container.isIdle() && !hub->summary().value("loading").toBool()
                && !hub->category().value("loading").toBool() && !hub->topBills().value("loading").toBool()
                && !hub->monthly().value("loading").toBool() && !hub->tags().value("loading").toBool();
        }));
    }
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
        l.expense(cash, 1200, localMs(2025, 3, 1, 9), {.categoryId = food, .tagIds = {tagId}});
        l.expense(cash, 3000, localMs(2025, 3, 2, 9, 5), {.categoryId = food, .tagIds = {tagId}});
        return 0;
    });
    attachHub();
    EXPECT_EQ(hub->periodLabel(), QStringLiteral("2025年3月"));
    EXPECT_EQ(hub->summary().value("expenseText").toString(), QStringLiteral("¥42.00"));
    EXPECT_EQ(hub->summary().value("balanceText").toString(), QStringLiteral("-¥42.00"));
    EXPECT_TRUE(hub->overview().value("strip").toString().startsWith(QStringLiteral("支出共 2 笔 · 日均 ")));
    EXPECT_TRUE(hub->overview().value("strip").toString().endsWith(QStringLiteral(" · 较上期 --")));
    EXPECT_EQ(hub->category().value("rows").toList().size(), 1);
    const QVariantList bills = hub->topBills().value("rows").toList();
    ASSERT_EQ(bills.size(), 2);
    EXPECT_EQ(bills[0].toMap().value("subtitle").toString(), QStringLiteral("03-02 09:05 · 现金"));
    EXPECT_EQ(hub->tags().value("title").toString(), QStringLiteral("标签支出 Top 5"));
    EXPECT_EQ(hub->tags().value("rows").toList().value(0).toMap().value("amountText").toString(),
              QStringLiteral("¥42.00 (100.00%)"));
    EXPECT_EQ(hub->accounts().value("title").toString(), QStringLiteral("账户支出排行 Top 5"));
    // The year's months up to March, the selected month marked.
    const QVariantList months = hub->monthly().value("rows").toList();
    ASSERT_EQ(months.size(), 3);
    EXPECT_TRUE(months[0].toMap().value("selected").toBool());
    EXPECT_EQ(hub->monthly().value("buttonText").toString(), QStringLiteral("查看全年 12 个月"));
    hub->setMonthlyShowAll(true);
    EXPECT_EQ(hub->monthly().value("rows").toList().size(), 12);
    EXPECT_EQ(hub->monthly().value("buttonText").toString(), QStringLiteral("仅看已发生月份"));

    // The tag screens in the hub's period.
    hub->syncTagStatsState();
    rankings = std::make_unique<TagRankingsNotifier>();
    rankings->setContainer(&container);
    ASSERT_TRUE(waitUntil([&] { return container.isIdle() && !rankings->loading(); }));
    EXPECT_EQ(rankings->mode(), TagStatsPeriodMode::month);
    EXPECT_EQ(rankings->periodLabel(), QStringLiteral("2025-03"));
    const QVariantList rows = rankings->view().value("rows").toList();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].toMap().value("amountText").toString(), QStringLiteral("¥42.00"));
    EXPECT_EQ(rankings->view().value("countText").toString(), QStringLiteral("2 笔关联账单"));

    detail = std::make_unique<TagDetailStatsNotifier>();
    detail->setTagId(tagId);
    detail->setContainer(&container);
    ASSERT_TRUE(waitUntil([&] { return container.isIdle() && !detail->loading(); }));
    EXPECT_EQ(detail->view().value("billTitle").toString(), QStringLiteral("关联账单明细 (2 笔)"));
    EXPECT_EQ(detail->view().value("title").toString(), QStringLiteral("#旅行"));
    EXPECT_EQ(detail->view().value("days").toList().size(), 2);
}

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
    const struct {
        const char* card;
        QVariantMap state;
        QString prefix;
    } cards[] = {
        {"summary", hub->summary(), QStringLiteral("加载收支概览失败：")},
        {"overview", hub->overview(), QStringLiteral("加载趋势失败：")},
        {"category", hub->category(), QStringLiteral("加载分类排行失败：")},
        {"top bills", hub->topBills(), QStringLiteral("加载单笔排行失败：")},
        {"monthly", hub->monthly(), QStringLiteral("加载账单统计失败：")},
    };
    for (const auto& c : cards) {
        SCOPED_TRACE(c.card);
        const QString error = c.state.value("error").toString();
        EXPECT_TRUE(error.startsWith(c.prefix)) << error.toStdString();
        EXPECT_GT(error.size(), c.prefix.size()); // the message follows
        EXPECT_FALSE(c.state.value("loading").toBool());
        EXPECT_TRUE(c.state.value("rows").toList().isEmpty());
    }
}

TEST_F(StatsHubNotifierTest, CategoryAndTopBillListsFoldAndADimensionSwitchCollapsesThem)
{
    buildLedger(database, [&](LedgerBuilder& l) {
        const qint64 cash = l.account(QStringLiteral("现金"), 100000);
        for (int i = 0; i < 7; ++i) {
            const qint64 c = l.category(1, QStringLiteral("类%1").arg(i));
            l.expense(cash, 1000 + i, localMs(2025, 3, 1, 9, i), {.categoryId = c});
            if (i < 4)
                l.expense(cash, 100 + i, localMs(2025, 3, 2, 9, i), {.categoryId = c});
        }
        const QString lost = l.expense(cash, 50, localMs(2025, 3, 2, 10));
        l.connection().execute(QStringLiteral("UPDATE record SET record_cat_id = 99999 WHERE record_id = ?1"), {lost});
        l.income(cash, 5000, localMs(2025, 3, 2, 11));
        return 0;
    });
    attachHub();
    EXPECT_EQ(hub->category().value("rows").toList().size(), 6);
    EXPECT_TRUE(hub->category().value("uncategorized").toMap().isEmpty());
    EXPECT_EQ(hub->category().value("buttonText").toString(), QStringLiteral("展开全部 (8 项)"));
    hub->setCategoryExpanded(true);
    EXPECT_EQ(hub->category().value("rows").toList().size(), 7);
    EXPECT_FALSE(hub->category().value("uncategorized").toMap().isEmpty());
    EXPECT_EQ(hub->category().value("buttonText").toString(), QStringLiteral("收起"));

    EXPECT_EQ(hub->topBills().value("count").toInt(), 12);
    EXPECT_EQ(hub->topBills().value("rows").toList().size(), 10);
    EXPECT_EQ(hub->topBills().value("buttonText").toString(), QStringLiteral("展开至前 12 笔"));
    hub->setTopBillsExpanded(true);
    EXPECT_EQ(hub->topBills().value("rows").toList().size(), 12);

    hub->setDimension(StatDimension::income);
    ASSERT_TRUE(waitUntil([&] { return container.isIdle() && hub->dimension() == StatDimension::income; }));
    EXPECT_FALSE(hub->categoryExpanded());
    EXPECT_FALSE(hub->topBillsExpanded());
    EXPECT_EQ(hub->category().value("title").toString(), QStringLiteral("收入分类排行"));
    EXPECT_EQ(hub->topBills().value("title").toString(), QStringLiteral("当期单笔收入排行"));
}

TEST_F(StatsHubNotifierTest, HubPeriodStepsAndCopiesIntoTheDetailedScreens)
{
    buildLedger(database, [&](LedgerBuilder& l) { return l.account(QStringLiteral("现金"), 0); });
    attachHub();
    FilterConfigState leftOver;
    leftOver.selectedBookIds = std::vector<qint64>{1};
    container.setState(categoryStatsFilterConfigProvider, leftOver);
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
    EXPECT_EQ(await(container.read(categoryStatsFilterConfigProvider)), FilterConfigState());
    hub->syncTagStatsState();
    EXPECT_EQ(await(container.read(tagStatsPeriodModeProvider)), TagStatsPeriodMode::year);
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
    EXPECT_EQ(hub->periodLabel(), QStringLiteral("2024年3月"));
    hub->pickMonth(2025, 3);
    ASSERT_TRUE(settled());
    EXPECT_EQ(hub->offset(), 0);
}

TEST_F(StatsHubNotifierTest, TagScreensEmptyTextsResetsAndUnknownTag)
{
    buildLedger(database, [&](LedgerBuilder& l) { return l.account(QStringLiteral("现金"), 0); });
    rankings = std::make_unique<TagRankingsNotifier>();
    rankings->setContainer(&container);
    ASSERT_TRUE(waitUntil([&] { return container.isIdle() && !rankings->loading(); }));
    EXPECT_EQ(rankings->view().value("emptyText").toString(), QStringLiteral("还没有创建任何标签"));
    EXPECT_TRUE(rankings->resetText().isEmpty());

    buildLedger(database, [&](LedgerBuilder& l) {
        tagId = l.tag(QStringLiteral("出差"));
        return 0;
    });
    rankings->setBucket(StatBucket::income);
    ASSERT_TRUE(waitUntil([&] {
        return container.isIdle()
            && rankings->view().value("emptyText").toString() == QStringLiteral("当前周期暂无带标签的收入账单");
    }));
    EXPECT_FALSE(rankings->view().value("hasGroups").toBool());

    // Month mode one back reads "回本月"; "按月" again keeps it; a mode
    // change resets; the screen's opening reset keeps the mode.
    rankings->chooseMode(TagStatsPeriodMode::month);
    rankings->previousPeriod();
    rankings->previousPeriod();
    ASSERT_TRUE(settled());
    EXPECT_EQ(rankings->resetText(), QStringLiteral("回本月"));
    rankings->chooseMode(TagStatsPeriodMode::month);
    EXPECT_EQ(rankings->offset(), -2);
    rankings->chooseMode(TagStatsPeriodMode::year);
    ASSERT_TRUE(settled());
    EXPECT_EQ(rankings->offset(), 0);
    rankings->previousPeriod();
    ASSERT_TRUE(settled());
    EXPECT_EQ(rankings->resetText(), QStringLiteral("回本年"));
    rankings->resetOffsetOnOpen();
    ASSERT_TRUE(settled());
    EXPECT_EQ(rankings->offset(), 0);
    EXPECT_EQ(rankings->mode(), TagStatsPeriodMode::year);
    rankings->chooseMode(TagStatsPeriodMode::all);

    detail = std::make_unique<TagDetailStatsNotifier>();
    detail->setTagId(tagId);
    detail->setContainer(&container);
    ASSERT_TRUE(waitUntil([&] { return container.isIdle() && !detail->loading(); }));
    const QVariantMap summary = detail->view().value("summary").toMap();
    EXPECT_EQ(summary.value("expenseText").toString(), QStringLiteral("¥0.00"));
    EXPECT_EQ(summary.value("countText").toString(), QStringLiteral("0 笔"));
    EXPECT_EQ(detail->view().value("billTitle").toString(), QStringLiteral("关联账单明细 (0 笔)"));
    EXPECT_EQ(detail->view().value("billEmptyText").toString(), QStringLiteral("该标签下暂无关联账单"));
    EXPECT_FALSE(detail->view().value("showCategory").toBool());

    detail->setTagId(QStringLiteral("no-such-tag"));
    ASSERT_TRUE(waitUntil([&] { return container.isIdle() && !detail->loading(); }));
    EXPECT_EQ(detail->view().value("title").toString(), QStringLiteral("#未知标签"));
}

TEST_F(StatsHubNotifierTest, TagDetailGroupChildrenIncomeOnlyBucketAndOtherTags)
{
    QString group, child, other;
    buildLedger(database, [&](LedgerBuilder& l) {
        const qint64 cash = l.account(QStringLiteral("现金"), 0);
        group = l.tagGroup(QStringLiteral("家庭"));
        child = l.tag(QStringLiteral("孩子"), group);
        other = l.tag(QStringLiteral("周末"));
        l.income(cash, 10000, localMs(2025, 3, 1, 9), {.tagIds = {child, other}});
        return 0;
    });
    detail = std::make_unique<TagDetailStatsNotifier>();
    detail->setTagId(child);
    detail->setContainer(&container);
    ASSERT_TRUE(waitUntil([&] { return container.isIdle() && !detail->loading(); }));
    EXPECT_EQ(detail->categoryBucket(), StatBucket::income);
    EXPECT_EQ(detail->view().value("header").toMap().value("kind").toString(), QStringLiteral("parent"));
    const QVariantMap bill =
        detail->view().value("days").toList().value(0).toMap().value("bills").toList().value(0).toMap();
    EXPECT_TRUE(bill.value("subtitle").toString().endsWith(QStringLiteral("#周末")));
    EXPECT_FALSE(bill.value("subtitle").toString().contains(QStringLiteral("#孩子")));
    detail->setCategoryBucket(StatBucket::expense);
    EXPECT_EQ(detail->categoryBucket(), StatBucket::expense);
    EXPECT_EQ(detail->view().value("categoryEmptyText").toString(), QStringLiteral("无支出分类构成"));

    detail->setTagId(group);
    ASSERT_TRUE(waitUntil([&] {
        return container.isIdle() && !detail->loading() && detail->view().value("title") == QStringLiteral("#家庭");
    }));
    EXPECT_EQ(detail->view().value("header").toMap().value("text").toString(),
              QStringLiteral("标签组 · 含 1 个子标签"));
    EXPECT_FALSE(detail->view().value("children").toList().isEmpty());
    EXPECT_EQ(detail->view().value("summary").toMap().value("netText").toString(), QStringLiteral("¥100.00"));
}

} // namespace
} // namespace zm::test
