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
#include <vector>

namespace zm::queries {

// The orders of the record reads, newest first.
enum class EntryOrder {
    timeThenId,            // record_time DESC, record_id DESC
    timeThenCreatedThenId, // record_time DESC, create_date DESC (NULL last), record_id DESC
};

// The sort keys of entries read in storage order, one per entry, in the
// same order. Record ids compare as SQLite's BINARY collation compares
// text: bytewise, a prefix before the longer text.
class EntrySortKeys {
public:
    void reserve(size_t count);
    // Adds the key of the next entry; `id` is the record_id's UTF-8 bytes.
    void add(qint64 time, std::optional<qint64> created, QByteArrayView id);
    // Moves `entries` (one per added key, in adding order) into `order`,
    // one move per entry and no second buffer. The keys are used up.
    void apply(std::vector<LedgerEntry>& entries, EntryOrder order);

private:
    struct Key {
        qint64 time;
        qint64 created; // the lowest qint64 for NULL
        quint32 idOffset;
        quint32 idLength;
    };
    std::vector<Key> m_keys;
    std::string m_ids;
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

// The entries of `SELECT <Read's columns> FROM record <where>` in `order`.
// `where` is a WHERE clause (or empty) without ORDER BY; `args` bind it.
// Fails as the statement or Read's conversions fail.
template <typename Read>
std::vector<LedgerEntry> selectEntriesOrdered(db::Connection& c, const QString& where, const db::SqlArgs& args,
                                              EntryOrder order, RowScan scan = RowScan::any)
{
    static const QString select = Read::selectTextWith(QStringLiteral("record_time, create_date, record_id"));
    std::vector<LedgerEntry> out;
    c.forEachRow(QStringLiteral("SELECT COUNT(*) FROM record ") + where, args,
                 [&out](const db::RowCursor& row) { out.reserve(static_cast<size_t>(row.integer(0))); });
    EntrySortKeys keys;
    keys.reserve(out.capacity());
    constexpr int k = Read::columnCount();
    const QString scanOrder = scan == RowScan::latestStoredFirst ? QStringLiteral(" ORDER BY rowid DESC") : QString();
    c.forEachRow(select + QLatin1Char(' ') + where + scanOrder, args, [&](const db::RowCursor& row) {
        Read::read(row, out.emplace_back());
        keys.add(row.integer(k), row.isNull(k + 1) ? std::nullopt : std::optional<qint64>(row.integer(k + 1)),
                 row.utf8(k + 2));
    });
    keys.apply(out, order);
    return out;
}

} // namespace zm::queries
