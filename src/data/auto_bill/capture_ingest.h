#pragma once

// CaptureIngest: the job of AutoBillService that turns captured events and
// texts into drafts and records: which captured events are taken, how a
// text is read into a candidate (the bill reader under the capture's
// policy, bill_reading_service.h), how each ingest is made idempotent, and
// what follows the write (prompt, change notice). The reading and its AI
// request run before the command; the command's unit decides and writes
// the candidate (candidate_ingest.h).

#include "data/auto_bill/auto_bill_bridge.h"
#include "data/auto_bill/candidate_ingest.h"
#include "data/db/database.h"
#include "domain/auto_bill/ai_bill_parser.h"
#include "domain/auto_bill/bill_reader.h"
#include "domain/auto_bill/capture_settings.h"
#include "domain/auto_bill/custom_regex_rules.h"

#include <QCoro/QCoroTask>

#include <QSet>

#include <memory>
#include <optional>

namespace zm::auto_bill {

class AutoBillService;
class BillReadingService;

// How one captured event is ingested.
struct IngestEventOptions {
    bool forceDraftOnly = false;
    std::optional<AutoBillSettings> settings; // read afresh when none
    std::optional<QList<CustomRegexExtractRule>> customRules; // read afresh when none
    bool suppressPrompt = false;
};

// How one text is ingested.
struct IngestTextOptions {
    std::optional<bool> allowColloquialFallback;
    bool allowNonPaymentSkip = false;
    std::optional<QString> captureId;
    std::optional<qint64> capturedAtMs;
    std::optional<QString> channel;
    bool customRegexOnly = false;
};

class CaptureIngest {
public:
    // Works in the frame of `service`, which owns it and outlives it.
    explicit CaptureIngest(AutoBillService& service);
    CaptureIngest(const CaptureIngest&) = delete;
    CaptureIngest& operator=(const CaptureIngest&) = delete;

    // Ingests every event the bridge holds, one after another in its order,
    // and returns how many became a draft or a record. Prompts are kept back
    // for the events of `captureIds` and their twins from other channels.
    // Every event is ingested even when one fails; the first failure is
    // raised after the last event.
    QCoro::Task<int> ingestCapturedEvents(std::optional<QSet<QString>> captureIds = std::nullopt,
                                          bool forceDraftOnly = false);
    // The same with one outcome per event.
    QCoro::Task<QList<AutoBillIngestOutcome>>
    ingestCapturedEventsWithOutcomes(std::optional<QSet<QString>> captureIds = std::nullopt,
                                     bool forceDraftOnly = false);
    // One captured event; `ordinal` enters its command id ("acc-ev:" + 40
    // hex digits). `skipped` for a switched-off channel or an unmonitored
    // app no custom rule may read.
    QCoro::Task<AutoBillIngestOutcome> ingestCapturedEvent(CapturedPaymentEvent event, int ordinal,
                                                           IngestEventOptions options = {});
    // One text under `commandId`: a replay returns the stored outcome before
    // anything is parsed; else the text is parsed (excluded keywords, the
    // user's rules, the built-in parser, the colloquial and the AI reader as
    // allowed) and the bill ingested in one command. Fails with validation
    // "未从文本中识别出有效收支金额，请检查粘贴内容" for a text without a bill
    // (unless `allowNonPaymentSkip`), conflict "同一提交标识的内容发生变化",
    // "提交标识无效", and the failures of ingestCandidateIn.
    QCoro::Task<AutoBillIngestOutcome> ingestPaymentTextWithOutcome(bool allowAutoConfirm, QString commandId,
                                                                    bool showPrompt, std::optional<QString> source,
                                                                    QString text, IngestTextOptions options = {});
    // A text pasted or shared by the user (smart entry, a link).
    QCoro::Task<AutoBillIngestOutcome> ingestSmartText(bool allowAutoConfirm, QString commandId,
                                                       std::optional<QString> source, QString text);

private:
    // The reading of an ingested text as the candidate the ingest takes.
    QCoro::Task<std::optional<IngestCandidate>> preParse(QString text, BillReadInputs inputs, BillReadPolicy policy);

    AutoBillService& m_service;
    std::shared_ptr<db::AppDatabase> m_db;
    std::shared_ptr<AutoBillBridge> m_bridge;
    std::shared_ptr<BillReadingService> m_reader;
};

} // namespace zm::auto_bill
