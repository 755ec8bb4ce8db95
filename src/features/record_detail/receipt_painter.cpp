/*
 * Lays out a receipt and delivers it as a height, as painting on a given painter, or as an image
 * and its PNG bytes. TicketLayout walks the sections from top to bottom and moves one y position;
 * with a null painter the same walk just measures, which keeps measured height and painted result
 * in step. renderReceiptImage measures first, sizes the image from that, then paints into it. A
 * section must therefore advance y by the same amount with or without a painter.
 */
#include "features/record_detail/receipt_painter.h"

#include "core/failure.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPainterPath>
#include <QTextOption>

#include <cmath>

namespace zm::record_detail {

namespace {

constexpr qreal kTooth = 6; // depth of the serrated edge
constexpr qreal kToothStep = 12; // distance between teeth
constexpr qreal kPad = 22; // inner padding left and right
constexpr qreal kTop = 26; // from the paper's top to the heading
constexpr qreal kMinLabelColumn = 76;
constexpr qreal kGap = 14; // space around dividers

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
    {}
};

// The height `text` takes when wrapped at `width`; 100000 is a bound tall enough not to limit the
// block. The wrap flag has to match the one used for drawing, or the reserved height and the
// painted lines would differ.
qreal textHeight(const QFont& font, const QString& text, qreal width)
{
    QFontMetricsF fm(font);
    return fm.boundingRect(QRectF(0, 0, width, 100000), Qt::TextWordWrap, text).height();
}

// One walk down the ticket: each section advances `y` past what it drew.
// Draws only when a painter is given, so the same walk measures the height.
class TicketLayout {
public:
    // Keeps a reference to the model, which must outlive the walk. A box 320 wide leaves m_width =
    // 320 - 2 * 22 = 276.
    TicketLayout(QPainter* p, const ledger::ReceiptViewModel& m, const QRectF& box, const QFont& base)
        : m_p(p), m_m(m), m_box(box), m_f(base), m_left(box.left() + kPad), m_width(box.width() - 2 * kPad),
          m_y(box.top() + kTop)
    {}

    // Walks every section; returns the ticket's total height.
    qreal run()
    {
        heading();
        divider();
        amount();
        divider();
        labelledLines();
        // This and flagChips return before moving y when they have nothing to show, so a ticket
        // without remark and flags goes from the lines straight to the closing divider.
        remark();
        flagChips();
        divider();
        brand();
        return m_y - m_box.top();
    }

private:
    void text(const QFont& font, const QColor& color, const QRectF& r, int flags, const QString& s)
    {
        if (!m_p)
            return;
        m_p->setFont(font);
        m_p->setPen(color);
        m_p->drawText(r, flags, s);
    }

    void divider()
    {
        m_y += kGap;
        if (m_p) {
            QPen pen(ReceiptInk::dash(), 1);
            pen.setCapStyle(Qt::FlatCap);
            m_p->setPen(pen);
            // Dashes are 5 long with gaps of 4, and the last is clipped to the width: at 273 it
            // starts at 270 and ends at 273 instead of 275. The 0.5 offset centres the one-unit
            // pen on its row.
            for (qreal x = 0; x < m_width; x += 9)
                m_p->drawLine(QPointF(m_left + x, m_y + 0.5), QPointF(m_left + std::min(x + 5, m_width), m_y + 0.5));
        }
        m_y += 1 + kGap;
    }

    // Title at the left, serial at the right, time below.
    void heading()
    {
        const qreal titleH = QFontMetricsF(m_f.title).height();
        text(m_f.title, ReceiptInk::ink(), QRectF(m_left, m_y, m_width * 0.6, titleH), Qt::AlignLeft | Qt::AlignVCenter,
             m_m.title);
        // The serial's box covers the right 60 % and the title's the left 60 %, so either may
        // reach past the middle when the other is short. Sharing titleH keeps both centred on one
        // line.
        text(m_f.serial, ReceiptInk::grey(), QRectF(m_left + m_width * 0.4, m_y, m_width * 0.6, titleH),
             Qt::AlignRight | Qt::AlignVCenter, m_m.serialText);
        m_y += titleH + 4;
        const qreal timeH = QFontMetricsF(m_f.time).height();
        text(m_f.time, ReceiptInk::grey(), QRectF(m_left, m_y, m_width, timeH), Qt::AlignLeft | Qt::AlignVCenter,
             m_m.timeText);
        m_y += timeH;
    }

