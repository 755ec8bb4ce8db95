/*
 * Holds one QVariant per row and takes in a new list by comparing it with the old one position by
 * position, so a view hears only about changed rows and a grown or cut tail. Rows are matched by
 * index, not by identity.
 */
#include "features/stats/stats_rows_model.h"

#include <algorithm>

namespace zm::stats {

int StatsRowsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant StatsRowsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= count() || role != RowRole)
        return {};
    return m_rows[size_t(index.row())];
}

QHash<int, QByteArray> StatsRowsModel::roleNames() const { return {{RowRole, "row"}}; }

bool StatsRowsModel::update(std::vector<QVariant> rows)
{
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
    // One signal spans the first to the last changed row: changes at 2 and 5 also report 3 and 4.
    if (changedFrom >= 0)
        emit dataChanged(index(changedFrom), index(changedTo), {RowRole});
    if (rows.size() > m_rows.size()) {
        // The last index is inclusive: growing from 3 to 5 rows announces 3 to 4.
        beginInsertRows({}, int(m_rows.size()), int(rows.size()) - 1);
        std::move(rows.begin() + qsizetype(m_rows.size()), rows.end(), std::back_inserter(m_rows));
        endInsertRows();
        emit countChanged();
    } else if (rows.size() < m_rows.size()) {
        beginRemoveRows({}, int(rows.size()), int(m_rows.size()) - 1);
        m_rows.resize(rows.size());
        endRemoveRows();
        emit countChanged();
    } else if (changedFrom < 0) {
        return false;
    }
    return true;
}

} // namespace zm::stats
