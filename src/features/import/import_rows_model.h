// The lists of the import screens as QML reads them: rows of named text and
// number values, each row under a key. Replacing the rows keeps the rows
// whose keys stay in the same order (only their changed values are
// announced), so a list keeps its delegates and scroll position while a
// batch's count or a record's name changes.
#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace zm::imports {

class ImportRowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by an import view model")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    struct Row {
        QString key;
        QList<QVariant> values; // one per role, in the order of the role names
        bool operator==(const Row&) const = default;
    };

    // `roles`: the role names, in the order of each row's values.
    explicit ImportRowsModel(QList<QByteArray> roles, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_rows.size()); }

    void setRows(QList<Row> rows);
    const QList<Row>& rows() const { return m_rows; }
    // The value of role `name` in the row under `key`; invalid when there is
    // no such row or role (tests, actions).
    QVariant valueOf(const QString& key, const QByteArray& name) const;

signals:
    void countChanged();

private:
    QList<QByteArray> m_roles;
    QList<Row> m_rows;
};

} // namespace zm::imports
