/*
 * Computes the bars, grid lines and label positions of the chart, then paints them. The layout
 * works from numbers alone, and paint runs it afresh with the item's current size, so no geometry
 * is kept between repaints. A changed input property requests a repaint through inputsChanged.
 */
#include "features/report/annual_bar_chart.h"

#include "features/report/trend_charts.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace zm::report {

namespace {
constexpr double kLabelBand = 24;
constexpr double kTopPad = 10;
} // namespace

AnnualBarLayout annualBarLayout(const std::vector<AnnualBarMonth>& months, double width, double height)
{
    AnnualBarLayout out;
    if (months.empty())
        return out;
    double largest = 0;
    for (const AnnualBarMonth& m : months)
        largest = std::max({largest, m.incomeMinor, m.expenseMinor});
    // Avoids a division by zero when no value is above 0; no bar then has a positive height, so
    // none is added.
    const double scale = largest > 0 ? largest : 10000;
    const double plot = height - kLabelBand - kTopPad;
    const double base = kTopPad + plot;
    out.gridY = {kTopPad, kTopPad + plot / 2, base};
    const double slot = width / 12;
    // At width 360 a slot is 30 and a bar 12: the first month is centred at 15, its income bar
    // covers 2 to 14 and its expense bar 16 to 28. The slot stays a twelfth of the width for fewer
    // months too.
    const double bar = (slot - 6) / 2;
    const int count = std::min<int>(int(months.size()), 12);
    for (int j = 0; j < count; ++j) {
        const double c = j * slot + slot / 2;
        // At height 234 the plot is 200 and the base 210, so half the largest value gives a bar
        // from y 110 down to 210.
        const double income = months[size_t(j)].incomeMinor / scale * plot;
        const double expense = months[size_t(j)].expenseMinor / scale * plot;
        if (income > 0)
            out.incomeBars.emplace_back(c - bar - 1, base - income, bar, income);
        if (expense > 0)
            out.expenseBars.emplace_back(c + 1, base - expense, bar, expense);
        out.labelAnchors.emplace_back(c, height - kLabelBand + 6);
    }
    return out;
}

AnnualBarChart::AnnualBarChart(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &AnnualBarChart::inputsChanged, this, [this] { update(); });
}

void AnnualBarChart::paint(QPainter* p)
{
    const std::vector<AnnualBarMonth> months(m_months.begin(), m_months.end());
    const AnnualBarLayout layout = annualBarLayout(months, width(), height());
    // An empty grid marks a layout without months; a year of zeros still gets its lines and
    // labels.
    if (layout.gridY.empty())
        return;
    p->setRenderHint(QPainter::Antialiasing);
    QColor grid = m_grid;
    grid.setAlphaF(0.3f);
    p->setPen(QPen(grid, 1));
    for (double y : layout.gridY)
        p->drawLine(QPointF(0, y), QPointF(width(), y));
    p->setPen(Qt::NoPen);
    for (const QRectF& r : layout.incomeBars) {
        QPainterPath path;
        path.addRoundedRect(r, 2, 2);
        p->fillPath(path, m_income);
    }
    for (const QRectF& r : layout.expenseBars) {
        QPainterPath path;
        path.addRoundedRect(r, 2, 2);
        p->fillPath(path, m_expense);
    }
    p->setFont(chartFont(10));
    p->setPen(m_label);
    for (size_t j = 0; j < layout.labelAnchors.size(); ++j) {
        const QPointF a = layout.labelAnchors[j];
        p->drawText(QRectF(a.x() - 15, a.y(), 30, 14), Qt::AlignHCenter | Qt::AlignTop, QString::number(j + 1));
    }
}

} // namespace zm::report
