#pragma once

// The last four digits of a card number that a text names (「尾号1234」,
// 「(1234)」, 「信用卡1234」), read alone: what the payment-text readers, the
// quick entry and the entity references ask before they match a card or an
// account. Pure.

#include "core/ecma_regex.h"

#include <QString>

#include <optional>

namespace zm::bank_card {

// Pickup, queue, table, phone, order, serial and code numbers, blanked
// before a tail is sought.
const EcmaRegex& nonCardFourDigitContextScrub();
// The three tail patterns in the order they are tried; group 1 the digits.
const EcmaRegex& labelledCardTailPattern();
const EcmaRegex& bracketedCardTailPattern();
const EcmaRegex& bankWordCardTailPattern();
// Four digits and nothing else.
const EcmaRegex& fourDigitsPattern();

// The trimmed text when it is four digits, else none.
std::optional<QString> exactFourDigitTail(const std::optional<QString>& text);

// The four-digit card tail a text names, or none: the trimmed text itself
// when it is four digits, else the first tail pattern that matches once
// non-card numbers are blanked.
std::optional<QString> extractFourDigitCardTail(const std::optional<QString>& text);

} // namespace zm::bank_card
