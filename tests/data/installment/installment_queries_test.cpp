/*
 * Runs InstallmentQueries against the fixture's database and checks what its watches deliver,
 * first for the rows present and then after each write. Plans are inserted with plain SQL, so a
 * test can also store values that cannot be read. A Collected object gathers the results and
 * errors of one watch, and waitFor(n) must succeed before its latest value is looked at. Later
 * tests check the summary cache, the detail view and the tab totals, partly on rows built in
 * memory. Cached summaries are held to one rule: they equal those built fresh from the same plans.
 */
#include "data/installment/installment_queries.h"
#include "data/ledger/row_queries_fixture.h"
#include "support/local_time.h"

namespace zm::test {
using namespace zm::installment;
namespace {

class InstallmentQueriesTest : public RowQueriesFixture {
public:
    // Built on the base fixture's `database`, which exists by then because base classes are
    // constructed before members.
    InstallmentQueries queries{database};

    // A 12-period plan of 1200.00 with a fee of 120.00 spread over the periods.
    qint64 addPlan(qint64 nextPeriod, qint64 startMs, qint64 createDate = kRowQueriesNow, qint64 book = 1,
                   std::optional<QString> credited = std::nullopt, std::optional<QString> exi = std::nullopt,
                   qint64 periods = 12, qint64 assetId = 1)
    {
        // The arguments follow the numbers ?1 to ?8, not the order of the parameters.
        // next_period_date is stored as 0 in every plan, so a test that orders by date cannot lean
        // on this column. Amounts are in minor units: 120000 is 1200.00.
        return exec(QStringLiteral("INSERT INTO installment (name, principal_minor, periods, charge_minor, charge_way, "
                                   "remainder_in, cal_way, start_date, asset_id, next_period, next_period_date, "
                                   "credited, book_id, create_date, exi) VALUES ('分期', 120000, ?1, 12000, 1, 1, 2, "
                                   "?2, ?3, ?4, 0, ?5, ?6, ?7, ?8)"),
                    {periods, startMs, assetId, nextPeriod, credited ? db::SqlValue(*credited) : db::SqlValue(), book,
                     createDate, exi ? db::SqlValue(*exi) : db::SqlValue()});
    }

