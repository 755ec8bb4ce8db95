// The bank card types for QML as the singleton `BankCardTypes`, so QML
// compares `cardKind === BankCardTypes.credit` instead of a bare number.
#pragma once

#include "domain/bank_card/bank_card_rules.h"
#include "ui/kit/qml_codes.h"

namespace zm::icons {

class BankCardTypes : public QObject {
    Q_OBJECT
    ZM_QML_CODES(BankCardTypes)
    ZM_QML_CODE(debit, bank_card::BankCardType::debit)
    ZM_QML_CODE(credit, bank_card::BankCardType::credit)
};

} // namespace zm::icons
