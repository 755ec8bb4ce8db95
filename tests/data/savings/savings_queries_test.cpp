// The savings plans' reads over a ledger file: the plans by status and the
// first active one in their order, one plan, a plan's deposit rows and the
// ids of its transfers that still exist, and those three read together.
#include "data/savings/savings_queries.h"
#include "data/ledger/row_queries_fixture.h"

namespace zm::test {
using namespace zm::savings;
namespace {

// The base fixture is built before this member, so the database it is given already exists.
class SavingsQueriesTest : public RowQueriesFixture {
public:
    SavingsQueries savings{database};
};

TEST_F(SavingsQueriesTest, PlansOrderAndLiveTransfers)
{
    // The parameters put sort before created, but the statement binds created as ?3 and sort as
    // ?4, so the list below swaps them.
    auto addPlan = [&](qint64 id, qint64 status, qint64 sort, qint64 created) {
        exec(QStringLiteral(
                 "INSERT INTO money_save_plan (id, name, plan_type, cycle_type, start_date, end_date, "
                 "plan_money_minor, saved_money_minor, start_money_minor, incremental_minor, status, "
                 "create_date, sort, next_save_date) VALUES (?1, 'p', 0, 0, 0, 0, 0, 0, 0, 0, ?2, ?3, ?4, 0)"),
             {id, status, created, sort});
    };
    Collected<std::optional<db::MoneySavePlan>> top;
    auto t = savings.watchTopActivePlan(top.onResult(), top.onError());
    ASSERT_TRUE(top.waitFor(1));
    // With no plans the watch still delivers a first result, an empty one, and does not stay
    // silent.
    EXPECT_FALSE(top.last().has_value());

    addPlan(1, 0, 0, 100);
    addPlan(2, 0, 0, 200);
    addPlan(3, 0, 0, 200);
    // Differs from the others in sort and date too, but its status is 1, so it must appear neither
    // as the top plan nor in the active list.
    addPlan(4, 1, -5, 900);
    // Waits for the value and not for a number of results, since the top plan may change several
    // times during the four inserts. Plans 2 and 3 tie on sort and creation date, and the higher
    // id wins.
    ASSERT_TRUE(waitUntil([&] { return top.last() && top.last()->id == 3; }));

    Collected<SavingsQueries::Plans> active;
    auto a = savings.watchPlans(0, active.onResult(), active.onError());
    ASSERT_TRUE(active.waitFor(1));
    QList<qint64> order;
    for (const db::MoneySavePlan& p : active.last())
        order << p.id;
    // The newer creation date comes first at equal sort, so plan 1 is last.
    EXPECT_EQ(order, (QList<qint64>{3, 2, 1}));
    // Reading one plan by id ignores the status; an id without a row gives an empty result.
    EXPECT_EQ(await(savings.getPlan(4))->status, 1);
    EXPECT_FALSE(await(savings.getPlan(9)).has_value());

    // Rows 2 and 3 share a date to test the tie, row 3 has no transfer, and row 4 belongs to
    // another plan.
    exec(QStringLiteral("INSERT INTO money_save_plan_record (id, plan_id, record_date, record_money_minor, record_id) "
                        "VALUES (1, 1, 10, 100, 'tr1'), (2, 1, 20, 100, 'tr2'), (3, 1, 20, 100, NULL), "
                        "(4, 2, 5, 100, 'tr9')"));
    addRecord({.id = "tr1", .type = 2});
    addRecord({.id = "tr2", .type = 2});
    // This transfer exists, so its absence from the live ids below comes from the plan filter and
    // not from a missing record.
    addRecord({.id = "tr9", .type = 2});
    Collected<SavingsQueries::PlanRecords> rows;
    Collected<QSet<QString>> live;
    auto r = savings.watchPlanRecords(1, rows.onResult(), rows.onError());
    auto l = savings.watchLiveTransferIdsForPlan(1, live.onResult(), live.onError());
    ASSERT_TRUE(rows.waitFor(1) && live.waitFor(1));
    QList<qint64> rowIds;
    for (const db::MoneySavePlanRecord& m : rows.last())
        rowIds << m.id;
    // Latest date first, then the higher id: 3 and 2 at date 20, then 1 at date 10.
    EXPECT_EQ(rowIds, (QList<qint64>{3, 2, 1}));
    EXPECT_EQ(live.last(), (QSet<QString>{"tr1", "tr2"}));

    // Deletes the transfer but not the deposit row naming it, so the live ids shrink while the
    // plan's rows stay as they were.
    exec(QStringLiteral("DELETE FROM record WHERE record_id = 'tr2'"));
    ASSERT_TRUE(live.waitFor(2));
    EXPECT_EQ(live.last(), QSet<QString>{"tr1"});
    EXPECT_EQ(rows.values.size(), 1u); // the plan's rows did not change
}

// Follows one combined result through a change to the transfers, a change to the plan and the
// plan's removal.
TEST_F(SavingsQueriesTest, DetailSourceReadsPlanRowsAndLiveTransfersTogether)
{
    exec(QStringLiteral("INSERT INTO money_save_plan (id, name, plan_type, cycle_type, start_date, end_date, "
                        "plan_money_minor, saved_money_minor, start_money_minor, incremental_minor, status, "
                        "create_date, sort, next_save_date) VALUES (1, 'p', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)"));
    exec(QStringLiteral("INSERT INTO money_save_plan_record (id, plan_id, record_date, record_money_minor, record_id) "
                        "VALUES (1, 1, 10, 100, 'tr1'), (2, 1, 20, 100, 'tr2'), (3, 1, 20, 100, NULL), "
                        "(4, 2, 5, 100, 'tr9')"));
    // tr2 is left out at first: row 2 names it, but it is not live until the record is added
    // further down.
    addRecord({.id = "tr1", .type = 2});
    addRecord({.id = "tr9", .type = 2});
    Collected<SavingsPlanDetailSource> source;
    Collected<SavingsPlanDetailSource> missing;
    auto s = savings.watchPlanDetailSource(1, source.onResult(), source.onError());
    auto m = savings.watchPlanDetailSource(2, missing.onResult(), missing.onError());
    ASSERT_TRUE(source.waitFor(1) && missing.waitFor(1));
    // Stops the test here if the plan is absent, because the next line dereferences it.
    ASSERT_TRUE(source.last().plan);
    EXPECT_EQ(source.last().plan->id, 1);
    QList<qint64> rowIds;
    for (const db::MoneySavePlanRecord& r : source.last().rows)
        rowIds << r.id;
    EXPECT_EQ(rowIds, (QList<qint64>{3, 2, 1}));
    EXPECT_EQ(source.last().liveTransferIds, QSet<QString>{"tr1"});
    // Plan 2 has a row but no plan: nothing of it is read.
    EXPECT_FALSE(missing.last().plan);
    EXPECT_TRUE(missing.last().rows.empty());
    EXPECT_TRUE(missing.last().liveTransferIds.isEmpty());

    // One write to the ledger and to the plan: each re-run hands over all three.
    addRecord({.id = "tr2", .type = 2});
    // Only the record table was written, yet the combined watch runs again.
    ASSERT_TRUE(source.waitFor(2));
    EXPECT_EQ(source.last().liveTransferIds, (QSet<QString>{"tr1", "tr2"}));
    exec(QStringLiteral("UPDATE money_save_plan SET saved_money_minor = 300 WHERE id = 1"));
    // The update touches the plan alone; the three rows and two live transfers must still come
    // with it.
    ASSERT_TRUE(waitUntil([&] { return source.last().plan->savedMoneyMinor == 300; }));
    EXPECT_EQ(source.last().rows.size(), 3u);
    EXPECT_EQ(source.last().liveTransferIds.size(), 2);
    exec(QStringLiteral("DELETE FROM money_save_plan WHERE id = 1"));
    // Once the plan is gone its rows come back empty too, the same result as for plan 2.
    ASSERT_TRUE(waitUntil([&] { return !source.last().plan; }));
    EXPECT_TRUE(source.last().rows.empty());
}

} // namespace
} // namespace zm::test
