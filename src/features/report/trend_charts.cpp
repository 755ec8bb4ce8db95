/*
 * Paints the line chart, the donut and the small ring from their current properties. Each item
 * repaints as a whole when its inputsChanged signal fires and keeps nothing between paints. The
 * line chart goes from points to values, range, labels and plot, then draws from back to front:
 * grid, area, line, dots and the selection with its tooltip. The two rings are arcs over a full
 * track circle, starting at twelve o'clock and running clockwise through qtAngle.
 */
#include "features/report/trend_charts.h"

#include "features/report/trend_chart_geometry.h"
#include "ui/kit/theme.h"
#include "ui/kit/tonal_palette.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace zm::report {

namespace {

// QPainter angles: sixteenths of a degree, counter-clockwise.
int qtAngle(double radians) { return int(std::lround(-radians * 180.0 / std::numbers::pi * 16.0)); }

struct LinePoint {
    QString key;
    int month = 0;
    double value = 0;
    QString balanceText;
};

// Masked points are all plotted at 0, so the shape of the line gives no amounts away; valueRange
// then widens to 0..100 and the line lies flat on the bottom edge. Unmasked, a balance of 12345 is
// plotted as 123.45. The balance text is passed on as it came, so masking it is up to whoever
// fills the points.
std::vector<LinePoint> linePointsOf(const QList<TrendChartPoint>& points, bool masked)
{
    std::vector<LinePoint> out;
    out.reserve(size_t(points.size()));
    for (const TrendChartPoint& m : points)
        out.push_back(LinePoint{m.key, m.month, masked ? 0.0 : m.balance.toDouble() / 100.0, m.balanceText});
    return out;
}

void drawGrid(QPainter* p, const QRectF& plot, const trendchart::ValueRange& range, bool masked, QColor grid,
              QColor label)
{
    const std::vector<QString> labels = trendchart::axisLabels(range, masked);
    // Must be the same values in the same order as in axisLabels, because line and label are
    // paired by index.
    const double values[] = {range.low, (range.low + range.high) / 2, range.high};
    p->setFont(chartFont(10));
    for (int i = 0; i < 3; ++i) {
        const double y = trendchart::valueY(plot, range, values[i]);
        p->setPen(QPen(ui::withOpacity(grid, 0.5), 1));
        p->drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        p->setPen(ui::withOpacity(label, 0.6));
        // The box ends 6 px before the plot and is centred on the grid line. With the smallest
        // inset of 48 it is 42 px wide.
        const QRectF box(0, y - 8, plot.left() - 6, 16);
        p->drawText(box, Qt::AlignRight | Qt::AlignVCenter, labels[size_t(i)]);
    }
    // A range that merely touches 0 gets no extra line, since a grid line already lies there.
    if (range.crossesZero()) {
        const double y = trendchart::valueY(plot, range, 0);
        p->setPen(QPen(grid, 1.5));
        p->drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    }
}

void drawTooltip(QPainter* p, const QRectF& plot, const QPointF& at, const QString& key, const QString& balance)
{
    const QFont font = chartFont(11, true);
    const QFontMetricsF fm(font);
    const QString text = key + QLatin1Char('\n') + balance;
    // The 1000 px square is only room to lay out the two lines; the bounds that come back are the
    // text's real size.
    const QRectF textBox = fm.boundingRect(QRectF(0, 0, 1000, 1000), Qt::AlignHCenter | Qt::AlignTop, text);
    const double w = textBox.width() + 16;
    const double h = textBox.height() + 8;
    // Centred over the point, then pushed inside the plot. The right edge is checked last, so it
    // wins when the box is wider than the plot.
    double left = at.x() - w / 2;
    if (left < plot.left())
        left = plot.left();
    if (left + w > plot.right())
        left = plot.right() - w;
    // Sits 10 px above the point, or 12 px below it when it would leave the top of the item. A
    // point at y 28 with text 26 px high gives 28 - 34 - 10 = -16, so the box goes to 40.
    double top = at.y() - (textBox.height() + 8) - 10;
    if (top < 0)
        top = at.y() + 12;
    const QRectF box(left, top, w, h);
    QPainterPath path;
    path.addRoundedRect(box, 6, 6);
    p->fillPath(path, QColor(0xFF263238));
    p->setFont(font);
    p->setPen(Qt::white);
    p->drawText(QRectF(left + 8, top + 4, textBox.width(), textBox.height()), Qt::AlignHCenter | Qt::AlignTop, text);
}

} // namespace

