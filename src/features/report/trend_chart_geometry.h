// The geometry of the asset trend's charts, shared by the painters and the
// screen's pointer handling: where the line chart's plot lies, the value
// range and axis labels of a series, the point a pointer position selects,
// and the distribution palette. Pure.
#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

namespace zm::trendchart {

// The line chart's plot insets (logical pixels).
inline constexpr double kLeftInset = 48;
inline constexpr double kRightInset = 16;
inline constexpr double kTopInset = 28;
inline constexpr double kBottomInset = 28;

// The plot rectangle of a canvas of `width` × `height`, its left edge
// `leftInset` in (the axis labels' room, leftInsetFor).
QRectF plotRect(double width, double height, double leftInset = kLeftInset);

// The value range of a series: its smallest and largest value; equal
// values widen to 0..v (v > 0), v..0 (v < 0) or 0..100 (all zero).
struct ValueRange {
    double low = 0;
    double high = 100;
    // The line at 0 is drawn when the range crosses it.
    bool crossesZero() const { return low < 0 && high > 0; }
};
ValueRange valueRange(const std::vector<double>& values);

// The three grid labels, bottom to top (low, middle, high): whole numbers
// without grouping, or "***" when masked.
std::vector<QString> axisLabels(const ValueRange& range, bool masked);

// The room the labels need left of the plot: kLeftInset, or more for long
// labels (each character counted 6.5 px wide at the labels' 10 px, plus 10
// px of gap and margin), so "130786273" keeps its leading digits. At most
// `chartWidth` / 3, so a wide label never squeezes the plot away.
double leftInsetFor(const std::vector<QString>& labels, double chartWidth);

// The x of point `index` of `count` on a plot: spread from the left to the
// right edge, a single point in the middle.
double pointX(const QRectF& plot, int index, int count);
// The y of `value` on a plot.
double valueY(const QRectF& plot, const ValueRange& range, double value);

// The point a pointer at `x` (chart coordinates) selects on a chart
// `chartWidth` wide with `count` points: left of the plot the first, right of
// it the last, else the nearest (halves away from zero). None without points
// or room to plot.
std::optional<int> touchedIndex(double x, int count, double chartWidth, double leftInset = kLeftInset);

// The distribution palette: item `index` takes colour index mod 9.
QColor paletteColor(int index);

} // namespace zm::trendchart
