/*
 * Runs the live reads behind the tag statistics: the records of a window, the tag ids linked to
 * them, and both together for chosen tags. A window is a book with an optional start and end, and
 * the reads are expected to agree on which records belong to it. Each test fills a small ledger,
 * subscribes, waits for an emission and compares it with ids written out by hand. The last one
 * keeps its subscription open to see that a new link alone brings a new emission.
 */
#include "data/stats/tag_stats_queries.h"

#include "data/ledger/ledger_read_fixture.h"

namespace zm::test {
using namespace zm::stats;
namespace {

class TagStatsQueriesTest : public LedgerReadFixture {
public:
    TagStatsQueries queries{database};

    QStringList records(const StatsWindow& window)
    {
        // The sink comes before the subscription so that it is destroyed after it and the
        // callbacks never write to a dead object.
        Emissions<TagStatsQueries::Records> seen;
        auto sub = queries.watchWindowRecords(window, seen.onResult(), seen.onError());
        EXPECT_TRUE(seen.waitFor(1));
        EXPECT_TRUE(seen.errors.empty());
        // A read that never emitted gives the marker, so it cannot pass for an empty window.
        return seen.values.empty() ? QStringList{QStringLiteral("<none>")} : recordIds(seen.last());
    }

    // Record id → its tag ids, the lists sorted (the read asks no order).
    std::map<QString, QStringList> links(const StatsWindow& window)
    {
        Emissions<RecordTagIds> seen;
        auto sub = queries.watchWindowRecordTagIds(window, seen.onResult(), seen.onError());
        EXPECT_TRUE(seen.waitFor(1));
        // An ordered map with sorted lists can be compared directly with a literal, whatever order
        // the links arrive in.
        std::map<QString, QStringList> out;
        for (auto it = seen.last().constBegin(); it != seen.last().constEnd(); ++it) {
            QStringList ids = it.value();
            ids.sort();
            out[it.key()] = ids;
        }
        return out;
    }
};

TEST_F(TagStatsQueriesTest, WindowKeepsItsBoundsItsBookAndNoReceipts)
{
    addBook(2, 2);
    addRecord(QStringLiteral("first"), ledger::RecordType::expense, 100, kReadNow);
    addRecord(QStringLiteral("last"), ledger::RecordType::income, 100, kReadNow + 100);
    addRecord(QStringLiteral("before"), ledger::RecordType::expense, 100, kReadNow - 1);
    addRecord(QStringLiteral("after"), ledger::RecordType::expense, 100, kReadNow + 101);
    // This one lies inside the window and gets a tag below, so only its type can keep it out of
    // the results.
    addRecord(QStringLiteral("receipt"), ledger::RecordType::reimbursementReceipt, 100, kReadNow + 5);
    addRecord(QStringLiteral("other"), ledger::RecordType::expense, 100, kReadNow + 6, -1, 2);
    for (const char* tag : {"a", "b"})
        addTag(QString::fromLatin1(tag));
    for (const char* id : {"first", "before", "receipt", "other"})
        tagRecord(QString::fromLatin1(id), QStringLiteral("a"));
    tagRecord(QStringLiteral("first"), QStringLiteral("b"));

    const StatsWindow window{1, kReadNow, kReadNow + 100};
    // Both bounds are included: the records at offsets 0 and 100 stay, those at -1 and 101 go.
    EXPECT_EQ(records(window), (QStringList{"last", "first"}));
    // A record without tags, such as "last", has no entry at all rather than an empty list. The
    // other three tagged records fall out by time, type or book.
    EXPECT_EQ(links(window), (std::map<QString, QStringList>{{"first", {"a", "b"}}}));

    const StatsWindow allTime{1, std::nullopt, std::nullopt};
    EXPECT_TRUE(allTime.allTime());
    // Without bounds the two outer records come in, but the receipt and the record of book 2 still
    // do not.
    EXPECT_EQ(records(allTime), (QStringList{"after", "last", "first", "before"}));
    EXPECT_EQ(links(allTime), (std::map<QString, QStringList>{{"before", {"a"}}, {"first", {"a", "b"}}}));
    EXPECT_EQ(links(StatsWindow{2, std::nullopt, std::nullopt}), (std::map<QString, QStringList>{{"other", {"a"}}}));
    // The key is made of the book, the start and the end, with a dash for a bound that is absent.
    EXPECT_EQ(allTime.key(), "1:-:-");
    EXPECT_NE(window.key(), allTime.key());
}

TEST_F(TagStatsQueriesTest, TagRecordsAreTheWindowsRecordsLinkedToTheTagsNewestFirst)
{
    addBook(2, 2);
    addRecord(QStringLiteral("first"), ledger::RecordType::expense, 100, kReadNow);
    addRecord(QStringLiteral("second"), ledger::RecordType::income, 100, kReadNow + 50);
    addRecord(QStringLiteral("untagged"), ledger::RecordType::expense, 100, kReadNow + 60);
    addRecord(QStringLiteral("before"), ledger::RecordType::expense, 100, kReadNow - 1);
    addRecord(QStringLiteral("receipt"), ledger::RecordType::reimbursementReceipt, 100, kReadNow + 5);
    addRecord(QStringLiteral("other"), ledger::RecordType::expense, 100, kReadNow + 6, -1, 2);
    for (const char* tag : {"a", "b", "c"})
        addTag(QString::fromLatin1(tag));
    for (const char* id : {"first", "before", "receipt", "other"})
        tagRecord(QString::fromLatin1(id), QStringLiteral("a"));
    tagRecord(QStringLiteral("first"), QStringLiteral("b"));
    tagRecord(QStringLiteral("second"), QStringLiteral("b"));

    // Filled by the read helper next to the ids it returns, so a check of the links has to follow
    // directly after the read it belongs to.
    std::map<QString, QStringList> lastLinks;
    const auto read = [&](const StatsWindow& window, const QStringList& tags) {
        Emissions<TagWindowRecords> seen;
        auto sub = queries.watchWindowTagRecords(window, tags, seen.onResult(), seen.onError());
        EXPECT_TRUE(seen.waitFor(1));
        EXPECT_TRUE(seen.errors.empty());
        if (seen.values.empty())
            return QStringList{QStringLiteral("<none>")};
        // Drops the links of the read before, which would otherwise mix with the new ones.
        lastLinks.clear();
        for (auto it = seen.last().links.constBegin(); it != seen.last().links.constEnd(); ++it) {
            QStringList ids = it.value();
            ids.sort();
            lastLinks[it.key()] = ids;
        }
        return recordIds(seen.last().records);
    };
    const StatsWindow allTime{1, std::nullopt, std::nullopt};
    // Four records carry this tag. The receipt and the record in book 2 are left out, and the
    // other two come newest first, at offsets 0 and -1.
    EXPECT_EQ(read(allTime, {"a"}), (QStringList{"first", "before"}));
    // Every link of those records comes with them, the other tags' too.
    EXPECT_EQ(lastLinks, (std::map<QString, QStringList>{{"first", {"a", "b"}}, {"before", {"a"}}}));
    // A record linked to two of the tags comes once.
    EXPECT_EQ(read(allTime, {"a", "b"}), (QStringList{"second", "first", "before"}));
    // The bounds apply together with the tag: "before" lies one millisecond ahead of the start.
    EXPECT_EQ(read(StatsWindow{1, kReadNow, kReadNow + 100}, {"a"}), QStringList{"first"});
    EXPECT_EQ(read(StatsWindow{2, std::nullopt, std::nullopt}, {"a"}), QStringList{"other"});
    // A tag that no record uses gives an empty result, and so does an empty list of tags, which
    // does not mean all records. Both still emit, as the helper waits for it.
    EXPECT_TRUE(read(allTime, {"c"}).isEmpty());
    EXPECT_TRUE(read(allTime, {}).isEmpty());
}

TEST_F(TagStatsQueriesTest, LinksFollowWritesToTheLinkTable)
{
    addRecord(QStringLiteral("r"), ledger::RecordType::expense, 100, kReadNow);
    addTag(QStringLiteral("a"));
    Emissions<RecordTagIds> seen;
    auto sub =
        queries.watchWindowRecordTagIds(StatsWindow{1, std::nullopt, std::nullopt}, seen.onResult(), seen.onError());
    // The first emission has to arrive before the tag is linked. Otherwise the link could already
    // be part of it, and the second emission awaited below might never come.
    ASSERT_TRUE(seen.waitFor(1));
    EXPECT_TRUE(seen.last().isEmpty());
    tagRecord(QStringLiteral("r"), QStringLiteral("a"));
    ASSERT_TRUE(seen.waitFor(2));
    EXPECT_EQ(seen.last().value(QStringLiteral("r")), QStringList{QStringLiteral("a")});
}

} // namespace
} // namespace zm::test
