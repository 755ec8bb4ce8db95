// Reading many records into LedgerEntry values in a given order without
// letting SQLite sort whole rows: the rows are read in storage order, small
// sort keys are kept beside them, the keys are sorted and the entries moved
// into place. For the heavy reads (trend, statistics) SQLite's sorter over
// rows with their side data costs several times the reading itself.
#pragma once

#include "data/db/connection.h"
#include "domain/ledger/ledger_entry.h"

#include <QByteArrayView>

#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace zm::ledger {

// Growing and ordering the results moves entries; a move that could throw
// would make std::vector copy them instead.
static_assert(std::is_nothrow_move_constructible_v<LedgerEntry> && std::is_nothrow_move_assignable_v<LedgerEntry>);

// The orders of the record reads, newest first.
enum class EntryOrder {
    timeThenId, // record_time DESC, record_id DESC
    timeThenCreatedThenId, // record_time DESC, create_date DESC (NULL last), record_id DESC
};

// The sort keys of entries read in storage order, one per entry, in the
// same order. Record ids compare as SQLite's BINARY collation compares
// text: bytewise, a prefix before the longer text.
class EntrySortKeys {
public:
    // Room for `count` keys; the id buffer is sized by the first id added.
    void reserve(size_t count);
    // Adds the key of the next entry; `id` is the record_id's UTF-8 bytes.
    void add(qint64 time, std::optional<qint64> created, QByteArrayView id);
    // Moves `items` (one per added key, in adding order) into `order`, one
    // move per item and no second buffer. The keys are used up.
    template <typename T>
    void apply(std::vector<T>& items, EntryOrder order)
    {
        Q_ASSERT(items.size() == m_keys.size());
        permuteInPlace(items, takeSortedPositions(order));
    }

private:
    struct Key {
        qint64 time;
        qint64 created; // the lowest qint64 for NULL
        quint32 idOffset;
        quint32 idLength;
    };
    // Position i of the ordered result takes the item added at returned[i].
    std::vector<quint32> takeSortedPositions(EntryOrder order);

    // Position i takes what stood at sorted[i]: each cycle is followed once,
    // holding one item aside. `sorted` is used up.
    template <typename T>
    static void permuteInPlace(std::vector<T>& items, std::vector<quint32> sorted)
    {
        for (quint32 start = 0; start < sorted.size(); ++start) {
            if (sorted[start] == start)
                continue;
            T held = std::move(items[start]);
            quint32 at = start;
            for (;;) {
                const quint32 from = sorted[at];
                sorted[at] = at;
                if (from == start)
                    break;
                items[at] = std::move(items[from]);
                at = from;
            }
            items[at] = std::move(held);
        }
    }

    std::vector<Key> m_keys;
    std::string m_ids;
    size_t m_expected = 0; // the count given to reserve()
};

// How the rows are scanned before they are ordered.
enum class RowScan {
    // As SQLite finds them best (through an index the WHERE clause uses).
    any,
    // The whole table, the latest stored first: records are mostly entered
    // in time order, so the result then needs few moves. For reads without
    // an index to use.
    latestStoredFirst,
};

// A WHERE clause over the record table (or empty) and its arguments.
struct RecordFilter {
    QString where;
    db::SqlArgs args;
};

// The number of records `bound` selects, to size a result beforehand: meant
// for a filter that an index answers alone (no row is looked up) and that
// selects every row of the read, perhaps more. Fails as the statement fails.
size_t countRecords(db::Connection& c, const RecordFilter& bound);

// The entries of `SELECT <Read's columns> FROM record <filter.where>` in
// `order`, as values of `Entry` (what one Read, made for this read, fills). `filter.where` has no ORDER BY. The result is sized by
// `sizeBound` when given (see countRecords); otherwise it grows as rows
// come, which costs less than a count that has to look every row up.
// Fails as the statement or Read's conversions fail.
template <typename Read, typename Entry = LedgerEntry>
std::vector<Entry> selectEntriesOrdered(db::Connection& c, const RecordFilter& filter, EntryOrder order, RowScan scan,
                                        const std::optional<RecordFilter>& sizeBound)
{
    static_assert(std::is_nothrow_move_constructible_v<Entry> && std::is_nothrow_move_assignable_v<Entry>);
    static const QString select = Read::selectTextWith(QStringLiteral("record_time, create_date, record_id"));
    std::vector<Entry> out;
    EntrySortKeys keys;
    if (sizeBound) {
        const size_t bound = countRecords(c, *sizeBound);
        out.reserve(bound);
        keys.reserve(bound);
    }
    constexpr int k = Read::columnCount();
    const QString scanOrder = scan == RowScan::latestStoredFirst ? QStringLiteral(" ORDER BY rowid DESC") : QString();
    Read reader; // a Read may keep state over the rows of one read
    c.forEachRow(select + QLatin1Char(' ') + filter.where + scanOrder, filter.args, [&](const db::RowCursor& row) {
        reader.read(row, out.emplace_back());
        keys.add(row.integer(k), row.isNull(k + 1) ? std::nullopt : std::optional<qint64>(row.integer(k + 1)),
                 row.utf8(k + 2));
    });
    keys.apply(out, order);
    return out;
}

} // namespace zm::ledger
