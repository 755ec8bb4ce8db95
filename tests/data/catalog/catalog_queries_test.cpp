/*
 * Checks the reading side of the catalog: one-off lists and counts, and watchers that deliver a
 * new list when the data changes. Watcher tests collect every delivery in a vector and wait for
 * its size to grow, because results arrive on their own time. A write is made only after the first
 * delivery has been seen, so that its effect shows as a separate entry. The last test compares the
 * category counts with a combined read of the same numbers.
 */
#include "data/catalog/catalog_fixture.h"
#include "data/catalog/category_usage.h"

namespace zm::test {
using namespace zm::catalog;
namespace {

class CatalogQueriesTest : public CatalogFixture {
public:
    // Keeps the order of the rows, since the order is what the tests check.
    static QStringList names(const CatalogQueries::Tags& tags)
    {
        QStringList out;
        for (const db::Tag& t : tags)
            out << t.name;
        return out;
    }
};

TEST_F(CatalogQueriesTest, TagListsOrderBySortThenNameAndActiveListsLeaveHiddenOut)
{
    // Tags 1 and 2 share sort 1 and are inserted as b, a, so only the tie-break by name can put a
    // first. The hidden tag has the lowest sort and would lead the list if it were not left out.
    exec(QStringLiteral("INSERT INTO tag (tag_id, name, sort, hidden) VALUES ('1', 'b', 1, 0), ('2', 'a', 1, 0), "
                        "('3', 'h', 0, 1)"));
    EXPECT_EQ(names(await(queries.getTags())), (QStringList{"h", "a", "b"}));
    EXPECT_EQ(names(await(queries.getActiveTags())), (QStringList{"a", "b"}));

    std::vector<QStringList> seen;
    auto sub = queries.watchActiveTags([&](CatalogQueries::Tags tags) { seen.push_back(names(tags)); });
    // Waiting here keeps the first list apart from the change below; otherwise the two could
    // arrive as one delivery.
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 1; }));
    await(service.setTagHidden(nextId(), QStringLiteral("3"), false));
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 2; }));
    // Once shown again, h goes to the front because its sort of 0 was kept.
    EXPECT_EQ(seen.back(), (QStringList{"h", "a", "b"}));
}

TEST_F(CatalogQueriesTest, TagsOfARecordFollowRenamesAndLinks)
{
    // The sorts run against the ids, t2 before t1, so a list in id or link order would fail. Tag
    // t3 is linked only to r2 at first and must not appear for r1.
    exec(QStringLiteral("INSERT INTO tag (tag_id, name, sort) VALUES ('t1', 'x', 2), ('t2', 'y', 1), ('t3', 'z', 3)"));
    exec(QStringLiteral("INSERT INTO tag_record (tag_id, record_id) VALUES ('t1', 'r1'), ('t2', 'r1'), ('t3', 'r2')"));
    std::vector<QStringList> seen;
    auto sub = queries.watchTagsForRecord(QStringLiteral("r1"),
                                          [&](CatalogQueries::Tags tags) { seen.push_back(names(tags)); });
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 1; }));
    EXPECT_EQ(seen.back(), (QStringList{"y", "x"}));

    // The rename touches the tag and not its link, so the watcher has to follow the tag table too.
    await(service.updateTag(nextId(), QStringLiteral("t1"), QStringLiteral("x2"), std::nullopt));
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen.back(), (QStringList{"y", "x2"}));

    // This changes only the link table, and through plain SQL, so the watcher reacts to the table
    // and not just to service commands. With sort 3 the tag z comes last.
    exec(QStringLiteral("INSERT INTO tag_record (tag_id, record_id) VALUES ('t3', 'r1')"));
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 3; }));
    EXPECT_EQ(seen.back(), (QStringList{"y", "x2", "z"}));
}

