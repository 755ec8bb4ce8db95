// The heavy reads agree with the plain whole-row reads they replace, on a
// generated ledger: the trend records (ordered here rather than by SQLite),
// the statistics entries (read straight into the entry), the category
// statistics and hub rankings of the compact entries, the tag windows'
// and budget periods' entries (the same), the annual records (ordered here
// as well) and the amount-
// bounded search (measured on a few columns, stopped once the page is full).
#include "data/budget/budget_queries.h"
#include "data/db/tables/asset_table.h"
#include "data/db/connection.h"
#include "data/ledger/ledger_generator.h"
#include "data/report/annual_report_queries.h"
#include "data/report/asset_trend_queries.h"
#include "data/stats/category_stats_queries.h"
#include "data/ledger/ledger_queries.h"
#include "data/ledger/ledger_records.h"
#include "data/search/search_queries.h"
#include "data/stats/tag_stats_queries.h"
#include "domain/stats/hub_rankings.h"
#include "support/failure_expect.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace zm::test {
using namespace zm::ledger;
namespace {

// Every field of an entry, as text, to compare entries read on two paths.
QString entryText(const LedgerEntry& e)
{
    // An absent value is written as a dash so that it differs from zero: no discount gives "-", a
    // discount of zero gives "0". Fields are joined in a fixed order, so two texts are equal when
    // the listed fields are.
    QStringList parts{e.recordId,
                      QString::number(recordTypeCode(e.type)),
                      QString::number(e.subType),
                      bigIntText(e.moneyMinor),
                      e.discountMinor ? bigIntText(*e.discountMinor) : QStringLiteral("-"),
                      e.remark,
                      QString::number(e.recordTime),
                      QString::number(e.recordCatId),
                      QString::number(e.assetId),
                      QString::number(e.fromAssetId),
                      QString::number(e.toAssetId),
                      QString::number(e.accountBookId),
                      QString::number(e.excludeBudget),
                      QString::number(e.excludeExIn),
                      e.installment.value_or(QStringLiteral("-")),
                      e.createDate ? QString::number(*e.createDate) : QStringLiteral("-"),
                      e.curr ? QString::fromStdString(e.curr->toJson().dump()) : QStringLiteral("-")};
    // Links go in as their number followed by the origin id or a dash: two links without an origin
    // read "2-", no links at all read "-".
    for (const auto& links : {e.relations.refunds(), e.relations.reimbursements()}) {
        parts << (links ? QString::number(links->links.size()) + links->originId.value_or(QStringLiteral("-"))
                        : QStringLiteral("-"));
    }
    return parts.join(QLatin1Char('|'));
}

// Keeps the order of the entries, so comparing two of these lists checks the order of a read as
// well as its content.
QStringList entryTexts(const std::vector<LedgerEntry>& entries)
{
    QStringList out;
    for (const LedgerEntry& e : entries)
        out << entryText(e);
    return out;
}

// Ids in row order, repeated ids included, for comparing the results of two searches.
QStringList recordIdsOf(const std::vector<db::LedgerRecord>& rows)
{
    QStringList out;
    for (const db::LedgerRecord& r : rows)
        out << r.recordId;
    return out;
}

// One generated file serves the whole suite, while each test opens its own connection to it. A
// test that changes rows must therefore do so in a transaction it abandons by throwing, or the
// tests after it would read a different ledger.
class ReadPathPropertyTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Kept behind a pointer so that the directory lives from here to TearDownTestSuite and not
        // until the program ends.
        s_dir = new TempDir;
        s_path = s_dir->file(QStringLiteral("ledger.sqlite"));
        // Enough records for the minimum sizes the tests assert, over two books so that reads
        // limited to one book leave something out.
        ledger::generateLedgerFile(s_path, ledger::LedgerGeneratorOptions{.records = 1500, .years = 2, .books = 2});
        // Side data a few records carry in the wild: unreadable text, a
        // snapshot under an escaped key, a snapshot-less object, equal times.
        db::Connection c(s_path, nullptr, nullptr);
        // Hits rows 1, 98, 195 and so on. The exact text matters: the tests find these rows again
        // by it when they need a readable ledger. The updates run in turn, so a row that meets the
        // conditions of two of them keeps the later text.
        c.execute(QStringLiteral("UPDATE record SET extra_info = '{oops' WHERE rowid % 97 = 1"));
        // The stored key is spelled with a JSON escape for its first letter, so a reader that
        // looks for the plain bytes of "curr" without decoding would miss this snapshot.
        c.execute(QStringLiteral(
            "UPDATE record SET extra_info = '{\"\\u0063urr\":{\"sc\":\"USD\",\"sm\":\"100\",\"bc\":\"CNY\",\"bm\":"
            "\"123456\"}}' WHERE rowid % 89 = 2"));
        // A readable object that has no snapshot, which must not be taken for an error.
        c.execute(QStringLiteral("UPDATE record SET extra_info = '{\"merchant\":\"便利店\"}' WHERE rowid % 83 = 3"));
        // Records with two or three tags, the later links naming tags that
        // sort before and after the first: a record's tags come in link order.
        c.execute(QStringLiteral("INSERT OR IGNORE INTO tag_record (tag_id, record_id) SELECT (SELECT MIN(tag_id) FROM "
                                 "tag), record_id FROM tag_record WHERE rowid % 7 = 3"));
        // OR IGNORE skips a record that already carries the tag, so some of the chosen records
        // gain no link.
        c.execute(QStringLiteral("INSERT OR IGNORE INTO tag_record (tag_id, record_id) SELECT (SELECT MAX(tag_id) FROM "
                                 "tag), record_id FROM tag_record WHERE rowid % 5 = 1"));
        // Rows 4, 105, 206, 307, 408 and so on now share one instant, which leaves their order to
        // the tie-breaks.
        c.execute(QStringLiteral("UPDATE record SET record_time = 1700000000000 WHERE rowid % 101 = 4"));
        // Among the equal times: creation times missing or equal, and two
        // ids of which one is a prefix of the other, so every tie-break of
        // the order is taken.
        c.execute(QStringLiteral("UPDATE record SET create_date = NULL WHERE rowid % 101 = 4 AND rowid % 2 = 0"));
        // Runs after the NULL update, so row 408, even and divisible by three, ends with 1. Row
        // 206 stays NULL and row 307 keeps the creation time it had, which gives all three kinds
        // at one instant.
        c.execute(QStringLiteral("UPDATE record SET create_date = 1 WHERE rowid % 101 = 4 AND rowid % 3 = 0"));
        // Rows 4 and 105 now agree in time and creation time and differ in the id alone: "tie-a"
        // and "tie-a-longer".
        c.execute(QStringLiteral("UPDATE record SET create_date = 1, record_id = 'tie-' || CASE WHEN rowid = 4 THEN "
                                 "'a' ELSE 'a-longer' END WHERE rowid IN (4, 105)"));
    }
    static void TearDownTestSuite()
    {
        // Clearing the pointer after the delete leaves no stale address behind if the suite is set
        // up again.
        delete s_dir;
        s_dir = nullptr;
    }

    // Reads each filter's records on both paths and compares the entries.
    void compareStatEntries(const std::vector<stats::AnalyzeFilter>& filters);
    // Runs `body` with the unreadable extra_info texts set to NULL, then
    // undoes that.
    template <typename Body>
    void withReadableSideData(Body body)
    {
        // Thrown on purpose to make the transaction roll back. Just this type is caught, so a
        // Failure or another exception from the body still reaches the test. A failed ASSERT
        // inside the body merely returns from it, and the rollback still follows.
        struct UndoChanges {};
        try {
            conn.transaction([&] {
                conn.execute(QStringLiteral("UPDATE record SET extra_info = NULL WHERE extra_info = '{oops'"));
                body();
                throw UndoChanges{};
            });
        } catch (const UndoChanges&) {}
    }

    // Built anew with each test object. GoogleTest runs SetUpTestSuite before that, so s_path is
    // already set.
    db::Connection conn{s_path, nullptr, nullptr};
    static inline TempDir* s_dir = nullptr;
    static inline QString s_path;
};

