#pragma once

// One parsed bill into the ledger, inside the ingest command's unit, in
// four steps: the limits; one read of the facts the guess needs (settings,
// the learned rules that match, the book, its categories, the accounts and
// bank cards); the guess, decided purely on them (domain/auto_bill/
// bill_guess.h); then the writes: a repeat of an earlier report only adds
// to what it repeats (capture_duplicates.h), else the bill is booked at
// once when the rules and the capture allow it, or it becomes a new pending
// draft, and the recent capture log records which.

#include "data/auto_bill/auto_bill_bridge.h"
#include "data/db/connection.h"
#include "domain/auto_bill/auto_map_rules.h"
#include "domain/auto_bill/ingest_candidate.h"

#include <QString>

#include <optional>

namespace zm::auto_bill {

// What one ingest became; its name is its stored form.
enum class AutoBillIngestKind { draftQueued, autoConfirmed, duplicate, skipped };

QString ingestKindName(AutoBillIngestKind kind);

// The result of one ingest, stored as the ingest command's result.
struct AutoBillIngestOutcome {
    AutoBillIngestKind kind = AutoBillIngestKind::skipped;
    std::optional<qint64> draftId; // "d"
    std::optional<QString> recordId; // "r"
    std::optional<qint64> recordType; // "t"
    std::optional<Money> amount; // "m", minor units as a decimal text
    std::optional<QString> merchant; // "n"
    std::optional<qint64> categoryId; // "c"
    std::optional<qint64> assetId; // "a"
    std::optional<qint64> toAssetId; // "b"
    std::optional<QString> parseSource; // "s"

    // The outcome of every refusal: `skipped` and nothing else.
    static const AutoBillIngestOutcome& skippedOutcome();

    // A JSON object with the ten keys in their order, absent ones null.
    QString encode() const;
    // Empty text: skipped; an integer text: duplicate of that draft; else the
    // object (the amount in CNY). Throws Failure(corruptData,
    // "提交结果格式损坏") for a key of the wrong type or text that is no
    // object.
    static AutoBillIngestOutcome decode(const QString& text);
    bool operator==(const AutoBillIngestOutcome&) const = default;
};

// The capture around one candidate.
struct IngestCapture {
    bool allowAutoConfirm = false;
    std::optional<QString> captureId;
    qint64 capturedAtMs = 0; // the capture time, else the bill's time
    std::optional<QString> channel;
    QString commandId; // the ingest command's id
};

struct IngestResult {
    AutoBillIngestOutcome outcome;
    std::optional<AutoBillPromptRequest> prompt; // for a new draft or record
};

// Decides and writes one candidate inside the ingest command (see the
// header). Fails with validation "入账金额须大于 0 且不能超过 88888888888.00",
// "优惠金额无效", the book's "当前尚无可用账本", corruptData
// "账单附加信息格式损坏" for a near record's extra info, and with the
// currency booking's and the record save's Failures; the caller's command
// rolls back every write then.
IngestResult ingestCandidateIn(db::Connection& c, qint64 nowMs, const IngestCandidate& candidate,
                               const IngestCapture& capture);

// Inserts `draft` as a new pending draft row (key "KEY_DRAFT", the encoded
// draft) and returns its id. Fails with the encoder's validation
// "金额超出可存储范围" and with storage errors.
qint64 insertDraftRowIn(db::Connection& c, const AutoBillDraft& draft);

} // namespace zm::auto_bill
