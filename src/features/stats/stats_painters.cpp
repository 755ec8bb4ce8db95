/*
 * Paints two trend line charts and a donut ring with text in its hole, and holds the geometry
 * behind them. A chart's paint scales its buckets' display values to the highest one, turns them
 * into points, and then draws either the series or the selection, as `m_series` says. The bucketAt
 * functions run the same x formula backwards, so a change to the margins or the spacing must reach
 * both directions. The donut's text is sized by two free functions that repeat the ring's
 * measurements. HubTrendPainter and CategoryDonutPainter also record what they last drew in
 * `m_drawn`.
 */
#include "features/stats/stats_painters.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace zm::stats {

namespace {

const QColor kAmberLight(0xFF, 0x8F, 0x00); // amber 800
const QColor kAmberDark(0xFF, 0xCA, 0x28); // amber 400

// The colour comes in by value, so the caller's copy is unchanged. The alpha replaces the colour's
// own alpha rather than multiplying it.
QColor withAlpha(QColor c, double alpha)
{
    c.setAlphaF(float(alpha));
    return c;
}

} // namespace

// Spreads `count` points over the plot with the first and last on its edges: 5 points on a 200 px
// plot stand 50 px apart, so index 2 is at left + 100. A lone point goes to the middle, which also
// avoids dividing by zero.
double TrendGeometry::xOf(int index, int count, double width)
{
    const double plot = width - left - right;
    if (count < 2)
        return left + plot / 2;
    return left + plot / (count - 1) * index;
}

// Inverse of xOf: the nearest bucket to `x`, or -1 without buckets or room. With 5 buckets on a
// 200 px plot, 120 px into it gives 2.4 and so bucket 2, while 125 px gives 2.5 and rounds up to
// 3. An `x` in the side margins counts as the first or last bucket.
int TrendGeometry::bucketAt(double x, double width, int count)
{
    if (count <= 0)
        return -1;
    const double w = width > 0 ? width : 300;
    const double plot = w - left - right;
    if (plot <= 0)
        return -1;
    // Must come before the division below, whose step would be plot / 0 for one bucket.
    if (count == 1)
        return 0;
    const double local = std::clamp(x - left, 0.0, plot);
    const int index = int(std::lround(local / (plot / (count - 1))));
    return std::clamp(index, 0, count - 1);
}

TrendChartPainter::TrendChartPainter(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    // update() only schedules a repaint, so several changes in a row can end in one paint.
    connect(this, &TrendChartPainter::lookChanged, this, [this] { update(); });
}

void TrendChartPainter::paint(QPainter* p)
{
    // Counts each call, including those that return early below without drawing.
    ++m_paints;
    const double w = width();
    const double baseline = height() - TrendGeometry::bottom;
    if (w - TrendGeometry::left - TrendGeometry::right <= 0 || baseline - TrendGeometry::top <= 0
        || m_buckets.isEmpty())
        return;
    // Starting from 0 means negative values never set the scale; the clamp below puts them on the
    // baseline. Values 50 and 200 give ratios 0.25 and 1, the latter touching the top margin.
    double scale = 0;
    for (const StatsTrendBucket& b : m_buckets)
        scale = std::max(scale, b.display);
    // With all values at zero the division below would be 0 / 0; any positive scale keeps the
    // points on the baseline.
    if (scale == 0)
        scale = 100;
    std::vector<QPointF> points;
    const int n = int(m_buckets.size());
    for (int j = 0; j < n; ++j) {
        const double ratio = std::clamp(m_buckets[j].display / scale, 0.0, 1.0);
        points.emplace_back(TrendGeometry::xOf(j, n, w), baseline - ratio * (baseline - TrendGeometry::top));
    }
    p->setRenderHint(QPainter::Antialiasing);
    // One item draws one layer only. Both layers compute the same points from the same buckets and
    // size, so a marker lines up with a line drawn by another item of equal size.
    if (m_series)
        paintSeries(p, points, baseline);
    else
        paintSelection(p, points, baseline);
}