// The expected side lets SQLite sort whole rows by time and then id, both descending; the actual
// side is the trend's own read, which has to arrive at the same sequence.
TEST_F(ReadPathPropertyTest, TrendRecordsMatchTheSortedWholeRows)
{
    std::vector<LedgerEntry> expected;
    for (const db::LedgerRecord& row : conn.selectRows(
             db::RecordsTable(), QStringLiteral("WHERE record_time > 0 ORDER BY record_time DESC, record_id DESC")))
        expected.push_back(report::AssetTrendQueries::recordFromLedger(row));
    // The trend reads no id, remark or links: compare what it does read.
    for (LedgerEntry& e : expected) {
        // Copying into a fresh entry leaves the id, remark, category, creation time and links at
        // their defaults, which is what the trend's read leaves there too. entryText can then
        // compare both sides without a special case.
        LedgerEntry kept;
        kept.type = e.type;
        kept.subType = e.subType;
        kept.moneyMinor = e.moneyMinor;
        kept.discountMinor = e.discountMinor;
        kept.recordTime = e.recordTime;
        kept.assetId = e.assetId;
        kept.fromAssetId = e.fromAssetId;
        kept.toAssetId = e.toAssetId;
        kept.accountBookId = e.accountBookId;
        kept.curr = e.curr;
        e = std::move(kept);
    }
    const std::vector<LedgerEntry> actual = report::AssetTrendQueries::readTrendRecords(conn);
    // Guards against two short or empty lists passing as equal.
    ASSERT_GT(actual.size(), 1000u);
    EXPECT_EQ(entryTexts(actual), entryTexts(expected));
}

// Every field of the trend's compact entry, as text.
QString trendEntryText(const report::TrendEntry& e)
{
    // The discount is a plain value in the compact entry, so unlike in entryText it has no dash
    // for absence. The snapshot can still be missing and is written as its JSON text.
    return QStringList{QString::number(recordTypeCode(e.type)),
                       QString::number(e.subType),
                       bigIntText(e.moneyMinor),
                       bigIntText(e.discountMinor),
                       QString::number(e.recordTime),
                       QString::number(e.assetId),
                       QString::number(e.fromAssetId),
                       QString::number(e.toAssetId),
                       QString::number(e.accountBookId),
                       e.curr ? QString::fromStdString(e.curr->toJson().dump()) : QStringLiteral("-")}
        .join(QLatin1Char('|'));
}

// A fixed present for the trend calculation, so its points do not change with the day the test
// runs.
constexpr qint64 kTrendNow = 1767225600000; // 2026-01-01

// Checks the compact read in two steps: first that it holds the same entries as the whole read,
// then that the trend computed from either is the same.
TEST_F(ReadPathPropertyTest, TrendEntriesMatchTheWholeRowsAndGiveTheSameTrend)
{
    const std::vector<LedgerEntry> whole = report::AssetTrendQueries::readTrendRecords(conn);
    const std::vector<report::TrendEntry> compact = report::AssetTrendQueries::readTrendEntries(conn);
    ASSERT_GT(compact.size(), 1000u);
    // Newest first; records of one instant in any order.
    EXPECT_TRUE(
        std::is_sorted(compact.begin(), compact.end(), [](const report::TrendEntry& a, const report::TrendEntry& b) {
            // A strict comparison, so neighbours with equal times count as sorted and only an
            // older record before a newer one fails.
            return a.recordTime > b.recordTime;
        }));
    QStringList expected, actual;
    for (const LedgerEntry& e : whole)
        expected << trendEntryText(report::trendEntryOf(e));
    for (const report::TrendEntry& e : compact)
        actual << trendEntryText(e);
    // Sorting both lists of texts removes the order within one instant, which the compact read
    // leaves open. An entry that is missing or read twice still makes the lists differ.
    expected.sort();
    actual.sort();
    EXPECT_EQ(actual, expected);

    const report::AssetTrendQueries::Accounts accounts = report::AssetTrendQueries::readAccounts(conn);
    const RateTable rates = ledger::loadRates(conn);
    const std::map<qint64, int> days{{1, 1}, {2, 15}};
    // One filter over the effective accounts and one for a single account, so both ways of
    // choosing records are computed.
    for (const report::AssetTrendFilter& filter :
         {report::AssetTrendFilter::allEffective(), report::AssetTrendFilter::singleAsset(1)}) {
        const report::AssetTrendResult a =
            computeAssetTrend(accounts, 1, days, filter, report::AssetTrendPerspective::netWorth, rates, whole,
                              std::nullopt, false, kTrendNow);
        // The arguments equal those of the call above except for the entries, whose span type
        // picks the compact form. Since records of one instant may come in another order here,
        // equal results also show that the trend does not depend on that order.
        const report::AssetTrendResult b =
            computeAssetTrend(accounts, 1, days, filter, report::AssetTrendPerspective::netWorth, rates,
                              std::span<const report::TrendEntry>(compact), std::nullopt, false, kTrendNow);
        EXPECT_EQ(a.points, b.points);
        EXPECT_EQ(a.flowRows, b.flowRows);
    }
}

// The expected side is built in compareStatEntries, which knows the exact filters made here. A new
// filter needs its condition added there as well.
TEST_F(ReadPathPropertyTest, StatEntriesMatchStatEntryOfEachWholeRow)
{
    // Spans all time despite its name: from 0 to the largest value, so the records of equal time
    // are included. The two filters below are copies that each change what they need.
    stats::AnalyzeFilter year;
    year.bookIds = {1, 2};
    year.startMs = 0;
    year.endMs = std::numeric_limits<qint64>::max();
    stats::AnalyzeFilter oneBook = year;
    oneBook.bookIds = {2};
    // Lets in the records kept out of the budget, which the other two filters leave out.
    oneBook.includeExcludeBudget = true;
    stats::AnalyzeFilter accounts = year;
    // An account counts when it appears in one of a record's three account columns, not just the
    // main one.
    accounts.accountIds = QSet<qint64>{1, 2, 3};
    // Unreadable side data fails the statistics on both paths alike.
    EXPECT_THROW(stats::CategoryStatsQueries::readStatEntries(conn, year), Failure);
    struct UndoChanges {};
    try {
        conn.transaction([&] {
            conn.execute(QStringLiteral("UPDATE record SET extra_info = NULL WHERE extra_info = '{oops'"));
            compareStatEntries({year, oneBook, accounts});
            throw UndoChanges{};
        });
    } catch (const UndoChanges&) {}
}

