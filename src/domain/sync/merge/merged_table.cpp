/*
 * Holds the merged rows in keyed tables and turns them into snapshot JSON. Steps fetch a table by
 * name, then put, erase or filter its rows, and toSnapshotTables copies the result out at the end,
 * leaving the tables usable.
 */
#include "domain/sync/merge/merged_table.h"

namespace zm::sync {

// The hash must be the one belonging to the key, since lookup and append both rely on it.
// Replacing a row keeps its position.
void MergedTableRows::put(const SyncRowKey& key, size_t hash, Json row)
{
    if (Json* present = m_rows.find(key, hash)) {
        *present = std::move(row);
        return;
    }
    m_rows.tryAppend(key, hash, std::move(row));
}

bool MergedTableRows::erase(const SyncRowKey& key)
{
    const size_t at = m_rows.position(key);
    if (at == SyncKeyTable<Json>::npos)
        return false;
    m_rows.eraseAt(at);
    return true;
}

size_t MergedTableRows::removeIf(const std::function<bool(const SyncRowKey&, const Json&)>& drop)
{
    return m_rows.removeIf(
        [&drop](const std::pair<SyncRowKey, Json>& entry) { return drop(entry.first, entry.second); });
}

Json MergedTableRows::toJsonList() const
{
    Json list = Json::array();
    list.get_ref<Json::array_t&>().reserve(m_rows.size());
    for (const auto& [key, row] : m_rows.entries())
        list.push_back(row);
    return list;
}

// Asking for an unknown name creates an empty table, which then appears in the snapshot as an
// empty array; find() only looks.
MergedTableRows& MergedTables::table(const QString& name)
{
    for (auto& [tableName, rows] : m_tables)
        if (tableName == name)
            return rows;
    m_tables.emplace_back(name, MergedTableRows{});
    return m_tables.back().second;
}

const MergedTableRows* MergedTables::find(const QString& name) const
{
    for (const auto& [tableName, rows] : m_tables)
        if (tableName == name)
            return &rows;
    return nullptr;
}

Json MergedTables::toSnapshotTables() const
{
    Json tables = Json::object();
    tables.get_ref<Json::object_t&>().reserve(m_tables.size());
    for (const auto& [name, rows] : m_tables)
        tables[jsontext::toStd(name)] = rows.toJsonList();
    return tables;
}

} // namespace zm::sync
