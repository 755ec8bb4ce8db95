// The asset trend's painters: the month-end line chart (with the selected
// point's guide and tooltip), the distribution donut and the small progress
// ring of the overview card. Each repaints whenever one of its inputs
// changes; chart text uses the Chinese font list at fixed pixel sizes.
#pragma once

#include <QColor>
#include <QList>
#include <QQuickPaintedItem>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

namespace zm::report {

// One month-end point of the line chart: its month key ("YYYY-MM"), month
// (1..12), balance in minor units as text, and the tooltip label.
class TrendChartPoint {
    Q_GADGET
    QML_VALUE_TYPE(trendChartPoint)
    Q_PROPERTY(QString key MEMBER key CONSTANT)
    Q_PROPERTY(int month MEMBER month CONSTANT)
    Q_PROPERTY(QString balance MEMBER balance CONSTANT)
    Q_PROPERTY(QString balanceText MEMBER balanceText CONSTANT)

public:
    QString key;
    int month = 0;
    QString balance, balanceText;

    friend bool operator==(const TrendChartPoint&, const TrendChartPoint&) = default;
};

struct TrendChartPointList {
    Q_GADGET
    QML_FOREIGN(QList<zm::report::TrendChartPoint>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(zm::report::TrendChartPoint)
};

// Line chart of `points`.
class TrendLineChart : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QList<zm::report::TrendChartPoint> points MEMBER m_points NOTIFY inputsChanged)
    Q_PROPERTY(int selectedIndex MEMBER m_selected NOTIFY inputsChanged)
    Q_PROPERTY(bool masked MEMBER m_masked NOTIFY inputsChanged)
    Q_PROPERTY(QColor lineColor MEMBER m_line NOTIFY inputsChanged)
    Q_PROPERTY(QColor gridColor MEMBER m_grid NOTIFY inputsChanged)
    Q_PROPERTY(QColor labelColor MEMBER m_label NOTIFY inputsChanged)
    Q_PROPERTY(QColor dotColor MEMBER m_dot NOTIFY inputsChanged)

public:
    explicit TrendLineChart(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;

signals:
    void inputsChanged();

private:
    QList<TrendChartPoint> m_points;
    int m_selected = -1;
    bool m_masked = false;
    QColor m_line, m_grid, m_label, m_dot;
};

// Donut of the distribution: `shares` (0..1, in item order; empty to draw
// the track alone), the centre label and amount text.
class TrendDonutChart : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QList<double> shares MEMBER m_shares NOTIFY inputsChanged)
    Q_PROPERTY(QString centerLabel MEMBER m_centerLabel NOTIFY inputsChanged)
    Q_PROPERTY(QString amountText MEMBER m_amountText NOTIFY inputsChanged)
    Q_PROPERTY(QColor textColor MEMBER m_text NOTIFY inputsChanged)
    Q_PROPERTY(QColor trackColor MEMBER m_track NOTIFY inputsChanged)

public:
    explicit TrendDonutChart(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;
    // The palette colour of item `index` (the legend's dots).
    Q_INVOKABLE static QColor paletteColor(int index);

signals:
    void inputsChanged();

private:
    QList<double> m_shares;
    QString m_centerLabel, m_amountText;
    QColor m_text, m_track;
};

// The overview card's ring: the track and, for progress above 0, an arc
// from twelve o'clock.
class TrendMiniRing : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double progress MEMBER m_progress NOTIFY inputsChanged)
    Q_PROPERTY(QColor ringColor MEMBER m_ring NOTIFY inputsChanged)
    Q_PROPERTY(QColor trackColor MEMBER m_track NOTIFY inputsChanged)

public:
    explicit TrendMiniRing(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;

signals:
    void inputsChanged();

private:
    double m_progress = 0;
    QColor m_ring, m_track;
};

// The chart text font: the Chinese font list at `pixelSize`.
QFont chartFont(int pixelSize, bool bold = false);

} // namespace zm::report
