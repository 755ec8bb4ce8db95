/*
 * Runs the tag commands of the catalog service on a test database and reads the outcome back from
 * the tables with plain SQL. Calls are awaited one after another, each under a fresh id from
 * nextId() except where a test reuses an id to provoke a conflict. The cases cover trimming, sort
 * positions, the checks on a parent group, hiding and reordering, and how a deleted group
 * disappears from link rows and from the tag lists that other tables keep as text.
 */
#include "data/catalog/catalog_fixture.h"

#include <QUuid>

namespace zm::test {
using namespace zm::catalog;
namespace {

class TagTest : public CatalogFixture {
public:
    // Takes a new command id on each call, so two tags with equal arguments are two commands and
    // not a replay of the first. Returns the id of the new tag.
    QString tag(const QString& name, std::optional<QString> group = std::nullopt, bool isGroup = false)
    {
        return await(service.createTag(nextId(), TagDraft{.name = name, .isGroup = isGroup, .parentGroupId = group}));
    }
};

TEST_F(TagTest, CreateAppendsOverAllTagsAndChecksTheGroup)
{
    const QString group = tag(QStringLiteral(" 旅行 "), std::nullopt, true);
    const QString plain = tag(QStringLiteral("机票"), group);
    EXPECT_EQ(group.size(), 36);
    EXPECT_EQ(QUuid::fromString(plain).version(), QUuid::Random);
    EXPECT_NE(group, plain);
    // Sort runs over all tags and does not restart inside a group: the group gets 1 and its member
    // 2. The name is stored trimmed. COALESCE is needed because in SQL one NULL operand turns the
    // whole joined string into NULL.
    EXPECT_EQ(column(QStringLiteral("SELECT name || ':' || sort || ':' || parent || ':' || COALESCE(parent_tag_id, "
                                    "'NULL') || ':' || hidden FROM tag ORDER BY sort")),
              (QStringList{"旅行:1:1:NULL:0", QStringLiteral("机票:2:0:%1:0").arg(group)}));

    // A group given a parent group stores none.
    const QString nested = tag(QStringLiteral("组2"), group, true);
    EXPECT_EQ(column(QStringLiteral("SELECT COALESCE(parent_tag_id, 'NULL') FROM tag WHERE tag_id = ?1"), {nested}),
              QStringList{"NULL"});
    EXPECT_FAILURE(tag(QStringLiteral("x"), QStringLiteral("nope")), validation, "父标签不存在");
    // This parent exists but was created with isGroup false, so it fails a different check than
    // the unknown id above.
    EXPECT_FAILURE(tag(QStringLiteral("x"), plain), validation, "父标签不是标签组");
    EXPECT_FAILURE(tag(QStringLiteral("  ")), validation, "标签名称不能为空");
}

TEST_F(TagTest, UpdateHideAndReorder)
{
    const QString id = await(service.createTag(
        nextId(), TagDraft{.name = QStringLiteral("a"), .isGroup = false, .color = QStringLiteral("#123456")}));
    const QString other = tag(QStringLiteral("b"));
    // Passing no colour clears the stored one: #123456 becomes NULL.
    EXPECT_EQ(await(service.updateTag(nextId(), id, QStringLiteral(" 新名 "), std::nullopt)), id);
    EXPECT_EQ(column(QStringLiteral("SELECT name || ':' || COALESCE(color, 'NULL') FROM tag WHERE tag_id = ?1"), {id}),
              QStringList{"新名:NULL"});
    EXPECT_FAILURE(await(service.updateTag(nextId(), QStringLiteral("nope"), QStringLiteral("x"), std::nullopt)),
                   validation, "标签不存在");
    await(service.setTagHidden(nextId(), id, true));
    EXPECT_EQ(scalar(QStringLiteral("SELECT hidden FROM tag WHERE tag_id = ?1"), {id}), 1);
    EXPECT_FAILURE(await(service.setTagHidden(nextId(), QStringLiteral("nope"), true)), validation, "标签不存在");
    // Positions are written from 0 in list order, and the unknown id at the end is passed over
    // without an error.
    await(service.reorderTags(nextId(), {other, id, QStringLiteral("nope")}));
    EXPECT_EQ(column(QStringLiteral("SELECT name || ':' || sort FROM tag ORDER BY sort")),
              (QStringList{"b:0", "新名:1"}));
    // An id listed twice keeps its last position.
    await(service.reorderTags(nextId(), {id, other, id}));
    // The list id, other, id gives 0, 1 and then 2 to its entries; the last write for the repeated
    // tag wins, so the result is 1 and 2 and position 0 stays empty.
    EXPECT_EQ(column(QStringLiteral("SELECT name || ':' || sort FROM tag ORDER BY sort")),
              (QStringList{"b:1", "新名:2"}));
}

TEST_F(TagTest, DeleteGroupRemovesMembersLinksAndListEntries)
{
    const QString group = tag(QStringLiteral("组"), std::nullopt, true);
    const QString m1 = tag(QStringLiteral("m1"), group);
    const QString m2 = tag(QStringLiteral("m2"), group);
    const QString a = tag(QStringLiteral("a"));
    const QString c = tag(QStringLiteral("c"));
    for (const QString& t : {group, m1, m2, a})
        exec(QStringLiteral("INSERT INTO tag_record (tag_id, record_id) VALUES (?1, 'r1')"), {t});
    // Three shapes of comma list: i mixes a kept tag, a group member and another kept tag; j holds
    // just a member; k holds one kept tag with spaces around it.
    exec(QStringLiteral("INSERT INTO installment (name, principal_minor, periods, charge_minor, charge_way, "
                        "remainder_in, cal_way, start_date, asset_id, next_period, next_period_date, book_id, "
                        "create_date, tags) VALUES ('i', 0, 1, 0, 0, 0, 0, 0, 1, 1, 0, 1, 0, ?1), ('j', 0, 1, 0, 0, 0, "
                        "0, 0, 1, 1, 0, 1, 0, ?2), ('k', 0, 1, 0, 0, 0, 0, 0, 1, 1, 0, 1, 0, ?3)"),
         {QStringLiteral("%1,%2,%3").arg(a, m1, c), m2, QStringLiteral(" %1 ").arg(c)});
    exec(QStringLiteral("INSERT INTO record_period (record_type, money_minor, book_id, period_type, period_type_date, "
                        "period_start_date, period_end_date, create_time, tags) VALUES (0, 0, 1, 0, '', 0, 0, 0, ?1)"),
         {QStringLiteral("%1,%2").arg(group, a)});
    exec(QStringLiteral("INSERT INTO record_template (id, type, money_minor, book_id, create_date, tags) VALUES (1, 0, "
                        "0, 1, 0, ?1)"),
         {QStringLiteral(R"(["%1","%2"])").arg(a, m1)});

    await(service.deleteTag(nextId(), group));
    EXPECT_EQ(column(QStringLiteral("SELECT name FROM tag ORDER BY sort")), (QStringList{"a", "c"}));
    EXPECT_EQ(column(QStringLiteral("SELECT tag_id FROM tag_record")), QStringList{a});
    // i closes up to "a,c" and j, left with no tag, becomes NULL. k held nothing to remove, so its
    // text stays as it was, spaces included.
    EXPECT_EQ(column(QStringLiteral("SELECT COALESCE(tags, 'NULL') FROM installment ORDER BY id")),
              (QStringList{QStringLiteral("%1,%2").arg(a, c), "NULL", QStringLiteral(" %1 ").arg(c)}));
    EXPECT_EQ(column(QStringLiteral("SELECT tags FROM record_period")), QStringList{a});
    // The template's list went in as a JSON array and comes back in the plain comma form once a
    // member has been taken out.
    EXPECT_EQ(column(QStringLiteral("SELECT tags FROM record_template")), QStringList{a});
}

TEST_F(TagTest, DeletingAnUnknownTagSucceedsAndIsJournalled)
{
    tag(QStringLiteral("a"));
    await(service.deleteTag(QStringLiteral("del"), QStringLiteral("nope")));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM tag")), 1);
    // The same id with another tag conflicts, which shows that the delete that found nothing still
    // left its journal row.
    EXPECT_FAILURE(await(service.deleteTag(QStringLiteral("del"), QStringLiteral("other"))), conflict,
                   "同一提交标识的内容发生变化");
}

} // namespace
} // namespace zm::test
