// The savings plan types and cycles for QML as the singleton `SavingsCodes`:
// one constant property per enumerator, holding its stored code, so QML
// compares `vm.planType === SavingsCodes.free` instead of a bare number.
// (QML reads enum values only under capitalised names; the enumerators keep
// their C++ names, so they are mirrored here.)
#pragma once

#include "domain/savings/savings_plan.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace zm::savings {

class SavingsCodes : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int incremental READ incremental CONSTANT)
    Q_PROPERTY(int fixed READ fixed CONSTANT)
    Q_PROPERTY(int free READ free CONSTANT)
    Q_PROPERTY(int daily READ daily CONSTANT)
    Q_PROPERTY(int weekly READ weekly CONSTANT)
    Q_PROPERTY(int monthly READ monthly CONSTANT)
    Q_PROPERTY(int yearly READ yearly CONSTANT)

public:
    explicit SavingsCodes(QObject* parent = nullptr) : QObject(parent) {}

    static int incremental() { return int(SavingsPlanType::incremental); }
    static int fixed() { return int(SavingsPlanType::fixed); }
    static int free() { return int(SavingsPlanType::free); }
    static int daily() { return int(SavingsCycle::daily); }
    static int weekly() { return int(SavingsCycle::weekly); }
    static int monthly() { return int(SavingsCycle::monthly); }
    static int yearly() { return int(SavingsCycle::yearly); }
};

} // namespace zm::savings