// The entries of whole rows `tail` selects from the record table.
std::vector<LedgerEntry> statEntriesOfRows(db::Connection& c, const QString& tail, const db::SqlArgs& args)
{
    // `tail` is spliced into the query as SQL, with its values bound through `args`. The result
    // keeps the order `tail` asks for, and a row whose side data cannot be read makes the whole
    // call throw.
    std::vector<LedgerEntry> out;
    for (const db::LedgerRecord& row : c.selectRows(db::RecordsTable(), tail, args))
        out.push_back(statEntryOf(row));
    return out;
}

// Checks four reads against whole rows turned into entries: the window's entries, its tagged
// entries, the tagged entries together with their links, and a budget period's entries.
TEST_F(ReadPathPropertyTest, TagWindowAndBudgetPeriodEntriesMatchStatEntryOfEachWholeRow)
{
    // Book 1 without a lower or upper bound. The refusals below must be checked before
    // withReadableSideData hides the unreadable texts.
    const stats::StatsWindow allTime{1, std::nullopt, std::nullopt};
    // Unreadable side data fails both reads as it fails statEntryOf.
    EXPECT_THROW(stats::TagStatsQueries::readWindowEntries(conn, allTime), Failure);
    EXPECT_THROW(budget::BudgetQueries::readBudgetPeriodEntries(conn, 1, 0, std::numeric_limits<qint64>::max()),
                 Failure);
    withReadableSideData([&] {
        // The suite's generator options leave endMs at its default, so a default-made options
        // object gives the end of the generated ledger.
        const qint64 end = ledger::LedgerGeneratorOptions().endMs; // the newest record
        // 24 × 60 × 60 × 1000 milliseconds.
        const qint64 day = 86400000;
        // All time holds the records of equal time, so every tie-break of
        // the order is taken.
        for (const stats::StatsWindow& window :
             {allTime, stats::StatsWindow{2, std::nullopt, std::nullopt}, stats::StatsWindow{1, end - 90 * day, end}}) {
            // The reference is the window's own read of whole records, so this part compares the
            // conversion and the order, while the choice of records is taken from that read.
            std::vector<LedgerEntry> expected;
            for (const db::LedgerRecord& row : stats::TagStatsQueries::readWindowRecords(conn, window))
                expected.push_back(statEntryOf(row));
            EXPECT_GT(expected.size(), 20u) << qPrintable(window.key());
            EXPECT_EQ(entryTexts(*stats::TagStatsQueries::readWindowEntries(conn, window)), entryTexts(expected))
                << qPrintable(window.key());
            // The rankings' read: the records with a tag link, in the same order.
            const stats::RecordTagIds links = stats::TagStatsQueries::readWindowRecordTagIds(conn, window);
            // Filtering the expected list keeps its order, so the comparison below also fixes the
            // order of the tagged read.
            std::vector<LedgerEntry> tagged;
            for (const LedgerEntry& e : expected)
                if (links.contains(e.recordId))
                    tagged.push_back(e);
            EXPECT_GT(tagged.size(), 0u) << qPrintable(window.key());
            // Some records of the window must be without a tag; otherwise a read that ignored the
            // links would pass.
            EXPECT_LT(tagged.size(), expected.size()) << qPrintable(window.key());
            EXPECT_EQ(entryTexts(*stats::TagStatsQueries::readWindowTaggedEntries(conn, window)), entryTexts(tagged))
                << qPrintable(window.key());
            // Read with their links in one pass: the same entries, and the
            // links as the window's link read gives them (each record's tags
            // in the same order).
            const stats::TaggedWindowEntries both =
                stats::TagStatsQueries::readWindowTaggedEntriesAndLinks(conn, window);
            EXPECT_EQ(entryTexts(*both.entries), entryTexts(tagged)) << qPrintable(window.key());
            // Compares the whole mapping, so a record's tags in another order would fail too.
            EXPECT_TRUE(both.links == links) << qPrintable(window.key());
        }
        // Both books are read over all time and over the last 120 days, so the book and the time
        // bounds each have rows to leave out.
        for (const qint64 book : {qint64(1), qint64(2)}) {
            for (const auto& [from, to] : {std::pair<qint64, qint64>(0, std::numeric_limits<qint64>::max()),
                                           std::pair<qint64, qint64>(end - 120 * day, end)}) {
                // The budget read has no whole-row counterpart to ask, so its conditions are
                // written out here. A change to the types it skips or to its order has to be made
                // in this SQL as well.
                const std::vector<LedgerEntry> expected = statEntriesOfRows(
                    conn,
                    QStringLiteral("WHERE account_book_id = ?1 AND record_time BETWEEN ?2 AND ?3 AND type <> 15 AND "
                                   "type <> 4 ORDER BY record_time DESC, create_date DESC, record_id DESC"),
                    {book, from, to});
                EXPECT_GT(expected.size(), 10u) << book << " " << from;
                EXPECT_EQ(entryTexts(*budget::BudgetQueries::readBudgetPeriodEntries(conn, book, from, to)),
                          entryTexts(expected))
                    << book << " " << from;
            }
        }
    });
}

// The tagged read must refuse a broken text on a record it returns, yet not be disturbed by one on
// a record without a tag.
TEST_F(ReadPathPropertyTest, TaggedWindowEntriesRefuseUnreadableSideDataOfTaggedRecordsOnly)
{
    const stats::StatsWindow allTime{1, std::nullopt, std::nullopt};
    withReadableSideData([&] {
        // The placeholder becomes nothing or NOT, which turns the same query from a tagged record
        // of book 1 into an untagged one.
        const QString tagged = QStringLiteral("SELECT record_id FROM record WHERE account_book_id = 1 AND type <> 15 "
                                              "AND record_id %1 IN (SELECT record_id FROM tag_record) LIMIT 1");
        for (const bool withTag : {true, false}) {
            const QString id = conn.select(tagged.arg(withTag ? QString() : QStringLiteral("NOT")))
                                   .front()
                                   .textValue(u"record_id")
                                   .value_or(QString());
            // An empty id would match no row in the update below, and the untagged case would then
            // pass without testing anything.
            ASSERT_FALSE(id.isEmpty());
            struct UndoBreak {};
            try {
                // This transaction lies inside the one of withReadableSideData. Its throw has to
                // undo just this one update: if the broken text of the tagged record stayed, the
                // second round would throw for the wrong reason.
                conn.transaction([&] {
                    // Breaks rel_info, not extra_info, so the text is a new fault and not one of
                    // those the surrounding helper has set to NULL.
                    conn.execute(QStringLiteral("UPDATE record SET rel_info = '{oops' WHERE record_id = ?1"), {id});
                    if (withTag)
                        EXPECT_THROW(stats::TagStatsQueries::readWindowTaggedEntries(conn, allTime), Failure);
                    else
                        EXPECT_NO_THROW(stats::TagStatsQueries::readWindowTaggedEntries(conn, allTime));
                    throw UndoBreak{};
                });
            } catch (const UndoBreak&) {}
        }
    });
}

