#pragma once

// What the capture fills in before a parsed bill becomes a draft or a
// record: the learned rules, the category (a rule's, else a guess from the
// hint and the category lexicon), the paying and receiving accounts (a
// rule's, else the account a hint or a card tail names) and the booking of a
// bill in another currency into the account's currency with its currency
// snapshot. Synchronous bodies over the connection of the ingest's unit;
// lookups never fail (an unusable, hidden or ambiguous account or category
// stays empty); only the currency booking refuses.

#include "core/money.h"
#include "data/db/connection.h"
#include "data/db/tables/asset_table.h"
#include "domain/auto_bill/auto_map_rules.h"
#include "domain/auto_bill/card_tails.h"
#include "domain/auto_bill/colloquial_bill.h"
#include "domain/auto_bill/payment_notification.h"
#include "domain/automation/entity_refs.h"
#include "domain/ledger/record_extra.h"

#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace zm::auto_bill {

// One parsed bill, whichever reader gave it.
struct IngestCandidate {
    int type = 0; // 0 expense, 1 income, 2 transfer
    Money amount = Money::zero();
    std::optional<Money> discount;
    qint64 occurredAtMs = 0;
    QString sourceApp; // display name
    QString merchant;
    std::optional<QString> accountHint1;
    std::optional<QString> accountHint2;
    std::optional<QString> categoryHint;
    std::optional<QString> cardTail;
    std::optional<QString> sourceCurrency;
    QString rawText;
    bool isRefund = false;
    QString parseSource = QStringLiteral("payment"); // "payment", "nlp" or "ai"

    static IngestCandidate fromPayment(const ParsedPaymentNotification& payment);
    // A colloquial or AI bill, its source app named `label`.
    static IngestCandidate fromSmart(const SmartBillParseResult& bill, const QString& label);
};

// The accounts, their book bindings and the bank cards, read once per
// ingest; accounts by sort, then id.
struct PrefillAccounts {
    std::vector<db::Asset> rows;
    QList<automation::FundingAssetRef> refs;
    QList<automation::AssetBookLink> links;
    QList<BankCardTailCandidate> cards;

    static PrefillAccounts readIn(db::Connection& c);
    // The first account with the id, or null.
    const db::Asset* find(qint64 id) const;
    // Not a loan account, active, and unbound or bound to the book.
    bool usableInBook(const db::Asset& asset, qint64 bookId) const;
};

// The accounts as references, by sort, then id, with their book bindings,
// read without the rest of their rows: what finding an account by its id or
// name needs.
struct FundingAccountRefs {
    QList<automation::FundingAssetRef> refs;
    QList<automation::AssetBookLink> links;

    static FundingAccountRefs readIn(db::Connection& c);
};

// The book's categories of `categoryType` (0 expense, 1 income), by sort,
// then id.
QList<catalog::CategoryRef> categoryRefsIn(db::Connection& c, qint64 bookId, qint64 categoryType);

// Every auto_map row that is a learned rule, in table order.
QList<AutoMapRule> loadRulesIn(db::Connection& c);
// The learned rules whose keyword (trimmed, lower-cased) one of `texts`
// (trimmed, lower-cased, blank ones dropped) contains, in table order: the
// rules matchAutoMapRules would match, with the documents of the others
// left unread.
QList<AutoMapRule> loadRulesMatchingIn(db::Connection& c, const QStringList& texts);

// The rule's category when it is a visible category of the book and the
// bill's direction; none for a transfer or no category.
std::optional<qint64> tryPreMatchCategoryIn(db::Connection& c, qint64 bookId, std::optional<qint64> categoryId,
                                            int type);

// A guessed category for the bill: for a colloquial or AI bill a visible
// sub-category its hint names, then the category lexicon over merchant and
// text, then any visible category the hint names; none for a transfer.
std::optional<qint64> inferDraftPrefillCategoryIn(db::Connection& c, qint64 bookId, const IngestCandidate& candidate,
                                                  int type);

// The id when it names an account usable in the book, else none.
std::optional<qint64> verifyFundingAssetId(const PrefillAccounts& accounts, qint64 bookId,
                                           std::optional<qint64> assetId);

// The one account the tail, hint, text and app point to through the bank
// cards and account names; none when none or several remain.
std::optional<qint64> claimAssetByBankCardOrTail(const PrefillAccounts& accounts, qint64 bookId,
                                                 const std::optional<QString>& tail, const std::optional<QString>& hint,
                                                 const std::optional<QString>& rawText,
                                                 const std::optional<QString>& sourceApp);

// How many different usable accounts carry the four-digit tail.
int countTailMatches(const PrefillAccounts& accounts, qint64 bookId, const QString& tail);

// An account chain's answer: the account for a draft, and the part of it
// that may let a bill be booked without review (a rule's account, or the
// one a hint names; never a card-tail claim).
struct AccountChoice {
    std::optional<qint64> id;
    std::optional<qint64> confirmable;
};

// The paying account: the rule's, the hint's (or the source app's), a
// card-tail claim, then the hint alone when the tail fits no account.
AccountChoice fundingAccountChain(const PrefillAccounts& accounts, qint64 bookId, std::optional<qint64> ruleAssetId,
                                  const IngestCandidate& candidate);
// The receiving account of a transfer from the rule and the second hint.
AccountChoice targetAccountChain(const PrefillAccounts& accounts, qint64 bookId, std::optional<qint64> ruleToAssetId,
                                 const IngestCandidate& candidate);

// What a bill books into its account's currency.
struct CurrencyBooking {
    Money money = Money::zero(); // in the account's currency
    std::optional<Money> discount;
    ledger::RecordExtra extra; // "curr" set when a snapshot applies
};

// The money, discount and currency snapshot of a bill of `type` paid from
// `account` (and for a transfer received by `target`), entered in
// `sourceCurrency` (the account's when none). Fails with the rate table's
// validation ("请先设置 <code> 的有效汇率", a conversion to 0) and with
// "折算后金额超出上限" / "折算后目标金额超出上限" above 88888888888.00.
CurrencyBooking buildCurrencyExtraIn(db::Connection& c, const std::optional<Money>& discount,
                                     const std::optional<QString>& sourceCurrency, const BigInt& gross,
                                     const BigInt& net, const db::Asset* account, int type, const db::Asset* target);

// The symbol shown for the account's currency ("¥" for CNY and no account).
QString currencySymbolForIn(db::Connection& c, const db::Asset* account);
// "¥" for CNY (and a blank code); the currency row's symbol; else the code.
QString currencySymbolForCodeIn(db::Connection& c, const std::optional<QString>& code);

} // namespace zm::auto_bill
