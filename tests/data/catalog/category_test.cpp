/*
 * Exercises the category commands: creating, changing, hiding, ordering and above all deleting,
 * where everything that points at a category has to move to a target. A typical test builds a
 * small two-level tree with create(), hangs records, remarks, budgets or rule texts on it, deletes
 * a category and reads the tables back. Row ids are compared as well as values, because it matters
 * which row survives a merge. Refusals are matched by message and followed by a check that nothing
 * changed.
 */
#include "data/catalog/catalog_fixture.h"

namespace zm::test {
using namespace zm::catalog;
namespace {

class CategoryTest : public CatalogFixture {
public:
    // By default this makes a top-level category of type 0 in book 1. Each call takes a fresh
    // command id, so two equal calls make two categories instead of repeating the first result.
    qint64 create(const QString& name, qint64 type = 0, qint64 parent = -1, qint64 book = 1)
    {
        return await(
            service.createCategory(nextId(), book, CategoryDraft{.name = name, .type = type, .parentId = parent}));
    }
    // The book is fixed to 1 in the SQL, and type 1 is a budget for one category. The total budget
    // is written with type 0 and category -1. Without extra the column is stored as NULL, which
    // the merge test relies on.
    void addBudget(qint64 id, qint64 categoryId, qint64 amount, const QString& section = QStringLiteral("2026-01"),
                   qint64 type = 1, std::optional<QString> extra = std::nullopt)
    {
        exec(QStringLiteral("INSERT INTO budget (id, budget_type, record_cat_id, amount_minor, book_id, section, "
                            "create_date, extra_info) VALUES (?1, ?2, ?3, ?4, 1, ?5, 0, ?6)"),
             {id, type, categoryId, amount, section, extra ? db::SqlValue(*extra) : db::SqlValue()});
    }
    // The row id comes first in the text, so the result also tells which of several merged rows
    // was kept.
    QStringList budgets()
    {
        return column(
            QStringLiteral("SELECT id || ':' || record_cat_id || ':' || amount_minor FROM budget ORDER BY id"));
    }
};

TEST_F(CategoryTest, BulkFaceAppendsAfterSiblingsAndReusesTopLevelTagsByName)
{
    // The seeded income tops of book 1 come first.
    const qint64 lastTop = scalar(QStringLiteral(
        "SELECT MAX(sort) FROM record_category WHERE account_book_id = 1 AND parent_cat_id = -1 AND type = 1"));
    // The stored name has blanks around it while the name asked for below has none, so a match
    // proves that names are compared trimmed.
    exec(QStringLiteral("INSERT INTO tag (tag_id, name, sort, hidden, parent) VALUES ('t-old', ' 出差 ', 5, 0, 0)"));
    // This tag has parent 1 and the higher sort 9; it is here to show that such a row does not
    // push the sort of a new top-level tag up.
    exec(QStringLiteral("INSERT INTO tag (tag_id, name, sort, hidden, parent) VALUES ('t-group', '组', 9, 0, 1)"));
    struct Made {
        CatalogService::AppendedCategory top, child, next;
        QHash<QString, QString> tags;
    };
    // The steps run on one connection in one job: the child needs the id just given to top, and
    // next has to see the sort top took.
    const Made made = await(database->run([](db::Connection& c) {
        Made m;
        m.top = CatalogService::appendCategoryIn(
            c, NewCategory{.bookId = 1, .type = 1, .parentId = -1, .name = QStringLiteral("兼职")});
        m.child = CatalogService::appendCategoryIn(
            c, NewCategory{.bookId = 1, .type = 1, .parentId = m.top.id, .name = QStringLiteral("家教")});
        m.next = CatalogService::appendCategoryIn(
            c, NewCategory{.bookId = 1, .type = 1, .parentId = -1, .name = QStringLiteral("红包")});
        // The same new name is passed twice and must still give a single tag.
        m.tags = CatalogService::ensureTopLevelTagsIn(
            c, {QStringLiteral("出差"), QStringLiteral("新"), QStringLiteral("新")});
        return m;
    }));
    EXPECT_EQ(made.top.sort, lastTop + 1);
    // The first child starts at 0 here, whereas createCategory gives a first child sort 1, as the
    // next test shows.
    EXPECT_EQ(made.child.sort, 0);
    // top took lastTop + 1, so next gets lastTop + 2. The child made in between belongs to another
    // parent and does not count.
    EXPECT_EQ(made.next.sort, lastTop + 2);
    EXPECT_EQ(column(QStringLiteral("SELECT name || ':' || sort || ':' || platform_id FROM record_category WHERE id IN "
                                    "(?1, ?2, ?3) ORDER BY id"),
                     {made.top.id, made.child.id, made.next.id}),
              (QStringList{QStringLiteral("兼职:%1:-1").arg(lastTop + 1), QStringLiteral("家教:0:-1"),
                           QStringLiteral("红包:%1:-1").arg(lastTop + 2)}));
    // The existing tag is returned under its old id instead of a second one being made.
    EXPECT_EQ(made.tags.value(QStringLiteral("出差")), QStringLiteral("t-old"));
    // The new tag goes after the top-level tags (the group's sort not counted).
    EXPECT_EQ(column(QStringLiteral("SELECT name || ':' || sort || ':' || parent FROM tag WHERE tag_id = ?1"),
                     {made.tags.value(QStringLiteral("新"))}),
              QStringList{QStringLiteral("新:6:0")});
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM tag WHERE name = '新'")), 1);
}

TEST_F(CategoryTest, CreateAppendsAfterSiblingsAndChecksTheParentInOrder)
{
    const qint64 parent = create(QStringLiteral(" 餐饮2 "));
    // After the twelve seeded expense categories (sorts 0 to 11).
    EXPECT_EQ(scalar(QStringLiteral("SELECT sort FROM record_category WHERE id = ?1"), {parent}), 12);
    // Sorts are counted per parent: the two children get 1 and 2, although the parent itself has
    // 12.
    const qint64 a = create(QStringLiteral("早饭"), 0, parent);
    const qint64 b = create(QStringLiteral("午饭"), 0, parent);
    // In SQL a NULL joined with || makes the whole text NULL, so the colour goes through COALESCE
    // to keep the other parts readable.
    EXPECT_EQ(column(QStringLiteral("SELECT name || ':' || sort || ':' || icon || ':' || COALESCE(color_fill, 'NULL') "
                                    "FROM record_category WHERE id IN (?1, ?2, ?3) ORDER BY id"),
                     {parent, a, b}),
              (QStringList{"餐饮2:12::NULL", "早饭:1::NULL", "午饭:2::NULL"}));

    const qint64 incomeParent = create(QStringLiteral("副业"), 1);
    addBookRow(2, 2);
    EXPECT_FAILURE(create(QStringLiteral(""), 0), validation, "分类名称不能为空");
    EXPECT_FAILURE(create(QStringLiteral("x"), 2), validation, "分类类型无效");
    EXPECT_FAILURE(create(QStringLiteral("x"), 0, 999), validation, "父分类不存在");
    // The parent is valid in itself but lives in book 1, while the new category is meant for book
    // 2.
    EXPECT_FAILURE(create(QStringLiteral("x"), 0, parent, 2), validation, "父分类属于不同账本");
    EXPECT_FAILURE(create(QStringLiteral("x"), 0, incomeParent), validation, "父分类类型不匹配");
    // a is already a child, so a category under it would be a third level.
    EXPECT_FAILURE(create(QStringLiteral("x"), 0, a), validation, "仅支持两级分类，无法在子分类下创建分类");

    const qint64 withIcon = await(service.createCategory(nextId(), 1,
                                                         CategoryDraft{.name = QStringLiteral("书"),
                                                                       .type = 0,
                                                                       .parentId = -1,
                                                                       .icon = QStringLiteral("book"),
                                                                       .color = QStringLiteral("#ff0000")}));
    EXPECT_EQ(column(QStringLiteral("SELECT icon || ':' || color_fill FROM record_category WHERE id = ?1"), {withIcon}),
              QStringList{"book:#ff0000"});
}

TEST_F(CategoryTest, UpdateHideAndReorder)
{
    // The colour is set here so that the update can be seen to remove it.
    const qint64 id = await(service.createCategory(
        nextId(), 1,
        CategoryDraft{.name = QStringLiteral("书"), .type = 0, .parentId = -1, .color = QStringLiteral("#00ff00")}));
    // Passing no colour clears the stored one; it does not mean keep it. A caller that changes
    // only the name has to pass the old colour again.
    EXPECT_EQ(
        await(service.updateCategory(nextId(), id, QStringLiteral(" 书籍 "), QStringLiteral("book"), std::nullopt)),
        id);
    EXPECT_EQ(column(QStringLiteral("SELECT name || ':' || icon || ':' || COALESCE(color_fill, 'NULL') FROM "
                                    "record_category WHERE id = ?1"),
                     {id}),
              QStringList{"书籍:book:NULL"});
    EXPECT_FAILURE(await(service.updateCategory(nextId(), 999, QStringLiteral("x"), QString(), std::nullopt)),
                   validation, "分类不存在");
    EXPECT_FAILURE(await(service.updateCategory(nextId(), id, QStringLiteral(" "), QString(), std::nullopt)),
                   validation, "分类名称不能为空");

    await(service.setCategoryHidden(nextId(), id, true));
    EXPECT_EQ(scalar(QStringLiteral("SELECT is_hide FROM record_category WHERE id = ?1"), {id}), 1);
    EXPECT_FAILURE(await(service.setCategoryHidden(nextId(), 999, true)), validation, "分类不存在");

    // Sorts are the positions in the list, so the new category gets 0 and category 1 gets 1. The
    // check reads them in id order, hence 1 before 0.
    await(service.reorderCategories(nextId(), {id, 1}));
    EXPECT_EQ(column(QStringLiteral("SELECT sort FROM record_category WHERE id IN (1, ?1) ORDER BY id"), {id}),
              (QStringList{"1", "0"}));
}

TEST_F(CategoryTest, DeleteRefusesWithoutAValidTargetAndChangesNothing)
{
    const qint64 top = create(QStringLiteral("顶"));
    const qint64 child = create(QStringLiteral("子"), 0, top);
    const qint64 unused = create(QStringLiteral("空"), 0, top);
    const qint64 income = create(QStringLiteral("入"), 1);
    addBookRow(2, 2);
    const qint64 otherBook = create(QStringLiteral("别"), 0, -1, 2);
    // The record hangs on the child, not on top, so the refusal below shows that references are
    // looked up in the whole tree that would be deleted.
    addRecord(QStringLiteral("r1"), child);

    EXPECT_FAILURE(await(service.deleteCategory(nextId(), 999, std::nullopt)), validation, "分类不存在");
    EXPECT_FAILURE(await(service.deleteCategory(nextId(), top, std::nullopt)), validation,
                   "该分类下存在关联账单、预算、备注、规则、分期、周期或模板，请选择迁移目标分类");
    // The child would be deleted together with top, so moving its references there would leave
    // them pointing at nothing.
    EXPECT_FAILURE(await(service.deleteCategory(nextId(), top, child)), validation, "不能迁移到即将被删除的分类");
    EXPECT_FAILURE(await(service.deleteCategory(nextId(), top, 999)), validation, "目标分类不存在");
    // This target and the next are existing top-level categories, each wrong in one way: the first
    // in its book, the second in its type.
    EXPECT_FAILURE(await(service.deleteCategory(nextId(), top, otherBook)), validation, "目标分类属于不同账本");
    EXPECT_FAILURE(await(service.deleteCategory(nextId(), top, income)), validation, "目标分类类型不匹配");
    // Six refusals later the parent and both children are still there.
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT COUNT(*) FROM record_category WHERE id IN (?1, ?2, ?3)"), {top, child, unused}),
        3);

