// The categories page's view model over a real database file: the two
// tabs, folding, the optimistic order per scope with its counter, the
// editor's resolved look, hiding, and the deletion's three outcomes.
#include "data/catalog/catalog_service.h"
#include "data/db/connection.h"
#include "data/db/database.h"
#include "domain/budget/budget_rules.h"
#include "features/categories/categories_notifier.h"
#include "features/framework/provider_container.h"
#include "features/framework/screen_inputs.h"
#include "support/ledger_builder.h"
#include "support/test_support.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::categories;
namespace {

// The database, the container and the view model are declared in this order so that they are
// destroyed the other way round, with the view model gone before the container it uses.
class CategoriesNotifierTest : public ::testing::Test {
protected:
    CategoriesNotifierTest()
    {
        fw::ScreenInputs::injectDatabase(&container, database);
        // Book 2 with only 餐饮 (早餐, 午餐) and 购物 as expense categories and
        // no income category; it is the current book.
        ids = buildLedger(database, [](LedgerBuilder& b) {
            Ids out;
            out.book = b.book(QStringLiteral("测试"));
            b.makeCurrent(out.book);
            // A new book comes with categories of its own. They are removed before the test's
            // categories are added, so names, order and counts below depend only on these four.
            b.connection().execute(QStringLiteral("DELETE FROM record_category WHERE account_book_id = ?1"),
                                   {out.book});
            out.food = b.category(out.book, QStringLiteral("餐饮"));
            // The sub-categories need the parent's id, so the parent is created first.
            out.breakfast = b.category(out.book, QStringLiteral("早餐"), catalog::CategoryType::expense, out.food);
            out.lunch = b.category(out.book, QStringLiteral("午餐"), catalog::CategoryType::expense, out.food);
            out.shopping = b.category(out.book, QStringLiteral("购物"));
            out.cash = b.account(QStringLiteral("现金"), 50000);
            return out;
        });
        // The view model gets the container only after the ledger is complete and the book is
        // current, so its first load already shows the test's book.
        vm.setContainer(&container);
        // Not loading is not enough on its own, as it could also hold before the load has begun.
        // The blocks must have arrived too.
        waitUntil([&] { return !vm.loading() && !vm.expenseBlocks().isEmpty(); });
    }
    ~CategoriesNotifierTest() override
    {
        // The container comes to rest before the database closes, so no provider is still reading
        // from it.
        waitUntil([&] { return container.isIdle(); });
        await(database->close());
    }

    QStringList topNames() const
    {
        QStringList out;
        for (const CategoryBlock& b : vm.expenseBlocks())
            out << b.top.name;
        return out;
    }
    // Looks the block up afresh on each call and returns a copy, so a test sees the state of that
    // moment. An unknown id gives no value.
    std::optional<CategoryBlock> block(qint64 id) const
    {
        for (const CategoryBlock& b : vm.expenseBlocks()) {
            if (b.top.id == id)
                return b;
        }
        return std::nullopt;
    }
    void settle()
    {
        waitUntil([&] { return !vm.busy() && container.isIdle(); });
    }
    // The query has to return a row and name its result n. A value that is null or not an integer
    // gives -1, which no count can equal.
    qint64 count(const QString& sql)
    {
        return await(
            database->read([sql](db::Connection& c) { return c.select(sql, {}).front().intValue(u"n").value_or(-1); }));
    }

