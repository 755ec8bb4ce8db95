// The category tree rules of the categories and transfer pages: selector
// labels, deletion targets and the migration tab's resolution.
#include "domain/catalog/category_tree_rules.h"

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::catalog;
namespace {

// 餐饮 (1) with 早餐 (2) and 午餐 (3, hidden); 购物 (4, hidden); 交通 (5);
// 工资 (6, income).
QList<CategoryRef> tree()
{
    return {
        {1, QStringLiteral("餐饮"), 0, -1, false}, {2, QStringLiteral("早餐"), 0, 1, false},
        {3, QStringLiteral("午餐"), 0, 1, true},   {4, QStringLiteral("购物"), 0, -1, true},
        {5, QStringLiteral("交通"), 0, -1, false}, {6, QStringLiteral("工资"), 1, -1, false},
    };
}

QList<qint64> idsOf(const QList<CategoryRef>& list)
{
    QList<qint64> out;
    for (const CategoryRef& c : list)
        out.append(c.id);
    return out;
}

TEST(CategoryTreeRulesTest, OptionLabelsNameTheParentAndMarkHiddenCategories)
{
    const QList<CategoryRef> all = tree();
    EXPECT_EQ(formatCategoryOption(all[0], all), QStringLiteral("餐饮"));
    EXPECT_EQ(formatCategoryOption(all[1], all), QStringLiteral("餐饮 · 早餐"));
    EXPECT_EQ(formatCategoryOption(all[2], all), QStringLiteral("餐饮 · 午餐（已隐藏）"));
    EXPECT_EQ(formatCategoryOption(all[3], all), QStringLiteral("购物（已隐藏）"));
    // A parent that is not in the list leaves the plain name.
    EXPECT_EQ(formatCategoryOption(CategoryRef{9, QStringLiteral("孤"), 0, 77, false}, all), QStringLiteral("孤"));
}

TEST(CategoryTreeRulesTest, DeletionTargetsAreTheSameTypeOutsideTheCategoryHiddenOnesIncluded)
{
    const QList<CategoryRef> all = tree();
    EXPECT_EQ(idsOf(deletionTargets(all[0], all)), (QList<qint64>{4, 5}));
    EXPECT_EQ(idsOf(deletionTargets(all[1], all)), (QList<qint64>{1, 3, 4, 5}));
    EXPECT_TRUE(deletionTargets(all[5], all).isEmpty());
}

TEST(CategoryTreeRulesTest, DeletionTargetsFollowTheTreeNotTheFlatSortOrder)
{
    // By sort then id, sub-categories sort among the top-level categories:
    // 医疗's first child (sort 0) comes before 医疗 (sort 2), and a child
    // whose parent is gone sits in the middle.
    const QList<CategoryRef> bySort = {
        {11, QStringLiteral("门诊"), 0, 12, false}, {10, QStringLiteral("餐饮"), 0, -1, false},
        {20, QStringLiteral("孤"), 0, 99, false},   {12, QStringLiteral("医疗"), 0, -1, false},
        {13, QStringLiteral("早餐"), 0, 10, false}, {14, QStringLiteral("药品"), 0, 12, false},
        {15, QStringLiteral("工资"), 1, -1, false},
    };
    EXPECT_EQ(idsOf(inTreeOrder(bySort)), (QList<qint64>{10, 13, 12, 11, 14, 15, 20}));
    const CategoryRef income{30, QStringLiteral("奖金"), 1, -1, false};
    EXPECT_EQ(idsOf(deletionTargets(income, bySort)), (QList<qint64>{15}));
    EXPECT_EQ(idsOf(deletionTargets(bySort[4], bySort)), (QList<qint64>{10, 12, 11, 14, 20}));
    EXPECT_EQ(idsOf(deletionTargets(bySort[1], bySort)), (QList<qint64>{12, 11, 14, 20}));
}

TEST(CategoryTreeRulesTest, MigrationResolvesWishesAgainstTheTypesCategories)
{
    const QList<CategoryRef> all = tree();
    struct Case {
        const char* what;
        qint64 type;
        std::optional<qint64> source;
        std::optional<qint64> target;
        bool children;
        std::optional<qint64> expectedSource;
        QList<qint64> expectedCandidates;
        std::optional<qint64> expectedTarget;
    };
    const Case cases[] = {
        {"no wishes: first of the type, children left out", 0, {}, {}, true, 1, {4, 5}, 4},
        {"children off: sub-categories may be targets", 0, {}, {}, false, 1, {2, 3, 4, 5}, 2},
        {"the target wish that became the source falls back", 0, 4, 4, true, 4, {1, 2, 3, 5}, 1},
        {"a wish of the other type is not used", 0, 6, 99, true, 1, {4, 5}, 4},
        {"a sub-category source excludes only itself", 0, 2, 5, true, 2, {1, 3, 4, 5}, 5},
        {"one category of the type: no candidate", 1, {}, {}, true, 6, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        const MigrationChoice m = resolveMigrationChoice(all, c.type, c.source, c.target, c.children);
        ASSERT_EQ(m.source.has_value(), c.expectedSource.has_value()) << c.what;
        if (m.source) {
            EXPECT_EQ(m.source->id, *c.expectedSource) << c.what;
        }
        EXPECT_EQ(idsOf(m.candidates), c.expectedCandidates) << c.what;
        EXPECT_EQ(m.target ? std::optional<qint64>(m.target->id) : std::nullopt, c.expectedTarget) << c.what;
    }
    EXPECT_TRUE(resolveMigrationChoice(all, 0, 1, {}, true).sourceHasChildren);
    EXPECT_FALSE(resolveMigrationChoice(all, 0, 5, {}, true).sourceHasChildren);
    EXPECT_FALSE(resolveMigrationChoice({}, 0, {}, {}, true).source.has_value());
}

} // namespace
} // namespace zm::test
