/*
 * Gives each merge step constant-time access to the three sides of a sync. The MergeSides
 * constructor walks the sync table names once and fills parallel per-table slots with raw rows,
 * key indexes and diffs. Every later accessor turns a table name into its slot through
 * tablePosition. RowRefs is a separate keyed list that holds pointers to rows, not copies.
 */
#include "domain/sync/merge/merge_sides.h"

#include <QHash>

#include <stdexcept>

namespace zm::sync {

RowRefs::RowRefs(const QString& table, const std::vector<const Json*>& rows)
{
    m_rows.reserve(rows.size());
    const SyncRowKeyReader readKey(table);
    for (const Json* row : rows) {
        // A repeated key gets no new entry, only a new pointer: rows A, B, A2, where A2 has A's
        // key, end as A2, B.
        auto [at, added] = m_rows.tryAppend(readKey(*row), row);
        if (!added)
            m_rows.entries()[at].second = row;
    }
}

namespace {

// A table that is absent or not an array gives null, as does a snapshot that is not an object.
const Json* sidesTableRows(const Json& tables, const QString& name)
{
    if (!tables.is_object())
        return nullptr;
    auto it = tables.find(name.toStdString());
    return it == tables.end() || !it->is_array() ? nullptr : &*it;
}

} // namespace

size_t MergeSides::tablePosition(const QString& table)
{
    // Built on the first call and then shared; slot i belongs to name i, the order in which the
    // constructor fills its slots.
    static const QHash<QString, size_t> positions = [] {
        QHash<QString, size_t> out;
        const auto& names = syncTableNames();
        for (size_t i = 0; i < names.size(); ++i)
            out.insert(names[i], i);
        return out;
    }();
    auto it = positions.constFind(table);
    if (it == positions.constEnd())
        throw std::invalid_argument("Unknown sync table: " + table.toStdString());
    return *it;
}

MergeSides::MergeSides(const BaseLocalDiffRepresentation& base, const Json& localTables, const Json& remoteTables)
    : m_base(base), m_localTables(localTables), m_remoteTables(remoteTables)
{
    const auto& names = syncTableNames();
    m_localIndex.reserve(names.size());
    m_remoteIndex.reserve(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        m_localRows[i] = sidesTableRows(localTables, names[i]);
        m_remoteRows[i] = sidesTableRows(remoteTables, names[i]);
        // Tables without rows are indexed too, so the vectors stay aligned with the slots.
        m_localIndex.push_back(indexTableRows(names[i], m_localRows[i]));
        m_remoteIndex.push_back(indexTableRows(names[i], m_remoteRows[i]));
        const BaseLocalTableDiff* diff = base.table(names[i]);
        // A table the base diff lacks points to this object's own empty diff, so diff() never
        // dereferences null.
        m_diffs[i] = diff ? diff : &m_emptyDiff;
    }
}

const Json* MergeSides::localRows(const QString& table) const { return m_localRows[tablePosition(table)]; }
const Json* MergeSides::remoteRows(const QString& table) const { return m_remoteRows[tablePosition(table)]; }
const SyncRowIndex& MergeSides::localIndex(const QString& table) const { return m_localIndex[tablePosition(table)]; }
const SyncRowIndex& MergeSides::remoteIndex(const QString& table) const { return m_remoteIndex[tablePosition(table)]; }
const BaseLocalTableDiff& MergeSides::diff(const QString& table) const { return *m_diffs[tablePosition(table)]; }

const Json* MergeSides::baseRow(const QString& table, const SyncRowKey& key) const
{
    return diff(table).lookupBaseRow(key, localIndex(table));
}

} // namespace zm::sync
