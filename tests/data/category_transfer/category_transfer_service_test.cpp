// Category copy between books, pack import and export, and the migration of
// a category's bills, budgets, rules, templates, plans and remarks.
#include "data/db/database.h"
#include "data/db/tables/budget_table.h"
#include "data/db/tables/record_category_table.h"
#include "data/ledger/ledger_fixture.h"
#include "data/category_transfer/category_transfer_service.h"

namespace zm::test {
using namespace zm::catalog;
using namespace zm::category_transfer;
namespace {

// Runs the transfer commands directly on the fixture's connection with runCommandIn, without a
// writer or an await. Rows are prepared through the table classes, so a test can store what it
// needs, such as a name with outer spaces. The JSON text a command returns is read back into its
// result struct before it is compared.
class CategoryTransferTest : public LedgerFixture {
protected:
    // A parent of -1 marks a top category; any other value is the id of the top it belongs to.
    qint64 category(const QString& name, qint64 book, qint64 parent = -1, qint64 sort = 0, bool hidden = false,
                    qint64 type = 0)
    {
        return conn.insert(db::RecordCategoriesTable(),
                           db::RecordCategoriesCompanion{.name = name,
                                                         .icon = QStringLiteral("i"),
                                                         .type = type,
                                                         .sort = sort,
                                                         .parentCatId = parent,
                                                         .accountBookId = book,
                                                         .isHide = hidden});
    }
    // Sorted by id, which is the order of insertion here, so the tests can address rows by index
    // and find the newest one at the back.
    std::vector<db::RecordCategory> categoriesOf(qint64 book)
    {
        return conn.selectRows(db::RecordCategoriesTable(), QStringLiteral("WHERE account_book_id = ?1 ORDER BY id"),
                               {book});
    }
    // Amounts are in minor units. Type 1 is used for the budget of a category; the total budget is
    // written as type 0 with category -1.
    qint64 budget(qint64 categoryId, qint64 amount, qint64 type = 1, qint64 book = 1)
    {
        const qint64 id = ++budgetSeq;
        conn.insert(db::BudgetsTable(),
                    db::BudgetsCompanion{.id = id,
                                         .budgetType = type,
                                         .recordCatId = categoryId,
                                         .amountMinor = BigInt(amount),
                                         .bookId = book,
                                         .section = QStringLiteral("2026-01"),
                                         .createDate = kNow});
        return id;
    }
    // An empty result means the row is gone, which keeps a deleted budget apart from one with
    // amount 0.
    std::optional<qint64> budgetAmount(qint64 id)
    {
        const auto rows = conn.selectRows(db::BudgetsTable(), QStringLiteral("WHERE id = ?1"), {id});
        if (rows.empty())
            return std::nullopt;
        return qint64(rows.front().amountMinor);
    }
    // Without a command id each call gets the next one, m1, m2 and so on, and so really runs. A
    // test that wants a replay passes the same id twice.
    CategoryMigrationResult migrate(qint64 source, qint64 target, bool includeChildren, bool deleteSource,
                                    const QString& commandId = QString())
    {
        const QString id = commandId.isEmpty() ? QStringLiteral("m%1").arg(++commandSeq) : commandId;
        return CategoryMigrationResult::fromJson(mapResultOf(runCommandIn(
            conn, kNow, id,
            CategoryTransferService::migrateCategoryBillsCommand(source, target, includeChildren, deleteSource))));
    }
    // GoogleTest builds a new fixture object for each test, so budget ids start at 1 again every
    // time.
    qint64 budgetSeq = 0;
};

TEST_F(CategoryTransferTest, CopyingSkipsWhatTheTargetHasAndAddsOnlyMissingSubsAfterItsOwn)
{
    const qint64 a = addBook();
    const qint64 b = addBook();
    const qint64 food = category(QStringLiteral("餐饮"), a, -1, 0);
    category(QStringLiteral("早餐"), a, food, 0);
    category(QStringLiteral("午餐"), a, food, 1);
    // The top is hidden while its sub is not, so the copy has to leave out the sub on account of
    // its parent.
    const qint64 secret = category(QStringLiteral("私房"), a, -1, 1, true);
    category(QStringLiteral("私下"), a, secret, 0);

    const CategoryMergeResult first = CategoryMergeResult::fromJson(mapResultOf(
        runCommandIn(conn, kNow, QStringLiteral("c1"),
                     CategoryTransferService::copyCategoriesBetweenBooksCommand(a, b, std::nullopt, false))));
    // The counts are added tops, added subs and skipped duplicates: 餐饮 with its two subs arrives,
    // and 私房 stays behind together with 私下. Categories left out for being hidden are not counted
    // as skipped.
    EXPECT_EQ(first, (CategoryMergeResult{1, 2, 0}));
    EXPECT_EQ(categoriesOf(b).size(), 3u);
    // A replay inserts nothing; another selection under the same id conflicts.
    EXPECT_EQ(CategoryMergeResult::fromJson(mapResultOf(
                  runCommandIn(conn, kNow, QStringLiteral("c1"),
                               CategoryTransferService::copyCategoriesBetweenBooksCommand(a, b, std::nullopt, false)))),
              first);
    EXPECT_EQ(categoriesOf(b).size(), 3u);
    // Choosing food alone would pick the same categories as no selection does here, yet the
    // selection is part of the payload, so the id conflicts.
    EXPECT_FAILURE(CategoryMergeResult::fromJson(mapResultOf(runCommandIn(
                       conn, kNow, QStringLiteral("c1"),
                       CategoryTransferService::copyCategoriesBetweenBooksCommand(a, b, QSet<qint64>{food}, false)))),
                   conflict, "同一提交标识的内容发生变化");

    // Everything again: one skip per top and per sub.
    EXPECT_EQ(CategoryMergeResult::fromJson(mapResultOf(
                  runCommandIn(conn, kNow, QStringLiteral("c2"),
                               CategoryTransferService::copyCategoriesBetweenBooksCommand(a, b, std::nullopt, false)))),
              (CategoryMergeResult{0, 0, 3}));

    // With hidden ones: the hidden top arrives hidden.
    EXPECT_EQ(CategoryMergeResult::fromJson(mapResultOf(
                  runCommandIn(conn, kNow, QStringLiteral("c3"),
                               CategoryTransferService::copyCategoriesBetweenBooksCommand(a, b, std::nullopt, true)))),
              (CategoryMergeResult{1, 1, 3}));
    const auto inB = categoriesOf(b);
    const auto hiddenTop =
        std::find_if(inB.begin(), inB.end(), [](const auto& c) { return c.name == QStringLiteral("私房"); });
    ASSERT_NE(hiddenTop, inB.end());
    EXPECT_TRUE(hiddenTop->isHide);

    // A top the target has (hidden, other sort and icon) stays as it is; new
    // subs go after its own.
    const qint64 c = addBook();
    // The outer spaces show that names are matched after trimming: " 餐饮 " is taken as the 餐饮 of
    // the source book.
    const qint64 theirs = category(QStringLiteral(" 餐饮 "), c, -1, 7, true);
    category(QStringLiteral("夜宵"), c, theirs, 4);
    EXPECT_EQ(CategoryMergeResult::fromJson(mapResultOf(runCommandIn(
                  conn, kNow, QStringLiteral("c4"),
                  CategoryTransferService::copyCategoriesBetweenBooksCommand(a, c, QSet<qint64>{food}, false)))),
              (CategoryMergeResult{0, 2, 1}));
    // In id order these are the existing top, its 夜宵, and the two copied subs. 夜宵 has sort 4, so
    // the new ones get 5 and 6. The matched top is the one skip in the counts above, and its name,
    // sort and hidden flag are left alone.
    const auto inC = categoriesOf(c);
    ASSERT_EQ(inC.size(), 4u);
    EXPECT_EQ(inC[0].name, QStringLiteral(" 餐饮 "));
    EXPECT_EQ(inC[0].sort, 7);
    EXPECT_TRUE(inC[0].isHide);
    EXPECT_EQ(inC[2].sort, 5);
    EXPECT_EQ(inC[3].sort, 6);
    EXPECT_EQ(inC[3].parentCatId, theirs);

    // The three refusals have messages of their own: the same book on both sides, a missing source
    // and a missing target. No book has the id 99.
    EXPECT_FAILURE(CategoryMergeResult::fromJson(mapResultOf(runCommandIn(
                       conn, kNow, QStringLiteral("c5"),
                       CategoryTransferService::copyCategoriesBetweenBooksCommand(a, a, std::nullopt, false)))),
                   validation, "源账本与目标账本不能相同");
    EXPECT_FAILURE(CategoryMergeResult::fromJson(mapResultOf(runCommandIn(
                       conn, kNow, QStringLiteral("c6"),
                       CategoryTransferService::copyCategoriesBetweenBooksCommand(99, a, std::nullopt, false)))),
                   validation, "源账本不存在");
    EXPECT_FAILURE(CategoryMergeResult::fromJson(mapResultOf(runCommandIn(
                       conn, kNow, QStringLiteral("c7"),
                       CategoryTransferService::copyCategoriesBetweenBooksCommand(a, 99, std::nullopt, false)))),
                   validation, "目标账本不存在");
}

TEST_F(CategoryTransferTest, ImportedPacksMergeAndAnEmptyExportCannotBeImported)
{
    const qint64 book = addBook();
    // The flat form is a bare array in which a sub points to its top by number. A carries no id of
    // its own, and the 1 in B's entry still resolves to it.
    const CategoryPack flat =
        CategoryPack::decodeUtf8Bytes(QByteArray(R"([{"name":"A","type":0},{"name":"B","type":0,"parent_cat_id":1}])"));
    // A bare array has no place for a book name, so the pack falls back to this default.
    EXPECT_EQ(flat.bookName(), QStringLiteral("导入分类"));
    EXPECT_EQ(CategoryMergeResult::fromJson(mapResultOf(runCommandIn(
                  conn, kNow, QStringLiteral("i1"), CategoryTransferService::importCategoryPackCommand(book, flat)))),
              (CategoryMergeResult{1, 1, 0}));
    const auto rows = categoriesOf(book);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, QStringLiteral("A"));
    EXPECT_EQ(rows[1].name, QStringLiteral("B"));
    EXPECT_EQ(rows[1].parentCatId, rows[0].id);