void TrendChartPainter::paintSeries(QPainter* p, const std::vector<QPointF>& points, double baseline)
{
    p->setPen(QPen(withAlpha(m_divider, 0.4), 1));
    p->drawLine(QPointF(TrendGeometry::left, baseline), QPointF(width() - TrendGeometry::right, baseline));

    // The area starts on the baseline under the first point, follows the points and drops back
    // under the last. With a single point both paths enclose nothing visible, and only its dot
    // shows.
    QPainterPath area(QPointF(points.front().x(), baseline));
    QPainterPath line(points.front());
    for (size_t i = 0; i < points.size(); ++i) {
        area.lineTo(points[i]);
        if (i > 0)
            line.lineTo(points[i]);
    }
    area.lineTo(points.back().x(), baseline);
    area.closeSubpath();
    // The gradient spans the item's height, not the line's, so a low point has a fainter fill
    // beneath it than a high one.
    QLinearGradient fill(0, 0, 0, height());
    fill.setColorAt(0, withAlpha(m_line, 0.3));
    fill.setColorAt(1, withAlpha(m_line, 0));
    p->fillPath(area, fill);
    QPen pen(m_line, 2.5);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p->strokePath(line, pen);

    const QColor amber = m_dark ? kAmberDark : kAmberLight;
    // Dots are left out from 16 points on, but capped buckets keep their amber dot and outer ring
    // at any count.
    const bool dots = points.size() < 16;
    for (size_t i = 0; i < points.size(); ++i) {
        if (m_buckets[qsizetype(i)].capped) {
            p->setPen(Qt::NoPen);
            p->setBrush(amber);
            p->drawEllipse(points[i], 5, 5);
            p->setBrush(Qt::NoBrush);
            p->setPen(QPen(amber, 2));
            p->drawEllipse(points[i], 7, 7);
        } else if (dots) {
            p->setPen(Qt::NoPen);
            p->setBrush(m_line);
            p->drawEllipse(points[i], 3.5, 3.5);
        }
    }
}

void TrendChartPainter::paintSelection(QPainter* p, const std::vector<QPointF>& points, double baseline)
{
    // An index of -1, or one past the end of the buckets, draws nothing. Points and buckets have
    // equal length, so this check also covers the bucket lookup below.
    if (m_selected < 0 || m_selected >= int(points.size()))
        return;
    const QPointF pt = points[size_t(m_selected)];
    p->setPen(QPen(withAlpha(m_onSurface, 0.3), 1.5));
    p->drawLine(QPointF(pt.x(), TrendGeometry::top), QPointF(pt.x(), baseline));
    p->setPen(Qt::NoPen);
    p->setBrush(m_surface);
    p->drawEllipse(pt, 6, 6);
    p->setBrush(Qt::NoBrush);
    p->setPen(QPen(m_line, 2.5));
    p->drawEllipse(pt, 6, 6);

    const StatsTrendBucket& bucket = m_buckets[m_selected];
    const QColor amber = m_dark ? kAmberDark : kAmberLight;
    // Both texts are escaped because they go into HTML. The two-argument arg() fills both places
    // in one pass, so a "%2" inside the label is not taken for a placeholder.
    QString html = QStringLiteral("<div align=center style='color:white'>%1<br><b>%2</b>")
                       .arg(bucket.label.toHtmlEscaped(), bucket.amountText.toHtmlEscaped());
    if (bucket.capped)
        html += QStringLiteral("<span style='color:%1;font-size:10px'> (已截顶)</span>").arg(amber.name());
    html += QStringLiteral("</div>");
    QTextDocument doc;
    QFont f = m_font;
    f.setPixelSize(12);
    doc.setDefaultFont(f);
    doc.setDocumentMargin(0);
    doc.setHtml(html);
    // Fixes the width at the text's natural width, so the lines centre against each other and
    // size() gives the box to draw around.
    doc.setTextWidth(doc.idealWidth());
    const QSizeF text = doc.size();
    // The padding is 8 px at each side and 4 px above and below; the translate() further down uses
    // the same halves and must change with it.
    const double boxW = text.width() + 16;
    const double boxH = text.height() + 8;
    // Centred on the point but held 4 px inside the item, with the right limit applied last. In a
    // 300 px item, a 100 px box for a point at 280 moves from 230 to 196.
    double left = std::max(4.0, pt.x() - boxW / 2);
    left = std::min(left, width() - 4 - boxW);
    // The box sits 10 px above the point and flips below when it would come nearer than 4 px to
    // the top edge.
    double top = pt.y() - boxH - 10;
    if (top < 4)
        top = pt.y() + 10;
    p->setPen(Qt::NoPen);
    p->setBrush(QColor(0, 0, 0, 204));
    p->drawRoundedRect(QRectF(left, top, boxW, boxH), 8, 8);
    // drawContents() paints from the origin, so the painter is moved to the text's corner and then
    // put back.
    p->save();
    p->translate(left + 8, top + 4);
    doc.drawContents(p);
    p->restore();
}

