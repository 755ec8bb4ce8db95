// The values the statistics charts draw, as the view models hand them to
// QML and QML hands them to the painters (stats_painters.h).
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

namespace zm::stats {

// One bucket of a trend line: its label, its amount's text, the value it is
// drawn at and whether that value was capped by the outlier smoothing.
class StatsTrendBucket {
    Q_GADGET
    QML_VALUE_TYPE(statsTrendBucket)
    Q_PROPERTY(QString label MEMBER label CONSTANT)
    Q_PROPERTY(QString amountText MEMBER amountText CONSTANT)
    Q_PROPERTY(double display MEMBER display CONSTANT)
    Q_PROPERTY(bool capped MEMBER capped CONSTANT)

public:
    QString label;
    QString amountText;
    double display = 0;
    bool capped = false;

    friend bool operator==(const StatsTrendBucket&, const StatsTrendBucket&) = default;
};

struct StatsTrendBucketList {
    Q_GADGET
    QML_FOREIGN(QList<zm::stats::StatsTrendBucket>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(zm::stats::StatsTrendBucket)
};

// One part of a donut ring and its legend line: `color` is a colour name,
// empty for the chart's fallback colour (the uncategorised part);
// `basisPoints` its share of the whole ring.
class StatsDonutSlice {
    Q_GADGET
    QML_VALUE_TYPE(statsDonutSlice)
    Q_PROPERTY(QString label MEMBER label CONSTANT)
    Q_PROPERTY(QString ratioText MEMBER ratioText CONSTANT)
    Q_PROPERTY(QString color MEMBER color CONSTANT)
    Q_PROPERTY(int basisPoints MEMBER basisPoints CONSTANT)

public:
    QString label;
    QString ratioText;
    QString color;
    int basisPoints = 0;

    friend bool operator==(const StatsDonutSlice&, const StatsDonutSlice&) = default;
};

struct StatsDonutSliceList {
    Q_GADGET
    QML_FOREIGN(QList<zm::stats::StatsDonutSlice>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(zm::stats::StatsDonutSlice)
};

} // namespace zm::stats
