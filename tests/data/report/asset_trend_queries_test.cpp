/*
 * Checks the queries that feed the asset trend: the stored mode, the dated records, the accounts,
 * the books with their start days and the exchange rates. Each watch is opened on a fixture
 * database and fills a collector; the test then changes a table and waits for the next emission.
 * Damaged side data on a record must cost only its currency details, never the record or the
 * stream.
 */
#include "data/db/tables/record_table.h"
#include "data/report/asset_trend_queries.h"
#include "data/ledger/row_queries_fixture.h"
#include "data/settings/settings_service.h"
#include "support/ledger_builder.h"
#include "support/local_time.h"

namespace zm::test {
using namespace zm::report;
namespace {

// The settings service writes the mode and the queries read it. They share the fixture's database
// and nothing else, so a change reaches the watch through the table.
class AssetTrendQueriesTest : public RowQueriesFixture {
public:
    AssetTrendQueries queries{database};
    settings::SettingsService settings{database};
};

TEST_F(AssetTrendQueriesTest, ModeReadsZeroWithoutARowAndFollowsTheSetterWithOneRow)
{
    EXPECT_EQ(await(queries.getAssetTrendMode()), QStringLiteral("0"));
    Collected<QString> seen;
    auto sub = queries.watchAssetTrendMode(seen.onResult(), seen.onError());
    ASSERT_TRUE(seen.waitFor(1));
    EXPECT_EQ(seen.last(), QStringLiteral("0"));

    await(settings.setAssetTrendMode(QStringLiteral("1")));
    ASSERT_TRUE(seen.waitFor(2));
    EXPECT_EQ(seen.last(), QStringLiteral("1"));
    // Setting the same value again must update the existing row; a second row under the key would
    // make the read ambiguous.
    await(settings.setAssetTrendMode(QStringLiteral("1")));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM zm_preference WHERE key = 'asset_trend_mode'")), 1);

    // Any other text comes back as stored.
    await(settings.setAssetTrendMode(QStringLiteral("7x")));
    EXPECT_EQ(await(queries.getAssetTrendMode()), QStringLiteral("7x"));
    // The wait is on the value and not on a third emission, because the repeated write of 1 may
    // have caused one of its own.
    ASSERT_TRUE(waitUntil([&] { return seen.last() == QStringLiteral("7x"); }));
    EXPECT_TRUE(seen.errors.empty());
}

TEST_F(AssetTrendQueriesTest, TrendRecordsLeaveOutUndatedRecordsAndNeverFailOnSideData)
{
    // A time of zero or below means undated. The record at time 1 marks the first value that is
    // kept.
    addRecord({.id = "zero", .time = 0});
    addRecord({.id = "negative", .time = -5});
    addRecord({.id = "one", .money = 11, .time = 1});
    // Two kinds of bad side data: text that is no JSON at all, and JSON that is an array instead
    // of an object.
    addRecord({.id = "b", .money = 22, .time = 500, .extra = QStringLiteral("not json")});
    addRecord({.id = "c", .money = 33, .time = 500, .extra = QStringLiteral("[1,2]")});
    addRecord({.id = "usd",
               .type = 2,
               .money = 44,
               .time = 900,
               .from = 3,
               .to = 4,
               .book = 2,
               .subType = 1,
               .discount = 5,
               .extra = QStringLiteral("{\"curr\":{\"sc\":\"USD\",\"sm\":\"44\",\"bc\":\"CNY\",\"bm\":\"300\"}}")});

    Collected<AssetTrendQueries::Records> seen;
    auto sub = queries.watchTrendRecords(seen.onResult(), seen.onError());
    ASSERT_TRUE(seen.waitFor(1));
    ASSERT_TRUE(seen.errors.empty());
    const AssetTrendQueries::Records& rows = seen.last();
    // newest first; equal times by the larger record_id ("c" before "b")
    std::vector<qint64> money;
    for (const ledger::LedgerEntry& e : rows)
        money.push_back(static_cast<qint64>(e.moneyMinor));
    // The amounts stand in for the ids: time 900 gives 44, the tie at 500 gives 33 for c and then
    // 22 for b, and time 1 gives 11.
    EXPECT_EQ(money, (std::vector<qint64>{44, 33, 22, 11}));
    const ledger::LedgerEntry& usd = rows.front();
    EXPECT_EQ(usd.type, ledger::RecordType::transfer);
    EXPECT_EQ(usd.subType, 1);
    EXPECT_EQ(usd.discountMinor, std::optional<BigInt>(5));
    EXPECT_EQ(usd.fromAssetId, 3);
    EXPECT_EQ(usd.toAssetId, 4);
    EXPECT_EQ(usd.accountBookId, 2);
    ASSERT_TRUE(usd.curr.has_value());
    EXPECT_EQ(usd.curr->sourceCurrency, QStringLiteral("USD"));
    // Rows 1 and 2 are c and b, the two with bad side data; they are listed, just without currency
    // details.
    EXPECT_FALSE(rows[1].curr.has_value());
    EXPECT_FALSE(rows[2].curr.has_value());

    // The full-row mapping reads the same way.
    const auto full = await(database->read(
        [](db::Connection& c) { return c.selectRows(db::RecordsTable(), QStringLiteral("WHERE record_id = 'b'")); }));
    EXPECT_FALSE(AssetTrendQueries::recordFromLedger(full.front()).curr.has_value());

    addRecord({.id = "later", .money = 55, .time = 1000});
    ASSERT_TRUE(seen.waitFor(2));
    // The four dated records and the new one make five; the two undated ones are still left out.
    EXPECT_EQ(seen.last().size(), 5u);
}

TEST_F(AssetTrendQueriesTest, AccountsBooksAndRatesFollowTheirTables)
{
    // The card is added first but expected second, so the accounts do not come in the order of
    // insertion.
    const qint64 card = addAsset(QStringLiteral("信用卡"), 6, 0, 2, QStringLiteral("usd"));
    const qint64 cash = addAsset(QStringLiteral("现金"), 0, 1, 1);
    exec(QStringLiteral("UPDATE asset SET balance_minor = -500, group_name = 'g', credit_info = '{\"x\":1}', "
                        "is_effective_asset = 0 WHERE id = ?1"),
         {card});
    addBook(2, -1, 9);

    Collected<AssetTrendQueries::Accounts> accounts;
    Collected<AssetTrendQueries::Books> books;
    Collected<AssetTrendQueries::StartDays> days;
    Collected<ledger::RateTable> rates;
    auto a = queries.watchAccounts(accounts.onResult(), accounts.onError());
    auto b = queries.watchBooks(books.onResult(), books.onError());
    auto d = queries.watchBookStartDays(days.onResult(), days.onError());
    auto r = queries.watchRateTable(rates.onResult(), rates.onError());
    // All four watches must have delivered once before a table is changed, so that a second
    // emission can be taken as the reaction to that change.
    ASSERT_TRUE(accounts.waitFor(1) && books.waitFor(1) && days.waitFor(1) && rates.waitFor(1));

    ASSERT_EQ(accounts.last().size(), 2u);
    EXPECT_EQ(accounts.last()[0].id, cash);
    const TrendAccount& c = accounts.last()[1];
    EXPECT_EQ(c.id, card);
    EXPECT_EQ(c.type, 6);
    EXPECT_EQ(c.balanceMinor, BigInt(-500));
    EXPECT_EQ(c.isEffectiveAsset, 0);
    // The currency code comes back in lower case, exactly as stored.
    EXPECT_EQ(c.currency, QStringLiteral("usd"));
    EXPECT_EQ(c.groupName, std::optional<QString>(QStringLiteral("g")));
    EXPECT_EQ(c.creditInfo, std::optional<QString>(QStringLiteral("{\"x\":1}")));
    EXPECT_EQ(accounts.last()[0].status, 1);

    ASSERT_EQ(books.last().size(), 2u);
    // Book 2 comes before book 1 although it was added later. The start days are keyed by book id,
    // so the order plays no part there.
    EXPECT_EQ(books.last()[0].id, 2);
    EXPECT_EQ(days.last(), (AssetTrendQueries::StartDays{{1, 1}, {2, 9}}));

    // No rate is known for USD yet, so the amount passes through unchanged instead of failing.
    EXPECT_EQ(rates.last().convert(100, QStringLiteral("CNY"), QStringLiteral("USD")), BigInt(100));
    buildLedger(database, [](LedgerBuilder& b) {
        b.currency(QStringLiteral("USD"), QStringLiteral("0.5"), QStringLiteral("美元"));
    });
    ASSERT_TRUE(rates.waitFor(2));
    // With the rate 0.5 the same 100 turns into 50, which shows that the watch delivered a new
    // table.
    EXPECT_EQ(rates.last().convert(100, QStringLiteral("CNY"), QStringLiteral("USD")), BigInt(50));

    exec(QStringLiteral("UPDATE account_book SET start_day = 3 WHERE id = 1"));
    ASSERT_TRUE(days.waitFor(2));
    EXPECT_EQ(days.last().at(1), 3);
}

} // namespace
} // namespace zm::test