// The outcome of reading one record as an entry: its fields, its transfer
// fee link and what the category statistics count of it, or the refusal.
template <typename ReadEntry>
QString entryOutcome(ReadEntry read)
{
    // The links and the counting belong inside the try along with the read. A text can be a
    // readable object and still hold a bad link, which is refused when the links are asked for and
    // not when the entry is made.
    try {
        const LedgerEntry e = read();
        const std::optional<TransferFeeLink> fee = e.relations.transferFee();
        // Counting nets the refunds, so a link lost on one path changes the text even if the
        // fields of the entry agree.
        const std::optional<stats::CategoryCount> counted = stats::processCategoryEntry(e, true, QStringLiteral("CNY"));
        return entryText(e) + QStringLiteral("|fee ")
            + (fee ? QString::fromStdString(fee->toJson().dump()) : QStringLiteral("-")) + QStringLiteral("|counts ")
            + (counted ? QString::number(int(counted->dimension)) + QLatin1Char(' ') + bigIntText(counted->amountMinor)
                       : QStringLiteral("-"));
    } catch (const Failure& f) {
        // Code and message both go in, so the two paths have to refuse with the same words and not
        // merely both fail.
        return QStringLiteral("refused ") + failureCodeName(f.code()) + QLatin1Char(' ') + f.message();
    }
}

// The entry reads take extra_info and rel_info from the statement's bytes;
// every stored form reads as statEntryOf reads the whole row: the same
// snapshot, links and counted amount where the text is readable (a blob,
// bytes that are not UTF-8, an escaped key), the same refusal where it is
// not (not an object, a number, blank text, a wrongly typed amount).
TEST_F(ReadPathPropertyTest, EntryReadsTakeSideDataFromTheStoredBytesAsWholeRowsDo)
{
    // The quotes inside are part of the value: this is an SQL literal, ready to be put into a
    // statement or wrapped in a CAST.
    const QString snapshot = QStringLiteral(
        "'{\"curr\":{\"sc\":\"USD\",\"sm\":\"1000\",\"ac\":\"USD\",\"am\":\"1000\",\"bc\":\"CNY\",\"bm\":\"7100\"}}'");
    const QString refund = QStringLiteral("'{\"lrefundi\":{\"rfbinfo\":[{\"lbid\":\"child-1\",\"lbm\":\"300\"}]}}'");
    // One stored form of the two side texts. `refused` states what the whole-row read must do with
    // it, which the test checks before comparing the other reads.
    struct Case {
        const char* name;
        QString extraInfo; // SQL expressions
        QString relInfo;
        bool refused;
    };
    // The texts are varied one at a time in the refused cases, with the other column NULL, so the
    // refusal can be traced to a single column.
    const std::vector<Case> cases{
        {"snapshot and refund", snapshot, refund, false},
        {"as blobs", QStringLiteral("CAST(%1 AS BLOB)").arg(snapshot), QStringLiteral("CAST(%1 AS BLOB)").arg(refund),
         false},
        {"escaped key", QStringLiteral("'{\"\\u0063urr\":{\"sc\":\"USD\",\"sm\":\"5\",\"bc\":\"CNY\",\"bm\":\"36\"}}'"),
         QStringLiteral("'{}'"), false},
        {"not UTF-8", QStringLiteral("CAST(X'7B226D223A22FF227D' AS TEXT)"),
         QStringLiteral("CAST(X'7B226D223A22FF227D' AS TEXT)"), false},
        {"transfer fee link", QStringLiteral("NULL"),
         QStringLiteral("'{\"ltfeei\":{\"tff\":1,\"tfrepay\":false,\"tfobid\":\"t-1\"}}'"), false},
        {"empty texts", QStringLiteral("''"), QStringLiteral("''"), false},
        {"extra not an object", QStringLiteral("'[1]'"), QStringLiteral("NULL"), true},
        {"extra a number", QStringLiteral("5"), QStringLiteral("NULL"), true},
        {"extra blank", QStringLiteral("' '"), QStringLiteral("NULL"), true},
        {"amount not text", QStringLiteral("'{\"curr\":{\"sc\":\"USD\",\"sm\":12}}'"), QStringLiteral("NULL"), true},
        {"rel unreadable", QStringLiteral("NULL"), QStringLiteral("'{\"lrefundi\":'"), true},
        // Readable, refused once the links are read.
        {"rel bad link", QStringLiteral("NULL"), QStringLiteral("'{\"lrefundi\":{\"rfbinfo\":[{\"lbid\":1}]}}'"), true},
    };
    withReadableSideData([&] {
        // The conditions choose a record both reads return: the category statistics leave out
        // records with exclude_ex_in set, and the tag window below is for book 1.
        const db::ResultRow picked = conn.select(QStringLiteral("SELECT record_id, record_time FROM record WHERE "
                                                                "account_book_id = 1 AND type = 0 AND "
                                                                "exclude_ex_in = 0 LIMIT 1"))
                                         .front();
        const QString id = picked.textValue(u"record_id").value_or(QString());
        const qint64 time = picked.intValue(u"record_time").value_or(0);
        // Lower and upper bound are the same instant, so each read is limited to the records of
        // that moment and another record's side data has little chance to interfere.
        const stats::StatsWindow instant{1, time, time};
        stats::AnalyzeFilter filter;
        filter.bookIds = {1};
        filter.startMs = time;
        filter.endMs = time;
        // The query above does not look at exclude_budget, so the filter has to accept the record
        // either way.
        filter.includeExcludeBudget = true;
        const auto readOne = [&id](const std::vector<LedgerEntry>& entries) {
            for (const LedgerEntry& e : entries)
                if (e.recordId == id)
                    return e;
            // Deliberately not a Failure: entryOutcome turns a Failure into text, and a record
            // that was not read would look like a refusal. This type passes through and fails the
            // test.
            throw std::logic_error("the record was not read");
        };
        for (const Case& c : cases) {
            struct Undo {};
            try {
                // Each case is undone before the next, so no case sees the texts of the one
                // before.
                conn.transaction([&] {
                    // The two texts are spliced in because they are SQL expressions such as NULL
                    // or CAST, which cannot be bound as values; the id is bound.
                    conn.execute(QStringLiteral("UPDATE record SET extra_info = %1, rel_info = %2 WHERE record_id = ?1")
                                     .arg(c.extraInfo, c.relInfo),
                                 {id});
                    // The whole-row result is the standard for both reads below.
                    const QString expected = entryOutcome([&] {
                        return statEntryOf(
                            conn.selectRows(db::RecordsTable(), QStringLiteral("WHERE record_id = ?1"), {id}).front());
                    });
                    // Without this check, a case meant to be readable could be refused on all
                    // paths alike and still compare equal.
                    EXPECT_EQ(expected.startsWith(QStringLiteral("refused ")), c.refused)
                        << c.name << " " << qPrintable(expected);
                    // The entry is copied out by readOne while the shared list is still held by
                    // this expression.
                    EXPECT_EQ(entryOutcome(
                                  [&] { return readOne(*stats::TagStatsQueries::readWindowEntries(conn, instant)); }),
                              expected)
                        << c.name;
                    // The same record through the category read, which chooses its rows by the
                    // filter and not by the window.
                    EXPECT_EQ(entryOutcome(
                                  [&] { return readOne(*stats::CategoryStatsQueries::readStatEntries(conn, filter)); }),
                              expected)
                        << c.name;
                    throw Undo{};
                });
            } catch (const Undo&) {}
        }
        // What the statistics need from the side data arrives: the snapshot's
        // base amount and the refund netted from the counted amount.
        struct Undo {};
        try {
            conn.transaction([&] {
                // The type is set along with the texts, so the count below is that of a plain
                // expense.
                conn.execute(
                    QStringLiteral("UPDATE record SET extra_info = %1, rel_info = %2, type = 0 WHERE record_id "
                                   "= ?1")
                        .arg(snapshot, refund),
                    {id});
                const LedgerEntry e = readOne(*stats::CategoryStatsQueries::readStatEntries(conn, filter));
                ASSERT_TRUE(e.curr.has_value());
                // The base amount is the bm of the snapshot, 7100 in CNY, and not the 1000 in USD
                // stored beside it.
                EXPECT_EQ(bigIntText(*e.curr->baseMinor), QStringLiteral("7100"));
                ASSERT_TRUE(e.relations.refunds().has_value());
                // The size shows that the link itself was decoded and not just the object around
                // it.
                EXPECT_EQ(e.relations.refunds()->links.size(), 1u);
                const std::optional<stats::CategoryCount> counted =
                    stats::processCategoryEntry(e, true, QStringLiteral("CNY"));
                ASSERT_TRUE(counted.has_value());
                EXPECT_EQ(counted->dimension, stats::StatDimension::expense);
                EXPECT_EQ(bigIntText(counted->amountMinor), QStringLiteral("6800")); // 7100 base less the 300 refunded
                throw Undo{};
            });
        } catch (const Undo&) {}
    });
}

