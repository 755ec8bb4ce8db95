#pragma once

// The payment text parser: one captured payment text (a notification, a bank
// message, a shared voucher, a transcript) to one ParsedPaymentNotification.
// It runs the exclusions and noise gates, then the user's own rules in list
// order (the first that yields wins), then the channel gates of the wallet,
// bank and shop apps, then the built-in readers of amount, discount,
// direction, time, accounts, merchant, category and card tail. Pure and
// re-entrant: the caller passes the reference time; no input makes it fail,
// every refusal is "nothing".

#include "domain/auto_bill/capture_settings.h"
#include "domain/auto_bill/custom_regex_rules.h"
#include "domain/auto_bill/payment_notification.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace zm::auto_bill {

// The payment of `text`, or none. `packageOrApp` is the source package or
// app as captured; with `customRegexOnly` only the user's rules may yield.
// The built-in road never sets `sourceCurrency`; `rawText` is the input with
// CR LF folded and trimmed, whatever the parse itself ignored.
std::optional<ParsedPaymentNotification>
parsePaymentText(const QString& text, const QList<CustomRegexExtractRule>& customRules,
                 const QStringList& excludedKeywords, qint64 referenceTimeMs, AutoBillCaptureStrictness strictness,
                 const std::optional<QString>& packageOrApp = std::nullopt, bool customRegexOnly = false);

} // namespace zm::auto_bill