    // Reduces summaries to their row ids in list order, so a single comparison checks both
    // membership and order.
    static QList<qint64> ids(const InstallmentQueries::Summaries& rows)
    {
        QList<qint64> out;
        for (const InstallmentSummaryView& v : rows)
            out << v.row.id;
        return out;
    }
    static QStringList ids(const std::vector<db::LedgerRecord>& rows)
    {
        QStringList out;
        for (const db::LedgerRecord& r : rows)
            out << r.recordId;
        return out;
    }
    // A ledger record in memory, never stored. `key` is the text that ties it to a plan and a
    // period, such as "12-3".
    static db::LedgerRecord record(const QString& id, const QString& key, qint64 time, qint64 type = 14)
    {
        db::LedgerRecord r;
        r.recordId = id;
        r.installment = key;
        r.recordTime = time;
        r.type = type;
        return r;
    }
};

TEST_F(InstallmentQueriesTest, PlansGoToExactlyOneTabInTheirOrder)
{
    const qint64 start = localMs(2025, 1, 10);
    // Plans have 12 periods, so next period 12 still has one to post and 13 means finished. This
    // plan and `sameDate` share start and period and therefore the date; their creation times
    // differ.
    const qint64 lastPeriod = addPlan(12, start, kRowQueriesNow - 5);
    const qint64 done = addPlan(13, start, kRowQueriesNow);
    const qint64 doneTie = addPlan(13, start, kRowQueriesNow);
    const qint64 sameDate = addPlan(12, start, kRowQueriesNow - 9);
    const qint64 earlier = addPlan(3, start);
    const qint64 otherBook = addPlan(2, start, kRowQueriesNow, 2);

    Collected<InstallmentQueries::Summaries> active;
    Collected<InstallmentQueries::Summaries> finished;
    auto a = queries.watchActiveInstallments(1, active.onResult(), active.onError());
    auto f = queries.watchFinishedInstallments(1, finished.onResult(), finished.onError());
    // Both watches must have delivered once before last() is read.
    ASSERT_TRUE(active.waitFor(1) && finished.waitFor(1));
    // by next period date, equal dates by the larger id
    EXPECT_EQ(ids(active.last()), (QList<qint64>{earlier, sameDate, lastPeriod}));
    EXPECT_FALSE(active.last().back().isFinished());
    EXPECT_EQ(active.last().back().progress.nextPeriod, 12);
    EXPECT_EQ(active.last().back().schedule.size(), 12);
    // by creation, equal creation by the larger id
    EXPECT_EQ(ids(finished.last()), (QList<qint64>{doneTie, done}));

    Collected<InstallmentQueries::Plans> all;
    // No book given means all books, and this list does not split plans by progress, so all six
    // are there. `otherBook` leads: it shares the latest creation time and has the largest id.
    auto p = queries.watchInstallments(std::nullopt, all.onResult(), all.onError());
    ASSERT_TRUE(all.waitFor(1));
    EXPECT_EQ(all.last().size(), 6u);
    EXPECT_EQ(all.last().front().id, otherBook);

    // posting the last period moves the plan between the tabs
    exec(QStringLiteral("UPDATE installment SET next_period = 13 WHERE id = ?1"), {lastPeriod});
    // One write changes both tabs, so each watch has to deliver a second result.
    ASSERT_TRUE(active.waitFor(2) && finished.waitFor(2));
    EXPECT_EQ(ids(active.last()), (QList<qint64>{earlier, sameDate}));
    // The moved plan comes last because it was created 5 ms before the other two.
    EXPECT_EQ(ids(finished.last()), (QList<qint64>{doneTie, done, lastPeriod}));

    EXPECT_EQ(await(queries.getInstallment(earlier))->id, earlier);
    // An unknown id gives an empty optional, not an error.
    EXPECT_FALSE(await(queries.getInstallment(999)).has_value());
}

// A plan that cannot be read fails the whole tab instead of dropping out of it. The watch goes on
// after an error, so a later write can bring the list back.
TEST_F(InstallmentQueriesTest, OneBadPlanFailsTheTabUntilItIsRepaired)
{
    addPlan(1, localMs(2025, 1, 10));
    // The posted periods must be a JSON list; "{}" is valid JSON of the wrong kind.
    const qint64 bad = addPlan(1, localMs(2025, 1, 10), kRowQueriesNow, 1, QStringLiteral("{}"));
    Collected<InstallmentQueries::Summaries> active;
    auto a = queries.watchActiveInstallments(std::nullopt, active.onResult(), active.onError());
    ASSERT_TRUE(active.waitFor(1));
    ASSERT_EQ(active.errors.size(), 1u);
    EXPECT_FAILURE(std::rethrow_exception(active.errors[0]), corruptData, "分期已入账期次格式损坏");

    // Repairs the first field and damages the next in one write, so the new error can only come
    // from `exi`, where a list stands in place of an object. The write after it does the same with
    // `periods`.
    exec(QStringLiteral("UPDATE installment SET credited = '[]', exi = '[1]' WHERE id = ?1"), {bad});
    ASSERT_TRUE(active.waitFor(2));
    ASSERT_EQ(active.errors.size(), 2u);
    EXPECT_FAILURE(std::rethrow_exception(active.errors[1]), corruptData, "分期附加信息格式损坏");

    exec(QStringLiteral("UPDATE installment SET exi = NULL, periods = 0 WHERE id = ?1"), {bad});
    ASSERT_TRUE(active.waitFor(3));
    ASSERT_EQ(active.errors.size(), 3u);
    EXPECT_FAILURE(std::rethrow_exception(active.errors[2]), validation, "分期期数须大于 0");

    exec(QStringLiteral("UPDATE installment SET periods = 12 WHERE id = ?1"), {bad});
    ASSERT_TRUE(active.waitFor(4));
    // waitFor counts results and errors together: three errors and this one value make four. No
    // list was delivered while the bad plan stood.
    ASSERT_EQ(active.values.size(), 1u);
    EXPECT_EQ(active.last().size(), 2u);
}

// Every field of each summary equals the other list's, in the same order.
void expectSameSummaries(const InstallmentQueries::Summaries& kept, const InstallmentQueries::Summaries& fresh)
{
    // The sizes must match before the loop indexes both lists. A failed ASSERT leaves only this
    // helper, and the calling test goes on.
    ASSERT_EQ(kept.size(), fresh.size());
    for (size_t i = 0; i < kept.size(); ++i) {
        // Adds the index to each failure message, since the lines below are the same for every
        // plan.
        SCOPED_TRACE(i);
        EXPECT_EQ(kept[i].row, fresh[i].row);
        EXPECT_EQ(kept[i].schedule, fresh[i].schedule);
        EXPECT_EQ(kept[i].progress.periods, fresh[i].progress.periods);
        EXPECT_EQ(kept[i].progress.creditedPeriods, fresh[i].progress.creditedPeriods);
        EXPECT_EQ(kept[i].progress.remainingPrincipalMinor, fresh[i].progress.remainingPrincipalMinor);
        EXPECT_EQ(kept[i].progress.remainingFeeMinor, fresh[i].progress.remainingFeeMinor);
        EXPECT_EQ(kept[i].progress.nextPeriod, fresh[i].progress.nextPeriod);
        EXPECT_EQ(kept[i].progress.nextPeriodDateMs, fresh[i].progress.nextPeriodDateMs);
        // The extra information is compared through its encoded text.
        EXPECT_EQ(kept[i].extra.encode(), fresh[i].extra.encode());
    }
}

// The watches stay open through a series of writes, and after each one their lists must equal
// summaries built anew from the stored rows. A summary wrongly kept from an earlier run would show
// up as a difference.
TEST_F(InstallmentQueriesTest, SummariesKeptAcrossRerunsEqualAFreshBuild)
{
    // Start dates lie 1 ms apart, which keeps the rows distinct while their schedules stay alike.
    const qint64 start = localMs(2025, 1, 10);
    const qint64 posted = addPlan(1, start);
    const qint64 settled = addPlan(1, start + 1);
    const qint64 renamed = addPlan(3, start + 2, kRowQueriesNow, 1, QStringLiteral("[1,2]"));
    const qint64 removed = addPlan(2, start + 3, kRowQueriesNow, 1, QStringLiteral("[1]"));
    addPlan(13, start + 4);
    Collected<InstallmentQueries::Summaries> active;
    Collected<InstallmentQueries::Summaries> finished;
    auto a = queries.watchActiveInstallments(1, active.onResult(), active.onError());
    auto f = queries.watchFinishedInstallments(1, finished.onResult(), finished.onError());
    ASSERT_TRUE(active.waitFor(1) && finished.waitFor(1));

    // One step of the series: a label for failure messages, the statement and its arguments.
    struct Write {
        const char* what;
        QString sql;
        db::SqlArgs args;
    };
    // The steps touch different parts of a row: progress, extra information, the name alone, and
    // the row's existence. The inserted plan copies most values of `posted` but has its own id,
    // amount and 24 periods, so the two must not share a summary. The last step returns `posted`
    // to its first progress.
    const std::vector<Write> writes{
        {"a period posted",
         QStringLiteral("UPDATE installment SET next_period = 2, credited = '[1]' WHERE id = ?1"),
         {posted}},
        {"settled early",
         QStringLiteral("UPDATE installment SET next_period = 13, exi = '{\"settled_early\":true}' "
                        "WHERE id = ?1"),
         {settled}},
        {"only the name", QStringLiteral("UPDATE installment SET name = '车贷' WHERE id = ?1"), {renamed}},
        {"a plan deleted", QStringLiteral("DELETE FROM installment WHERE id = ?1"), {removed}},
        {"a plan added with a reused row's values",
         QStringLiteral("INSERT INTO installment (name, principal_minor, periods, charge_minor, charge_way, "
                        "remainder_in, cal_way, start_date, asset_id, next_period, next_period_date, credited, "
                        "book_id, create_date) SELECT name, 240000, 24, charge_minor, charge_way, remainder_in, "
                        "cal_way, start_date, asset_id, 1, 0, NULL, book_id, create_date FROM installment "
                        "WHERE id = ?1"),
         {posted}},
        {"the period taken back",
         QStringLiteral("UPDATE installment SET next_period = 1, credited = NULL WHERE id = ?1"),
         {posted}},
    };
    for (size_t i = 0; i < writes.size(); ++i) {
        SCOPED_TRACE(writes[i].what);
        exec(writes[i].sql, writes[i].args);
        // The first result came before the loop, so write i brings result i + 2. Both watches
        // deliver after each write, even when their own tab does not change.
        ASSERT_TRUE(active.waitFor(int(i) + 2) && finished.waitFor(int(i) + 2));
        auto read = [](db::Connection& c) {
            // The same book as the watches, newest first and equal dates by the larger id. This is
            // the order expected of the finished tab, so the fresh lists can be compared place by
            // place.
            return c.selectRows(db::InstallmentsTable(),
                                QStringLiteral("WHERE book_id = 1 ORDER BY create_date DESC, id DESC"));
        };
        const InstallmentQueries::Plans plans = await(database->read(read));
        expectSameSummaries(active.last(), InstallmentQueries::activeSummaries(plans));
        expectSameSummaries(finished.last(), InstallmentQueries::finishedSummaries(plans));
    }
    EXPECT_TRUE(active.errors.empty() && finished.errors.empty());
}

// Calls the cache directly, without a database. A run that throws halfway must not leave anything
// behind that spoils the runs after it.
TEST_F(InstallmentQueriesTest, SummaryCacheKeepsItsPlansWhenARunFails)
{
    db::Installment plan;
    plan.id = 7;
    plan.name = QStringLiteral("分期");
    plan.principalMinor = 120000;
    plan.periods = 12;
    plan.chargeMinor = 12000;
    plan.chargeWay = 1;
    plan.remainderIn = 1;
    plan.calWay = 2;
    plan.startDate = localMs(2025, 1, 10);
    plan.nextPeriod = 2;
    plan.credited = QStringLiteral("[1]");
    // Same values as the good plan except for the id and a list of posted periods that cannot be
    // read, so the second run fails because of this plan alone.
    db::Installment bad = plan;
    bad.id = 8;
    bad.credited = QStringLiteral("{}");

    InstallmentSummaryCache cache;
    const InstallmentQueries::Plans good{plan};
    expectSameSummaries(cache.summariesOf(good), InstallmentQueries::activeSummaries(good));
    // The good plan stands first, so the failure comes from a run that also contains a plan the
    // cache has already seen.
    const InstallmentQueries::Plans withBad{plan, bad};
    EXPECT_FAILURE(cache.summariesOf(withBad), corruptData, "分期已入账期次格式损坏");
    // Same id 7 with one more period posted. A cache that looked only at the id would return the
    // summary kept for period 2.
    db::Installment next = plan;
    next.nextPeriod = 3;
    next.credited = QStringLiteral("[1,2]");
    const InstallmentQueries::Plans changed{next};
    expectSameSummaries(cache.summariesOf(changed), InstallmentQueries::activeSummaries(changed));
    // Going back to the earlier values must not return the summary just made for period 3 either.
    expectSameSummaries(cache.summariesOf(good), InstallmentQueries::activeSummaries(good));
}

// A record belongs to plan 12 when its key reads as 12, a dash and a period from 1 up. Comparing
// only the start of the text would not do.
TEST_F(InstallmentQueriesTest, RecordsOfAPlanAreThoseWhoseKeyNamesIt)
{
    addRecord({.id = "p3", .time = 300, .installment = QStringLiteral("12-3")});
    // A trailing blank does not disqualify the key.
    addRecord({.id = "p3blank", .time = 200, .installment = QStringLiteral("12-3 ")});
    // The rejected keys each differ in one way: "123-1" merely begins with the same digits, "12-0"
    // has no valid period, "12-x" has no number, and "1-12" belongs to plan 1.
    addRecord({.id = "other", .time = 250, .installment = QStringLiteral("123-1")});
    addRecord({.id = "zero", .time = 250, .installment = QStringLiteral("12-0")});
    addRecord({.id = "letter", .time = 250, .installment = QStringLiteral("12-x")});
    addRecord({.id = "reversed", .time = 250, .installment = QStringLiteral("1-12")});
    Collected<InstallmentQueries::Records> seen;
    auto s = queries.watchRecordsForInstallment(12, seen.onResult(), seen.onError());
    ASSERT_TRUE(seen.waitFor(1));
    EXPECT_EQ(ids(seen.last()), (QStringList{"p3", "p3blank"}));
    addRecord({.id = "p4", .time = 400, .installment = QStringLiteral("12-4")});
    ASSERT_TRUE(seen.waitFor(2));
    // Newest first, so the record added at time 400 goes to the front.
    EXPECT_EQ(ids(seen.last()), (QStringList{"p4", "p3", "p3blank"}));
}

// Uses a stored plan but records made in memory, whose mixed order makes each sorting rule
// visible.
TEST_F(InstallmentQueriesTest, DetailGroupsByPeriodWithFeesLast)
{
    const qint64 id = addPlan(1, localMs(2025, 1, 10));
    const db::Installment row = *await(queries.getInstallment(id));
    const QString k = QString::number(id);
    // Type 12 marks the fee here. It has the latest time of its period, 1100, so ordering by time
    // alone would put it first.
    const std::vector<db::LedgerRecord> records{
        record("fee3", k + "-3", 1100, 12), record("p1", k + "-1", 500),      record("old3", k + "-3", 900),
        record("new3", k + "-3", 1000),     record("foreign", "999-2", 2000), record("p2", k + "-2", 700),
        record("nokey", QString(), 100),
    };
    const InstallmentDetailView view = InstallmentDetailView::compose(row, records);
    ASSERT_EQ(view.recordsByPeriod.size(), 3u);
    // Periods come in the order in which the records first mention them: 3, 1, 2. Sorting by
    // number would give 1, 2, 3, and sorting by latest record 3, 2, 1.
    EXPECT_EQ(view.recordsByPeriod[0].period, 3);
    EXPECT_EQ(view.recordsByPeriod[1].period, 1);
    EXPECT_EQ(view.recordsByPeriod[2].period, 2);
    // Within a period the newest comes first, 1000 before 900, and the fee follows in spite of its
    // 1100.
    EXPECT_EQ(ids(view.recordsOfPeriod(3)), (QStringList{"new3", "old3", "fee3"}));
    // A period without records gives an empty list, so callers need not check first.
    EXPECT_TRUE(view.recordsOfPeriod(7).empty());
    // The flat list keeps the order it was given and leaves out the record of plan 999 and the one
    // without a key.
    EXPECT_EQ(ids(view.allRecords), (QStringList{"fee3", "p1", "old3", "new3", "p2"}));
    EXPECT_EQ(view.summary.row.id, id);
}

TEST_F(InstallmentQueriesTest, TabTotalsConvertEachPlanFromItsAccountCurrency)
{
    const qint64 start = localMs(2025, 1, 10);
    // Three plans that differ only in their account, so any difference in the totals comes from
    // the currency.
    addPlan(1, start, kRowQueriesNow, 1, std::nullopt, std::nullopt, 12, 1);
    addPlan(1, start, kRowQueriesNow, 1, std::nullopt, std::nullopt, 12, 2);
    addPlan(1, start, kRowQueriesNow, 1, std::nullopt, std::nullopt, 12, 3);
    Collected<InstallmentQueries::Summaries> active;
    auto a = queries.watchActiveInstallments(std::nullopt, active.onResult(), active.onError());
    ASSERT_TRUE(active.waitFor(1));
    const InstallmentQueries::Summaries& items = active.last();
    ASSERT_EQ(items.size(), 3u);

    // account 1 is in US dollars (stored with blanks, lower case); account 2
    // has no currency; account 3 is not in the map
    const std::map<qint64, std::optional<QString>> currencies{{1, QStringLiteral(" usd ")}, {2, std::nullopt}};
    // The rate is divided by: 120000 at 0.5 becomes 240000, and the fee of 12000 becomes 24000.
    // The map's " usd " must match "USD" for this to happen.
    const ledger::RateTable rates = ledger::RateTable::usable({{QStringLiteral("USD"), QStringLiteral("0.5")}});
    const InstallmentTabTotals converted = InstallmentTabTotals::fromItems(items, currencies, rates);
    EXPECT_EQ(converted.planCount, 3);
    // Plans whose account has no currency, or is not in the map, count at face value: 240000 +
    // 120000 * 2 = 480000.
    EXPECT_EQ(converted.principalTotalMinor, BigInt(240000 + 120000 * 2));
    EXPECT_EQ(converted.feeTotalMinor, BigInt(24000 + 12000 * 2));
    // Nothing has been posted yet, so what remains equals the full principal, and the remaining
    // total is principal plus fee: 480000 + 48000 = 528000.
    EXPECT_EQ(converted.remainingPrincipalMinor, converted.principalTotalMinor);
    EXPECT_EQ(converted.remainingTotalMinor(), converted.principalTotalMinor + converted.feeTotalMinor);

    // Without a rate table amounts are added as they stand, whatever their currency: 3 * 120000 =
    // 360000.
    const InstallmentTabTotals plain = InstallmentTabTotals::fromItems(items, currencies, std::nullopt);
    EXPECT_EQ(plain.principalTotalMinor, BigInt(360000));

    // An empty tab gives zero totals even when currencies and rates are present.
    const InstallmentTabTotals none = InstallmentTabTotals::fromItems({}, currencies, rates);
    EXPECT_EQ(none.planCount, 0);
    EXPECT_EQ(none.remainingTotalMinor(), BigInt(0));
}

} // namespace
} // namespace zm::test
