#pragma once

// The currency a text names by code, sign or word ("HK$", "USD", "美元",
// "€", "¥", "元"…): what the payment-text readers, the links and the
// recognition ask of an amount's text. Pure.

#include "core/ecma_regex.h"

#include <QList>
#include <QString>

#include <optional>

namespace zm::catalog {

// The currency code a text names ("HKD", "USD", "EUR", "GBP", "JPY",
// "CNY"), tested in that fixed order; none for blank text or no hit.
std::optional<QString> detectExplicitPaymentCurrency(const std::optional<QString>& text);

// The patterns of those tests, by name, for the engine check.
QList<NamedEcmaPattern> explicitCurrencyPatterns();

} // namespace zm::catalog
