/*
 * Serves each row to QML as one QVariant and brings the rows to a new list in place. update()
 * compares by position and updateKeyed() by key; both leave m_rows and m_keys equally long, since
 * an index must mean the same row in each. countChanged is emitted after the row signals.
 */
#include "features/framework/keyed_rows_model.h"

#include <algorithm>

namespace zm::fw {

int KeyedRowsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant KeyedRowsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= count() || role != RowRole)
        return {};
    return m_rows[size_t(index.row())];
}

QHash<int, QByteArray> KeyedRowsModel::roleNames() const { return {{RowRole, "row"}}; }

bool KeyedRowsModel::update(std::vector<QVariant> rows)
{
    // Rows matched by place have no key, so those of an earlier keyed update are blanked rather
    // than left beside other rows.
    m_keys.assign(m_rows.size(), QString());
    const size_t common = std::min(m_rows.size(), rows.size());
    int changedFrom = -1;
    int changedTo = -1;
    for (size_t i = 0; i < common; ++i) {
        if (m_rows[i] == rows[i])
            continue;
        m_rows[i] = std::move(rows[i]);
        if (changedFrom < 0)
            changedFrom = int(i);
        changedTo = int(i);
    }
    // One signal spans the first to the last changed row: changes at 1 and 4 announce 1 to 4,
    // equal rows between them included.
    if (changedFrom >= 0)
        emit dataChanged(index(changedFrom), index(changedTo), {RowRole});
    if (rows.size() > m_rows.size()) {
        beginInsertRows({}, int(m_rows.size()), int(rows.size()) - 1);
        std::move(rows.begin() + qsizetype(m_rows.size()), rows.end(), std::back_inserter(m_rows));
        m_keys.resize(m_rows.size());
        endInsertRows();
        emit countChanged();
    } else if (rows.size() < m_rows.size()) {
        beginRemoveRows({}, int(rows.size()), int(m_rows.size()) - 1);
        m_rows.resize(rows.size());
        m_keys.resize(rows.size());
        endRemoveRows();
        emit countChanged();
    } else if (changedFrom < 0) {
        return false;
    }
    return true;
}

// Walks the new rows keeping the rows before the walk equal to the new
// rows walked: an old row at the walk's place whose key is gone is removed,
// a matching key is kept (and announced when its row changed), anything
// else is inserted; the old rows left behind the walk are removed at the end.
bool KeyedRowsModel::updateKeyed(std::vector<QVariant> rows, std::vector<QString> keys)
{
    m_keys.resize(m_rows.size());
    const size_t countBefore = m_rows.size();
    // Copied before the walk, because the inserts below move strings out of keys.
    const QSet<QString> kept(keys.begin(), keys.end());
    bool moved = false;
    size_t i = 0;
    for (; i < rows.size(); ++i) {
        while (i < m_rows.size() && !kept.contains(m_keys[i])) {
            beginRemoveRows({}, int(i), int(i));
            m_rows.erase(m_rows.begin() + qsizetype(i));
            m_keys.erase(m_keys.begin() + qsizetype(i));
            endRemoveRows();
            moved = true;
        }
        if (i < m_rows.size() && m_keys[i] == keys[i]) {
            if (m_rows[i] != rows[i]) {
                m_rows[i] = std::move(rows[i]);
                emit dataChanged(index(int(i)), index(int(i)), {RowRole});
                moved = true;
            }
            continue;
        }
        // A kept key that is out of place is inserted here too: A, B, C becoming B, C, A grows to
        // B, C, A, B, C, and the tail removal then drops the old B and C.
        beginInsertRows({}, int(i), int(i));
        m_rows.insert(m_rows.begin() + qsizetype(i), std::move(rows[i]));
        m_keys.insert(m_keys.begin() + qsizetype(i), std::move(keys[i]));
        endInsertRows();
        moved = true;
    }
    if (i < m_rows.size()) {
        beginRemoveRows({}, int(i), int(m_rows.size()) - 1);
        m_rows.resize(i);
        m_keys.resize(i);
        endRemoveRows();
        moved = true;
    }
    // Compares the sizes before and after the whole walk, so a pure reorder emits no countChanged.
    if (m_rows.size() != countBefore)
        emit countChanged();
    return moved;
}

} // namespace zm::fw
