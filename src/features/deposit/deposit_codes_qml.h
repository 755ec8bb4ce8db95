// The term units of a fixed deposit for QML as the singleton `DepositCodes`:
// one constant property per enumerator, holding its stored code. (QML reads
// enum values only under capitalised names; the enumerators keep their C++
// names, so they are mirrored here.)
#pragma once

#include "domain/deposit/fixed_deposit.h"
#include "ui/kit/qml_codes.h"

namespace zm::deposit {

class DepositCodes : public QObject {
    Q_OBJECT
    ZM_QML_CODES(DepositCodes)
    ZM_QML_CODE(months, DepositPeriodUnit::months)
    ZM_QML_CODE(years, DepositPeriodUnit::years)
};

} // namespace zm::deposit
