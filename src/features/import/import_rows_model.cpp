/*
 * A flat list model whose columns are exposed as roles, numbered upwards from Qt::UserRole + 1 in
 * the order of m_roles. setRows() either resets the whole list or updates single rows in place,
 * depending on whether the keys match position by position.
 */
#include "features/import/import_rows_model.h"

namespace zm::imports {

ImportRowsModel::ImportRowsModel(QList<QByteArray> roles, QObject* parent)
    : QAbstractListModel(parent), m_roles(std::move(roles))
{}

int ImportRowsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant ImportRowsModel::data(const QModelIndex& index, int role) const
{
    // The reverse of the numbering in roleNames(): Qt::UserRole + 1 is column 0, Qt::UserRole + 3
    // is column 2. Built-in roles such as Qt::DisplayRole come out negative and yield an invalid
    // value.
    const int column = role - Qt::UserRole - 1;
    if (!index.isValid() || index.row() >= m_rows.size() || column < 0 || column >= m_roles.size())
        return {};
    const Row& row = m_rows.at(index.row());
    return column < row.values.size() ? row.values.at(column) : QVariant();
}

QHash<int, QByteArray> ImportRowsModel::roleNames() const
{
    QHash<int, QByteArray> out;
    for (int i = 0; i < m_roles.size(); ++i)
        out.insert(Qt::UserRole + 1 + i, m_roles.at(i));
    return out;
}

void ImportRowsModel::setRows(QList<Row> rows)
{
    // Keys A, B against A, B update in place; B, A or A, B, C reset the model.
    bool sameKeys = rows.size() == m_rows.size();
    for (qsizetype i = 0; sameKeys && i < rows.size(); ++i)
        sameKeys = rows.at(i).key == m_rows.at(i).key;
    if (!sameKeys) {
        const int before = count();
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        // A reset with the same number of rows, such as a reorder, leaves count unannounced.
        if (before != count())
            emit countChanged();
        return;
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows.at(i) == m_rows.at(i))
            continue;
        // Stored before the signal, since views read the new values through data() in response to
        // it.
        m_rows[i] = std::move(rows[i]);
        emit dataChanged(index(int(i)), index(int(i)));
    }
}

QVariant ImportRowsModel::valueOf(const QString& key, const QByteArray& name) const
{
    const qsizetype column = m_roles.indexOf(name);
    for (const Row& row : m_rows) {
        if (row.key == key && column >= 0 && column < row.values.size())
            return row.values.at(column);
    }
    return {};
}

} // namespace zm::imports
