// A long list as QML reads it: one gadget per row under the role `row`,
// updated in place so that a new result keeps the list's scroll position and
// the delegates of the rows that stay. Rows are matched by their place, or
// by a key of theirs (a record's id, a day) when the list gives one. Areas
// name their own subclass for QML (the statistics' StatsRowsModel, the
// account detail's AccountSectionModel).
#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QSet>
#include <QString>

#include <vector>

namespace zm::fw {

class KeyedRowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { RowRole = Qt::UserRole + 1 };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_rows.size()); }

    // Replaces the rows: a row equal to the one at its place stays, a
    // changed one is announced as changed, the tail is inserted or removed.
    // Answers whether any row changed.
    template <typename Row>
    bool setRows(const QList<Row>& rows)
    {
        std::vector<QVariant> values;
        values.reserve(size_t(rows.size()));
        for (const Row& row : rows)
            values.push_back(QVariant::fromValue(row));
        return update(std::move(values));
    }
    // Replaces the rows matching them by `keyOf(row)` (a QString, unique in
    // the list): a row whose key is gone is removed, a row with a new key is
    // inserted at its place, a kept key whose row
    // changed is announced as changed; a kept key that moved is removed and
    // inserted again. Answers whether any row changed.
    template <typename Row, typename KeyOf>
    bool setRows(const QList<Row>& rows, KeyOf keyOf)
    {
        std::vector<QVariant> values;
        std::vector<QString> keys;
        values.reserve(size_t(rows.size()));
        keys.reserve(size_t(rows.size()));
        for (const Row& row : rows) {
            values.push_back(QVariant::fromValue(row));
            keys.push_back(keyOf(row));
        }
        return updateKeyed(std::move(values), std::move(keys));
    }
    // The row at `index` (tests); an invalid value outside the list.
    template <typename Row>
    Row rowAt(int index) const
    {
        return index >= 0 && index < count() ? m_rows[size_t(index)].value<Row>() : Row{};
    }

signals:
    void countChanged();

private:
    bool update(std::vector<QVariant> rows);
    bool updateKeyed(std::vector<QVariant> rows, std::vector<QString> keys);

    std::vector<QVariant> m_rows;
    std::vector<QString> m_keys; // each row's key; empty strings when matched by place
};

} // namespace zm::fw
