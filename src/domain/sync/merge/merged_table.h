// The merged tables of a three-way merge as the merge steps hold them: per
// table the rows by sync row key, in the order the table merge visited the
// keys. Steps after the table merge change the rows in place. Pure.
#pragma once

#include "core/json_text.h"
#include "domain/sync/sync_row_keys.h"

#include <QString>

#include <functional>
#include <utility>
#include <vector>

namespace zm::sync {

// One merged table: rows by key in visit order; a key occurs once. The
// forms with a `hash` take syncRowKeyHash(key), known from another table.
class MergedTableRows {
public:
    // The row of a key, or null.
    Json* find(const SyncRowKey& key) { return m_rows.find(key); }
    const Json* find(const SyncRowKey& key) const { return m_rows.find(key); }
    const Json* find(const SyncRowKey& key, size_t hash) const { return m_rows.find(key, hash); }
    bool contains(const SyncRowKey& key) const { return m_rows.contains(key); }
    bool contains(const SyncRowKey& key, size_t hash) const
    {
        return m_rows.position(key, hash) != SyncKeyTable<Json>::npos;
    }
    // Makes room for `count` rows without growing.
    void reserve(size_t count) { m_rows.reserve(count); }
    // Sets the row of a key: replaces it in place, or appends a new key.
    void put(const SyncRowKey& key, Json row) { put(key, syncRowKeyHash(key), std::move(row)); }
    void put(const SyncRowKey& key, size_t hash, Json row);
    // Removes a key; the order of the others stays. False when absent.
    // Linear in the table's size: remove many keys with removeIf.
    bool erase(const SyncRowKey& key);
    // Removes every row for which `drop(key, row)` is true in one pass; the
    // order of the others stays. Returns the number removed.
    size_t removeIf(const std::function<bool(const SyncRowKey&, const Json&)>& drop);

    const std::vector<std::pair<SyncRowKey, Json>>& entries() const { return m_rows.entries(); }
    // The rows may be changed in place, the keys not.
    std::vector<std::pair<SyncRowKey, Json>>& entries() { return m_rows.entries(); }
    // The hash of the key of entries()[position].
    size_t hashAt(size_t position) const { return m_rows.hashAt(position); }
    size_t size() const { return m_rows.size(); }
    bool empty() const { return m_rows.empty(); }

    // The rows as a JSON list in visit order (copies).
    Json toJsonList() const;

private:
    SyncKeyTable<Json> m_rows;
};

// The merged tables by name. A table the merge never filled reads as empty.
class MergedTables {
public:
    // The table of a name, created empty on first use.
    MergedTableRows& table(const QString& name);
    // The table of a name, or null when it was never created.
    const MergedTableRows* find(const QString& name) const;

    // A snapshot "tables" object: every created table as a list of rows,
    // in the order the tables were created.
    Json toSnapshotTables() const;

private:
    std::vector<std::pair<QString, MergedTableRows>> m_tables;
};

} // namespace zm::sync
