#pragma once

// The one reading of a text into a bill, shared by the capture ingest, the
// voice screens and the smart quick entry: the user's excluded keywords, the
// payment-text parser (the user's rules first, then the built-in readers),
// then, as the caller's policy allows, the noise gate, the offline colloquial
// reader and the AI reader. The callers differ only in their policy and in
// what they do with the reading.
//
// The reader awaits what lies outside it through `BillReadSteps`: the names
// the colloquial and AI readers are given (read only when the colloquial
// reader runs), the AI reader's settings (read only when the policy could ask
// it) and the AI request itself. It touches no storage of its own.

#include "domain/auto_bill/ai_bill_parser.h"
#include "domain/auto_bill/capture_settings.h"
#include "domain/auto_bill/colloquial_bill.h"
#include "domain/auto_bill/custom_regex_rules.h"
#include "domain/auto_bill/payment_notification.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace zm::auto_bill {

// When the AI reader is asked after the colloquial reader.
enum class BillAiRule {
    never,
    // When the colloquial reader found nothing or only a bill of low
    // confidence.
    whenMissingOrWeak,
    // As the AI settings say: always, or with `fallbackOnly` as
    // whenMissingOrWeak.
    asConfigured,
};

// What a caller lets run after the payment-text parser.
struct BillReadPolicy {
    bool colloquial = true; // the colloquial reader, and after it the AI reader, may run
    bool noiseGate = true; // noise the strictness refuses stops the reading before the colloquial reader
    BillAiRule ai = BillAiRule::never;

    // A captured or ingested text: the noise gate; the AI only when asked
    // for (`ai`) and for a missing or weak colloquial bill.
    static BillReadPolicy capture(bool colloquial, bool ai);
    // A spoken transcript: no noise gate; the AI as configured.
    static BillReadPolicy voice();
    // A typed, pasted or shared text of the smart quick entry: the noise
    // gate; the AI as configured when `ai` (never for a recognised image's
    // text or a parse started from a link's clipboard).
    static BillReadPolicy smartEntry(bool ai);

    bool operator==(const BillReadPolicy&) const = default;
};

// What the reading reads besides the text.
struct BillReadInputs {
    QList<CustomRegexExtractRule> rules;
    QStringList excludedKeywords; // normalised
    AutoBillCaptureStrictness strictness = AutoBillCaptureStrictness::strict;
    qint64 referenceMs = 0;
    std::optional<QString> source; // the package or app the payment parser is told of
    bool customRulesOnly = false; // only the user's rules may read the text; nothing after them

    // The inputs `settings` steers: its excluded keywords normalised and its
    // strictness, with the user's `rules`.
    static BillReadInputs of(const AutoBillSettings& settings, QList<CustomRegexExtractRule> rules, qint64 referenceMs,
                             std::optional<QString> source = std::nullopt);
};

// The names the colloquial and AI readers know the user's books by.
struct BillNames {
    QStringList categories;
    QStringList accounts;
};

// The outside steps of a reading. `names` and `aiConfig` must be set; a
// missing `askAi` means no AI reader (as if not configured).
struct BillReadSteps {
    std::function<QCoro::Task<BillNames>()> names;
    std::function<QCoro::Task<AiBillParserConfig>()> aiConfig;
    // The AI reader's bills for the text; a Failure is its refusal.
    std::function<QCoro::Task<QList<SmartBillParseResult>>(QString text, AiBillParserConfig config, qint64 referenceMs,
                                                           BillNames names)>
        askAi;
};

// Where a reading ended.
enum class BillReadSource {
    none, // no bill: an empty text, or no reader found an amount (or none was allowed to run)
    excluded, // an excluded keyword matched
    payment, // the payment-text parser
    noise, // the noise gate refused the text
    colloquial, // the offline colloquial reader
    ai, // the AI reader
};

struct BillReading {
    BillReadSource source = BillReadSource::none;
    std::optional<ParsedPaymentNotification> payment; // source payment
    std::optional<SmartBillParseResult> bill; // source colloquial or ai (the AI's first bill)
    QList<SmartBillParseResult> aiBills; // source ai: every bill the AI reader gave, in its order

    bool hasBill() const { return payment.has_value() || bill.has_value(); }
    // The colloquial or AI bill's confidence; none for the payment parser's
    // and without a bill.
    std::optional<SmartBillConfidence> confidence() const;
};

// Whether the AI reader is asked after the colloquial reader gave
// `colloquial` (none: nothing), with the reader `configured` and its
// `fallbackOnly` switch.
bool shouldAskAiReader(BillAiRule rule, bool configured, bool fallbackOnly,
                       const std::optional<SmartBillParseResult>& colloquial);

// Reads `text` (CR LF folded and trimmed for the keyword check; each reader
// is given the text as it came). Throws only what the steps throw, but the
// AI request's Failure, which leaves the colloquial bill standing.
QCoro::Task<BillReading> readBill(QString text, BillReadInputs inputs, BillReadPolicy policy, BillReadSteps steps);

} // namespace zm::auto_bill