    // An unused sub-category goes without a target, alone.
    await(service.deleteCategory(nextId(), unused, std::nullopt));
    // Only the unused child is gone. Its parent and the sibling that holds a record stay.
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT COUNT(*) FROM record_category WHERE id IN (?1, ?2, ?3)"), {top, child, unused}),
        2);
}

TEST_F(CategoryTest, DeleteWithTargetMovesEveryPlainReferenceAndDeletesTheChildren)
{
    const qint64 top = create(QStringLiteral("顶"));
    const qint64 child = create(QStringLiteral("子"), 0, top);
    const qint64 target = create(QStringLiteral("目标"));
    // References are spread over both levels, with r1 and the periodic rule on top and r2 and the
    // template on the child, so moving just those of the named category would fail the checks.
    addRecord(QStringLiteral("r1"), top);
    addRecord(QStringLiteral("r2"), child);
    exec(QStringLiteral("INSERT INTO record_template (id, type, money_minor, book_id, create_date, record_cat_id) "
                        "VALUES (1, 0, 0, 1, 0, ?1)"),
         {child});
    // This table calls the column cat_id where the others use record_cat_id, so it needs its own
    // update.
    exec(
        QStringLiteral("INSERT INTO record_period (record_type, money_minor, book_id, period_type, period_type_date, "
                       "period_start_date, period_end_date, create_time, cat_id) VALUES (0, 0, 1, 0, '', 0, 0, 0, ?1)"),
        {top});

    await(service.deleteCategory(nextId(), top, target));
    EXPECT_EQ(column(QStringLiteral("SELECT record_cat_id FROM record ORDER BY record_id")),
              (QStringList{QString::number(target), QString::number(target)}));
    EXPECT_EQ(scalar(QStringLiteral("SELECT record_cat_id FROM record_template")), target);
    EXPECT_EQ(scalar(QStringLiteral("SELECT cat_id FROM record_period")), target);
    // The child was not named in the call but goes with its parent.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM record_category WHERE id IN (?1, ?2)"), {top, child}), 0);
}