CategoryDonutPainter::CategoryDonutPainter(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &CategoryDonutPainter::lookChanged, this, [this] { update(); });
}

void CategoryDonutPainter::paint(QPainter* p)
{
    p->setRenderHint(QPainter::Antialiasing);
    const QPointF centre(width() / 2, height() / 2);
    // The pen is 22 px wide and straddles this radius, so the ring's outer edge ends 1 px inside
    // the item's shorter side.
    const double radius = std::min(width(), height()) / 2 - 12;
    const QRectF ring(centre.x() - radius, centre.y() - radius, radius * 2, radius * 2);
    QPen pen(m_track, 22);
    // A pen's default square cap would extend each arc by half the pen's width, over its
    // neighbours.
    pen.setCapStyle(Qt::FlatCap);
    p->setPen(pen);
    p->drawEllipse(ring);
    m_drawn.clear();
    // Qt angles: sixteenths of a degree, counter-clockwise from three o'clock.
    double start = 90.0;
    // Slices run clockwise from twelve o'clock, hence the negative spans. Slices of 2500 and 5000
    // give starts of 1440 and 0 and spans of -1440 and -2880. Shares are not rescaled, so the
    // track shows through where they total less than 10000.
    for (const StatsDonutSlice& slice : m_slices) {
        const int bp = std::clamp(slice.basisPoints, 0, 10000);
        if (bp == 0)
            continue;
        // Zero slices are skipped before this, so positions in `m_drawn` need not match those in
        // `m_slices`.
        m_drawn.push_back(bp);
        const double sweep = 360.0 * bp / 10000.0;
        pen.setColor(slice.color.isEmpty() ? m_fallback : QColor(slice.color));
        p->setPen(pen);
        // A full share is drawn as a closed ellipse, which has no ends to meet.
        if (bp == 10000)
            p->drawEllipse(ring);
        else
            p->drawArc(ring, int(std::lround(start * 16)), -int(std::lround(sweep * 16)));
        // `start` stays unrounded, so rounding to sixteenths does not add up from slice to slice.
        start -= sweep;
    }
    QFont labelFont = m_font;
    labelFont.setPixelSize(11);
    // Label and value share this width and are stacked as one block centred on the ring.
    const double textWidth = donutHoleTextWidth(width(), height());
    const DonutCentreText fitted = fitDonutCentreValue(m_value, m_font, textWidth);
    QFont valueFont = m_font;
    valueFont.setPixelSize(fitted.pixelSize);
    valueFont.setBold(true);
    const QFontMetricsF lm(labelFont), vm(valueFont);
    const double blockH = lm.height() + vm.height();
    const QRectF labelRect(centre.x() - textWidth / 2, centre.y() - blockH / 2, textWidth, lm.height());
    const QRectF valueRect(centre.x() - textWidth / 2, labelRect.bottom(), textWidth, vm.height());
    p->setFont(labelFont);
    p->setPen(withAlpha(m_text, 0.7));
    p->drawText(labelRect, Qt::AlignCenter, lm.elidedText(m_label, Qt::ElideRight, textWidth));
    p->setFont(valueFont);
    p->setPen(m_text);
    p->drawText(valueRect, Qt::AlignCenter, fitted.text);
}

// A 180 px square has a hole radius of 67 and a chord of about 131.8, leaving about 123.8 px for
// text. In very small items the root's argument is held at 0 and the result at 20. The 12 and 11
// repeat the ring's inset and half pen width from paint.
double donutHoleTextWidth(double width, double height)
{
    // Radius of the ring's centre line less half the ring: the hole's radius.
    const double hole = std::min(width, height) / 2 - 12 - 11;
    // The two text lines sit about 12 px off the centre: the chord there,
    // less 4 px on each side.
    const double chord = 2 * std::sqrt(std::max(0.0, hole * hole - 12.0 * 12.0));
    return std::max(20.0, chord - 8);
}

// Takes the largest size from 13 down to 9 px at which the whole value fits, and elides only when
// 9 px is still too wide. It measures in bold because paint draws the value in bold; the two must
// agree.
DonutCentreText fitDonutCentreValue(const QString& value, const QFont& base, double holeWidth)
{
    QFont font = base;
    font.setBold(true);
    for (int size = 13; size >= 9; --size) {
        font.setPixelSize(size);
        if (QFontMetricsF(font).horizontalAdvance(value) <= holeWidth)
            return DonutCentreText{size, value};
    }
    font.setPixelSize(9);
    return DonutCentreText{9, QFontMetricsF(font).elidedText(value, Qt::ElideRight, holeWidth)};
}

