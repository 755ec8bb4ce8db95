// The tags page's sections and orders: groups, sub-tags and standalone tags
// decided from the list (a sub-tag of a missing or plain parent is
// standalone), the pending order and when a delivery ends it, a drop within
// each section, and the canonical order it writes.
#include "domain/catalog/tag_sections.h"

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::catalog;
namespace {

TagItem tag(const char* id, bool group = false, const char* parent = "", bool hidden = false)
{
    return TagItem{QString::fromLatin1(id), QString::fromLatin1(id), group, QString::fromLatin1(parent), hidden};
}

QStringList ids(std::initializer_list<const char*> list)
{
    QStringList out;
    for (const char* s : list)
        out.append(QString::fromLatin1(s));
    return out;
}

QStringList tagIdsOf(const std::vector<TagItem>& items)
{
    QStringList out;
    for (const TagItem& t : items)
        out.append(t.tagId);
    return out;
}

TEST(TagSectionsTest, KindsAreDecidedFromTheList)
{
    // s4's parent is a plain tag, s5's parent is gone: both are standalone.
    const std::vector<TagItem> tags{tag("G", true),          tag("s1"),
                                    tag("a", false, "G"),    tag("H", true, "", true),
                                    tag("s4", false, "s1"),  tag("b", false, "G"),
                                    tag("s5", false, "gone")};
    const TagSections s = tagSectionsOf(tags);
    ASSERT_EQ(s.groups.size(), 2u);
    EXPECT_EQ(s.groups[0].group.tagId, QStringLiteral("G"));
    EXPECT_EQ(tagIdsOf(s.groups[0].children), ids({"a", "b"}));
    EXPECT_TRUE(s.groups[1].children.empty());
    EXPECT_EQ(tagIdsOf(s.standalone), ids({"s1", "s4", "s5"}));
    EXPECT_EQ(canonicalTagOrder(s), ids({"G", "a", "b", "H", "s1", "s4", "s5"}));
    EXPECT_TRUE(tagSectionsOf({}).groups.empty());
}

TEST(TagSectionsTest, DropsWithinASectionGiveTheCanonicalOrder)
{
    const TagSections s = tagSectionsOf({tag("G", true), tag("a", false, "G"), tag("b", false, "G"), tag("s1"),
                                         tag("s2"), tag("s3", false, "", true), tag("K", true)});
    struct Case {
        const char* name;
        TagList list;
        const char* group;
        int from;
        int to;
        std::optional<QStringList> order;
    };
    const std::vector<Case> cases{
        {"first standalone to the end", TagList::standalone, "", 0, 2, ids({"G", "a", "b", "K", "s2", "s3", "s1"})},
        {"a group moves with its sub-tags", TagList::groups, "", 0, 1, ids({"K", "G", "a", "b", "s1", "s2", "s3"})},
        {"sub-tags within their group", TagList::children, "G", 1, 0, ids({"G", "b", "a", "K", "s1", "s2", "s3"})},
        {"a drop on its own place", TagList::standalone, "", 1, 1, std::nullopt},
        {"out of range", TagList::children, "G", 0, 2, std::nullopt},
        {"no such group", TagList::children, "X", 0, 1, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(reorderedTagIds(s, c.list, QString::fromLatin1(c.group), c.from, c.to), c.order) << c.name;
}

TEST(TagSectionsTest, ThePendingOrderIsShownUntilADeliveryEndsIt)
{
    const std::vector<TagItem> stored{tag("a"), tag("b"), tag("c")};
    const QStringList pending = ids({"c", "a", "b"});
    EXPECT_EQ(tagIdsOf(applyPendingOrder(stored, pending)), pending);
    EXPECT_EQ(tagIdsOf(applyPendingOrder(stored, std::nullopt)), ids({"a", "b", "c"}));
    EXPECT_EQ(tagIdsOf(applyPendingOrder(stored, ids({"c", "a"}))), ids({"a", "b", "c"})); // another length
    EXPECT_EQ(tagIdsOf(applyPendingOrder(stored, ids({"c", "a", "x"}))), ids({"a", "b", "c"})); // an unknown id

    EXPECT_FALSE(pendingOrderSettled(stored, pending)); // the write has not landed yet
    EXPECT_TRUE(pendingOrderSettled({tag("c"), tag("a"), tag("b")}, pending));
    EXPECT_TRUE(pendingOrderSettled({tag("c"), tag("a"), tag("b"), tag("d")}, pending)); // added elsewhere
}

} // namespace
} // namespace zm::test
