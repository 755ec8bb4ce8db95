/*
 * Checks an edited draft and saves it as a new record or over a stored one. A save runs in three
 * stages: readSaveFacts loads the stored state and refuses what may not be saved, planSave builds
 * the record, its fee record and the child changes without writing, and then the plan is written.
 * New records go through the RecordPoster as one posting, while edits apply the difference between
 * the old and new balance effects and update the rows in place. One poster serves the whole save,
 * so its lookups of books, categories and accounts are shared. No transaction is opened here, so
 * the caller has to hold one around the writes.
 */
#include "data/ledger/record_save.h"

#include "data/ledger/record_owner.h"
#include "data/ledger/record_posting.h"
#include "core/text_limit.h"
#include "domain/ledger/amount_limit.h"
#include "domain/ledger/currency_snapshot.h"
#include "domain/ledger/rate_table.h"

#include "data/db/tables/tag_table.h"
#include "data/ledger/record_children.h"
#include "data/ledger/record_deletion.h"
#include "data/ledger/record_facts.h"
#include "domain/batch/batch_edit.h"
#include "domain/entry/keypad.h"
#include "domain/ledger/record_images.h"
#include "domain/ledger/record_text_limits.h"

#include <QUuid>

#include <algorithm>

namespace zm::ledger {

// Encodes the draft as a positional array, so the order of the pushes is the format. An absent
// discount, fee or side data is written as null to keep the later positions fixed.
Json RecordDraft::payload() const
{
    auto moneyOrNull = [](const std::optional<Money>& m) { return m ? m->toJson() : Json(); };
    auto textOrNull = [](const std::optional<QString>& t) { return t ? Json(jsontext::toStd(*t)) : Json(); };
    // Tags go in as the draft holds them, untrimmed and in order, so the same tags in another
    // order give a different payload.
    Json tags = Json::array();
    for (const QString& id : tagIds)
        tags.push_back(jsontext::toStd(id));
    Json p = Json::array();
    p.push_back(recordTypeCode(type));
    p.push_back(subType);
    p.push_back(money.toJson());
    p.push_back(bookId);
    p.push_back(recordTime);
    p.push_back(categoryId);
    p.push_back(assetId);
    p.push_back(fromAssetId);
    p.push_back(toAssetId);
    p.push_back(jsontext::toStd(remark));
    p.push_back(excludeBudget);
    p.push_back(excludeExIn);
    p.push_back(moneyOrNull(discount));
    p.push_back(textOrNull(extra.encode()));
    p.push_back(textOrNull(relations.encode()));
    p.push_back(moneyOrNull(fee));
    p.push_back(feeFromTarget);
    p.push_back(std::move(tags));
    // Images come last because they are optional as a position, not as a null: without them the
    // array has 18 elements, with them 19. An empty image list still adds the nineteenth, so "no
    // images" differs from "images not given".
    if (images) {
        Json list = Json::array();
        for (const QString& name : *images)
            list.push_back(jsontext::toStd(name));
        p.push_back(std::move(list));
    }
    return p;
}

namespace {

const QString kAmountLimitMessage = QStringLiteral("金额不能超过 " ZM_MAX_AMOUNT_TEXT);
// Equals 100,000,000 days of 86,400,000 ms, applied on both sides of time zero.
constexpr qint64 kTimeLimitMs = 8640000000000000;

// Tests the upper side alone, so a negative amount passes. Callers check the sign themselves or
// pass the absolute value.
bool aboveLimit(const BigInt& v) { return v > entry::maxKeypadAmountMinor(); }

// An invalid snapshot is treated like a missing one, so callers fall back to the plain amounts.
std::optional<CurrencySnapshot> validSnapshot(const RecordExtra& extra)
{
    auto s = extra.currency();
    if (s && s->isValid())
        return s;
    return std::nullopt;
}

// A code that does not normalize becomes an empty string, which cannot equal a real currency code.
QString norm(const std::optional<QString>& code) { return normalizeCurrency(code).value_or(QString()); }

// The account columns of a draft, mapped once.
struct AccountColumns {
    qint64 assetId = kNoAccount;
    qint64 fromAssetId = kNoAccount;
    qint64 toAssetId = kNoAccount;
    qint64 recordAccount = kNoAccount; // whose currency is the account currency
};

// Decides which of the draft's account fields count for its type and blanks the others, so an
// account left over from another type in the draft is not saved. A transfer takes its account
// currency from the target account.
AccountColumns accountColumnsOf(const RecordDraft& d)
{
    switch (d.type) {
    case RecordType::transfer: return {kNoAccount, d.fromAssetId, d.toAssetId, d.toAssetId};
    case RecordType::reimbursableExpense: {
        // The funding account of a reimbursable expense is stored in the from column and assetId
        // stays empty. Code that needs this account must therefore read fromAssetId, as
        // linkedParentRefusal does.
        const qint64 funding = effectiveReimburseAssetId(d.fromAssetId, d.assetId);
        return {kNoAccount, funding, kNoAccount, funding};
    }
    default: return {d.assetId, kNoAccount, kNoAccount, d.assetId};
    }
}

// Sets the "curr" entry of `extra`, or removes it for none.
void setCurrEntry(RecordExtra& extra, const std::optional<Json>& curr)
{
    // Edits the raw JSON object, so the other entries of the side data are left as they were.
    if (curr)
        extra.raw()["curr"] = *curr;
    else
        extra.raw().erase("curr");
}

// ---- validation ----------------------------------------------------------------

void validateTags(Connection& db, const QStringList& tagIds)
{
    // Duplicates must go before the count below: "a" given twice would be two ids against one row
    // and look like a missing tag.
    QStringList ids;
    for (const QString& raw : tagIds) {
        const QString id = raw.trimmed();
        if (!id.isEmpty() && !ids.contains(id))
            ids << id;
    }
    if (ids.isEmpty())
        return;
    QStringList marks;
    db::SqlArgs args;
    for (const QString& id : ids) {
        // The number is taken before the argument is pushed, so the first id gets ?1 and the
        // second ?2, matching their places in args.
        marks << QStringLiteral("?%1").arg(args.size() + 1);
        args.push_back(id);
    }
    const auto rows = db.select(QStringLiteral("SELECT parent FROM tag WHERE tag_id IN (")
                                    + marks.join(QLatin1Char(',')) + QLatin1Char(')'),
                                args);
    // The query returns a row for each tag found, so fewer rows than ids means at least one tag is
    // gone.
    if (rows.size() < size_t(ids.size()))
        throwValidation(QStringLiteral("所选标签不存在或已删除"));
    for (const db::ResultRow& r : rows) {
        if (r.intValue(u"parent") == 1)
            throwValidation(QStringLiteral("不能直接绑定标签组，请选择具体标签"));
    }
}

// The category's (type, book), or none.
std::optional<std::pair<qint64, qint64>> categoryOf(Connection& db, qint64 categoryId)
{
    const auto rows =
        db.select(QStringLiteral("SELECT type, account_book_id FROM record_category WHERE id = ?1"), {categoryId});
    if (rows.empty())
        return std::nullopt;
    // A null column becomes -1, which matches neither category type 0 nor 1.
    return std::make_pair(rows.front().intValue(u"type").value_or(-1),
                          rows.front().intValue(u"account_book_id").value_or(-1));
}

// True when the category is of the book and on the side of `side` (expense
// or income: category types 0 and 1).
bool categoryFits(Connection& db, qint64 categoryId, RecordType side, qint64 bookId)
{
    // Any side but income counts as expense, so callers translate their record type to one of the
    // two first.
    const qint64 categoryType = side == RecordType::income ? 1 : 0;
    const auto category = categoryOf(db, categoryId);
    return category && category->first == categoryType && category->second == bookId;
}

// A zero amount counts as not set, so a form that sends 0 for an unused field is accepted.
void requireZeroOrAbsent(const std::optional<Money>& m, const QString& message)
{
    if (m && !m->storageMinor().is_zero())
        throwValidation(message);
}

} // namespace

void validateRemarkCharacters(const QString& remark) { requireStorableRemark(remark); }

namespace {

// The editor enters only its own types: any other is refused first.
void refuseTypesNotEntered(RecordType type)
{
    if (isEditableRecordType(type))
        return;
    const QString label = recordTypeLabel(type);
    throw Failure(FailureCode::unsupportedCapability,
                  (label.isEmpty() ? QString::number(recordTypeCode(type)) : label) + QStringLiteral(" 尚未开放"));
}

// The accounts an edit keeps in its book: asked only whether they exist.
std::vector<qint64> keptAccountsOf(const RecordDraft& draft, const std::optional<LedgerRecord>& stored)
{
    std::vector<qint64> kept;
    // A new record, or one moved to another book, keeps nothing: its accounts must then meet the
    // binding rule of the draft's book.
    if (!stored || stored->accountBookId != draft.bookId)
        return kept;
    for (qint64 id : {stored->assetId, stored->fromAssetId, stored->toAssetId}) {
        if (id != kNoAccount)
            kept.push_back(id);
    }
    return kept;
}

// The columns of the draft's record that the door's row rules read. The
// category is left out: whether it fits the book and the side is the form's
// own question, asked after the row rules; the posting asks the row rule.
NewRecord rowProbeOf(const RecordDraft& draft)
{
    // Uses the mapped columns, so the row rules check the accounts that will be stored and not
    // leftovers in the draft.
    const AccountColumns accounts = accountColumnsOf(draft);
    NewRecord r;
    r.type = draft.type;
    r.moneyMinor = draft.money.storageMinor();
    if (draft.discount)
        r.discountMinor = draft.discount->storageMinor();
    r.assetId = accounts.assetId;
    r.fromAssetId = accounts.fromAssetId;
    r.toAssetId = accounts.toAssetId;
    r.bookId = draft.bookId;
    r.remark = draft.remark;
    return r;
}

// validateDraft with the door's reads kept in `poster` for the posting.
void validateDraftWith(RecordPoster& poster, Connection& db, const RecordDraft& draft,
                       const std::optional<LedgerRecord>& stored)
{
    // The type goes first because the later checks and the switch below are written for the
    // editor's types.
    refuseTypesNotEntered(draft.type);
    if (draft.recordTime > kTimeLimitMs || draft.recordTime < -kTimeLimitMs)
        throwValidation(QStringLiteral("记账时间超出有效范围"));
    const BigInt money = draft.money.storageMinor();
    if (aboveLimit(money))
        throwValidation(kAmountLimitMessage);
    // The amounts of a currency snapshot are checked by absolute value, since aboveLimit() would
    // let a large negative one through.
    const auto proposal = validSnapshot(draft.extra);
    if (proposal
        && (aboveLimit(absOf(proposal->sourceMinor))
            || (proposal->accountMinor && aboveLimit(absOf(*proposal->accountMinor)))))
        throwValidation(kAmountLimitMessage);
    // The row rules of every record (remark, book, category, accounts).
    const std::vector<qint64> kept = keptAccountsOf(draft, stored);
    poster.validate(rowProbeOf(draft), kept);
    validateTags(db, draft.tagIds);

    // The accounts the stored record already names; checkAccount asks less of them while the book
    // stays the same.
    QSet<qint64> known;
    if (stored) {
        for (qint64 id : {stored->assetId, stored->fromAssetId, stored->toAssetId}) {
            if (id != kNoAccount)
                known.insert(id);
        }
    }
    // An empty selection is refused where the account is required, as for both sides of a
    // transfer, and accepted elsewhere.
    auto checkAccount = [&](qint64 assetId, bool requiredSelection, const QString& label) {
        if (assetId == kNoAccount) {
            if (requiredSelection)
                throwValidation(QStringLiteral("请选择") + label);
            return;
        }
        // An account the record already had is looked up without a book, so an edit can still be
        // saved when that account would no longer be offered for a new choice. Moving the record
        // to another book ends this.
        if (stored && stored->accountBookId == draft.bookId && known.contains(assetId))
            fundingAsset(db, assetId, std::nullopt, false);
        else
            fundingAsset(db, assetId, draft.bookId, true);
    };
    const std::optional<BigInt> discount =
        draft.discount ? std::optional<BigInt>(draft.discount->storageMinor()) : std::nullopt;
    const std::optional<BigInt> fee = draft.fee ? std::optional<BigInt>(draft.fee->storageMinor()) : std::nullopt;

    switch (draft.type) {
    case RecordType::expense:
    case RecordType::income:
        // Zero is allowed for expense and income; the reimbursable and advance types below need
        // more than zero.
        if (money < 0)
            throwValidation(QStringLiteral("金额不能为负数"));
        if (fee && !fee->is_zero())
            throwValidation(QStringLiteral("仅转账账单支持设置手续费"));
        if (!categoryFits(db, draft.categoryId, draft.type, draft.bookId))
            throwValidation(QStringLiteral("请选择当前账本的分类"));
        checkAccount(draft.assetId, false, QStringLiteral("账户"));
        if (discount) {
            if (*discount < 0 || aboveLimit(*discount))
                throwValidation(QStringLiteral("优惠金额无效"));
            // With a currency snapshot the discount is measured against the source amount: 120 off
            // a source of 100 is refused.
            if (proposal) {
                if (aboveLimit(proposal->sourceMinor))
                    throwValidation(kAmountLimitMessage);
                if (*discount > proposal->sourceMinor)
                    throwValidation(QStringLiteral("优惠金额不能大于原金额"));
            } else if (aboveLimit(money + *discount)) {
                // Without a snapshot the amount is what remains after the discount, so the
                // original price is the sum: 9000 paid with 1000 off is checked as 10000. Each
                // part alone could pass while the sum exceeds the limit.
                throwValidation(kAmountLimitMessage);
            }
        }
        return;
    case RecordType::transfer: {
        if (money < 0)
            throwValidation(QStringLiteral("转账金额不能为负数"));
        if (discount && (*discount < 0 || aboveLimit(*discount)))
            throwValidation(QStringLiteral("优惠金额无效"));
        // The total of amount and discount must be positive, not the amount alone: 0 with a
        // discount of 500 gives 500 and passes, 0 with no discount is refused.
        const BigInt total = money + discount.value_or(0);
        if (total <= 0)
            throwValidation(QStringLiteral("转账金额须大于 0"));
        if (aboveLimit(total))
            throwValidation(kAmountLimitMessage);
        checkAccount(draft.fromAssetId, true, QStringLiteral("转出账户"));
        checkAccount(draft.toAssetId, true, QStringLiteral("转入账户"));
        // Follows the two required selections, so two empty accounts are reported as a missing
        // choice and not as equal accounts.
        if (draft.fromAssetId == draft.toAssetId)
            throwValidation(QStringLiteral("转出和转入账户不能相同"));
        // A fee of zero passes; planSave then treats it as no fee.
        if (fee && *fee < 0)
            throwValidation(QStringLiteral("手续费不能为负数"));
        if (fee && aboveLimit(*fee))
            throwValidation(QStringLiteral("手续费不能超过 " ZM_MAX_AMOUNT_TEXT));
        return;
    }
    case RecordType::reimbursableExpense:
        if (money <= 0)
            throwValidation(QStringLiteral("报销金额须大于 0"));
        requireZeroOrAbsent(draft.discount, QStringLiteral("报销账单不支持设置优惠"));
        requireZeroOrAbsent(draft.fee, QStringLiteral("仅转账账单支持设置手续费"));
        if (!categoryFits(db, draft.categoryId, RecordType::expense, draft.bookId))
            throwValidation(QStringLiteral("请选择当前账本的支出分类"));
        // Checks the effective funding account, the same one accountColumnsOf stores, and accepts
        // none.
        checkAccount(effectiveReimburseAssetId(draft.fromAssetId, draft.assetId), false, QStringLiteral("垫付账户"));
        return;
    case RecordType::advanceIncome:
    case RecordType::advanceExpense:
        if (money <= 0)
            throwValidation(QStringLiteral("预收/预支金额须大于 0"));
        requireZeroOrAbsent(draft.discount, QStringLiteral("预收/预支账单不支持设置优惠"));
        requireZeroOrAbsent(draft.fee, QStringLiteral("仅转账账单支持设置手续费"));
        // An advance has no category side of its own: advance income uses income categories and
        // advance expense uses expense ones.
        if (!categoryFits(db, draft.categoryId,
                          draft.type == RecordType::advanceIncome ? RecordType::income : RecordType::expense,
                          draft.bookId))
            throwValidation(QStringLiteral("请选择当前账本的对应分类"));
        checkAccount(draft.assetId, false, QStringLiteral("账户"));
        return;
    default: refuseTypesNotEntered(draft.type); return;
    }
}

} // namespace

void validateDraft(Connection& db, const RecordDraft& draft, const std::optional<LedgerRecord>& stored)
{
    // Runs the same checks as a save with a poster of its own that is never flushed, so nothing is
    // written.
    RecordPoster poster(db);
    validateDraftWith(poster, db, draft, stored);
}

namespace {

// A parent with refunds or reimbursements keeps its type and account
// currency, and its amount stays at least what the children took.
std::optional<LinkedParentCheck> linkedParentRefusal(Connection& db, const RecordDraft& draft,
                                                     const AccountColumns& accounts, const LedgerRecord& stored,
                                                     const RecordRelations& storedRelations, const BigInt& money)
{
    // Returns nothing when the edit is allowed. The checks run in the order type, currency,
    // amount, because the amounts can be compared only once the currency is known to be the same.
    const auto refunds = storedRelations.refunds();
    const auto reimbursements = storedRelations.reimbursements();
    const bool hasRefunds = refunds && !refunds->links.empty();
    const bool hasReimbursements = reimbursements && !reimbursements->links.empty();
    // An empty link list counts as no children, so such a record can be edited freely.
    if (!hasRefunds && !hasReimbursements)
        return std::nullopt;
    LinkedParentCheck refusal;
    refusal.hasReimbursements = hasReimbursements;
    if (draft.type != recordTypeOf(stored.type)) {
        refusal.code = LinkedParentRefusal::typeChanged;
        return refusal;
    }
    // Kept in the result because the currency message names it, and used below to read the
    // children's amounts.
    refusal.accountCurrency = resolveRecordAccountCurrencyInDb(db, stored);
    const QString& oldCurrency = refusal.accountCurrency;
    const auto draftSnapshot = draft.extra.currency();
    // A usable account currency in the draft's snapshot wins; otherwise the currency of the chosen
    // account is looked up.
    QString newCurrency;
    if (draftSnapshot && normalizeCurrency(draftSnapshot->accountCurrency))
        newCurrency = *normalizeCurrency(draftSnapshot->accountCurrency);
    else
        newCurrency = currencyOfAsset(
            db, draft.type == RecordType::reimbursableExpense ? accounts.fromAssetId : accounts.assetId);
    if (newCurrency != oldCurrency) {
        refusal.code = LinkedParentRefusal::currencyChanged;
        return refusal;
    }
    BigInt linked = 0;
    for (const auto* links : {&refunds, &reimbursements}) {
        if (!*links)
            continue;
        for (const LinkedBill& b : (*links)->links) {
            // A child's account amount counts only when it is in the parent's currency; otherwise
            // its plain amount is used. For a USD parent, a child with 700 in USD adds 700
            // whatever its plain amount is.
            const bool inAccountCurrency =
                b.accountCurrency && b.accountCurrency->trimmed().toUpper() == oldCurrency && b.accountMinor;
            linked += absOf(inAccountCurrency ? *b.accountMinor : b.amountMinor);
        }
    }
    const auto storedSnapshot = validSnapshot(RecordExtra::parse(stored.extraInfo));
    // Old and new amounts are both taken in the account currency when a valid snapshot has one,
    // else from the record's own amount, so like is compared with like.
    const BigInt oldAmount = storedSnapshot && storedSnapshot->accountMinor ? absOf(*storedSnapshot->accountMinor)
                                                                            : absOf(stored.moneyMinor);
    const auto draftValid = validSnapshot(draft.extra);
    const BigInt newAmount = draftValid && draftValid->accountMinor ? *draftValid->accountMinor : money;
    // The floor is the smaller of the two, so a parent already below its children's total can
    // still be saved unchanged. With an old amount of 800, linked 300 gives a floor of 300 and
    // linked 1000 gives 800.
    refusal.floorMinor = std::min(oldAmount, linked);
    if (newAmount >= refusal.floorMinor)
        return std::nullopt;
    refusal.code = LinkedParentRefusal::belowLinkedTotal;
    return refusal;
}

void refuseLinkedParentChanges(Connection& db, const RecordDraft& draft, const AccountColumns& accounts,
                               const LedgerRecord& stored, const RecordRelations& storedRelations, const BigInt& money)
{
    // Turns the refusal into a validation failure; linkedParentRefusalOf returns the same result
    // without throwing.
    if (const auto refusal = linkedParentRefusal(db, draft, accounts, stored, storedRelations, money))
        throwValidation(refusal->message());
}

QString newRecordIdOf(const SaveContext& context)
{
    // A save may ask for two ids, one for the record and one for a new fee, so a supplied
    // generator must return a different id on each call.
    return context.newRecordId ? context.newRecordId() : QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Refund and reimbursement links come from the stored record only.
void takeStoredChildLinks(RecordRelations& working, const std::optional<RecordRelations>& stored)
{
    // Links in the draft are overwritten or erased, so an outdated draft can neither drop a child
    // added meanwhile nor invent one. For a new record both keys are erased.
    for (const char* key : {kRefundLinkKeys.objectKey, kReimburseLinkKeys.objectKey}) {
        if (stored && stored->raw().contains(key))
            working.raw()[key] = stored->raw()[key];
        else
            working.raw().erase(key);
    }
}

// Cleans the list once for the plan, so the record and its fee get the same tags on an edit as on
// a first save.
QStringList distinctTrimmedTags(const QStringList& ids)
{
    QStringList out;
    for (const QString& raw : ids) {
        const QString id = raw.trimmed();
        if (!id.isEmpty() && !out.contains(id))
            out << id;
    }
    return out;
}

} // namespace

SnapshotInputs snapshotInputsOf(const RecordDraft& draft, const std::optional<LedgerRecord>& stored,
                                const std::function<QString(qint64)>& currencyOf)
{
    // Gathers the inputs without touching the database: currencies come through the callback, so
    // the caller decides where they are read.
    const AccountColumns accounts = accountColumnsOf(draft);
    SnapshotInputs in;
    in.type = draft.type;
    in.money = draft.money.storageMinor();
    // A discount of zero or less, or on a type that takes none, is left out. planSave applies the
    // same rule to the stored column, and the two must agree.
    if (draft.discount && allowsDiscount(draft.type)) {
        const BigInt d = draft.discount->storageMinor();
        if (d > 0)
            in.discount = d;
    }
    // The raw entry is handed on as it stands, without the validity test that validSnapshot()
    // makes.
    if (const auto it = draft.extra.raw().find("curr"); it != draft.extra.raw().end())
        in.proposal = *it;
    if (stored) {
        // A stored record without a discount is given as 0, and its raw snapshot is added only
        // when the side data has one.
        StoredSnapshotRecord record{recordTypeOf(stored->type), stored->moneyMinor, stored->discountMinor.value_or(0),
                                    std::nullopt};
        const RecordExtra storedExtra = RecordExtra::parse(stored->extraInfo);
        if (const auto it = storedExtra.raw().find("curr"); it != storedExtra.raw().end())
            record.curr = *it;
        in.stored = std::move(record);
    }
    // Called even when the draft names no account, so the callback must accept kNoAccount;
    // hasAccount below tells the two cases apart.
    in.accountCurrency = currencyOf(accounts.recordAccount);
    // A transfer involves two currencies: the account currency is that of the target, and this is
    // that of the source.
    if (draft.type == RecordType::transfer)
        in.fromCurrency = currencyOf(draft.fromAssetId);
    in.hasAccount = accounts.recordAccount != kNoAccount;
    return in;
}

QString LinkedParentCheck::message() const
{
    // Expects a refusal that was really made: accountCurrency is filled in from the currency check
    // on, and the type message does not use it.
    switch (code) {
    case LinkedParentRefusal::typeChanged: return QStringLiteral("已关联退款或报销的账单不能修改类型");
    case LinkedParentRefusal::currencyChanged:
        return QStringLiteral("已关联退款或报销的账单不能切换币种（当前为 ") + accountCurrency + QStringLiteral("）");
    case LinkedParentRefusal::belowLinkedTotal:
        return hasReimbursements ? QStringLiteral("账单金额不能小于已退款及已报销总额")
                                 : QStringLiteral("账单金额不能小于已退款总额");
    }
    return {};
}

std::optional<LinkedParentCheck> linkedParentRefusalOf(Connection& db, const RecordDraft& draft,
                                                       const LedgerRecord& stored)
{
    // Lets a caller see the reason and the lowest allowed amount before saving. The relations are
    // parsed from the stored record, not taken from the draft.
    return linkedParentRefusal(db, draft, accountColumnsOf(draft), stored, RecordRelations::parse(stored.relInfo),
                               draft.money.storageMinor());
}

namespace {

// What a save reads before it plans: the edited record with its fee record
// and stored relations (none of them for a new record), and the record id.
struct SaveFacts {
    // Set for new and edited records alike, before anything is written.
    QString id;
    // Empty for a new record; saveRecordAction chooses between posting and editing by this.
    std::optional<LedgerRecord> stored;
    std::optional<LedgerRecord> existingFee;
    // Filled whenever stored is, which is why planSave can dereference it after testing stored
    // alone.
    std::optional<RecordRelations> storedRelations;
};

// What a save writes: the record and, for a transfer with a fee, its fee
// record, with the relations the children follow and the re-anchored
// children of an edited parent.
struct SavePlan {
    NewRecord record;
    std::optional<NewRecord> fee;
    // Used again after planning: writeEdit reads the child ids from here, so it has to hold the
    // links taken from the stored record.
    RecordRelations relations;
    std::vector<ReanchoredChild> childChanges;
};

// Reads the stored state of the save and asks what only it answers: a new
// id is free, an edited record may be saved over and a linked parent keeps
// its type, currency and refunded amount. `poster` keeps the door's reads.
SaveFacts readSaveFacts(RecordPoster& poster, Connection& db, const SaveContext& context, const RecordDraft& draft,
                        const std::optional<QString>& recordId)
{
    SaveFacts f;
    // Loaded before validation, because the checks are looser for accounts the stored record
    // already names.
    if (recordId)
        f.stored = liveRecord(db, *recordId);
    validateDraftWith(poster, db, draft, f.stored);
    f.id = recordId ? *recordId : newRecordIdOf(context);
    // Reached with no stored record only when the id is new, so any record found under it belongs
    // to something else.
    if (!f.stored && findRecord(db, f.id))
        throw Failure(FailureCode::conflict, QStringLiteral("账单标识已存在"));
    if (!f.stored)
        return f;
    // The locks and linked-parent rules need stored facts, so a new record has already returned
    // above.
    checkAllowed(locksOf(readRecordFacts(db, *f.stored)), RecordAction::save);
    f.existingFee = feeChild(db, f.id);
    f.storedRelations = RecordRelations::parse(f.stored->relInfo);
    refuseLinkedParentChanges(db, draft, accountColumnsOf(draft), *f.stored, *f.storedRelations,
                              draft.money.storageMinor());
    return f;
}

// Pairs the planned transfer `r` with its fee record: one id while the
// transfer keeps a fee, its stored snapshot kept while amount and currency
// stay.
NewRecord feeRecordOf(Connection& db, const SaveContext& context, const RecordDraft& draft, const SaveFacts& facts,
                      NewRecord& r, RecordRelations& relations)
{
    // Call this only when the draft has a fee; the optional is read without a test.
    const BigInt feeMoney = draft.fee->storageMinor();
    const qint64 feeAccount = draft.feeFromTarget ? draft.toAssetId : draft.fromAssetId;
    const QString feeCurrency = currencyOfAsset(db, feeAccount);
    const std::optional<LedgerRecord>& existingFee = facts.existingFee;
    RecordExtra feeExtra;
    // A fee in the anchor currency stores no snapshot, and the rates are not read for it.
    if (feeCurrency != kAnchorCurrency) {
        std::optional<CurrencySnapshot> reused;
        // Reuse needs the same amount and the same currency, which keeps the rate the fee was
        // first saved with. A USD fee left at 250 keeps its snapshot; changed to 300 it gets a new
        // one from the current rates.
        if (existingFee && existingFee->moneyMinor == feeMoney) {
            const auto s = validSnapshot(RecordExtra::parse(existingFee->extraInfo));
            if (s && norm(s->accountCurrency) == feeCurrency)
                reused = s;
        }
        if (reused) {
            // Copies the raw entry instead of encoding the parsed snapshot again, so it is stored
            // just as it was.
            feeExtra.raw()["curr"] = RecordExtra::parse(existingFee->extraInfo).raw()["curr"];
        } else {
            const RateTable rates = loadRates(db);
            feeExtra.setCurrency(billSnapshot(feeCurrency, feeMoney, rates, feeCurrency, feeMoney, std::nullopt, true));
        }
    }
    // Keeping the old id makes an edit update the fee row in place instead of adding a second fee.
    const QString feeId = existingFee ? existingFee->recordId : newRecordIdOf(context);
    // Also changes r: its time moves to the pair's time and its relInfo is encoded again with the
    // fee link.
    NewRecord fee = pairTransferWithFee(r, relations,
                                        TransferFee{.recordId = feeId,
                                                    .moneyMinor = feeMoney,
                                                    .fromTarget = draft.feeFromTarget,
                                                    .repays = false,
                                                    .extraInfo = feeExtra.encode()});
    // Replaces the creation time copied from the transfer: an existing fee keeps its own, and a
    // fee added to an old transfer counts as created now.
    fee.createDate = existingFee ? existingFee->createDate.value_or(context.nowMs) : context.nowMs;
    return fee;
}

// The records the save writes, from the draft and the facts: the currency
// snapshot (kept, completed or computed from the rate table, read only when
// needed), the fee and its times, the relations and the images.
SavePlan planSave(Connection& db, const SaveContext& context, const RecordDraft& draft, const SaveFacts& facts)
{
    const std::optional<LedgerRecord>& stored = facts.stored;
    const BigInt money = draft.money.storageMinor();
    std::optional<BigInt> discount;
    // Zero is stored as no discount, and a discount left over from a type that allowed one is
    // dropped.
    if (draft.discount && allowsDiscount(draft.type)) {
        const BigInt d = draft.discount->storageMinor();
        if (d > 0)
            discount = d;
    }
    const AccountColumns accounts = accountColumnsOf(draft);

    // Working side data with its currency snapshot.
    RecordExtra extra = draft.extra;
    {
        const SnapshotInputs in =
            snapshotInputsOf(draft, stored, [&db](qint64 assetId) { return currencyOfAsset(db, assetId); });
        // The rates are passed as a loader rather than a value, so they need not be read when the
        // snapshot can be settled without them. No result removes the entry.
        setCurrEntry(extra, settleSnapshot(in, SnapshotRates([&db] { return loadRates(db); })));
    }
    // Read after the entry is settled, so the children are anchored to the snapshot that will be
    // stored and not to the draft's proposal.
    const auto workingSnapshot = validSnapshot(extra);

    // A transfer with a fee is paired with its fee record last.
    const bool hasFee = draft.type == RecordType::transfer && draft.fee && !draft.fee->storageMinor().is_zero();

    // Working relations.
    SavePlan plan;
    plan.relations = draft.relations;
    // Must come before the children are re-anchored, which works on these links.
    takeStoredChildLinks(plan.relations, facts.storedRelations);
    if (stored && !childIds(*facts.storedRelations).isEmpty())
        plan.childChanges = reanchorLinkedChildrenIfParentChanged(db, money, workingSnapshot, *stored, plan.relations);
    // The draft's relations may still carry the link of a fee that was removed or of a former
    // transfer; it has to go before the relations are encoded below.
    if (draft.type == RecordType::transfer && !hasFee)
        plan.relations.setTransferFee(std::nullopt);

    // The record.
    NewRecord& r = plan.record;
    r.recordId = facts.id;
    r.type = draft.type;
    r.subType = draft.subType;
    r.moneyMinor = money;
    r.discountMinor = discount;
    r.remark = draft.remark;
    r.recordTime = draft.recordTime;
    r.categoryId = draft.categoryId;
    r.assetId = accounts.assetId;
    r.fromAssetId = accounts.fromAssetId;
    r.toAssetId = accounts.toAssetId;
    r.bookId = draft.bookId;
    r.excludeBudget = draft.excludeBudget;
    r.excludeExIn = draft.excludeExIn;
    // The draft has no period or instalment field, so an edit carries over the stored values;
    // otherwise the save would detach the record from them.
    r.periodId = stored ? stored->periodId : qint64(-1);
    r.installment = stored ? stored->installment : std::nullopt;
    // Images not given means unchanged on an edit, while an empty list is a real value and
    // replaces the stored images.
    if (draft.images)
        r.images = encodeRecordImages(*draft.images);
    else if (stored)
        r.images = stored->images;
    // Encoded here, after the child links and the fee link are settled; a fee makes
    // pairTransferWithFee encode it once more.
    r.relInfo = plan.relations.encode();
    r.extraInfo = extra.encode();
    r.createDate = stored ? stored->createDate.value_or(context.nowMs) : context.nowMs;
    r.tagIds = distinctTrimmedTags(draft.tagIds);
    // Has to be last: the fee copies the book, remark, flags, tags and more from r, so a field set
    // after this would be missing on the fee.
    if (hasFee)
        plan.fee = feeRecordOf(db, context, draft, facts, r, plan.relations);
    return plan;
}

// The stored form of an edited fee record: only the columns a fee record
// carries, so what it stored beyond them stays.
db::RecordsCompanion feeRowOf(const NewRecord& fee)
{
    db::RecordsCompanion row{
        .recordId = fee.recordId,
        .type = recordTypeCode(fee.type),
        .subType = fee.subType,
        .moneyMinor = fee.moneyMinor,
        .remark = fee.storedRemark(),
        .recordTime = fee.recordTime,
        .assetId = fee.assetId,
        .relInfo = fee.relInfo,
        .extraInfo = fee.extraInfo,
        .createDate = std::optional<qint64>(fee.createDate),
    };
    // No category is given, since a fee record has none to follow; the book and the two exclusion
    // flags come from the transfer.
    ParentColumns{fee.bookId, std::nullopt, fee.excludeBudget, fee.excludeExIn}.applyTo(row);
    return row;
}

// Writes an edit: the row rules of the planned rows (the accounts the record
// keeps in its book asked only whether they exist), the balances from the
// net effects of before and after, the use counters, the rows, the fee
// record kept, written or removed, the tags and the children.
void writeEdit(RecordPoster& poster, Connection& db, const SaveContext& context, const RecordDraft& draft,
               const SaveFacts& facts, const SavePlan& plan)
{
    // Valid only for an edit, where the stored record is set.
    const LedgerRecord& stored = *facts.stored;
    const std::vector<qint64> kept = keptAccountsOf(draft, facts.stored);
    // The draft was checked before, but without its category and without the fee record. Both
    // planned rows are checked in full here, before the first write.
    poster.validate(plan.record, kept);
    if (plan.fee)
        poster.validate(*plan.fee, kept);
    db::RecordsCompanion row = recordRowOf(plan.record);
    // The draft does not know the import batch, so the plan holds a default that would overwrite
    // the stored one.
    row.platformId = stored.platformId;
    std::optional<db::RecordsCompanion> feeRow;
    if (plan.fee)
        feeRow = feeRowOf(*plan.fee);

    // Balances and usage counters.
    std::vector<LedgerEntry> before{factsOf(stored)};
    // The old fee joins the before side even when the new plan has no fee, which is how a removed
    // fee is given back to its account.
    if (facts.existingFee)
        before.push_back(factsOf(*facts.existingFee));
    std::vector<LedgerEntry> after{factsOfCompanion(row)};
    if (feeRow)
        after.push_back(factsOfCompanion(*feeRow));
    // Only the difference is applied: raising an expense from 100 to 130 on one account moves it
    // by 30, and an edit of the remark alone moves nothing.
    applyNet(db, netEffects(before, after));
    // Counts the accounts of the new state; an account the edit moved away from is not touched.
    touchAssets(db, after);

    // Rows, tags, children.
    db::upsertRecordKeepingCreateDate(db, row);
    if (feeRow) {
        db::upsertRecordKeepingCreateDate(db, *feeRow);
    } else if (facts.existingFee) {
        // The fee was dropped: its tag links and row are deleted directly, not through
        // removeRecords, which would reverse its balance a second time after applyNet above.
        db.deleteWhere(db::TagRecordsTable(), QStringLiteral("record_id = ?1"), {facts.existingFee->recordId});
        db.deleteWhere(db::RecordsTable(), QStringLiteral("record_id = ?1"), {facts.existingFee->recordId});
        notifyRecordOwners(db,
                           RecordChange{RecordChangeKind::removed, std::span(&*facts.existingFee, 1), context.nowMs});
    }
    db::replaceRecordTags(db, facts.id, plan.record.tagIds);
    // The fee row carries the transfer's tags, so they are replaced together and do not drift
    // apart.
    if (feeRow)
        db::replaceRecordTags(db, feeRow->recordId.get(), plan.record.tagIds);
    applyReanchoredChildSnapshotsDb(db, plan.childChanges);
    const ParentColumns columns{draft.bookId, draft.categoryId, draft.excludeBudget, draft.excludeExIn};
    // Children are rewritten only when the book, category or flags differ from the stored ones. A
    // linked id with no record behind it is skipped.
    if (!columns.heldBy(stored)) {
        for (const QString& childId : childIds(plan.relations)) {
            if (const auto child = findRecord(db, childId))
                followParent(db, *child, columns);
        }
    }
    // The owners of an edited record follow it (the editor saves only the
    // types it enters, so today none of them owns one).
    notifyRecordOwners(db, RecordChange{RecordChangeKind::edited, std::span(&stored, 1), context.nowMs});
}

} // namespace

QString saveRecordAction(Connection& db, const SaveContext& context, const RecordDraft& draft,
                         const std::optional<QString>& recordId)
{
    // Lives through the whole save, so what validation looked up is not read again by the checks
    // before the write.
    RecordPoster poster(db);
    const SaveFacts facts = readSaveFacts(poster, db, context, draft, recordId);
    const SavePlan plan = planSave(db, context, draft, facts);
    if (facts.stored) {
        // An edit moves balances through applyNet and not through the poster, which holds just its
        // reads here, so there is nothing to flush.
        writeEdit(poster, db, context, draft, facts, plan);
        return facts.id;
    }
    // A new record and its fee record are one posting through the door.
    std::vector<NewRecord> records{plan.record};
    // The transfer goes in first and its fee second. As one posting they are refused or accepted
    // together, and an account both of them name counts one use.
    if (plan.fee)
        records.push_back(*plan.fee);
    poster.post(records);
    // Without this the rows would be stored while the balances and use counts stayed in memory and
    // were lost with the poster.
    poster.flush();
    return facts.id;
}

} // namespace zm::ledger
