// The balance adjustment of an account: the text its panel opens with and
// the target balance a typed text stands for. A credit card is adjusted by
// its debt (a positive number), every other account by its balance.
#pragma once

#include "core/money.h"

#include <QString>

namespace zm::account {

// The panel's first text: the debt of a card (-balance), else the balance,
// as a plain two-decimal text.
QString adjustmentInitialText(const BigInt& balanceMinor, bool isCredit);

// The target balance in the account's own sign convention (CNY minor units
// as Money). The text is trimmed; one leading "-" is taken off and kept as
// the sign; the rest is read by the shared plain-amount parser (empty: 0,
// "12." and ".5" accepted; the limit 88888888888.00 applies to the
// magnitude). A card's typed debt is negated: 300 becomes -300.00. Fails
// with the parser's Failure for anything else.
Money adjustmentTargetOf(const QString& text, bool isCredit);

} // namespace zm::account
