// The day figures of the months beside the one the calendar shows, read in
// the background so that a step to one of them shows its days at once.
//
// When the calendar's month has its days (calendarDailySummariesProvider),
// the month before and the month after are read on the reader connection
// unless the container already has them; the days are kept here, a few
// months at most, each with the write generation at which its read was
// asked. A month's own provider that starts takes its days from here when no
// write came since (AppDatabase::writeGeneration() unchanged) and watches
// the month from then on with a watch that first runs after a change
// (db::WatchStart::afterChange): a write committed before the handover but
// announced after it reaches that watch, one announced before it makes the
// kept days stale. Any write drops what is kept (a stale read is never
// handed over), and the calendar's next days ask for the neighbours again;
// a replacement of the database raises the write generation as well, so it
// needs no reset of its own.
#pragma once

#include "features/framework/app_providers.h"

#include <memory>
#include <optional>

namespace zm {

namespace db {
class Connection;
}

// The days and totals of `month` in the book `bookId`, read in one read
// transaction: the records of the month in the book as labelled entries,
// grouped into their days (every day of the month present). Fails with
// corruptData when a record's side data cannot be read.
CalendarDailySummaries readCalendarDays(db::Connection& c, qint64 bookId, const stats::CalendarMonth& month);
// The tables readCalendarDays reads.
QSet<QString> calendarDayTables();

class CalendarMonthsAhead {
public:
    // Keeps at most `capacity` months (the oldest asked for goes first).
    explicit CalendarMonthsAhead(DatabasePtr database, size_t capacity = 6);

    // Starts the read of `month` in `bookId` unless its days are kept at the
    // current write generation or on their way. A failed read keeps
    // nothing; the month's own provider then reads it and reports the error.
    void readAhead(qint64 bookId, const stats::CalendarMonth& month);
    // The kept days of `month` in `bookId` when their read was asked at the
    // current write generation; they are handed over and no longer kept
    // here. None when they are not kept, still on their way or stale.
    std::optional<CalendarDailySummaries> take(qint64 bookId, const stats::CalendarMonth& month);
    // Whether the days of `month` in `bookId` are kept and current.
    bool holds(qint64 bookId, const stats::CalendarMonth& month) const;
    // How many reads were started and how many kept months were handed over.
    int readsStarted() const;
    int handedOver() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace zm
