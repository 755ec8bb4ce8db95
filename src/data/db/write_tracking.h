// Which statements are business writes: writes that may change a table other
// than the internal ones (zm_preference, zm_write_command, sqlite_sequence).
// Saving a setting or journalling a command alone never counts.
#pragma once

#include <QString>
#include <QStringView>

#include <atomic>

namespace zm::db {

// True for "zm_preference", "zm_write_command" and "sqlite_sequence", in any case.
bool isExcludedTableName(QStringView name);

// Pattern rule for a statement with a known kind of write (insert, update,
// delete): true unless every INTO / UPDATE [OR x] / FROM target it names is an
// excluded table; a statement naming no target counts. "DO UPDATE SET" of an
// upsert's conflict clause names no table.
bool isBusinessDirectWriteTable(QStringView sql);

// Rule for custom statements and statements with result rows: empty text,
// PRAGMA and EXPLAIN never count, a text without INSERT, UPDATE, DELETE,
// REPLACE, ALTER, DROP or CREATE never counts, anything else as above.
bool isBusinessCustomOrReturningWrite(QStringView sql);

// The count of business writes, shared by the database object (which reads it
// on the UI loop) and the connection's interceptor (which bumps it on the
// worker). Only whether it differs from a remembered value means anything.
class WriteGenerationTracker {
public:
    qint64 value() const { return m_value.load(std::memory_order_acquire); }
    void bump() { m_value.fetch_add(1, std::memory_order_acq_rel); }

private:
    std::atomic<qint64> m_value{0};
};

} // namespace zm::db
