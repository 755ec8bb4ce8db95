/*
 * Builds the queries as functions over a Connection and hands them to m_db: read runs one once and
 * is awaited, while watch keeps it as a live query and gives the caller the subscription. A single
 * read and its live counterpart share one helper (periodOf, remindersOf), so both answer alike for
 * the same data. Each watch also names the tables it depends on, and that list has to match what
 * its SQL reads, or a change would bring no new result. The functions given to watch capture ids
 * and SQL text by value, because they run again after the method that made them has returned.
 */
#include "data/periodic/periodic_queries.h"

#include "data/db/query_rows.h"
#include "data/db/tables/record_table.h"
#include "data/db/tables/record_category_table.h"
#include "data/db/live_query.h"
namespace zm::periodic {

namespace {

using db::Connection;
using namespace db;

// Given to watch as dependencies. The reminder count spells reminder_event again in its own SQL,
// so a rename has to change both places.
const QString kPeriodTable = QStringLiteral("record_period");
const QString kReminderTable = QStringLiteral("reminder_event");

std::optional<db::RecordPeriod> periodOf(Connection& c, qint64 id)
{
    return firstRow(c.selectRows(db::RecordPeriodsTable(), QStringLiteral("WHERE id = ?1"), {id}));
}

ReminderQueries::Items remindersOf(Connection& c)
{
    // The rows are selected without an ORDER BY; their order comes from sortReminderItems alone.
    ReminderQueries::Items items;
    for (const db::ReminderEvent& row : c.selectRows(db::ReminderEventsTable()))
        items.push_back(reminderItemFromRow(row));
    return sortReminderItems(std::move(items));
}

} // namespace

QCoro::Task<std::optional<db::RecordPeriod>> PeriodicQueries::getPeriod(qint64 id)
{
    std::optional<db::RecordPeriod> out = co_await m_db->read([id](Connection& c) { return periodOf(c, id); });
    co_return out;
}

std::unique_ptr<db::Subscription>
PeriodicQueries::watchPeriod(qint64 id, std::function<void(std::optional<db::RecordPeriod>)> onResult, OnError onError)
{
    return m_db->watch([id](Connection& c) { return periodOf(c, id); }, std::move(onResult), std::move(onError),
                       {kPeriodTable});
}

std::unique_ptr<db::Subscription>
PeriodicQueries::watchPeriodsByState(qint64 state, std::function<void(Periods)> onResult, OnError onError)
{
    // The order is fixed when the watch is made, since the state cannot change during a
    // subscription. An ended rule that never added a record has last_add_date -1 and so sorts last
    // in its tab. The closing id makes the order total, so rules with equal times do not swap
    // places between deliveries.
    const QString order = state == static_cast<qint64>(PeriodState::ended)
        ? QStringLiteral(" ORDER BY last_add_date DESC, create_time DESC, id DESC")
        : QStringLiteral(" ORDER BY create_time DESC, id DESC");
    auto rules = [state, order](Connection& c) {
        return c.selectRows(db::RecordPeriodsTable(), QStringLiteral("WHERE state = ?1") + order, {state});
    };
    return m_db->watch(rules, std::move(onResult), std::move(onError), {kPeriodTable});
}

PeriodStateCounts PeriodicQueries::countStates(const Periods& rules)
{
    PeriodStateCounts counts;
    for (const db::RecordPeriod& rule : rules) {
        // PeriodState has a fixed underlying type, so casting an unknown stored number is well
        // defined and lands in default. States 0, 0, 2, 7 give 2 running, 0 ended and 1 disabled.
        switch (static_cast<PeriodState>(rule.state)) {
        case PeriodState::running: ++counts.runningCount; break;
        case PeriodState::ended: ++counts.endedCount; break;
        case PeriodState::disabled: ++counts.disabledCount; break;
        default: break;
        }
    }
    return counts;
}

std::unique_ptr<db::Subscription> PeriodicQueries::watchStateCounts(std::function<void(PeriodStateCounts)> onResult,
                                                                    OnError onError)
{
    // All three counts come from one select, so they agree with each other.
    auto counts = [](Connection& c) { return countStates(c.selectRows(db::RecordPeriodsTable())); };
    return m_db->watch(counts, std::move(onResult), std::move(onError), {kPeriodTable});
}

std::unique_ptr<db::Subscription>
PeriodicQueries::watchHistoryRecords(qint64 ruleId, std::function<void(Records)> onResult, OnError onError)
{
    // The dependency is the records table, not record_period, so a change to the rule row itself
    // does not rerun this query.
    auto records = [ruleId](Connection& c) {
        return c.selectRows(db::RecordsTable(),
                            QStringLiteral("WHERE period_id = ?1 ORDER BY record_time DESC, create_date DESC, "
                                           "record_id DESC"),
                            {ruleId});
    };
    return m_db->watch(records, std::move(onResult), std::move(onError), db::tablesOf<db::RecordsTable>());
}

std::unique_ptr<db::Subscription> PeriodicQueries::watchAllCategories(std::function<void(Categories)> onResult,
                                                                      OnError onError)
{
    auto all = [](Connection& c) {
        return c.selectRows(db::RecordCategoriesTable(),
                            QStringLiteral("ORDER BY account_book_id ASC, sort ASC, id ASC"));
    };
    return m_db->watch(all, std::move(onResult), std::move(onError), db::tablesOf<db::RecordCategoriesTable>());
}

reminder::ReminderItem reminderItemFromRow(const db::ReminderEvent& row)
{
    return reminder::ReminderItem::fromStored(row.id, row.reminderTime, row.reminderTip);
}

QCoro::Task<ReminderQueries::Items> ReminderQueries::getReminders()
{
    Items out = co_await m_db->read(remindersOf);
    co_return out;
}

std::unique_ptr<db::Subscription> ReminderQueries::watchReminders(std::function<void(Items)> onResult, OnError onError)
{
    return m_db->watch(remindersOf, std::move(onResult), std::move(onError), {kReminderTable});
}

std::unique_ptr<db::Subscription> ReminderQueries::watchReminderCount(std::function<void(qint64)> onResult,
                                                                      OnError onError)
{
    // COUNT yields one row even for an empty table; n keeps 0 should the callback not run.
    auto count = [](Connection& c) -> qint64 {
        qint64 n = 0;
        c.forEachRow(QStringLiteral("SELECT COUNT(id) FROM reminder_event"), {},
                     [&n](const db::RowCursor& row) { n = row.isNull(0) ? 0 : row.integer(0); });
        return n;
    };
    return m_db->watch(count, std::move(onResult), std::move(onError), {kReminderTable});
}

} // namespace zm::periodic
