// The two charts of the category statistics: the trend line (one painter
// for the series, one for the picked bucket, so a pointer move repaints only
// the highlight) and the category donut. Both draw only what their
// properties hold; the positions follow the geometry below.
#pragma once

#include "features/stats/stats_chart_values.h"

#include <QColor>
#include <QFont>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QList>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

namespace zm::stats {

// The plot's margins: 32 left, 16 right, 24 top and bottom.
struct TrendGeometry {
    static constexpr double left = 32;
    static constexpr double right = 16;
    static constexpr double top = 24;
    static constexpr double bottom = 24;
    // The x of bucket `index` of `count` on a chart `width` wide: the middle
    // of the plot for one bucket.
    static double xOf(int index, int count, double width);
    // The bucket nearest to `x` (halves away from zero, clamped); -1 with no
    // buckets or a plot width of 0 or less. A chart without a size counts
    // as 300 wide.
    static int bucketAt(double x, double width, int count);
};

class TrendChartPainter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QList<zm::stats::StatsTrendBucket> buckets MEMBER m_buckets NOTIFY lookChanged)
    // Draws the series (false: only the picked bucket's guide and label).
    Q_PROPERTY(bool series MEMBER m_series NOTIFY lookChanged)
    Q_PROPERTY(int selectedIndex MEMBER m_selected NOTIFY lookChanged)
    Q_PROPERTY(QColor lineColor MEMBER m_line NOTIFY lookChanged)
    Q_PROPERTY(QColor dividerColor MEMBER m_divider NOTIFY lookChanged)
    Q_PROPERTY(QColor onSurfaceColor MEMBER m_onSurface NOTIFY lookChanged)
    Q_PROPERTY(QColor surfaceColor MEMBER m_surface NOTIFY lookChanged)
    Q_PROPERTY(bool dark MEMBER m_dark NOTIFY lookChanged)
    Q_PROPERTY(QFont font MEMBER m_font NOTIFY lookChanged)

public:
    explicit TrendChartPainter(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;
    // The bucket nearest to `x` on this chart, -1 for none.
    Q_INVOKABLE int bucketAt(double x) const { return TrendGeometry::bucketAt(x, width(), int(m_buckets.size())); }
    // Frames painted so far (benchmarks and tests).
    Q_INVOKABLE int paintCount() const { return m_paints; }

signals:
    void lookChanged();

private:
    void paintSeries(QPainter* p, const std::vector<QPointF>& points, double baseline);
    void paintSelection(QPainter* p, const std::vector<QPointF>& points, double baseline);

    QList<StatsTrendBucket> m_buckets;
    bool m_series = true;
    int m_selected = -1;
    QColor m_line;
    QColor m_divider;
    QColor m_onSurface;
    QColor m_surface;
    bool m_dark = false;
    QFont m_font;
    int m_paints = 0;
};

// The centre total of a donut: the value's pixel size (13 down to 9) and
// text so that it fits `holeWidth` (the hole's width less a margin), shrunk
// before it is elided; the text is cut with "…" only when even 9 px is too
// wide. The label line above it uses 11 px.
struct DonutCentreText {
    int pixelSize = 13;
    QString text;
};
DonutCentreText fitDonutCentreValue(const QString& value, const QFont& base, double holeWidth);
// The width inside the ring of a donut of `size` x `size` (ring width 22,
// 12 of margin around it) that the centre texts may use.
double donutHoleTextWidth(double width, double height);

class CategoryDonutPainter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // The parts of the whole ring; a slice without a colour is drawn in
    // `fallbackColor`.
    Q_PROPERTY(QList<zm::stats::StatsDonutSlice> slices MEMBER m_slices NOTIFY lookChanged)
    Q_PROPERTY(QColor fallbackColor MEMBER m_fallback NOTIFY lookChanged)
    Q_PROPERTY(QColor trackColor MEMBER m_track NOTIFY lookChanged)
    Q_PROPERTY(QColor textColor MEMBER m_text NOTIFY lookChanged)
    Q_PROPERTY(QString centerLabel MEMBER m_label NOTIFY lookChanged)
    Q_PROPERTY(QString centerValue MEMBER m_value NOTIFY lookChanged)
    Q_PROPERTY(QFont font MEMBER m_font NOTIFY lookChanged)

