/*
 * Flattens the results of the payment parser and of the colloquial or AI reader into one
 * IngestCandidate by plain field copies, without checking or converting amounts, times or texts.
 */
#include "domain/auto_bill/ingest_candidate.h"

namespace zm::auto_bill {

IngestCandidate IngestCandidate::fromPayment(const ParsedPaymentNotification& payment)
{
    IngestCandidate c;
    c.type = int(payment.direction);
    c.amount = payment.amount;
    c.discount = payment.discount;
    c.occurredAtMs = payment.timeMs;
    c.sourceApp = payment.sourceApp;
    c.merchant = payment.merchant;
    c.accountHint1 = payment.accountHint1;
    c.accountHint2 = payment.accountHint2;
    c.categoryHint = payment.categoryHint;
    c.cardTail = payment.cardTail;
    c.sourceCurrency = payment.sourceCurrency;
    c.rawText = payment.rawText;
    c.isRefund = payment.isRefund;
    c.parseSource = QStringLiteral("payment");
    return c;
}

// The bill's remark stands in as merchant and its two asset names as account hints. cardTail and
// isRefund are not set here, so they keep their defaults: no tail, not a refund.
IngestCandidate IngestCandidate::fromSmart(const SmartBillParseResult& bill, const QString& label)
{
    IngestCandidate c;
    c.type = int(bill.type);
    c.amount = bill.amount;
    c.discount = bill.discount;
    c.occurredAtMs = bill.timeMs;
    c.sourceApp = label;
    c.merchant = bill.remark;
    c.accountHint1 = bill.assetName;
    c.accountHint2 = bill.toAssetName;
    c.categoryHint = bill.categoryName;
    c.sourceCurrency = bill.currency;
    c.rawText = bill.rawText;
    c.parseSource = bill.source;
    return c;
}

} // namespace zm::auto_bill
