// The two charts of the category statistics: the trend line (one painter
// for the series, one for the picked bucket, so a pointer move repaints only
// the highlight) and the category donut. Both draw only what their
// properties hold; the positions follow the geometry below.
#pragma once

#include <QColor>
#include <QFont>
#include <QQuickPaintedItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace zm {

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
    // Per bucket {label, amountText, display (number), capped}.
    Q_PROPERTY(QVariantList buckets MEMBER m_buckets NOTIFY lookChanged)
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

    QVariantList m_buckets;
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

class CategoryDonutPainter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // Per slice {basisPoints, color}: the parts of the whole ring.
    Q_PROPERTY(QVariantList slices MEMBER m_slices NOTIFY lookChanged)
    Q_PROPERTY(QColor trackColor MEMBER m_track NOTIFY lookChanged)
    Q_PROPERTY(QColor textColor MEMBER m_text NOTIFY lookChanged)
    Q_PROPERTY(QString centerLabel MEMBER m_label NOTIFY lookChanged)
    Q_PROPERTY(QString centerValue MEMBER m_value NOTIFY lookChanged)
    Q_PROPERTY(QFont font MEMBER m_font NOTIFY lookChanged)

public:
    explicit CategoryDonutPainter(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;
    // The sweeps drawn last, in basis points (tests).
    Q_INVOKABLE QVariantList drawnBasisPoints() const { return m_drawn; }

signals:
    void lookChanged();

private:
    QVariantList m_slices;
    QColor m_track;
    QColor m_text;
    QString m_label;
    QString m_value;
    QFont m_font;
    QVariantList m_drawn;
};

} // namespace zm
