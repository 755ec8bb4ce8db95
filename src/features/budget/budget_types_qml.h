// The budget kinds for QML as the singleton `BudgetTypes`: one constant
// property per BudgetType enumerator (domain/budget/budget_rules.h), named
// as the enumerator and holding its code, so QML compares `type ===
// BudgetTypes.savingsCategory` instead of a bare number.
#pragma once

#include "domain/budget/budget_rules.h"
#include "ui/kit/qml_codes.h"

namespace zm::budget {

class BudgetTypes : public QObject {
    Q_OBJECT
    ZM_QML_CODES(BudgetTypes)
    ZM_QML_CODE(total, budgetTypeCode(BudgetType::total))
    ZM_QML_CODE(expenseCategory, budgetTypeCode(BudgetType::expenseCategory))
    ZM_QML_CODE(savingsCategory, budgetTypeCode(BudgetType::savingsCategory))
};

} // namespace zm::budget