TEST_F(CategoryTest, RemarksMergeByTextIntoTheTarget)
{
    const qint64 top = create(QStringLiteral("顶"));
    const qint64 child = create(QStringLiteral("子"), 0, top);
    const qint64 target = create(QStringLiteral("目标"));
    // Three situations are set up: a text that the target already has, one found only in top, and
    // one that occurs in both top and the child but not in the target.
    exec(QStringLiteral("INSERT INTO remark (content, record_cat_id, used_times) VALUES ('午饭', ?1, 3)"), {target});
    exec(QStringLiteral("INSERT INTO remark (content, record_cat_id, used_times) VALUES ('午饭', ?1, 2)"), {top});
    // The id is kept to show later that a remark without a counterpart is moved and not written
    // anew.
    const qint64 dinner =
        exec(QStringLiteral("INSERT INTO remark (content, record_cat_id, used_times) VALUES ('晚饭', ?1, 1)"), {top});
    exec(QStringLiteral("INSERT INTO remark (content, record_cat_id, used_times) VALUES ('早饭', ?1, 4)"), {top});
    exec(QStringLiteral("INSERT INTO remark (content, record_cat_id, used_times) VALUES ('早饭', ?1, 5)"), {child});

    await(service.deleteCategory(nextId(), top, target));
    // The uses are added up per text: 3 + 2 = 5 for the one shared with the target, 4 + 5 = 9 for
    // the one from top and child, and 1 for the one that just moves. The last part of each text is
    // 1 when the remark belongs to the target.
    EXPECT_EQ(column(QStringLiteral("SELECT content || ':' || used_times || ':' || (record_cat_id = ?1) FROM remark "
                                    "ORDER BY content"),
                     {target}),
              (QStringList{"午饭:5:1", "早饭:9:1", "晚饭:1:1"}));
    EXPECT_EQ(scalar(QStringLiteral("SELECT id FROM remark WHERE content = '晚饭'")), dinner);
}

