// The instalment plan's rule codes for QML as the singleton
// `InstallmentCodes`: one constant property per enumerator, holding its
// stored code. (QML reads enum values only under capitalised names; the
// enumerators keep their C++ names, so they are mirrored here.)
#pragma once

#include "domain/installment/installment_rules.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace zm::installment {

class InstallmentCodes : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // How the fee is charged.
    Q_PROPERTY(int feeFirstPeriod READ feeFirstPeriod CONSTANT)
    Q_PROPERTY(int feeSpread READ feeSpread CONSTANT)
    Q_PROPERTY(int feeLastPeriod READ feeLastPeriod CONSTANT)
    // How each period's amount is rounded.
    Q_PROPERTY(int floorMinor READ floorMinor CONSTANT)
    Q_PROPERTY(int halfUpWhole READ halfUpWhole CONSTANT)
    Q_PROPERTY(int halfUpMinor READ halfUpMinor CONSTANT)
    Q_PROPERTY(int floorWhole READ floorWhole CONSTANT)
    // Where the remainder goes.
    Q_PROPERTY(int remainderFirst READ remainderFirst CONSTANT)
    Q_PROPERTY(int remainderLast READ remainderLast CONSTANT)

public:
    explicit InstallmentCodes(QObject* parent = nullptr) : QObject(parent) {}

    static int feeFirstPeriod() { return int(FeeCharging::firstPeriod); }
    static int feeSpread() { return int(FeeCharging::spread); }
    static int feeLastPeriod() { return int(FeeCharging::lastPeriod); }
    static int floorMinor() { return int(InstallmentRounding::floorMinor); }
    static int halfUpWhole() { return int(InstallmentRounding::halfUpWhole); }
    static int halfUpMinor() { return int(InstallmentRounding::halfUpMinor); }
    static int floorWhole() { return int(InstallmentRounding::floorWhole); }
    static int remainderFirst() { return int(RemainderPeriod::first); }
    static int remainderLast() { return int(RemainderPeriod::last); }
};

} // namespace zm::installment