    // The object form, with the same top listed twice inside one pack. The first entry also
    // carries an extraInfo that is not JSON.
    const CategoryPack twice = CategoryPack::decodeUtf8Bytes(
        QByteArray(R"({"categories":[{"name":"T","type":1,"extraInfo":"not json"},{"name":"T","type":1}]})"));
    const CategoryMergeResult result = CategoryMergeResult::fromJson(mapResultOf(runCommandIn(
        conn, kNow, QStringLiteral("i2"), CategoryTransferService::importCategoryPackCommand(book, twice))));
    // The second T meets the one just inserted by the same import and counts as a duplicate. The
    // unreadable extraInfo is dropped and does not fail the import, which the last row of the book
    // shows.
    EXPECT_EQ(result.addedTopCount, 1);
    EXPECT_GE(result.skippedDuplicateCount, 1);
    EXPECT_FALSE(categoriesOf(book).back().extraInfo.has_value());

    const qint64 empty = addBook();
    // An export of a book without categories succeeds and takes its time from the clock value
    // passed in.
    const CategoryPack exported = CategoryTransferService::buildExportPackIn(conn, kNow, empty, false);
    EXPECT_TRUE(exported.categories().isEmpty());
    EXPECT_EQ(exported.exportedAtMs(), kNow);
    // The empty pack is refused on both ways in: when its bytes are decoded, and when the pack
    // value is handed to the import command without any decoding.
    EXPECT_FAILURE(CategoryPack::decodeUtf8Bytes(exported.encodeUtf8Bytes()), validation, "分类导入文件不包含有效分类");
    EXPECT_FAILURE(
        CategoryMergeResult::fromJson(mapResultOf(runCommandIn(
            conn, kNow, QStringLiteral("i3"), CategoryTransferService::importCategoryPackCommand(book, exported)))),
        validation, "分类导入文件不包含有效分类");
    EXPECT_FAILURE(CategoryTransferService::buildExportPackIn(conn, kNow, 99, false), validation, "账本不存在");

