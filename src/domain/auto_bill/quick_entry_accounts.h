#pragma once

// What a quick-entry bill (a voice transcript, a typed or pasted line) is
// resolved against before it is booked or reviewed: the accounts it may
// use, the account a hint or a card tail names, whether a spoken bill is
// complete enough to book without review, and the resolution of one parsed
// bill's type, category, accounts and texts against the learned rules and
// the book. Pure; nothing here reads storage or fails.
//
// A bill has two sets of accounts: the auto accounts, which a booking
// without review may use (a rule's account when its rule allows automatic
// confirmation, else an account the text names unambiguously), and the
// draft accounts shown for review, which may also come from a looser name
// or card-tail match and the default account.

#include "core/money.h"
#include "domain/auto_bill/auto_map_rules.h"
#include "domain/auto_bill/bill_reader.h"
#include "domain/auto_bill/card_tails.h"
#include "domain/auto_bill/colloquial_bill.h"
#include "domain/auto_bill/payment_notification.h"
#include "domain/automation/entity_refs.h"
#include "domain/catalog/category_tree_rules.h"

#include <QList>
#include <QString>

#include <optional>

namespace zm::auto_bill {

// The accounts a quick-entry bill may use, in the order of `accounts`: not
// loan accounts (type 4), active (status 0), and unbound or bound to
// `bookId` among others.
QList<automation::FundingAssetRef> quickEntryCandidateAccounts(const QList<automation::FundingAssetRef>& accounts,
                                                               const QList<automation::AssetBookLink>& links,
                                                               qint64 bookId);

// The names a quick-entry reading gives its colloquial and AI readers: the
// visible ones of `categories` and every one of `candidates`
// (quickEntryCandidateAccounts), in their order.
BillNames quickEntryBillNames(const QList<catalog::CategoryRef>& categories,
                              const QList<automation::FundingAssetRef>& candidates);

// The one candidate a spoken account hint names plainly: none for an
// ambiguous, absent or blank hint, a given card tail or a hint with a
// four-digit tail; the one candidate whose trimmed, lower-cased name equals
// the hint's (none for several); else the one whose non-empty name contains
// the hint or is contained in it (none for none or several).
std::optional<automation::FundingAssetRef>
matchUnambiguousDirectSpokenAsset(const std::optional<QString>& cardTail,
                                  const QList<automation::FundingAssetRef>& candidates, bool ambiguous,
                                  const std::optional<QString>& hint);

// What the card-tail step of the two matchers below also reads.
struct AssetTailContext {
    std::optional<QString> cardTail;
    std::optional<QString> rawText;
    std::optional<QString> sourceApp;
};

// The account a hint or a card tail names: the name step
// (automation::matchFundingAssetByHint) only when no card tail is given and
// the hint carries no four-digit tail, then the tail step through the bank
// cards (matchBankCardOrAssetByTail); none when neither finds a candidate.
std::optional<automation::FundingAssetRef>
matchAssetOrTail(const QList<automation::FundingAssetRef>& candidates, const QList<BankCardTailCandidate>& bankCards,
                 qint64 bookId, const QList<automation::AssetBookLink>& links, const std::optional<QString>& hint,
                 const AssetTailContext& context = {});

// The smart entry's form of the same: the name step always runs first.
std::optional<automation::FundingAssetRef> matchAssetByHintOrTail(const QList<automation::FundingAssetRef>& candidates,
                                                                  const QList<BankCardTailCandidate>& bankCards,
                                                                  qint64 bookId,
                                                                  const QList<automation::AssetBookLink>& links,
                                                                  const std::optional<QString>& hint,
                                                                  const AssetTailContext& context = {});

// Whether a spoken bill may be booked without review: an amount above 0
// and at most 88,888,888,888.00, a discount not above it, and for a
// transfer (type 2) two different accounts, for any other type a category
// and an account.
bool areAllVoiceElementsComplete(std::optional<qint64> assetId, std::optional<qint64> categoryId,
                                 const std::optional<Money>& discount, const Money& amount,
                                 std::optional<qint64> toAssetId, int type);

// Whether a recogniser's error code names a cause the speech-engine
// settings can fix: the trimmed, upper-cased code contains "PERMISSION",
// "UNSUPPORTED", "SERVICE_" or "NETWORK".
bool shouldShowEngineSettingsForErrorCode(const QString& code);

// The engine labels of a parsed spoken bill.
inline const QString kVoicePaymentEngineLabel = QStringLiteral("语音支付解析");
inline const QString kVoiceOfflineEngineLabel = QStringLiteral("口语离线识账");
inline const QString kVoiceAiEngineLabel = QStringLiteral("AI 语音解析");

// One parsed bill in the form common to both readers.
struct QuickParsedBill {
    int type = 0;
    Money amount = Money::zero();
    std::optional<Money> discount;
    qint64 recordTime = 0;
    QString keywordText; // the merchant, or the colloquial bill's cleaned remark
    std::optional<QString> accountHint;
    std::optional<QString> toAccountHint;
    std::optional<QString> categoryHint;
    bool accountHintAmbiguous = false;
    bool toAccountHintAmbiguous = false;
    std::optional<QString> currency;
    QString engineLabel;
    bool fromPaymentText = false;
    std::optional<QString> cardTail; // the payment-text reader's only
    std::optional<QString> sourceApp; // the payment-text reader's only

    static QuickParsedBill fromPayment(const ParsedPaymentNotification& payment);
    // A colloquial bill; labelled as the AI's when its source is "ai".
    static QuickParsedBill fromSmart(const SmartBillParseResult& bill);
};

// What a bill is resolved against, read once per evaluation.
struct QuickResolveInputs {
    QString transcript; // trimmed
    qint64 bookId = 1;
    QList<catalog::CategoryRef> categories; // the book's, hidden ones included
    QList<automation::FundingAssetRef> candidates; // quickEntryCandidateAccounts
    QList<automation::AssetBookLink> links;
    QList<BankCardTailCandidate> bankCards;
    QList<AutoMapRule> rules;
    std::optional<qint64> defaultAccountId; // set only when the default is chosen automatically
    bool keepRawTranscriptRemark = false;
};

// The resolved bill.
struct QuickResolvedBill {
    int type = 0;
    std::optional<qint64> categoryId;
    std::optional<qint64> autoAssetId;
    std::optional<qint64> autoToAssetId;
    std::optional<qint64> draftAssetId;
    std::optional<qint64> draftToAssetId;
    QString keyword; // the remark when the keyword text is blank
    QString remark;
    std::optional<QString> currency;

    bool operator==(const QuickResolvedBill&) const = default;
};

// The category of a bill of `type` (none for a transfer) among the visible
// categories of its direction: the rule's, else a sub-category the hint
// names (a payment text's only by the lexicon), else the lexicon's over the
// keyword and the transcript, else the hint's; none when nothing matches.
std::optional<qint64> resolveQuickCategory(const QuickParsedBill& bill, const QList<catalog::CategoryRef>& categories,
                                           const QString& transcript, int type, std::optional<qint64> ruleCategoryId);

// Resolves `bill`: the learned rules over its keyword, hints and the
// transcript (a rule's type replaces the parsed one), then the category
// (none for a transfer: the rule's, the hint's, a sub-category the hint
// names, the lexicon's), the accounts (see the note at the top of this
// file), the keyword, remark and currency.
QuickResolvedBill resolveQuickParsedBill(const QuickParsedBill& bill, const QuickResolveInputs& inputs);

} // namespace zm::auto_bill
