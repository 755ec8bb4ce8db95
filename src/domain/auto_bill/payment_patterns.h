#pragma once

// Every pattern the payment-text readers run, by name: what the check
// against an ECMAScript engine and the benchmarks walk. Each reader's file
// lists its own.

#include "core/ecma_regex.h"

#include <QList>

namespace zm::auto_bill {

using NamedPaymentPattern = NamedEcmaPattern;

QList<NamedPaymentPattern> cardTailPatterns();
QList<NamedPaymentPattern> categoryLexiconPatterns();
QList<NamedPaymentPattern> noiseGatePatterns();
QList<NamedPaymentPattern> paymentAmountPatterns();
QList<NamedPaymentPattern> paymentDetailPatterns();
QList<NamedPaymentPattern> paymentNotificationPatterns();

// All of the above, in that order.
QList<NamedPaymentPattern> paymentTextPatterns();

} // namespace zm::auto_bill
