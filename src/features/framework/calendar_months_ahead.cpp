/*
 * Reads calendar months before they are shown and hands each result over once. readAhead files an
 * entry without days, readMonthAhead fills or removes it when the read ends, and take moves a
 * filled one out. Entries carry the database's write generation from when they were asked for, so
 * a later write makes them stale. The coroutine shares the State, so a read can finish after the
 * CalendarMonthsAhead is gone.
 */
#include "features/framework/calendar_months_ahead.h"

#include "core/dropped.h"
#include "core/failure.h"
#include "data/db/errors.h"
#include "data/ledger/ledger_queries.h"

#include <QCoro/QCoroTask>

#include <algorithm>
#include <deque>

namespace zm {

CalendarDailySummaries readCalendarDays(db::Connection& c, qint64 bookId, const stats::CalendarMonth& month)
{
    std::vector<ledger::LabelledEntry> records = ledger::bookEntryWindow(c, bookId, month.startMs, month.endMs);
    const auto entryOf = [](const ledger::LabelledEntry& r) -> const ledger::LedgerEntry& { return r.entry; };
    ledger::IncomeExpenseAccumulator monthTotals;
    // The totals are summed before the loop below moves the records out.
    for (const ledger::LabelledEntry& r : records)
        monthTotals.add(r.entry);
    CalendarDailySummaries::Days days;
    // Days name their records by index, so `records` must keep its order and size during the loop:
    // a day with indices 0 and 3 takes records[0] and records[3].
    for (const stats::CalendarDay& day :
         stats::summarizeCalendarMonthOf(month, std::span<const ledger::LabelledEntry>(records), entryOf)) {
        CalendarDailySummary summary{day.totals, {}};
        summary.records.reserve(day.entryIndices.size());
        for (size_t i : day.entryIndices) // each record lies on one day only
            summary.records.push_back(std::move(records[i]));
        days.emplace(day.day, std::move(summary));
    }
    return CalendarDailySummaries(std::move(days), monthTotals.result());
}

// These are the tables of bookEntryWindow, the one query readCalendarDays makes.
QSet<QString> calendarDayTables() { return ledger::bookEntryWindowTables(); }

struct CalendarMonthsAhead::State {
    struct Month {
        qint64 bookId = 0;
        qint64 startMs = 0;
        qint64 generation = 0;
        std::optional<CalendarDailySummaries> days; // none while its read is on its way
    };
    DatabasePtr database;
    size_t capacity = 0;
    std::deque<Month> months; // oldest asked for first
    int readsStarted = 0;
    int handedOver = 0;

    // Forgets the months read before the last write (kept or on their way).
    void dropStale()
    {
        // A month asked for at generation 7 is forgotten once the database answers 8, even if the
        // write touched another book.
        const qint64 now = database->writeGeneration();
        std::erase_if(months, [now](const Month& m) { return m.generation != now; });
    }
    // Ignores the generation, so callers either drop stale months first or compare it themselves.
    auto find(qint64 bookId, const stats::CalendarMonth& month)
    {
        return std::find_if(months.begin(), months.end(),
                            [&](const Month& m) { return m.bookId == bookId && m.startMs == month.startMs; });
    }
};

namespace {

// Reads the days of `month` and keeps them in `state` when that month is
// still asked for at `generation`; a failure keeps nothing.
QCoro::Task<> readMonthAhead(std::shared_ptr<CalendarMonthsAhead::State> state, qint64 bookId,
                             stats::CalendarMonth month, qint64 generation)
{
    std::optional<CalendarDailySummaries> days;
    const DatabasePtr database = state->database;
    auto read = [bookId, month](db::Connection& c) { return readCalendarDays(c, bookId, month); };
    try {
        days = co_await database->read(std::move(read));
    } catch (const Failure&) {
        // Dropped: the month's own provider reads it again and reports it.
        countDropped(DropReason::displayFallback);
    } catch (const DatabaseClosed&) {
        // Dropped: a replacement or the exit closed the database meanwhile.
        countDropped(DropReason::databaseClosed);
    }
    // Searched anew because the deque may have changed during the await. A month can be evicted
    // and asked for again at the same generation, leaving two reads under way; the first to end
    // settles the entry and the second finds none without days.
    const auto it = std::find_if(state->months.begin(), state->months.end(), [&](const auto& m) {
        return m.bookId == bookId && m.startMs == month.startMs && m.generation == generation && !m.days;
    });
    if (it == state->months.end())
        co_return;
    // A write during the read makes the result stale. Removing the entry, as after a failure, lets
    // a later readAhead try again.
    if (days && generation == database->writeGeneration())
        it->days = std::move(days);
    else
        state->months.erase(it);
}

} // namespace

CalendarMonthsAhead::CalendarMonthsAhead(DatabasePtr database, size_t capacity) : m_state(std::make_shared<State>())
{
    m_state->database = std::move(database);
    // With a capacity of 0 the eviction loop in readAhead would call pop_front on an empty deque.
    m_state->capacity = std::max<size_t>(1, capacity);
}

void CalendarMonthsAhead::readAhead(qint64 bookId, const stats::CalendarMonth& month)
{
    m_state->dropStale();
    if (m_state->find(bookId, month) != m_state->months.end())
        return;
    // Makes room for one more: at capacity 3 with 3 months kept, the oldest goes. If its read is
    // still under way it runs on, finds no entry and discards its result.
    while (m_state->months.size() >= m_state->capacity)
        m_state->months.pop_front();
    const qint64 generation = m_state->database->writeGeneration();
    // Filed before the read starts, because the coroutine runs at once up to its first suspension
    // and looks for this entry when it ends.
    m_state->months.push_back(State::Month{bookId, month.startMs, generation, std::nullopt});
    ++m_state->readsStarted;
    // The returned task is dropped; the coroutine runs on by itself and keeps the State alive
    // through its shared pointer.
    readMonthAhead(m_state, bookId, month, generation);
}

std::optional<CalendarDailySummaries> CalendarMonthsAhead::take(qint64 bookId, const stats::CalendarMonth& month)
{
    m_state->dropStale();
    const auto it = m_state->find(bookId, month);
    // A month whose read is still under way stays filed, so its result can be taken later.
    if (it == m_state->months.end() || !it->days)
        return std::nullopt;
    std::optional<CalendarDailySummaries> out = std::move(it->days);
    // The moved-from days would still count as present, so the entry has to go; asking again needs
    // a new read.
    m_state->months.erase(it);
    ++m_state->handedOver;
    return out;
}

bool CalendarMonthsAhead::holds(qint64 bookId, const stats::CalendarMonth& month) const
{
    // Compares the generation instead of dropping stale months, so asking changes nothing.
    const qint64 now = m_state->database->writeGeneration();
    const auto it = m_state->find(bookId, month);
    return it != m_state->months.end() && it->days && it->generation == now;
}

// Counts reads that later failed or were discarded too, so it can exceed handedOver.
int CalendarMonthsAhead::readsStarted() const { return m_state->readsStarted; }
int CalendarMonthsAhead::handedOver() const { return m_state->handedOver; }

} // namespace zm