// SQLite's own ORDER BY gives the expected ids; the annual read has to produce the same sequence
// without it. The unreadable texts are cleared first because the annual read refuses them.
TEST_F(ReadPathPropertyTest, AnnualRecordsComeInTheOrderSQLiteWouldSortThem)
{
    struct UndoChanges {};
    try {
        conn.transaction([&] {
            conn.execute(QStringLiteral("UPDATE record SET extra_info = NULL WHERE extra_info = '{oops'"));
            // Without a book the read covers both books; with one it must drop the other's
            // records.
            for (const std::optional<qint64> book : {std::optional<qint64>(), std::optional<qint64>(2)}) {
                QString sql =
                    QStringLiteral("SELECT record_id FROM record WHERE record_time BETWEEN ?1 AND ?2 AND type != 15");
                db::SqlArgs args{qint64(0), std::numeric_limits<qint64>::max()};
                // The third placeholder and its value are added together, so the number of
                // arguments fits the statement in both rounds.
                if (book) {
                    sql += QStringLiteral(" AND account_book_id = ?3");
                    args.push_back(*book);
                }
                QStringList expected;
                // Ids descend within one instant, and a text sorts above its own prefix, so
                // "tie-a-longer" comes before "tie-a". A comparison that stopped at the end of the
                // shorter id would show up here.
                conn.forEachRow(sql + QStringLiteral(" ORDER BY record_time DESC, record_id DESC"), args,
                                [&expected](const db::RowCursor& row) { expected << row.text(0); });
                QStringList actual;
                for (const report::AnnualRecordItem& item :
                     report::AnnualReportQueries::readAnnualRecords(conn, book, 0, std::numeric_limits<qint64>::max()))
                    actual << item.entry.recordId;
                EXPECT_GT(expected.size(), 500);
                if (!book) { // both tie-breaks of the order are taken
                    EXPECT_TRUE(expected.contains(QStringLiteral("tie-a")));
                    EXPECT_TRUE(expected.contains(QStringLiteral("tie-a-longer")));
                }
                EXPECT_EQ(actual, expected);
            }
            throw UndoChanges{};
        });
    } catch (const UndoChanges&) {}
}

// Every figure of an annual report, as text, to compare two reports.
QString reportText(const report::AnnualReportResult& r)
{
    // The figures stand in a fixed order with a dash for what is absent, so a year without a peak
    // month reads differently from one with a peak of zero.
    QStringList parts{QString::number(r.year),
                      bigIntText(r.totalIncomeMinor),
                      bigIntText(r.totalExpenseMinor),
                      QString::number(r.incomeCount),
                      QString::number(r.expenseCount),
                      QString::number(r.activeDays),
                      r.peakExpenseMonth ? QString::number(*r.peakExpenseMonth) : QStringLiteral("-"),
                      bigIntText(r.peakExpenseMinor),
                      r.peakIncomeMonth ? QString::number(*r.peakIncomeMonth) : QStringLiteral("-"),
                      bigIntText(r.peakIncomeMinor),
                      r.busiestDay.value_or(QStringLiteral("-")),
                      QString::number(r.busiestDayCount),
                      bigIntText(r.discountTotalMinor)};
    // One part for each month, in the order of the report, so a figure that moved to another month
    // is noticed even if the totals agree.
    for (const report::MonthlyBucketSummary& m : r.months)
        parts << QStringLiteral("%1-%2:%3/%4/%5/%6")
                     .arg(m.year)
                     .arg(m.month)
                     .arg(bigIntText(m.incomeMinor), bigIntText(m.expenseMinor))
                     .arg(m.incomeCount)
                     .arg(m.expenseCount);
    // Seventeen significant digits are enough to tell two different doubles apart, so a share that
    // differs in its last bit gives a different text.
    for (const report::AnnualCategoryItem& c : r.expenseCategories)
        parts << c.name + QLatin1Char(':') + bigIntText(c.amountMinor) + QLatin1Char(':')
                + QString::number(c.share, 'g', 17);
    for (const auto& h : {r.maxExpenseRecord, r.maxIncomeRecord})
        parts << (h ? h->recordId + QLatin1Char(':') + bigIntText(h->amountMinor) + QLatin1Char(':') + h->categoryName
                    : QStringLiteral("-"));
    // The share of the top account is written with the same precision as the category shares.
    parts << (r.topAsset ? r.topAsset->assetName + QLatin1Char(':') + QString::number(r.topAsset->recordCount)
                      + QLatin1Char(':') + QString::number(r.topAsset->share, 'g', 17)
                         : QStringLiteral("-"));
    return parts.join(QLatin1Char('|'));
}

