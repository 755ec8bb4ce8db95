/*
 * Checks the three-way merge of simple tables, where a base and two changed sides become one set
 * of rows keyed by id. The helper mergeTable builds the base-to-local diff, hands it to the merge
 * for remarks or for other tables, and returns no value when the sides conflict. An empty result
 * is therefore different from a missing one: it means that the merge succeeded and no rows are
 * left. The tests go through edits and deletions of known rows, then additions on both sides,
 * which are either folded into the remote row or given a new id.
 */
#include "domain/sync/merge/leaf_merge.h"

#include <gtest/gtest.h>

namespace zm::sync {
namespace {

// The merged rows of `table` over the three lists, as key -> row.
std::optional<MergedTableRows> mergeTable(const char* table, const Json& base, const Json& local, const Json& remote)
{
    // The doubled braces build an object with one member, the table name mapped to its rows.
    Json baseTables{{table, base}};
    Json localTables{{table, local}};
    const BaseLocalDiffRepresentation representation =
        buildBaseLocalDiffRepresentation({}, baseTables, {}, localTables);
    // The diff is a reference reached through representation, which must stay alive until the
    // merge call below has returned.
    const BaseLocalTableDiff& diff = *representation.table(QString::fromLatin1(table));
    // Remarks have a merge of their own because their counters are added up; the other tables
    // share one that is told the table name.
    if (QLatin1String(table) == QLatin1String("remark"))
        return mergeRemarkRows(diff, &local, &remote);
    return mergeLeafIntPkRows(diff, &local, &remote, QString::fromLatin1(table));
}

// A null counter leaves the key out entirely, which is how a test expresses a row without
// used_times. The shared default category makes equal texts equal remarks.
Json remark(qint64 id, const char* content, Json used, qint64 category = 12)
{
    Json row{{"id", id}, {"content", content}, {"record_cat_id", category}};
    if (!used.is_null())
        row["used_times"] = used;
    return row;
}

TEST(LeafMergeTest, RemarkCountersAddUpAcrossBothSides)
{
    struct Case {
        qint64 base, local, remote, merged;
    };
    // The result is local + remote - base, but not below zero. 5 + 4 - 3 gives 6; 0 + 1 - 5 would
    // give -4 and becomes 0; 5 + 7 - 5 gives 7.
    for (const Case& c : {Case{3, 5, 4, 6}, Case{5, 0, 1, 0}, Case{5, 5, 7, 7}}) {
        SCOPED_TRACE(c.merged);
        const auto rows =
            mergeTable("remark", Json::array({remark(1, "午饭", c.base)}), Json::array({remark(1, "午饭", c.local)}),
                       Json::array({remark(1, "午饭", c.remote)}));
        ASSERT_TRUE(rows);
        EXPECT_EQ((*rows->find(qint64(1)))["used_times"], c.merged);
    }
    // Content changed on one side, counter raised on the other.
    const auto rows = mergeTable("remark", Json::array({remark(1, "c", 5)}), Json::array({remark(1, "d", 5)}),
                                 Json::array({remark(1, "c", 7)}));
    ASSERT_TRUE(rows);
    // The two fields are merged separately: the text comes from the local side, and the counter is
    // 5 + 7 - 5 = 7.
    EXPECT_EQ((*rows->find(qint64(1)))["content"], "d");
    EXPECT_EQ((*rows->find(qint64(1)))["used_times"], 7);
    // Both sides gave it other texts.
    EXPECT_FALSE(mergeTable("remark", Json::array({remark(1, "c", 5)}), Json::array({remark(1, "d", 5)}),
                            Json::array({remark(1, "e", 5)})));
    // Deleted on one side, changed on the other.
    EXPECT_FALSE(
        mergeTable("remark", Json::array({remark(1, "c", 5)}), Json::array(), Json::array({remark(1, "e", 5)})));
    // Deleted on one side, only its counter moved on the other: also a change.
    EXPECT_FALSE(
        mergeTable("remark", Json::array({remark(1, "c", 5)}), Json::array(), Json::array({remark(1, "c", 6)})));
}

// Without a base row, two additions with equal text and category are taken as the same remark,
// while equal ids alone mean nothing.
TEST(LeafMergeTest, RemarkAddedOnBothSidesIsFoldedOrRenumbered)
{
    {
        // The folded row keeps the remote id 9. There is no base counter to subtract, so the
        // counts simply add: 2 + 3 = 5.
        const auto rows = mergeTable("remark", Json::array(), Json::array({remark(7, "午饭", 2)}),
                                     Json::array({remark(9, "午饭", 3)}));
        ASSERT_TRUE(rows);
        ASSERT_EQ(rows->size(), 1u);
        EXPECT_EQ((*rows->find(qint64(9)))["used_times"], 5);
    }
    {
        // A missing local counter counts as 1.
        const auto rows = mergeTable("remark", Json::array(), Json::array({remark(7, "午饭", nullptr)}),
                                     Json::array({remark(9, "午饭", 3)}));
        ASSERT_TRUE(rows);
        EXPECT_EQ((*rows->find(qint64(9)))["used_times"], 4);
    }
    {
        // One id, other contents: the local row moves above both sides' ids.
        const auto rows = mergeTable("remark", Json::array(), Json::array({remark(7, "午饭", 2), remark(3, "x", 1)}),
                                     Json::array({remark(7, "晚饭", 1), remark(5, "y", 1)}));
        ASSERT_TRUE(rows);
        // The remote row keeps the disputed id 7. The highest id on either side is 7, so the local
        // row becomes 8.
        EXPECT_EQ((*rows->find(qint64(7)))["content"], "晚饭");
        // Stops the test here if the row is missing, before the pointer is dereferenced below.
        ASSERT_NE(rows->find(qint64(8)), nullptr);
        EXPECT_EQ((*rows->find(qint64(8)))["content"], "午饭");
        // The id inside the row has to follow the new key, or the row would contradict its place
        // in the table.
        EXPECT_EQ((*rows->find(qint64(8)))["id"], 8);
    }
    {
        // A local addition repeating a base remark's identity is its own row.
        const auto rows =
            mergeTable("remark", Json::array({remark(1, "午饭", 2)}),
                       Json::array({remark(1, "午饭", 2), remark(2, "午饭", 1)}), Json::array({remark(1, "午饭", 2)}));
        ASSERT_TRUE(rows);
        // Folding pairs a local addition with a remote addition. The remote side added nothing, so
        // remark 2 stays beside remark 1.
        EXPECT_EQ(rows->size(), 2u);
    }
}

// Content and times are fixed, so two notes with the same title differ in their id alone.
Json note(qint64 id, const char* title)
{
    return {{"id", id}, {"title", title}, {"content", "c"}, {"create_time", 1}, {"update_time", 1}};
}

TEST(LeafMergeTest, LeafRowsTakeTheSideThatChangedThem)
{
    const Json base = Json::array({note(1, "a")});
    {
        const auto rows = mergeTable("note", base, Json::array({note(1, "b")}), base);
        ASSERT_TRUE(rows);
        EXPECT_EQ((*rows->find(qint64(1)))["title"], "b");
    }
    {
        // Both sides made the same edit, which is agreement and not a conflict.
        const auto rows =
            mergeTable("bank_card", Json::array({{{"id", 1}, {"card_name", "a"}}}),
                       Json::array({{{"id", 1}, {"card_name", "b"}}}), Json::array({{{"id", 1}, {"card_name", "b"}}}));
        ASSERT_TRUE(rows);
        EXPECT_EQ((*rows->find(qint64(1)))["card_name"], "b");
    }
    // Different edits of one row conflict, and so does a deletion against an edit. A deletion
    // against an unchanged row goes through and leaves an empty result.
    EXPECT_FALSE(mergeTable("note", base, Json::array({note(1, "b")}), Json::array({note(1, "c")})));
    EXPECT_FALSE(mergeTable("note", base, Json::array(), Json::array({note(1, "c")})));
    const auto gone = mergeTable("note", base, Json::array(), base);
    ASSERT_TRUE(gone);
    EXPECT_TRUE(gone->empty());
}

TEST(LeafMergeTest, EqualNotesAddedOnBothSidesAreFolded)
{
    {
        const auto rows = mergeTable("note", Json::array(), Json::array({note(4, "x")}), Json::array({note(6, "x")}));
        ASSERT_TRUE(rows);
        ASSERT_EQ(rows->size(), 1u);
        EXPECT_NE(rows->find(qint64(6)), nullptr);
    }
    {
        // Each remote addition absorbs one local addition.
        const auto rows =
            mergeTable("note", Json::array(), Json::array({note(4, "x"), note(5, "x")}), Json::array({note(6, "x")}));
        ASSERT_TRUE(rows);
        // Note 6 absorbs note 4 and is then used up, so note 5 remains as a row of its own.
        ASSERT_EQ(rows->size(), 2u);
        EXPECT_NE(rows->find(qint64(6)), nullptr);
        EXPECT_NE(rows->find(qint64(5)), nullptr);
    }
}

Json rule(qint64 id, const char* key, const char* mapInfo)
{
    return {{"id", id}, {"key", key}, {"map_info", mapInfo}, {"draft", nullptr}};
}

// Two rules added under one key must agree in full to be folded; any other difference is a
// conflict, because the key may not end up with two meanings. Drafts are the exception and may
// stand side by side.
TEST(LeafMergeTest, KeywordRulesMatchByTheirKey)
{
    struct Case {
        const char* name;
        Json local;
        Json remote;
        std::optional<size_t> rows; // none: conflict
    };
    // Local rows use id 4 and remote rows id 6, so the ids never collide and the key decides
    // alone. " 午饭" and "午饭" are the same key after trimming, but the rows are not equal, hence a
    // conflict. KEY_CONFIG rows with other contents conflict as well, while differing KEY_DRAFT
    // rows are both kept.
    const std::vector<Case> cases{
        {"same key, other map_info", rule(4, "午饭", "{\"categoryId\":1}"), rule(6, "午饭", "{\"categoryId\":2}"),
         std::nullopt},
        {"equal but for the id", rule(4, "午饭", "{\"categoryId\":1}"), rule(6, "午饭", "{\"categoryId\":1}"), 1},
        {"keys equal after trimming", rule(4, " 午饭", "{\"categoryId\":1}"), rule(6, "午饭", "{\"categoryId\":1}"),
         std::nullopt},
        {"configuration rows", rule(4, "KEY_CONFIG", "{\"a\":1}"), rule(6, "KEY_CONFIG", "{\"a\":2}"), std::nullopt},
        {"drafts that differ", rule(4, "KEY_DRAFT", "{\"a\":1}"), rule(6, "KEY_DRAFT", "{\"a\":2}"), 2},
        {"drafts that are equal", rule(4, "KEY_DRAFT", "{\"a\":1}"), rule(6, "KEY_DRAFT", "{\"a\":1}"), 1},
        {"other keys", rule(4, "早饭", "{\"a\":1}"), rule(6, "午饭", "{\"a\":1}"), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto rows = mergeTable("auto_map", Json::array(), Json::array({c.local}), Json::array({c.remote}));
        // Leaves before the result is dereferenced, as a conflict holds no rows.
        if (!c.rows) {
            EXPECT_FALSE(rows);
            continue;
        }
        ASSERT_TRUE(rows);
        EXPECT_EQ(rows->size(), *c.rows);
        // Whether the rows were folded or kept apart, the remote one is present under its own id.
        EXPECT_NE(rows->find(qint64(6)), nullptr);
    }
}

TEST(LeafMergeTest, EmptySidesGiveNothingAndInputsStayAsTheyWere)
{
    const auto empty = mergeTable("record_template", Json::array(), Json::array(), Json::array());
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
    const Json local = Json::array({note(2, "x")});
    // Taken before the merge. The local note has to be renumbered from 2 to 3, so a merge that
    // worked on its input directly would show up in the comparison.
    const Json copy = local;
    const auto rows = mergeTable("note", Json::array(), local, Json::array({note(2, "y")}));
    ASSERT_TRUE(rows);
    EXPECT_EQ(local, copy);
    EXPECT_EQ((*rows->find(qint64(3)))["title"], "x");
}

} // namespace
} // namespace zm::sync
