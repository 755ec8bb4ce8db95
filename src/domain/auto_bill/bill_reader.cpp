#include "domain/auto_bill/bill_reader.h"

#include "core/dropped.h"
#include "core/failure.h"
#include "domain/auto_bill/noise_gates.h"
#include "domain/auto_bill/payment_parser.h"

namespace zm::auto_bill {

namespace {

bool missingOrWeak(const std::optional<SmartBillParseResult>& bill)
{
    return !bill || bill->confidence == SmartBillConfidence::low;
}

// Whether the rule could ask the AI reader before its settings are known:
// the settings are read only then.
bool mayAskAi(BillAiRule rule, const std::optional<SmartBillParseResult>& colloquial)
{
    switch (rule) {
    case BillAiRule::never: return false;
    case BillAiRule::whenMissingOrWeak: return missingOrWeak(colloquial);
    case BillAiRule::asConfigured: return true;
    }
    return false;
}

BillReading readingOf(BillReadSource source)
{
    BillReading r;
    r.source = source;
    return r;
}

} // namespace

BillReadInputs BillReadInputs::of(const AutoBillSettings& settings, QList<CustomRegexExtractRule> rules,
                                  qint64 referenceMs, std::optional<QString> source)
{
    BillReadInputs in;
    in.rules = std::move(rules);
    in.excludedKeywords = normalizeAutoBillExcludedKeywords(settings.excludedKeywords());
    in.strictness = settings.captureStrictness();
    in.referenceMs = referenceMs;
    in.source = std::move(source);
    return in;
}

BillReadPolicy BillReadPolicy::capture(bool colloquial, bool ai)
{
    return {colloquial, true, ai ? BillAiRule::whenMissingOrWeak : BillAiRule::never};
}

BillReadPolicy BillReadPolicy::voice() { return {true, false, BillAiRule::asConfigured}; }

BillReadPolicy BillReadPolicy::smartEntry(bool ai)
{
    return {true, true, ai ? BillAiRule::asConfigured : BillAiRule::never};
}

std::optional<SmartBillConfidence> BillReading::confidence() const
{
    if (!bill)
        return std::nullopt;
    return bill->confidence;
}

bool shouldAskAiReader(BillAiRule rule, bool configured, bool fallbackOnly,
                       const std::optional<SmartBillParseResult>& colloquial)
{
    if (!configured || !mayAskAi(rule, colloquial))
        return false;
    if (rule == BillAiRule::asConfigured && fallbackOnly)
        return missingOrWeak(colloquial);
    return true;
}

QCoro::Task<BillReading> readBill(QString text, BillReadInputs inputs, BillReadPolicy policy, BillReadSteps steps)
{
    QString clean = text;
    clean.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    clean = clean.trimmed();
    if (clean.isEmpty())
        co_return readingOf(BillReadSource::none);
    if (matchesAutoBillExcludedKeywords(clean, inputs.excludedKeywords))
        co_return readingOf(BillReadSource::excluded);

    if (std::optional<ParsedPaymentNotification> payment =
            parsePaymentText(text, inputs.rules, inputs.excludedKeywords, inputs.referenceMs, inputs.strictness,
                             inputs.source, inputs.customRulesOnly)) {
        BillReading r = readingOf(BillReadSource::payment);
        r.payment = std::move(payment);
        co_return r;
    }
    if (inputs.customRulesOnly || !policy.colloquial)
        co_return readingOf(BillReadSource::none);
    if (policy.noiseGate && isExplicitlyRejectedPaymentNoise(text, inputs.strictness))
        co_return readingOf(BillReadSource::noise);

    const BillNames names = co_await steps.names();
    const std::optional<SmartBillParseResult> colloquial =
        parseNaturalLanguageBill(text, inputs.referenceMs, names.accounts, names.categories);
    BillReading r = readingOf(colloquial ? BillReadSource::colloquial : BillReadSource::none);
    r.bill = colloquial;
    if (!steps.askAi || !mayAskAi(policy.ai, colloquial))
        co_return r;

    const AiBillParserConfig config = co_await steps.aiConfig();
    if (!shouldAskAiReader(policy.ai, config.isConfigured(), config.fallbackOnly, colloquial))
        co_return r;
    try {
        QList<SmartBillParseResult> answer = co_await steps.askAi(text, config, inputs.referenceMs, names);
        if (!answer.isEmpty()) {
            r.source = BillReadSource::ai;
            r.bill = answer.front();
            r.aiBills = std::move(answer);
        }
    } catch (const Failure&) {
        // The AI reader's refusal leaves the colloquial bill.
        countDropped(DropReason::outsideRefusal);
    }
    co_return r;
}

} // namespace zm::auto_bill
