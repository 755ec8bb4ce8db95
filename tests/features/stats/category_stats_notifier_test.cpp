// The category statistics view model over a ledger file: the drill-down
// finds a sub-category as a child row or as a flattened row as the flatten
// switch says, names the uncategorised bills, labels sub-category bills with
// their parent, and keeps its bills in place across a write and in the
// order asked for; the donut's slices skip rows without a positive amount and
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

// Given to the database as its clock, in milliseconds since the epoch. The fixture also puts the
// same day into localDateProvider, so both values must be moved together.
constexpr qint64 kNotifierNow = 1741000000000; // 2025-03-03 in Shanghai

// Member order matters here: the database opens a file inside `dir`, so `dir` is built first and
// destroyed last, and the view model is declared after the container it attaches to.
class CategoryStatsNotifierTest : public ::testing::Test {
protected:
    CategoryStatsNotifierTest()
    {
        fw::ScreenInputs::injectDatabase(&container, database);
        // Pins today to 3 March 2025, so the month shown, and the February it is compared with,
        // don't depend on the machine's clock.
        container.setState(localDateProvider, QDate(2025, 3, 3));
    }
    // The view model goes first so that nothing asks for new reads. Work already started then gets
    // time to finish before the database closes, while the container is still alive.
    ~CategoryStatsNotifierTest() override
    {
        vm.reset();
        waitUntil([&] { return container.isIdle(); });
        await(database->close());
    }

    // The bills the view model shows for a drill-down into `categoryId`.
    QList<CategoryDrillBill> drilledBills(qint64 categoryId)
    {
        // The bills are read straight after this call with no wait, so the setter has to fill the
        // list from data already loaded.
        vm->setDrillCategoryId(int(categoryId));
        QList<CategoryDrillBill> out;
        for (int i = 0; i < vm->drillBills()->count(); ++i)
            out.append(vm->drillBills()->rowAt<CategoryDrillBill>(i));
        return out;
    }

    // Attaches the view model and waits for a result.
    void attach()
    {
        vm = std::make_unique<CategoryStatsNotifier>();
        vm->setContainer(&container);
        // Having a result is not enough: reads may still be running, so the container must be idle
        // too. The assertion needs a void function and ends only this helper, not the calling
        // test.
        ASSERT_TRUE(waitUntil([&] { return vm->hasResult() && container.isIdle(); }));
    }

    TempDir dir;
    std::shared_ptr<db::AppDatabase> database = db::openDatabaseFile(
        dir.file(QStringLiteral("notifier.sqlite")), db::DatabaseOptions{[] { return kNotifierNow; }, {}});
    fw::ProviderContainer container;
    std::unique_ptr<CategoryStatsNotifier> vm;
    // Category ids, filled in by each test while it builds its ledger; those a test doesn't create
    // stay 0.
    qint64 parent = 0, child = 0, other = 0;
};

