// The periodic rule codes for QML as the singleton `PeriodicCodes`: one
// constant property per enumerator, holding its code, so QML compares
// `f.recordType === PeriodicCodes.transfer` instead of a bare number. (QML
// reads enum values only under capitalised names; the enumerators keep their
// C++ names, so they are mirrored here.)
#pragma once

#include "domain/periodic/periodic_codes.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace zm::periodic {

class PeriodicCodes : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // Record types.
    Q_PROPERTY(int expense READ expense CONSTANT)
    Q_PROPERTY(int income READ income CONSTANT)
    Q_PROPERTY(int transfer READ transfer CONSTANT)
    // Period types.
    Q_PROPERTY(int daily READ daily CONSTANT)
    Q_PROPERTY(int weekly READ weekly CONSTANT)
    Q_PROPERTY(int monthly READ monthly CONSTANT)
    Q_PROPERTY(int yearly READ yearly CONSTANT)
    // End modes.
    Q_PROPERTY(int endNever READ endNever CONSTANT)
    Q_PROPERTY(int endCount READ endCount CONSTANT)
    Q_PROPERTY(int endDate READ endDate CONSTANT)

public:
    explicit PeriodicCodes(QObject* parent = nullptr) : QObject(parent) {}

    static int expense() { return int(PeriodRecordType::expense); }
    static int income() { return int(PeriodRecordType::income); }
    static int transfer() { return int(PeriodRecordType::transfer); }
    static int daily() { return int(PeriodType::daily); }
    static int weekly() { return int(PeriodType::weekly); }
    static int monthly() { return int(PeriodType::monthly); }
    static int yearly() { return int(PeriodType::yearly); }
    static int endNever() { return int(PeriodEndMode::never); }
    static int endCount() { return int(PeriodEndMode::count); }
    static int endDate() { return int(PeriodEndMode::date); }
};

} // namespace zm::periodic
