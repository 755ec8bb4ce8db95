#include "domain/sync/merge/merged_table.h"

namespace zm::sync {

Json* MergedTableRows::find(const SyncRowKey& key)
{
    auto it = m_positions.find(key);
    return it == m_positions.end() ? nullptr : &m_entries[it->second].second;
}

const Json* MergedTableRows::find(const SyncRowKey& key) const
{
    auto it = m_positions.find(key);
    return it == m_positions.end() ? nullptr : &m_entries[it->second].second;
}

void MergedTableRows::put(const SyncRowKey& key, Json row)
{
    auto it = m_positions.find(key);
    if (it != m_positions.end()) {
        m_entries[it->second].second = std::move(row);
        return;
    }
    m_positions.emplace(key, m_entries.size());
    m_entries.emplace_back(key, std::move(row));
}

bool MergedTableRows::erase(const SyncRowKey& key)
{
    auto it = m_positions.find(key);
    if (it == m_positions.end())
        return false;
    const size_t at = it->second;
    m_positions.erase(it);
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(at));
    for (size_t i = at; i < m_entries.size(); ++i)
        m_positions[m_entries[i].first] = i;
    return true;
}

size_t MergedTableRows::removeIf(const std::function<bool(const SyncRowKey&, const Json&)>& drop)
{
    const size_t before = m_entries.size();
    std::erase_if(m_entries,
                  [&drop](const std::pair<SyncRowKey, Json>& entry) { return drop(entry.first, entry.second); });
    if (m_entries.size() == before)
        return 0;
    m_positions.clear();
    for (size_t i = 0; i < m_entries.size(); ++i)
        m_positions.emplace(m_entries[i].first, i);
    return before - m_entries.size();
}

Json MergedTableRows::toJsonList() const
{
    Json list = Json::array();
    for (const auto& [key, row] : m_entries)
        list.push_back(row);
    return list;
}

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