TEST_F(CategoryStatsNotifierTest, DrilldownFindsChildOrFlattenedRowAndLabelsBills)
{
    // Amounts are in hundredths. The parent has 10.00 of its own and 30.00 in the sub-category,
    // 40.00 together; with the other category's 60.00 that makes 100.00.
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
        // The bill is written with a real category and then pointed at an id that no category has.
        // Its 5.00 stays out of both totals the shares below are taken from.
        l.connection().execute(QStringLiteral("UPDATE record SET record_cat_id = 99999 WHERE record_id = ?1"), {lost});
        return 0;
    });
    attach();

    CategoryDrilldown d = vm->drilldown(int(child));
    EXPECT_EQ(d.title, "午餐");
    // 30.00 / 40.00: without flattening, a sub-category is measured against its parent.
    EXPECT_EQ(d.shareText, "75.00%"); // of its parent's 40.00
    const QList<CategoryDrillBill> childBills = drilledBills(child);
    ASSERT_EQ(childBills.size(), 1);
    EXPECT_EQ(childBills[0].categoryLabel, "餐饮 · 午餐");
    EXPECT_EQ(childBills[0].title, "面");
    // `drilledBills` has just made the sub-category the current drill-down, so the stored one must
    // equal the one looked up by id before.
    EXPECT_EQ(vm->drill(), d);

    vm->setFlatten(true);
    ASSERT_TRUE(waitUntil([&] { return vm->flatten() && container.isIdle(); }));
    d = vm->drilldown(int(child));
    // 30.00 / 100.00: once flattened, the same row is measured against all categorised expenses.
    EXPECT_EQ(d.shareText, "30.00%"); // of the flat 100.00

    const CategoryDrilldown parentRow = vm->drilldown(int(parent));
    EXPECT_EQ(parentRow.title, "餐饮直属"); // the flattened direct row
    vm->setFlatten(false);
    ASSERT_TRUE(waitUntil([&] { return !vm->flatten() && container.isIdle(); }));
    // The parent has one sub-category and one bill of its own, and two children are expected.
    EXPECT_EQ(vm->drilldown(int(parent)).children.size(), 2);

    // -1 is the id that stands for the uncategorised bills in both the lookup and the drill-down.
    const CategoryDrilldown uncategorized = vm->drilldown(-1);
    EXPECT_EQ(uncategorized.title, "未分类 / 其他");
    EXPECT_EQ(uncategorized.count, 1);
    const QList<CategoryDrillBill> uncategorizedBills = drilledBills(-1);
    ASSERT_EQ(uncategorizedBills.size(), 1);
    EXPECT_EQ(uncategorizedBills[0].categoryLabel, "");

    // An id that matches nothing gives a placeholder with `found` false, a zero count and an empty
    // list instead of an error.
    const CategoryDrilldown missing = vm->drilldown(987654);
    EXPECT_EQ(missing.title, "分类明细");
    EXPECT_EQ(missing.shareText, "--");
    EXPECT_EQ(missing.count, 0);
    EXPECT_FALSE(missing.found);
    EXPECT_TRUE(missing.children.isEmpty());
    EXPECT_TRUE(drilledBills(987654).isEmpty());
}

