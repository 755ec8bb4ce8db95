// Today's place in a book's periods, for the period pickers' current mark:
// the billing month (year and month) and the billing year that hold today.
#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace zm::fw {

class PeriodMark {
    Q_GADGET
    QML_VALUE_TYPE(periodMark)
    Q_PROPERTY(int year MEMBER year CONSTANT)
    Q_PROPERTY(int month MEMBER month CONSTANT)
    Q_PROPERTY(int billingYear MEMBER billingYear CONSTANT)

public:
    int year = 0;
    int month = 0;
    int billingYear = 0;

    // The mark of `nowMs` in periods that start on `startDay`.
    static PeriodMark of(qint64 nowMs, int startDay);
    friend bool operator==(const PeriodMark&, const PeriodMark&) = default;
};

} // namespace zm::fw
