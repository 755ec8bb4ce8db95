#pragma once

// One parsed bill inside the ingest's unit: whether it repeats a pending
// draft (which it then enriches), a record a capture booked a moment ago
// (whose empty remark it may fill in) or an entry of the recent capture
// log; else it is booked at once when the learned rules allow it, or it
// becomes a new pending draft. One payment is often reported several
// times: the wallet's notification, the bank's text message, the
// accessibility reader of the payment screen, the same event delivered
// twice. The draft fingerprint matches the same app, type, amounts and
// merchant within one 15-second slot; the cross-channel fingerprint (no
// time, no merchant) matches another channel within 15 s; a gateway app
// and a bank or text-message app within 15 s are twins when the net amounts
// agree; an accessibility capture repeats what lies within 90 s of the same
// local day.

#include "data/auto_bill/auto_bill_bridge.h"
#include "data/auto_bill/capture_prefill.h"
#include "data/db/connection.h"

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

// ---- the twin rules (pure) ----

// |a − b| ≤ 15,000 ms.
bool isWithinCrossChannelWindow(qint64 a, qint64 b);
// "xc1|" + the app's display name lower-cased without white space + "|" +
// type + "|" + net minor units.
QString computeCrossChannelPaymentFingerprint(const BigInt& net, int type, const QString& app);
// The first 32 hex digits of sha256 of app|type|net|amount|merchant|slot,
// the slot being capturedAtMs ÷ 15,000 (truncated).
QString draftFingerprint(const QString& sourceApp, int type, const BigInt& net, const BigInt& amount,
                         const QString& merchant, qint64 capturedAtMs);

// Another channel's report of the same payment: both channels known and
// different, nets and fingerprints equal, within 15 s.
bool isCrossChannelTwin(const QString& fp, const std::optional<QString>& channel, qint64 at, const BigInt& net,
                        const std::optional<QString>& otherFp, const std::optional<QString>& otherChannel,
                        std::optional<qint64> otherAt, const std::optional<BigInt>& otherNet);
// A gateway app and a bank or text-message app reporting the same type and
// net within 15 s (the channels may be equal).
bool isCrossAppPaymentTwin(qint64 at, const std::optional<QString>& channel, const BigInt& net,
                           std::optional<qint64> otherAt, const std::optional<QString>& otherChannel,
                           const BigInt& otherNet, int otherType, const QString& otherApp, int type,
                           const QString& app);
bool areMerchantsCompatibleForTwin(const QString& a, const QString& b);
bool areMerchantsCompatibleFor90sDetail(const QString& existingText, const QString& existingMerchant,
                                        const QString& existingApp, const QString& newText, const QString& newMerchant,
                                        const QString& newApp);
bool areSourcesCompatibleFor90sDetail(const QString& a, const QString& b);
bool isBankOrSmsSourceApp(const QString& s);
bool isGatewaySourceApp(const QString& s);
// Lower-cased and trimmed; empty for the generic words and bare bank or
// wallet labels.
QString normalizeMerchantForTwin(const QString& s);
// Within 90 s and on the same local date.
bool isSameDayWithin90s(qint64 a, qint64 b);
// A payment-detail screen that shows only goods, not the payee.
bool isItemOnlyDetailText(const QString& s);

} // namespace zm::auto_bill