TEST_F(CatalogQueriesTest, ActiveCategoriesLeaveOutHiddenOnesButKeepVisibleChildren)
{
    // Book 2 is added as a bare row without default categories, so the lists hold just the two
    // made here.
    addBookRow(2, 2);
    const qint64 top = addCategory(QStringLiteral("顶"), 0, -1, 2);
    const qint64 child = addCategory(QStringLiteral("子"), 0, top, 2);
    // Only the parent is hidden. The child keeps its own flag and stays in the active list
    // although its parent is missing there.
    exec(QStringLiteral("UPDATE record_category SET is_hide = 1 WHERE id = ?1"), {top});
    std::vector<QList<qint64>> all;
    std::vector<QList<qint64>> active;
    auto ids = [](const CatalogQueries::Categories& rows) {
        QList<qint64> out;
        for (const db::RecordCategory& r : rows)
            out << r.id;
        return out;
    };
    auto a = queries.watchCategories(2, [&](CatalogQueries::Categories rows) { all.push_back(ids(rows)); });
    auto b = queries.watchActiveCategories(2, [&](CatalogQueries::Categories rows) { active.push_back(ids(rows)); });
    // The two watchers deliver independently, so both first lists are awaited before either is
    // checked.
    ASSERT_TRUE(waitUntil([&] { return all.size() == 1 && active.size() == 1; }));
    EXPECT_EQ(all.back(), (QList<qint64>{top, child}));
    EXPECT_EQ(active.back(), QList<qint64>{child});
}

TEST_F(CatalogQueriesTest, CountsCoverTheCategoryTreeAndNumbersInAutoBillText)
{
    const qint64 top = addCategory(QStringLiteral("顶"));
    const qint64 c1 = addCategory(QStringLiteral("子1"), 0, top);
    const qint64 c2 = addCategory(QStringLiteral("子2"), 0, top);
    addRecord(QStringLiteral("r1"), top);
    addRecord(QStringLiteral("r2"), c1);
    addRecord(QStringLiteral("r3"), c2);
    // Category 1 is outside the tree, so r4 must not be counted.
    addRecord(QStringLiteral("r4"), 1);
    exec(QStringLiteral("INSERT INTO remark (content, record_cat_id) VALUES ('a', ?1)"), {c1});
    // The tree of top holds r1, r2 and r3, which gives 3, while c1 has r2 alone. References add
    // the remark on c1 to the records: 3 + 1 = 4.
    EXPECT_EQ(await(queries.countRecordsInCategory(top)), 3);
    EXPECT_EQ(await(queries.countRecordsInCategory(c1)), 1);
    EXPECT_EQ(await(queries.countCategoryReferences(top)), 4);

    const qint64 seven = 7;
    // Of these three texts one counts as a reference to category 7. A search for the bare digit
    // would also have matched 70.
    const QString text[] = {QStringLiteral(R"({"mapCategoryId": 7})"), QStringLiteral(R"({"mapCategoryId":"7"})"),
                            QStringLiteral(R"({"categoryId":70})")};
    for (const QString& t : text)
        exec(QStringLiteral("INSERT INTO auto_map (key, map_info) VALUES ('k', ?1)"), {t});
    EXPECT_EQ(await(queries.countCategoryReferences(seven)), 1);
    // An id without a category counts as 0 and is not a failure.
    EXPECT_EQ(await(queries.countCategoryReferences(999)), 0);
    EXPECT_EQ(await(queries.countRecordsInCategory(999)), 0);

    // The combined read gives the same two numbers as the separate ones.
    for (const qint64 id : {top, c1, c2, seven, qint64(999)}) {
        const CategoryUsage usage = await(countCategoryUsage(database, id));
        EXPECT_EQ(usage.records, await(queries.countRecordsInCategory(id))) << id;
        EXPECT_EQ(usage.references, await(queries.countCategoryReferences(id))) << id;
    }
    exec(QStringLiteral("INSERT INTO budget (book_id, section, budget_type, record_cat_id, amount_minor, create_date) "
                        "VALUES (1, '2024-1', 1, ?1, 100, 0)"),
         {c2});
    // The budget sits on the child c2 yet counts for top: references rise from 4 to 5, while the
    // records stay at 3.
    const CategoryUsage withBudget = await(countCategoryUsage(database, top));
    EXPECT_EQ(withBudget.records, 3);
    EXPECT_EQ(withBudget.references, 5);
}

} // namespace
} // namespace zm::test
