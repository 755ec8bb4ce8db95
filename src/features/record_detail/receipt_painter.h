// Painting a receipt ticket with QPainter: serrated paper, dashed dividers,
// heading, the large amount, the labelled lines, remark, flag chips and the
// brand stamp. The same painting serves the dialog's ticket and the PNG.
#pragma once

#include "domain/ledger/receipt_rules.h"

#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QSizeF>

namespace zm::record_detail {

// The paper colour (#FAF8F2), ink (#222222), grey ink (#66635B) and the
// dashed line colour (#C5C0B3).
struct ReceiptInk {
    static QColor paper() { return QColor(0xFA, 0xF8, 0xF2); }
    static QColor ink() { return QColor(0x22, 0x22, 0x22); }
    static QColor grey() { return QColor(0x66, 0x63, 0x5B); }
    static QColor dash() { return QColor(0xC5, 0xC0, 0xB3); }
};

// The logical height of the ticket laid out at `width`.
qreal receiptTicketHeight(const ledger::ReceiptViewModel& model, qreal width, const QFont& baseFont);

// Paints the ticket into the box (logical units; the painter's transform
// carries any pixel ratio).
void paintReceiptTicket(QPainter& painter, const ledger::ReceiptViewModel& model, const QRectF& box,
                        const QFont& baseFont);

// The ticket at `logicalWidth` rendered at `pixelRatio` (the image is that
// many times the ticket's logical size), on a transparent background.
QImage renderReceiptImage(const ledger::ReceiptViewModel& model, qreal logicalWidth, const QFont& baseFont,
                          qreal pixelRatio = 2.0);

// PNG bytes of the image; fails with storageUnavailable "生成小票 PNG 图片失败"
// when encoding gives nothing.
QByteArray encodeReceiptPng(const QImage& image);

} // namespace zm::record_detail