// ---- the hub's trend --------------------------------------------------------

std::vector<QPointF> HubTrendGeometry::points(const std::vector<double>& values, double w, double h)
{
    // Values 0, 50 and 200 on a plot 200 px wide and 100 px high land 0, 100 and 200 px from the
    // left margin, and 0, 25 and 100 px above the baseline. No values or no room gives an empty
    // list, which paint takes as nothing to draw.
    const double plot = w - left - right;
    const double baseline = h - bottom;
    const double height = baseline - top;
    if (plot <= 0 || height <= 0 || values.empty())
        return {};
    double scale = 0;
    for (double v : values)
        scale = std::max(scale, v);
    if (scale == 0)
        scale = 100;
    const size_t n = values.size();
    std::vector<QPointF> out;
    out.reserve(n);
    for (size_t j = 0; j < n; ++j) {
        const double x = n == 1 ? left + plot / 2 : left + double(j) * plot / double(n - 1);
        out.emplace_back(x, baseline - std::clamp(values[j] / scale, 0.0, 1.0) * height);
    }
    return out;
}

// First, middle and last bucket without repeats: 5 buckets give 0, 2, 4; 2 give 0, 1; 1 gives 0;
// none gives an empty list. The indexes never decrease, so comparing with the last one kept is
// enough.
std::vector<int> HubTrendGeometry::labelIndexes(int count)
{
    std::vector<int> out;
    for (int index : {0, count / 2, count - 1})
        if (count > 0 && (out.empty() || out.back() != index))
            out.push_back(index);
    return out;
}

// Centres the text under `x` but keeps it inside the item: a 40 px text at x 295 of 300 starts at
// 260, not 275. The inner max keeps the upper bound from falling below the lower, which std::clamp
// requires.
double HubTrendGeometry::labelLeft(double x, double textWidth, double w)
{
    return std::clamp(x - textWidth / 2, 0.0, std::max(0.0, w - textWidth));
}

// In a 300 px wide item, a 100 by 40 box for the point (290, 30) shifts left from 240 to 196, and
// flips from y -20 to 40, below the point.
QRectF HubTrendGeometry::tooltipBox(QPointF point, QSizeF size, double w)
{
    double x = std::max(4.0, point.x() - size.width() / 2);
    if (x + size.width() > w - 4)
        x = w - size.width() - 4;
    double y = point.y() - size.height() - 10;
    if (y < 2)
        y = point.y() + 10;
    return QRectF(QPointF(x, y), size);
}

// Inverse of the x spacing in points(), rounding halves to the later bucket. A width of zero or
// less is read as 288.
int HubTrendGeometry::bucketAt(double x, double width, int count)
{
    if (count <= 0)
        return -1;
    const double plot = (width > 0 ? width : 320 - 32) - left - right;
    if (plot <= 0)
        return -1;
    if (count == 1)
        return 0;
    const double local = std::clamp(x - left, 0.0, plot);
    return std::clamp(int(std::floor(local / (plot / (count - 1)) + 0.5)), 0, count - 1);
}

HubTrendPainter::HubTrendPainter(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &HubTrendPainter::lookChanged, this, [this] { update(); });
}

void HubTrendPainter::paint(QPainter* p)
{
    ++m_paints;
    // Cleared before the early return, so a paint with nothing to draw leaves no earlier points,
    // labels or tooltip behind.
    m_drawn = HubTrendDrawing{};
    std::vector<double> values;
    values.reserve(size_t(m_buckets.size()));
    for (const StatsTrendBucket& b : m_buckets)
        values.push_back(b.display);
    const std::vector<QPointF> points = HubTrendGeometry::points(values, width(), height());
    if (points.empty())
        return;
    m_drawn.points = points;
    p->setRenderHint(QPainter::Antialiasing);
    const double baseline = height() - HubTrendGeometry::bottom;
    if (m_series)
        paintSeries(p, points, baseline);
    else
        paintSelection(p, points, baseline);
}

