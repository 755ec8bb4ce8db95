#pragma once

// Whether a parsed bill repeats a pending draft (which it then enriches), a
// record a capture booked a moment ago (whose empty remark it may fill in)
// or an entry of the recent capture log. One payment is often reported several
// times: the wallet's notification, the bank's text message, the
// accessibility reader of the payment screen, the same event delivered
// twice. The draft fingerprint matches the same app, type, amounts and
// merchant within one 15-second slot; the cross-channel fingerprint (no
// time, no merchant) matches another channel within 15 s; a gateway app
// and a bank or text-message app within 15 s are twins when the net amounts
// agree; an accessibility capture repeats what lies within 90 s of the same
// local day.

#include "data/auto_bill/candidate_ingest.h"
#include "data/auto_bill/capture_log.h"
#include "data/db/connection.h"
#include "domain/auto_bill/bill_guess.h"

#include <QString>

#include <optional>

namespace zm::auto_bill {

// The values of one candidate that the repeat search and the writes
// compare and store, worked out once per ingest from the candidate, its
// capture and the guess.
struct IngestFacts {
    IngestFacts(const IngestCandidate& candidate, const IngestCapture& capture, const BillGuess& guess, qint64 bookId);

    const IngestCandidate& candidate;
    const IngestCapture& capture;
    int type = 0;
    BigInt amount;
    BigInt net; // the amount less a discount that applies
    QString merchant;
    QString fingerprint; // draftFingerprint of the candidate's own merchant
    QString crossFingerprint;
    qint64 bookId = 0;
    std::optional<qint64> ruleCategory;
    std::optional<qint64> categoryId;
    AccountChoice funding;
    AccountChoice target;
    bool ruleGaveAsset = false;
    // The candidate's side of the merchant rules, computed once: the
    // merchant as the twin rules compare it, and whether its text is a
    // goods-only detail screen (first asked).
    QString twinMerchant;
    mutable std::optional<bool> itemOnlyText;
};

// What an earlier report of the same payment left: a pending draft or a
// booked record.
struct RepeatOf {
    std::optional<qint64> draftId;
    std::optional<QString> recordId;
};

// The draft or record the candidate repeats, searched in four passes:
// pending drafts by fingerprint or twin rules, screen captures of pending
// drafts, records booked a moment ago (screen captures only), and the
// recent capture log. The first repeat found takes what the candidate adds:
// a draft is enriched and the capture id traced to it in `log` (written
// back when it changed), a record's empty remark filled in. None when
// nothing repeats. Fails with corruptData "账单附加信息格式损坏" for a near
// record's extra info, the record edit's Failures and storage errors.
std::optional<RepeatOf> findRepeatIn(db::Connection& c, qint64 nowMs, const IngestFacts& f, RecentCaptureLog& log);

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
