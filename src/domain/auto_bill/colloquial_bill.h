#pragma once

// The offline reader of free Chinese sentences that are not payment
// notifications (typed or pasted text, a voice transcript, a line of a
// receipt, a link's text): 「午饭花了三十五块」, 「昨天打车 23.5 用招行卡」,
// 「从工资卡转到招行信用卡 2000」. From one sentence it derives the record type,
// amount, time, paying and (for transfers) receiving account, a category
// hint, a remark and a confidence grade that tells the caller whether to ask
// the AI reader instead. It knows the user's accounts and categories only as
// two lists of names; pure, no storage, never throws. Amounts and times are
// colloquial_amounts.h.

#include "core/money.h"
#include "domain/auto_bill/colloquial_amounts.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace zm::auto_bill {

// How far a parsed bill may be trusted, best first.
enum class SmartBillConfidence { high, medium, low };

// One bill read from a sentence (shared with the AI reader).
struct SmartBillParseResult {
    qint64 type = 0; // 0 expense, 1 income, 2 transfer
    Money amount = Money::zero(); // CNY from this reader
    std::optional<Money> discount; // only the AI reader fills it
    qint64 timeMs = 0;
    std::optional<QString> assetName; // the paying (transfer: source) account
    std::optional<QString> toAssetName; // the receiving account of a transfer
    std::optional<QString> categoryName; // a hint; need not be a real category
    QString remark;
    SmartBillConfidence confidence = SmartBillConfidence::low;
    QString rawText; // the input trimmed, line breaks kept
    QString source = QStringLiteral("nlp"); // "nlp" here, "ai" from the AI reader
    std::optional<QString> currency; // only the AI reader fills it
    bool assetAmbiguous = false; // the named account fits several (or a tail none)
    bool toAssetAmbiguous = false;

    bool operator==(const SmartBillParseResult&) const = default;
};

// An account mention in a sentence.
struct ColloquialAssetHit {
    QString name; // the account, the spoken label, a tail label or empty
    qsizetype start = 0;
    qsizetype end = 0;
    bool ambiguous = false;
};

// The accounts of a colloquial transfer; both names absent when unknown.
struct ColloquialTransfer {
    std::optional<QString> fromName;
    std::optional<QString> toName;
    bool fromAmbiguous = false;
    bool toAmbiguous = false;
};

// A category hint with its span, or (-1, -1) when it comes from no place.
struct ColloquialCategoryHint {
    std::optional<QString> name;
    qsizetype start = -1;
    qsizetype end = -1;
};

// Every pattern of this file, for the engine check.
QList<NamedPaymentPattern> colloquialBillPatterns();

// The bill of a sentence, or none for an empty text, one over 2,000 units,
// or one without an amount.
std::optional<SmartBillParseResult> parseNaturalLanguageBill(const QString& text, qint64 nowMs,
                                                             const QStringList& assetNames,
                                                             const QStringList& categoryNames);

// 0, 1 or 2: expense words (interest, red packets, paying out) first, then
// transfer, then income cues; expense by default.
qint64 detectNlpDirection(const QString& text);

// The account mentions, by start: the user's names (longest first), the
// built-in wallet and bank words resolved to one of the user's accounts,
// and one card tail.
QList<ColloquialAssetHit> findAssetHits(const QString& text, const QStringList& assetNames);

bool isDebitLikeLabel(const QString& label);
bool isCreditLikeLabel(const QString& label);

// True when the sentence pays someone outside the user's accounts (rent,
// fees, a purchase, 给 a person).
bool hasExternalThirdPartyPayee(const QString& text, const QList<ColloquialAssetHit>& hits);

// The accounts of a transfer between two mentioned accounts, read from the
// words around them; for a sentence already read as a transfer, the best
// guess (or both unknown); none otherwise.
std::optional<ColloquialTransfer> resolveColloquialTransfer(const QString& text, const QList<ColloquialAssetHit>& hits,
                                                            bool directionIsTransfer);

// The user's category named in the text (longest first), else the target
// of an alias word among the user's names, else the keyword category.
ColloquialCategoryHint findCategoryHint(const QString& text, const QStringList& categoryNames, qint64 type);

// The keyword category of a colloquial sentence for `type`, or none.
std::optional<QString> inferColloquialCategoryKeyword(const QString& text, qint64 type);

// The sentence without fillers, punctuation and particles; at most 60
// units.
QString cleanColloquialRemark(const QString& text);

} // namespace zm::auto_bill