    // The amount, centred under its currency code.
    void amount()
    {
        const qreal codeH = QFontMetricsF(m_f.code).height();
        text(m_f.code, ReceiptInk::grey(), QRectF(m_left, m_y, m_width, codeH), Qt::AlignHCenter | Qt::AlignVCenter,
             m_m.currencyCode);
        m_y += codeH + 2;
        const qreal amountH = QFontMetricsF(m_f.amount).height();
        text(m_f.amount, ReceiptInk::ink(), QRectF(m_left, m_y, m_width, amountH), Qt::AlignHCenter | Qt::AlignVCenter,
             m_m.amountText);
        m_y += amountH;
    }

    // Label column at the left, values right-aligned and wrapped, the label
    // kept at the top. The label column fits the widest label (at least 76,
    // at most 40 % of the ticket), so a long label such as "超退/超报结余" is
    // not cut.
    void labelledLines()
    {
        qreal labelColumn = kMinLabelColumn;
        const QFontMetricsF labelMetrics(m_f.label);
        for (const auto& line : m_m.lines)
            labelColumn = std::max(labelColumn, std::ceil(labelMetrics.horizontalAdvance(line.label)) + 10);
        // At a width of 276 the cap is 110.4: a label measuring 58.2 needs 59 + 10 = 69 and gets
        // the minimum of 76, while one measuring 120 needs 130 and is held to 110.4. The cap comes
        // last, so below a width of 190 it wins over the minimum.
        labelColumn = std::min(labelColumn, m_width * 0.4);
        const qreal valueWidth = m_width - labelColumn;
        for (size_t i = 0; i < m_m.lines.size(); ++i) {
            const auto& line = m_m.lines[i];
            // Taking the label's height as the lower bound keeps a full row even when the value is
            // empty.
            const qreal h = std::max(textHeight(m_f.value, line.value, valueWidth), labelMetrics.height());
            text(m_f.label, ReceiptInk::grey(), QRectF(m_left, m_y, labelColumn, h), Qt::AlignLeft | Qt::AlignTop,
                 line.label);
            text(m_f.value, ReceiptInk::ink(), QRectF(m_left + labelColumn, m_y, valueWidth, h),
                 Qt::AlignRight | Qt::AlignTop | Qt::TextWordWrap, line.value);
            // The 9 units go between rows, not after the last one, because the section that
            // follows brings its own spacing.
            m_y += h + (i + 1 < m_m.lines.size() ? 9 : 0);
        }
    }

    // The remark under its caption, after a divider; nothing without one.
    void remark()
    {
        if (m_m.remarkText.isEmpty())
            return;
        divider();
        const qreal captionH = QFontMetricsF(m_f.caption).height();
        text(m_f.caption, ReceiptInk::grey(), QRectF(m_left, m_y, m_width, captionH), Qt::AlignLeft,
             QStringLiteral("备注"));
        m_y += captionH + 4;
        const qreal h = textHeight(m_f.value, m_m.remarkText, m_width);
        text(m_f.value, ReceiptInk::ink(), QRectF(m_left, m_y, m_width, h), Qt::AlignLeft | Qt::TextWordWrap,
             m_m.remarkText);
        m_y += h;
    }

