/*
 * Checks which records a search brings back, in what order, and how live searches react to writes.
 * Two plain tests cover keyword escaping and filter equality; the others write rows through the
 * fixture, set conditions on a filter and query the same database. Record times are offsets from
 * one fixed moment, so an expected list, newest first, can be read off the offsets. Amounts are in
 * minor units, 10000 being 100.00, and amount bounds are meant in yuan. The live tests wait for a
 * first emission before they write, so that a later one can be traced to that write.
 */
#include "data/search/search_queries.h"

#include "data/ledger/ledger_read_fixture.h"

namespace zm::test {
using namespace zm::search;
namespace {

using SearchRecords = SearchQueries::Records;

class SearchQueriesTest : public LedgerReadFixture {
public:
    // Reads the database inherited from the base fixture, which is built before this member, so
    // rows written by the helpers are the rows searched.
    SearchQueries queries{database};

    // Keeps the ids in the order the query returned them, so comparing with a list checks the
    // sorting as well as the selection. With paginate false the filter's limit does not cut the
    // result.
    QStringList search(const SearchFilter& filter, bool paginate = true)
    {
        return recordIds(await(queries.getRecords(filter, paginate)));
    }
    // A record with the given remark, category, accounts and side data.
    void add(const QString& id, qint64 type, qint64 money, qint64 time, qint64 category = -1, QString remark = {},
             qint64 asset = -1, qint64 from = -1, qint64 to = -1, std::optional<QString> extra = std::nullopt,
             std::optional<QString> rel = std::nullopt)
    {
        // A value of -1 for the category or an account means none. The book is fixed at 1, the one
        // a default filter searches, and the same time fills recordTime and createDate, so both
        // columns give the same order.
        db::RecordsCompanion c{.recordId = id,
                               .type = type,
                               .moneyMinor = BigInt(money),
                               .remark = remark,
                               .recordTime = time,
                               .recordCatId = category,
                               .assetId = asset,
                               .fromAssetId = from,
                               .toAssetId = to,
                               .accountBookId = qint64(1),
                               .relInfo = rel,
                               .extraInfo = extra,
                               .createDate = time};
        addRecord(c);
    }
};

// The order of the replacements matters: were the wildcards escaped first, the backslashes added
// for them would be doubled afterwards, and the percent sign in 50% would follow a literal
// backslash and act as a wildcard again.
TEST(EscapeSqlLike, EscapesTheEscapeCharacterFirstThenTheWildcards)
{
    // The literals double their backslashes, so the fourth pair turns two characters, a backslash
    // and a percent sign, into four: two backslashes for the first, then a backslash and the
    // percent sign.
    const std::vector<std::pair<QString, QString>> cases = {
        {"50%", "50\\%"}, {"a_b", "a\\_b"}, {"c:\\x", "c:\\\\x"}, {"\\%", "\\\\\\%"}, {"plain 文本", "plain 文本"},
        {"", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(escapeSqlLike(in), out) << in.toStdString();
}

// A QSet has no fixed iteration order, so a hash that depended on it could differ between two
// equal filters, and a lookup keyed by filter would then miss.
TEST(SearchFilterValue, FiltersThatDifferOnlyInSetOrderAreEqualAndHashAlike)
{
    SearchFilter a;
    a.tagIds = QSet<QString>{QStringLiteral("t1"), QStringLiteral("t2"), QStringLiteral("t3")};
    a.categoryIds = QSet<qint64>{3, 1, 2};
    SearchFilter b;
    b.tagIds = QSet<QString>{QStringLiteral("t3"), QStringLiteral("t1"), QStringLiteral("t2")};
    b.categoryIds = QSet<qint64>{2, 3, 1};
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));

    SearchFilter absent;
    SearchFilter empty;
    // A set that is present but empty makes a different filter from an absent one, even though an
    // empty category set puts no condition on the search itself.
    empty.tagIds = QSet<QString>{};
    EXPECT_NE(absent, empty); // absent equals only absent
    b.limit = 100;
    EXPECT_NE(a, b);
    // The limit is put back first, so that the amount bound is the sole difference in the last
    // comparison.
    b.limit = a.limit;
    b.minBaseMinor = 1;
    EXPECT_NE(a, b);
}

TEST_F(SearchQueriesTest, BookAndLimitAloneGiveTheNewestPageAndNeverAReceipt)
{
    // Sixty expenses at offsets 0 to 59, with two-digit ids that follow the time. The newest fifty
    // are therefore r59 down to r10.
    for (int i = 0; i < 60; ++i)
        add(QStringLiteral("r%1").arg(i, 2, 10, QLatin1Char('0')), ledger::recordTypeCode(ledger::RecordType::expense),
            100, kReadNow + i);
    // Newer than the sixty expenses, so it would head the page if receipts were let through.
    add(QStringLiteral("receipt"), ledger::recordTypeCode(ledger::RecordType::reimbursementReceipt), 100,
        kReadNow + 100);
    // The record in the second book is the newest of them all; without the condition on the book
    // it would take the place of r59.
    addBook(2, 2);
    addRecord(QStringLiteral("other"), ledger::RecordType::expense, 100, kReadNow + 200, -1, 2);

    SearchFilter filter;
    const QStringList page = search(filter);
    ASSERT_EQ(page.size(), 50);
    EXPECT_EQ(page.front(), QStringLiteral("r59"));
    EXPECT_EQ(page.back(), QStringLiteral("r10"));
    EXPECT_EQ(search(filter, false).size(), 60);
    // More results come from a larger limit, counted again from the newest record, so this page
    // holds the whole sixty and not just the ten that were missing.
    filter.limit += kSearchPageSize;
    EXPECT_EQ(search(filter).size(), 60);
    EXPECT_FALSE(search(filter).contains(QStringLiteral("receipt")));
}

// Six records at offsets 1 to 6 serve the whole table of cases. An unfiltered search lists them in
// reverse order of insertion: income, in, out, grand, child, top.
TEST_F(SearchQueriesTest, ConditionsOnTimeTypeCategoryAccountTagAndKeyword)
{
    // A chain of three levels: a search for the first must take in the second and stop before the
    // third.
    const qint64 top = addCategory();
    const qint64 child = addCategory(top);
    const qint64 grandchild = addCategory(child);
    const qint64 five = addAccount(QStringLiteral("五"));
    const qint64 other = addAccount(QStringLiteral("他"));
    add(QStringLiteral("top"), ledger::recordTypeCode(ledger::RecordType::expense), 100, kReadNow + 1, top,
        QStringLiteral("打折 50% 优惠"), other);
    // This remark has the digits 50 without a percent sign, so it tells a literal percent sign in
    // the keyword from one that stands for further text.
    add(QStringLiteral("child"), ledger::recordTypeCode(ledger::RecordType::expense), 100, kReadNow + 2, child,
        QStringLiteral("500 元"), other);
    add(QStringLiteral("grand"), ledger::recordTypeCode(ledger::RecordType::expense), 100, kReadNow + 3, grandchild,
        QStringLiteral("a_b"), other);
    // The remark differs from a_b in the middle character alone, so an underscore acting as a
    // wildcard would find this record as well as grand. The account under test is the sender here,
    // the receiver in the next record and the record's own account in the last.
    add(QStringLiteral("out"), ledger::recordTypeCode(ledger::RecordType::transfer), 100, kReadNow + 4, -1,
        QStringLiteral("axb"), -1, five, other);
    // Were the keyword's backslash taken as the escape character of the pattern, the search would
    // look for c:d and miss this remark.
    add(QStringLiteral("in"), ledger::recordTypeCode(ledger::RecordType::transfer), 100, kReadNow + 5, -1,
        QStringLiteral("c:\\d"), -1, other, five);
    add(QStringLiteral("income"), ledger::recordTypeCode(ledger::RecordType::income), 100, kReadNow + 6, -1, {}, five);
    addTag(QStringLiteral("t1"));
    addTag(QStringLiteral("t2"));
    tagRecord(QStringLiteral("top"), QStringLiteral("t1"));
    // With both tags on one record, a plain join with the tag links would return it twice.
    tagRecord(QStringLiteral("top"), QStringLiteral("t2"));
    tagRecord(QStringLiteral("in"), QStringLiteral("t2"));

    // A case changes a fresh filter, so conditions do not pile up from one case to the next.
    struct Case {
        const char* name;
        std::function<void(SearchFilter&)> set;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {"time window, both ends included",
         [](SearchFilter& f) {
             // The bounds fall exactly on child at 2 and out at 4, so an exclusive comparison at
             // either end would lose a record. Their neighbours top at 1 and in at 5 stay outside.
             f.fromMs = kReadNow + 2;
             f.toMs = kReadNow + 4;
         },
         {"out", "grand", "child"}},
        {"type",
         [](SearchFilter& f) { f.recordType = ledger::recordTypeCode(ledger::RecordType::transfer); },
         {"in", "out"}},
        {"category and its direct children, not grandchildren",
         [top](SearchFilter& f) { f.categoryIds = QSet<qint64>{top}; },
         {"child", "top"}},
        {"empty category set imposes nothing",
         [](SearchFilter& f) { f.categoryIds = QSet<qint64>{}; },
         {"income", "in", "out", "grand", "child", "top"}},
        {"account -1 imposes nothing",
         [](SearchFilter& f) { f.accountId = ledger::kNoAccount; },
         {"income", "in", "out", "grand", "child", "top"}},
        {"account on any side", [five](SearchFilter& f) { f.accountId = five; }, {"income", "in", "out"}},
        {"any of the tags, each record once",
         [](SearchFilter& f) {
             f.tagIds = QSet<QString>{QStringLiteral("t1"), QStringLiteral("t2")};
         },
         {"in", "top"}},
        {"a tag id that would change the statement if spliced",
         [](SearchFilter& f) { f.tagIds = QSet<QString>{QStringLiteral("t1') OR ('1'='1")}; },
         {}},
        {"percent sign is literal", [](SearchFilter& f) { f.keyword = QStringLiteral(" 50% "); }, {"top"}},
        {"underscore is literal", [](SearchFilter& f) { f.keyword = QStringLiteral("a_b"); }, {"grand"}},
        {"backslash is literal", [](SearchFilter& f) { f.keyword = QStringLiteral("c:\\d"); }, {"in"}},
        {"blank keyword is ignored",
         [](SearchFilter& f) { f.keyword = QStringLiteral("   "); },
         {"income", "in", "out", "grand", "child", "top"}},
        {"conditions combine",
         [five](SearchFilter& f) {
             // The account leaves income, in and out; the type drops income; the tag drops out.
             // The record top has the tag as well but fails the other two conditions.
             f.accountId = five;
             f.recordType = ledger::recordTypeCode(ledger::RecordType::transfer);
             f.tagIds = QSet<QString>{QStringLiteral("t2")};
         },
         {"in"}},
    };
    for (const Case& c : cases) {
        SearchFilter filter;
        c.set(filter);
        EXPECT_EQ(search(filter), c.expected) << c.name;
    }
}

TEST_F(SearchQueriesTest, AmountBoundsMeasureEachRecordInYuan)
{
    // The rate counts foreign units for one yuan, so converting to yuan divides by it: 14.00 /
    // 0.14 = 100.00.
    addCurrency(QStringLiteral("USD"), QStringLiteral("0.14")); // 1 USD = 7.142857... CNY
    // The account spells its code in small letters while the rate is stored under USD. The
    // transfer below reaches 100.00 only if the two are matched regardless of case.
    const qint64 usd = addAccount(QStringLiteral("美元"), QStringLiteral("usd"));
    const qint64 noRate = addAccount(QStringLiteral("无汇率"), QStringLiteral("XYZ"));
    const qint64 cny = addAccount(QStringLiteral("人民币"));
    // Snapshot with a base amount: 720.00 CNY.
    add(QStringLiteral("bm"), ledger::recordTypeCode(ledger::RecordType::expense), 10000, kReadNow + 1, -1, {}, usd, -1,
        -1, QStringLiteral(R"({"curr":{"sc":"USD","sm":"10000","ac":"USD","am":"10000","bc":"CNY","bm":"72000"}})"));
    // Snapshot without a base amount: 14.00 USD converts to 100.00 CNY.
    add(QStringLiteral("am"), ledger::recordTypeCode(ledger::RecordType::expense), 1400, kReadNow + 2, -1, {}, usd, -1,
        -1, QStringLiteral(R"({"curr":{"sc":"USD","sm":"1400","ac":"USD","am":"1400"}})"));
    // No snapshot, account currency without a rate: compared unconverted.
    add(QStringLiteral("norate-big"), ledger::recordTypeCode(ledger::RecordType::expense), 12000, kReadNow + 3, -1, {},
        noRate);
    // Lies below the first lower bound and exactly on the last upper bound of 9000.
    add(QStringLiteral("norate-small"), ledger::recordTypeCode(ledger::RecordType::expense), 9000, kReadNow + 4, -1, {},
        noRate);
    // No snapshot on a USD account: 7.00 USD is 50.00 CNY.
    add(QStringLiteral("usd-plain"), ledger::recordTypeCode(ledger::RecordType::expense), 700, kReadNow + 5, -1, {},
        usd);
    // Unreadable side data: measured by its account's currency (USD), 100.00 CNY.
    add(QStringLiteral("damaged"), ledger::recordTypeCode(ledger::RecordType::expense), 1400, kReadNow + 6, -1, {}, usd,
        -1, -1, QStringLiteral("{oops"));
    // A transfer is measured by its sending account; negative amounts by size.
    add(QStringLiteral("transfer"), ledger::recordTypeCode(ledger::RecordType::transfer), 1400, kReadNow + 7, -1, {},
        -1, usd, cny);
    add(QStringLiteral("negative"), ledger::recordTypeCode(ledger::RecordType::expense), -20000, kReadNow + 8, -1, {},
        cny);

    SearchFilter filter;
    // Passing sizes are 20000, 10000, 10000, 12000, 10000 and 72000, in the order of the list. The
    // transfer would stay at 1400 if its receiving yuan account measured it, and the damaged
    // record would also stay at 1400 if it were left unconverted.
    filter.minBaseMinor = 10000;
    EXPECT_EQ(search(filter), (QStringList{"negative", "transfer", "damaged", "norate-big", "am", "bm"}));
    // Equal bounds keep just the records worth exactly 100.00, so both ends are inclusive and 1400
    // / 0.14 has to arrive at 10000 with no rounding residue.
    filter.maxBaseMinor = 10000;
    EXPECT_EQ(search(filter), (QStringList{"transfer", "damaged", "am"}));
    // With the lower bound gone, 9000 is met at the limit by norate-small, and usd-plain passes
    // with 5000.
    filter.minBaseMinor.reset();
    filter.maxBaseMinor = 9000;
    EXPECT_EQ(search(filter), (QStringList{"usd-plain", "norate-small"}));
}

TEST_F(SearchQueriesTest, AmountBoundsFindASnapshotHoweverItsKeyIsSpelled)
{
    const qint64 cny = addAccount(QStringLiteral("人民币"));
    // The snapshot's key written with an escape: its base amount, 720.00, counts.
    add(QStringLiteral("escaped"), ledger::recordTypeCode(ledger::RecordType::expense), 100, kReadNow + 1, -1, {}, cny,
        -1, -1, QStringLiteral(R"({"\u0063urr":{"sc":"USD","sm":"10000","bc":"CNY","bm":"72000"}})"));
    // Side data without a snapshot: the record's own amount, 500.00, counts.
    add(QStringLiteral("other"), ledger::recordTypeCode(ledger::RecordType::expense), 50000, kReadNow + 2, -1, {}, cny,
        -1, -1, QStringLiteral(R"({"tags":["出差"],"merchant":"便利店"})"));
    SearchFilter filter;
    // The bound lies between 50000 and 72000. If the snapshot were overlooked, the first record
    // would count with its own 1.00 and change sides in both searches.
    filter.minBaseMinor = 60000;
    EXPECT_EQ(search(filter), QStringList{QStringLiteral("escaped")});
    filter.minBaseMinor.reset();
    filter.maxBaseMinor = 60000;
    EXPECT_EQ(search(filter), QStringList{QStringLiteral("other")});
}

// If the fifty newest rows were cut first and the bound applied afterwards, the thirty small
// records would use up most of the page and leave just twenty matches, big69 to big50.
TEST_F(SearchQueriesTest, AmountBoundsCutThePageAfterFiltering)
{
    for (int i = 0; i < 70; ++i)
        add(QStringLiteral("big%1").arg(i, 2, 10, QLatin1Char('0')),
            ledger::recordTypeCode(ledger::RecordType::expense), 50000, kReadNow + i);
    for (int i = 0; i < 30; ++i) // the newest records all fail the bound
        add(QStringLiteral("small%1").arg(i, 2, 10, QLatin1Char('0')),
            ledger::recordTypeCode(ledger::RecordType::expense), 10, kReadNow + 100 + i);
    SearchFilter filter;
    filter.minBaseMinor = 10000;
    const QStringList page = search(filter);
    ASSERT_EQ(page.size(), 50);
    EXPECT_EQ(page.front(), QStringLiteral("big69"));
    EXPECT_EQ(page.back(), QStringLiteral("big20"));
    EXPECT_EQ(search(filter, false).size(), 70);
}

TEST_F(SearchQueriesTest, LiveResultsFollowTheTablesTheSearchReads)
{
    addTag(QStringLiteral("t1"));
    add(QStringLiteral("r1"), ledger::recordTypeCode(ledger::RecordType::expense), 100, kReadNow + 1);
    SearchFilter byTag;
    byTag.tagIds = QSet<QString>{QStringLiteral("t1")};
    Emissions<SearchRecords> tagged;
    auto a = queries.watchRecords(byTag, tagged.onResult(), tagged.onError());
    // The empty first result has to arrive before the tag is linked; otherwise both states could
    // be seen as one emission and the wait for a second would fail.
    ASSERT_TRUE(tagged.waitFor(1));
    EXPECT_TRUE(tagged.last().empty());
    tagRecord(QStringLiteral("r1"), QStringLiteral("t1"));
    ASSERT_TRUE(tagged.waitFor(2));
    EXPECT_EQ(recordIds(tagged.last()), QStringList{"r1"});

    const qint64 account = addAccount(QStringLiteral("外币"), QStringLiteral("EUR"));
    add(QStringLiteral("eur"), ledger::recordTypeCode(ledger::RecordType::expense), 1000, kReadNow + 2, -1, {},
        account);
    SearchFilter bounded;
    // The record of 10.00 EUR lies under this bound of 50.00 until a rate turns it into 80.00.
    bounded.minBaseMinor = 5000;
    Emissions<SearchRecords> amounts;
    auto b = queries.watchRecords(bounded, amounts.onResult(), amounts.onError());
    ASSERT_TRUE(amounts.waitFor(1));
    EXPECT_TRUE(amounts.last().empty()); // EUR has no rate yet: 10.00 unconverted
    // Neither the record nor its account changes here, so a second emission shows that a search
    // with amount bounds also follows the currency rates.
    addCurrency(QStringLiteral("EUR"), QStringLiteral("0.125")); // 1 EUR = 8 CNY: 80.00
    ASSERT_TRUE(amounts.waitFor(2));
    EXPECT_EQ(recordIds(amounts.last()), QStringList{"eur"});
    EXPECT_TRUE(tagged.errors.empty());
    EXPECT_TRUE(amounts.errors.empty());
}

TEST_F(SearchQueriesTest, SummaryCoversEveryMatchNotOnlyThePage)
{
    // The two records name each other: the expense lists a refund of 3000, and the refund points
    // back to its origin. The refund must lower the sum once, 10000 - 3000 = 7000; taking it off
    // through the link and again through its own record would give 4000.
    add(QStringLiteral("origin"), ledger::recordTypeCode(ledger::RecordType::expense), 10000, kReadNow + 1, -1, {}, -1,
        -1, -1, std::nullopt, QStringLiteral(R"({"lrefundi":{"rfbinfo":[{"lbid":"refund","lbm":"3000"}]}})"));
    add(QStringLiteral("refund"), ledger::recordTypeCode(ledger::RecordType::expense), -3000, kReadNow + 2, -1, {}, -1,
        -1, -1, std::nullopt, QStringLiteral(R"({"lrefundi":{"rfobid":"origin"}})"));
    add(QStringLiteral("income"), ledger::recordTypeCode(ledger::RecordType::income), 500, kReadNow + 3);
    add(QStringLiteral("excluded"), ledger::recordTypeCode(ledger::RecordType::expense), 999, kReadNow + 4);
    // This is the newest record, and the flag keeps its 999 out of the expense sum.
    exec(QStringLiteral("UPDATE record SET exclude_ex_in = 1 WHERE record_id = 'excluded'"));

    SearchFilter filter;
    // A page of one would hold just the excluded record, so the sums below can come only from the
    // full set of matches.
    filter.limit = 1;
    Emissions<ledger::IncomeExpense> seen;
    auto sub = queries.watchSummary(filter, seen.onResult(), seen.onError());
    ASSERT_TRUE(seen.waitFor(1));
    EXPECT_EQ(seen.last().expenseSumMinor, BigInt(7000));
    EXPECT_EQ(seen.last().incomeSumMinor, BigInt(500));

    // Damaged links of a matching record: an error event, the stream stays open.
    exec(QStringLiteral("UPDATE record SET rel_info = 'oops' WHERE record_id = 'income'"));
    ASSERT_TRUE(waitUntil([&] { return !seen.errors.empty(); }));
    EXPECT_FAILURE(std::rethrow_exception(seen.errors.back()), corruptData, "账单关联信息格式损坏");
    exec(QStringLiteral("UPDATE record SET rel_info = NULL WHERE record_id = 'income'"));
    // The count of values is needed because the first emission already had an income of 500;
    // without it the condition would hold at once and not show that the stream recovered.
    ASSERT_TRUE(waitUntil([&] { return seen.values.size() >= 2 && seen.last().incomeSumMinor == BigInt(500); }));
}

} // namespace
} // namespace zm::test
