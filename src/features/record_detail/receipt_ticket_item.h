// The receipt ticket as a Qt Quick item: paints the notifier's ticket with
// the same painter as the PNG, at the item's width; its implicit height is
// the ticket's laid-out height.
#pragma once

#include "features/record_detail/record_receipt_notifier.h"

#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace zm::record_detail {

class ReceiptTicketItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(zm::record_detail::RecordReceiptNotifier* receipt READ receipt WRITE setReceipt NOTIFY receiptChanged)

public:
    explicit ReceiptTicketItem(QQuickItem* parent = nullptr);

    RecordReceiptNotifier* receipt() const { return m_receipt; }
    void setReceipt(RecordReceiptNotifier* receipt);
    void paint(QPainter* painter) override;

signals:
    void receiptChanged();

private:
    void relayout();
    QPointer<RecordReceiptNotifier> m_receipt;
    QMetaObject::Connection m_connection;
};

} // namespace zm::record_detail
