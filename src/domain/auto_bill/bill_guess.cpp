/*
 * Turns one captured bill and its matched keyword rule into a guess of type, merchant, category
 * and accounts. guessBill drives it: the type is settled first because the category steps depend
 * on it, then the funding and target accounts are each resolved through a chain that goes from the
 * rule's account to weaker evidence. Each chain reports the account to prefill apart from the
 * account strong enough for automatic confirmation. The functions keep no state of their own and
 * work from the facts passed in.
 */
#include "domain/auto_bill/bill_guess.h"
#include "domain/ledger/ledger_entry.h"

#include "domain/auto_bill/category_lexicon.h"

namespace zm::auto_bill {

namespace {

// An account of this type fails usableInBook whatever its status or book links, so a rule naming
// one falls through to the hints.
constexpr qint64 kGuessLoanAccountType = 4;

// Unusable accounts are kept, not filtered: type, status and the book flag travel with each
// candidate for the tail matcher to weigh.
QList<AssetTailCandidate> tailCandidatesOf(const AccountFacts& accounts, qint64 bookId)
{
    QList<AssetTailCandidate> out;
    out.reserve(accounts.refs.size());
    for (const automation::FundingAssetRef& a : accounts.refs) {
        bool bound = false;
        bool inBook = false;
        for (const automation::AssetBookLink& link : accounts.links) {
            if (link.assetId == a.id) {
                bound = true;
                inBook = inBook || link.bookId == bookId;
            }
        }
        // An account without any link belongs to every book; one with links must have one to this
        // book.
        out.append(AssetTailCandidate{a.id, a.name, a.type, a.status, !bound || inBook});
    }
    return out;
}

std::optional<qint64> hintAccountOf(const AccountFacts& accounts, qint64 bookId, const std::optional<QString>& hint)
{
    const auto match = automation::matchFundingAssetByHint(accounts.refs, bookId, accounts.links, hint);
    if (!match)
        return std::nullopt;
    return match->id;
}

} // namespace

// The pointer points into refs, so it holds only while that list is unchanged.
const automation::FundingAssetRef* AccountFacts::findRef(qint64 id) const
{
    for (const automation::FundingAssetRef& a : refs)
        if (a.id == id)
            return &a;
    return nullptr;
}

// With links to books 2 and 3, an account is usable in book 3 but not in book 5; with no links it
// is usable in both.
bool AccountFacts::usableInBook(const automation::FundingAssetRef& account, qint64 bookId) const
{
    if (account.type == kGuessLoanAccountType || account.status != 0)
        return false;
    bool bound = false;
    for (const automation::AssetBookLink& link : links) {
        if (link.assetId != account.id)
            continue;
        if (link.bookId == bookId)
            return true;
        bound = true;
    }
    return !bound;
}

// A stored rule may name an account that has since gone or no longer fits the book, so the id is
// looked up again and dropped if it fails.
std::optional<qint64> verifyFundingAssetId(const AccountFacts& accounts, qint64 bookId, std::optional<qint64> assetId)
{
    if (!assetId || *assetId <= 0)
        return std::nullopt;
    const automation::FundingAssetRef* account = accounts.findRef(*assetId);
    if (!account || !accounts.usableInBook(*account, bookId))
        return std::nullopt;
    return account->id;
}

std::optional<qint64> claimAssetByBankCardOrTail(const AccountFacts& accounts, qint64 bookId,
                                                 const std::optional<QString>& tail, const std::optional<QString>& hint,
                                                 const std::optional<QString>& rawText,
                                                 const std::optional<QString>& sourceApp)
{
    return matchBankCardOrAssetByTail(tailCandidatesOf(accounts, bookId), accounts.cards, tail, hint, rawText,
                                      sourceApp);
}

int countTailMatches(const AccountFacts& accounts, qint64 bookId, const QString& tail)
{
    return countDistinctAssetsWithCardTail(tailCandidatesOf(accounts, bookId), accounts.cards, tail);
}

AccountChoice fundingAccountChain(const AccountFacts& accounts, qint64 bookId, std::optional<qint64> ruleAssetId,
                                  const IngestCandidate& candidate)
{
    AccountChoice choice;
    choice.id = verifyFundingAssetId(accounts, bookId, ruleAssetId);
    const std::optional<QString> hintTail = extractFourDigitCardTail(candidate.accountHint1);
    // Any card tail, given directly or found in the hint, holds back name matching, since a name
    // could pick a different card than the digits do. The source app stands in only when there is
    // no hint at all.
    if (!choice.id && !candidate.cardTail && !hintTail) {
        const std::optional<QString> hint =
            candidate.accountHint1 ? candidate.accountHint1 : std::optional<QString>(candidate.sourceApp);
        choice.id = hintAccountOf(accounts, bookId, hint);
    }
    // Must be set before the tail steps: whatever they find is offered as a prefill but leaves
    // confirmable empty.
    choice.confirmable = choice.id;
    if (choice.id)
        return choice;
    choice.id = claimAssetByBankCardOrTail(accounts, bookId, candidate.cardTail, candidate.accountHint1,
                                           candidate.rawText, candidate.sourceApp);
    if (choice.id)
        return choice;
    const std::optional<QString> tail = candidate.cardTail ? candidate.cardTail : hintTail;
    // The name is tried again only when no account carries the tail. If two accounts share it, the
    // choice stays empty instead of being settled by name.
    if (tail && countTailMatches(accounts, bookId, *tail) == 0)
        choice.id = hintAccountOf(accounts, bookId, candidate.accountHint1);
    return choice;
}

// Same order as the funding chain, but with accountHint2 as the only evidence: neither the source
// app, the raw text nor candidate.cardTail is consulted.
AccountChoice targetAccountChain(const AccountFacts& accounts, qint64 bookId, std::optional<qint64> ruleToAssetId,
                                 const IngestCandidate& candidate)
{
    AccountChoice choice;
    choice.id = verifyFundingAssetId(accounts, bookId, ruleToAssetId);
    const std::optional<QString> hintTail = extractFourDigitCardTail(candidate.accountHint2);
    if (!choice.id && !hintTail)
        choice.id = hintAccountOf(accounts, bookId, candidate.accountHint2);
    choice.confirmable = choice.id;
    if (choice.id)
        return choice;
    if (candidate.accountHint2)
        choice.id = claimAssetByBankCardOrTail(accounts, bookId, std::nullopt, candidate.accountHint2, std::nullopt,
                                               std::nullopt);
    if (choice.id)
        return choice;
    if (hintTail && countTailMatches(accounts, bookId, *hintTail) == 0)
        choice.id = hintAccountOf(accounts, bookId, candidate.accountHint2);
    return choice;
}

// Tests presence, not value: a rule type of 0 (expense) still overrides a candidate type of 1.
int guessedBillType(const AutoMapMatchResult& match, const IngestCandidate& candidate)
{
    return match.recordType.value_or(candidate.type);
}

// A rule's category counts only while it is still visible, and a transfer takes none.
std::optional<qint64> preMatchCategory(const QList<catalog::CategoryRef>& categories, std::optional<qint64> categoryId,
                                       int type)
{
    if (ledger::recordTypeOf(type) == ledger::RecordType::transfer || !categoryId)
        return std::nullopt;
    for (const catalog::CategoryRef& cat : automation::filterVisibleCategories(categories))
        if (cat.id == *categoryId)
            return cat.id;
    return std::nullopt;
}

std::optional<qint64> inferDraftPrefillCategory(const QList<catalog::CategoryRef>& categories,
                                                const IngestCandidate& candidate, int type)
{
    if (ledger::recordTypeOf(type) == ledger::RecordType::transfer)
        return std::nullopt;
    const QList<catalog::CategoryRef> visible = automation::filterVisibleCategories(categories);
    if (visible.isEmpty())
        return std::nullopt;
    const QString hint = candidate.categoryHint.value_or(QString()).trimmed();
    // A hint is trusted ahead of the lexicon only if it names a subcategory and did not come from
    // a "payment" parse; a top-level match waits until the lexicon has failed.
    if (candidate.parseSource != QLatin1String("payment") && !hint.isEmpty()) {
        const auto named = automation::matchCategoryByRef(visible, hint, false);
        if (named && named->parentId > 0)
            return named->id;
    }
    // Built from the full list, with the hidden flag passed along, not from the visible subset.
    QList<CategoryLexiconItem> items;
    items.reserve(categories.size());
    for (const catalog::CategoryRef& cat : categories)
        items.append(CategoryLexiconItem{cat.id, cat.name.trimmed(), cat.type, cat.parentId, cat.hidden});
    const auto lexicon = matchVisibleCategoryFromLexicon(
        candidate.merchant + QLatin1Char('\n') + candidate.rawText, items, candidate.occurredAtMs,
        ledger::recordTypeOf(type) == ledger::RecordType::income ? ledger::RecordType::income
                                                                 : ledger::RecordType::expense);
    if (lexicon)
        return lexicon;
    // Last resort, open to "payment" parses too and accepting a top-level category.
    if (!hint.isEmpty()) {
        if (const auto named = automation::matchCategoryByRef(visible, hint, false))
            return named->id;
    }
    return std::nullopt;
}

BillGuess guessBill(const IngestCandidate& candidate, const BillGuessFacts& facts)
{
    const AutoMapMatchResult& match = facts.match;
    BillGuess g;
    g.type = guessedBillType(match, candidate);
    // A rule remark replaces the merchant unless it is blank.
    g.merchant = (match.remark && !match.remark->trimmed().isEmpty() ? *match.remark : candidate.merchant).trimmed();
    // Kept apart from categoryId so that the confirmation check below sees the rule's category
    // alone, never an inferred one.
    g.ruleCategory = preMatchCategory(facts.categories, match.categoryId, g.type);
    g.categoryId = g.ruleCategory ? g.ruleCategory : inferDraftPrefillCategory(facts.categories, candidate, g.type);
    g.funding = fundingAccountChain(facts.accounts, facts.bookId, match.assetId, candidate);
    g.target = targetAccountChain(facts.accounts, facts.bookId, match.toAssetId, candidate);
    // True even when the rule's account was refused and funding came from elsewhere.
    g.ruleGaveAsset = match.assetId.has_value();
    g.rulesConfirm = match.canAutoConfirm(facts.autoConfirmMatchedRules, g.funding.confirmable, g.type, g.ruleCategory,
                                          g.target.confirmable);
    return g;
}

} // namespace zm::auto_bill
