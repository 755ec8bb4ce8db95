/*
 * Turns an editor form into a ledger draft through a fixed run of steps that share one Drafting
 * value. draftOf sets that value up and draftSteps runs the checks, the currency settling and
 * buildDraft in order; a step stops the run by throwing a Failure, which becomes a refused
 * outcome. The order matters because later steps read what earlier ones stored: the gross, the
 * discount, the stored record and its extra data. Fixes for the form go into the outcome along the
 * way, so they survive a refusal.
 */
#include "features/record_editor/record_form.h"

#include "domain/entry/keypad.h"
#include "domain/ledger/currency_snapshot.h"
#include "ui/kit/display_format.h"

#include <algorithm>

namespace zm::editor {

namespace {

// A refusal raised inside the steps below; draftOf turns it into its outcome.
Failure refusal(const QString& message) { return Failure(FailureCode::validation, message); }

// Only `a` is normalized, so `b` must already be in normalized form. When normalizing `a` yields
// no value, the answer is false.
bool sameCurrency(const std::optional<QString>& a, const QString& b) { return ledger::normalizeCurrency(a) == b; }

const db::RecordCategory* categoryIn(const EditorCatalog& catalog, qint64 id)
{
    const auto it = std::find_if(catalog.categories.begin(), catalog.categories.end(),
                                 [id](const db::RecordCategory& c) { return c.id == id; });
    return it == catalog.categories.end() ? nullptr : &*it;
}

QString currencyOfAccount(const EditorCatalog& catalog, qint64 accountId)
{
    if (accountId == -1)
        return ledger::kAnchorCurrency;
    for (const EditorAccount& a : catalog.accounts) {
        if (a.id == accountId)
            return a.currency;
    }
    return ledger::kAnchorCurrency;
}

// The state the steps share while a form becomes a draft.
struct Drafting {
    // The references point at draftOf's arguments and its local outcome, so a Drafting must not
    // outlive that call. draftOf fills the members by position, so their order matters.
    const RecordForm& form;
    const EditorCatalog& catalog;
    const ledger::RateTable& rates;
    DraftOutcome& out;
    qint64 book = 1;
    const db::LedgerRecord* existing = nullptr; // the edited record as stored now
    bool sameType = false;
    BigInt gross = 0;
    BigInt discount = 0;
    ledger::RecordExtra extra;
};

// The edited record as stored now: gone, or moved to a book without the
// form's category.
void checkStoredRecord(Drafting& s)
{
    if (!s.form.recordId)
        return;
    const std::optional<db::LedgerRecord>& stored = s.catalog.record;
    if (!stored) {
        s.out.recordGone = true;
        throw Failure(FailureCode::conflict, kRecordMissing);
    }
    // A form without a loaded book counts as not moved. Transfers are left out because they are
    // saved without a category, and a missing category is refused later, in
    // checkCategoryAndAmount.
    const bool movedBook = s.form.loadedBookId && *s.form.loadedBookId != stored->accountBookId;
    if (movedBook && s.form.type != ledger::RecordType::transfer && s.form.categoryId) {
        const db::RecordCategory* c = categoryIn(s.catalog, *s.form.categoryId);
        if (!c || c->type != *categoryTypeForRecordType(int(ledger::recordTypeCode(s.form.type)))) {
            s.out.clearCategory = true;
            throw refusal(kBookChanged);
        }
    }
    s.existing = &*stored;
    s.out.recordChecked = true;
}

// The amount expression evaluated; the form shows the result from here on.
void evaluateAmount(Drafting& s)
{
    // The division-by-zero refusal is itself caught below and thrown again with the same text, so
    // it reads like the evaluator's own validation failures. A failure with another code passes
    // through unchanged.
    try {
        if (entry::evaluateKeypadExpression(s.form.amountText).dividedByZero)
            throw refusal(kExpressionInvalid);
    } catch (const Failure& f) {
        if (f.code() == FailureCode::validation)
            throw refusal(kExpressionInvalid);
        throw;
    }
    const Money gross = entry::confirmKeypadAmount(s.form.amountText);
    s.gross = gross.units();
    if (!s.form.amountText.trimmed().isEmpty())
        s.out.amountText = gross.decimal();
}

// The category and the amount's sign. Answers false when the zero-amount
// question must be asked first.
bool checkCategoryAndAmount(Drafting& s)
{
    const ledger::RecordType type = s.form.type;
    if (type != ledger::RecordType::transfer) {
        if (!s.form.categoryId)
            throw refusal(kChooseCategory);
        const db::RecordCategory* c = categoryIn(s.catalog, *s.form.categoryId);
        // The category must be listed, belong to the save book and be of the kind the record type
        // needs. Failing that, the form is also told to drop its choice, so the stale id is not
        // sent again.
        if (!c || c->accountBookId != s.book
            || c->type != *categoryTypeForRecordType(int(ledger::recordTypeCode(type)))) {
            s.out.clearCategory = true;
            throw refusal(kCategoryInvalid);
        }
    }
    const bool mustBePositive = type == ledger::RecordType::reimbursableExpense
        || type == ledger::RecordType::advanceIncome || type == ledger::RecordType::advanceExpense;
    if (mustBePositive && s.gross <= 0)
        throw refusal(kAmountNotPositive);
    // Only exactly 0 asks. A negative expense or income passes: -500 is neither 0 nor held to the
    // positive rule above.
    if ((type == ledger::RecordType::expense || type == ledger::RecordType::income) && s.gross == 0
        && !s.form.zeroConfirmed)
        return false;
    if (type == ledger::RecordType::transfer && s.gross <= 0)
        throw refusal(kTransferNotPositive);
    return true;
}

void checkDiscount(Drafting& s)
{
    // The comparison relies on the enum's order: types after transfer take no discount, so text
    // left in their field is ignored and `s.discount` stays 0.
    if (s.form.type > ledger::RecordType::transfer || s.form.discountText.trimmed().isEmpty())
        return;
    const Money d = parseAmount(s.form.discountText);
    if (d.units() < 0)
        throw refusal(kDiscountNegative);
    // A discount equal to the amount is allowed: 1000 off 1000 leaves a net of 0. With a gross of
    // -500, even a typed discount of 0 is refused, as 0 is above it.
    if (d.units() > s.gross)
        throw refusal(kDiscountAboveAmount);
    s.discount = d.units();
}

// A new record's accounts against the accounts as stored now: a change is
// shown, never saved unseen.
void checkAccounts(Drafting& s)
{
    // Set before the early return and before the refusal, so edits and refused new records report
    // it too. A run stopped by an earlier step leaves it false.
    s.out.accountsChecked = true;
    if (s.form.recordId)
        return;
    const EditorCatalog& c = s.catalog;
    const qint64 book = s.book;
    const qint64 def =
        effectiveDefaultAccountId(c.bindings, c.accounts, book, entry::DiyToolbarConfig::decode(c.entryConfigText));
    const ReconciledAccounts r = reconcileCreateModeAccounts(
        s.form.accounts, int(ledger::recordTypeCode(s.form.type)), s.form.accountsGiven, def, std::nullopt,
        [&](qint64 id) { return isSelectableBookAsset(id, c.bindings, c.accounts, book); });
    if (r.changed) {
        s.out.accounts = r.accounts;
        throw refusal(kAccountsChanged);
    }
}

// The stored snapshot may be kept for a transfer, else a new one is made.
void settleTransferCurrency(Drafting& s, const QString& src, const QString& dst, const QString& typed)
{
    // For a transfer of 10000 with 500 off, g is 10000, d 500 and n 9500. The snapshot's source
    // side carries the net and its account side the gross, the reverse of a bill.
    const BigInt g = s.gross, d = s.discount, n = g - d;
    const BigInt storedDiscount = s.existing ? s.existing->discountMinor.value_or(0) : BigInt(0);
    const std::optional<ledger::CurrencySnapshot> ss = s.sameType ? s.extra.currency() : std::nullopt;
    const std::optional<BigInt> discountArg = d > 0 ? std::optional<BigInt>(d) : std::nullopt;
    if (src == ledger::kAnchorCurrency && dst == ledger::kAnchorCurrency) {
        s.extra.setCurrency(ledger::transferSnapshot(n, s.rates, src, dst, g, discountArg, true));
    } else if (src == dst) {
        // A transfer's money is stored net, so adding the stored discount gives the gross back:
        // 9500 + 500 = 10000. The -1 cannot match, as a transfer's gross is above 0 by now.
        const BigInt storedAm = ss && ss->accountMinor ? *ss->accountMinor
            : s.existing                               ? BigInt(s.existing->moneyMinor + storedDiscount)
                                                       : BigInt(-1);
        const bool keep = ss && !ss->sourceCurrency.trimmed().isEmpty() && sameCurrency(ss->sourceCurrency, src)
            && ss->sourceMinor == n && sameCurrency(ss->accountCurrency, dst) && storedAm == g && storedDiscount == d;
        if (!keep)
            s.extra.setCurrency(ledger::transferSnapshot(n, s.rates, src, dst, g, discountArg, true));
    } else {
        // Keeping the snapshot needs an amount the user fixed that equals the stored one, with the
        // same currencies, net and discount. Such an edit skips the rate checks below.
        const bool keep = !typed.isEmpty() && ss && sameCurrency(ss->sourceCurrency, src) && ss->sourceMinor == n
            && sameCurrency(ss->accountCurrency, dst) && ss->accountMinor
            && *ss->accountMinor == parseAmount(typed).units() && storedDiscount == d;
        if (!keep) {
            // Both rates are required even when the amount is typed, unlike for a bill. Without a
            // typed amount it is the gross that gets converted, not the net.
            s.rates.requireValidRate(src);
            s.rates.requireValidRate(dst);
            const BigInt t = !typed.isEmpty() ? parseAmount(typed).units() : s.rates.convertStrict(g, src, dst);
            if (g > 0 && t <= 0)
                throw refusal(kConvertedNotPositive);
            s.extra.setCurrency(ledger::transferSnapshot(n, s.rates, src, dst, t, discountArg, true));
        }
    }
}

// The same for a bill; answers the money the record carries (in the
// account's currency).
BigInt settleBillCurrency(Drafting& s, const QString& src, const QString& dst, const QString& typedText)
{
    // For a bill of 10000 with 500 off, the snapshot's source side carries the gross 10000 and its
    // account side the net 9500, converted if the currencies differ.
    const BigInt g = s.gross, d = s.discount, n = g - d;
    const BigInt storedDiscount = s.existing ? s.existing->discountMinor.value_or(0) : BigInt(0);
    const std::optional<ledger::CurrencySnapshot> ss = s.sameType ? s.extra.currency() : std::nullopt;
    const std::optional<BigInt> discountArg = d > 0 ? std::optional<BigInt>(d) : std::nullopt;
    if (src == dst && src == ledger::kAnchorCurrency) {
        s.extra.setCurrency(std::nullopt);
        return n;
    }
    if (src == dst) {
        const BigInt storedAm = ss && ss->accountMinor ? *ss->accountMinor
            : s.existing                               ? BigInt(s.existing->moneyMinor)
                                                       : BigInt(-1);
        const bool keep = ss && sameCurrency(ss->sourceCurrency, src) && ss->sourceMinor == g
            && sameCurrency(ss->accountCurrency, dst) && storedAm == n && storedDiscount == d;
        if (!keep)
            s.extra.setCurrency(ledger::billSnapshot(dst, n, s.rates, src, g, discountArg, true));
        return n;
    }
    const std::optional<BigInt> typed =
        !typedText.isEmpty() ? std::optional<BigInt>(parseAmount(typedText).units()) : std::nullopt;
    // Without a typed amount nothing is kept here, so a computed conversion is made anew from the
    // given rates.
    const bool keep = typed && ss && sameCurrency(ss->sourceCurrency, src) && ss->sourceMinor == g
        && sameCurrency(ss->accountCurrency, dst) && ss->accountMinor && *ss->accountMinor == *typed
        && storedDiscount == d;
    if (keep)
        return *ss->accountMinor;
    if (!typed) {
        s.rates.requireValidRate(src);
        s.rates.requireValidRate(dst);
    }
    // A net of 0 becomes 0 without converting. The check that follows looks only at positive nets,
    // so a confirmed zero bill or a negative one can pass, while a positive net that converts to 0
    // is refused.
    const BigInt m = typed ? *typed : n == 0 ? BigInt(0) : s.rates.convertStrict(n, src, dst);
    if (n > 0 && m <= 0)
        throw refusal(kConvertedNotPositive);
    s.extra.setCurrency(ledger::billSnapshot(dst, m, s.rates, src, g, discountArg, true));
    return m;
}

// The draft of a checked form, its snapshot settled by the ledger's own rule.
void buildDraft(Drafting& s, BigInt money)
{
    const RecordForm& f = s.form;
    const bool transfer = f.type == ledger::RecordType::transfer;
    ledger::RecordDraft& draft = s.out.draft;
    draft.type = f.type;
    draft.subType = -1;
    draft.money = Money::minor(money);
    draft.bookId = s.book;
    draft.recordTime = f.recordTimeMs;
    draft.categoryId = transfer ? -1 : f.categoryId.value_or(-1);
    // The account lands in a different field by type: a transfer fills both ends, a reimbursable
    // expense only the from side, and the rest the plain asset id.
    if (transfer) {
        draft.fromAssetId = f.accounts.fromAssetId;
        draft.toAssetId = f.accounts.toAssetId;
    } else if (f.type == ledger::RecordType::reimbursableExpense) {
        draft.fromAssetId = f.accounts.assetId;
    } else {
        draft.assetId = f.accounts.assetId;
    }
    draft.remark = f.remark.trimmed();
    draft.excludeBudget = f.excludeBudget;
    draft.excludeExIn = f.excludeExIn;
    if (f.type <= ledger::RecordType::transfer && s.discount != 0)
        draft.discount = Money::minor(s.discount);
    draft.extra = s.extra;
    // `existing` is non-null whenever `sameType` is set. A change of type drops the stored
    // relations, just as it drops the stored extra data.
    draft.relations = s.sameType ? ledger::RecordRelations::parse(s.existing->relInfo) : ledger::RecordRelations();
    if (transfer)
        draft.fee = parseAmount(f.feeText);
    draft.feeFromTarget = f.feeFromTarget;
    draft.tagIds = f.tagIds;
    draft.images = f.images;

    // This comes last because the inputs are taken from the filled draft, whose `extra` already
    // holds the result of the currency step.
    const ledger::SnapshotInputs inputs = ledger::snapshotInputsOf(
        draft, s.catalog.record, [&](qint64 assetId) { return currencyOfAccount(s.catalog, assetId); });
    s.out.snapshot = ledger::settleSnapshot(inputs, ledger::SnapshotRates(s.rates));
    // The settled snapshot has the last word over that result; with none, the key is erased so
    // that the draft and `out.snapshot` agree.
    if (s.out.snapshot)
        draft.extra.raw()["curr"] = *s.out.snapshot;
    else
        draft.extra.raw().erase("curr");
}

void draftSteps(Drafting& s)
{
    checkStoredRecord(s);
    evaluateAmount(s);
    if (!checkCategoryAndAmount(s)) {
        // Discount, accounts and draft are still untouched here, so a form with `zeroConfirmed`
        // set has to go through all the steps again.
        s.out.kind = DraftOutcome::Kind::askZero;
        return;
    }
    s.sameType = s.existing && ledger::recordTypeOf(s.existing->type) == s.form.type;
    // Starting from the stored extra data lets an edit keep entries the form does not hold.
    s.extra = s.sameType ? ledger::RecordExtra::parse(s.existing->extraInfo) : ledger::RecordExtra();
    setRecordExtraLocation(s.extra, s.form.location);
    checkDiscount(s);
    checkAccounts(s);
    const auto [src, dst] = currencyPairOf(s.form, s.catalog);
    // A converted amount the user did not fix is recomputed from the rates.
    const QString typed = s.form.targetAmountManual ? s.form.targetAmountText.trimmed() : QString();
    BigInt money = s.gross - s.discount;
    if (s.form.type == ledger::RecordType::transfer)
        settleTransferCurrency(s, src, dst, typed);
    else
        money = settleBillCurrency(s, src, dst, typed);
    buildDraft(s, money);
    s.out.kind = DraftOutcome::Kind::draft;
}

} // namespace

// Preferring the categories' book keeps the save in line with the list its category is checked
// against.
qint64 saveBookOf(const EditorCatalog& catalog) { return catalog.categoriesBookId.value_or(catalog.currentBookId); }

std::pair<QString, QString> currencyPairOf(const RecordForm& form, const EditorCatalog& catalog)
{
    if (form.type == ledger::RecordType::transfer)
        return {currencyOfAccount(catalog, form.accounts.fromAssetId),
                currencyOfAccount(catalog, form.accounts.toAssetId)};
    const QString account = currencyOfAccount(catalog, form.accounts.assetId);
    // An entry currency that cannot be normalized falls back to the anchor currency, not to the
    // account's. With none given, both sides are the account's and the same-currency case applies.
    return {form.entryCurrency ? ledger::normalizeCurrency(*form.entryCurrency).value_or(ledger::kAnchorCurrency)
                               : account,
            account};
}

DraftOutcome draftOf(const RecordForm& form, const EditorCatalog& catalog, const ledger::RateTable& rates)
{
    DraftOutcome out;
    Drafting s{form, catalog, rates, out, saveBookOf(catalog), nullptr, false, 0, 0, ledger::RecordExtra()};
    try {
        draftSteps(s);
    } catch (const Failure& f) {
        out.kind = DraftOutcome::Kind::refused;
        out.code = f.code();
        out.message = f.message();
        // Whatever buildDraft had begun is thrown away, so a refused outcome holds no half-filled
        // draft. The form fixes stay in place for the caller.
        out.draft = ledger::RecordDraft();
        out.snapshot.reset();
    }
    return out;
}

bool formContentChanged(const RecordForm& opened, const RecordForm& now)
{
    // The tuples hold references, so comparing copies no fields. Text is compared as typed: `5+5`
    // and `10` differ. The fee side, the location, the manual mark and the zero confirmation do
    // not count as changes.
    const auto content = [](const RecordForm& f) {
        return std::tie(f.type, f.amountText, f.discountText, f.targetAmountText, f.feeText, f.remark, f.recordTimeMs,
                        f.categoryId, f.accounts, f.entryCurrency, f.tagIds, f.images, f.excludeBudget, f.excludeExIn);
    };
    return content(opened) != content(now);
}

} // namespace zm::editor
