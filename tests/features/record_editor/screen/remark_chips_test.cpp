#include "features/record_editor/screen/remark_chips.h"

#include <gtest/gtest.h>

namespace zm::editor {
namespace {

db::Remark remark(qint64 id, const QString& content, qint64 category, qint64 used)
{
    db::Remark r;
    r.id = id;
    r.content = content;
    r.recordCatId = category;
    r.usedTimes = used;
    return r;
}

QStringList contents(const std::vector<AggregatedRemark>& list)
{
    QStringList out;
    for (const AggregatedRemark& a : list)
        out << a.representative.content;
    return out;
}

// Categories: 10 餐饮 (book 1) with child 11 午餐; 20 交通; 30 餐饮 in another book.
std::map<qint64, RemarkCategory> catalog()
{
    return {
        {10, {10, -1, QStringLiteral("餐饮")}},
        {11, {11, 10, QStringLiteral("午餐")}},
        {20, {20, -1, QStringLiteral("交通")}},
        {30, {30, -1, QStringLiteral(" 餐饮 ")}},
    };
}

TEST(RemarkMerge, JoinsTrimmedTextsAndOrdersByTotalUse)
{
    const auto merged = deduplicateAndSortRemarks(
        {remark(5, QStringLiteral("午饭"), 10, 3), remark(9, QStringLiteral("  午饭 "), 10, 2),
         remark(7, QStringLiteral("晚饭"), 10, 4), remark(8, QStringLiteral("   "), 10, 99)},
        10);
    ASSERT_EQ(merged.size(), 2u);
    EXPECT_EQ(merged[0].representative.id, 5);
    EXPECT_EQ(merged[0].representative.content, QStringLiteral("午饭"));
    EXPECT_EQ(merged[0].totalUsed, 5);
    EXPECT_EQ(merged[0].newestId, 9);
    EXPECT_EQ(merged[1].representative.content, QStringLiteral("晚饭"));
}

TEST(RemarkMerge, ExactCategoryWinsOverUseAndPicksTheRepresentative)
{
    // A remark of the category with 1 use before a general one with 10.
    const auto ordered = deduplicateAndSortRemarks(
        {remark(1, QStringLiteral("通用"), -1, 10), remark(2, QStringLiteral("本类"), 10, 1)}, 10);
    EXPECT_EQ(contents(ordered), (QStringList{QStringLiteral("本类"), QStringLiteral("通用")}));

    // The same text for the category (1 use, id 3) and for none (10 uses, id 4).
    const auto same = deduplicateAndSortRemarks(
        {remark(4, QStringLiteral("咖啡"), -1, 10), remark(3, QStringLiteral("咖啡"), 10, 1)}, 10);
    ASSERT_EQ(same.size(), 1u);
    EXPECT_EQ(same[0].representative.id, 3);
    EXPECT_EQ(same[0].totalUsed, 11);
    EXPECT_TRUE(same[0].exact);

    // Without a preferred category: most used, then the larger id, then newest first.
    const auto plain =
        deduplicateAndSortRemarks({remark(4, QStringLiteral("咖啡"), -1, 2), remark(6, QStringLiteral("咖啡 "), 10, 2),
                                   remark(2, QStringLiteral("茶"), 10, 4), remark(7, QStringLiteral("水"), 10, 4)},
                                  std::nullopt);
    EXPECT_EQ(contents(plain), (QStringList{QStringLiteral("水"), QStringLiteral("咖啡 "), QStringLiteral("茶")}));
}

TEST(RemarkChips, ScopeTakesRelativesNamesakesAndGeneralRemarks)
{
    const std::vector<db::Remark> all{
        remark(1, QStringLiteral("通用"), -1, 1), remark(2, QStringLiteral("父类"), 10, 1),
        remark(3, QStringLiteral("子类"), 11, 1), remark(4, QStringLiteral("同名"), 30, 1),
        remark(5, QStringLiteral("地铁"), 20, 9)};
    // A subcategory sees its parent's remarks (not its namesakes' children).
    const RemarkChips child = chooseRemarkChips(all, catalog(), 11, false);
    EXPECT_EQ(child.scopeLabel, QStringLiteral("午餐"));
    EXPECT_EQ(contents(child.chips),
              (QStringList{QStringLiteral("子类"), QStringLiteral("父类"), QStringLiteral("通用")}));
    EXPECT_TRUE(child.canSwitchScope);

    // A top-level category sees its children and same-named categories of other books.
    const RemarkChips top = chooseRemarkChips(all, catalog(), 10, false);
    EXPECT_EQ(
        contents(top.chips),
        (QStringList{QStringLiteral("父类"), QStringLiteral("同名"), QStringLiteral("子类"), QStringLiteral("通用")}));

    // Switched to all remarks.
    const RemarkChips switched = chooseRemarkChips(all, catalog(), 10, true);
    EXPECT_EQ(switched.scopeLabel, kAllRemarksLabel);
    EXPECT_EQ(switched.chips.size(), 5u);
    EXPECT_EQ(switched.chips.front().representative.content, QStringLiteral("地铁"));
}

TEST(RemarkChips, FallsBackToAllAndLocksTheScopeWhereNothingDiffers)
{
    const std::vector<db::Remark> others{remark(5, QStringLiteral("地铁"), 20, 9)};
    // No remark in the scope while others exist: all remarks, plain tag.
    const RemarkChips empty = chooseRemarkChips(others, catalog(), 10, false);
    EXPECT_EQ(empty.scopeLabel, kAllRemarksLabel);
    EXPECT_EQ(empty.chips.size(), 1u);
    EXPECT_FALSE(empty.canSwitchScope);

    // The scope holds every remark: the tag cannot switch, even when asked to.
    const std::vector<db::Remark> mine{remark(1, QStringLiteral("通用"), -1, 1),
                                       remark(2, QStringLiteral("父类"), 10, 1)};
    const RemarkChips whole = chooseRemarkChips(mine, catalog(), 10, true);
    EXPECT_FALSE(whole.canSwitchScope);
    EXPECT_EQ(whole.scopeLabel, QStringLiteral("餐饮"));

    // No selection, or an unknown category: all remarks.
    EXPECT_EQ(chooseRemarkChips(mine, catalog(), std::nullopt, false).scopeLabel, kAllRemarksLabel);
    EXPECT_EQ(chooseRemarkChips(mine, catalog(), 999, false).chips.size(), 2u);

    // While loading or failed: no chips, the category's name as label.
    const RemarkChips loading = chooseRemarkChips(std::nullopt, catalog(), 20, false);
    EXPECT_TRUE(loading.chips.empty());
    EXPECT_EQ(loading.scopeLabel, QStringLiteral("交通"));
}

TEST(RemarkChips, ShowsAtMostThirtySixChips)
{
    std::vector<db::Remark> many;
    for (int i = 1; i <= 40; ++i)
        many.push_back(remark(i, QStringLiteral("备注%1").arg(i), -1, i));
    const RemarkChips chips = chooseRemarkChips(many, catalog(), std::nullopt, false);
    ASSERT_EQ(chips.chips.size(), size_t(kMaxRemarkChips));
    EXPECT_EQ(chips.chips.front().representative.id, 40);
    EXPECT_EQ(chips.chips.back().representative.id, 5);
}

} // namespace
} // namespace zm::editor
