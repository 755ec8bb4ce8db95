// The ingest's entry points (capture_ingest.h). The reading and its AI
// request run before the command; the command's unit decides and writes the
// candidate (candidate_ingest.h).
#include "data/auto_bill/capture_ingest.h"

#include "data/auto_bill/auto_bill_service.h"

#include "core/carried_error.h"
#include "data/db/awaited_error.h"
#include "core/dropped.h"
#include "core/failure.h"
#include "core/sha256.h"
#include "data/auto_bill/bill_reading_service.h"
#include "data/auto_bill/capture_prefill.h"
#include "domain/auto_bill/payment_parser.h"

namespace zm::auto_bill {

namespace {

const QString kAppIntentChannel = QStringLiteral("app_intent");
const QString kAccessibilityChannel = QStringLiteral("accessibility");
const QString kNotificationChannel = QStringLiteral("notification");

std::optional<QString> trimmedOrNone(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    const QString t = text->trimmed();
    if (t.isEmpty())
        return std::nullopt;
    return t;
}

// What the settings document steers.
struct CaptureSteering {
    AutoBillSettings settings;
    QList<CustomRegexExtractRule> rules;
    QStringList keywords;
};

CaptureSteering steeringOf(const std::optional<QString>& document)
{
    CaptureSteering s;
    s.settings = AutoBillSettings::parse(document);
    s.rules = parseCustomRegexRulesFromSettingsJson(document.value_or(QString()));
    s.keywords = normalizeAutoBillExcludedKeywords(s.settings.excludedKeywords());
    return s;
}

BigInt netOf(const ParsedPaymentNotification& p)
{
    const BigInt amount = p.amount.units();
    if (p.discount && p.discount->units() != 0 && p.discount->units() <= amount)
        return amount - p.discount->units();
    return amount;
}

// The events whose prompt is kept back: those the user opened, and their
// twins from another channel (one level deep).
QSet<int> suppressedEvents(const QList<CapturedPaymentEvent>& events, const QSet<QString>& wanted,
                           const CaptureSteering& steering, std::exception_ptr& failure)
{
    QSet<int> suppressed;
    for (int i = 0; i < events.size(); ++i)
        if (events[i].captureId && wanted.contains(events[i].captureId->trimmed()))
            suppressed.insert(i);
    if (suppressed.isEmpty() || events.size() < 2)
        return suppressed;

    std::vector<std::optional<ParsedPaymentNotification>> parsed;
    for (const CapturedPaymentEvent& e : events) {
        const bool customOnly = !steering.settings.isPackageMonitored(e.packageName)
            && canCustomRegexInspectUnlistedPackage(e.packageName, steering.rules);
        parsed.push_back(parsePaymentText(e.rawText, steering.rules, steering.keywords, e.capturedAtMs,
                                          steering.settings.captureStrictness(), e.packageName, customOnly));
    }
    const QSet<int> seeds = suppressed;
    try {
        for (int s : seeds) {
            for (int j = 0; j < events.size(); ++j) {
                if (j == s || suppressed.contains(j) || !parsed[size_t(s)] || !parsed[size_t(j)])
                    continue;
                const ParsedPaymentNotification& a = *parsed[size_t(s)];
                const ParsedPaymentNotification& b = *parsed[size_t(j)];
                if (a.direction != b.direction)
                    continue;
                const QString chA = events[s].channel.value_or(QString());
                const QString chB = events[j].channel.value_or(QString());
                const bool close = qAbs(events[s].capturedAtMs - events[j].capturedAtMs) <= 15000;
                const bool sameDay = (chA == kAccessibilityChannel || chB == kAccessibilityChannel)
                    && isSameDayWithin90s(a.timeMs, b.timeMs);
                if (!close && !sameDay)
                    continue;
                const BigInt netA = netOf(a);
                const BigInt netB = netOf(b);
                if (chA != chB && a.sourceApp == b.sourceApp && netA == netB
                    && areMerchantsCompatibleFor90sDetail(events[s].rawText, a.merchant, a.sourceApp, events[j].rawText,
                                                          b.merchant, b.sourceApp)) {
                    suppressed.insert(j);
                    continue;
                }
                if (!fitsStorageMinor(a.amount.units()) || !fitsStorageMinor(b.amount.units()))
                    throwValidation(QStringLiteral("金额超出可存储范围"));
                if (close && areMerchantsCompatibleForTwin(b.merchant, a.merchant)
                    && isCrossAppPaymentTwin(events[j].capturedAtMs, events[j].channel, netB, events[s].capturedAtMs,
                                             events[s].channel, netA, int(a.direction), a.sourceApp, int(b.direction),
                                             b.sourceApp))
                    suppressed.insert(j);
            }
        }
    } catch (const Failure&) {
        // Every event is still ingested; the failure is raised at the end.
        if (!failure)
            failure = std::current_exception();
    }
    return suppressed;
}

// The result of the ingest command as the awaiting side sees it.
struct IngestRun {
    bool ran = false;
    std::optional<AutoBillPromptRequest> prompt;
};

} // namespace

CaptureIngest::CaptureIngest(AutoBillService& service)
    : m_service(service), m_db(service.database()), m_bridge(service.bridge()), m_reader(service.billReader())
{}

QCoro::Task<int> CaptureIngest::ingestCapturedEvents(std::optional<QSet<QString>> captureIds, bool forceDraftOnly)
{
    const QList<AutoBillIngestOutcome> outcomes =
        co_await ingestCapturedEventsWithOutcomes(std::move(captureIds), forceDraftOnly);
    int count = 0;
    for (const AutoBillIngestOutcome& o : outcomes)
        if (o.kind == AutoBillIngestKind::draftQueued || o.kind == AutoBillIngestKind::autoConfirmed)
            ++count;
    co_return count;
}

QCoro::Task<QList<AutoBillIngestOutcome>>
CaptureIngest::ingestCapturedEventsWithOutcomes(std::optional<QSet<QString>> captureIds, bool forceDraftOnly)
{
    const QList<CapturedPaymentEvent> events = co_await m_bridge->consumeCapturedEvents();
    QList<AutoBillIngestOutcome> outcomes;
    if (events.isEmpty())
        co_return outcomes;
    const std::optional<QString> document = co_await m_db->read(
        [](db::Connection& c) { return AutoBillService::readPreferenceIn(c, db::prefs::autoBillSettings); });
    const CaptureSteering steering = steeringOf(document);
    QSet<QString> wanted;
    for (const QString& id : captureIds.value_or(QSet<QString>()))
        if (!id.trimmed().isEmpty())
            wanted.insert(id.trimmed());
    std::exception_ptr firstFailure;
    const QSet<int> suppressed = suppressedEvents(events, wanted, steering, firstFailure);

    // Every event is ingested, in order, even after one failed: the bridge
    // has already handed them over and would not give them again.
    for (int i = 0; i < events.size(); ++i) {
        IngestEventOptions options;
        options.forceDraftOnly = forceDraftOnly;
        options.settings = steering.settings;
        options.customRules = steering.rules;
        options.suppressPrompt = suppressed.contains(i);
        std::optional<AutoBillIngestOutcome> outcome;
        const std::exception_ptr failure =
            co_await db::awaitedErrorOf(ingestCapturedEvent(events[i], i, std::move(options)), outcome);
        if (outcome)
            outcomes.append(std::move(*outcome));
        else if (!firstFailure)
            firstFailure = failure;
    }
    if (firstFailure)
        std::rethrow_exception(firstFailure);
    co_return outcomes;
}

QCoro::Task<AutoBillIngestOutcome> CaptureIngest::ingestCapturedEvent(CapturedPaymentEvent event, int ordinal,
                                                                      IngestEventOptions options)
{
    const AutoBillSettings settings =
        options.settings ? *options.settings : co_await m_service.configuration().getSettings();
    const bool intent = event.channel == kAppIntentChannel;
    bool customOnly = false;
    if (!intent) {
        if ((event.channel == kNotificationChannel && !settings.enableNotificationCapture())
            || (event.channel == kAccessibilityChannel && !settings.enableAccessibilityCapture()))
            co_return AutoBillIngestOutcome::skippedOutcome();
        if (!settings.isPackageMonitored(event.packageName)) {
            const QList<CustomRegexExtractRule> rules =
                options.customRules ? *options.customRules : co_await m_service.configuration().getCustomRegexRules();
            if (!canCustomRegexInspectUnlistedPackage(event.packageName, rules))
                co_return AutoBillIngestOutcome::skippedOutcome();
            customOnly = true;
        }
    }
    const QStringList keywords = normalizeAutoBillExcludedKeywords(settings.excludedKeywords());
    QString key = event.packageName + QLatin1Char('|') + QString::number(event.capturedAtMs) + QLatin1Char('|')
        + event.rawText + QLatin1Char('|') + QString::number(ordinal) + QLatin1Char('|')
        + wireKey(settings.captureStrictness());
    if (!keywords.isEmpty())
        key += QStringLiteral("|ex:") + keywords.join(QChar(u'\0'));
    if (options.forceDraftOnly || intent || options.suppressPrompt)
        key += QStringLiteral("|draft");
    if (intent)
        key += QStringLiteral("|intent");
    if (customOnly)
        key += QStringLiteral("|customOnly");
    const QString commandId = QStringLiteral("acc-ev:") + crypto::sha256HexOfText(key).left(40);

    IngestTextOptions text;
    text.capturedAtMs = event.capturedAtMs;
    text.allowNonPaymentSkip = true;
    if (intent)
        text.allowColloquialFallback = true;
    text.channel = event.channel;
    text.captureId = event.captureId;
    text.customRegexOnly = customOnly;
    const bool allowAutoConfirm = !intent && !options.forceDraftOnly && !options.suppressPrompt;
    const bool showPrompt = !intent && !options.suppressPrompt;
    co_return co_await ingestPaymentTextWithOutcome(allowAutoConfirm, commandId, showPrompt, event.packageName,
                                                    event.rawText, std::move(text));
}

QCoro::Task<AutoBillIngestOutcome> CaptureIngest::ingestSmartText(bool allowAutoConfirm, QString commandId,
                                                                  std::optional<QString> source, QString text)
{
    co_return co_await ingestPaymentTextWithOutcome(allowAutoConfirm, std::move(commandId), true, std::move(source),
                                                    std::move(text));
}

QCoro::Task<AutoBillIngestOutcome> CaptureIngest::ingestPaymentTextWithOutcome(bool allowAutoConfirm, QString commandId,
                                                                               bool showPrompt,
                                                                               std::optional<QString> source,
                                                                               QString text, IngestTextOptions options)
{
    const std::optional<QString> channel = trimmedOrNone(options.channel);
    const std::optional<QString> captureId = trimmedOrNone(options.captureId);
    const bool colloquialAllowed = options.customRegexOnly ? false
        : options.allowColloquialFallback                  ? *options.allowColloquialFallback
                                                           : !options.allowNonPaymentSkip;
    const bool aiAllowed = colloquialAllowed && channel != kAppIntentChannel && !options.allowNonPaymentSkip;

    const std::optional<QString> document = co_await m_db->read(
        [](db::Connection& c) { return AutoBillService::readPreferenceIn(c, db::prefs::autoBillSettings); });
    const CaptureSteering steering = steeringOf(document);
    const AutoBillCaptureStrictness strictness = steering.settings.captureStrictness();

    // The payload.
    Json payload = Json::array({"auto-bill-ingest-v2", jsontext::toStd(text)});
    payload.push_back(source ? Json(jsontext::toStd(*source)) : Json(nullptr));
    payload.push_back(options.capturedAtMs ? Json(*options.capturedAtMs) : Json(nullptr));
    payload.push_back(options.allowNonPaymentSkip);
    payload.push_back(channel ? Json(jsontext::toStd(*channel)) : Json(nullptr));
    payload.push_back(allowAutoConfirm);
    payload.push_back(jsontext::toStd(wireKey(strictness)));
    if (!steering.keywords.isEmpty()) {
        Json list = Json::array();
        for (const QString& k : steering.keywords)
            list.push_back(jsontext::toStd(k));
        payload.push_back(std::move(list));
    }
    if (!steering.rules.isEmpty()) {
        Json list = Json::array();
        for (const CustomRegexExtractRule& r : steering.rules)
            list.push_back(r.toJson());
        payload.push_back(std::move(list));
    }
    if (options.allowColloquialFallback)
        payload.push_back(*options.allowColloquialFallback ? "colloquial:true" : "colloquial:false");
    if (options.customRegexOnly)
        payload.push_back("customOnly");

    // A committed ingest replays before anything is parsed.
    if (!commandId.isEmpty() && commandId.size() <= kMaxCommandIdLength) {
        const CommandKey key = CommandKey::of(commandId, payload);
        const std::optional<QString> stored =
            co_await m_db->read([key](db::Connection& c) { return journalledResult(c, key); });
        if (stored)
            co_return AutoBillIngestOutcome::decode(*stored);
    }

    BillReadInputs inputs = BillReadInputs::of(steering.settings, steering.rules,
                                               options.capturedAtMs ? *options.capturedAtMs : m_db->clock(), source);
    inputs.customRulesOnly = options.customRegexOnly;
    const std::optional<IngestCandidate> candidate =
        co_await preParse(text, std::move(inputs), BillReadPolicy::capture(colloquialAllowed, aiAllowed));

    auto run = std::make_shared<IngestRun>();
    const bool allowSkip = options.allowNonPaymentSkip;
    IngestCapture capture;
    capture.allowAutoConfirm = allowAutoConfirm;
    capture.captureId = captureId;
    capture.capturedAtMs = options.capturedAtMs ? *options.capturedAtMs : (candidate ? candidate->occurredAtMs : 0);
    capture.channel = channel;
    capture.commandId = commandId;
    Command ingest{payload, [run, candidate, allowSkip, capture](db::Connection& c, qint64 nowMs) {
                       run->ran = true;
                       if (!candidate) {
                           if (allowSkip)
                               return QString();
                           throwValidation(QStringLiteral("未从文本中识别出有效收支金额，请检查粘贴内容"));
                       }
                       IngestResult result = ingestCandidateIn(c, nowMs, *candidate, capture);
                       run->prompt = result.prompt;
                       return result.outcome.encode();
                   }};
    const QString stored = co_await m_service.command(commandId, std::move(ingest));
    const AutoBillIngestOutcome outcome = AutoBillIngestOutcome::decode(stored);

    if (run->ran
        && (outcome.kind == AutoBillIngestKind::draftQueued || outcome.kind == AutoBillIngestKind::autoConfirmed)) {
        if (showPrompt && run->prompt && m_bridge) {
            try {
                co_await m_bridge->showAutoBillPrompt(*run->prompt);
            } catch (const Failure&) {
                // A prompt the host cannot show never fails the ingest.
                countDropped(DropReason::outsideRefusal);
            }
        }
        co_await m_service.notifyChanged();
    }
    co_return outcome;
}

QCoro::Task<std::optional<IngestCandidate>> CaptureIngest::preParse(QString text, BillReadInputs inputs,
                                                                    BillReadPolicy policy)
{
    const std::optional<QString> source = inputs.source;
    const BillReading reading = co_await m_reader->read(std::move(text), std::move(inputs), policy);
    switch (reading.source) {
    case BillReadSource::payment: co_return IngestCandidate::fromPayment(*reading.payment);
    case BillReadSource::ai: co_return IngestCandidate::fromSmart(*reading.bill, friendlyAutoBillAppName(source));
    case BillReadSource::colloquial: {
        const QString label =
            source && !source->trimmed().isEmpty() ? friendlyAutoBillAppName(source) : QStringLiteral("口语识账");
        co_return IngestCandidate::fromSmart(*reading.bill, label);
    }
    case BillReadSource::none:
    case BillReadSource::excluded:
    case BillReadSource::noise: break;
    }
    co_return std::nullopt;
}

} // namespace zm::auto_bill
