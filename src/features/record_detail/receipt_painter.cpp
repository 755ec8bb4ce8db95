#include "features/record_detail/receipt_painter.h"

#include "core/failure.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPainterPath>
#include <QTextOption>

#include <cmath>

namespace zm {

namespace {

constexpr qreal kTooth = 6;       // depth of the serrated edge
constexpr qreal kToothStep = 12;  // distance between teeth
constexpr qreal kPad = 22;        // inner padding left and right
constexpr qreal kTop = 26;        // from the paper's top to the heading
constexpr qreal kMinLabelColumn = 76;
constexpr qreal kGap = 14;        // space around dividers

QFont sized(const QFont& base, qreal px, int weight = QFont::Normal, qreal spacing = 0)
{
    QFont f = base;
    f.setPixelSize(int(px));
    f.setWeight(QFont::Weight(weight));
    if (spacing != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return f;
}

struct Fonts {
    QFont title, serial, time, code, amount, label, value, caption, chip, brand;
    explicit Fonts(const QFont& b)
        : title(sized(b, 17, QFont::Bold)), serial(sized(b, 11, QFont::Normal, 0.8)), time(sized(b, 12)),
          code(sized(b, 12, QFont::Normal, 2)), amount(sized(b, 34, QFont::ExtraBold)), label(sized(b, 13)),
          value(sized(b, 13)), caption(sized(b, 11)), chip(sized(b, 11)), brand(sized(b, 11, QFont::Normal, 3))
    {
    }
};

qreal textHeight(const QFont& font, const QString& text, qreal width)
{
    QFontMetricsF fm(font);
    return fm.boundingRect(QRectF(0, 0, width, 100000), Qt::TextWordWrap, text).height();
}

// Walks the layout once; paints when a painter is given, and returns the
// total height either way.
qreal layoutTicket(QPainter* p, const ReceiptViewModel& m, const QRectF& box, const QFont& base)
{
    const Fonts f(base);
    const qreal left = box.left() + kPad;
    const qreal width = box.width() - 2 * kPad;
    qreal y = box.top() + kTop;

    auto text = [&](const QFont& font, const QColor& color, const QRectF& r, int flags, const QString& s) {
        if (!p)
            return;
        p->setFont(font);
        p->setPen(color);
        p->drawText(r, flags, s);
    };
    auto divider = [&]() {
        y += kGap;
        if (p) {
            QPen pen(ReceiptInk::dash(), 1);
            pen.setCapStyle(Qt::FlatCap);
            p->setPen(pen);
            for (qreal x = 0; x < width; x += 9)
                p->drawLine(QPointF(left + x, y + 0.5), QPointF(left + std::min(x + 5, width), y + 0.5));
        }
        y += 1 + kGap;
    };

    // Heading: title at the left, serial at the right, time below.
    const QFontMetricsF titleMetrics(f.title);
    const qreal titleH = titleMetrics.height();
    text(f.title, ReceiptInk::ink(), QRectF(left, y, width * 0.6, titleH), Qt::AlignLeft | Qt::AlignVCenter, m.title);
    text(f.serial, ReceiptInk::grey(), QRectF(left + width * 0.4, y, width * 0.6, titleH),
        Qt::AlignRight | Qt::AlignVCenter, m.serialText);
    y += titleH + 4;
    const qreal timeH = QFontMetricsF(f.time).height();
    text(f.time, ReceiptInk::grey(), QRectF(left, y, width, timeH), Qt::AlignLeft | Qt::AlignVCenter, m.timeText);
    y += timeH;
    divider();

    // The amount, centred under its currency code.
    const qreal codeH = QFontMetricsF(f.code).height();
    text(f.code, ReceiptInk::grey(), QRectF(left, y, width, codeH), Qt::AlignHCenter | Qt::AlignVCenter, m.currencyCode);
    y += codeH + 2;
    const qreal amountH = QFontMetricsF(f.amount).height();
    text(f.amount, ReceiptInk::ink(), QRectF(left, y, width, amountH), Qt::AlignHCenter | Qt::AlignVCenter, m.amountText);
    y += amountH;
    divider();

    // Labelled lines: label column at the left, values right-aligned and
    // wrapped, the label kept at the top.
    // The label column fits the widest label (at least 76, at most 40 % of
    // the ticket), so a long label such as "超退/超报结余" is not cut.
    qreal labelColumn = kMinLabelColumn;
    const QFontMetricsF labelMetrics(f.label);
    for (const auto& line : m.lines)
        labelColumn = std::max(labelColumn, std::ceil(labelMetrics.horizontalAdvance(line.label)) + 10);
    labelColumn = std::min(labelColumn, width * 0.4);
    const qreal valueWidth = width - labelColumn;
    for (size_t i = 0; i < m.lines.size(); ++i) {
        const auto& line = m.lines[i];
        const qreal h = std::max(textHeight(f.value, line.value, valueWidth), QFontMetricsF(f.label).height());
        text(f.label, ReceiptInk::grey(), QRectF(left, y, labelColumn, h), Qt::AlignLeft | Qt::AlignTop, line.label);
        text(f.value, ReceiptInk::ink(), QRectF(left + labelColumn, y, valueWidth, h),
            Qt::AlignRight | Qt::AlignTop | Qt::TextWordWrap, line.value);
        y += h + (i + 1 < m.lines.size() ? 9 : 0);
    }

    if (!m.remarkText.isEmpty()) {
        divider();
        const qreal captionH = QFontMetricsF(f.caption).height();
        text(f.caption, ReceiptInk::grey(), QRectF(left, y, width, captionH), Qt::AlignLeft, QStringLiteral("备注"));
        y += captionH + 4;
        const qreal h = textHeight(f.value, m.remarkText, width);
        text(f.value, ReceiptInk::ink(), QRectF(left, y, width, h), Qt::AlignLeft | Qt::TextWordWrap, m.remarkText);
        y += h;
    }

    if (!m.flags.isEmpty()) {
        y += 12;
        const QFontMetricsF fm(f.chip);
        const qreal chipH = fm.height() + 8;
        qreal x = left;
        for (const auto& flag : m.flags) {
            const qreal w = fm.horizontalAdvance(flag) + 16;
            if (x > left && x + w > left + width) {
                x = left;
                y += chipH + 6;
            }
            if (p) {
                p->setPen(QPen(ReceiptInk::grey(), 0.8));
                p->setBrush(Qt::NoBrush);
                p->drawRoundedRect(QRectF(x + 0.4, y + 0.4, w - 0.8, chipH - 0.8), 6, 6);
            }
            text(f.chip, ReceiptInk::grey(), QRectF(x, y, w, chipH), Qt::AlignCenter, flag);
            x += w + 6;
        }
        y += chipH;
    }

    divider();
    const qreal brandH = QFontMetricsF(f.brand).height();
    text(f.brand, ReceiptInk::grey(), QRectF(left, y, width, brandH), Qt::AlignHCenter | Qt::AlignVCenter, m.brandText);
    y += brandH + kTop;
    return y - box.top();
}

QPainterPath serratedPaper(qreal w, qreal h)
{
    QPainterPath path;
    path.moveTo(0, kTooth);
    for (qreal x = 0; x < w; x += kToothStep) {
        path.lineTo(std::min(x + kTooth, w), 0);
        path.lineTo(std::min(x + kToothStep, w), kTooth);
    }
    path.lineTo(w, h - kTooth);
    for (qreal x = w; x > 0; x -= kToothStep) {
        path.lineTo(std::max(x - kTooth, 0.0), h);
        path.lineTo(std::max(x - kToothStep, 0.0), h - kTooth);
    }
    path.closeSubpath();
    return path;
}

} // namespace

qreal receiptTicketHeight(const ReceiptViewModel& model, qreal width, const QFont& baseFont)
{
    return layoutTicket(nullptr, model, QRectF(0, 0, width, 0), baseFont);
}

void paintReceiptTicket(QPainter& painter, const ReceiptViewModel& model, const QRectF& box, const QFont& baseFont)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.translate(box.topLeft());
    const QPainterPath paper = serratedPaper(box.width(), box.height());
    // A soft shadow under the paper, then the paper itself.
    for (int i = 3; i >= 1; --i) {
        painter.save();
        painter.translate(0, i * 1.2);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 16));
        painter.drawPath(paper);
        painter.restore();
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(ReceiptInk::paper());
    painter.drawPath(paper);
    layoutTicket(&painter, model, QRectF(0, 0, box.width(), box.height()), baseFont);
    painter.restore();
}

QImage renderReceiptImage(const ReceiptViewModel& model, qreal logicalWidth, const QFont& baseFont, qreal pixelRatio)
{
    const qreal height = receiptTicketHeight(model, logicalWidth, baseFont) + 4; // room for the shadow
    QImage image(QSize(qCeil(logicalWidth * pixelRatio), qCeil(height * pixelRatio)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(pixelRatio);
    QPainter painter(&image);
    paintReceiptTicket(painter, model, QRectF(0, 0, logicalWidth, height - 4), baseFont);
    painter.end();
    return image;
}

QByteArray encodeReceiptPng(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (image.isNull() || !image.save(&buffer, "PNG") || bytes.isEmpty())
        throw Failure(FailureCode::storageUnavailable, QStringLiteral("生成小票 PNG 图片失败"));
    return bytes;
}

} // namespace zm