public:
    explicit CategoryDonutPainter(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;

signals:
    void lookChanged();

private:
    QList<StatsDonutSlice> m_slices;
    QColor m_fallback;
    QColor m_track;
    QColor m_text;
    QString m_label;
    QString m_value;
    QFont m_font;
    std::vector<int> m_drawn;
};

// The statistics hub's trend chart: margins 18 left, 14 right, 22 top and
// bottom; dots only up to 15 buckets; the labels of the first, middle and
// last bucket under the baseline.
struct HubTrendGeometry {
    static constexpr double left = 18;
    static constexpr double right = 14;
    static constexpr double top = 22;
    static constexpr double bottom = 22;
    static constexpr int maxDotted = 15;

    // The points of `values` on a `w` × `h` canvas: scaled to the largest
    // value (0 and below count as 100), values below 0 on the baseline, one
    // value in the middle. Empty when the plot has no room or no values.
    static std::vector<QPointF> points(const std::vector<double>& values, double w, double h);
    // The buckets whose label is drawn: 0, count ÷ 2 and count − 1, each once,
    // in order; none without buckets.
    static std::vector<int> labelIndexes(int count);
    // The left edge of a label `textWidth` wide centred under `x`, kept
    // inside 0 … w − textWidth (0 when the label is wider than the chart).
    static double labelLeft(double x, double textWidth, double w);
    // The tooltip box of `size` for the point: centred above it (10 apart),
    // kept 4 inside both edges, under the point when it would start above 2.
    static QRectF tooltipBox(QPointF point, QSizeF size, double w);
    // The bucket under `x` on a chart `width` wide (320 − 32 when unsized):
    // nearest point, halves upward, clamped; 0 for one bucket; -1 with none
    // or a plot of no width.
    static int bucketAt(double x, double width, int count);
};

// What a hub trend painter drew last (tests): the points, the dots, the
// labels (bucket and left edge) and, with a highlight, the tooltip.
struct HubTrendDrawing {
    struct Label {
        int index = 0;
        double left = 0;
    };
    struct Tooltip {
        QRectF rect;
        QString label;
        QString amount;
    };
    std::vector<QPointF> points;
    int dots = 0;
    std::vector<Label> labels;
    std::optional<Tooltip> tooltip;
};

// The hub trend painter. As with the category trend, one instance draws the
// series (grid, area, line, dots, labels) and another only the picked
// bucket (guide, ring, tooltip), so a pointer move repaints the highlight.
class HubTrendPainter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // The buckets' `capped` is not drawn here.
    Q_PROPERTY(QList<zm::stats::StatsTrendBucket> buckets MEMBER m_buckets NOTIFY lookChanged)
    Q_PROPERTY(bool series MEMBER m_series NOTIFY lookChanged)
    Q_PROPERTY(int selectedIndex MEMBER m_selected NOTIFY lookChanged)
    Q_PROPERTY(QColor lineColor MEMBER m_line NOTIFY lookChanged)
    Q_PROPERTY(QColor dividerColor MEMBER m_divider NOTIFY lookChanged)
    Q_PROPERTY(QColor labelColor MEMBER m_labelColor NOTIFY lookChanged)
    Q_PROPERTY(QColor onSurfaceColor MEMBER m_onSurface NOTIFY lookChanged)
    Q_PROPERTY(QColor surfaceColor MEMBER m_surface NOTIFY lookChanged)
    Q_PROPERTY(QFont font MEMBER m_font NOTIFY lookChanged)

public:
    explicit HubTrendPainter(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;
    Q_INVOKABLE int bucketAt(double x) const { return HubTrendGeometry::bucketAt(x, width(), int(m_buckets.size())); }
    // Frames painted so far (benchmarks and tests).
    Q_INVOKABLE int paintCount() const { return m_paints; }
    // What the last paint drew (tests).
    const HubTrendDrawing& lastDrawn() const { return m_drawn; }

signals:
    void lookChanged();

private:
    void paintSeries(QPainter* p, const std::vector<QPointF>& points, double baseline);
    void paintSelection(QPainter* p, const std::vector<QPointF>& points, double baseline);

    QList<StatsTrendBucket> m_buckets;
    bool m_series = true;
    int m_selected = -1;
    QColor m_line;
    QColor m_divider;
    QColor m_labelColor;
    QColor m_onSurface;
    QColor m_surface;
    QFont m_font;
    int m_paints = 0;
    HubTrendDrawing m_drawn;
};

} // namespace zm::stats