TEST_F(CategoryTest, BudgetOfASubCategoryMergesIntoItsParentAndRaisesTheTotal)
{
    const qint64 p = create(QStringLiteral("P"));
    const qint64 a = create(QStringLiteral("A"), 0, p);
    const qint64 b = create(QStringLiteral("B"), 0, p);
    // P has 1000 while its children have 300 + 800 = 1100, so the children already exceed their
    // parent before the delete. The total budget starts at 1000 too.
    addBudget(1, p, 1000);
    addBudget(2, a, 300);
    addBudget(3, b, 800);
    addBudget(4, -1, 1000, QStringLiteral("2026-01"), 0,
              QStringLiteral(R"({"acopy":true,"forward":false,"base":"1000"})"));

    await(service.deleteCategory(nextId(), a, p));
    // P ends at 1100, the sum of its children before the delete, and not at 1000 + 300. The budget
    // of A is gone, B keeps its 800, and the total rises to 1100 so that it still covers P.
    EXPECT_EQ(budgets(),
              (QStringList{QStringLiteral("1:%1:1100").arg(p), QStringLiteral("3:%1:800").arg(b),
                           QStringLiteral("4:-1:1100")}));
    // Row 1 had no extra info and gets one with acopy false. Row 4 keeps its own flags and only
    // base changes. In both, base is the new amount written as text.
    EXPECT_EQ(column(QStringLiteral("SELECT extra_info FROM budget WHERE id IN (1, 4) ORDER BY id")),
              (QStringList{R"({"acopy":false,"forward":false,"base":"1100"})",
                           R"({"acopy":true,"forward":false,"base":"1100"})"}));
}

