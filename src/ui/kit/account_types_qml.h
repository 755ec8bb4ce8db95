// The account kinds for QML as the singleton `AccountTypes`: one constant
// property per stored kind of the asset table's `type` column, so QML
// compares `type === AccountTypes.credit` instead of a bare number.
#pragma once

#include "domain/ledger/account_codes.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace zm::ui {

class AccountTypes : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(AccountTypes)
    QML_SINGLETON
    Q_PROPERTY(int ordinary READ ordinary CONSTANT)
    Q_PROPERTY(int loan READ loan CONSTANT)
    Q_PROPERTY(int credit READ credit CONSTANT)

public:
    explicit AccountTypes(QObject* parent = nullptr) : QObject(parent) {}

    static int ordinary() { return int(ledger::AccountKind::ordinary); }
    static int loan() { return int(ledger::AccountKind::loan); }
    static int credit() { return int(ledger::AccountKind::credit); }
};

} // namespace zm::ui
