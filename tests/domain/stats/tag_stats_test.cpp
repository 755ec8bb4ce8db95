/*
 * Checks the statistics per tag: colour parsing, expense and income rankings, the view of a single
 * tag, record counts, and the splitting of a whole into basis points. Entries, a map from record
 * id to tag ids, and the tag list go in together; the record id joins an entry to its tags, and
 * the parent id joins a tag to its group. A record with several tags counts in full on each
 * matching row but once in the totals, so rows can add up to more than the total. When a record id
 * repeats in a ranking, its first entry decides.
 */
#include "domain/stats/tag_stats.h"

#include "domain/stats/share_split.h"
#include "support/local_time.h"

#include <gtest/gtest.h>

using namespace zm;
using namespace zm::stats;
using zm::test::localMs;

namespace {

// The default category -1 means none; computeSingleTagStats lists such a record under "未分类".
ledger::LedgerEntry tagEntry(const char* id, ledger::RecordType type, qint64 money,
                             qint64 time = localMs(2025, 3, 10, 12), qint64 cat = -1)
{
    ledger::LedgerEntry e;
    e.recordId = QString::fromUtf8(id);
    e.type = type;
    e.moneyMinor = money;
    e.recordTime = time;
    e.recordCatId = cat;
    return e;
}

TagStatMeta tag(const char* id, const char* name, std::optional<QString> parent = std::nullopt, bool group = false,
                qint64 sort = 0)
{
    return TagStatMeta{QString::fromUtf8(id), QString::fromUtf8(name), std::move(parent), group, std::nullopt, sort};
}

const QString kCny = QStringLiteral("CNY");

// Fixes the bucket to expense and the currency to CNY. With the default options children keep
// their own rows instead of rolling up into their group.
TagRankingsResult rank(const std::vector<ledger::LedgerEntry>& entries, const RecordTagIds& links,
                       const std::vector<TagStatMeta>& tags, TagRankingOptions options = {})
{
    return computeTagRankings(StatBucket::expense, entries, links, tags, kCny, options);
}

} // namespace

