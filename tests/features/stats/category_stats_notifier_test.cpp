// The category statistics view model over a ledger file: the drill-down
// finds a sub-category as a child row or as a flattened row as the flatten
// switch says, names the uncategorised bills, labels sub-category bills with
// their parent; the donut's slices skip rows without a positive amount and
// close the ring; the trend's pointer mapping.
#include "features/framework/screen_inputs.h"
#include "features/stats/category_stats_notifier.h"
#include "features/stats/stats_painters.h"
#include "support/ledger_builder.h"
#include "support/local_time.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::stats;
namespace {

constexpr qint64 kNotifierNow = 1741000000000; // 2025-03-03 in Shanghai

class CategoryStatsNotifierTest : public ::testing::Test {
protected:
    CategoryStatsNotifierTest()
    {
        fw::ScreenInputs::injectDatabase(&container, database);
        container.setState(localDateProvider, QDate(2025, 3, 3));
    }
    ~CategoryStatsNotifierTest() override
    {
        vm.reset();
        waitUntil([&] { return container.isIdle(); });
        await(database->close());
    }

    // Attaches the view model and waits for a result.
    void attach()
    {
        vm = std::make_unique<CategoryStatsNotifier>();
        vm->setContainer(&container);
        ASSERT_TRUE(waitUntil([&] { return vm->hasResult() && container.isIdle(); }));
    }

