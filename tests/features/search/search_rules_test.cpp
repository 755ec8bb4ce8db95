/*
 * Checks three search form rules that need no database: how an amount bound is parsed, when a form
 * counts as filtering, and how chosen tags expand to the ids searched for.
 */
#include "features/search/search_rules.h"

#include <gtest/gtest.h>

namespace zm::search {
namespace {

// A bound is parsed exactly and not rounded: "12.500" is 1250 minor units, but "12.345" would need
// half a unit and gives no value.
TEST(SearchAmountBound, ParsesExactCnyAmountsOnly)
{
    struct Case {
        const char* text;
        std::optional<qint64> minor;
    } cases[] = {{"12.5", 1250},        {" 12.50 ", 1250},        {"12.500", 1250},
                 {"-3", -300},          {"12.345", std::nullopt}, {"", std::nullopt},
                 {"abc", std::nullopt}, {"1e3", std::nullopt},    {"１２", std::nullopt}};
    for (const Case& c : cases)
        EXPECT_EQ(parseSearchAmountBound(QString::fromUtf8(c.text)), c.minor) << c.text;
}

// Activity is judged by the trimmed text, not by whether it parses.
TEST(SearchFilters, UnparsableBoundStillCountsAsActive)
{
    SearchFormState s;
    EXPECT_FALSE(hasActiveSearchFilters(s));
    s.minimumText = QStringLiteral("12.345");
    EXPECT_TRUE(hasActiveSearchFilters(s));
    s = {};
    s.keyword = QStringLiteral("   ");
    EXPECT_FALSE(hasActiveSearchFilters(s));
}

TEST(SearchTags, GroupsAddTheirMembers)
{
    db::Tag group;
    group.tagId = QStringLiteral("g");
    group.parent = 1;
    db::Tag member;
    member.tagId = QStringLiteral("m");
    member.parentTagId = QStringLiteral("g");
    db::Tag lone;
    lone.tagId = QStringLiteral("l");
    const std::vector<db::Tag> tags{group, member, lone};
    // No chosen tag means no tag filter, which differs from an empty set that nothing could match.
    EXPECT_EQ(effectiveSearchTagIds({}, tags), std::nullopt);
    // A group keeps its own id beside its members'.
    EXPECT_EQ(effectiveSearchTagIds({QStringLiteral("g")}, tags),
              (QSet<QString>{QStringLiteral("g"), QStringLiteral("m")}));
    EXPECT_EQ(effectiveSearchTagIds({QStringLiteral("l")}, tags), QSet<QString>{QStringLiteral("l")});
}

} // namespace
} // namespace zm::search
