// The merged tables of a three-way merge as the merge steps hold them: per
// table the rows by sync row key, in the order the table merge visited the
// keys. Steps after the table merge change the rows in place. Pure.
#pragma once

#include "core/json_text.h"
#include "domain/sync/sync_row_keys.h"

#include <QString>

#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zm::sync {

// One merged table: rows by key in visit order; a key occurs once.
class MergedTableRows {
public:
    // The row of a key, or null.
    Json* find(const SyncRowKey& key);
    const Json* find(const SyncRowKey& key) const;
    bool contains(const SyncRowKey& key) const { return m_positions.count(key) != 0; }
    // Sets the row of a key: replaces it in place, or appends a new key.
    void put(const SyncRowKey& key, Json row);
    // Removes a key; the order of the others stays. False when absent.
    // Linear in the table's size: remove many keys with removeIf.
    bool erase(const SyncRowKey& key);
    // Removes every row for which `drop(key, row)` is true in one pass; the
    // order of the others stays. Returns the number removed.
    size_t removeIf(const std::function<bool(const SyncRowKey&, const Json&)>& drop);

    const std::vector<std::pair<SyncRowKey, Json>>& entries() const { return m_entries; }
    std::vector<std::pair<SyncRowKey, Json>>& entries() { return m_entries; }
    size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }

    // The rows as a JSON list in visit order (copies).
    Json toJsonList() const;

private:
    std::vector<std::pair<SyncRowKey, Json>> m_entries;
    std::unordered_map<SyncRowKey, size_t, SyncRowKeyHash> m_positions;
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
