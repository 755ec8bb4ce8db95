#pragma once

// What every reader of captured payment texts shares: the parsed payment
// (ParsedPaymentNotification), the source app of a text, the three channel
// patterns that tell an official wallet, bank or shop text from chatter, and
// the currency a text names explicitly. Pure functions and constants.
//
// Every pattern of the payment-text readers is ECMAScript source run through
// core/ecma_regex (see there for the dialect); named patterns compile once,
// on first use. The readers never fail on text: an unusable text gives no
// result. Amounts are CNY Money whatever sign the text shows; the capture's
// currency is decided later from `sourceCurrency` or the raw text.

#include "core/ecma_regex.h"
#include "core/money.h"
#include "domain/catalog/currency_text.h"
#include "domain/ledger/ledger_entry.h"

#include <QString>

#include <optional>

namespace zm::auto_bill {

// One payment read from a text.
struct ParsedPaymentNotification {
    ledger::RecordType direction = ledger::RecordType::expense; // expense, income or transfer
    Money amount = Money::zero(); // gross, before any discount; positive
    std::optional<Money> discount; // when not above amount, paid = amount − discount
    qint64 timeMs = 0;
    QString sourceApp;
    QString merchant; // at most 40 UTF-16 units when read from a line; empty when none
    std::optional<QString> accountHint1; // where the money left (income: arrived)
    std::optional<QString> accountHint2; // the destination of a transfer, withdrawal or top-up
    std::optional<QString> categoryHint;
    QString rawText; // CR LF folded to LF, trimmed
    bool isRefund = false;
    std::optional<QString> cardTail; // four digits
    std::optional<QString> sourceCurrency; // set only by the user's own rules

    bool operator==(const ParsedPaymentNotification&) const = default;
};

// Official wallet texts (payment vouchers, receipts, transfers, red packets).
const EcmaRegex& wechatOfficialChannelPattern();
// A bank app's header or account words.
const EcmaRegex& bankChannelHeaderOrAccountPattern();
// A completed order of a shopping or service app.
const EcmaRegex& ecommerceCompletionPattern();
// A bracketed bank sender such as 【招商银行】; group 1 the name.
const EcmaRegex& bankSenderPattern();

// The currency a text names is read with the currencies
// (domain/catalog/currency_text.h) and named here as the readers' own.
using catalog::detectExplicitPaymentCurrency;

// The display name of the app a text came from: the package's name when one
// is given (the shortcuts ids aside), else the wallet, bank or app the text
// names, "快捷指令" for a shortcut naming none, "自动识别" otherwise.
QString detectSourceApp(const QString& rawText, const std::optional<QString>& packageOrApp);

} // namespace zm::auto_bill