// A drill-down into 200 bills: a write to one of them announces that bill
// alone as changed (no reset, nothing inserted or removed, the texts above
// the bills unchanged), a new bill comes in as one row at its place, and
// the order by amount is the largest first.
TEST_F(CategoryStatsNotifierTest, DrilldownBillsUpdateInPlace)
{
    QStringList ids; // oldest first
    qint64 cash = 0;
    buildLedger(database, [&](LedgerBuilder& l) {
        cash = l.account(QStringLiteral("现金"), 10000000);
        parent = l.category(1, QStringLiteral("餐饮"));
        // 37 and 200 share no factor, so the 200 amounts are all different and run from 1.00 to
        // 2.99. The bills are one minute apart, from 08:00 to 11:19 on one day, so order by time
        // is unambiguous too.
        for (int i = 0; i < 200; ++i)
            ids << l.expense(cash, 100 + (i * 37) % 200, localMs(2025, 3, 1, 8) + i * 60000,
                             {.categoryId = parent, .remark = QStringLiteral("第%1笔").arg(i)});
        return 0;
    });
    attach();
    vm->setDrillCategoryId(int(parent));
    StatsRowsModel* bills = vm->drillBills();
    ASSERT_EQ(bills->count(), 200);
    EXPECT_EQ(bills->rowAt<CategoryDrillBill>(0).recordId, ids.last()); // newest first
    EXPECT_EQ(vm->drill().count, 200);

    // The recorders are connected after the first load, so they hold only what the later writes
    // cause.
    QStringList changed, inserted, removed;
    int resets = 0, drillChanges = 0;
    const auto span = [](int first, int last) { return QStringLiteral("%1-%2").arg(first).arg(last); };
    QObject::connect(bills, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& a, const QModelIndex& b) { changed << span(a.row(), b.row()); });
    QObject::connect(bills, &QAbstractItemModel::rowsInserted,
                     [&](const QModelIndex&, int first, int last) { inserted << span(first, last); });
    QObject::connect(bills, &QAbstractItemModel::rowsRemoved,
                     [&](const QModelIndex&, int first, int last) { removed << span(first, last); });
    QObject::connect(bills, &QAbstractItemModel::modelReset, [&] { ++resets; });
    QObject::connect(vm.get(), &CategoryStatsNotifier::drillChanged, [&] { ++drillChanges; });

    // With the newest first, index i is shown at row 199 − i, so this bill is at row 142.
    const QString edited = ids[57]; // shown at 199 - 57
    buildLedger(database, [&](LedgerBuilder& l) {
        l.connection().execute(QStringLiteral("UPDATE record SET remark = '改过' WHERE record_id = ?1"), {edited});
    });
    // Idle alone could be true before the write has been noticed, so the wait also looks for the
    // new title in its row.
    ASSERT_TRUE(waitUntil(
        [&] { return container.isIdle() && bills->rowAt<CategoryDrillBill>(142).title == QStringLiteral("改过"); }));
    EXPECT_EQ(changed, QStringList{"142-142"});
    EXPECT_TRUE(inserted.isEmpty());
    EXPECT_TRUE(removed.isEmpty());
    EXPECT_EQ(resets, 0);
    // A changed remark alters neither the count nor the total, so the drill-down's own texts must
    // not be announced.
    EXPECT_EQ(drillChanges, 0);

    changed.clear();
    QString added;
    buildLedger(database, [&](LedgerBuilder& l) {
        // Both later and larger than every seeded bill, so it belongs at row 0 by date and by
        // amount alike.
        added = l.expense(cash, 5000, localMs(2025, 3, 2, 20), {.categoryId = parent});
        return 0;
    });
    ASSERT_TRUE(waitUntil([&] { return container.isIdle() && bills->count() == 201; }));
    EXPECT_EQ(bills->rowAt<CategoryDrillBill>(0).recordId, added);
    EXPECT_EQ(inserted, QStringList{"0-0"});
    EXPECT_TRUE(changed.isEmpty());
    EXPECT_TRUE(removed.isEmpty());
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(vm->drill().count, 201);

    // The new order is checked at once, without waiting: sorting has to work on the bills already
    // held.
    vm->setDrillByAmount(true);
    EXPECT_TRUE(vm->drillByAmount());
    ASSERT_EQ(bills->count(), 201);
    for (int i = 1; i < bills->count(); ++i)
        ASSERT_GE(bills->rowAt<CategoryDrillBill>(i - 1).amount, bills->rowAt<CategoryDrillBill>(i).amount) << i;
    EXPECT_EQ(bills->rowAt<CategoryDrillBill>(0).recordId, added);
    // The largest seeded amount: i = 27 gives 999 % 200 = 199, so 100 + 199 = 299.
    EXPECT_EQ(bills->rowAt<CategoryDrillBill>(1).amountText, QStringLiteral("¥2.99"));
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
    // Without uncategorised bills the title is the short one; the longer title in the drill-down
    // test appears when such a bill exists.
    EXPECT_EQ(vm->drilldown(-1).title, "未分类");
    EXPECT_TRUE(vm->uncategorized().label.isEmpty());
    // February has no bills, so there is nothing to divide by: the text is a dash and the tone
    // neutral.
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
    // Three equal thirds of 10000 round down to 3333 each, and the last slice takes what is left,
    // 10000 − 6666 = 3334, so the ring has no gap.
    EXPECT_EQ(slices[0].basisPoints, 3333);
    EXPECT_EQ(slices[1].basisPoints, 3333);
    EXPECT_EQ(slices[2].basisPoints, 3334);
    // March has 3000 and February 2000: 1000 / 2000 is a rise of half, and a rise has tone 1.
    EXPECT_EQ(vm->summary().changeText, "+50.0%");
    EXPECT_EQ(vm->summary().changeTone, 1);

    vm->setDimension(StatDimension::income); // no income: no rows, no slices
    EXPECT_TRUE(
        waitUntil([&] { return vm->hasResult() && vm->rows()->count() == 0 && vm->slices().isEmpty(); }, 15000));
}

TEST(TrendGeometryTest, PicksTheNearestBucket)
{
    // At width 348 the buckets lie at 32, 132, 232 and 332. So 181 is nearer the second and 183
    // the third, and positions outside are held to the first or last. With a width of 48 or less
    // no plot is left, and the answer is -1, as it is with no buckets.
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
    // A single bucket sits in the middle of the plot: 32 + 300 / 2.
    EXPECT_DOUBLE_EQ(TrendGeometry::xOf(0, 1, 348), 182);
    EXPECT_DOUBLE_EQ(TrendGeometry::xOf(3, 4, 348), 332);
}

} // namespace
} // namespace zm::test
