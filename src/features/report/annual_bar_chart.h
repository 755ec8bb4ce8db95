// The annual report's twelve-month bar chart: an income bar and an expense
// bar per month on a shared scale, three grid lines and the month numbers.
// The layout is a pure function (annualBarLayout) that the painter draws.
#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QList>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace zm::report {

// One month's two bars, in minor units.
struct AnnualBarMonth {
    Q_GADGET
    QML_VALUE_TYPE(annualBarMonth)
    Q_PROPERTY(double incomeMinor MEMBER incomeMinor CONSTANT)
    Q_PROPERTY(double expenseMinor MEMBER expenseMinor CONSTANT)

public:
    double incomeMinor = 0;
    double expenseMinor = 0;

    friend bool operator==(const AnnualBarMonth&, const AnnualBarMonth&) = default;
};

struct AnnualBarMonthList {
    Q_GADGET
    QML_FOREIGN(QList<zm::report::AnnualBarMonth>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(zm::report::AnnualBarMonth)
};

struct AnnualBarLayout {
    std::vector<double> gridY; // three lines, top to bottom
    std::vector<QRectF> incomeBars; // only bars taller than 0
    std::vector<QRectF> expenseBars;
    std::vector<QPointF> labelAnchors; // centre x, top y of each month label
};

// The layout on a canvas of `width` × `height`: scale the largest value
// (10000 minor units when none is above 0); at most twelve months; nothing
// for an empty list.
AnnualBarLayout annualBarLayout(const std::vector<AnnualBarMonth>& months, double width, double height);

// Painter of `months`, month 1 first.
class AnnualBarChart : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QList<zm::report::AnnualBarMonth> months MEMBER m_months NOTIFY inputsChanged)
    Q_PROPERTY(QColor incomeColor MEMBER m_income NOTIFY inputsChanged)
    Q_PROPERTY(QColor expenseColor MEMBER m_expense NOTIFY inputsChanged)
    Q_PROPERTY(QColor gridColor MEMBER m_grid NOTIFY inputsChanged)
    Q_PROPERTY(QColor labelColor MEMBER m_label NOTIFY inputsChanged)

public:
    explicit AnnualBarChart(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;

signals:
    void inputsChanged();

private:
    QList<AnnualBarMonth> m_months;
    QColor m_income, m_expense, m_grid, m_label;
};

} // namespace zm::report
