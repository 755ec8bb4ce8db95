/*
 * Runs the periodic rule and reminder queries against a real database and checks order, counts and
 * live updates. Rows are written with plain SQL or the fixture's helpers, so each test controls
 * the columns that decide the order. A watch delivers its results to a collector, and a test has
 * to wait for the expected number of results before it reads the last one. Watches stay active as
 * long as the handle they return is held.
 */
#include "data/periodic/periodic_queries.h"
#include "data/ledger/row_queries_fixture.h"
#include "support/local_time.h"

namespace zm::test {
using namespace zm::periodic;
namespace {

class PeriodicQueriesTest : public RowQueriesFixture {
public:
    // The database comes from the base class, which is constructed first, so the members can be
    // built from it here.
    PeriodicQueries periodic{database};
    ReminderQueries reminders{database};

    // The SQL takes the creation time before the state, so the arguments are bound in another
    // order than the parameters.
    qint64 addRule(qint64 id, qint64 state, qint64 lastAdd, qint64 created)
    {
        return exec(QStringLiteral("INSERT INTO record_period (id, record_type, money_minor, book_id, period_type, "
                                   "period_type_date, period_start_date, period_end_date, create_time, state, "
                                   "last_add_date) VALUES (?1, 0, 100, 1, 0, '', 0, 0, ?2, ?3, ?4)"),
                    {id, created, state, lastAdd});
    }
    // Uses a watch as a single read: it waits for the first result, and the subscription ends on
    // return.
    QList<qint64> byState(qint64 state)
    {
        Collected<PeriodicQueries::Periods> seen;
        auto sub = periodic.watchPeriodsByState(state, seen.onResult(), seen.onError());
        EXPECT_TRUE(seen.waitFor(1));
        QList<qint64> out;
        for (const db::RecordPeriod& p : seen.last())
            out << p.id;
        return out;
    }
    static QList<qint64> ids(const ReminderQueries::Items& items)
    {
        QList<qint64> out;
        for (const reminder::ReminderItem& i : items)
            out << i.id();
        return out;
    }
};

TEST_F(PeriodicQueriesTest, RulesListAndCountByState)
{
    addRule(1, 1, 500, 10);
    addRule(2, 1, 500, 20);
    addRule(3, 1, 500, 20);
    addRule(4, 1, 900, 1);
    addRule(5, 0, 999, 5);
    addRule(6, 0, 1, 50);
    addRule(7, 2, 0, 1);
    addRule(8, 3, 0, 1);
    // State 1 sorts by last added date, newest first, so rule 4 with 900 leads. The ties at 500 go
    // to the later creation time, then to the higher id: 3, 2, 1.
    EXPECT_EQ(byState(1), (QList<qint64>{4, 3, 2, 1}));
    // State 0 ignores the last added date: rule 6 has 1 against 999 but was created later, so it
    // leads.
    EXPECT_EQ(byState(0), (QList<qint64>{6, 5}));
    EXPECT_EQ(byState(3), QList<qint64>{8});

    Collected<PeriodStateCounts> counts;
    auto sub = periodic.watchStateCounts(counts.onResult(), counts.onError());
    ASSERT_TRUE(counts.waitFor(1));
    // The fields count states 0, 1 and 2 in that order. Rule 8 in state 3 is in none of them.
    EXPECT_EQ(counts.last(), (PeriodStateCounts{2, 4, 1}));
    exec(QStringLiteral("UPDATE record_period SET state = 2 WHERE id = 5"));
    ASSERT_TRUE(counts.waitFor(2));
    // Rule 5 moved from state 0 to 2, so the first count falls and the third rises.
    EXPECT_EQ(counts.last(), (PeriodStateCounts{1, 4, 2}));

    EXPECT_EQ(await(periodic.getPeriod(7))->state, 2);
    EXPECT_FALSE(await(periodic.getPeriod(70)).has_value());
}

TEST_F(PeriodicQueriesTest, HistoryRecordsAndCategoriesOfEveryBook)
{
    addRule(1, 0, 0, 0);
    addRecord({.id = "a", .time = 100, .createDate = 1, .period = 1});
    addRecord({.id = "b", .time = 100, .createDate = 2, .period = 1});
    addRecord({.id = "c", .time = 200, .period = 1});
    addRecord({.id = "other", .time = 300, .period = 2});
    Collected<PeriodicQueries::Records> history;
    auto h = periodic.watchHistoryRecords(1, history.onResult(), history.onError());
    ASSERT_TRUE(history.waitFor(1));
    QStringList ids;
    for (const db::LedgerRecord& r : history.last())
        ids << r.recordId;
    // Latest record time first; a and b tie at 100 and the later creation date goes first. The
    // record of rule 2 stays out.
    EXPECT_EQ(ids, (QStringList{"c", "b", "a"}));

    addBook(2, -5);
    const qint64 first = addCategory(QStringLiteral("二号"), -1, QString(), 2);
    Collected<PeriodicQueries::Categories> cats;
    auto c = periodic.watchAllCategories(cats.onResult(), cats.onError());
    ASSERT_TRUE(cats.waitFor(1));
    // The added category and 16 others. Fatal, because front and back need a filled list.
    ASSERT_EQ(cats.last().size(), 17u);
    EXPECT_EQ(cats.last().front().accountBookId, 1);
    // The second book's category comes after all those of book 1.
    EXPECT_EQ(cats.last().back().id, first);
}

TEST_F(PeriodicQueriesTest, RemindersSortByTimeOfDayThenIdAndCount)
{
    Collected<qint64> count;
    Collected<ReminderQueries::Items> live;
    auto n = reminders.watchReminderCount(count.onResult(), count.onError());
    auto l = reminders.watchReminders(live.onResult(), live.onError());
    ASSERT_TRUE(count.waitFor(1) && live.waitFor(1));
    EXPECT_EQ(count.last(), 0);
    EXPECT_TRUE(live.last().empty());

    // The stored time is either minutes of the day, where 480 is 08:00 and 450 is 07:30, or a full
    // timestamp as in row 6, of which only the local time of day, 06:15, counts.
    exec(QStringLiteral("INSERT INTO reminder_event (id, reminder_time, reminder_tip) VALUES (5, 480, ' 记账 '), "
                        "(2, 480, NULL), (9, 450, 'x'), (4, 1439, NULL), (6, ?1, NULL)"),
         {localMs(2024, 3, 1, 6, 15)});
    ASSERT_TRUE(count.waitFor(2) && live.waitFor(2));
    EXPECT_EQ(count.last(), 5);
    // By time of day: 06:15, 07:30, then 2 and 5 sharing 08:00 in id order, and last 23:59.
    EXPECT_EQ(ids(live.last()), (QList<qint64>{6, 9, 2, 5, 4}));
    const ReminderQueries::Items items = await(reminders.getReminders());
    EXPECT_EQ(ids(items), (QList<qint64>{6, 9, 2, 5, 4}));
    EXPECT_EQ(items[0].time().hhmm(), QStringLiteral("06:15"));
    // Index 3 is reminder 5, whose tip is stored with blanks around it and read without them.
    EXPECT_EQ(items[3].tip(), QStringLiteral("记账"));
    EXPECT_EQ(items[4].time().hhmm(), QStringLiteral("23:59"));
}

} // namespace
} // namespace zm::test