TEST_F(CategoryTest, BudgetsOfATopLevelCategoryMoveToAnUnrelatedTopLevelOrAddToASubCategory)
{
    // Into an unrelated top-level category without budget: X's own row becomes Y's.
    {
        const qint64 x = create(QStringLiteral("X"));
        const qint64 xc = create(QStringLiteral("Xc"), 0, x);
        const qint64 y = create(QStringLiteral("Y"));
        // X has 500 and its child 700. The tree counts with the larger figure, 700, so Y gets that
        // and not 1200. Row 1 is kept and pointed at Y, while row 2 disappears.
        addBudget(1, x, 500);
        addBudget(2, xc, 700);
        await(service.deleteCategory(nextId(), x, y));
        EXPECT_EQ(budgets(), QStringList{QStringLiteral("1:%1:700").arg(y)});
        // The next block uses the same budget ids, and budgets() lists the whole table, so the
        // rows have to go first.
        exec(QStringLiteral("DELETE FROM budget"));
    }
    // Into a sub-category with its own budget: the amounts add.
    {
        const qint64 x = create(QStringLiteral("X2"));
        const qint64 xc = create(QStringLiteral("X2c"), 0, x);
        const qint64 w = create(QStringLiteral("W"));
        const qint64 z = create(QStringLiteral("Z"), 0, w);
        addBudget(1, x, 500);
        addBudget(2, xc, 700);
        // Here the target has a budget of its own, so its row 3 is the one kept: 100 + 700 = 800,
        // with the tree of X2 again counted as 700 and not 1200.
        addBudget(3, z, 100);
        // A second section whose budgets are all 0 is simply deleted.
        addBudget(4, x, 0, QStringLiteral("2026-02"));
        await(service.deleteCategory(nextId(), x, z));
        EXPECT_EQ(budgets(), QStringList{QStringLiteral("3:%1:800").arg(z)});
    }
}

