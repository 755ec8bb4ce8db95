// What the asset trend screen shows, as plain values: the year chips, the
// distribution's legend rows, the monthly flow rows and the scope picker's
// account rows. The view model (asset_trend_notifier.h) makes them; amounts
// read "***" where the screen masks them.
#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

namespace zm::report {

// A year chip: a year, or 0 for "所有时间".
class TrendYearChip {
    Q_GADGET
    QML_VALUE_TYPE(trendYearChip)
    Q_PROPERTY(QString key MEMBER key CONSTANT) // the chip's object name
    Q_PROPERTY(QString label MEMBER label CONSTANT)
    Q_PROPERTY(int year MEMBER year CONSTANT)
    Q_PROPERTY(bool selected MEMBER selected CONSTANT)

public:
    QString key;
    QString label;
    int year = 0;
    bool selected = false;

    friend bool operator==(const TrendYearChip&, const TrendYearChip&) = default;
};

struct TrendYearChipList {
    Q_GADGET
    QML_FOREIGN(QList<zm::report::TrendYearChip>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(zm::report::TrendYearChip)
};

// A row of the distribution's legend.
class TrendLegendRow {
    Q_GADGET
    QML_VALUE_TYPE(trendLegendRow)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString shareText MEMBER shareText CONSTANT) // "12.5%"
    Q_PROPERTY(QString amountText MEMBER amountText CONSTANT)
    Q_PROPERTY(QColor color MEMBER color CONSTANT) // of its ring segment

public:
    QString name;
    QString shareText;
    QString amountText;
    QColor color;

    friend bool operator==(const TrendLegendRow&, const TrendLegendRow&) = default;
};

struct TrendLegendRowList {
    Q_GADGET
    QML_FOREIGN(QList<zm::report::TrendLegendRow>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(zm::report::TrendLegendRow)
};

// A month of the flows: its texts carry their labels ("流入：¥…").
class TrendFlowRow {
    Q_GADGET
    QML_VALUE_TYPE(trendFlowRow)
    Q_PROPERTY(QString key MEMBER key CONSTANT) // "2024-03"
    Q_PROPERTY(bool carried MEMBER carried CONSTANT) // a month carried forward
    Q_PROPERTY(bool masked MEMBER masked CONSTANT)
    Q_PROPERTY(QString inflowText MEMBER inflowText CONSTANT)
    Q_PROPERTY(QString outflowText MEMBER outflowText CONSTANT)
    Q_PROPERTY(QString balanceText MEMBER balanceText CONSTANT)

public:
    QString key;
    bool carried = false;
    bool masked = false;
    QString inflowText;
    QString outflowText;
    QString balanceText;

    friend bool operator==(const TrendFlowRow&, const TrendFlowRow&) = default;
};

// An account of the scope picker.
class TrendPickerAccount {
    Q_GADGET
    QML_VALUE_TYPE(trendPickerAccount)
    Q_PROPERTY(QString scopeKey MEMBER scopeKey CONSTANT) // "asset:ID"
    Q_PROPERTY(qint64 id MEMBER id CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(bool hidden MEMBER hidden CONSTANT)
    // "已隐藏" for a hidden account, else its currency.
    Q_PROPERTY(QString subtitle MEMBER subtitle CONSTANT)
    Q_PROPERTY(QString balanceText MEMBER balanceText CONSTANT) // "***" when masked
    // The look of its account row; empty when it has none.
    Q_PROPERTY(QString iconKey MEMBER iconKey CONSTANT)
    Q_PROPERTY(QString colorHex MEMBER colorHex CONSTANT)
    Q_PROPERTY(int type MEMBER type CONSTANT)
    Q_PROPERTY(int subType MEMBER subType CONSTANT)

public:
    QString scopeKey;
    qint64 id = 0;
    QString name;
    bool hidden = false;
    QString subtitle;
    QString balanceText;
    QString iconKey;
    QString colorHex;
    int type = 0;
    int subType = 0;

    friend bool operator==(const TrendPickerAccount&, const TrendPickerAccount&) = default;
};

struct TrendPickerAccountList {
    Q_GADGET
    QML_FOREIGN(QList<zm::report::TrendPickerAccount>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(zm::report::TrendPickerAccount)
};

} // namespace zm::report
