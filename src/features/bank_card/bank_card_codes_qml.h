// The card-type enum's own namespace for QML (`BankCardEnums`): properties
// typed with it keep their type in the module's type description (see
// ui/kit/qml_codes.h); QML compares them against `BankCardTypes`.
#pragma once

#include "domain/bank_card/bank_card_rules.h"

#include <QtQml/qqmlregistration.h>

namespace zm::bank_card {

namespace bankcardcodes_qml {
Q_NAMESPACE
QML_FOREIGN_NAMESPACE(zm::bank_card::bankcardcodes)
QML_NAMED_ELEMENT(BankCardEnums)
} // namespace bankcardcodes_qml

} // namespace zm::bank_card
