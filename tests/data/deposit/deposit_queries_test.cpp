/*
 * Checks the live overview of fixed deposits against rows written straight into a real database.
 * Tests insert host accounts and income records with SQL, subscribe through the query class and
 * compare the sorted entries, source names, eligible hosts and header totals. A subscription left
 * open reports again after a later write, so one test walks a single stream through good and
 * damaged data. Results and errors share one running count, which the waits rely on.
 */
#include "data/deposit/deposit_queries.h"
#include "data/ledger/row_queries_fixture.h"

namespace zm::test {
using namespace zm::deposit;
namespace {

class DepositQueriesTest : public RowQueriesFixture {
public:
    FixedDepositQueries deposits{database};

    static FixedDepositItem deposit(qint64 status, qint64 due, qint64 from = -1, const QString& remark = QString())
    {
        FixedDepositItem d;
        d.moneyMinor = 10000;
        d.status = status;
        d.dueDate = due;
        d.fromAssetId = from;
        d.remark = remark;
        d.expectedIncomeMinor = 50;
        return d;
    }
    void addHost(qint64 id, qint64 sort, const QList<FixedDepositItem>& items, qint64 type = 0, qint64 status = 0,
                 std::optional<QString> currency = std::nullopt)
    {
        // The list goes through the production codec, so the queries read text in the stored
        // format. A list that encodes to nothing is bound as SQL NULL.
        const std::optional<QString> info = encodeFixedDepositList(items);
        exec(QStringLiteral("INSERT INTO asset (id, name, balance_minor, type, create_date, sort, init_money_minor, "
                            "status, currency, fixed_deposit_info) VALUES (?1, ?2, 0, ?3, 0, ?4, 0, ?5, ?6, ?7)"),
             {id, QStringLiteral("账户%1").arg(id), type, sort, status,
              currency ? db::SqlValue(*currency) : db::SqlValue(), info ? db::SqlValue(*info) : db::SqlValue()});
    }
    // Takes one snapshot: subscribes, waits for the first report and drops the subscription on
    // return. The collector is declared before the subscription, so it is destroyed after it and
    // the callbacks do not outlive their target. A failed run yields an empty overview besides the
    // failed expectation.
    FixedDepositOverview overview(std::optional<qint64> host = std::nullopt)
    {
        Collected<FixedDepositOverview> seen;
        auto sub = deposits.watchOverview(host, seen.onResult(), seen.onError());
        EXPECT_TRUE(seen.waitFor(1));
        EXPECT_TRUE(seen.errors.empty());
        return seen.values.empty() ? FixedDepositOverview{} : seen.last();
    }
    static QStringList remarks(const FixedDepositOverview& o)
    {
        QStringList out;
        for (const FixedDepositEntry& e : o.entries)
            out << e.deposit.remark;
        return out;
    }
    static QList<qint64> ids(const std::vector<db::Asset>& rows)
    {
        QList<qint64> out;
        for (const db::Asset& a : rows)
            out << a.id;
        return out;
    }
};

TEST_F(DepositQueriesTest, EntriesSortByStatusDueDateHostAndPositionWithSourceNames)
{
    addHost(5, 9, {}, 0, 1); // hidden: not a host, still a source
    addHost(7, 0,
            {deposit(0, 1000, 3, "7a"), deposit(0, 1000, -1, "7b"), deposit(1, 10, 5, "7settled"),
             deposit(0, 500, 99, "7early")});
    addHost(3, 1, {deposit(0, 1000, 5, "3a")});
    addHost(6, 2, {deposit(0, 1, -1, "card")}, 6);
    addHost(4, 3, {deposit(0, 1, -1, "loan")}, 4);
    // Blank text in the column must read as a list without deposits: account 8 stays eligible and
    // adds no entry.
    exec(QStringLiteral("INSERT INTO asset (id, name, balance_minor, type, create_date, sort, init_money_minor, "
                        "fixed_deposit_info) VALUES (8, '空白', 0, 0, 0, 4, 0, '   ')"));

    const FixedDepositOverview all = overview();
    // Status comes first, so the settled deposit is last although its due date 10 is the smallest.
    // Among the active ones 500 precedes 1000, and the tie at 1000 is broken by host id (3 before
    // 7, against their sort values) and then by list position.
    EXPECT_EQ(remarks(all), (QStringList{"7early", "3a", "7a", "7b", "7settled"}));
    // Eligible hosts follow the sort column instead: 0, 1 and 4. Types 6 and 4 and the hidden
    // account are left out, along with their deposits.
    EXPECT_EQ(ids(all.eligibleAssets), (QList<qint64>{7, 3, 8}));
    EXPECT_EQ(all.entries[1].depositIndex, 0);
    EXPECT_EQ(all.entries[3].depositIndex, 1);
    // source names: a deleted account and -1 give none, a hidden one its name
    EXPECT_FALSE(all.entries[0].sourceAssetName.has_value());
    EXPECT_EQ(all.entries[1].sourceAssetName, std::optional<QString>(QStringLiteral("账户5")));
    EXPECT_EQ(all.entries[2].sourceAssetName, std::optional<QString>(QStringLiteral("账户3")));
    EXPECT_FALSE(all.entries[3].sourceAssetName.has_value());
    EXPECT_EQ(all.entries[0].effectiveCurrency(), QStringLiteral("CNY"));
    // Four active deposits of 10000; the settled one does not count.
    EXPECT_EQ(all.header.activePrincipalMinor, BigInt(40000));

    const FixedDepositOverview card = overview(6);
    EXPECT_TRUE(card.entries.empty());
    EXPECT_EQ(ids(card.eligibleAssets), (QList<qint64>{7, 3, 8}));
    EXPECT_EQ(remarks(overview(3)), QStringList{"3a"});
    EXPECT_EQ(ids(await(deposits.getEligibleAssets())), (QList<qint64>{7, 3, 8}));
}

TEST_F(DepositQueriesTest, SettledIncomeComesFromTheIncomeRecordInTheBaseCurrency)
{
    FixedDepositItem usd = deposit(1, 10, -1, "usd");
    usd.incomeRecordId = QStringLiteral("inc-usd");
    FixedDepositItem gone = deposit(1, 20, -1, "gone");
    gone.incomeRecordId = QStringLiteral("inc-gone");
    FixedDepositItem plain = deposit(1, 30, -1, "plain");
    // The id holds a quote and SQL text, so it finds its record only if the queries pass ids as
    // bound values.
    plain.incomeRecordId = QStringLiteral("inc-plain' OR 1=1 --");
    addHost(3, 0, {usd, gone, plain}, 0, 0, QStringLiteral("USD"));
    exec(QStringLiteral("INSERT INTO currency (code, name, symbol, rate_to_anchor, anchor_code) VALUES ('USD', '美元', "
                        "'$', '0.5', 'CNY')"));
    addRecord({.id = "inc-usd",
               .type = 17,
               .money = 100,
               .extra = QStringLiteral("{\"curr\":{\"sc\":\"USD\",\"sm\":\"100\",\"bc\":\"CNY\",\"bm\":\"700\"}}")});
    // no snapshot: converted from the host's currency
    addRecord({.id = "inc-plain' OR 1=1 --", .type = 17, .money = 30});

    Collected<FixedDepositOverview> seen;
    auto sub = deposits.watchOverview(std::nullopt, seen.onResult(), seen.onError());
    ASSERT_TRUE(seen.waitFor(1));
    ASSERT_TRUE(seen.errors.empty());
    // 700 from the snapshot's base, the expected 50 (the deposit itself names
    // no currency) for the missing record, 30 USD = 60 CNY for the plain one
    EXPECT_EQ(seen.last().header.settledIncomeMinor, BigInt(700 + 50 + 60));
    EXPECT_EQ(seen.last().entries[0].effectiveCurrency(), QStringLiteral("USD"));

    // a damaged income record fails the run; the next write runs it again
    exec(QStringLiteral("UPDATE record SET extra_info = '[1]' WHERE record_id = 'inc-usd'"));
    // The count includes errors: one value and one error make two.
    ASSERT_TRUE(seen.waitFor(2));
    ASSERT_EQ(seen.errors.size(), 1u);
    EXPECT_FAILURE(std::rethrow_exception(seen.errors[0]), corruptData, "账单附加信息格式损坏");
    exec(QStringLiteral("DELETE FROM record WHERE record_id = 'inc-usd'"));
    ASSERT_TRUE(seen.waitFor(3));
    // With its record gone, the first deposit falls back from 700 to its expected 50.
    EXPECT_EQ(seen.last().header.settledIncomeMinor, BigInt(50 + 50 + 60));

    // a host list that does not decode fails with the deposit message
    exec(QStringLiteral("UPDATE asset SET fixed_deposit_info = '{' WHERE id = 3"));
    ASSERT_TRUE(seen.waitFor(4));
    ASSERT_EQ(seen.errors.size(), 2u);
    EXPECT_FAILURE(std::rethrow_exception(seen.errors[1]), corruptData, "定期存款数据格式损坏");

    EXPECT_EQ(await(deposits.getLiveRecord(QStringLiteral("inc-plain' OR 1=1 --")))->moneyMinor, BigInt(30));
    EXPECT_FALSE(await(deposits.getLiveRecord(QStringLiteral("inc-usd"))).has_value());
}

} // namespace
} // namespace zm::test
