/*
 * Maps a series of values to chart coordinates and pointer positions back to points, without
 * keeping any state. Values give a range, the range gives axis labels, and the labels give the
 * left inset that fixes the plot. Drawing and touchedIndex must use the same inset, or a pointer
 * selects a different point than the one under it.
 */
#include "features/report/trend_chart_geometry.h"

#include "ui/kit/amount_text.h"

#include <algorithm>
#include <cmath>

namespace zm::trendchart {

QRectF plotRect(double width, double height, double leftInset)
{
    return QRectF(leftInset, kTopInset, width - leftInset - kRightInset, height - kTopInset - kBottomInset);
}

double leftInsetFor(const std::vector<QString>& labels, double chartWidth)
{
    qsizetype longest = 0;
    for (const QString& label : labels)
        longest = std::max(longest, label.size());
    // Nine characters want 6.5 * 9 + 10 = 68.5 px. The outer max below keeps 48 px even where a
    // third of the chart is less, that is under 144 px of width.
    const double wanted = std::max(kLeftInset, 6.5 * double(longest) + 10);
    return std::max(kLeftInset, std::min(wanted, chartWidth / 3));
}

ValueRange valueRange(const std::vector<double>& values)
{
    if (values.empty())
        return {};
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    ValueRange r{*lo, *hi};
    // valueY divides by high - low, so a flat series must not leave a range of zero height.
    if (r.low == r.high) {
        if (r.low > 0)
            r = {0, r.high};
        else if (r.low < 0)
            r = {r.low, 0};
        else
            r = {0, 100};
    }
    return r;
}

std::vector<QString> axisLabels(const ValueRange& range, bool masked)
{
    const double values[] = {range.low, (range.low + range.high) / 2, range.high};
    std::vector<QString> out;
    for (double v : values)
        out.push_back(ui::amountText(QString::number(v, 'f', 0), masked));
    return out;
}

double pointX(const QRectF& plot, int index, int count)
{
    // Also keeps the division by count - 1 below away from zero.
    if (count < 2)
        return plot.left() + plot.width() / 2;
    return plot.left() + double(index) / double(count - 1) * plot.width();
}

double valueY(const QRectF& plot, const ValueRange& range, double value)
{
    return plot.bottom() - (value - range.low) / (range.high - range.low) * plot.height();
}

std::optional<int> touchedIndex(double x, int count, double chartWidth, double leftInset)
{
    if (count <= 0)
        return std::nullopt;
    const double plotWidth = chartWidth - leftInset - kRightInset;
    if (plotWidth <= 0)
        return std::nullopt;
    if (x < leftInset)
        return 0;
    if (x > leftInset + plotWidth)
        return count - 1;
    // With four points on 300 px, 160 px into the plot gives 1.6, which rounds to point 2.
    const double raw = (x - leftInset) / plotWidth * double(count - 1);
    return std::clamp(int(std::round(raw)), 0, count - 1);
}

QColor paletteColor(int index)
{
    static const QRgb kPalette[] = {0xFF3F51B5, 0xFF2196F3, 0xFF009688, 0xFF4CAF50, 0xFFFF9800,
                                    0xFF9C27B0, 0xFFE91E63, 0xFF795548, 0xFF607D8B};
    // The double modulo keeps negative indexes in range: -1 becomes 8, the last colour.
    return QColor::fromRgba(kPalette[((index % 9) + 9) % 9]);
}

} // namespace zm::trendchart
