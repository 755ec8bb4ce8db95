// The savings plan types and cycles for QML as the singleton `SavingsCodes`:
// one constant property per enumerator, holding its stored code, so QML
// compares `vm.planType === SavingsCodes.free` instead of a bare number.
// (QML reads enum values only under capitalised names; the enumerators keep
// their C++ names, so they are mirrored here.)
#pragma once

#include "domain/savings/savings_plan.h"
#include "ui/kit/qml_codes.h"

namespace zm::savings {

// The enums' own namespace for QML (`SavingsEnums`): properties typed with
// them keep their type in the module's type description (see
// ui/kit/qml_codes.h).
namespace savingscodes_qml {
Q_NAMESPACE
QML_FOREIGN_NAMESPACE(zm::savings::savingscodes)
QML_NAMED_ELEMENT(SavingsEnums)
} // namespace savingscodes_qml

class SavingsCodes : public QObject {
    Q_OBJECT
    ZM_QML_CODES(SavingsCodes)
    ZM_QML_CODE(incremental, SavingsPlanType::incremental)
    ZM_QML_CODE(fixed, SavingsPlanType::fixed)
    ZM_QML_CODE(free, SavingsPlanType::free)
    ZM_QML_CODE(daily, SavingsCycle::daily)
    ZM_QML_CODE(weekly, SavingsCycle::weekly)
    ZM_QML_CODE(monthly, SavingsCycle::monthly)
    ZM_QML_CODE(yearly, SavingsCycle::yearly)
};

} // namespace zm::savings
