// The category transfer page's view model over a real database file: the
// route values, the books resolved on every change, the overview counts,
// the copy tab's choices and refusal, and the migration tab's resolution,
// coupled switches, confirmation and result.
#include "data/db/connection.h"
#include "data/db/database.h"
#include "features/category_transfer/category_transfer_notifier.h"
#include "features/framework/provider_container.h"
#include "features/framework/screen_inputs.h"
#include "support/ledger_builder.h"
#include "support/test_support.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::category_transfer;
namespace {

TEST(CategoryTransferRouteTest, TheTabIsClampedAndOnlyDecimalIntegersCount)
{
    const std::pair<const char*, int> tabs[] = {{"7", 2}, {"-1", 0}, {"", 0}, {"abc", 0}, {"1", 1}, {"2x", 0}};
    for (const auto& [text, tab] : tabs)
        EXPECT_EQ(clampTransferTab(routeInteger(QString::fromUtf8(text))), tab) << text;
    EXPECT_EQ(routeInteger(QStringLiteral("12")), 12);
    EXPECT_EQ(routeInteger(QStringLiteral("1.5")), std::nullopt);
}

TEST(CategoryTransferRouteTest, TheConfirmationNamesChildrenAndDeletion)
{
    const catalog::CategoryRef food{1, QStringLiteral("餐饮"), 0, -1, false};
    const catalog::CategoryRef breakfast{2, QStringLiteral("早餐"), 0, 1, false};
    const catalog::CategoryRef shopping{3, QStringLiteral("购物"), 0, -1, false};
    EXPECT_EQ(
        migrationConfirmMessage(food, shopping, true, true),
        QStringLiteral("将「餐饮」（含其二级子分类）下的账单、预算、周期记账、模板、分期及常用备注全部迁移至「购物」，"
                       "并在迁移后删除源分类。"));
    EXPECT_EQ(migrationConfirmMessage(breakfast, shopping, true, false),
              QStringLiteral("将「早餐」下的账单、预算、周期记账、模板、分期及常用备注全部迁移至「购物」。"));
}

class CategoryTransferNotifierTest : public ::testing::Test {
protected:
    CategoryTransferNotifierTest() { fw::ScreenInputs::injectDatabase(&container, database); }
    ~CategoryTransferNotifierTest() override
    {
        waitUntil([&] { return container.isIdle(); });
        await(database->close());
    }

    void start(const QString& bookId = {}, const QString& tab = {})
    {
        vm.setContainer(&container);
        vm.openWith(bookId, tab);
        waitUntil([&] { return !vm.booksLoading() && !vm.migrate().loading && !vm.json().overviewLoading; });
    }
    void settle()
    {
        waitUntil([&] { return !vm.busy() && container.isIdle(); });
    }
    QStringList labels(const QList<ui::OptionValue>& options) const
    {
        QStringList out;
        for (const ui::OptionValue& o : options)
            out << o.label;
        return out;
    }

    TempDir dir;
    std::shared_ptr<db::AppDatabase> database = db::openDatabaseFile(dir.file(QStringLiteral("transfer.sqlite")));
    fw::ProviderContainer container;
    CategoryTransferNotifier vm;
};

TEST_F(CategoryTransferNotifierTest, ADeletedBookFallsBackToTheCurrentOneAndOneBookShowsItsText)
{
    start(QStringLiteral("42"), QStringLiteral("7"));
    EXPECT_EQ(vm.tab(), 2);
    EXPECT_EQ(vm.json().bookId, 1);
    EXPECT_EQ(vm.migrate().bookId, 1);
    EXPECT_EQ(vm.copy().sourceId, 1);
    EXPECT_TRUE(vm.copy().oneBook);
    EXPECT_EQ(vm.json().overviewTitle, QStringLiteral("「日常账本」分类概览"));
}

TEST_F(CategoryTransferNotifierTest, NoBooksLeavesTheListEmpty)
{
    await(database->write([](db::Connection& c) {
        c.execute(QStringLiteral("DELETE FROM account_book"));
        return 0;
    }));
    vm.setContainer(&container);
    ASSERT_TRUE(waitUntil([&] { return !vm.booksLoading(); }));
    EXPECT_TRUE(vm.books().isEmpty());
}

TEST_F(CategoryTransferNotifierTest, TheOverviewCountsFollowTheHiddenSwitch)
{
    const qint64 book = buildLedger(database, [](LedgerBuilder& b) {
        const qint64 id = b.book(QStringLiteral("空"));
        b.connection().execute(QStringLiteral("DELETE FROM record_category WHERE account_book_id = ?1"), {id});
        const qint64 food = b.category(id, QStringLiteral("餐饮"));
        b.category(id, QStringLiteral("早餐"), catalog::CategoryType::expense, food);
        b.category(id, QStringLiteral("工资"), catalog::CategoryType::income);
        runCommandIn(b.connection(), b.now(), QStringLiteral("hide"),
                     catalog::CatalogService::setCategoryHiddenCommand(food, true));
        return id;
    });
    start(QString::number(book));
    EXPECT_EQ(vm.json().expenseLine, QStringLiteral("支出分类：一级 1 个 · 二级 1 个"));
    EXPECT_EQ(vm.json().incomeLine, QStringLiteral("收入分类：一级 1 个 · 二级 0 个"));
    vm.setExportIncludeHidden(false);
    // The hidden parent goes, its sub-category still counts as one.
    EXPECT_EQ(vm.json().expenseLine, QStringLiteral("支出分类：一级 0 个 · 二级 1 个"));
}

TEST_F(CategoryTransferNotifierTest, TheCopyTargetMovesAwayFromTheSourceAndAnEmptySelectionIsRefused)
{
    const qint64 second = buildLedger(database, [](LedgerBuilder& b) {
        const qint64 id = b.book(QStringLiteral("旅行"));
        b.book(QStringLiteral("出差"));
        return id;
    });
    start();
    EXPECT_FALSE(vm.copy().oneBook);
    EXPECT_EQ(vm.copy().targetId, second);
    vm.setCopyTarget(int(second));
    vm.setCopySelectedOnly(true);
    ASSERT_TRUE(waitUntil([&] { return !vm.copy().options.isEmpty(); }));
    vm.toggleCopyCategory(vm.copy().options.front().id);
    EXPECT_TRUE(vm.copy().options.front().checked);

    vm.setCopySource(int(second));
    ASSERT_TRUE(waitUntil([&] { return !vm.copy().optionsLoading; }));
    EXPECT_EQ(vm.copy().sourceId, second);
    EXPECT_EQ(vm.copy().targetId, 1);
    for (const CopyOption& o : vm.copy().options)
        EXPECT_FALSE(o.checked);

    QSignalSpy messages(&vm, &CategoryTransferNotifier::message);
    vm.submitCopy();
    EXPECT_FALSE(vm.busy());
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.front().front().toString(), QStringLiteral("请至少勾选一个要复制的分类"));
    EXPECT_EQ(vm.statusMessage(), QString());