QFont chartFont(int pixelSize, bool bold)
{
    QFont f;
    f.setFamilies(ui::cjkFontFallback());
    // Pixels rather than points, because the label boxes and insets around the text are fixed in
    // pixels.
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

// ---- line chart ------------------------------------------------------------------

TrendLineChart::TrendLineChart(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    // update() only schedules a repaint, so several inputs changed together need not each cost a
    // paint.
    connect(this, &TrendLineChart::inputsChanged, this, [this] { update(); });
}

void TrendLineChart::paint(QPainter* p)
{
    const std::vector<LinePoint> points = linePointsOf(m_points, m_masked);
    // Besides saving work, this guards front() and back() below, which need at least one point.
    if (points.empty())
        return;
    p->setRenderHint(QPainter::Antialiasing);
    std::vector<double> values;
    for (const LinePoint& pt : points)
        values.push_back(pt.value);
    const trendchart::ValueRange range = trendchart::valueRange(values);
    // The inset depends on the label texts and those on the range, hence this order. Masked labels
    // have three characters, want 29.5 px and so get the minimum of 48.
    const QRectF plot = trendchart::plotRect(
        width(), height(), trendchart::leftInsetFor(trendchart::axisLabels(range, m_masked), width()));
    drawGrid(p, plot, range, m_masked, m_grid, m_label);

    const int n = int(points.size());
    std::vector<QPointF> at;
    for (int i = 0; i < n; ++i)
        at.emplace_back(trendchart::pointX(plot, i, n), trendchart::valueY(plot, range, points[size_t(i)].value));

    // Area under the line, then the line.
    QPainterPath area(QPointF(at.front().x(), plot.bottom()));
    // The line already stands on the first point, so the loop's first step adds no length to it;
    // for the area that step draws the left edge up from the bottom.
    QPainterPath line(at.front());
    for (const QPointF& pt : at) {
        area.lineTo(pt);
        line.lineTo(pt);
    }
    area.lineTo(at.back().x(), plot.bottom());
    area.closeSubpath();
    QLinearGradient fill(0, plot.top(), 0, plot.bottom());
    fill.setColorAt(0, ui::withOpacity(m_line, 0.25));
    fill.setColorAt(1, ui::withOpacity(m_line, 0.0));
    p->fillPath(area, fill);
    p->setPen(QPen(m_line, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // drawPath also fills with the current brush, so it is switched off to leave a stroke only.
    p->setBrush(Qt::NoBrush);
    p->drawPath(line);

    // Dots and month labels.
    p->setFont(chartFont(10));
    for (int i = 0; i < n; ++i) {
        p->setPen(Qt::NoPen);
        p->setBrush(m_line);
        // The larger disc goes first; the smaller one on top turns it into a ring.
        p->drawEllipse(at[size_t(i)], 4, 4);
        p->setBrush(m_dot);
        p->drawEllipse(at[size_t(i)], 2, 2);
        p->setPen(m_label);
        // Begins 6 px under the plot and is 14 px high, which fits into the bottom inset of 28.
        const QRectF box(at[size_t(i)].x() - 20, plot.bottom() + 6, 40, 14);
        p->drawText(box, Qt::AlignHCenter | Qt::AlignTop,
                    QStringLiteral("%1").arg(points[size_t(i)].month, 2, 10, QLatin1Char('0')));
    }

    // An index outside the series means no selection. This also covers one left over from a longer
    // series.
    if (m_selected < 0 || m_selected >= n)
        return;
    const QPointF sel = at[size_t(m_selected)];
    p->setPen(QPen(ui::withOpacity(m_line, 0.6), 1.5));
    p->drawLine(QPointF(sel.x(), plot.top()), QPointF(sel.x(), plot.bottom()));
    p->setPen(Qt::NoPen);
    p->setBrush(ui::withOpacity(m_line, 0.3));
    p->drawEllipse(sel, 7, 7);
    p->setBrush(m_line);
    p->drawEllipse(sel, 5, 5);
    const LinePoint& chosen = points[size_t(m_selected)];
    drawTooltip(p, plot, sel, chosen.key, chosen.balanceText);
}

// ---- donut --------------------------------------------------------------------------

TrendDonutChart::TrendDonutChart(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &TrendDonutChart::inputsChanged, this, [this] { update(); });
}

QColor TrendDonutChart::paletteColor(int index) { return trendchart::paletteColor(index); }

void TrendDonutChart::paint(QPainter* p)
{
    p->setRenderHint(QPainter::Antialiasing);
    const double w = width();
    const double h = height();
    const QPointF centre(w / 2, h / 2);
    // Half of the 24 px pen lies outside the ring's path, so 12 px are taken off to keep the
    // stroke inside. An item of 200 by 160 gets radius 68, and its outer edge at 80.
    const double radius = std::min(w, h) / 2 - 12;
    const QRectF ring(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    p->setBrush(Qt::NoBrush);
    p->setPen(QPen(m_track, 24, Qt::SolidLine, Qt::FlatCap));
    p->drawEllipse(ring);
    double start = -std::numbers::pi / 2;
    for (int i = 0; i < m_shares.size(); ++i) {
        const double sweep = m_shares.at(i) * 2 * std::numbers::pi;
        // An empty share is skipped but still uses up its index, so the other segments keep the
        // colours of their positions.
        if (sweep <= 0)
            continue;
        p->setPen(QPen(trendchart::paletteColor(i), 24, Qt::SolidLine, Qt::FlatCap));
        // A share of 0.25 gives a sweep of -1440, a quarter turn clockwise. The running start
        // stays in unrounded radians, so rounding to sixteenths does not add up over many
        // segments.
        p->drawArc(ring, qtAngle(start), qtAngle(sweep));
        start += sweep;
    }
    const QRectF textBox(30, 0, w - 60, h);
    QFont labelFont = chartFont(13);
    // A long amount is drawn smaller rather than cut.
    int amountSize = 16;
    // Stops at 9 px even if the amount is still too wide; the elision in the last call then
    // shortens it.
    while (amountSize > 9
           && QFontMetricsF(chartFont(amountSize, true)).horizontalAdvance(m_amountText) > textBox.width())
        --amountSize;
    QFont amountFont = chartFont(amountSize, true);
    const QFontMetricsF lm(labelFont), am(amountFont);
    const double total = lm.height() + am.height();
    // Centres both lines as one block: heights of 18 and 22 start 20 px above the centre.
    double top = centre.y() - total / 2;
    p->setFont(labelFont);
    p->setPen(ui::withOpacity(m_text, 0.7));
    p->drawText(QRectF(textBox.left(), top, textBox.width(), lm.height()), Qt::AlignHCenter, m_centerLabel);
    p->setFont(amountFont);
    p->setPen(m_text);
    p->drawText(QRectF(textBox.left(), top + lm.height(), textBox.width(), am.height()), Qt::AlignHCenter,
                am.elidedText(m_amountText, Qt::ElideRight, textBox.width()));
}

// ---- mini ring ---------------------------------------------------------------------

TrendMiniRing::TrendMiniRing(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &TrendMiniRing::inputsChanged, this, [this] { update(); });
}

void TrendMiniRing::paint(QPainter* p)
{
    p->setRenderHint(QPainter::Antialiasing);
    const double w = width();
    const double h = height();
    // Half of the 6 px pen is 3, which leaves 1 px free at the nearer edges.
    const double radius = std::min(w, h) / 2 - 4;
    const QRectF ring(w / 2 - radius, h / 2 - radius, 2 * radius, 2 * radius);
    p->setBrush(Qt::NoBrush);
    p->setPen(QPen(m_track, 6));
    p->drawEllipse(ring);
    // Leaves the arc out altogether, so that its round caps put no dot on an empty track.
    if (m_progress <= 0)
        return;
    p->setPen(QPen(m_ring, 6, Qt::SolidLine, Qt::RoundCap));
    // Half progress gives a sweep of -2880, which ends at six o'clock.
    p->drawArc(ring, qtAngle(-std::numbers::pi / 2), qtAngle(m_progress * 2 * std::numbers::pi));
}

} // namespace zm::report
