// The codes of a periodic rule: the kind of record it produces (column
// record_type), its period type (column period_type) and how it ends (from
// its end value). `periodiccodes` only gives the enums a meta-object; QML
// reads them through the PeriodicCodes singleton (features/periodic).
#pragma once

#include <QObject>

namespace zm::periodic {

namespace periodiccodes {
Q_NAMESPACE

// The `record_type` of a rule (the records it produces).
enum class PeriodRecordType : int {
    expense = 0,
    income = 1,
    transfer = 2,
};
Q_ENUM_NS(PeriodRecordType)

// The `period_type` of a rule.
enum class PeriodType : int {
    daily = 0,
    weekly = 1,
    monthly = 2,
    yearly = 3,
};
Q_ENUM_NS(PeriodType)

// How a rule ends, from its end value.
enum class PeriodEndMode : int {
    never = 0,
    count,
    date,
};
Q_ENUM_NS(PeriodEndMode)

} // namespace periodiccodes

using periodiccodes::PeriodEndMode;
using periodiccodes::PeriodRecordType;
using periodiccodes::PeriodType;

} // namespace zm::periodic
