#pragma once

// One parsed bill on its way into the capture, whichever reader gave it (the
// payment parser, the colloquial reader or the AI reader). Pure values.

#include "core/money.h"
#include "domain/auto_bill/colloquial_bill.h"
#include "domain/auto_bill/payment_notification.h"

#include <QString>

#include <optional>

namespace zm::auto_bill {

struct IngestCandidate {
    int type = 0; // 0 expense, 1 income, 2 transfer
    Money amount = Money::zero();
    std::optional<Money> discount;
    qint64 occurredAtMs = 0;
    QString sourceApp; // display name
    QString merchant;
    std::optional<QString> accountHint1;
    std::optional<QString> accountHint2;
    std::optional<QString> categoryHint;
    std::optional<QString> cardTail;
    std::optional<QString> sourceCurrency;
    QString rawText;
    bool isRefund = false;
    QString parseSource = QStringLiteral("payment"); // "payment", "nlp" or "ai"

    static IngestCandidate fromPayment(const ParsedPaymentNotification& payment);
    // A colloquial or AI bill, its source app named `label`.
    static IngestCandidate fromSmart(const SmartBillParseResult& bill, const QString& label);
};

} // namespace zm::auto_bill
