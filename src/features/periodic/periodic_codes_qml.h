// The periodic rule codes for QML as the singleton `PeriodicCodes`: one
// constant property per enumerator, holding its code, so QML compares
// `f.recordType === PeriodicCodes.transfer` instead of a bare number. (QML
// reads enum values only under capitalised names; the enumerators keep their
// C++ names, so they are mirrored here.)
#pragma once

#include "domain/periodic/periodic_codes.h"
#include "ui/kit/qml_codes.h"

namespace zm::periodic {

class PeriodicCodes : public QObject {
    Q_OBJECT
    ZM_QML_CODES(PeriodicCodes)
    // Record types.
    ZM_QML_CODE(expense, PeriodRecordType::expense)
    ZM_QML_CODE(income, PeriodRecordType::income)
    ZM_QML_CODE(transfer, PeriodRecordType::transfer)
    // Period types.
    ZM_QML_CODE(daily, PeriodType::daily)
    ZM_QML_CODE(weekly, PeriodType::weekly)
    ZM_QML_CODE(monthly, PeriodType::monthly)
    ZM_QML_CODE(yearly, PeriodType::yearly)
    // End modes.
    ZM_QML_CODE(endNever, PeriodEndMode::never)
    ZM_QML_CODE(endCount, PeriodEndMode::count)
    ZM_QML_CODE(endDate, PeriodEndMode::date)
};

} // namespace zm::periodic
