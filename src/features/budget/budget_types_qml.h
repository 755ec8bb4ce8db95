// The budget kinds for QML as the singleton `BudgetTypes`: one constant
// property per BudgetType enumerator (domain/budget/budget_rules.h), named
// as the enumerator and holding its code, so QML compares `type ===
// BudgetTypes.savingsCategory` instead of a bare number.
#pragma once

#include "domain/budget/budget_rules.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace zm::budget {

class BudgetTypes : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(BudgetTypes)
    QML_SINGLETON
    Q_PROPERTY(int total READ total CONSTANT)
    Q_PROPERTY(int expenseCategory READ expenseCategory CONSTANT)
    Q_PROPERTY(int savingsCategory READ savingsCategory CONSTANT)

public:
    explicit BudgetTypes(QObject* parent = nullptr) : QObject(parent) {}
    static int total() { return budgetTypeCode(BudgetType::total); }
    static int expenseCategory() { return budgetTypeCode(BudgetType::expenseCategory); }
    static int savingsCategory() { return budgetTypeCode(BudgetType::savingsCategory); }
};

} // namespace zm::budget
