// The records the batch edit list shows (QML `BatchRowsModel`), owned by
// BatchEditNotifier and updated in place, so a write or a new search keeps
// the list's scroll position and the cards of unchanged rows.
#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

namespace zm::batch {

// One listed record: its id, the description's title and subtitle, and the
// signed amount text.
class BatchRecordRow {
    Q_GADGET
    QML_VALUE_TYPE(batchRecordRow)
    Q_PROPERTY(QString recordId MEMBER recordId CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString subtitle MEMBER subtitle CONSTANT)
    Q_PROPERTY(QString amountText MEMBER amountText CONSTANT)

public:
    QString recordId;
    QString title;
    QString subtitle;
    QString amountText;

    friend bool operator==(const BatchRecordRow&, const BatchRecordRow&) = default;
};

class BatchRowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by BatchEditNotifier")

public:
    // `record` is the row's BatchRecordRow, `recordId` its id.
    enum Role { RecordRole = Qt::UserRole + 1, RecordIdRole };

    explicit BatchRowsModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Replaces the rows. Rows equal to the old ones at the same position
    // stay, changed ones report a change, and only the tail is inserted or
    // removed. Returns whether anything changed.
    bool setRows(const QList<BatchRecordRow>& rows);
    const QList<BatchRecordRow>& rows() const { return m_rows; }

private:
    QList<BatchRecordRow> m_rows;
};

} // namespace zm::batch