void HubTrendPainter::paintSeries(QPainter* p, const std::vector<QPointF>& points, double baseline)
{
    const double w = width();
    p->setPen(QPen(withAlpha(m_divider, 0.35), 1));
    p->drawLine(QPointF(HubTrendGeometry::left, baseline), QPointF(w - HubTrendGeometry::right, baseline));
    // Halfway between top margin and baseline, so this fainter line marks half of the highest
    // value.
    const double middle = HubTrendGeometry::top + (baseline - HubTrendGeometry::top) / 2;
    p->setPen(QPen(withAlpha(m_divider, 0.18), 1));
    p->drawLine(QPointF(HubTrendGeometry::left, middle), QPointF(w - HubTrendGeometry::right, middle));

    QPainterPath area(QPointF(points.front().x(), baseline));
    QPainterPath line(points.front());
    for (size_t i = 0; i < points.size(); ++i) {
        area.lineTo(points[i]);
        if (i > 0)
            line.lineTo(points[i]);
    }
    area.lineTo(points.back().x(), baseline);
    area.closeSubpath();
    QLinearGradient fill(0, 0, 0, height());
    fill.setColorAt(0, withAlpha(m_line, 0.28));
    fill.setColorAt(1, withAlpha(m_line, 0));
    p->fillPath(area, fill);
    QPen pen(m_line, 2.2);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p->strokePath(line, pen);

    int dots = 0;
    if (int(points.size()) <= HubTrendGeometry::maxDotted) {
        p->setPen(Qt::NoPen);
        p->setBrush(m_line);
        for (const QPointF& pt : points) {
            p->drawEllipse(pt, 3, 3);
            ++dots;
        }
    }
    m_drawn.dots = dots;

    QFont labelFont = m_font;
    labelFont.setPixelSize(10);
    const QFontMetricsF fm(labelFont);
    p->setFont(labelFont);
    p->setPen(m_labelColor);
    for (int index : HubTrendGeometry::labelIndexes(int(points.size()))) {
        const QString& text = m_buckets[index].label;
        const double left = HubTrendGeometry::labelLeft(points[size_t(index)].x(), fm.horizontalAdvance(text), w);
        // drawText() with a point takes the text's baseline, so the ascent is added to put the top
        // of the text 5 px under the chart's baseline.
        p->drawText(QPointF(left, baseline + 5 + fm.ascent()), text);
        m_drawn.labels.push_back(HubTrendDrawing::Label{index, left});
    }
}

void HubTrendPainter::paintSelection(QPainter* p, const std::vector<QPointF>& points, double baseline)
{
    if (m_selected < 0 || m_selected >= int(points.size()))
        return;
    const QPointF pt = points[size_t(m_selected)];
    p->setPen(QPen(withAlpha(m_onSurface, 0.3), 1.2));
    p->drawLine(QPointF(pt.x(), HubTrendGeometry::top), QPointF(pt.x(), baseline));
    p->setPen(Qt::NoPen);
    p->setBrush(m_surface);
    p->drawEllipse(pt, 5.5, 5.5);
    p->setBrush(Qt::NoBrush);
    p->setPen(QPen(m_line, 2.2));
    p->drawEllipse(pt, 5.5, 5.5);

    // Two centred lines: the bucket's label over its amount.
    const QString& label = m_buckets[m_selected].label;
    const QString& amount = m_buckets[m_selected].amountText;
    QFont labelFont = m_font;
    labelFont.setPixelSize(11);
    QFont amountFont = m_font;
    amountFont.setPixelSize(12);
    amountFont.setBold(true);
    const QFontMetricsF lm(labelFont), am(amountFont);
    // The wider line sets the box's width, and both are then centred in that same width. Metrics
    // and drawing must use the same fonts, or the text would no longer match its box.
    const double textW = std::max(lm.horizontalAdvance(label), am.horizontalAdvance(amount));
    const double textH = lm.height() + am.height();
    const QRectF box = HubTrendGeometry::tooltipBox(pt, QSizeF(textW + 16, textH + 8), width());
    p->setPen(Qt::NoPen);
    p->setBrush(QColor::fromRgbF(0, 0, 0, 0.82f));
    p->drawRoundedRect(box, 8, 8);
    p->setPen(Qt::white);
    p->setFont(labelFont);
    p->drawText(QRectF(box.left() + 8, box.top() + 4, textW, lm.height()), Qt::AlignCenter, label);
    p->setFont(amountFont);
    p->drawText(QRectF(box.left() + 8, box.top() + 4 + lm.height(), textW, am.height()), Qt::AlignCenter, amount);
    m_drawn.tooltip = HubTrendDrawing::Tooltip{box, label, amount};
}

} // namespace zm::stats
