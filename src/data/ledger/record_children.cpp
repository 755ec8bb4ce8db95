/*
 * Builds the commands that add child records to an existing record: refunds, reimbursement
 * receipts and settlements of an advance. Each builder packs its arguments into a JSON payload and
 * a lambda; the checks, reads and writes happen only when the lambda runs with a connection.
 * Refunds and receipts meet in writeLinkedChild, which stores the link on both sides, while a
 * settlement writes its own row and then changes the advance. Both paths insert through
 * insertChildRow. The base amount of a refund or receipt depends on the children already linked,
 * so an origin's links must be written before its next child is computed.
 */
#include "data/ledger/record_children.h"
#include "domain/ledger/amount_limit.h"
#include "domain/ledger/rate_table.h"

#include "data/db/tables/tag_table.h"
#include "data/ledger/record_deletion.h"
#include "data/ledger/record_posting.h"
#include "data/ledger/record_save.h"
#include "domain/batch/batch_edit.h"
#include "domain/entry/keypad.h"

#include <QUuid>

namespace zm::ledger {

namespace {

// Multiplies before dividing, so the only rounding is the final one: 1000 shared by 2 of 3 gives
// 2000 / 3, hence 667. `of` is the divisor, so callers test it for being above 0 first.
BigInt halfUpShare(const BigInt& whole, const BigInt& part, const BigInt& of)
{
    return divideRounded(whole * part, of, RoundingMode::halfUp);
}

// A missing code becomes an empty text, which matches no currency code, so comparisons with it
// fall through to the caller's next choice.
QString upperTrimmed(const std::optional<QString>& code) { return code ? code->trimmed().toUpper() : QString(); }

// The snapshot of a record when it has one with a non-blank source currency.
std::optional<CurrencySnapshot> validSnapshotOf(const LedgerRecord& record)
{
    auto snapshot = RecordExtra::parse(record.extraInfo).currency();
    if (snapshot && snapshot->isValid())
        return snapshot;
    return std::nullopt;
}

// The amount a child adds or takes, as a storage value: above 0 (else
// `notPositiveMessage`), within 64 bits ("金额超出可存储范围") and not above
// the keypad's largest amount ("金额不能超过 88888888888.00").
BigInt childAmountOf(const Money& amount, const QString& notPositiveMessage)
{
    // The sign is tested before the conversion to storage units, so zero and negative amounts get
    // the caller's own message.
    if (amount.units() <= 0)
        throwValidation(notPositiveMessage);
    const BigInt minor = amount.storageMinor();
    if (minor > entry::maxKeypadAmountMinor())
        throwValidation(QStringLiteral("金额不能超过 " ZM_MAX_AMOUNT_TEXT));
    return minor;
}

// The receiving (or paying) account of a child after the funding checks; its
// currency must be the origin's account currency, else `mismatch(account
// currency)` is the refusal.
void checkChildAccount(Connection& db, qint64 assetId, qint64 bookId, const QString& accountCurrency,
                       const std::function<QString(const QString&)>& mismatch)
{
    // A child without an account passes unchecked: there is no currency to compare.
    if (assetId == kNoAccount)
        return;
    const db::Asset asset = fundingAsset(db, assetId, bookId, true);
    // An account whose currency cannot be normalized counts as one in the anchor currency.
    const QString currency = normalizeCurrency(asset.currency).value_or(kAnchorCurrency);
    if (currency != accountCurrency)
        throwValidation(mismatch(currency));
}

// Applies the new row's balance effect, raises the usage of its account and
// inserts it.
void insertChildRow(Connection& db, const db::RecordsCompanion& row)
{
    // The effect is computed from the finished row against an empty "before" side, so the whole
    // row counts as new. The type, amount, account and parent columns must therefore be set before
    // this call.
    const std::vector<LedgerEntry> after{factsOfCompanion(row)};
    applyNet(db, netEffects({}, after));
    touchAssets(db, after);
    db.insert(db::RecordsTable(), row);
}

// A refund or reimbursement receipt about to be written under its origin.
struct LinkedChild {
    bool isRefund = true;
    RecordType type = RecordType::expense;
    qint64 subType = -1;
    // Stays positive for refunds too; the minus sign is added only when the row is written.
    BigInt amount; // positive, in the origin's account currency
    qint64 recordTime = 0;
    qint64 assetId = kNoAccount;
    QString remark;
    RecordExtra extra; // its snapshot, when it has one
    std::optional<BigInt> base; // its base amount, when it has a snapshot
};

// Writes the child row (named after the origin, with the origin's book,
// category and flags), applies its balance effect and appends it to the
// origin's list of its kind. Returns the child's id.
QString writeLinkedChild(Connection& db, qint64 nowMs, const LedgerRecord& origin, RecordRelations originRelations,
                         const LinkedChild& child, const QString& accountCurrency)
{
    // The id is made first because both sides need it: the row itself and the entry in the
    // origin's list.
    const QString id = newRecordId();
    RecordRelations childRelations;
    // The child's side of the link has an empty list and only the origin's id; the origin's side
    // is the reverse, a list that names its children.
    const BillLinks originLink{{}, origin.recordId};
    if (child.isRefund)
        childRelations.setRefunds(originLink);
    else
        childRelations.setReimbursements(originLink);
    // A refund is stored with a negative amount under the origin's kind of type, a receipt with a
    // positive one. A refund of 300 gives a row of -300, while its LinkedBill below keeps 300.
    db::RecordsCompanion row{
        .recordId = id,
        .type = qint64(child.type),
        .subType = child.subType,
        .moneyMinor = child.isRefund ? BigInt(-child.amount) : child.amount,
        .remark = child.remark,
        .recordTime = child.recordTime,
        .assetId = child.assetId,
        .relInfo = childRelations.encode(),
        .extraInfo = child.extra.encode(),
        .createDate = std::optional<qint64>(nowMs),
    };
    // Must precede insertChildRow, which derives the balance effect from this row and stores it.
    ParentColumns::of(origin).applyTo(row);
    insertChildRow(db, row);

    LinkedBill bill{id, child.amount, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    // Without a base the currency fields stay unset, and computeOriginAnchoredChildBaseMinor later
    // falls back to the bill's plain amount.
    if (child.base) {
        bill.accountCurrency = accountCurrency;
        bill.accountMinor = child.amount;
        bill.baseCurrency = kAnchorCurrency;
        bill.baseMinor = *child.base;
    }
    // Extends the existing list or starts an empty one. The other kind's list stays as it was in
    // originRelations, which is written back whole, so the caller must pass relations parsed from
    // the origin's current row.
    BillLinks links =
        (child.isRefund ? originRelations.refunds() : originRelations.reimbursements()).value_or(BillLinks{});
    links.links.push_back(bill);
    if (child.isRefund)
        originRelations.setRefunds(links);
    else
        originRelations.setReimbursements(links);
    writeRelations(db, origin.recordId, originRelations);
    return id;
}

Json moneyPayload(const Money& amount) { return amount.toJson(); }

// ---- reimbursement receipts ---------------------------------------------------

QString addSingleReimbursementInTx(Connection& db, qint64 nowMs, const Money& amount, qint64 assetId,
                                   const QString& originId, qint64 recordTime, const QString& remark)
{
    validateRemarkCharacters(remark);
    // Read afresh on each call, so when a batch names the same origin twice the second receipt
    // sees the link written by the first.
    const LedgerRecord origin = liveRecord(db, originId);
    if (recordTypeOf(origin.type) != RecordType::reimbursableExpense)
        throwValidation(QStringLiteral("只有报销账单可以登记报销款"));
    const BigInt minor = childAmountOf(amount, QStringLiteral("报销金额须大于 0"));
    const QString accountCurrency = resolveRecordAccountCurrencyInDb(db, origin);
    checkChildAccount(db, assetId, origin.accountBookId, accountCurrency, [&](const QString& currency) {
        return QStringLiteral("报销入账账户币种（") + currency + QStringLiteral("）须与原账单账户币种（")
            + accountCurrency + QStringLiteral("）一致");
    });

    RecordRelations originRelations = RecordRelations::parse(origin.relInfo);
    RecordExtra extra;
    std::optional<BigInt> base;
    // In the anchor currency the amount is its own base, so the receipt needs no rates and no
    // snapshot.
    if (accountCurrency != kAnchorCurrency) {
        const RateTable rates = loadRates(db);
        // Computed before the new receipt joins the relations, so the totals cover earlier
        // children only.
        base = computeOriginAnchoredChildBaseMinor(minor, originRelations, origin, accountCurrency,
                                                   validSnapshotOf(origin), rates);
        extra.setCurrency(CurrencySnapshot{accountCurrency, minor, accountCurrency, minor, kAnchorCurrency, *base,
                                           std::nullopt, std::nullopt});
    }

    // A receipt is always later than its origin: with an origin at 5000, a given time of 5000 or
    // less becomes 5001, and 5002 is kept.
    return writeLinkedChild(db, nowMs, origin, originRelations,
                            LinkedChild{false, RecordType::reimbursementReceipt, 1, minor,
                                        recordTime > origin.recordTime ? recordTime : origin.recordTime + 1, assetId,
                                        remark, extra, base},
                            accountCurrency);
}

// ---- advance settlement ---------------------------------------------------------

// What a partial settlement of an advance with a snapshot takes from it.
struct PartialShares {
    // What is taken and what is in `remaining` add up exactly to the advance's former amounts,
    // because the taken part is found by subtraction and not by a second rounding.
    BigInt sourceTaken;
    BigInt baseTaken;
    CurrencySnapshot remaining;
};

// Splits the advance's source and base amounts. With money and account amount 1000, source 200,
// base 700 and 300 settled, 700 remains: source 200 * 700 / 1000 = 140, so 60 is taken. The
// proportional base is 490; if the settled part is worth 250, only 450 would remain, so it is
// raised to 490 and 210 is taken.
PartialShares partialShares(const CurrencySnapshot& advance, const BigInt& advanceMoney, const BigInt& settled,
                            const BigInt& baseOfSettled)
{
    const BigInt remainingAmount = advanceMoney - settled;
    const BigInt advanceAmount = advance.accountMinor.value_or(advanceMoney);
    // An advance amount of 0 would be a zero divisor, so the remaining account amount then stands
    // in for the source.
    const BigInt remainingSource =
        advanceAmount > 0 ? halfUpShare(advance.sourceMinor, remainingAmount, advanceAmount) : remainingAmount;
    const BigInt advanceBase = advance.baseMinor.value_or(0);
    const BigInt proportionalBase =
        advanceAmount > 0 ? halfUpShare(advanceBase, remainingAmount, advanceAmount) : BigInt(0);
    // A remaining part keeps at least one minor unit of base while it has any.
    BigInt floor = 0;
    // Rounding can bring a small share to 0: base 1 with 400 of 1000 remaining gives 0.4, rounded
    // to 0, and the floor becomes 1.
    if (remainingAmount > 0 && advanceBase > 0)
        floor = proportionalBase > 0 ? proportionalBase : BigInt(1);
    // The settled part's own base is subtracted first, and the proportional share only serves as a
    // lower limit. With a settled base of 200 out of 700, 500 remains and the floor of 490 changes
    // nothing.
    BigInt remainingBase = advanceBase - baseOfSettled;
    // The floor can exceed the whole base when the snapshot's account amount is smaller than what
    // remains: base 350, account amount 500 and 700 remaining give 490, capped at 350.
    if (remainingBase < floor)
        remainingBase = floor <= advanceBase ? floor : advanceBase;
    return PartialShares{advance.sourceMinor - remainingSource, advanceBase - remainingBase,
                         CurrencySnapshot{advance.sourceCurrency, remainingSource, advance.accountCurrency,
                                          remainingAmount, advance.baseCurrency, remainingBase, std::nullopt,
                                          std::nullopt}};
}

// The amount is written as a JSON string, not as a JSON number.
Json minorText(const BigInt& v) { return jsontext::toStd(bigIntText(v)); }

QString settleAdvanceInTx(Connection& db, qint64 nowMs, const Money& amount, qint64 assetId, bool finish,
                          const QString& originId, qint64 recordTime, const QString& remark)
{
    validateRemarkCharacters(remark);
    const LedgerRecord advance = liveRecord(db, originId);
    if (recordTypeOf(advance.type) != RecordType::advanceIncome
        && recordTypeOf(advance.type) != RecordType::advanceExpense)
        throwValidation(QStringLiteral("只有预收/预支账单可以结算"));
    RecordExtra advanceExtra = RecordExtra::parse(advance.extraInfo);
    // Only a full settlement writes this information to the advance itself, so an advance can take
    // several partial settlements before the one that closes it.
    if (advanceExtra.advance())
        throwValidation(QStringLiteral("该预收/预支已结算"));
    const BigInt settled = childAmountOf(amount, QStringLiteral("结算金额须大于 0"));
    const QString accountCurrency = resolveRecordAccountCurrencyInDb(db, advance);
    checkChildAccount(db, assetId, advance.accountBookId, accountCurrency, [&](const QString& currency) {
        return QStringLiteral("结算账户币种（") + currency + QStringLiteral("）须与原预收/预支账户币种（")
            + accountCurrency + QStringLiteral("）一致");
    });

    const auto advanceSnapshot = advanceExtra.currency();
    std::optional<RateTable> rates;
    // Covers both later uses of `*rates`: the child's snapshot needs an account currency other
    // than the anchor, and the split of the advance needs its snapshot.
    if (accountCurrency != kAnchorCurrency || advanceSnapshot)
        rates = loadRates(db);
    std::optional<CurrencySnapshot> childSnapshot;
    if (accountCurrency != kAnchorCurrency)
        childSnapshot = billSnapshot(accountCurrency, settled, *rates, accountCurrency, settled, std::nullopt, true);

    // With an advance of 1000, settling 300 is partial unless `finish` is set; with `finish` it
    // closes the advance with a difference of -700. Settling 1200 always closes it, with a
    // difference of 200.
    const bool partial = !finish && settled < advance.moneyMinor;
    const QString id = newRecordId();
    RecordExtra childExtra;
    childExtra.setCurrency(childSnapshot);
    // A partial settlement records a difference of 0, since the rest stays open on the advance.
    childExtra.setAdvance(AdvanceBillInfo{advance.recordTime, advance.moneyMinor,
                                          partial ? BigInt(0) : BigInt(settled - advance.moneyMinor), partial});
    childExtra.raw()[kSettlementOriginKey] = jsontext::toStd(advance.recordId);
    if (partial) {
        // The child keeps the exact amounts that the update further down removes from the advance.
        childExtra.raw()["adbi_partial_deducted"] = minorText(settled);
        if (advanceSnapshot && advanceSnapshot->isValid()) {
            // The base already fixed in the child's snapshot is preferred, so child and advance
            // are reckoned with the same figure; a conversion is made only when there is none.
            const BigInt baseOfSettled = childSnapshot && childSnapshot->baseMinor
                ? *childSnapshot->baseMinor
                : rates->convert(settled, accountCurrency, kAnchorCurrency);
            const PartialShares shares = partialShares(*advanceSnapshot, advance.moneyMinor, settled, baseOfSettled);
            childExtra.raw()["adbi_partial_source"] = minorText(shares.sourceTaken);
            childExtra.raw()["adbi_partial_base"] = minorText(shares.baseTaken);
            // Changes only the parsed copy; it reaches the database with the partial update at the
            // end.
            advanceExtra.setCurrency(shares.remaining);
        }
    }

    // A remark of only blanks counts as none, and the child then takes the advance's remark.
    const QString trimmedRemark = remark.trimmed();
    db::RecordsCompanion row{
        .recordId = id,
        .type =
            qint64(recordTypeOf(advance.type) == RecordType::advanceIncome ? RecordType::income : RecordType::expense),
        .moneyMinor = settled,
        .remark = trimmedRemark.isEmpty() ? advance.remark : trimmedRemark,
        .recordTime = recordTime,
        .assetId = assetId,
        .extraInfo = childExtra.encode(),
        .createDate = std::optional<qint64>(nowMs),
    };
    ParentColumns::of(advance).applyTo(row);
    insertChildRow(db, row);

    // The child gets the advance's tags. They are set after the row is inserted, and not at all
    // when the advance has none.
    QStringList tags;
    for (const db::ResultRow& r :
         db.select(QStringLiteral("SELECT tag_id FROM tag_record WHERE record_id = ?1"), {advance.recordId}))
        tags << r.textValue(u"tag_id").value_or(QString());
    if (!tags.isEmpty())
        db::replaceRecordTags(db, id, tags);

    // Either branch changes the advance's row without calling applyNet; the balance effect of this
    // function is the one insertChildRow posts for the child.
    if (partial) {
        // Reduces the advance to the open part: 1000 less 300 leaves 700, which is what the next
        // settlement is compared with.
        db.update(db::RecordsTable(),
                  db::RecordsCompanion{.moneyMinor = BigInt(advance.moneyMinor - settled),
                                       .extraInfo = advanceExtra.encode()},
                  QStringLiteral("record_id = ?"), {advance.recordId});
    } else {
        // Closing leaves the advance's amount as it was and stores the settlement's time,
        // difference and child id in its extra data. From then on the check near the top refuses
        // another settlement.
        advanceExtra.setAdvance(
            AdvanceBillInfo{recordTime, advance.moneyMinor, BigInt(settled - advance.moneyMinor), false});
        advanceExtra.raw()["adbi_settled_id"] = jsontext::toStd(id);
        db.update(db::RecordsTable(), db::RecordsCompanion{.subType = qint64(-1), .extraInfo = advanceExtra.encode()},
                  QStringLiteral("record_id = ?"), {advance.recordId});
    }
    return id;
}

} // namespace

ParentColumns ParentColumns::of(const LedgerRecord& parent)
{
    return ParentColumns{parent.accountBookId, parent.recordCatId, parent.excludeBudget, parent.excludeExIn};
}

// Compares just what applyTo would write: without a category here, the child's own category is
// neither checked nor replaced.
bool ParentColumns::heldBy(const LedgerRecord& child) const
{
    return child.accountBookId == bookId && (!categoryId || child.recordCatId == *categoryId)
        && child.excludeBudget == excludeBudget && child.excludeExIn == excludeExIn;
}

void ParentColumns::applyTo(db::RecordsCompanion& row) const
{
    row.accountBookId = bookId;
    if (categoryId)
        row.recordCatId = *categoryId;
    row.excludeBudget = excludeBudget;
    row.excludeExIn = excludeExIn;
}

// Returns whether a row was written. The comparison uses the `child` passed in, not a new read, so
// it must hold the row's current values. Without `recordTime` the child's time is neither compared
// nor changed.
bool followParent(Connection& db, const LedgerRecord& child, const ParentColumns& parent,
                  std::optional<qint64> recordTime)
{
    if (parent.heldBy(child) && (!recordTime || child.recordTime == *recordTime))
        return false;
    db::RecordsCompanion changes;
    parent.applyTo(changes);
    if (recordTime)
        changes.recordTime = *recordTime;
    db.update(db::RecordsTable(), changes, QStringLiteral("record_id = ?"), {child.recordId});
    return true;
}

// Collects the origin's amount and base, then the amounts and bases of its linked refunds and
// receipts, and hands these totals to computeAnchoredLinkedBaseMinor with the new child's amount.
// `accountCurrency` is compared as it stands, so it must already be in normalized form. The new
// child must not be in `relations` yet, or it would be counted twice.
BigInt computeOriginAnchoredChildBaseMinor(const BigInt& childAmount, const RecordRelations& relations,
                                           const LedgerRecord& origin, const QString& accountCurrency,
                                           const std::optional<CurrencySnapshot>& snapshot, const RateTable& rates)
{
    const bool valid = snapshot && snapshot->isValid();
    // The snapshot's amount counts only when it is in the account currency; otherwise the record's
    // own amount is used. Signs are dropped, so all sums here are of positive sizes.
    const BigInt originAmount =
        valid && normalizeCurrency(snapshot->accountCurrency) == accountCurrency && snapshot->accountMinor
        ? absOf(*snapshot->accountMinor)
        : absOf(origin.moneyMinor);
    // The base comes from the first source that applies: the amount itself in the anchor currency,
    // the base fixed in the snapshot, or today's conversion by the given rates.
    BigInt originBase;
    if (accountCurrency == kAnchorCurrency)
        originBase = originAmount;
    else if (valid && normalizeCurrency(snapshot->baseCurrency) == kAnchorCurrency && snapshot->baseMinor)
        originBase = absOf(*snapshot->baseMinor);
    else
        originBase = rates.convertStrict(originAmount, accountCurrency, kAnchorCurrency, false);

    BigInt linkedAmount = 0;
    BigInt linkedBase = 0;
    // Refunds and receipts draw on the same origin, so both lists go into one total.
    for (const auto& links : {relations.refunds(), relations.reimbursements()}) {
        if (!links)
            continue;
        for (const LinkedBill& bill : links->links) {
            const BigInt amount = upperTrimmed(bill.accountCurrency) == accountCurrency && bill.accountMinor
                ? absOf(*bill.accountMinor)
                : absOf(bill.amountMinor);
            // A bill without a stored base gets its share of the origin's: for an origin of 1000
            // with base 7000, a bill of 300 counts as 2100. The rates are used only when the
            // origin's amount is 0 and no share can be formed.
            BigInt base;
            if (accountCurrency == kAnchorCurrency)
                base = amount;
            else if (upperTrimmed(bill.baseCurrency) == kAnchorCurrency && bill.baseMinor)
                base = absOf(*bill.baseMinor);
            else if (originAmount > 0)
                base = halfUpShare(originBase, amount, originAmount);
            else
                base = rates.convertStrict(amount, accountCurrency, kAnchorCurrency);
            linkedAmount += amount;
            linkedBase += base;
        }
    }

    // Set only for an origin amount of 0, where there is nothing to take a share of; the child is
    // then valued on its own.
    std::optional<BigInt> fallback;
    if (originAmount.is_zero())
        fallback = accountCurrency == kAnchorCurrency
            ? childAmount
            : rates.convertStrict(childAmount, accountCurrency, kAnchorCurrency);
    return computeAnchoredLinkedBaseMinor(childAmount, fallback, originAmount, originBase, linkedAmount, linkedBase);
}

// The lambda copies its values, even those named through references here, because it may run after
// `draft` is gone. The checks are inside it, so they judge the origin as stored at that moment,
// and they all come before the first write.
Command addRefundCommand(const QString& originId, const ChildRecordDraft& draft)
{
    const Money& amount = draft.amount;
    const qint64 assetId = draft.assetId;
    const qint64 recordTime = draft.recordTime;
    const QString& remark = draft.remark;
    Json payload = Json::array({kAddRefundCommand, jsontext::toStd(originId), moneyPayload(amount), assetId, recordTime,
                                jsontext::toStd(remark)});
    auto action = [amount, assetId, originId, recordTime, remark](Connection& db, qint64 nowMs) {
        validateRemarkCharacters(remark);
        const LedgerRecord origin = liveRecord(db, originId);
        const int type = int(origin.type);
        if ((recordTypeOf(type) != RecordType::expense && recordTypeOf(type) != RecordType::income
             && recordTypeOf(type) != RecordType::reimbursableExpense)
            || isLinkedChild(origin))
            throwValidation(QStringLiteral("这笔账单不能退款"));
        // Refuses an amount of 0 as well as negative ones.
        if (origin.moneyMinor <= 0)
            throwValidation(QStringLiteral("负额冲减账单不支持添加退款"));
        if (batch::isInstallmentGeneratedRecord(origin.installment))
            throwValidation(QStringLiteral("分期生成的账单不支持添加退款"));
        const RecordExtra originExtra = RecordExtra::parse(origin.extraInfo);
        if (batch::isAdvanceSettlementChildRecord(originExtra))
            throwValidation(QStringLiteral("预收/预支结算生成的账单不支持添加退款"));
        if (findSavingsPlanIdForRecord(db, origin.recordId) || findFixedDepositHostForRecord(db, origin.recordId))
            throwValidation(QStringLiteral("计划关联账单不支持添加退款"));
        const BigInt minor = childAmountOf(amount, QStringLiteral("退款金额须大于 0"));
        const QString accountCurrency = resolveRecordAccountCurrencyInDb(db, origin);
        checkChildAccount(db, assetId, origin.accountBookId, accountCurrency, [&](const QString& currency) {
            return QStringLiteral("退款账户币种（") + currency + QStringLiteral("）须与原账单账户币种（")
                + accountCurrency + QStringLiteral("）一致");
        });

        const auto originSnapshot = validSnapshotOf(origin);
        // Without a valid snapshot the source currency equals the account currency. A source that
        // differs therefore implies a snapshot, which is what lets the code below dereference it.
        const QString sourceCurrency = originSnapshot
            ? normalizeCurrency(originSnapshot->sourceCurrency).value_or(accountCurrency)
            : accountCurrency;
        RecordRelations originRelations = RecordRelations::parse(origin.relInfo);
        RecordExtra extra;
        std::optional<BigInt> base;
        // The snapshot is left out only when source, account and anchor currency are all the same.
        if (accountCurrency != kAnchorCurrency || sourceCurrency != accountCurrency) {
            const RateTable rates = loadRates(db);
            BigInt share = minor;
            if (sourceCurrency != accountCurrency) {
                const BigInt originAmount =
                    originSnapshot->accountMinor ? absOf(*originSnapshot->accountMinor) : absOf(origin.moneyMinor);
                // The refund's source share is taken from the discounted source amount. With
                // source 1000, discount 100 and account amount 450, refunding 225 gives 900 * 225
                // / 450 = 450. A discount that is not below the source amount is ignored, so the
                // source never drops to 0 or less here.
                const BigInt discount =
                    origin.discountMinor && *origin.discountMinor > 0 ? *origin.discountMinor : BigInt(0);
                BigInt originSource = absOf(originSnapshot->sourceMinor);
                if (originSource > discount)
                    originSource -= discount;
                if (originAmount > 0)
                    share = halfUpShare(originSource, minor, originAmount);
            }
            base = computeOriginAnchoredChildBaseMinor(minor, originRelations, origin, accountCurrency, originSnapshot,
                                                       rates);
            // The row's snapshot has negative amounts to match its negative money, while `minor`
            // and `base` go on to writeLinkedChild as positive values.
            extra.setCurrency(CurrencySnapshot{sourceCurrency, BigInt(-share), accountCurrency, BigInt(-minor),
                                               kAnchorCurrency, BigInt(-*base), std::nullopt, std::nullopt});
        }

        // A refund of an income stays an income; both expense types give a plain expense. Unlike a
        // receipt's, the given time is used unchanged.
        return writeLinkedChild(
            db, nowMs, origin, originRelations,
            LinkedChild{true, recordTypeOf(type) == RecordType::income ? RecordType::income : RecordType::expense, -1,
                        minor, recordTime, assetId, remark, extra, base},
            accountCurrency);
    };
    return Command{std::move(payload), action};
}

Command addReimbursementCommand(const QString& originId, const ChildRecordDraft& draft)
{
    const Money& amount = draft.amount;
    const qint64 assetId = draft.assetId;
    const qint64 recordTime = draft.recordTime;
    const QString& remark = draft.remark;
    Json payload = Json::array({kAddReimbursementCommand, jsontext::toStd(originId), moneyPayload(amount), assetId,
                                recordTime, jsontext::toStd(remark)});
    auto action = [amount, assetId, originId, recordTime, remark](Connection& db, qint64 nowMs) {
        return addSingleReimbursementInTx(db, nowMs, amount, assetId, originId, recordTime, remark);
    };
    return Command{std::move(payload), action};
}

Command addReimbursementsBatchCommand(const ReimbursementBatchDraft& draft)
{
    const qint64 assetId = draft.assetId;
    const std::vector<ReimbursementItem>& items = draft.items;
    const qint64 recordTime = draft.recordTime;
    const QString& remark = draft.remark;
    Json list = Json::array();
    for (const ReimbursementItem& item : items)
        list.push_back(Json::array({jsontext::toStd(item.originId), moneyPayload(item.amount)}));
    Json payload =
        Json::array({kAddReimbursementBatchCommand, std::move(list), assetId, recordTime, jsontext::toStd(remark)});
    auto action = [items, assetId, recordTime, remark](Connection& db, qint64 nowMs) {
        if (items.empty())
            throwValidation(QStringLiteral("请至少选择一笔待报销账单"));
        // A first pass compares the currencies of all origins, so a mixed selection is refused
        // before any receipt is written. An empty `reference` means no item has been compared yet.
        QString reference;
        for (const ReimbursementItem& item : items) {
            const QString currency = resolveRecordAccountCurrencyInDb(db, liveRecord(db, item.originId));
            if (reference.isEmpty())
                reference = currency;
            else if (currency != reference)
                throwValidation(QStringLiteral("不同币种的报销账单（") + reference + QStringLiteral(" 与 ") + currency
                                + QStringLiteral("）不能合并报销，请分币种操作"));
        }
        // Returns the new ids as the text of a JSON array, in the order of the items;
        // decodeReceiptIds reads this form.
        Json ids = Json::array();
        for (const ReimbursementItem& item : items)
            ids.push_back(jsontext::toStd(
                addSingleReimbursementInTx(db, nowMs, item.amount, assetId, item.originId, recordTime, remark)));
        return jsontext::dump(ids);
    };
    return Command{std::move(payload), action};
}

// One entry that is not a string rejects the whole result as corrupt, so callers never get a
// partial list; an empty array gives an empty list.
QStringList decodeReceiptIds(const QString& result)
{
    const auto parsed = jsontext::tryParse(result);
    if (!parsed || !parsed->is_array())
        throw Failure(FailureCode::corruptData, kCommandResultCorruptMessage);
    QStringList ids;
    for (const Json& value : *parsed) {
        if (!value.is_string())
            throw Failure(FailureCode::corruptData, kCommandResultCorruptMessage);
        ids << jsontext::stringOf(value);
    }
    return ids;
}

Command settleAdvanceCommand(const QString& originId, const ChildRecordDraft& draft, bool finish)
{
    const Money& amount = draft.amount;
    const qint64 assetId = draft.assetId;
    const qint64 recordTime = draft.recordTime;
    const QString& remark = draft.remark;
    // The payload has the trimmed remark and the lambda the one given; settleAdvanceInTx checks
    // its characters before trimming it.
    Json payload = Json::array({kSettleAdvanceCommand, jsontext::toStd(originId), moneyPayload(amount), assetId,
                                recordTime, finish, jsontext::toStd(remark.trimmed())});
    auto action = [amount, assetId, finish, originId, recordTime, remark](Connection& db, qint64 nowMs) {
        return settleAdvanceInTx(db, nowMs, amount, assetId, finish, originId, recordTime, remark);
    };
    return Command{std::move(payload), action};
}

} // namespace zm::ledger