    // The flags as outlined chips, wrapped onto new rows.
    void flagChips()
    {
        if (m_m.flags.isEmpty())
            return;
        m_y += 12;
        const QFontMetricsF fm(m_f.chip);
        const qreal chipH = fm.height() + 8;
        qreal x = m_left;
        for (const auto& flag : m_m.flags) {
            const qreal w = fm.horizontalAdvance(flag) + 16;
            // The test on `x > m_left` leaves a chip wider than the ticket on the row it starts;
            // without it, such a first chip would move down and leave an empty row above.
            if (x > m_left && x + w > m_left + m_width) {
                x = m_left;
                m_y += chipH + 6;
            }
            if (m_p) {
                m_p->setPen(QPen(ReceiptInk::grey(), 0.8));
                m_p->setBrush(Qt::NoBrush);
                m_p->drawRoundedRect(QRectF(x + 0.4, m_y + 0.4, w - 0.8, chipH - 0.8), 6, 6);
            }
            text(m_f.chip, ReceiptInk::grey(), QRectF(x, m_y, w, chipH), Qt::AlignCenter, flag);
            x += w + 6;
        }
        // The loop adds height on a wrap alone, so the last row is accounted for here.
        m_y += chipH;
    }

    void brand()
    {
        const qreal brandH = QFontMetricsF(m_f.brand).height();
        text(m_f.brand, ReceiptInk::grey(), QRectF(m_left, m_y, m_width, brandH), Qt::AlignHCenter | Qt::AlignVCenter,
             m_m.brandText);
        m_y += brandH + kTop;
    }

    QPainter* m_p;
    const ledger::ReceiptViewModel& m_m;
    const QRectF m_box;
    const Fonts m_f;
    const qreal m_left;
    const qreal m_width;
    qreal m_y;
};

// Walks the layout once; paints when a painter is given, and returns the
// total height either way.
qreal layoutTicket(QPainter* p, const ledger::ReceiptViewModel& m, const QRectF& box, const QFont& base)
{
    return TicketLayout(p, m, box, base).run();
}

// The paper's outline, from the upper left along the top teeth, down the right side and back along
// the bottom teeth. Clamping ends the last tooth at the edge when the width is no multiple of 12:
// at w = 20 the top runs (0,6), (6,0), (12,6), (18,0), (20,6).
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

qreal receiptTicketHeight(const ledger::ReceiptViewModel& model, qreal width, const QFont& baseFont)
{
    // A box of zero height is enough, since the walk reads the box's top, left and width but not
    // its height.
    return layoutTicket(nullptr, model, QRectF(0, 0, width, 0), baseFont);
}

void paintReceiptTicket(QPainter& painter, const ledger::ReceiptViewModel& model, const QRectF& box,
                        const QFont& baseFont)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.translate(box.topLeft());
    const QPainterPath paper = serratedPaper(box.width(), box.height());
    // A soft shadow under the paper, then the paper itself.
    for (int i = 3; i >= 1; --i) {
        // Copies lie 3.6, 2.4 and 1.2 units down. Their alpha adds up where they overlap, so the
        // shadow is densest next to the paper and fades below it.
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
    // The painter is already translated to the box's corner, so the layout starts at 0, 0; passing
    // `box` itself would apply the offset twice.
    layoutTicket(&painter, model, QRectF(0, 0, box.width(), box.height()), baseFont);
    painter.restore();
}

QImage renderReceiptImage(const ledger::ReceiptViewModel& model, qreal logicalWidth, const QFont& baseFont,
                          qreal pixelRatio)
{
    // The lowest shadow copy reaches 3 * 1.2 = 3.6 units below the paper, which the extra 4 hold;
    // the paper itself is painted at `height - 4`.
    const qreal height = receiptTicketHeight(model, logicalWidth, baseFont) + 4; // room for the shadow
    // Rounding up keeps a partly covered last pixel: 320.3 at a ratio of 2 gives 641, not 640.
    QImage image(QSize(qCeil(logicalWidth * pixelRatio), qCeil(height * pixelRatio)),
                 QImage::Format_ARGB32_Premultiplied);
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

} // namespace zm::record_detail