// Runs the report twice for each choice of book, start day and year, once from the items and once
// from the compact entries, and compares the texts. Refusals are compared in the same way.
TEST_F(ReadPathPropertyTest, AnnualReportOfCompactEntriesEqualsTheReportOfItems)
{
    // The report on both paths: the items it keeps, and the entries each row
    // is reduced to; the text of the report, or of the failure.
    const auto bothPaths = [this](std::optional<qint64> book, int startDay, int year) {
        // The rows are read for exactly the period the report is then computed for; start day 15
        // shifts both.
        const ledger::BillingPeriod period = ledger::BillingPeriod::year(year, startDay);
        std::pair<QString, QString> out;
        try {
            out.first = reportText(computeAnnualReport(
                report::AnnualReportQueries::readAnnualRecords(conn, book, period.startMs(), period.endMs()), startDay,
                year));
        } catch (const Failure& f) {
            // The failure takes the place of the report's text, so a single comparison covers
            // success and refusal.
            out.first = f.toText() + f.message();
        }
        try {
            const report::AnnualReportQueries::Entries entries =
                report::AnnualReportQueries::readAnnualEntries(conn, book, period.startMs(), period.endMs());
            // The span of compact entries selects the other form of computeAnnualReport.
            out.second = reportText(computeAnnualReport(std::span<const report::AnnualEntry>(entries), startDay, year));
        } catch (const Failure& f) {
            out.second = f.toText() + f.message();
        }
        return out;
    };
    // Unreadable side data: both refuse alike.
    const auto [itemsRefusal, entriesRefusal] = bothPaths(std::nullopt, 1, 2025);
    // Checks which refusal it is, since two equal texts could also come from two equal reports.
    EXPECT_TRUE(itemsRefusal.contains(QStringLiteral("账单附加信息格式损坏"))) << itemsRefusal.toStdString();
    EXPECT_EQ(entriesRefusal, itemsRefusal);
    withReadableSideData([&] {
        // The first expense of each book lists an income of its book as a
        // refund of half its amount: the links take part.
        conn.execute(QStringLiteral(
            "UPDATE record SET rel_info = (SELECT '{\"lrefundi\":{\"rfbinfo\":[{\"lbid\":\"' || r2.record_id || "
            "'\",\"lbm\":\"' || (r2.money_minor / 2) || '\"}]}}' FROM record r2 WHERE r2.type = 1 AND "
            "r2.account_book_id = record.account_book_id LIMIT 1) WHERE rowid IN (SELECT MIN(rowid) FROM record WHERE "
            "type = 0 GROUP BY account_book_id)"));
        // Counts the comparisons made: three choices of book, three start days and two years give
        // 18.
        int compared = 0;
        for (const std::optional<qint64> book :
             {std::optional<qint64>(), std::optional<qint64>(1), std::optional<qint64>(2)})
            for (const int startDay : {1, 15, 28})
                for (const int year : {2024, 2025}) {
                    const auto [items, entries] = bothPaths(book, startDay, year);
                    // The word looked for is part of both damage messages this test expects
                    // elsewhere, so its absence shows that a real report is being compared.
                    EXPECT_FALSE(items.contains(QStringLiteral("损坏"))) << items.toStdString();
                    EXPECT_EQ(entries, items)
                        << "book " << book.value_or(-1) << ", start day " << startDay << ", " << year;
                    ++compared;
                }
        EXPECT_EQ(compared, 18);
        // Links that read as an object but not as links: both refuse alike
        // when the rules read them.
        conn.execute(
            QStringLiteral("UPDATE record SET rel_info = '{\"lrefundi\":5}' WHERE rowid = (SELECT MAX(rowid) "
                           "FROM record WHERE type = 0 AND exclude_ex_in = 0 AND record_time BETWEEN 1704038400000 AND "
                           "1735660799999)"));
        // The update above breaks one expense within the year 2024 as counted at UTC+8, the year
        // asked for here, and picks one with exclude_ex_in unset so that the rules come to read
        // its links.
        const auto [items, entries] = bothPaths(std::nullopt, 1, 2024);
        EXPECT_TRUE(items.contains(QStringLiteral("账单关联信息格式损坏"))) << items.toStdString();
        EXPECT_EQ(entries, items);
    });
}

namespace {

// Every row of a category statistics run as text, its bills by the fields
// the bill lists show.
template <typename Entry>
void appendBillTexts(QStringList& out, const stats::CategoryBillList& bills, std::span<const Entry> entries)
{
    // A bill names its entry by position, so `entries` has to be the list the result was computed
    // from; with another list the index would point at the wrong record. The position is printed
    // too, which makes the order of the entries part of the comparison.
    for (const stats::CategoryBill& b : bills) {
        const Entry& e = entries[b.entryIndex];
        out << QStringLiteral("  bill %1 %2 %3 %4 | %5 %6 %7 %8 %9 %10 %11 %12")
                   .arg(b.entryIndex)
                   .arg(int(b.dimension))
                   .arg(bigIntText(b.amountMinor), bigIntText(b.discountMinor), e.recordId, e.remark)
                   .arg(e.recordTime)
                   .arg(e.recordCatId)
                   .arg(recordTypeCode(e.type))
                   .arg(e.subType)
                   .arg(bigIntText(BigInt(e.moneyMinor)))
                   .arg(stats::resolveStatEntryAccountId(e));
    }
}

template <typename Entry>
void appendRowText(QStringList& out, const stats::CategoryRowItem& row, std::span<const Entry> entries, int depth)
{
    // The indent grows by two spaces with each level, so a row that hangs under another parent
    // gives a different text even if its figures are the same.
    out << QStringLiteral("%1row %2 %3 %4 %5 %6 %7 %8 %9")
               .arg(QString(depth * 2, QLatin1Char(' ')))
               .arg(row.categoryId)
               .arg(row.name)
               .arg(bigIntText(row.moneyMinor))
               .arg(row.count)
               .arg(row.ratioBasisPoints)
               .arg(bigIntText(row.discountMinor))
               .arg(row.isDirect)
               .arg(row.parentId);
    appendBillTexts(out, row.bills, entries);
    // Children follow their parent's bills, one level deeper, down to rows without children.
    for (const stats::CategoryRowItem& child : row.children)
        appendRowText(out, child, entries, depth + 1);
}

template <typename Entry>
QString categoryStatsText(const stats::CategoryStatsResult& r, std::span<const Entry> entries)
{
    // The first line carries the overall figures; the change against the previous period is a dash
    // when there is none, which differs from a change of zero.
    QStringList out{QStringLiteral("total %1 count %2 average %3 days %4 change %5 flat %6")
                        .arg(bigIntText(r.totalMinor))
                        .arg(r.count)
                        .arg(bigIntText(r.dailyAverageMinor))
                        .arg(r.elapsedDays)
                        .arg(r.changeBasisPoints ? QString::number(*r.changeBasisPoints) : QStringLiteral("-"))
                        .arg(bigIntText(r.flatTotalMinor))};
    appendBillTexts(out, r.bills, entries);
    for (const stats::CategoryRowItem& row : r.rows)
        appendRowText(out, row, entries, 0);
    // The flat rows are written with their figures alone, as their number and order are what this
    // part compares.
    for (const stats::CategoryRowItem& row : r.flatRows)
        out << QStringLiteral("flat %1 %2 %3")
                   .arg(row.categoryId)
                   .arg(bigIntText(row.moneyMinor))
                   .arg(row.ratioBasisPoints);
    // The uncategorized group is optional and leaves no line when absent, so a group present on
    // one path only changes the text.
    if (r.uncategorized) {
        out << QStringLiteral("uncategorized %1 %2 %3")
                   .arg(bigIntText(r.uncategorized->moneyMinor))
                   .arg(r.uncategorized->count)
                   .arg(r.uncategorized->ratioBasisPoints);
        appendBillTexts(out, r.uncategorized->bills, entries);
    }
    for (const stats::TrendBucket& b : r.trendBuckets)
        out << QStringLiteral("bucket %1 %2 %3 %4")
                   .arg(b.label, bigIntText(b.amountMinor), bigIntText(b.displayMinor))
                   .arg(b.isCapped);
    return out.join(QLatin1Char('\n'));
}

template <typename Entry>
QString hubRankingsText(const stats::CategoryStatsResult& r, std::span<const Entry> entries,
                        const std::map<qint64, stats::AccountStatMeta>& accounts)
{
    QStringList out;
    // Ranks the bills the statistics have already made, with their total as the base of the
    // ratios, and resolves each through its entry index.
    for (const stats::RankedPeriodBill& b : stats::rankTopPeriodBills(r.bills.store(), entries, r.totalMinor))
        out << QStringLiteral("top %1 %2 %3 %4")
                   .arg(b.rank)
                   .arg(entries[b.bill.entryIndex].recordId, bigIntText(b.bill.amountMinor))
                   .arg(b.ratioBasisPoints);
    // The account ranking is worked out from the entries again and takes just the dimension from
    // the result, so it tests the entries on a second set of rules.
    for (const stats::AccountStatRowItem& row :
         stats::computeAccountStatsRanking(accounts, r.dimension, entries, nullptr, QStringLiteral("CNY")).rows)
        out << QStringLiteral("account %1 %2 %3 %4")
                   .arg(row.accountId)
                   .arg(bigIntText(row.moneyMinor))
                   .arg(row.count)
                   .arg(row.ratioBasisPoints);
    return out.join(QLatin1Char('\n'));
}

} // namespace

