/*
 * Joins the separate readers' pattern lists into one, built afresh on each call.
 */
#include "domain/auto_bill/payment_patterns.h"

namespace zm::auto_bill {

QList<NamedPaymentPattern> paymentTextPatterns()
{
    return cardTailPatterns() + categoryLexiconPatterns() + noiseGatePatterns() + paymentAmountPatterns()
        + paymentDetailPatterns() + paymentNotificationPatterns();
}

} // namespace zm::auto_bill
