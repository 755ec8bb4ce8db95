// The two kinds of loan for QML as the singleton `DebtCodes`: one constant
// property each, holding the loan account's stored sub-type, so QML compares
// `subType === DebtCodes.borrowed` instead of a bare number.
#pragma once

#include "domain/ledger/account_codes.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace zm::debt {

class DebtCodes : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int lent READ lent CONSTANT)
    Q_PROPERTY(int borrowed READ borrowed CONSTANT)

public:
    explicit DebtCodes(QObject* parent = nullptr) : QObject(parent) {}

    static int lent() { return int(ledger::kLoanSubTypeLent); }
    static int borrowed() { return int(ledger::kLoanSubTypeBorrowed); }
};

} // namespace zm::debt
