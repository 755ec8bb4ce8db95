#pragma once

// Card tails and bank codes: the last four digits of a card number that a
// payment text names (「尾号1234」, 「(1234)」, 「信用卡1234」), the bank it
// names as a canonical code, and the one account that tail, bank and card
// kind point to, through the user's bank-card memos or the account names.
// Pure: the callers load accounts and memos and pass them in as candidates.
// Loan accounts, accounts that are not active or not visible in the book,
// and memos linked to such accounts are ignored silently.

#include "core/ecma_regex.h"
#include "domain/bank_card/card_tail_text.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace zm::auto_bill {

// One account offered for matching, from its row.
struct AssetTailCandidate {
    qint64 id = 0;
    QString name;
    qint64 type = 0; // stored asset.type code; compared as ledger::AccountKind
    qint64 status = 0; // stored asset.status code
    bool visibleInBook = true; // no book bindings, or bound to the book being booked
};

// One bank-card memo, from its row.
struct BankCardTailCandidate {
    qint64 cardType = 0; // stored bank_card.card_type code; compared as bank_card::BankCardType
    QString cardName;
    QString cardNo; // as recorded: blanks, hyphens and asterisks allowed
    qint64 cardAssetId = -1; // the linked account; below 1 means none
    QString remark;
};

// The card kind a text or memo names.
enum class CardKind { credit, debit };

// The tail readers live with the bank cards (domain/bank_card/card_tail_text.h)
// and are named here as the payment-text readers' own.
using bank_card::extractFourDigitCardTail;
using bank_card::nonCardFourDigitContextScrub;

// The bank code ("cmb", "icbc", …) of the first table row with a keyword
// in the text (Latin keywords as whole words; transit words blanked
// first), "pingan" for 平安 with a card word, else none.
std::optional<QString> detectCanonicalBankCode(const QString& text);

// The card kind the text names: credit or debit alone; none for both or
// neither.
std::optional<CardKind> detectCardKindCue(const QString& text);

// The id of the one eligible account the tail points to (the tail given,
// else read from the hint, else from the text), narrowed by the bank and
// card kind the hint or text names; none when no account or several remain.
std::optional<qint64>
matchBankCardOrAssetByTail(const QList<AssetTailCandidate>& assets, const QList<BankCardTailCandidate>& cards,
                           const std::optional<QString>& cardTail, const std::optional<QString>& accountHint,
                           const std::optional<QString>& rawText, const std::optional<QString>& sourceApp);

// How many different eligible accounts the four-digit tail points to
// through memos or names, with no bank or kind filter; 0 for a tail that is
// not four digits.
int countDistinctAssetsWithCardTail(const QList<AssetTailCandidate>& assets, const QList<BankCardTailCandidate>& cards,
                                    const QString& tail);

} // namespace zm::auto_bill
