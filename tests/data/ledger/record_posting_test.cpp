// The ledger's door: NewRecord values of every kind become the rows, tag
// links, balances and use counts they name; every refusal leaves the file as
// it was; a poster writes each account once for a run of postings.
#include "data/ledger/ledger_fixture.h"
#include "data/ledger/record_list_sql.h"
#include "data/ledger/record_posting.h"

#include <QDateTime>
#include <QSet>
#include <QUuid>

#include <limits>

namespace zm::test {
using namespace zm::ledger;
namespace {

using RecordPostingTest = LedgerFixture;

// Builds a record in book 1 with both of its times at kNow, leaving accounts, category and tags
// for each test to set. The fixture tests send such records through postRecords or a RecordPoster
// on the fixture's connection, then compare rows, balances, use counts and tag links with what was
// stored before. The removal tests post first and then hand the stored rows to removeRecords. The
// last two tests need no ledger file: one pairs a transfer with its fee in memory, the other
// checks generated ids.
NewRecord newRecord(RecordType type, qint64 money)
{
    NewRecord r;
    r.type = type;
    r.moneyMinor = money;
    r.bookId = 1;
    r.recordTime = kNow;
    r.createDate = kNow;
    return r;
}

TEST_F(RecordPostingTest, EveryKindWritesItsRowTagsAndBalances)
{
    const qint64 cash = addAccount(QStringLiteral("现金"), 10000);
    const qint64 card = addAccount(QStringLiteral("卡"), 5000);
    const qint64 usd = addAccount(QStringLiteral("美元"), 0, QStringLiteral("USD"));
    const qint64 loan = addAccount(QStringLiteral("借款"), 3000, std::nullopt, 4, 0, 0);
    addTag(QStringLiteral("t1"));
    const QString usdSnapshot =
        QStringLiteral(R"({"curr":{"sc":"USD","sm":"100","ac":"USD","am":"100","bc":"CNY","bm":"720"}})");

    // An account that a case leaves out of either map must show no change there, so the maps list
    // only what moves.
    struct Case {
        const char* name;
        std::vector<NewRecord> records;
        std::map<qint64, qint64> balanceDeltas; // account: change
        std::map<qint64, qint64> uses; // account: new uses
    };
    auto expense = newRecord(RecordType::expense, 300);
    expense.assetId = cash;
    expense.categoryId = expenseCat;
    expense.remark = QStringLiteral("午饭");
    // The padded name, its repeat and the empty one must come down to a single link to t1.
    expense.tagIds = {QStringLiteral(" t1 "), QStringLiteral("t1"), QString()};
    auto income = newRecord(RecordType::income, 200);
    income.assetId = card;
    income.categoryId = incomeCat;
    auto transfer = newRecord(RecordType::transfer, 1000);
    transfer.fromAssetId = cash;
    transfer.toAssetId = card;
    auto fee = newRecord(RecordType::fee, 10);
    fee.subType = 0;
    fee.assetId = cash;
    auto foreign = newRecord(RecordType::expense, 100);
    foreign.assetId = usd;
    foreign.categoryId = expenseCat;
    // The account is in USD and the snapshot's sm and am are both 100, so the balance moves by 100
    // and not by the 720 under bm.
    foreign.extraInfo = usdSnapshot;
    auto repayment = newRecord(RecordType::repayment, 500);
    repayment.fromAssetId = cash;
    // The loan gains a use but its stored balance stays put; only the paying account moves, by
    // -500.
    repayment.toAssetId = loan;
    auto savings = newRecord(RecordType::transfer, 700);
    savings.fromAssetId = card;
    savings.toAssetId = cash;
    // The label is stored in front of the remark in one column, so the row reads 存钱计划：旅行.
    savings.remarkLabel = QStringLiteral("存钱计划：");
    savings.remark = QStringLiteral("旅行");
    auto interest = newRecord(RecordType::depositInterest, 40);
    interest.subType = RecordSubType::incoming;
    interest.assetId = card;
    interest.countsUse = false;
    // An adjustment carries its sign in the amount and names its account in fromAssetId: -60
    // lowers cash by 60.
    auto adjustment = newRecord(RecordType::balanceAdjustment, -60);
    adjustment.fromAssetId = cash;
    adjustment.countsUse = false;
    auto silent = newRecord(RecordType::depositInterest, 0);
    silent.subType = RecordSubType::incoming;
    silent.assetId = card;
    // With movesBalance off, the row is still written, yet no balance or use count may change.
    silent.movesBalance = false;
    silent.countsUse = false;

    // The cases run one after another on the same ledger, so the expectations are changes and not
    // final balances. In the transfer case cash pays 1000 + 10 = 1010 over two records but counts
    // one use.
    const std::vector<Case> cases = {
        {"expense with tags", {expense}, {{cash, -300}}, {{cash, 1}}},
        {"income", {income}, {{card, 200}}, {{card, 1}}},
        {"transfer with its fee, one use per account",
         {transfer, fee},
         {{cash, -1010}, {card, 1000}},
         {{cash, 1}, {card, 1}}},
        {"foreign currency with snapshot", {foreign}, {{usd, -100}}, {{usd, 1}}},
        {"loan repayment: the loan's balance is the debt rules'", {repayment}, {{cash, -500}}, {{cash, 1}, {loan, 1}}},
        {"savings transfer with its label", {savings}, {{card, -700}, {cash, 700}}, {{card, 1}, {cash, 1}}},
        {"deposit settlement", {interest}, {{card, 40}}, {}},
        {"balance adjustment", {adjustment}, {{cash, -60}}, {}},
        {"a record that moves nothing", {silent}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken afresh for each case, since the cases before it have already moved the balances.
        const auto before = storedBalances();
        std::map<qint64, qint64> usesBefore;
        for (const auto& [id, _] : before)
            usesBefore[id] = usedTimes(id);
        const QStringList ids = postRecords(conn, c.records);
        // Stops the test here on a mismatch, because the loop below uses the position of an id to
        // find its record.
        ASSERT_EQ(ids.size(), qsizetype(c.records.size()));
        for (qsizetype i = 0; i < ids.size(); ++i) {
            const NewRecord& r = c.records[size_t(i)];
            const auto row = record(ids[i]);
            ASSERT_TRUE(row);
            EXPECT_EQ(row->type, recordTypeCode(r.type));
            EXPECT_EQ(row->subType, r.subType);
            EXPECT_EQ(row->moneyMinor, r.moneyMinor);
            EXPECT_EQ(row->remark, r.remarkLabel + r.remark);
            EXPECT_EQ(row->recordCatId, r.categoryId);
            EXPECT_EQ(row->assetId, r.assetId);
            EXPECT_EQ(row->fromAssetId, r.fromAssetId);
            EXPECT_EQ(row->toAssetId, r.toAssetId);
            EXPECT_EQ(row->accountBookId, r.bookId);
            EXPECT_EQ(row->extraInfo, r.extraInfo);
            EXPECT_EQ(row->createDate, kNow);
        }
        const auto after = storedBalances();
        // Walks every stored account, not just the ones the case names, so a change that strays
        // onto another account is caught.
        for (const auto& [id, balance] : after) {
            const auto delta = c.balanceDeltas.find(id);
            EXPECT_EQ(balance - before.at(id), delta == c.balanceDeltas.end() ? 0 : delta->second) << id;
            const auto use = c.uses.find(id);
            EXPECT_EQ(usedTimes(id) - usesBefore.at(id), use == c.uses.end() ? 0 : use->second) << id;
        }
        // Only the first case carries tags; the others skip this check.
        if (c.records.front().tagIds.contains(QStringLiteral("t1"))) {
            EXPECT_EQ(tagsOf(ids.front()), QStringList{QStringLiteral("t1")});
        }
    }
    // What the door wrote is what a recompute from the records gives.
    auto stored = storedBalances();
    // For cash both sides should come to 10000 - 300 - 1010 - 500 + 700 - 60 = 8830, and for card
    // to 5000 + 200 + 1000 - 700 + 40 = 5540.
    auto recomputed = recomputedBalances();
    // The loan is left out of the comparison, since posting the repayment does not touch its
    // stored balance.
    stored.erase(loan);
    recomputed.erase(loan);
    EXPECT_EQ(stored, recomputed);
}

TEST_F(RecordPostingTest, RefusalsWriteNothing)
{
    const qint64 cash = addAccount(QStringLiteral("现金"), 10000);
    // Five below the largest 64-bit value, so an income of 6 is the smallest that no longer fits.
    const qint64 full = addAccount(QStringLiteral("满"), std::numeric_limits<qint64>::max() - 5);
    const qint64 otherBook = addBook();
    const qint64 bound = addAccount(QStringLiteral("绑定"), 0);
    // The test records belong to book 1, so an account bound to the other book alone cannot be
    // used by them.
    bindAccountToBook(bound, otherBook);

    struct Case {
        const char* name;
        // Spoils a copy of a valid expense in place, so that what the case sets is the reason for
        // the refusal.
        std::function<void(NewRecord&)> change;
        FailureCode code;
        QString message;
    };
    const auto v = FailureCode::validation;
    // The amounts are held as BigInt until they are stored, which lets a case go one past either
    // end of the 64-bit range and still reach the check. The surrogate cases use one half of a
    // pair, which is not valid text by itself; the label is checked as the remark is. An unknown
    // type has a failure code of its own, while the rest are validation failures.
    const std::vector<Case> cases = {
        {"unknown type", [](NewRecord& r) { r.type = recordTypeOf(18); }, FailureCode::unsupportedCapability,
         "未知的账单类型 18"},
        {"amount past 64 bits", [](NewRecord& r) { r.moneyMinor = BigInt(std::numeric_limits<qint64>::max()) + 1; }, v,
         "金额超出可存储范围"},
        {"discount past 64 bits",
         [](NewRecord& r) { r.discountMinor = BigInt(std::numeric_limits<qint64>::min()) - 1; }, v,
         "金额超出可存储范围"},
        {"remark of 2001 characters", [](NewRecord& r) { r.remark = QString(2001, QLatin1Char('x')); }, v, "备注过长"},
        {"a lone surrogate", [](NewRecord& r) { r.remark = QStringLiteral("面") + QChar(0xD83C); }, v,
         "备注包含无效字符"},
        {"a lone surrogate in the label", [](NewRecord& r) { r.remarkLabel = QString(QChar(0xDF5C)); }, v,
         "备注包含无效字符"},
        {"missing book", [](NewRecord& r) { r.bookId = 99; }, v, "账本不存在"},
        {"missing category", [](NewRecord& r) { r.categoryId = 9999; }, v, "分类不存在"},
        {"missing account", [](NewRecord& r) { r.assetId = 999; }, v, "账户不存在"},
        {"an account of another book", [=](NewRecord& r) { r.assetId = bound; }, v, "所选账户未绑定到当前账本"},
        {"a balance past 64 bits",
         [this, full](NewRecord& r) {
             // A whole valid income is set up here, so the amount itself is fine and only the sum,
             // the maximum - 5 + 6, passes the range.
             r.type = RecordType::income;
             r.categoryId = incomeCat;
             r.assetId = full;
             r.moneyMinor = 6;
         },
         v, "金额超出可存储范围"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewRecord good = newRecord(RecordType::expense, 100);
        good.assetId = cash;
        good.categoryId = expenseCat;
        NewRecord bad = good;
        c.change(bad);
        // Read again for each case, to be compared after the refusal; the good record alone would
        // have taken 100 from cash and added a use.
        const auto balances = storedBalances();
        const int uses = usedTimes(cash);
        // The good record first: a refusal of the second leaves neither.
        const std::vector<NewRecord> posting{good, bad};
        const Failure failure = failureOf([&] { postRecords(conn, posting); });
        EXPECT_EQ(failure.code(), c.code);
        EXPECT_EQ(failure.message(), c.message);
        // Zero holds for every round because no case, not even an earlier one, may leave a row
        // behind.
        EXPECT_EQ(count(QStringLiteral("record")), 0);
        EXPECT_EQ(storedBalances(), balances);
        EXPECT_EQ(usedTimes(cash), uses);
    }
}

TEST_F(RecordPostingTest, PosterWritesEachAccountOnceAtFlush)
{
    const qint64 cash = addAccount(QStringLiteral("现金"), 10000);
    // The poster gathers account changes across calls to post and writes them at flush, so a
    // caller that left out flush would not see the balance move.
    RecordPoster poster(conn);
    for (int i = 0; i < 5; ++i) {
        NewRecord r = newRecord(RecordType::expense, 100);
        r.assetId = cash;
        r.categoryId = expenseCat;
        poster.post(r);
    }
    EXPECT_EQ(balance(cash), 10000); // kept until flush
    poster.flush();
    // Five expenses of 100 arrive as one change: 10000 - 500 = 9500.
    EXPECT_EQ(balance(cash), 9500);
    // Although the account is written once, each of the five posts still counts as a use.
    EXPECT_EQ(usedTimes(cash), 5);
    EXPECT_EQ(count(QStringLiteral("record")), 5);
}

TEST_F(RecordPostingTest, RemovalReversesBalancesAndDropsTagLinks)
{
    const qint64 cash = addAccount(QStringLiteral("现金"), 10000);
    addTag(QStringLiteral("t1"));
    NewRecord r = newRecord(RecordType::expense, 300);
    r.assetId = cash;
    r.categoryId = expenseCat;
    r.tagIds = {QStringLiteral("t1")};
    // postRecords takes a list, so the single record is passed as a span of length one and its id
    // is the front of the result.
    const QString id = postRecords(conn, std::span(&r, 1)).front();
    // Removal works from the stored row and not from the NewRecord, so the row is read back first
    // and must exist before it is dereferenced.
    const auto stored = record(id);
    ASSERT_TRUE(stored);
    removeRecords(conn, std::span(&*stored, 1));
    EXPECT_FALSE(record(id));
    EXPECT_EQ(count(QStringLiteral("tag_record")), 0);
    // The 300 taken by the expense is given back in full.
    EXPECT_EQ(balance(cash), 10000);

    // A missing account refuses, or is passed over when asked.
    const QString again = postRecords(conn, std::span(&r, 1)).front();
    // The row is read before the account goes, so that both removals below work from the same
    // stored copy.
    const auto row = record(again);
    // Deletes the account with plain SQL, which leaves a record that still points at it.
    conn.execute(QStringLiteral("DELETE FROM asset WHERE id = ?1"), {cash});
    // By default a removal that cannot give the money back refuses, and the record stays for the
    // next call to remove.
    EXPECT_FAILURE(removeRecords(conn, std::span(&*row, 1)), validation, "账户不存在");
    // With passOver there is no balance to restore, but the record itself must still go.
    removeRecords(conn, std::span(&*row, 1), MissingAccount::passOver);
    EXPECT_FALSE(record(again));
}

// Removing several records at once takes exactly those rows and their tag
// links, whatever their order in the list; the others keep theirs.
TEST_F(RecordPostingTest, RemovingSomeRecordsKeepsTheOthersAndTheirLinks)
{
    const qint64 cash = addAccount(QStringLiteral("现金"), 10000);
    addTag(QStringLiteral("t1"));
    addTag(QStringLiteral("t2"));
    QStringList ids;
    for (int i = 0; i < 5; ++i) {
        // Amounts run from 100 to 500, 1500 in all, which leaves 8500. Each is different, so the
        // final balance shows which records were reversed.
        NewRecord r = newRecord(RecordType::expense, 100 * (i + 1));
        r.assetId = cash;
        r.categoryId = expenseCat;
        // Records 0, 2 and 4 get both tags and records 1 and 3 only t2, making 3 * 2 + 2 = 8
        // links.
        r.tagIds = i % 2 == 0 ? QStringList{QStringLiteral("t1"), QStringLiteral("t2")} : QStringList{"t2"};
        ids.append(postRecords(conn, std::span(&r, 1)).front());
    }
    EXPECT_EQ(balance(cash), 8500);
    std::vector<db::LedgerRecord> doomed;
    // Deliberately neither ascending nor descending, and with a gap, so the removal cannot lean on
    // sorted or adjacent rows.
    for (const int i : {3, 0, 2})
        doomed.push_back(*record(ids[i]));
    removeRecords(conn, doomed);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(record(ids[i]).has_value(), i == 1 || i == 4) << i;
    EXPECT_EQ(count(QStringLiteral("record")), 2);
    // Of the 8 links, record 3 takes one and records 0 and 2 take two each, 5 in all.
    EXPECT_EQ(count(QStringLiteral("tag_record")), 3); // t2 on the second, t1 and t2 on the fifth
    // Only the two survivors still weigh on the account: record 1 with 200 and record 4 with 500,
    // giving 9300.
    EXPECT_EQ(balance(cash), 10000 - 200 - 500);
}

// Every row of every table as quoted text, sorted per table: two files
// that read alike hold the same rows.
QString everyRowOf(db::Connection& c)
{
    QStringList out;
    // Leaves out SQLite's internal tables, whose names begin with sqlite_.
    for (const auto& table : c.select(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND "
                                                     "name NOT LIKE 'sqlite_%' ORDER BY name"))) {
        const QString name = table.textValue(u"name").value_or(QString());
        QStringList columns;
        // quote() keeps the number 1 apart from the text '1' and turns NULL into the word NULL.
        // Without it, a single NULL column would make the whole joined row NULL, as || does in
        // SQLite.
        for (const auto& column : c.select(QStringLiteral("SELECT name FROM pragma_table_info(?1)"), {name}))
            columns << QStringLiteral("quote(\"%1\")").arg(column.textValue(u"name").value_or(QString()));
        // The table name goes in even when there are no rows, so equal rows in different tables do
        // not read alike.
        out << name;
        // Both placeholders are filled by one call to arg, so a percent sequence inside a column
        // name is not taken for the second one.
        for (const auto& row : c.select(QStringLiteral("SELECT %1 AS v FROM \"%2\" ORDER BY v")
                                            .arg(columns.join(QStringLiteral(" || '|' || ")), name)))
            out << row.textValue(u"v").value_or(QString());
    }
    return out.join(QLatin1Char('\n'));
}

// Removal of rows read with their rowids ends exactly as removal of the same
// rows by id: balances (a foreign snapshot among them), tag links, the rows
// that go and those that stay.
TEST_F(RecordPostingTest, RemovalByRowidEndsAsRemovalById)
{
    const qint64 cash = addAccount(QStringLiteral("现金"), 10000);
    const qint64 card = addAccount(QStringLiteral("卡"), 5000);
    const qint64 usd = addAccount(QStringLiteral("美元"), 0, QStringLiteral("USD"));
    addTag(QStringLiteral("t1"));
    addTag(QStringLiteral("t2"));
    std::vector<NewRecord> records;
    for (int i = 0; i < 6; ++i) {
        NewRecord r = newRecord(RecordType::expense, 100 * (i + 1));
        // Even records pay from cash and odd ones from card, so the batch mixes accounts and both
        // balances must be restored.
        r.assetId = i % 2 == 0 ? cash : card;
        r.categoryId = expenseCat;
        r.tagIds = i % 3 == 0 ? QStringList{QStringLiteral("t1"), QStringLiteral("t2")} : QStringList{"t2"};
        // The first four join the batch of platform 7; records 4 and 5 stay outside it and must
        // survive.
        r.platformId = i < 4 ? 7 : -1;
        records.push_back(r);
    }
    // The amount is 720 while the snapshot's sm and am are 100, so a removal that looked at only
    // one of them could end on a different balance than the other path.
    NewRecord foreign = newRecord(RecordType::expense, 720);
    foreign.assetId = usd;
    foreign.categoryId = expenseCat;
    foreign.extraInfo =
        QStringLiteral(R"({"curr":{"sc":"USD","sm":"100","ac":"USD","am":"100","bc":"CNY","bm":"720"}})");
    foreign.platformId = 7;
    records.push_back(foreign);
    NewRecord transfer = newRecord(RecordType::transfer, 1000);
    transfer.fromAssetId = cash;
    transfer.toAssetId = card;
    transfer.platformId = 7;
    records.push_back(transfer);
    postRecords(conn, records);
    const QString before = everyRowOf(conn);
    // All the records share one record_time, so record_id settles the order and both reads return
    // the same sequence.
    const QString batch = QStringLiteral("WHERE platform_id = 7 ORDER BY record_time DESC, record_id");

    // The savepoint lets the first removal be undone, so the second starts from the very same
    // rows.
    conn.execute(QStringLiteral("SAVEPOINT by_id"));
    removeRecords(conn, conn.selectRows(db::RecordsTable(), batch), MissingAccount::passOver);
    const QString byId = everyRowOf(conn);
    conn.execute(QStringLiteral("ROLLBACK TO by_id"));
    // ROLLBACK TO undoes the changes but leaves the savepoint open; RELEASE closes it.
    conn.execute(QStringLiteral("RELEASE by_id"));
    // If the ledger were not back as it was, the comparison at the end would mean nothing, so the
    // test stops here.
    ASSERT_EQ(everyRowOf(conn), before);

    const StoredRecords stored = readStoredRecords(conn, batch);
    // Four expenses, the foreign one and the transfer: 4 + 1 + 1 = 6.
    ASSERT_EQ(stored.rows.size(), size_t(6));
    // The rowids run parallel to the rows, one for each.
    ASSERT_EQ(stored.rowids.size(), stored.rows.size());
    // The same removal as before, this time given the rowids along with the rows; the full dump
    // must match the one taken inside the savepoint.
    removeRecords(conn, stored, MissingAccount::passOver);
    EXPECT_EQ(everyRowOf(conn), byId);
    EXPECT_EQ(count(QStringLiteral("record")), 2);
    EXPECT_EQ(count(QStringLiteral("tag_record")), 2); // t2 on both records that stay
}

// The id lists bound to "IN (SELECT value FROM json_each(?))" read back as
// exactly their texts, whatever characters they hold.
TEST_F(RecordPostingTest, TextArrayParametersReadBackAsTheirTexts)
{
    // Holds what JSON must escape (quote, backslash, control characters), text beyond ASCII with a
    // character outside the basic plane, an empty string and a repeat.
    const QStringList texts = {"plain",
                               "quo\"te",
                               "back\\slash",
                               QStringLiteral("line\nbreak\ttab\x01\x1f end"),
                               QStringLiteral("中文"),
                               QString::fromUtf8("😀"),
                               "",
                               "plain"};
    // Ordering by key returns the array's own order. A NULL is read as a visible marker, so it
    // cannot pass for the empty string.
    const auto read = [&](const QString& param) {
        QStringList out;
        for (const auto& row : conn.select(QStringLiteral("SELECT value FROM json_each(?1) ORDER BY key"), {param}))
            out.append(row.textValue(u"value").value_or(QStringLiteral("<null>")));
        return out;
    };
    // A list keeps its order and its repeated entry, so all 8 texts come back.
    EXPECT_EQ(read(sqlTextArrayParam(texts)), texts);
    const QSet<QString> set(texts.cbegin(), texts.cend());
    const QStringList fromSet = read(sqlTextArrayParam(set));
    // A QSet has no fixed order, so the results are compared as sets. The size check after it adds
    // that nothing came twice: 7 texts, as the repeat has collapsed.
    EXPECT_EQ(QSet<QString>(fromSet.cbegin(), fromSet.cend()), set);
    EXPECT_EQ(fromSet.size(), set.size());
    // An empty list must still be a valid parameter that yields no rows.
    EXPECT_EQ(read(sqlTextArrayParam(QStringList())), QStringList());

    // Integers ascending, each once, negative and 64-bit ones included.
    const std::vector<qint64> numbers = {42, -7, std::numeric_limits<qint64>::max(),
                                         42, 0,  std::numeric_limits<qint64>::min()};
    std::vector<qint64> readBack;
    for (const auto& row : conn.select(QStringLiteral("SELECT value, type FROM json_each(?1) ORDER BY key"),
                                       {sqlIntegerArrayParam(numbers)})) {
        // SQLite reads a JSON number as integer or real; a real could not hold the 64-bit limits
        // exactly, so the type is checked as well as the value.
        EXPECT_EQ(row.textValue(u"type"), QStringLiteral("integer"));
        // -1 is not among the numbers, so a value that failed to read shows up as a mismatch.
        readBack.push_back(row.intValue(u"value").value_or(-1));
    }
    // Six numbers go in and five come back, because 42 was given twice.
    EXPECT_EQ(readBack,
              (std::vector<qint64>{std::numeric_limits<qint64>::min(), -7, 0, 42, std::numeric_limits<qint64>::max()}));
    EXPECT_EQ(sqlIntegerArrayParam({}), QStringLiteral("[]"));
}

TEST(TransferFeePairTest, TheFeeFollowsItsTransferOnThePayingAccount)
{
    const qint64 noon = QDateTime(QDate(2024, 3, 1), QTime(12, 0)).toMSecsSinceEpoch();
    // The last millisecond of the day, where a fee placed one millisecond later would fall on the
    // next day.
    const qint64 lastOfDay = QDateTime(QDate(2024, 3, 1), QTime(23, 59, 59, 999)).toMSecsSinceEpoch();
    struct Case {
        bool fromTarget;
        bool repays;
        qint64 time;
        qint64 transferTime; // after the pairing
        qint64 feeTime;
        qint64 feeAccount;
    };
    // The fee sits one millisecond after its transfer. In the third case there is no room left in
    // the day, so the transfer moves back a millisecond and the fee takes the last one. The fee is
    // charged to account 7, the source, unless fromTarget picks account 9; repays alone does not
    // change that.
    const Case cases[] = {
        {false, false, noon, noon, noon + 1, 7},
        {true, true, noon, noon, noon + 1, 9},
        {false, true, lastOfDay, lastOfDay - 1, lastOfDay, 7},
    };
    for (const Case& c : cases) {
        NewRecord transfer = newRecord(RecordType::transfer, 5000);
        transfer.recordId = QStringLiteral("transfer-id");
        transfer.recordTime = c.time;
        transfer.fromAssetId = 7;
        transfer.toAssetId = 9;
        transfer.remark = QStringLiteral("房租");
        transfer.bookId = 3;
        // These fields are given values that stand out, so the checks below can tell what was
        // copied to the fee from what was left at its default.
        transfer.excludeBudget = true;
        transfer.excludeExIn = true;
        transfer.tagIds = {QStringLiteral("t1")};
        transfer.platformId = 12;
        transfer.periodId = 4;
        transfer.images = QStringLiteral("[\"a.jpg\"]");
        RecordRelations relations;
        // Besides returning the fee, the call changes its arguments: the transfer may get a new
        // time and gets its relInfo, and relations receives the same link.
        const NewRecord fee = pairTransferWithFee(
            transfer, relations,
            TransferFee{QStringLiteral("fee-id"), 150, c.fromTarget, c.repays, QStringLiteral("{}")});
        // The link is one-sided: the fee's side carries the transfer's id, while the transfer's
        // own side leaves the id empty.
        const TransferFeeLink transferLink{c.fromTarget, c.repays, QString()};
        const TransferFeeLink feeLink{c.fromTarget, c.repays, QStringLiteral("transfer-id")};
        EXPECT_EQ(transfer.recordTime, c.transferTime);
        EXPECT_EQ(RecordRelations::parse(transfer.relInfo).transferFee(), transferLink);
        EXPECT_EQ(relations.transferFee(), transferLink);
        EXPECT_EQ(fee.recordId, QStringLiteral("fee-id"));
        EXPECT_EQ(fee.type, RecordType::fee);
        EXPECT_EQ(fee.subType, RecordSubType::outgoing);
        EXPECT_EQ(fee.moneyMinor, 150);
        EXPECT_EQ(fee.recordTime, c.feeTime);
        EXPECT_EQ(fee.assetId, c.feeAccount);
        EXPECT_EQ(RecordRelations::parse(fee.relInfo).transferFee(), feeLink);
        EXPECT_EQ(fee.extraInfo, QStringLiteral("{}"));
        // What the fee shares with its transfer, and what stays the caller's.
        EXPECT_EQ(fee.remark, transfer.remark);
        EXPECT_EQ(fee.bookId, 3);
        EXPECT_TRUE(fee.excludeBudget && fee.excludeExIn);
        EXPECT_EQ(fee.tagIds, transfer.tagIds);
        EXPECT_EQ(fee.platformId, 12);
        EXPECT_EQ(fee.createDate, transfer.createDate);
        // The period and the images belong to the transfer alone, so the fee keeps no period and
        // no images.
        EXPECT_EQ(fee.periodId, -1);
        EXPECT_FALSE(fee.images.has_value());
        // A fee names its payer in assetId, so the transfer's source and target must not be
        // carried over.
        EXPECT_EQ(fee.fromAssetId, kNoAccount);
    }
}

TEST(RecordIdTest, NewIdsAreDistinctVersionFourUuids)
{
    QSet<QString> seen;
    for (int i = 0; i < 1000; ++i) {
        const QString id = ledger::newRecordId();
        const QUuid uuid(id);
        // Text that does not parse as a UUID gives a null QUuid, so this comes before the version
        // and variant checks.
        ASSERT_FALSE(uuid.isNull()) << id.toStdString();
        EXPECT_EQ(uuid.version(), QUuid::Random);
        EXPECT_EQ(uuid.variant(), QUuid::DCE);
        // QUuid also parses text in other spellings, such as with braces or capitals; comparing
        // with its own output pins the id to the plain lowercase form.
        EXPECT_EQ(id, uuid.toString(QUuid::WithoutBraces));
        seen.insert(id);
    }
    // The set drops repeats, so a single collision would leave fewer than 1000.
    EXPECT_EQ(seen.size(), 1000);
}

} // namespace
} // namespace zm::test
