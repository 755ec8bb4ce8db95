/*
 * Turns a parsed quick-entry bill into category and account ids, a remark and a currency. Both
 * readers' results are first brought to one QuickParsedBill; resolveQuickParsedBill then runs the
 * learned rules, whose record type decides whether the remaining steps treat the bill as a
 * transfer. The draft account is sought in steps, from rule to plainly spoken name to looser hint
 * or tail to default, a later step running only when the earlier ones gave nothing. Ids from
 * rules, the tail matcher or the default are looked up again among the candidates, so an account
 * outside them drops out. The functions share no state and take all they need as arguments.
 */
#include "domain/auto_bill/quick_entry_accounts.h"

#include "domain/account/funding_accounts.h"
#include "domain/auto_bill/ai_bill_parser.h"
#include "domain/auto_bill/category_lexicon.h"
#include "domain/auto_bill/learned_rules.h"
#include "domain/entry/keypad.h"
#include "domain/ledger/ledger_entry.h"

#include <QSet>

namespace zm::auto_bill {

namespace {

bool blankText(const std::optional<QString>& text) { return !text || text->trimmed().isEmpty(); }

// An absent id and an id that no candidate carries both give none, so callers can fall through to
// their next source without telling the two apart.
std::optional<automation::FundingAssetRef> candidateWithId(const QList<automation::FundingAssetRef>& candidates,
                                                           std::optional<qint64> id)
{
    if (!id)
        return std::nullopt;
    for (const automation::FundingAssetRef& a : candidates)
        if (a.id == *id)
            return a;
    return std::nullopt;
}

std::optional<qint64> idOf(const std::optional<automation::FundingAssetRef>& account)
{
    return account ? std::optional<qint64>(account->id) : std::nullopt;
}

// An account without links belongs to every book; one with links belongs only to the books they
// name. With links 7 to 2 and 7 to 3, account 7 is bound for book 3 but not for book 1, while an
// unlinked account 8 is available in both.
bool boundToBook(qint64 assetId, const QList<automation::AssetBookLink>& links, qint64 bookId)
{
    bool bound = false;
    for (const automation::AssetBookLink& l : links) {
        if (l.assetId != assetId)
            continue;
        if (l.bookId == bookId)
            return true;
        bound = true;
    }
    return !bound;
}

// The tail step of both matchers: the bank cards and the candidates as the
// tail matcher reads them.
std::optional<automation::FundingAssetRef> matchByTail(const QList<automation::FundingAssetRef>& candidates,
                                                       const QList<BankCardTailCandidate>& bankCards, qint64 bookId,
                                                       const QList<automation::AssetBookLink>& links,
                                                       const std::optional<QString>& hint,
                                                       const AssetTailContext& context)
{
    QList<AssetTailCandidate> assets;
    assets.reserve(candidates.size());
    for (const automation::FundingAssetRef& a : candidates)
        assets.append({a.id, a.name, a.type, a.status, boundToBook(a.id, links, bookId)});
    // The matcher answers with an id alone, so the account is fetched again from the candidates.
    const std::optional<qint64> id =
        matchBankCardOrAssetByTail(assets, bankCards, context.cardTail, hint, context.rawText, context.sourceApp);
    return candidateWithId(candidates, id);
}

// The rule's target when it is a candidate, and whether its rule lets a
// booking without review use it.
struct RuleAccount {
    std::optional<automation::FundingAssetRef> account;
    bool allowsAutoConfirm = true;
};

RuleAccount ruleAccountOf(const QList<automation::FundingAssetRef>& candidates, std::optional<qint64> id,
                          const std::optional<AutoMapRule>& rule)
{
    RuleAccount r;
    r.account = candidateWithId(candidates, id);
    // With no rule the flag stays true, which has no effect by itself: callers test it together
    // with a found account.
    r.allowsAutoConfirm = !rule || rule->info.allowAutoConfirm();
    return r;
}

} // namespace

BillNames quickEntryBillNames(const QList<catalog::CategoryRef>& categories,
                              const QList<automation::FundingAssetRef>& candidates)
{
    BillNames names;
    for (const catalog::CategoryRef& c : automation::filterVisibleCategories(categories))
        names.categories.append(c.name);
    for (const automation::FundingAssetRef& a : candidates)
        names.accounts.append(a.name);
    return names;
}

QList<automation::FundingAssetRef> quickEntryCandidateAccounts(const QList<automation::FundingAssetRef>& accounts,
                                                               const QList<automation::AssetBookLink>& links,
                                                               qint64 bookId)
{
    QList<account::FundingCandidate> candidates;
    candidates.reserve(accounts.size());
    for (const automation::FundingAssetRef& a : accounts)
        candidates.append({a.id, a.type, a.status});
    // An account missing from this map has no links at all, which is how the unbound case reaches
    // fundingAccountIds.
    QHash<qint64, QSet<qint64>> books;
    for (const automation::AssetBookLink& l : links)
        books[l.assetId].insert(l.bookId);
    const QList<qint64> ids = account::fundingAccountIds(candidates, books, bookId);
    QList<automation::FundingAssetRef> out;
    out.reserve(ids.size());
    // One cursor walks the ids while the accounts are scanned once, which requires the ids to come
    // in the order of the accounts. For accounts 5, 8, 9 and ids 5, 9 it takes 5, passes over 8
    // and takes 9; an id out of order would stall the cursor and lose the rest.
    qsizetype next = 0;
    for (const automation::FundingAssetRef& a : accounts)
        if (next < ids.size() && ids[next] == a.id) {
            out.append(a);
            ++next;
        }
    return out;
}

std::optional<automation::FundingAssetRef>
matchUnambiguousDirectSpokenAsset(const std::optional<QString>& cardTail,
                                  const QList<automation::FundingAssetRef>& candidates, bool ambiguous,
                                  const std::optional<QString>& hint)
{
    // A four-digit tail says more than a name, since several cards of one bank may share it, so
    // any tail leaves the decision to the tail matcher. This test also guarantees that the hint
    // can be dereferenced below.
    if (ambiguous || blankText(hint) || cardTail || extractFourDigitCardTail(hint))
        return std::nullopt;
    const QString h = hint->trimmed().toLower();
    QList<automation::FundingAssetRef> exact;
    for (const automation::FundingAssetRef& a : candidates)
        if (a.name.trimmed().toLower() == h)
            exact.append(a);
    if (exact.size() == 1)
        return exact.front();
    // Several equal names end the search here, because the looser test below would find the same
    // accounts again.
    if (exact.size() > 1)
        return std::nullopt;
    QList<automation::FundingAssetRef> loose;
    for (const automation::FundingAssetRef& a : candidates) {
        const QString name = a.name.trimmed().toLower();
        // Containment works both ways, so a short hint finds a longer name and a wordy hint finds
        // the short name inside it. The empty test is needed because every string contains the
        // empty one, and a nameless account would match any hint.
        if (!name.isEmpty() && (name.contains(h) || h.contains(name)))
            loose.append(a);
    }
    return loose.size() == 1 ? std::optional(loose.front()) : std::nullopt;
}

std::optional<automation::FundingAssetRef>
matchAssetOrTail(const QList<automation::FundingAssetRef>& candidates, const QList<BankCardTailCandidate>& bankCards,
                 qint64 bookId, const QList<automation::AssetBookLink>& links, const std::optional<QString>& hint,
                 const AssetTailContext& context)
{
    // A tail given in the context or found in the hint skips the name step, so a bank name that
    // fits several cards cannot win over the digits.
    if (!context.cardTail && (!hint || !extractFourDigitCardTail(hint)))
        if (auto named = automation::matchFundingAssetByHint(candidates, bookId, links, hint))
            return named;
    return matchByTail(candidates, bankCards, bookId, links, hint, context);
}

std::optional<automation::FundingAssetRef> matchAssetByHintOrTail(
    const QList<automation::FundingAssetRef>& candidates, const QList<BankCardTailCandidate>& bankCards, qint64 bookId,
    const QList<automation::AssetBookLink>& links, const std::optional<QString>& hint, const AssetTailContext& context)
{
    // A name match ends the search even when a tail is present; the tail only helps when the name
    // finds nothing.
    if (auto named = automation::matchFundingAssetByHint(candidates, bookId, links, hint))
        return named;
    return matchByTail(candidates, bankCards, bookId, links, hint, context);
}

bool areAllVoiceElementsComplete(std::optional<qint64> assetId, std::optional<qint64> categoryId,
                                 const std::optional<Money>& discount, const Money& amount,
                                 std::optional<qint64> toAssetId, int type)
{
    if (amount.units() <= 0 || amount.units() > entry::maxKeypadAmountMinor())
        return false;
    // A discount equal to the amount still passes; only a larger one makes the bill incomplete.
    if (discount && discount->units() > amount.units())
        return false;
    // A transfer is judged without its category, since resolveQuickCategory gives it none. From
    // account 5 to account 5 fails, from 5 to 6 passes.
    if (ledger::recordTypeOf(type) == ledger::RecordType::transfer)
        return assetId && toAssetId && *assetId != *toAssetId;
    return categoryId && assetId;
}

bool shouldShowEngineSettingsForErrorCode(const QString& code)
{
    const QString c = code.trimmed().toUpper();
    // The words match anywhere in the code, so " network_timeout " counts, while a bare "service"
    // does not, for want of the underscore.
    for (const char* word : {"PERMISSION", "UNSUPPORTED", "SERVICE_", "NETWORK"})
        if (c.contains(QLatin1String(word)))
            return true;
    return false;
}

QuickParsedBill QuickParsedBill::fromPayment(const ParsedPaymentNotification& p)
{
    QuickParsedBill b;
    b.type = int(p.direction);
    b.amount = p.amount;
    b.discount = p.discount;
    b.recordTime = p.timeMs;
    b.keywordText = p.merchant;
    b.accountHint = p.accountHint1;
    b.toAccountHint = p.accountHint2;
    b.categoryHint = p.categoryHint;
    b.currency = p.sourceCurrency;
    b.engineLabel = kVoicePaymentEngineLabel;
    // This flag makes resolveQuickCategory try the lexicon before it settles for the hinted
    // category. The two ambiguity flags keep their default of false, so hints from a payment text
    // are always tried.
    b.fromPaymentText = true;
    b.cardTail = p.cardTail;
    b.sourceApp = p.sourceApp;
    return b;
}

QuickParsedBill QuickParsedBill::fromSmart(const SmartBillParseResult& s)
{
    QuickParsedBill b;
    b.type = int(s.type);
    b.amount = s.amount;
    b.discount = s.discount;
    b.recordTime = s.timeMs;
    b.keywordText = s.remark;
    b.accountHint = s.assetName;
    b.toAccountHint = s.toAssetName;
    b.categoryHint = s.categoryName;
    b.accountHintAmbiguous = s.assetAmbiguous;
    b.toAccountHintAmbiguous = s.toAssetAmbiguous;
    b.currency = s.currency;
    // Any source other than "ai" gets the offline label. The card tail and source app stay empty
    // here, so a tail for this bill can come only from its hints or the transcript.
    b.engineLabel = s.source == QLatin1String("ai") ? kVoiceAiEngineLabel : kVoiceOfflineEngineLabel;
    return b;
}

std::optional<qint64> resolveQuickCategory(const QuickParsedBill& bill, const QList<catalog::CategoryRef>& categories,
                                           const QString& transcript, int type, std::optional<qint64> ruleCategoryId)
{
    if (ledger::recordTypeOf(type) == ledger::RecordType::transfer)
        return std::nullopt;
    // Any type that is neither transfer nor income is handled as an expense, here and in the
    // lexicon call below.
    const qint64 categoryType = ledger::recordTypeOf(type) == ledger::RecordType::income ? 1 : 0;
    const QList<catalog::CategoryRef> eligible = automation::filterVisibleCategories(categories, categoryType);
    // Limits an id to visible categories of the right direction, so a rule aimed at a hidden
    // category, or at an income category for an expense, is passed over instead of applied.
    const auto eligibleWithId = [&](std::optional<qint64> id) -> std::optional<catalog::CategoryRef> {
        if (!id)
            return std::nullopt;
        for (const catalog::CategoryRef& c : eligible)
            if (c.id == *id)
                return c;
        return std::nullopt;
    };
    if (const auto ruled = eligibleWithId(ruleCategoryId))
        return ruled->id;

    std::optional<catalog::CategoryRef> ref;
    if (!blankText(bill.categoryHint))
        ref = automation::matchCategoryByRef(eligible, *bill.categoryHint, false);
    // A sub-category named by a spoken bill is specific enough to end the search. A top-level
    // match is only kept in hand, because the lexicon may still find something narrower.
    if (ref && ref->parentId >= 1 && !bill.fromPaymentText)
        return ref->id;

    // The lexicon gets the whole list, hidden entries and both directions included, with the flags
    // and parents it needs to choose by itself.
    QList<CategoryLexiconItem> items;
    items.reserve(categories.size());
    for (const catalog::CategoryRef& c : categories)
        items.append({c.id, c.name.trimmed(), c.type, c.parentId, c.hidden});
    // The line break keeps the end of the keyword from running into the start of the transcript.
    // The record time goes along as a further input to the match.
    const std::optional<qint64> lexiconId = matchVisibleCategoryFromLexicon(
        bill.keywordText + QLatin1Char('\n') + transcript, items, bill.recordTime,
        ledger::recordTypeOf(type) == ledger::RecordType::income ? ledger::RecordType::income
                                                                 : ledger::RecordType::expense);
    const std::optional<catalog::CategoryRef> lexicon = eligibleWithId(lexiconId);
    // A top-level category the user said word for word beats a lexicon result that is missing or
    // also top-level. If the lexicon found a sub-category, this test fails and that result is
    // returned below.
    if (!bill.fromPaymentText && ref && (!lexicon || lexicon->parentId < 1) && transcript.contains(ref->name))
        return ref->id;
    if (lexiconId)
        return lexiconId;
    return ref ? std::optional<qint64>(ref->id) : std::nullopt;
}

QuickResolvedBill resolveQuickParsedBill(const QuickParsedBill& bill, const QuickResolveInputs& in)
{
    // Learned rules over the bill's texts, then the transcript.
    QStringList texts;
    if (!bill.keywordText.isEmpty())
        texts.append(bill.keywordText);
    for (const std::optional<QString>& t : {bill.accountHint, bill.toAccountHint, bill.categoryHint})
        if (t)
            texts.append(*t);
    texts.append(in.transcript);
    // The rules run before anything else is resolved because their record type, category, accounts
    // and remark all feed the steps below.
    const AutoMapMatchResult match = matchAutoMapRules(in.rules, texts);

    QuickResolvedBill out;
    out.type = match.recordType.value_or(bill.type);
    // Taken from the type after the rules, not from the parsed one: a rule that turns an expense
    // into a transfer also drops the category and opens the receiving side.
    const bool transfer = ledger::recordTypeOf(out.type) == ledger::RecordType::transfer;
    out.categoryId = resolveQuickCategory(bill, in.categories, in.transcript, out.type, match.categoryId);

    // The paying account.
    const RuleAccount rule = ruleAccountOf(in.candidates, match.assetId, match.assetRule);
    // Any tail passed on makes the spoken-name match give up. When the transcript contains the
    // hint itself, the name was really said, so four digits found elsewhere in the transcript are
    // dropped and only a tail the reader itself delivered still blocks the match.
    std::optional<QString> cardTail = bill.cardTail ? bill.cardTail : extractFourDigitCardTail(in.transcript);
    if (!blankText(bill.accountHint) && in.transcript.toLower().contains(bill.accountHint->trimmed().toLower()))
        cardTail = bill.cardTail;
    const auto spoken =
        matchUnambiguousDirectSpokenAsset(cardTail, in.candidates, bill.accountHintAmbiguous, bill.accountHint);
    // A rule that forbids automatic confirmation gives its account to the draft only; the auto
    // account then comes from the spoken name, so the two can differ.
    out.autoAssetId = rule.account && rule.allowsAutoConfirm ? idOf(rule.account) : idOf(spoken);
    std::optional<automation::FundingAssetRef> draft = rule.account ? rule.account : spoken;
    // An ambiguous hint is left for the user to settle. The transcript is passed as raw text, not
    // as a tail, so the name step can still run when only the transcript holds four digits.
    if (!draft && !bill.accountHintAmbiguous)
        draft = matchAssetOrTail(in.candidates, in.bankCards, in.bookId, in.links, bill.accountHint,
                                 {bill.cardTail, in.transcript, bill.sourceApp});
    // Any sign that the text named an account, even one that could not be matched, keeps the
    // default away. The draft then stays empty for the user to fill instead of showing an account
    // the text did not mean.
    const bool mentioned = bill.accountHintAmbiguous || !blankText(bill.accountHint) || bill.cardTail
        || extractFourDigitCardTail(in.transcript);
    if (!draft && !mentioned && !transfer && in.defaultAccountId)
        draft = candidateWithId(in.candidates, in.defaultAccountId);
    out.draftAssetId = idOf(draft);

    // The receiving account of a transfer.
    if (transfer) {
        const RuleAccount ruleTo = ruleAccountOf(in.candidates, match.toAssetId, match.toAssetRule);
        // No tail is passed because the bill's tail belongs to the paying account; it would
        // otherwise block the match of the receiving name.
        const auto spokenTo = matchUnambiguousDirectSpokenAsset(std::nullopt, in.candidates,
                                                                bill.toAccountHintAmbiguous, bill.toAccountHint);
        out.autoToAssetId = ruleTo.account && ruleTo.allowsAutoConfirm ? idOf(ruleTo.account) : idOf(spokenTo);
        std::optional<automation::FundingAssetRef> draftTo = ruleTo.account ? ruleTo.account : spokenTo;
        // The context is left empty for the same reason, so only a tail inside the receiving hint
        // itself counts. There is no default for this side: an unmatched account stays empty.
        if (!draftTo && !bill.toAccountHintAmbiguous)
            draftTo = matchAssetOrTail(in.candidates, in.bankCards, in.bookId, in.links, bill.toAccountHint);
        out.draftToAssetId = idOf(draftTo);
    }

    // Texts and currency.
    out.keyword = bill.keywordText.trimmed();
    // The raw transcript, cut to 120, goes before a rule's remark, and a blank rule remark counts
    // as none and falls back to the keyword.
    if (in.keepRawTranscriptRemark)
        out.remark = truncateRunes(in.transcript, 120);
    else if (match.remark && !match.remark->trimmed().isEmpty())
        out.remark = match.remark->trimmed();
    else
        out.remark = out.keyword;
    out.currency = bill.currency ? bill.currency : detectExplicitPaymentCurrency(in.transcript);
    // This has to follow the choice of the remark, which may itself be the keyword. If both are
    // empty, the keyword stays empty.
    if (out.keyword.isEmpty())
        out.keyword = out.remark;
    return out;
}

} // namespace zm::auto_bill