// The statistics and the hub rankings are computed from whole ledger entries and from compact ones
// over a range of filters, and the resulting texts must be equal down to the single bill.
TEST_F(ReadPathPropertyTest, CategoryStatisticsOfCompactEntriesEqualTheStatisticsOfLedgerEntries)
{
    std::map<qint64, stats::CategoryMeta> metas;
    for (const db::RecordCategory& row : conn.selectRows(db::RecordCategoriesTable()))
        metas.emplace(row.id, stats::categoryMetaOf(row));
    std::map<qint64, stats::AccountStatMeta> accounts;
    for (const db::Asset& a : conn.selectRows(db::AssetsTable()))
        accounts.emplace(a.id, stats::accountStatMetaOf(a));
    // One run on both paths (the whole ledger entries, and the compact ones),
    // with the previous period for the change and the hub's rankings: the
    // text of the result, or of the failure.
    const auto bothPaths = [&](const stats::AnalyzeFilter& f, const ledger::BillingPeriod& period) {
        // One millisecond before the start lies outside the current period, so the period
        // containing it is an earlier one.
        const ledger::BillingPeriod previous = ledger::BillingPeriod::containing(period.startMs() - 1, 1);
        // The copy changes the bounds and keeps the books, accounts and other choices, so both
        // periods are measured alike.
        const stats::AnalyzeFilter before = f.copyWith(previous.startMs(), previous.endMs());
        stats::CategoryStatsOptions options;
        // The end of the period serves as the present, so the elapsed days and the daily average
        // do not depend on when the test runs.
        options.nowMs = period.endMs();
        options.outlierSmoothing = f.outlierSmoothing;
        std::pair<QString, QString> out;
        try {
            const stats::SharedLedgerEntries entries = stats::CategoryStatsQueries::readStatEntries(conn, f);
            const stats::SharedLedgerEntries then = stats::CategoryStatsQueries::readStatEntries(conn, before);
            // The span points into `then`, which has to stay alive until the aggregation returns.
            // The compact path below sets the option anew, as this list is gone by then.
            options.lastPeriodEntries = std::span<const LedgerEntry>(*then);
            const stats::CategoryStatsResult r = stats::aggregateCategoryStats(
                metas, f.dimension, entries, f.includeExcludeBudget, period, f.rangeKind, options);
            // The bills name the entries in the order they were read.
            out.first = categoryStatsText(r, std::span<const LedgerEntry>(*entries)) + QLatin1Char('\n')
                + hubRankingsText(r, std::span<const LedgerEntry>(*entries), accounts);
        } catch (const Failure& failure) {
            // As with the annual report, a refusal becomes the text to compare.
            out.first = failure.toText() + failure.message();
        }
        try {
            const stats::SharedStatEntries entries = stats::CategoryStatsQueries::readCompactStatEntries(conn, f);
            const stats::SharedStatEntries then = stats::CategoryStatsQueries::readCompactStatEntries(conn, before);
            options.lastPeriodEntries = std::span<const stats::StatEntry>(*then);
            const stats::CategoryStatsResult r = stats::aggregateCategoryStats(
                metas, f.dimension, entries, f.includeExcludeBudget, period, f.rangeKind, options);
            // The bills are resolved against the entries the result itself carries, not against
            // the list that was passed in.
            out.second = categoryStatsText(r, std::span<const stats::StatEntry>(*r.entries)) + QLatin1Char('\n')
                + hubRankingsText(r, std::span<const stats::StatEntry>(*r.entries), accounts);
        } catch (const Failure& failure) {
            out.second = failure.toText() + failure.message();
        }
        return out;
    };
    // Takes the bounds of the filter from the period, so the rows read and the period they are
    // reported for cannot drift apart. The rest stays at the defaults until a caller changes it.
    const auto filterOf = [](std::vector<qint64> books, const ledger::BillingPeriod& period,
                             stats::StatRangeKind kind) {
        stats::AnalyzeFilter f;
        f.bookIds = std::move(books);
        f.startMs = period.startMs();
        f.endMs = period.endMs();
        f.rangeKind = kind;
        return f;
    };
    const ledger::BillingPeriod year2025 = ledger::BillingPeriod::year(2025, 1);
    // Unreadable side data: both refuse alike.
    const auto [wholeRefusal, compactRefusal] =
        bothPaths(filterOf({1, 2}, year2025, stats::StatRangeKind::year), year2025);
    // Makes sure the equal texts are the expected refusal and not two equal results.
    EXPECT_TRUE(wholeRefusal.contains(QStringLiteral("账单附加信息格式损坏"))) << wholeRefusal.toStdString();
    EXPECT_EQ(compactRefusal, wholeRefusal);
    withReadableSideData([&] {
        // The first expense of each book lists an income of its book as a
        // refund of half its amount, and the first reimbursable expense one
        // as its reimbursement: the links take part.
        conn.execute(QStringLiteral(
            "UPDATE record SET rel_info = (SELECT '{\"lrefundi\":{\"rfbinfo\":[{\"lbid\":\"' || r2.record_id || "
            "'\",\"lbm\":\"' || (r2.money_minor / 2) || '\"}]}}' FROM record r2 WHERE r2.type = 1 AND "
            "r2.account_book_id = record.account_book_id LIMIT 1) WHERE rowid IN (SELECT MIN(rowid) FROM record WHERE "
            "type = 0 GROUP BY account_book_id)"));
        conn.execute(QStringLiteral(
            "UPDATE record SET rel_info = '{\"lreimbursei\":{\"ribinfo\":[{\"lbid\":\"x\",\"lbm\":\"700\"}]}}', "
            "installment = ' k ' WHERE rowid IN (SELECT MIN(rowid) FROM record WHERE type IN (3, 12) GROUP BY type)"));
        // Two sets of books, two dimensions, two years and two ranges give 16 comparisons.
        int compared = 0;
        for (const std::vector<qint64>& books : {std::vector<qint64>{1, 2}, std::vector<qint64>{2}})
            for (const stats::StatDimension dimension : {stats::StatDimension::expense, stats::StatDimension::income})
                for (const int year : {2024, 2025}) {
                    // `y` is the whole year and `m` the period starting in its sixth month, so one
                    // round covers a long and a short range.
                    const ledger::BillingPeriod y = ledger::BillingPeriod::year(year, 1);
                    const ledger::BillingPeriod m = ledger::BillingPeriod::starting(year, 6, 1);
                    stats::AnalyzeFilter yearly = filterOf(books, y, stats::StatRangeKind::year);
                    yearly.dimension = dimension;
                    // Smoothing is turned on for the yearly run alone; the trend buckets, with
                    // their capped flag, are part of the compared text.
                    yearly.outlierSmoothing = stats::OutlierSmoothing::primary;
                    // The monthly run takes the other switches: records outside the budget are let
                    // in, and just those of three accounts are read.
                    stats::AnalyzeFilter monthly = filterOf(books, m, stats::StatRangeKind::month);
                    monthly.dimension = dimension;
                    monthly.includeExcludeBudget = true;
                    monthly.accountIds = QSet<qint64>{1, 2, 3};
                    for (const auto& [f, period] : {std::pair{yearly, y}, std::pair{monthly, m}}) {
                        const auto [whole, compact] = bothPaths(f, period);
                        EXPECT_FALSE(whole.contains(QStringLiteral("损坏"))) << whole.toStdString();
                        // The minimum is asked of the yearly run only, since one month of three
                        // accounts may hold few bills. The text searched for is the start of a
                        // bill line, with its two leading spaces.
                        if (f.rangeKind == stats::StatRangeKind::year) {
                            EXPECT_GT(whole.count(QStringLiteral("  bill ")), 10) << year;
                        }
                        EXPECT_EQ(compact, whole) << "books " << books.size() << ", dimension " << int(dimension)
                                                  << ", " << year << ", range " << int(f.rangeKind);
                        ++compared;
                    }
                }
        EXPECT_EQ(compared, 16);
        // Links that read as an object but not as links: both refuse alike
        // when the rules read them.
        conn.execute(
            QStringLiteral("UPDATE record SET rel_info = '{\"lrefundi\":5}' WHERE rowid = (SELECT MAX(rowid) "
                           "FROM record WHERE type = 0 AND exclude_ex_in = 0 AND exclude_budget = 0 AND record_time "
                           "BETWEEN ?1 AND ?2)"),
            {year2025.startMs(), year2025.endMs()});
        // The record broken above lies in 2025 and has neither exclusion flag set, so this filter
        // reads it and the refusal must come.
        const auto [whole, compact] = bothPaths(filterOf({1, 2}, year2025, stats::StatRangeKind::year), year2025);
        EXPECT_TRUE(whole.contains(QStringLiteral("账单关联信息格式损坏"))) << whole.toStdString();
        EXPECT_EQ(compact, whole);
    });
}