    // All categories into book 1, which has them already: every node is skipped.
    vm.setCopySelectedOnly(false);
    vm.submitCopy();
    settle();
    EXPECT_TRUE(vm.statusMessage().startsWith(QStringLiteral("复制完成：新增一级 0 个、二级 0 个，跳过同名 ")))
        << vm.statusMessage().toStdString();
}

TEST_F(CategoryTransferNotifierTest, TheMigrationTabResolvesCouplesAndReports)
{
    struct Ids {
        qint64 book, food, breakfast, shopping, salary, cash;
    };
    const Ids ids = buildLedger(database, [](LedgerBuilder& b) {
        Ids out;
        out.book = b.book(QStringLiteral("迁移"));
        b.connection().execute(QStringLiteral("DELETE FROM record_category WHERE account_book_id = ?1"), {out.book});
        out.food = b.category(out.book, QStringLiteral("餐饮"));
        out.breakfast = b.category(out.book, QStringLiteral("早餐"), catalog::CategoryType::expense, out.food);
        out.shopping = b.category(out.book, QStringLiteral("购物"));
        out.salary = b.category(out.book, QStringLiteral("工资"), catalog::CategoryType::income);
        runCommandIn(b.connection(), b.now(), QStringLiteral("hide"),
                     catalog::CatalogService::setCategoryHiddenCommand(out.shopping, true));
        out.cash = b.account(QStringLiteral("现金"), 50000);
        for (qint64 cat : {out.food, out.food, out.breakfast})
            b.expense(out.cash, 1000, b.now(), {.bookId = out.book, .categoryId = cat});
        return out;
    });
    start(QString::number(ids.book), QStringLiteral("2"));
    MigrateTabState m = vm.migrate();
    EXPECT_FALSE(m.notEnough);
    EXPECT_EQ(labels(m.sources),
              (QStringList{QStringLiteral("餐饮"), QStringLiteral("餐饮 · 早餐"), QStringLiteral("购物（已隐藏）")}));
    EXPECT_EQ(m.sourceId, ids.food);
    EXPECT_EQ(labels(m.targets), QStringList{QStringLiteral("购物（已隐藏）")});
    EXPECT_TRUE(m.sourceTopLevel);

    // The coupling both ways for a top-level source with children.
    vm.setMigrateDeleteSource(true);
    EXPECT_TRUE(vm.migrate().includeChildren);
    vm.setMigrateIncludeChildren(false);
    EXPECT_FALSE(vm.migrate().deleteSource);
    EXPECT_EQ(labels(vm.migrate().targets),
              (QStringList{QStringLiteral("餐饮 · 早餐"), QStringLiteral("购物（已隐藏）")}));
    vm.setMigrateIncludeChildren(true);

    // A sub-category source has no children switch.
    vm.setMigrateSource(int(ids.breakfast));
    EXPECT_FALSE(vm.migrate().sourceTopLevel);
    vm.setMigrateSource(int(ids.food));

    // The income type has one category: the notice.
    vm.setMigrateType(1);
    EXPECT_TRUE(vm.migrate().notEnough);
    EXPECT_FALSE(vm.migrate().canSubmit);
    vm.setMigrateType(0);

    vm.setMigrateDeleteSource(true);
    EXPECT_EQ(
        vm.migrate().confirmMessage,
        QStringLiteral("将「餐饮」（含其二级子分类）下的账单、预算、周期记账、模板、分期及常用备注全部迁移至「购物」，"
                       "并在迁移后删除源分类。"));
    vm.submitMigration();
    settle();
    EXPECT_EQ(vm.statusMessage(),
              QStringLiteral("迁移完成：账单 3 笔、预算 0 项、周期 0 条、模板 0 个、分期 0 笔、备注 0 条"));
    // The source falls back to the first category of the type.
    ASSERT_TRUE(waitUntil([&] { return vm.migrate().sources.size() == 1; }));
    EXPECT_EQ(vm.migrate().sourceId, ids.shopping);
    EXPECT_TRUE(vm.migrate().notEnough);
}

} // namespace
} // namespace zm::test