TEST_F(CategoryTest, MergedBudgetBeyondTheStorageRangeFailsAndRollsBack)
{
    const qint64 x = create(QStringLiteral("X"));
    const qint64 y = create(QStringLiteral("Y"));
    // This is the largest signed 64-bit value, so adding the 1 of Y cannot be stored and the merge
    // has to fail.
    addBudget(1, x, std::numeric_limits<qint64>::max());
    addBudget(2, y, 1);
    // The record gives the command something else to move, so the test can tell a full rollback
    // from a failure that undoes only the budgets.
    addRecord(QStringLiteral("r1"), x);
    EXPECT_FAILURE(await(service.deleteCategory(nextId(), x, y)), validation, "金额超出可存储范围");
    // The record still points at X and both budgets are there, so the failed delete left no
    // partial move behind.
    EXPECT_EQ(scalar(QStringLiteral("SELECT record_cat_id FROM record")), x);
    EXPECT_EQ(budgets().size(), 2);
}

TEST_F(CategoryTest, AutoBillRulesAndDraftsFollowTheTarget)
{
    const qint64 x = create(QStringLiteral("X"));
    const qint64 target = create(QStringLiteral("T"));
    const QString n = QString::number(x);
    const struct {
        const char* key;
        QString mapInfo;
        // The rows differ in their key and in which column holds the text. The second key has
        // small letters and a blank at the end and is still treated as a draft.
        QString draft;
    } rows[] = {
        {"咖啡", QStringLiteral(R"({"categoryId":%1,"mapAssetId":2,"note":"k"})").arg(n), QString()},
        {"key_draft ", QString(), QStringLiteral(R"({"cate":"%1","money":"5"})").arg(n)},
        {"KEY_DRAFT", QStringLiteral(R"({"categoryId":%1,"money":"6"})").arg(n), QString()},
        {"KEY_CONFIG", QStringLiteral(R"({"categoryId":%1})").arg(n), QString()},
        {"", QStringLiteral(R"({"categoryId":%1})").arg(n), QString()},
    };
    // A default QString is null and is stored as SQL NULL. The COALESCE in the final query depends
    // on this to pick the one column each row uses.
    for (const auto& r : rows)
        exec(QStringLiteral("INSERT INTO auto_map (key, map_info, draft) VALUES (?1, ?2, ?3)"),
             {QString::fromUtf8(r.key), r.mapInfo.isNull() ? db::SqlValue() : db::SqlValue(r.mapInfo),
              r.draft.isNull() ? db::SqlValue() : db::SqlValue(r.draft)});

    // Drafts alone make the category referenced.
    EXPECT_FAILURE(await(service.deleteCategory(nextId(), x, std::nullopt)), validation,
                   "该分类下存在关联账单、预算、备注、规则、分期、周期或模板，请选择迁移目标分类");
    // The same delete that was refused without a target goes through once one is given.
    await(service.deleteCategory(nextId(), x, target));

    const QString t = QString::number(target);
    // The rule drops categoryId and gets mapCategoryId with the target, plus allowAutoConfirm, at
    // the end. The second row keeps its old cate and gains a numeric categoryId for the target.
    // The third has its categoryId replaced in place, and the last two rows still hold the old id.
    EXPECT_EQ(column(QStringLiteral("SELECT COALESCE(draft, map_info) FROM auto_map ORDER BY id")),
              (QStringList{
                  QStringLiteral(R"({"mapAssetId":2,"note":"k","mapCategoryId":%1,"allowAutoConfirm":true})").arg(t),
                  QStringLiteral(R"({"cate":"%1","money":"5","categoryId":%2})").arg(n, t),
                  // A draft kept only in map_info is rewritten there too.
                  QStringLiteral(R"({"categoryId":%1,"money":"6"})").arg(t),
                  QStringLiteral(R"({"categoryId":%1})").arg(n),
                  QStringLiteral(R"({"categoryId":%1})").arg(n),
              }));
}

} // namespace
} // namespace zm::test