    struct Ids {
        qint64 book, food, breakfast, lunch, shopping, cash;
    };
    TempDir dir;
    std::shared_ptr<db::AppDatabase> database = db::openDatabaseFile(dir.file(QStringLiteral("cats.sqlite")));
    fw::ProviderContainer container;
    Ids ids{};
    CategoriesNotifier vm;
};

TEST_F(CategoriesNotifierTest, TheTabsShowTheBooksTreeAndAParentWithoutChildrenHasNoChevron)
{
    EXPECT_EQ(vm.bookId(), ids.book);
    EXPECT_EQ(topNames(), (QStringList{QStringLiteral("餐饮"), QStringLiteral("购物")}));
    EXPECT_TRUE(vm.incomeBlocks().isEmpty());
    ASSERT_TRUE(block(ids.food).has_value());
    EXPECT_TRUE(block(ids.food)->top.hasChildren);
    EXPECT_EQ(block(ids.food)->subs.size(), 2);
    // A sub-category's avatar name carries its parent's name in front.
    EXPECT_EQ(block(ids.food)->subs.front().avatarName, QStringLiteral("餐饮 · 早餐"));
    EXPECT_FALSE(block(ids.shopping)->top.hasChildren);
    // The scope names the list a drag belongs to: book and type for the top level, and sub- with
    // the parent's id for the children, as the drag test uses it.
    EXPECT_EQ(vm.expenseScope(), QStringLiteral("top-%1-0").arg(ids.book));
}

TEST_F(CategoriesNotifierTest, AddingASubCategoryToAFoldedParentUnfoldsIt)
{
    // Parents start unfolded, so one toggle folds this one.
    vm.toggleExpanded(int(ids.food));
    EXPECT_FALSE(block(ids.food)->top.expanded);
    // Type 0 is expense, and the empty icon and colour leave the look to be resolved from the
    // name.
    vm.addCategory(0, int(ids.food), QStringLiteral("晚餐"), QString(), QString());
    settle();
    // The new child arrives with the reloaded list, which may come after the command itself has
    // ended.
    ASSERT_TRUE(waitUntil([&] { return block(ids.food)->subs.size() == 3; }));
    EXPECT_TRUE(block(ids.food)->top.expanded);
}

TEST_F(CategoriesNotifierTest, ADropShowsAtOnceARefusedOneComesBackAndEveryDragIsANewCommand)
{
    // The journal may already hold rows from the setup, so the test counts from here.
    const qint64 journalBefore = count(QStringLiteral("SELECT count(*) AS n FROM zm_write_command"));
    vm.moveCategory(vm.expenseScope(), 1, 0);
    // The new order is read before the event loop runs, so it can only come from the view model
    // itself. After settling it must still hold, now with the stored order behind it.
    EXPECT_EQ(topNames(), (QStringList{QStringLiteral("购物"), QStringLiteral("餐饮")}));
    settle();
    EXPECT_EQ(topNames(), (QStringList{QStringLiteral("购物"), QStringLiteral("餐饮")}));
    vm.moveCategory(vm.expenseScope(), 1, 0);
    settle();
    EXPECT_EQ(topNames(), (QStringList{QStringLiteral("餐饮"), QStringLiteral("购物")}));
    // Back and forth: two commands, although the second payload's ids
    // equal the original order.
    EXPECT_TRUE(waitUntil(
        [&] { return count(QStringLiteral("SELECT count(*) AS n FROM zm_write_command")) == journalBefore + 2; }));
    EXPECT_EQ(vm.reorderCounter(), 2);

    // A refused write (the table refuses sort changes once) restores the
    // provider's order and says why.
    await(database->write([](db::Connection& c) {
        // The trigger aborts an UPDATE that sets sort, so the refusal comes from the database
        // during the write and not from a check made beforehand.
        c.execute(QStringLiteral("CREATE TRIGGER refuse_sort BEFORE UPDATE OF sort ON record_category "
                                 "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        return 0;
    }));
    // The spy starts after the two successful drags, so the one message awaited below belongs to
    // the refused one.
    QSignalSpy messages(&vm, &CategoriesNotifier::message);
    vm.moveCategory(QStringLiteral("sub-%1").arg(ids.food), 0, 1);
    // The children show 午餐 first at once. The refusal then brings 早餐 back to the front, along with
    // a message that is not empty.
    EXPECT_EQ(block(ids.food)->subs.front().name, QStringLiteral("午餐"));
    ASSERT_TRUE(waitUntil([&] { return messages.count() == 1; }));
    EXPECT_EQ(block(ids.food)->subs.front().name, QStringLiteral("早餐"));
    EXPECT_FALSE(messages.front().front().toString().isEmpty());
}

TEST_F(CategoriesNotifierTest, TheEditorStoresTheLookItsNameResolvedTo)
{
    // Icon and colour are passed empty, so the look follows from the name alone. This is what the
    // editor previews, and the stored row is compared with it.
    const CategoryLook look = vm.editorLook(QString(), QString(), QStringLiteral("咖啡"), QString(), 0);
    EXPECT_FALSE(look.icon.isEmpty());
    EXPECT_TRUE(look.colorHex.startsWith(QLatin1Char('#')));
    // A parent of -1 stands for the top level.
    vm.addCategory(0, -1, QStringLiteral("咖啡"), QString(), QString());
    settle();
    const auto stored = await(database->read([](db::Connection& c) {
        const db::ResultRow r =
            c.select(QStringLiteral("SELECT icon, color_fill FROM record_category WHERE name = '咖啡'"), {}).front();
        return std::pair{r.textValue(u"icon").value_or(QString()), r.textValue(u"color_fill").value_or(QString())};
    }));
    // The row must hold the resolved values and not the empty strings that were passed in.
    EXPECT_EQ(stored.first, look.icon);
    EXPECT_EQ(stored.second, look.colorHex);
    // A sub-category's name is matched with its parent's.
    EXPECT_EQ(resolveEditorLook(QString(), QString(), QString(), QStringLiteral("餐饮"), 0).icon,
              resolveEditorLook(QString(), QString(), QStringLiteral("餐饮"), QString(), 0).icon);
}

TEST_F(CategoriesNotifierTest, HidingAParentLeavesItsSubCategoriesUnhidden)
{
    vm.toggleHidden(int(ids.food));
    settle();
    // Once the parent shows as hidden the reload has arrived, so the children's flags below are
    // not leftovers from before the change.
    ASSERT_TRUE(waitUntil([&] { return block(ids.food)->top.hidden; }));
    EXPECT_FALSE(block(ids.food)->subs[0].hidden);
    EXPECT_FALSE(block(ids.food)->subs[1].hidden);
}

TEST_F(CategoriesNotifierTest, ADeletionAsksPlainlyOffersTargetsOrSaysThereIsNone)
{
    // Each outcome has its own signal: a plain question, a dialog with targets, or just a message.
    QSignalSpy confirm(&vm, &CategoriesNotifier::confirmDelete);
    QSignalSpy migration(&vm, &CategoriesNotifier::migrationNeeded);
    QSignalSpy messages(&vm, &CategoriesNotifier::message);

    // Nothing refers to 购物: a plain question, and the deletion goes.
    vm.requestDelete(int(ids.shopping));
    // Asking deletes nothing by itself: 购物 is still there afterwards and serves as the target
    // below.
    ASSERT_TRUE(waitUntil([&] { return confirm.count() == 1; }));
    EXPECT_EQ(confirm.front()[1].toString(), QStringLiteral("确定删除分类“购物”及其所有子分类吗？"));

    // 餐饮 with three records (one in 早餐): the dialog counts them, and the
    // targets are outside 餐饮, hidden 购物 included.
    buildLedger(database, [this](LedgerBuilder& b) {
        // Two records on the parent and one on its child give the 3 in the dialog, so the count
        // covers the whole subtree.
        for (qint64 cat : {ids.food, ids.food, ids.breakfast})
            b.expense(ids.cash, 1000, b.now(), {.bookId = ids.book, .categoryId = cat});
    });
    vm.toggleHidden(int(ids.shopping));
    settle();
    vm.requestDelete(int(ids.food));
    ASSERT_TRUE(waitUntil([&] { return migration.count() == 1; }));
    DeleteMigration dialog = migration.front().front().value<DeleteMigration>();
    EXPECT_EQ(dialog.firstLine, QStringLiteral("“餐饮”下有 3 笔历史账单。"));
    // 早餐 and 午餐 would be deleted with their parent and cannot receive its records, which leaves 购物
    // alone.
    ASSERT_EQ(dialog.targets.size(), 1);
    EXPECT_EQ(dialog.firstTarget, ids.shopping);

    // The caller passes the chosen target back. The three records, the child's included, end up on
    // 购物, and the parent disappears with both children.
    vm.deleteCategory(int(ids.food), dialog.firstTarget);
    settle();
    EXPECT_EQ(messages.last().front().toString(), QStringLiteral("分类“餐饮”已删除"));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) AS n FROM record WHERE record_cat_id = %1").arg(ids.shopping)), 3);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) AS n FROM record_category WHERE account_book_id = %1 AND name IN "
                                   "('餐饮','早餐','午餐')")
                        .arg(ids.book)),
              0);

    // 购物 is now referenced and the only expense category: no target.
    vm.requestDelete(int(ids.shopping));
    // No dialog is expected here, so the test waits for the request to end and then reads the last
    // message. The category has to remain in the table.
    ASSERT_TRUE(waitUntil([&] { return !vm.busy(); }));
    EXPECT_EQ(messages.last().front().toString(),
              QStringLiteral("分类下有关联数据，且没有可供迁移的其他同类型分类，请先创建替代分类后再删除。"));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) AS n FROM record_category WHERE id = %1").arg(ids.shopping)), 1);
}

TEST_F(CategoriesNotifierTest, ABudgetAloneGivesTheOtherWording)
{
    // The budget is the only thing that refers to 餐饮, with no record on it or its children.
    buildLedger(database, [this](LedgerBuilder& b) {
        b.categoryBudget(ids.book, QStringLiteral("2025-1"), ids.food, budget::BudgetType::expenseCategory, 50000);
    });
    QSignalSpy migration(&vm, &CategoriesNotifier::migrationNeeded);
    // A budget is enough to require a target, but with no records to count the first line names
    // the kinds of references and gives no number.
    vm.requestDelete(int(ids.food));
    ASSERT_TRUE(waitUntil([&] { return migration.count() == 1; }));
    EXPECT_EQ(migration.front().front().value<DeleteMigration>().firstLine,
              QStringLiteral("“餐饮”下有关联预算、计划、模板或备注。"));
}

} // namespace
} // namespace zm::test