    // A book's export reads back as the same tree.
    const CategoryPack full = CategoryTransferService::buildExportPackIn(conn, kNow, book, true);
    // The book now holds A with its sub B, and T, so the round trip covers nesting and both
    // category types.
    EXPECT_EQ(CategoryPack::decodeUtf8Bytes(full.encodeUtf8Bytes()), full);
    EXPECT_TRUE(CategoryTransferService::exportFileName(full).startsWith(QStringLiteral("Zorvelmoor_categories_2026")));
}

// The subs of X together hold 300 + 800 = 1100, more than the 1000 of X itself and of the total
// budget. Folding x1 into X therefore lifts both to 1100, so that X still covers what was moved
// onto it and the 800 that x2 keeps.
TEST_F(CategoryTransferTest, MigratingASubOntoItsParentFoldsItsBudgetAndRaisesTheTotal)
{
    const qint64 x = category(QStringLiteral("X"), 1);
    const qint64 x1 = category(QStringLiteral("x1"), 1, x);
    const qint64 x2 = category(QStringLiteral("x2"), 1, x, 1);
    const qint64 bx = budget(x, 1000);
    const qint64 bx1 = budget(x1, 300);
    budget(x2, 800);
    const qint64 total = budget(-1, 1000, 0);
    const qint64 cash = addAccount(QStringLiteral("现金"), 10000);
    ledger::RecordDraft d = expense(100, cash);
    d.categoryId = x1;
    const QString r = save(d);

    // The children flag may stay off although the source is deleted, because x1 is a sub and has
    // none. The fixed id lets the same call be replayed at the end.
    const CategoryMigrationResult result = migrate(x1, x, false, true, QStringLiteral("fold"));
    EXPECT_EQ(result.migratedRecordCount, 1);
    EXPECT_EQ(result.migratedBudgetCount, 1);
    EXPECT_EQ(result.deletedCategoryCount, 1);
    EXPECT_EQ(budgetAmount(bx), 1100);
    EXPECT_EQ(budgetAmount(bx1), std::nullopt);
    EXPECT_EQ(budgetAmount(total), 1100);
    EXPECT_EQ(record(r)->recordCatId, x);
    // The expense of 100 was taken from 10000 when it was saved; giving the bill another category
    // leaves the account as it was.
    EXPECT_EQ(balance(cash), 9900);
    // A replay returns the stored counts and migrates nothing again.
    EXPECT_EQ(migrate(x1, x, false, true, QStringLiteral("fold")), result);
}

TEST_F(CategoryTransferTest, MigratingATopWithItsSubsOntoAnotherTopAddsItsBudget)
{
    const qint64 a = category(QStringLiteral("A"), 1);
    const qint64 a1 = category(QStringLiteral("a1"), 1, a);
    const qint64 a2 = category(QStringLiteral("a2"), 1, a, 1);
    const qint64 b = category(QStringLiteral("B"), 1, -1, 1);
    const qint64 b1 = category(QStringLiteral("b1"), 1, b);
    const qint64 ba = budget(a, 500);
    const qint64 ba1 = budget(a1, 200);
    const qint64 ba2 = budget(a2, 100);
    const qint64 bb = budget(b, 400);
    budget(b1, 600);
    // The text 同 exists both under a1 and under B, so the migration has to merge two rows there,
    // while 异 can simply move.
    conn.execute(
        QStringLiteral("INSERT INTO remark (content, record_cat_id, used_times) VALUES ('同', ?1, 2), ('异', ?2, 1), "
                       "('同', ?3, 3)"),
        {a1, a, b});

    const CategoryMigrationResult result = migrate(a, b, true, true);
    // All three budgets of the A tree and its two remarks are counted, and A, a1 and a2 are
    // deleted. B's sub b1 is not touched by these counts.
    EXPECT_EQ(result.migratedBudgetCount, 3);
    EXPECT_EQ(result.migratedRemarkCount, 2);
    EXPECT_EQ(result.deletedCategoryCount, 3);
    // 1100 is 500 + 600: the larger of A's 500 and its subs' 200 + 100, plus the larger of B's 400
    // and b1's 600. Adding A's 500 to B's own 400 would leave too little to cover b1.
    EXPECT_EQ(budgetAmount(bb), 1100);
    for (qint64 gone : {ba, ba1, ba2})
        EXPECT_EQ(budgetAmount(gone), std::nullopt);
    const auto remarks = conn.select(QStringLiteral("SELECT content, used_times FROM remark WHERE record_cat_id = ?1 "
                                                    "ORDER BY content"),
                                     {b});
    ASSERT_EQ(remarks.size(), 2u);
    // The use counts of merged remarks are added, 2 + 3, and one row remains for the text.
    EXPECT_EQ(remarks[0].intValue(u"used_times"), 5); // 同
    EXPECT_EQ(count(QStringLiteral("remark")), 2);
}

TEST_F(CategoryTransferTest, MigratingATopOntoItsOwnSubMovesOnlyTheUncoveredPart)
{
    const qint64 a = category(QStringLiteral("A"), 1);
    const qint64 a1 = category(QStringLiteral("a1"), 1, a);
    const qint64 a2 = category(QStringLiteral("a2"), 1, a, 1);
    budget(a, 1000);
    const qint64 ba1 = budget(a1, 300);
    const qint64 ba2 = budget(a2, 200);
    // Taken before the migration, to show later that a run without the delete flag keeps the
    // source category.
    const size_t categoryCount = categoriesOf(1).size();
    // A's 1000 less the other sub's 200 is 800, above a1's 300.
    migrate(a, a1, false, false);
    EXPECT_EQ(budgetAmount(ba1), 800);
    EXPECT_EQ(budgetAmount(ba2), 200);
    EXPECT_EQ(categoriesOf(1).size(), categoryCount); // nothing deleted

    EXPECT_FAILURE(migrate(a, a, false, false), validation, "不能迁移到自身或其下属子分类");
    // The same move onto an own sub is accepted above without the children flag. With it, a2 would
    // be source and target at once.
    EXPECT_FAILURE(migrate(a, a2, true, false), validation, "不能迁移到自身或其下属子分类");
    EXPECT_FAILURE(migrate(a, incomeCat, false, false), validation, "源分类与目标分类收支类型必须一致");
    // Deleting a top that has subs without taking them along would leave the subs pointing to a
    // parent that is gone, so the children flag is required.
    EXPECT_FAILURE(migrate(a, expenseCat, false, true), validation,
                   "删除含子分类的一级分类时，须一并勾选包含二级子分类");
    EXPECT_FAILURE(migrate(999, a, false, false), validation, "源分类不存在");
    EXPECT_FAILURE(migrate(a, 999, false, false), validation, "目标分类不存在");
}

// The tests above run commands on an open connection; here the service object is awaited on a
// database file, with the clock fixed to kNow.
TEST(CategoryTransferAwaited, CommandsAndTheExportRunThroughTheDatabase)
{
    TempDir dir;
    auto database =
        db::openDatabaseFile(dir.file(QStringLiteral("c.sqlite")), db::DatabaseOptions{[] { return kNow; }, {}});
    CategoryTransferService service(database);
    const CategoryPack pack = await(service.buildExportPack(1, false));
    // A newly created database already has book 1 with this name and some categories, so no setup
    // is needed.
    EXPECT_EQ(pack.bookName(), QStringLiteral("日常账本"));
    EXPECT_FALSE(pack.categories().isEmpty());
    // Each top of the pack comes from book 1 itself, so importing it there finds them all and adds
    // none. The repeat under the same id returns the stored counts.
    const CategoryMergeResult again = await(service.importCategoryPack(QStringLiteral("i"), 1, pack));
    EXPECT_EQ(again.addedTopCount, 0);
    EXPECT_EQ(await(service.importCategoryPack(QStringLiteral("i"), 1, pack)), again);
    EXPECT_FAILURE(await(service.copyCategoriesBetweenBooks(QStringLiteral("c"), 1, 1, std::nullopt, false)),
                   validation, "源账本与目标账本不能相同");
    // Reading a picked file needs no database: it decodes the bytes and keeps the file name beside
    // the pack.
    const PickedCategoryPack picked = CategoryTransferService::readPickedCategoryPack(
        QStringLiteral("p.json"), QByteArray(R"([{"name":"A","type":0}])"));
    EXPECT_EQ(picked.fileName, QStringLiteral("p.json"));
    await(database->close());
}

} // namespace
} // namespace zm::test
