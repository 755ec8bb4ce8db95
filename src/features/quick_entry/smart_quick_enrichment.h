// The smart quick entry's enrichment of one parsed bill (the payment-text
// reader's, the offline colloquial reader's or the AI reader's) into the
// draft its single review shows: the learned rules over the bill's texts,
// then the category, the accounts, the remark, the entry currency, the rule
// keyword and the engine label. Pure.
#pragma once

#include "domain/auto_bill/quick_entry_accounts.h"
#include "features/quick_entry/smart_quick_rules.h"

#include <QList>
#include <QString>

#include <optional>

namespace zm::quick_entry {

using automation::AssetBookLink;
using automation::FundingAssetRef;

// What a bill is enriched against, read once per parse.
struct SmartQuickEnrichInputs {
    qint64 bookId = 1;
    QList<catalog::CategoryRef> categories; // the book's, hidden ones included
    QList<FundingAssetRef> candidates; // the candidate accounts, in list order
    QList<AssetBookLink> links;
    QList<auto_bill::BankCardTailCandidate> bankCards;
    QList<auto_bill::AutoMapRule> rules;
    QString inputText; // trimmed
};

// The draft of `bill` from the parser named by `source` (a source app, or
// one of the parser labels): a rule's type replaces the parsed one; the
// category (none for a transfer) is the rule's when eligible, else the
// hint's and the lexicon's (resolveQuickCategory), else the first eligible
// one; the account is the rule's candidate, else the one the hint (or, with
// no hint, the source) or the card tail names; a transfer's receiving
// account likewise from the rule or its hint; the remark is the rule's when
// not blank, else the parser's, trimmed; the currency the parser's, else the
// one the input text names; the engine label the source's display name.
SmartQuickDraft enrichParsedSingle(const auto_bill::QuickParsedBill& bill, const QString& source,
                                   const SmartQuickEnrichInputs& inputs);

} // namespace zm::quick_entry
