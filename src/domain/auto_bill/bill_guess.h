#pragma once

// The capture's guess of what a parsed bill is in the user's ledger: its
// type and merchant after the learned rules, its category (the rule's when
// it is a visible category of the book and direction, else one the hint or
// the category lexicon names) and its paying and receiving accounts (the
// rule's when usable, else the one a hint or a card tail names), and
// whether the rules let it be booked without review. Pure: the caller reads
// the facts once (the matched rules, the book, its categories, the
// accounts with their book bindings and the bank cards) and passes them in;
// lookups never fail (an unusable, hidden or ambiguous account or category
// stays empty).

#include "domain/auto_bill/card_tails.h"
#include "domain/auto_bill/ingest_candidate.h"
#include "domain/auto_bill/learned_rules.h"
#include "domain/automation/entity_refs.h"

#include <QList>
#include <QString>

#include <optional>

namespace zm::auto_bill {

// The accounts by sort, then id, their book bindings and the bank cards.
struct AccountFacts {
    QList<automation::FundingAssetRef> refs;
    QList<automation::AssetBookLink> links;
    QList<BankCardTailCandidate> cards;

    // The first account with the id, or null.
    const automation::FundingAssetRef* findRef(qint64 id) const;
    // Not a loan account, active, and unbound or bound to the book.
    bool usableInBook(const automation::FundingAssetRef& account, qint64 bookId) const;
};

// The id when it names an account usable in the book, else none.
std::optional<qint64> verifyFundingAssetId(const AccountFacts& accounts, qint64 bookId, std::optional<qint64> assetId);

// The one account the tail, hint, text and app point to through the bank
// cards and account names; none when none or several remain.
std::optional<qint64> claimAssetByBankCardOrTail(const AccountFacts& accounts, qint64 bookId,
                                                 const std::optional<QString>& tail, const std::optional<QString>& hint,
                                                 const std::optional<QString>& rawText,
                                                 const std::optional<QString>& sourceApp);

// How many different usable accounts carry the four-digit tail.
int countTailMatches(const AccountFacts& accounts, qint64 bookId, const QString& tail);

// An account chain's answer: the account for a draft, and the part of it
// that may let a bill be booked without review (a rule's account, or the
// one a hint names; never a card-tail claim).
struct AccountChoice {
    std::optional<qint64> id;
    std::optional<qint64> confirmable;
    bool operator==(const AccountChoice&) const = default;
};

// The paying account: the rule's, the hint's (or the source app's), a
// card-tail claim, then the hint alone when the tail fits no account.
AccountChoice fundingAccountChain(const AccountFacts& accounts, qint64 bookId, std::optional<qint64> ruleAssetId,
                                  const IngestCandidate& candidate);
// The receiving account of a transfer from the rule and the second hint.
AccountChoice targetAccountChain(const AccountFacts& accounts, qint64 bookId, std::optional<qint64> ruleToAssetId,
                                 const IngestCandidate& candidate);

// The bill's type: the rules', else the candidate's.
int guessedBillType(const AutoMapMatchResult& match, const IngestCandidate& candidate);

// The rule's category when it is a visible category among `categories` (the
// book's of the bill's direction); none for a transfer or no category.
std::optional<qint64> preMatchCategory(const QList<catalog::CategoryRef>& categories, std::optional<qint64> categoryId,
                                       int type);

// A guessed category among `categories` (the book's of the bill's
// direction): for a colloquial or AI bill a visible sub-category its hint
// names, then the category lexicon over merchant and text, then any
// visible category the hint names; none for a transfer.
std::optional<qint64> inferDraftPrefillCategory(const QList<catalog::CategoryRef>& categories,
                                                const IngestCandidate& candidate, int type);

// What the guess reads from the ledger, read once per ingest.
struct BillGuessFacts {
    AutoMapMatchResult match; // the learned rules over the candidate's texts
    bool autoConfirmMatchedRules = false; // the settings' switch
    qint64 bookId = 0; // the rules' book when it exists, else the current one
    QList<catalog::CategoryRef> categories; // the book's of the bill's direction, by sort, then id; none for a transfer
    AccountFacts accounts;
};

struct BillGuess {
    int type = 0;
    QString merchant; // the rules' remark when not blank, else the candidate's; trimmed
    std::optional<qint64> ruleCategory; // the rule's category, when visible
    std::optional<qint64> categoryId; // the rule's, else the inferred one
    AccountChoice funding;
    AccountChoice target;
    bool ruleGaveAsset = false;
    // Whether the rules allow booking without review (the capture may still forbid it).
    bool rulesConfirm = false;
    bool operator==(const BillGuess&) const = default;
};

BillGuess guessBill(const IngestCandidate& candidate, const BillGuessFacts& facts);

} // namespace zm::auto_bill
