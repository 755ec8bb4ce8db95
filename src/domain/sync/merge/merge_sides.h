// The three sides of a merge as its steps read them: the base-local diff,
// the local and remote tables, each table indexed by row key once, and the
// row references behind the local rows a step substitutes. Refers to the
// inputs, which must outlive it; changes nothing.
#pragma once

#include "core/json_text.h"
#include "domain/sync/sync_digest.h"
#include "domain/sync/sync_row_keys.h"

#include <QString>

#include <array>
#include <utility>
#include <vector>

namespace zm::sync {

// Rows by key over rows owned elsewhere, in first-seen order; of two rows
// with one key the later wins at the position of the first.
class RowRefs {
public:
    RowRefs() = default;
    RowRefs(const QString& table, const std::vector<const Json*>& rows);

    // The row of a key, or null; `hash` is syncRowKeyHash(key).
    const Json* find(const SyncRowKey& key) const { return find(key, syncRowKeyHash(key)); }
    const Json* find(const SyncRowKey& key, size_t hash) const
    {
        const Json* const* row = m_rows.find(key, hash);
        return row ? *row : nullptr;
    }
    const std::vector<std::pair<SyncRowKey, const Json*>>& entries() const { return m_rows.entries(); }
    // The hash of the key of entries()[position].
    size_t hashAt(size_t position) const { return m_rows.hashAt(position); }

private:
    SyncKeyTable<const Json*> m_rows;
};

// Thrown by a merge step that refuses the merge; the driver returns the
// reason. Not an error: nothing has been changed.
struct MergeRefusal {
    QString reason;
};

class MergeSides {
public:
    // Indexes every table of both sides. Throws std::invalid_argument for a
    // row key that cannot be read (never for the 22 tables).
    MergeSides(const BaseLocalDiffRepresentation& base, const Json& localTables, const Json& remoteTables);

    const BaseLocalDiffRepresentation& base() const { return m_base; }
    // The local and remote tables as given.
    const Json& localTables() const { return m_localTables; }
    const Json& remoteTables() const { return m_remoteTables; }
    // The table's rows (an array) or null when the snapshot lacks it.
    const Json* localRows(const QString& table) const;
    const Json* remoteRows(const QString& table) const;
    const SyncRowIndex& localIndex(const QString& table) const;
    const SyncRowIndex& remoteIndex(const QString& table) const;
    const BaseLocalTableDiff& diff(const QString& table) const;
    // The base row of a key (the local row when unchanged), or null.
    const Json* baseRow(const QString& table, const SyncRowKey& key) const;
    bool isBaseKey(const QString& table, const SyncRowKey& key) const { return diff(table).containsBaseKey(key); }
    bool isBaseKey(const QString& table, const SyncRowKey& key, size_t hash) const
    {
        return diff(table).containsBaseKey(key, hash);
    }

    // The position of a table in the sync order; std::invalid_argument for
    // another name.
    static size_t tablePosition(const QString& table);

private:
    const BaseLocalDiffRepresentation& m_base;
    const Json& m_localTables;
    const Json& m_remoteTables;
    std::array<const Json*, kSyncTableCount> m_localRows{};
    std::array<const Json*, kSyncTableCount> m_remoteRows{};
    std::vector<SyncRowIndex> m_localIndex;
    std::vector<SyncRowIndex> m_remoteIndex;
    std::array<const BaseLocalTableDiff*, kSyncTableCount> m_diffs{};
    BaseLocalTableDiff m_emptyDiff;
};

} // namespace zm::sync