    TempDir dir;
    std::shared_ptr<db::AppDatabase> database = db::openDatabaseFile(
        dir.file(QStringLiteral("notifier.sqlite")), db::DatabaseOptions{[] { return kNotifierNow; }, {}});
    fw::ProviderContainer container;
    std::unique_ptr<CategoryStatsNotifier> vm;
    qint64 parent = 0, child = 0, other = 0;
};

TEST_F(CategoryStatsNotifierTest, DrilldownFindsChildOrFlattenedRowAndLabelsBills)
{
    buildLedger(database, [&](LedgerBuilder& l) {
        const qint64 cash = l.account(QStringLiteral("现金"), 100000);
        parent = l.category(1, QStringLiteral("餐饮"));
        child = l.category(1, QStringLiteral("午餐"), catalog::CategoryType::expense, parent);
        other = l.category(1, QStringLiteral("交通"));
        l.expense(cash, 1000, localMs(2025, 3, 1, 9), {.categoryId = parent});
        l.expense(cash, 3000, localMs(2025, 3, 1, 12), {.categoryId = child, .remark = QStringLiteral("面")});
        l.expense(cash, 6000, localMs(2025, 3, 2, 8), {.categoryId = other});
        // a category that no longer exists: uncategorised
        const QString lost = l.expense(cash, 500, localMs(2025, 3, 2, 9), {.categoryId = other});
        l.connection().execute(QStringLiteral("UPDATE record SET record_cat_id = 99999 WHERE record_id = ?1"), {lost});
        return 0;
    });
    attach();

    CategoryDrilldown d = vm->drilldown(int(child));
    EXPECT_EQ(d.title, "午餐");
    EXPECT_EQ(d.shareText, "75.00%"); // of its parent's 40.00
    ASSERT_EQ(d.bills.size(), 1);
    EXPECT_EQ(d.bills[0].categoryLabel, "餐饮 · 午餐");
    EXPECT_EQ(d.bills[0].title, "面");

    vm->setFlatten(true);
    ASSERT_TRUE(waitUntil([&] { return vm->flatten() && container.isIdle(); }));
    d = vm->drilldown(int(child));
    EXPECT_EQ(d.shareText, "30.00%"); // of the flat 100.00

    const CategoryDrilldown parentRow = vm->drilldown(int(parent));
    EXPECT_EQ(parentRow.title, "餐饮直属"); // the flattened direct row
    vm->setFlatten(false);
    ASSERT_TRUE(waitUntil([&] { return !vm->flatten() && container.isIdle(); }));
    EXPECT_EQ(vm->drilldown(int(parent)).children.size(), 2);

    const CategoryDrilldown uncategorized = vm->drilldown(-1);
    EXPECT_EQ(uncategorized.title, "未分类 / 其他");
    EXPECT_EQ(uncategorized.count, 1);
    ASSERT_EQ(uncategorized.bills.size(), 1);
    EXPECT_EQ(uncategorized.bills[0].categoryLabel, "");

    const CategoryDrilldown missing = vm->drilldown(987654);
    EXPECT_EQ(missing.title, "分类明细");
    EXPECT_EQ(missing.shareText, "--");
    EXPECT_EQ(missing.count, 0);
    EXPECT_FALSE(missing.found);
    EXPECT_TRUE(missing.children.isEmpty());
    EXPECT_TRUE(missing.bills.isEmpty());
}

TEST_F(CategoryStatsNotifierTest, UncategorisedTitleWithoutUncategorisedBills)
{
    buildLedger(database, [&](LedgerBuilder& l) {
        const qint64 cash = l.account(QStringLiteral("现金"), 100000);
        other = l.category(1, QStringLiteral("交通"));
        l.expense(cash, 1200, localMs(2025, 3, 1, 9), {.categoryId = other});
        return 0;
    });
    attach();
    EXPECT_EQ(vm->drilldown(-1).title, "未分类");
    EXPECT_TRUE(vm->uncategorized().label.isEmpty());
    EXPECT_EQ(vm->summary().changeText, "--");
    EXPECT_EQ(vm->summary().changeTone, 0);
}

TEST_F(CategoryStatsNotifierTest, DonutSlicesSkipRowsWithoutPositiveAmountsAndCloseTheRing)
{
    buildLedger(database, [&](LedgerBuilder& l) {
        const qint64 cash = l.account(QStringLiteral("现金"), 100000);
        for (int i = 0; i < 3; ++i) {
            const qint64 category = l.category(1, QStringLiteral("等额%1").arg(i));
            l.expense(cash, 1000, localMs(2025, 3, 1, 9 + i), {.categoryId = category});
        }
        // February, for the change: 3000 → 3000 + the refund-free rows below
        l.expense(cash, 2000, localMs(2025, 2, 1, 9));
        return 0;
    });
    attach();
    const QList<StatsDonutSlice> slices = vm->slices();
    ASSERT_EQ(slices.size(), 3);
    EXPECT_EQ(slices[0].basisPoints, 3333);
    EXPECT_EQ(slices[1].basisPoints, 3333);
    EXPECT_EQ(slices[2].basisPoints, 3334);
    EXPECT_EQ(vm->summary().changeText, "+50.0%");
    EXPECT_EQ(vm->summary().changeTone, 1);

    vm->setDimension(StatDimension::income); // no income: no rows, no slices
    EXPECT_TRUE(
        waitUntil([&] { return vm->hasResult() && vm->rows()->count() == 0 && vm->slices().isEmpty(); }, 15000));
}

TEST(TrendGeometryTest, PicksTheNearestBucket)
{
    const struct {
        double x, width;
        int count, bucket;
    } cases[] = {
        {32, 348, 4, 0}, {181, 348, 4, 1}, {183, 348, 4, 2}, {400, 348, 4, 3},
        {5, 348, 4, 0},  {-20, 348, 4, 0}, {10, 100, 1, 0},  {90, 49, 1, 0},
        {20, 48, 1, -1}, {20, 40, 4, -1},  {20, 348, 0, -1}, {150, 0, 2, 0}, // no size yet: 300 wide
        {340, 0, 2, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TrendGeometry::bucketAt(c.x, c.width, c.count), c.bucket) << c.x << " " << c.width << " " << c.count;
    EXPECT_DOUBLE_EQ(TrendGeometry::xOf(0, 1, 348), 182);
    EXPECT_DOUBLE_EQ(TrendGeometry::xOf(3, 4, 348), 332);
}

} // namespace
} // namespace zm::test
