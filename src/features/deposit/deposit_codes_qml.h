// The term units of a fixed deposit for QML as the singleton `DepositCodes`:
// one constant property per enumerator, holding its stored code. (QML reads
// enum values only under capitalised names; the enumerators keep their C++
// names, so they are mirrored here.)
#pragma once

#include "domain/deposit/fixed_deposit.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace zm::deposit {

class DepositCodes : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int months READ months CONSTANT)
    Q_PROPERTY(int years READ years CONSTANT)

public:
    explicit DepositCodes(QObject* parent = nullptr) : QObject(parent) {}

    static int months() { return int(DepositPeriodUnit::months); }
    static int years() { return int(DepositPeriodUnit::years); }
};

} // namespace zm::deposit