TEST(TagColorTest, ReadsEveryColourForm)
{
    // After "#", six digits get alpha FF, eight bring their own alpha, and three are refused. Text
    // without a prefix is read as decimal where it can be, so "123456" becomes 0x01E240, while
    // "abcdef" is taken as hex. A number that fits in 24 bits gets alpha FF, as 255 does;
    // 0X1234567 is larger and keeps its top byte 01. -1 sets all 32 bits.
    const struct {
        std::optional<QString> text;
        std::optional<quint32> argb;
    } cases[] = {
        {QStringLiteral("#FF0000"), 0xFFFF0000u},
        {QStringLiteral("#80FF0000"), 0x80FF0000u},
        {QStringLiteral("#FFF"), std::nullopt},
        {QStringLiteral("0X123"), 0xFF000123u},
        {QStringLiteral("0X1234567"), 0x01234567u},
        {QStringLiteral("255"), 0xFF0000FFu},
        {QStringLiteral("-1"), 0xFFFFFFFFu},
        {QStringLiteral("abcdef"), 0xFFABCDEFu},
        {QStringLiteral("123456"), 0xFF01E240u},
        {QStringLiteral("   "), std::nullopt},
        {QString(), std::nullopt},
        {std::nullopt, std::nullopt},
        {QStringLiteral("#GG0000"), std::nullopt},
        {QStringLiteral("0x"), std::nullopt},
        {QStringLiteral("red"), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseTagColorArgb(c.text), c.argb) << (c.text ? c.text->toStdString() : "absent");
}

TEST(TagRankingsTest, CountsARecordOncePerRowAndOnceInTheTotals)
{
    const std::vector<TagStatMeta> tags{tag("A", "甲"), tag("B", "乙")};
    // A is linked twice but counts once. The share base is the record's 100, not the 200 the two
    // rows add up to, so both rows show 10000.
    const auto r = rank({tagEntry("r1", ledger::RecordType::expense, 100)}, {{"r1", {"A", "B", "A"}}}, tags);
    ASSERT_EQ(r.items.size(), 2u);
    for (const TagRankingItem& item : r.items) {
        EXPECT_EQ(item.moneyMinor, 100);
        EXPECT_EQ(item.count, 1);
        EXPECT_EQ(item.ratioBasisPoints, 10000);
    }
    EXPECT_EQ(r.totalMinor, 100);
    EXPECT_EQ(r.taggedRecordCount, 1);

    // nothing tagged, or only unknown tags: empty
    const auto none = rank({tagEntry("r1", ledger::RecordType::expense, 100)}, {{"r1", {"Z", ""}}}, tags);
    EXPECT_TRUE(none.items.empty());
    EXPECT_EQ(none.totalMinor, 0);
    EXPECT_EQ(none.taggedRecordCount, 0);
}

TEST(TagRankingsTest, RollsChildrenUpIntoTheirGroups)
{
    const std::vector<TagStatMeta> tags{tag("G", "组", std::nullopt, true), tag("A", "甲", QStringLiteral("G")),
                                        tag("B", "乙", QStringLiteral(" G ")),
                                        tag("O", "孤", QStringLiteral("missing"))};
    const std::vector<ledger::LedgerEntry> entries{tagEntry("r1", ledger::RecordType::expense, 100),
                                                   tagEntry("r2", ledger::RecordType::expense, 40),
                                                   tagEntry("r3", ledger::RecordType::expense, 7)};
    const RecordTagIds links{{"r1", {"A", "B"}}, {"r2", {"G", "A"}}, {"r3", {"O"}}};

    // r1 reaches G through both A and B, and r2 through G itself and A. Each counts once, so G
    // gets 100 + 40 = 140 over two records. B finds its group although the parent id is written "
    // G ".
    const auto rolled = rank(entries, links, tags, {true, true});
    ASSERT_EQ(rolled.items.size(), 2u);
    EXPECT_EQ(rolled.items[0].tagId, "G");
    EXPECT_EQ(rolled.items[0].moneyMinor, 140);
    EXPECT_EQ(rolled.items[0].count, 2);
    EXPECT_TRUE(rolled.items[0].isGroup);
    // a child whose parent is missing keeps its own row, without parent name
    EXPECT_EQ(rolled.items[1].tagId, "O");
    EXPECT_EQ(rolled.items[1].parentName, std::nullopt);

    // Without the rollup A has 100 + 40, B 100, G 40 and O 7. The rows add up to 287, but the
    // total takes each record once: 100 + 40 + 7 = 147.
    const auto flat = rank(entries, links, tags);
    ASSERT_EQ(flat.items.size(), 4u);
    EXPECT_EQ(flat.items[0].tagId, "A");
    EXPECT_EQ(flat.items[0].moneyMinor, 140);
    EXPECT_EQ(flat.items[0].parentName, QStringLiteral("组"));
    EXPECT_EQ(flat.totalMinor, 147);
}

TEST(TagRankingsTest, ReadsNoParentFromMinusOneEmptyAndBlank)
{
    for (const char* parent : {"-1", "", "  "}) {
        const TagStatMeta t = tag("A", "甲", QString::fromUtf8(parent));
        EXPECT_EQ(t.normalizedParentId(), std::nullopt) << parent;
    }
    // An id left untrimmed would match no tag, and the child would count as an orphan instead of
    // rolling up.
    EXPECT_EQ(tag("A", "甲", QStringLiteral(" G ")).normalizedParentId(), QStringLiteral("G"));
}

TEST(TagRankingsTest, SkipsRepeatedRecordsAndReceiptsAndKeepsNegativesOutOfTheShareBase)
{
    const std::vector<TagStatMeta> tags{tag("A", "甲", std::nullopt, false, 2), tag("B", "乙", std::nullopt, false, 1),
                                        tag("C", "丙", std::nullopt, false, 1), tag("D", "丁", std::nullopt, false, 1)};
    // An id is marked as seen even when its entry yields no bill. Were only counted entries
    // marked, the 900 below would go to A and raise the total from 800 to 1700.
    ledger::LedgerEntry excluded = tagEntry("r1", ledger::RecordType::expense, 500);
    excluded.excludeExIn = true;
    const std::vector<ledger::LedgerEntry> entries{
        excluded, // yields no bill, but r1 is seen
        tagEntry("r1", ledger::RecordType::expense, 900), // repeated id: never counted
        tagEntry("r2", ledger::RecordType::reimbursementReceipt, 800), // never counted
        tagEntry("r3", ledger::RecordType::expense, 300),
        tagEntry("r4", ledger::RecordType::expense, -100), // a refund-like negative expense
        tagEntry("r5", ledger::RecordType::expense, 300),
        tagEntry("r6", ledger::RecordType::expense, 150),
        tagEntry("r7", ledger::RecordType::expense, 150),
    };
    const RecordTagIds links{{"r1", {"A"}}, {"r2", {"A"}},      {"r3", {"A"}}, {"r4", {"A"}},
                             {"r5", {"B"}}, {"r6", {"C", "D"}}, {"r7", {"D"}}};
    // The refund lowers A to 300 - 100 = 200 and is one of its two records, but the share base
    // takes only positive records: 300 + 300 + 150 + 150 = 900. A's share is 200 / 900 = 2222;
    // against the net total of 800 it would be 2500.
    const auto r = rank(entries, links, tags);
    EXPECT_EQ(r.totalMinor, 300 - 100 + 300 + 150 + 150);
    EXPECT_EQ(r.taggedRecordCount, 5);
    ASSERT_EQ(r.items.size(), 4u);
    // D (300, 2 records) before B (300, 1) before A (200); C last
    EXPECT_EQ(r.items[0].tagId, "D");
    EXPECT_EQ(r.items[1].tagId, "B");
    EXPECT_EQ(r.items[2].tagId, "A");
    EXPECT_EQ(r.items[2].moneyMinor, 200);
    EXPECT_EQ(r.items[2].count, 2);
    // shares against the positive total 900
    EXPECT_EQ(r.items[1].ratioBasisPoints, 3333);
    EXPECT_EQ(r.items[2].ratioBasisPoints, 2222);

    // equal amounts and counts: sort key, then id
    const auto ties = rank(std::vector<ledger::LedgerEntry>{tagEntry("x", ledger::RecordType::expense, 10),
                                                            tagEntry("y", ledger::RecordType::expense, 10),
                                                            tagEntry("z", ledger::RecordType::expense, 10)},
                           {{"x", {"A"}}, {"y", {"C"}}, {"z", {"B"}}}, tags);
    ASSERT_EQ(ties.items.size(), 3u);
    // B and C both have sort 1, so the smaller id goes first; A has sort 2 and comes last despite
    // its id.
    EXPECT_EQ(ties.items[0].tagId, "B");
    EXPECT_EQ(ties.items[1].tagId, "C");
    EXPECT_EQ(ties.items[2].tagId, "A");
}

// The seen ids are shared by both buckets: the expense r1 claims the id, so the income of 900 is
// missing from the income ranking too. A call for the income bucket alone must also let the
// expense entry claim it, or the two ways would differ.
TEST(TagRankingsTest, BothRankingsInOnePassMatchEachBucketsOwn)
{
    const std::vector<TagStatMeta> tags{tag("G", "组", std::nullopt, true), tag("A", "甲", QStringLiteral("G")),
                                        tag("B", "乙")};
    const std::vector<ledger::LedgerEntry> entries{
        tagEntry("r1", ledger::RecordType::expense, 100),
        tagEntry("r1", ledger::RecordType::income, 900), // repeated id: the first entry decided
        tagEntry("r2", ledger::RecordType::income, 50),
        tagEntry("r3", ledger::RecordType::expense, 30),
        tagEntry("r4", ledger::RecordType::reimbursementReceipt, 70),
        tagEntry("r5", ledger::RecordType::income, 20),
    };
    const RecordTagIds links{{"r1", {"A"}}, {"r2", {"A", "B", "G"}}, {"r3", {"B", "Z"}}, {"r4", {"B"}}, {"r5", {"Z"}}};
    // Flattens a result into lines of tag, amount, count and share, with the totals last. One
    // comparison then covers the row order as well as the values.
    const auto rows = [](const TagRankingsResult& r) {
        std::vector<std::string> out;
        for (const TagRankingItem& item : r.items)
            out.push_back(item.tagId.toStdString() + " " + item.moneyMinor.str() + " " + std::to_string(item.count)
                          + " " + std::to_string(item.ratioBasisPoints));
        out.push_back("total " + r.totalMinor.str() + " " + std::to_string(r.taggedRecordCount));
        return out;
    };
    // The expense base is 100 + 30, which gives 7692 and 2308. With the rollup A's 100 moves to G.
    // In income r2 carries A, B and G; rolled up, A and G meet in one row that still holds 50. r5
    // has only the unknown tag Z, so its 20 stays out of the total.
    const struct {
        bool rollup;
        std::vector<std::string> expense;
        std::vector<std::string> income;
    } cases[] = {
        {false,
         {"A 100 1 7692", "B 30 1 2308", "total 130 2"},
         {"A 50 1 10000", "B 50 1 10000", "G 50 1 10000", "total 50 1"}},
        {true, {"G 100 1 7692", "B 30 1 2308", "total 130 2"}, {"B 50 1 10000", "G 50 1 10000", "total 50 1"}},
    };
    for (const auto& c : cases) {
        const TagRankingOptions options{true, c.rollup};
        const TagRankingPair pair = computeTagRankingPair(entries, links, tags, kCny, options);
        EXPECT_EQ(pair.expense.bucket, StatBucket::expense);
        EXPECT_EQ(pair.income.bucket, StatBucket::income);
        EXPECT_EQ(rows(pair.expense), c.expense) << c.rollup;
        EXPECT_EQ(rows(pair.income), c.income) << c.rollup;
        EXPECT_EQ(rows(computeTagRankings(StatBucket::expense, entries, links, tags, kCny, options)), c.expense);
        EXPECT_EQ(rows(computeTagRankings(StatBucket::income, entries, links, tags, kCny, options)), c.income);
        // The compact entries of the same records rank alike.
        std::vector<ledger::StatEntry> compact;
        // The copies keep the order of the entries, which matters because the first r1 decides.
        for (const ledger::LedgerEntry& entry : entries)
            compact.push_back(ledger::compactStatEntryOf(entry));
        const TagRankingPair compactPair = computeTagRankingPair(compact, links, tags, kCny, options);
        EXPECT_EQ(rows(compactPair.expense), c.expense) << c.rollup;
        EXPECT_EQ(rows(compactPair.income), c.income) << c.rollup;
    }
}

TEST(SingleTagStatsTest, BreaksAGroupDownByCategoryAndChild)
{
    const std::vector<TagStatMeta> tags{tag("G", "出行", std::nullopt, true),
                                        tag("A", "火车", QStringLiteral("G"), false, 2),
                                        tag("B", "飞机", QStringLiteral("G"), false, 1)};
    // Category 11 has its parent 1 in the map, while 50 names parent 99, which isn't there. This
    // gives the breakdown one child to fold into its parent and one orphan.
    const std::map<qint64, CategoryMeta> cats{
        {1, {1, "交通", "car", 0, -1, 0}}, {11, {11, "高铁", "train", 0, 1, 0}}, {50, {50, "孤儿", "x", 0, 99, 3}}};
    const std::vector<ledger::LedgerEntry> entries{
        tagEntry("r1", ledger::RecordType::expense, 100, localMs(2025, 3, 1), 11),
        tagEntry("r2", ledger::RecordType::expense, 300, localMs(2025, 3, 5), 50),
        tagEntry("r3", ledger::RecordType::income, 50, localMs(2025, 3, 3), -1),
        tagEntry("r4", ledger::RecordType::transfer, 70, localMs(2025, 3, 4))};
    const RecordTagIds links{{"r1", {"A"}}, {"r2", {"G", "B"}}, {"r3", {"B", "B"}}, {"r4", {"A"}}};
    const auto s = computeSingleTagStats(cats, entries, links, tags, kCny, QStringLiteral("G"));
    EXPECT_TRUE(s.isGroupView);
    ASSERT_EQ(s.children.size(), 2u);
    EXPECT_EQ(s.children[0].tagId, "B"); // by sort
    // Newest first: 5, 4, 3 and 1 March. The transfer r4 is listed although it adds to neither
    // sum, and net is income minus expense, 50 - 400.
    EXPECT_EQ(s.recordIds, QStringList({"r2", "r4", "r3", "r1"}));
    EXPECT_EQ(s.expenseMinor, 400);
    EXPECT_EQ(s.incomeMinor, 50);
    EXPECT_EQ(s.netMinor, -350);
    ASSERT_EQ(s.expenseBreakdown.size(), 2u);
    EXPECT_EQ(s.expenseBreakdown[0].categoryId, 50); // an orphan stands for itself
    EXPECT_EQ(s.expenseBreakdown[0].ratioText(), "75.00%");
    EXPECT_EQ(s.expenseBreakdown[1].categoryId, 1); // a child counts under its parent
    ASSERT_EQ(s.incomeBreakdown.size(), 1u);
    EXPECT_EQ(s.incomeBreakdown[0].name, "未分类");
    EXPECT_EQ(s.incomeBreakdown[0].sort, 999999);
    // child rows, plus the group's own row (r2 carries G and B: in both)
    ASSERT_EQ(s.childBreakdown.size(), 3u);
    // r2's 300 stands on both B's row and the direct row, so the rows' expenses add up to 300 +
    // 300 + 100 = 700 against a total of 400. r3 links B twice but adds its 50 once.
    EXPECT_EQ(s.childBreakdown[0].tagId, "B");
    EXPECT_EQ(s.childBreakdown[0].expenseMinor, 300);
    EXPECT_EQ(s.childBreakdown[0].incomeMinor, 50);
    EXPECT_TRUE(s.childBreakdown[1].isDirect);
    EXPECT_EQ(s.childBreakdown[1].name, "出行直属");
    EXPECT_EQ(s.childBreakdown[2].tagId, "A");
    EXPECT_EQ(s.childBreakdown[2].count, 2); // the transfer counts without an amount
}

// No tag has the id "gone", but A names it as its parent. That is enough for a group view that
// takes in A's record.
TEST(SingleTagStatsTest, ViewsAnUnknownIdAsAPlaceholderWithItsChildren)
{
    const std::vector<TagStatMeta> tags{tag("A", "甲", QStringLiteral("gone")), tag("E", "空组", std::nullopt, true)};
    const std::vector<ledger::LedgerEntry> entries{tagEntry("r1", ledger::RecordType::expense, 10)};
    const auto s = computeSingleTagStats({}, entries, {{"r1", {"A"}}}, tags, kCny, QStringLiteral("gone"));
    EXPECT_EQ(s.tag.name, "未知标签");
    EXPECT_EQ(s.tag.sort, 0);
    EXPECT_TRUE(s.isGroupView);
    ASSERT_EQ(s.children.size(), 1u);
    EXPECT_EQ(s.recordCount, 1);
    ASSERT_EQ(s.childBreakdown.size(), 1u); // no direct row: nothing carries "gone" itself
    EXPECT_FALSE(s.childBreakdown[0].isDirect);

    // E has no children and no records; its own group flag makes this a group view.
    const auto empty = computeSingleTagStats({}, {}, {}, tags, kCny, QStringLiteral("E"));
    EXPECT_TRUE(empty.isGroupView);
    EXPECT_TRUE(empty.childBreakdown.empty());
}

TEST(TagRecordCountsTest, CountsAGroupAndItsChildOnOneRecordOnce)
{
    const std::vector<TagStatMeta> tags{tag("G", "组", std::nullopt, true), tag("A", "甲", QStringLiteral("G")),
                                        tag("N", "无")};
    // r2 reaches G only through its child A, while r1 carries both and adds one. N has no record
    // and still gets an entry of 0, whereas the empty tag id gets none.
    const auto counts = computeTagRecordCounts({{"r1", {"G", "A"}}, {"r2", {"A", ""}}}, tags);
    EXPECT_EQ(counts.at("G"), 2);
    EXPECT_EQ(counts.at("A"), 2);
    EXPECT_EQ(counts.at("N"), 0);
    EXPECT_EQ(counts.size(), 3u);
}

TEST(TagRecordCountsTest, CountsEachRecordOncePerTagAndGroup)
{
    // G{A, B}; C under the sub-tag A (not a group: no group count); links
    // to unknown tags are ignored.
    const std::vector<TagStatMeta> tags{tag("G", "组", std::nullopt, true), tag("A", "甲", QStringLiteral("G")),
                                        tag("B", "乙", QStringLiteral("G")), tag("C", "丙", QStringLiteral("A"))};
    // Counts climb one level, and only to a group: r3 on C adds nothing to A, nor to G above A.
    // Without that limit G would reach 4.
    const auto counts = computeTagRecordCounts(
        {{"r1", {"A", "B"}}, {"r2", {"B", "B"}}, {"r3", {"C", "X"}}, {"r4", {"G"}}, {"r5", {}}}, tags);
    EXPECT_EQ(counts.at("G"), 3); // r1 (twice over), r2, r4
    EXPECT_EQ(counts.at("A"), 1);
    EXPECT_EQ(counts.at("B"), 2);
    EXPECT_EQ(counts.at("C"), 1);
    EXPECT_EQ(counts.size(), 4u);
}

TEST(ShareSplitTest, SplitsTheWholeByLargestRemainder)
{
    // Each positive amount gets its share rounded down, then the points left over go to the
    // largest remainders, and among equal ones to the later entries. For {2, 1}, 6666 + 3333
    // leaves one point, which goes to the 6666.67. Seven ones take 7 * 1428 = 9996, and the last
    // four get the other 4. Zero and negative amounts get 0 and stay out of the sum; with no
    // positive amount the parts don't reach 10000 but are all 0.
    const struct {
        std::vector<qint64> amounts;
        std::vector<int> parts;
    } cases[] = {
        {{1, 1, 1}, {3333, 3333, 3334}},
        {{5}, {10000}},
        {{1, 0, -4, 1}, {5000, 0, 0, 5000}},
        {{0, -1}, {0, 0}},
        {{}, {}},
        {{2, 1}, {6667, 3333}},
        {{1, 1, 1, 1, 1, 1, 1}, {1428, 1428, 1428, 1429, 1429, 1429, 1429}},
    };
    for (const auto& c : cases) {
        std::vector<BigInt> amounts(c.amounts.begin(), c.amounts.end());
        EXPECT_EQ(splitBasisPoints(amounts), c.parts);
    }
    // shareBasisPoints rounds one share by itself, with half going up, so several of them need not
    // add up to 10000: three equal thirds give 3333 each, 9999 together. A whole of 0 gives 0
    // instead of a division by zero, and a negative part gives 0 as well.
    EXPECT_EQ(shareBasisPoints(1, 30000), 0);
    EXPECT_EQ(shareBasisPoints(1, 20000), 1);
    EXPECT_EQ(shareBasisPoints(5, 0), 0);
    EXPECT_EQ(shareBasisPoints(-5, 10), 0);
}
