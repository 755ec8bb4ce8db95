/*
 * Shows a notifier's receipt in a Qt Quick scene and keeps the implicit height matched to it. A
 * different notifier, a changed model or a new width leads to relayout, which measures the ticket
 * again and requests a repaint.
 */
#include "features/record_detail/receipt_ticket_item.h"

#include "features/record_detail/receipt_painter.h"

namespace zm::record_detail {

ReceiptTicketItem::ReceiptTicketItem(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &QQuickItem::widthChanged, this, &ReceiptTicketItem::relayout);
}

void ReceiptTicketItem::setReceipt(RecordReceiptNotifier* receipt)
{
    if (receipt == m_receipt)
        return;
    // The old notifier's signal is dropped first, or it would go on triggering relayout for a
    // receipt no longer shown.
    disconnect(m_connection);
    m_receipt = receipt;
    if (m_receipt)
        m_connection = connect(m_receipt, &RecordReceiptNotifier::modelChanged, this, &ReceiptTicketItem::relayout);
    emit receiptChanged();
    relayout();
}

void ReceiptTicketItem::relayout()
{
    if (m_receipt && m_receipt->receipt() && width() > 0)
        setImplicitHeight(receiptTicketHeight(*m_receipt->receipt(), width(), m_receipt->font()));
    else
        setImplicitHeight(0);
    update();
}

void ReceiptTicketItem::paint(QPainter* painter)
{
    if (!m_receipt || !m_receipt->receipt())
        return;
    paintReceiptTicket(*painter, *m_receipt->receipt(), QRectF(0, 0, width(), implicitHeight()), m_receipt->font());
}

} // namespace zm::record_detail
