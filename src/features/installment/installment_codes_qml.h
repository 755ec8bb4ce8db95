// The instalment plan's rule codes for QML as the singleton
// `InstallmentCodes`: one constant property per enumerator, holding its
// stored code. (QML reads enum values only under capitalised names; the
// enumerators keep their C++ names, so they are mirrored here.)
#pragma once

#include "domain/installment/installment_rules.h"
#include "ui/kit/qml_codes.h"

namespace zm::installment {

class InstallmentCodes : public QObject {
    Q_OBJECT
    ZM_QML_CODES(InstallmentCodes)
    // How the fee is charged.
    ZM_QML_CODE(feeFirstPeriod, FeeCharging::firstPeriod)
    ZM_QML_CODE(feeSpread, FeeCharging::spread)
    ZM_QML_CODE(feeLastPeriod, FeeCharging::lastPeriod)
    // How each period's amount is rounded.
    ZM_QML_CODE(floorMinor, InstallmentRounding::floorMinor)
    ZM_QML_CODE(halfUpWhole, InstallmentRounding::halfUpWhole)
    ZM_QML_CODE(halfUpMinor, InstallmentRounding::halfUpMinor)
    ZM_QML_CODE(floorWhole, InstallmentRounding::floorWhole)
    // Where the remainder goes.
    ZM_QML_CODE(remainderFirst, RemainderPeriod::first)
    ZM_QML_CODE(remainderLast, RemainderPeriod::last)
};

} // namespace zm::installment
