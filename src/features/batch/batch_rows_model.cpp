/*
 * Serves the batch rows to QML and takes over a new list as in-place changes plus one insertion or
 * removal at the end, so a view keeps the rows that stay.
 */
#include "features/batch/batch_rows_model.h"

#include <algorithm>

namespace zm::batch {

int BatchRowsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant BatchRowsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const BatchRecordRow& row = m_rows.at(index.row());
    switch (role) {
    case RecordRole: return QVariant::fromValue(row);
    case RecordIdRole: return row.recordId;
    default: return {};
    }
}

QHash<int, QByteArray> BatchRowsModel::roleNames() const
{
    return {{RecordRole, "record"}, {RecordIdRole, "recordId"}};
}

bool BatchRowsModel::setRows(const QList<BatchRecordRow>& rows)
{
    // Rows are matched by position, not by id. Old A B C D against new X B Y reports rows 0 to 2
    // as changed, B included, because one range spans the first to the last difference, and then
    // removes row 3.
    const int common = int(std::min(m_rows.size(), rows.size()));
    int changedFrom = -1;
    int changedTo = -1;
    for (int i = 0; i < common; ++i) {
        if (m_rows.at(i) == rows.at(i))
            continue;
        m_rows[i] = rows.at(i);
        if (changedFrom < 0)
            changedFrom = i;
        changedTo = i;
    }
    if (changedFrom >= 0)
        emit dataChanged(index(changedFrom), index(changedTo));
    const bool resized = rows.size() != m_rows.size();
    if (rows.size() > m_rows.size()) {
        beginInsertRows({}, int(m_rows.size()), int(rows.size()) - 1);
        m_rows.append(rows.mid(m_rows.size()));
        endInsertRows();
    } else if (rows.size() < m_rows.size()) {
        beginRemoveRows({}, int(rows.size()), int(m_rows.size()) - 1);
        m_rows.erase(m_rows.begin() + rows.size(), m_rows.end());
        endRemoveRows();
    }
    return changedFrom >= 0 || resized;
}

} // namespace zm::batch
