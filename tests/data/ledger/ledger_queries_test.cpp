/*
 * Checks what the ledger queries return from a test database, both as one-shot reads and as live
 * watches. A one-shot read is awaited and compared directly. A live watch reports to an Emissions
 * object, and the test waits for the first result, writes to the database, then waits for the next
 * count before looking at the last value. The subscription is held in a local variable while
 * results are expected. The later tests check how a stored record becomes a statistics entry, and
 * that the entry window agrees with the record window.
 */
#include "data/ledger/ledger_queries.h"

#include "data/ledger/ledger_read_fixture.h"
#include "data/settings/settings_service.h"

namespace zm::test {
using namespace zm::ledger;
namespace {

using LedgerRecords = LedgerQueries::Records;

// The queries object is built from the base fixture's database, which exists by then because a
// base is constructed before the members of the derived class.
class LedgerQueriesTest : public LedgerReadFixture {
public:
    LedgerQueries queries{database};
};

// Passing false asks the base fixture for a database in which neither a current book nor any book
// is expected.
class LedgerQueriesEmptyTest : public LedgerReadFixture {
public:
    LedgerQueriesEmptyTest() : LedgerReadFixture(false) {}
    LedgerQueries queries{database};
};

// The window is 1000 milliseconds wide and both ends belong to it. Offsets such as kFrom + 5 lie
// well inside.
constexpr qint64 kFrom = kReadNow;
constexpr qint64 kTo = kReadNow + 1000;

TEST_F(LedgerQueriesTest, RecordWindowIncludesBothEndsAndLeavesOutReceiptsAndOtherBooks)
{
    // A second book holds one record inside the window, so leaving it out can be due to nothing
    // but its book.
    addBook(2, 2);
    addRecord(QStringLiteral("start"), RecordType::expense, 100, kFrom);
    addRecord(QStringLiteral("end"), RecordType::income, 100, kTo);
    addRecord(QStringLiteral("before"), RecordType::expense, 100, kFrom - 1);
    addRecord(QStringLiteral("after"), RecordType::expense, 100, kTo + 1);
    addRecord(QStringLiteral("receipt"), RecordType::reimbursementReceipt, 100, kFrom + 5);
    addRecord(QStringLiteral("adjust"), RecordType::balanceAdjustment, 100, kFrom + 6);
    addRecord(QStringLiteral("other-book"), RecordType::expense, 100, kFrom + 7, -1, 2);

    // Results come latest first, which puts end before start. Records one millisecond outside
    // either end are gone.
    EXPECT_EQ(recordIds(await(queries.getRecords(1, kFrom, kTo))), (QStringList{"end", "start"}));

    Emissions<LedgerRecords> without;
    Emissions<LedgerRecords> with;
    auto a = queries.watchRecords(1, kFrom, kTo, false, without.onResult());
    // The flag set to true brings in the balance adjustment, but the reimbursement receipt stays
    // out with either value.
    auto b = queries.watchRecords(1, kFrom, kTo, true, with.onResult());
    ASSERT_TRUE(without.waitFor(1) && with.waitFor(1));
    EXPECT_EQ(recordIds(without.last()), (QStringList{"end", "start"}));
    EXPECT_EQ(recordIds(with.last()), (QStringList{"end", "adjust", "start"}));
}

// All six records share one time, so the later sort keys decide. Creation 7 puts b first; c, a, 9
// and 10 were all created at 5 and follow by descending text. The record without a creation date
// comes last, since SQLite ranks NULL below any number.
TEST_F(LedgerQueriesTest, RecordsOfEqualTimeComeNewerCreationFirstThenByDescendingIdText)
{
    const qint64 t = kFrom + 10;
    // The helper sets creation time apart from the other fields, so that it can also be left null.
    auto record = [t](const QString& id, std::optional<qint64> created) {
        db::RecordsCompanion c{.recordId = id,
                               .type = qint64(RecordType::expense),
                               .moneyMinor = BigInt(1),
                               .recordTime = t,
                               .accountBookId = qint64(1)};
        c.createDate = created;
        return c;
    };
    addRecord(record(QStringLiteral("a"), 5));
    addRecord(record(QStringLiteral("b"), 7));
    addRecord(record(QStringLiteral("c"), 5));
    addRecord(record(QStringLiteral("10"), 5)); // "10" < "a" as text, though 10 > 9
    addRecord(record(QStringLiteral("9"), 5));
    addRecord(record(QStringLiteral("none"), std::nullopt));
    EXPECT_EQ(recordIds(await(queries.getRecords(1, kFrom, kTo))), (QStringList{"b", "c", "a", "9", "10", "none"}));
}

// Three results are expected: the empty window, the window after the insert and the window after
// the delete. Each write waits for the result before it, because two quick writes could otherwise
// be reported as one.
TEST_F(LedgerQueriesTest, LiveRecordWindowFollowsWritesToRecords)
{
    Emissions<LedgerRecords> seen;
    auto sub = queries.watchRecords(1, kFrom, kTo, false, seen.onResult(), seen.onError());
    ASSERT_TRUE(seen.waitFor(1));
    EXPECT_TRUE(seen.last().empty());
    addRecord(QStringLiteral("r1"), RecordType::expense, 100, kFrom + 1);
    ASSERT_TRUE(seen.waitFor(2));
    EXPECT_EQ(recordIds(seen.last()), QStringList{"r1"});
    // The delete is raw SQL and not a service call, and the watch must notice it all the same.
    exec(QStringLiteral("DELETE FROM record WHERE record_id = 'r1'"));
    ASSERT_TRUE(seen.waitFor(3));
    EXPECT_TRUE(seen.last().empty());
    EXPECT_TRUE(seen.errors.empty());
}

TEST_F(LedgerQueriesTest, OneRecordByIdIsReadWithTheIdBoundAsText)
{
    addRecord(QStringLiteral("r1"), RecordType::expense, 100, kFrom);
    // This id looks like a number but is text, and must be found and returned as text.
    addRecord(QStringLiteral("12"), RecordType::expense, 100, kFrom);
    ASSERT_TRUE(await(queries.getRecord(QStringLiteral("r1"))).has_value());
    EXPECT_EQ(await(queries.getRecord(QStringLiteral("12")))->recordId, QStringLiteral("12"));
    // An id that would change the statement if it were spliced into the SQL.
    EXPECT_FALSE(await(queries.getRecord(QStringLiteral("x' OR '1'='1"))).has_value());
    EXPECT_FALSE(await(queries.getRecord(QStringLiteral("missing"))).has_value());

    Emissions<std::optional<db::LedgerRecord>> seen;
    // Watching an id that does not exist yet is allowed. The first result is empty and the second
    // carries the record once it has been inserted.
    auto sub = queries.watchRecord(QStringLiteral("r2"), seen.onResult());
    ASSERT_TRUE(seen.waitFor(1));
    EXPECT_FALSE(seen.last().has_value());
    addRecord(QStringLiteral("r2"), RecordType::income, 300, kFrom);
    ASSERT_TRUE(seen.waitFor(2));
    ASSERT_TRUE(seen.last().has_value());
    EXPECT_EQ(seen.last()->moneyMinor, BigInt(300));
}

TEST_F(LedgerQueriesTest, FeeChildIsFoundByItsTransferLinkAndDamagedLinksAreSkipped)
{
    addRecord(QStringLiteral("t1"), RecordType::transfer, 1000, kFrom);
    // A record whose rel_info is not JSON: the lookup must pass it over.
    addRecord(db::RecordsCompanion{.recordId = QStringLiteral("broken"),
                                   .type = qint64(RecordType::fee),
                                   .moneyMinor = BigInt(1),
                                   .recordTime = kFrom,
                                   .accountBookId = qint64(1),
                                   .relInfo = QStringLiteral("{not json")});
    // The damaged record has the fee type and lies in the same book, so the lookup does meet it.
    // The answer must be empty and not an error.
    EXPECT_FALSE(await(queries.feeChildOf(QStringLiteral("t1"))).has_value());

    Emissions<std::optional<db::LedgerRecord>> seen;
    auto sub = queries.watchFeeChildOf(QStringLiteral("t1"), seen.onResult(), seen.onError());
    ASSERT_TRUE(seen.waitFor(1));
    EXPECT_FALSE(seen.last().has_value());

    // The link sits in the fee's rel_info, where ltfeei.tfobid names the transfer. The transfer
    // row itself is not changed, yet the watch on it must report the new fee.
    addRecord(db::RecordsCompanion{.recordId = QStringLiteral("fee1"),
                                   .type = qint64(RecordType::fee),
                                   .moneyMinor = BigInt(5),
                                   .recordTime = kFrom + 1,
                                   .accountBookId = qint64(1),
                                   .relInfo = QStringLiteral(R"({"ltfeei":{"tfobid":"t1"}})")});
    ASSERT_TRUE(seen.waitFor(2));
    ASSERT_TRUE(seen.last().has_value());
    EXPECT_EQ(seen.last()->recordId, QStringLiteral("fee1"));
    EXPECT_EQ(await(queries.feeChildOf(QStringLiteral("t1")))->recordId, QStringLiteral("fee1"));
    // The damaged row is still in the table during the live reads, so an empty error list shows
    // that it did not break the watch either.
    EXPECT_TRUE(seen.errors.empty());
}

// With nothing stored, the one-shot read and the watch both fall back to 1 even though no such
// book exists.
TEST_F(LedgerQueriesEmptyTest, WithoutPreferenceAndBooksTheCurrentBookIsOne)
{
    EXPECT_EQ(await(queries.getCurrentBookId()), 1);
    Emissions<qint64> seen;
    auto sub = queries.watchCurrentBookId(seen.onResult());
    ASSERT_TRUE(seen.waitFor(1));
    EXPECT_EQ(seen.last(), 1);
}

TEST_F(LedgerQueriesTest, UnreadableCurrentBookFallsBackToTheFirstBookOnlyInTheOneShotRead)
{
    // Categories carry a book id, so they are removed before the books they point to.
    exec(QStringLiteral("DELETE FROM record_category"));
    exec(QStringLiteral("DELETE FROM account_book"));
    addBook(7, 2);
    // The second argument is the sort position, which makes 9 the first book although 7 has the
    // lower id.
    addBook(9, 1);
    // The stored value is not a number. The one-shot read then takes the first book, 9, while the
    // watch reports the plain default of 1.
    exec(QStringLiteral("UPDATE zm_preference SET value = 'abc' WHERE key = 'current_book_id'"));
    EXPECT_EQ(await(queries.getCurrentBookId()), 9);
    Emissions<qint64> seen;
    auto sub = queries.watchCurrentBookId(seen.onResult());
    ASSERT_TRUE(seen.waitFor(1));
    EXPECT_EQ(seen.last(), 1);

    // A stored id of a book that no longer exists stays as it is.
    await(settings::SettingsService(database).setCurrentBookId(42));
    // The new preference must reach the running watch as a second result. Both ways of reading
    // return 42 without checking that the book exists.
    ASSERT_TRUE(seen.waitFor(2));
    EXPECT_EQ(seen.last(), 42);
    EXPECT_EQ(await(queries.getCurrentBookId()), 42);
}

TEST_F(LedgerQueriesTest, CatalogListsKeepTheirOrderAndArchivedAccountsAreLeftOutOnRequest)
{
    // The three accounts differ in status: the default, 1 and 2. The last two count as archived in
    // the request below.
    const qint64 open = addAccount(QStringLiteral("开"));
    const qint64 hidden = addAccount(QStringLiteral("隐"), std::nullopt, 1);
    const qint64 settled = addAccount(QStringLiteral("结"), std::nullopt, 2);
    // The sort position 5 moves the account made first to the end, so the order expected below
    // cannot come from the ids alone.
    exec(QStringLiteral("UPDATE asset SET sort = 5 WHERE id = ?1"), {open});
    auto ids = [](const LedgerQueries::Assets& rows) {
        QList<qint64> out;
        for (const db::Asset& a : rows)
            out << a.id;
        return out;
    };
    EXPECT_EQ(ids(await(queries.getAssets())), (QList<qint64>{hidden, settled, open}));
    // With false, statuses 1 and 2 both drop out and the open account alone remains.
    EXPECT_EQ(ids(await(queries.getAssets(false))), QList<qint64>{open});
    Emissions<LedgerQueries::Assets> live;
    auto sub = queries.watchAssets(live.onResult());
    ASSERT_TRUE(live.waitFor(1));
    EXPECT_EQ(ids(live.last()), (QList<qint64>{hidden, settled, open}));

    EXPECT_EQ(await(queries.getAsset(open))->name, QStringLiteral("开"));
    EXPECT_FALSE(await(queries.getAsset(999)).has_value());

    // Sort position 0 puts book 2 ahead of the book that was there from the start.
    addBook(2, 0);
    const LedgerQueries::Books books = await(queries.getBooks());
    ASSERT_EQ(books.size(), 2u);
    EXPECT_EQ(books.front().id, 2);
    EXPECT_EQ(await(queries.getBook(1))->name, QStringLiteral("日常账本"));
    EXPECT_FALSE(await(queries.getBook(3)).has_value());

    // A hidden category is still part of the list, so callers that want visible ones must filter.
    // Asking for book 2 must not return the categories of book 1.
    const qint64 hiddenCategory = addCategory(-1, 2);
    exec(QStringLiteral("UPDATE record_category SET is_hide = 1 WHERE id = ?1"), {hiddenCategory});
    const LedgerQueries::Categories categories = await(queries.getCategories(2));
    ASSERT_EQ(categories.size(), 1u);
    EXPECT_EQ(categories.front().id, hiddenCategory);
    EXPECT_EQ(await(queries.getCurrencies()).size(), 1u);
}

// The row is built in memory and not stored, so this checks the conversion by itself. One row is
// reused, with one side text changed at a time.
TEST_F(LedgerQueriesTest, StatEntryCopiesTheRecordAndRefusesDamagedSideData)
{
    db::LedgerRecord row;
    row.recordId = QStringLiteral("r");
    row.type = recordTypeCode(RecordType::expense);
    row.subType = ledger::RecordSubType::outgoing;
    row.moneyMinor = BigInt(1000);
    row.discountMinor = BigInt(50);
    row.installment = QStringLiteral("3-1");
    row.excludeExIn = true;
    row.excludeBudget = true;
    // Amounts in the currency data are JSON strings, and the base amount "1000" must come out as
    // the number 1000.
    row.extraInfo = QStringLiteral(R"({"curr":{"sc":"USD","sm":"140","ac":"CNY","am":"1000","bc":"CNY","bm":"1000"}})");
    row.relInfo = QStringLiteral(R"({"refund":{"origin_id":"o1"}})");
    const LedgerEntry entry = statEntryOf(row);
    EXPECT_EQ(entry.type, RecordType::expense);
    EXPECT_EQ(entry.subType, ledger::RecordSubType::outgoing);
    EXPECT_EQ(entry.moneyMinor, BigInt(1000));
    EXPECT_EQ(entry.discountMinor, BigInt(50));
    EXPECT_EQ(entry.installment, QStringLiteral("3-1"));
    EXPECT_TRUE(entry.excludeExIn);
    EXPECT_TRUE(entry.excludeBudget);
    ASSERT_TRUE(entry.curr.has_value());
    EXPECT_EQ(entry.curr->sourceCurrency, QStringLiteral("USD"));
    EXPECT_EQ(entry.curr->baseMinor, BigInt(1000));

    // A readable object without currency data is normal and gives an entry with no currency part.
    // A failure is kept for text that cannot be understood.
    row.extraInfo = QStringLiteral(R"({"other":1})");
    EXPECT_FALSE(statEntryOf(row).curr.has_value());

    // This is valid JSON, but an array where an object is needed. The next case has the right
    // outer shape and a number in place of the currency object; both give the same failure.
    row.extraInfo = QStringLiteral("[1]");
    EXPECT_FAILURE(statEntryOf(row), corruptData, "账单附加信息格式损坏");
    row.extraInfo = QStringLiteral(R"({"curr":5})");
    EXPECT_FAILURE(statEntryOf(row), corruptData, "账单附加信息格式损坏");
    // The extra data is cleared first, so the failure that follows can come from the relation text
    // alone and carries its own message.
    row.extraInfo = std::nullopt;
    row.relInfo = QStringLiteral("oops");
    EXPECT_FAILURE(statEntryOf(row), corruptData, "账单关联信息格式损坏");
}

TEST_F(LedgerQueriesTest, EntryWindowReadsTheRecordWindowsRowsInItsOrderWithAdvanceStates)
{
    addBook(2, 2);
    const qint64 t = kFrom + 10;
    // Unlike the helper in the ordering test above, this one also takes the type and the time,
    // because the rows here differ in both.
    auto record = [](const QString& id, RecordType type, qint64 time, std::optional<qint64> created) {
        db::RecordsCompanion c{.recordId = id,
                               .type = recordTypeCode(type),
                               .moneyMinor = BigInt(100),
                               .recordTime = time,
                               .accountBookId = qint64(1)};
        c.createDate = created;
        return c;
    };
    // Equal times: the newer creation first, then the greater id as text.
    addRecord(record(QStringLiteral("a"), RecordType::expense, t, 5));
    addRecord(record(QStringLiteral("b"), RecordType::expense, t, 7));
    addRecord(record(QStringLiteral("10"), RecordType::expense, t, 5));
    addRecord(record(QStringLiteral("9"), RecordType::income, t, 5));
    addRecord(record(QStringLiteral("none"), RecordType::expense, t, std::nullopt));
    addRecord(QStringLiteral("start"), RecordType::expense, 300, kFrom);
    addRecord(QStringLiteral("end"), RecordType::income, 200, kTo);
    addRecord(QStringLiteral("after"), RecordType::expense, 100, kTo + 1);
    addRecord(QStringLiteral("receipt"), RecordType::reimbursementReceipt, 100, kFrom + 5);
    addRecord(QStringLiteral("adjust"), RecordType::balanceAdjustment, 100, kFrom + 6);
    addRecord(QStringLiteral("other-book"), RecordType::expense, 100, kFrom + 7, -1, 2);
    // The advance data with an income date marks this record as settled. The pending one below it
    // has no extra data at all.
    db::RecordsCompanion settled = record(QStringLiteral("settled"), RecordType::advanceIncome, kFrom + 20, 1);
    settled.extraInfo = QStringLiteral(R"({"adbi":{"advanceIncomeDate":1767225600000,"advanceMoney":"100"}})");
    addRecord(settled);
    addRecord(record(QStringLiteral("pending"), RecordType::advanceExpense, kFrom + 21, 1));
    // One record with both currency data and a refund link gives the comparison below a row where
    // those parts are present.
    db::RecordsCompanion refunded = record(QStringLiteral("refunded"), RecordType::expense, kFrom + 22, 1);
    refunded.extraInfo =
        QStringLiteral(R"({"curr":{"sc":"USD","sm":"14","ac":"CNY","am":"100","bc":"CNY","bm":"100"}})");
    refunded.relInfo = QStringLiteral(R"({"refund":{"origin_id":"o1"}})");
    addRecord(refunded);

    // Both windows are read inside one callback on one connection, so they look at the same rows.
    const auto [records, entries] = await(database->read([](db::Connection& c) {
        return std::pair(bookRecordWindow(c, 1, kFrom, kTo, false), bookEntryWindow(c, 1, kFrom, kTo));
    }));
    QStringList entryIds;
    for (const LabelledEntry& e : entries)
        entryIds << e.entry.recordId;
    EXPECT_EQ(entryIds, recordIds(records));
    // Going back in time: end at +1000, then +22, +21 and +20, then the five records at +10 in
    // their tie order, and start at +0. The late record, the receipt, the adjustment and the other
    // book's record are missing.
    EXPECT_EQ(entryIds, (QStringList{"end", "refunded", "pending", "settled", "b", "a", "9", "10", "none", "start"}));
    // The loop stops at the shorter list. The comparisons above do not end the test when they
    // fail, so unequal lengths can still arrive here.
    for (size_t i = 0; i < entries.size() && i < records.size(); ++i) {
        SCOPED_TRACE(entryIds.at(qsizetype(i)).toStdString());
        // The full record converted by statEntryOf is the yardstick for the entry that the window
        // read directly. A field handled differently by the two paths shows up here.
        const LedgerEntry whole = statEntryOf(records[i]);
        const LedgerEntry& read = entries[i].entry;
        EXPECT_EQ(read.type, whole.type);
        EXPECT_EQ(read.moneyMinor, whole.moneyMinor);
        EXPECT_EQ(read.recordTime, whole.recordTime);
        EXPECT_EQ(read.createDate, whole.createDate);
        EXPECT_EQ(read.curr.has_value(), whole.curr.has_value());
        EXPECT_EQ(read.isRefundOfAnother(), whole.isRefundOfAnother());
        EXPECT_EQ(entries[i].advance, advanceStateOfExtraInfo(records[i].extraInfo));
    }
    // The loop compares one function's answer with another's, so both could be wrong together.
    // These two lines pin the actual states at the positions of settled and pending in the list
    // above.
    EXPECT_EQ(entries.at(3).advance, AdvanceState::settled);
    EXPECT_EQ(entries.at(2).advance, AdvanceState::pending);
}

TEST_F(LedgerQueriesTest, EntryWindowRefusesARecordWhoseSideDataCannotBeRead)
{
    // The window read over one record carrying these side texts.
    const auto readWith = [this](std::optional<QString> extraInfo, std::optional<QString> relInfo) {
        // The table is emptied on each call, so the damaged record of the previous case cannot
        // cause the next failure.
        exec(QStringLiteral("DELETE FROM record"));
        db::RecordsCompanion c{.recordId = QStringLiteral("bad"),
                               .type = recordTypeCode(RecordType::expense),
                               .moneyMinor = BigInt(1),
                               .recordTime = kFrom,
                               .accountBookId = qint64(1)};
        c.extraInfo = std::move(extraInfo);
        c.relInfo = std::move(relInfo);
        addRecord(c);
        // The failure arises inside the read callback and has to come out through await with its
        // kind and message intact.
        return await(database->read([](db::Connection& conn) { return bookEntryWindow(conn, 1, kFrom, kTo); }));
    };
    EXPECT_FAILURE(readWith(QStringLiteral("[1]"), std::nullopt), corruptData, "账单附加信息格式损坏");
    // One damaged record makes the whole window fail instead of being skipped, unlike in the fee
    // lookup. Leaving it out would silently change the totals built on these entries.
    EXPECT_FAILURE(readWith(std::nullopt, QStringLiteral("oops")), corruptData, "账单关联信息格式损坏");
    // An unknown key in a readable object is no damage, so the record is returned as usual.
    EXPECT_EQ(readWith(QStringLiteral(R"({"other":1})"), std::nullopt).size(), 1u);
}

} // namespace
} // namespace zm::test