// Builds the expected rows from SQL written for the filters of the one test that calls it: books 1
// and 2 or book 2 alone, accounts 1 to 3 or none, and no time bounds. A filter of another shape
// would be compared with the wrong rows.
void ReadPathPropertyTest::compareStatEntries(const std::vector<stats::AnalyzeFilter>& filters)
{
    for (const stats::AnalyzeFilter& f : filters) {
        std::vector<LedgerEntry> expected;
        QString where = QStringLiteral("WHERE account_book_id IN (%1) AND exclude_ex_in = 0")
                            .arg(f.bookIds.size() == 2 ? QStringLiteral("1, 2") : QStringLiteral("2"));
        // Mirrors the filter's flag: records outside the budget are left out unless it asks for
        // them.
        if (!f.includeExcludeBudget)
            where += QStringLiteral(" AND exclude_budget = 0");
        if (f.accountIds)
            where += QStringLiteral(
                " AND (asset_id IN (1, 2, 3) OR from_asset_id IN (1, 2, 3) OR to_asset_id IN (1, 2, 3))");
        for (const db::LedgerRecord& row :
             conn.selectRows(db::RecordsTable(),
                             where + QStringLiteral(" ORDER BY record_time DESC, create_date DESC, record_id DESC")))
            expected.push_back(statEntryOf(row));
        const stats::SharedLedgerEntries actual = stats::CategoryStatsQueries::readStatEntries(conn, f);
        // A minimum size for each filter, so none of them passes by matching next to nothing.
        EXPECT_GT(expected.size(), 100u);
        EXPECT_EQ(entryTexts(*actual), entryTexts(expected));
    }
}

// Cuts the records of a book at an amount and checks that each falls on exactly one side, then
// that a limited search returns the beginning of the unlimited one.
TEST_F(ReadPathPropertyTest, AmountBoundsSplitTheMatchAndPagesArePrefixes)
{
    for (const qint64 book : {qint64(1), qint64(2)}) {
        search::SearchFilter all;
        all.bookId = book;
        // The last argument is false for the whole match; the paged calls below pass true, and
        // there the limit applies.
        const QStringList everything = recordIdsOf(search::searchRecords(conn, all, false));
        ASSERT_GT(everything.size(), 200);
        for (const qint64 split : {qint64(1), qint64(20000), qint64(100000), qint64(1000000)}) {
            search::SearchFilter below = all;
            // Both bounds are inclusive, so the lower half ends one below the split: with 20000,
            // one side goes up to 19999 and the other starts at 20000.
            below.maxBaseMinor = split - 1;
            search::SearchFilter atOrAbove = all;
            atOrAbove.minBaseMinor = split;
            const QStringList low = recordIdsOf(search::searchRecords(conn, below, false));
            const QStringList high = recordIdsOf(search::searchRecords(conn, atOrAbove, false));
            // The two bounds split the match: every record once, each side in list order.
            EXPECT_EQ(low.size() + high.size(), everything.size()) << split;
            for (const QString& id : everything) {
                // Equal answers mean the id is in both lists or in neither. The sizes alone would
                // not show this, as one lost record and one doubled record cancel out.
                if (low.contains(id) == high.contains(id))
                    ADD_FAILURE() << qPrintable(id) << " on both sides or neither at " << split;
            }
            // Picks the lower half out of the full list in its order, so the comparison shows that
            // the bound does not disturb the sequence.
            QStringList lowInOrder;
            for (const QString& id : everything) {
                if (low.contains(id))
                    lowInOrder << id;
            }
            EXPECT_EQ(low, lowInOrder) << split;
            // A page is the first `limit` of the whole bounded match.
            for (const qint64 limit : {qint64(0), qint64(1), qint64(50), qint64(5000)}) {
                // `high` was read before a limit was set, so it still holds the whole match. A
                // limit of 0 must give an empty page, and one beyond the size of the match gives
                // all of it, as mid does.
                atOrAbove.limit = limit;
                EXPECT_EQ(recordIdsOf(search::searchRecords(conn, atOrAbove, true)), high.mid(0, limit))
                    << split << " " << limit;
            }
        }
    }
}

} // namespace
} // namespace zm::test
