#pragma once

// What the capture reads and books around a parsed bill: the learned rules,
// the accounts with their bindings and bank cards, a book's categories (the
// facts the guess of domain/auto_bill/bill_guess.h decides on), and the
// booking of a bill in another currency into the account's currency with
// its currency snapshot. Synchronous bodies over the connection of the
// ingest's unit; reads fail only with storage errors, the currency booking
// as it says.

#include "core/money.h"
#include "data/db/connection.h"
#include "data/db/tables/asset_table.h"
#include "domain/auto_bill/auto_map_rules.h"
#include "domain/auto_bill/bill_guess.h"
#include "domain/auto_bill/ingest_candidate.h"
#include "domain/automation/entity_refs.h"
#include "domain/ledger/record_extra.h"

#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace zm::auto_bill {

// The accounts (their rows beside the references the guess reads), their
// book bindings and the bank cards, read once per ingest; accounts by sort,
// then id.
struct PrefillAccounts : AccountFacts {
    std::vector<db::Asset> rows;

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
