/*
 * Works out an account's balance after each record and its statements month by month. For every
 * record, ordinaryDeltaShape or loanDelta gives the direction and selectReconAmount the amount in
 * the account's currency. Ordinary accounts start from the known current balance and walk back in
 * time, taking each delta off; debt accounts start from 0 and add up from the oldest record.
 * Records must therefore arrive newest first, and the fixed deposit anchors are read in the same
 * order, because the cursors over both only move forward.
 */
#include "domain/account/reconciliation.h"

#include "core/big_sum.h"
#include "domain/deposit/fixed_deposit.h"
#include "domain/ledger/rate_table.h"

#include <QTime>

namespace zm::account {

namespace {

// Two normalised codes are equal only when both are present.
bool reconSameCode(const std::optional<QString>& a, const QString& target) { return a && *a == target; }

QString targetCurrency(const QString& accountCurrency)
{
    // An account whose currency does not normalise is treated as being in the anchor currency.
    return ledger::normalizeCurrency(accountCurrency).value_or(ledger::kAnchorCurrency);
}

BigInt clampedDiscount(const ledger::LedgerEntry& r)
{
    // A missing or negative discount counts as 0, so it can never lower an amount it is added to.
    return r.discountMinor && *r.discountMinor > 0 ? *r.discountMinor : BigInt(0);
}

BigInt positiveOrZero(const std::optional<BigInt>& v) { return v && *v > 0 ? *v : BigInt(0); }

// The amount read from a snapshot whose source currency is present.
BigInt amountFromSnapshot(const QString& c, qint64 accountId, bool isDebtAccount, const ledger::LedgerEntry& r,
                          const ledger::CurrencySnapshot& snap)
{
    // `c` is already normalised, so the snapshot's codes have to be as well before they are
    // compared.
    const std::optional<QString> s = ledger::normalizeCurrency(snap.sourceCurrency);
    const std::optional<QString> a = ledger::normalizeCurrency(snap.accountCurrency);
    const std::optional<QString> b = ledger::normalizeCurrency(snap.baseCurrency);
    const bool isTransfer = r.type == ledger::RecordType::transfer;
    // Debt accounts prefer the source amount, then the account amount, then the base amount. For a
    // repayment the last two grow by their own discount: an account amount of 1000 with discount
    // 50 gives 1050. The source amount is returned without a discount.
    if (isDebtAccount) {
        const bool repayment = r.type == ledger::RecordType::repayment;
        if (reconSameCode(s, c))
            return snap.sourceMinor;
        if (reconSameCode(a, c) && snap.accountMinor)
            return *snap.accountMinor + (repayment ? positiveOrZero(snap.discountAccountMinor) : BigInt(0));
        if (reconSameCode(b, c) && snap.baseMinor)
            return *snap.baseMinor + (repayment ? positiveOrZero(snap.discountBaseMinor) : BigInt(0));
        return snap.sourceMinor;
    }
    // The paying side of a transfer looks at the source currency first and adds no discount. When
    // no code matches, the record's stored amount is used.
    if (isTransfer && accountId == r.fromAssetId) {
        if (reconSameCode(s, c))
            return snap.sourceMinor;
        if (reconSameCode(b, c) && snap.baseMinor)
            return *snap.baseMinor;
        if (reconSameCode(a, c) && snap.accountMinor)
            return *snap.accountMinor;
        return r.moneyMinor;
    }
    // The receiving side looks at the account currency first and takes that amount as it is. The
    // base and source amounts have the discount added: source 1000 with discount 20 gives 1020.
    if (isTransfer && accountId == r.toAssetId) {
        if (reconSameCode(a, c) && snap.accountMinor)
            return *snap.accountMinor;
        if (reconSameCode(b, c) && snap.baseMinor)
            return *snap.baseMinor + snap.discountBaseMinor.value_or(BigInt(0));
        if (reconSameCode(s, c))
            return snap.sourceMinor + clampedDiscount(r);
        return r.moneyMinor + clampedDiscount(r);
    }
    // All other records, on any ordinary account. Here the discount lowers the source amount, so
    // 1000 with discount 100 gives 900, while the account and base amounts are used unchanged.
    if (reconSameCode(a, c) && snap.accountMinor)
        return *snap.accountMinor;
    if (reconSameCode(b, c) && snap.baseMinor)
        return *snap.baseMinor;
    if (reconSameCode(s, c))
        return snap.sourceMinor - r.discountMinor.value_or(BigInt(0));
    return r.moneyMinor;
}

BigInt loanDelta(const BigInt& x, qint64 id, const ledger::LedgerEntry& r)
{
    // Borrowing and lending raise the outstanding amount, repayment and collection lower it. The
    // account counts only on its own side of the record: borrowing 500 from this account gives
    // 500, repaying 200 to it gives -200, and naming it on the other side gives 0.
    switch (r.type) {
    case ledger::RecordType::borrowing: return r.fromAssetId == id ? x : BigInt(0);
    case ledger::RecordType::lending: return r.toAssetId == id ? x : BigInt(0);
    case ledger::RecordType::repayment: return r.toAssetId == id ? BigInt(-x) : BigInt(0);
    case ledger::RecordType::collection: return r.fromAssetId == id ? BigInt(-x) : BigInt(0);
    default: return 0;
    }
}

// The account a reimbursable expense or an adjustment names: its source,
// or its own account when it has no source.
qint64 sourceOrOwn(const ledger::LedgerEntry& r)
{
    return r.fromAssetId == ledger::kNoAccount ? r.assetId : r.fromAssetId;
}

} // namespace

// Builds a clock for this one period; code that makes many periods passes a shared one instead.
NaturalMonthPeriod::NaturalMonthPeriod(int y, int m) : NaturalMonthPeriod(LocalClock(), y, m) {}

NaturalMonthPeriod::NaturalMonthPeriod(const LocalClock& clock, int y, int m) : year(y), month(m)
{
    const QDate first(year, month, 1);
    // Both limits are kept as milliseconds, so loops over records compare plain integers.
    m_startMs = clock.at(first, QTime(0, 0)).toMSecsSinceEpoch();
    // The end is inclusive, the last millisecond of the month. Stepping from the first of the
    // month to the next first and back one day finds its length, 29 days for February 2024.
    m_endMs = clock.at(first.addMonths(1).addDays(-1), QTime(23, 59, 59, 999)).toMSecsSinceEpoch();
}

QDateTime NaturalMonthPeriod::start() const { return QDateTime(QDate(year, month, 1), QTime(0, 0)); }

QDateTime NaturalMonthPeriod::end() const
{
    const QDate last = QDate(year, month, 1).addMonths(1).addDays(-1);
    return QDateTime(last, QTime(23, 59, 59, 999));
}

QString NaturalMonthPeriod::toString() const
{
    // The month is not padded: March 2024 reads "NaturalMonthPeriod(2024-3)".
    return QStringLiteral("NaturalMonthPeriod(%1-%2)").arg(year).arg(month);
}

BigInt selectReconAmount(const QString& accountCurrency, qint64 accountId, bool isDebtAccount,
                         const ledger::LedgerEntry& record)
{
    // A valid snapshot decides everything, discounts included, so the rule below applies only to
    // records without one.
    if (record.curr && record.curr->isValid())
        return amountFromSnapshot(targetCurrency(accountCurrency), accountId, isDebtAccount, record, *record.curr);
    // A discount settles part of the sum without being paid: repaying 1000 with discount 50 clears
    // 1050 of the debt.
    const bool addDiscount = (isDebtAccount && record.type == ledger::RecordType::repayment)
        || (record.type == ledger::RecordType::transfer && accountId == record.toAssetId);
    return addDiscount ? BigInt(record.moneyMinor + clampedDiscount(record)) : record.moneyMinor;
}

namespace {

// How a record moves an ordinary account: `sign` +1 (in), -1 (out) or 0
// (not at all) applied to the record's amount for the account; `stored`
// when the step is the stored amount as it is (a balance adjustment).
struct DeltaShape {
    // Gives the direction only; the amount it multiplies may itself be negative.
    int sign = 0;
    bool stored = false;
};

// Reads no amounts, so a record that does not touch the account is dismissed before any big-number
// work. The account field that counts depends on the record type.
[[gnu::always_inline]] inline DeltaShape ordinaryDeltaShape(qint64 accountId, const ledger::LedgerEntry& r)
{
    const auto when = [](bool named, int sign) { return DeltaShape{named ? sign : 0, false}; };
    const auto bySide = [](qint64 subType) {
        return subType == ledger::RecordSubType::outgoing ? -1 : subType == ledger::RecordSubType::incoming ? 1 : 0;
    };
    switch (r.type) {
    // The balance adjustment carries its signed step as stored.
    case ledger::RecordType::balanceAdjustment: return DeltaShape{sourceOrOwn(r) == accountId ? 1 : 0, true};
    case ledger::RecordType::expense:
    case ledger::RecordType::fee:
    case ledger::RecordType::installmentPrincipal: return when(r.assetId == accountId, -1);
    case ledger::RecordType::income:
    case ledger::RecordType::reimbursementReceipt:
    case ledger::RecordType::depositInterest: return when(r.assetId == accountId, 1);
    case ledger::RecordType::transfer:
        // Must come before the side tests, or a transfer from an account to itself would count as
        // money going out.
        if (r.fromAssetId == r.toAssetId)
            return {};
        if (r.fromAssetId == accountId)
            return {-1, false};
        return when(r.toAssetId == accountId, 1);
    case ledger::RecordType::reimbursableExpense: return when(sourceOrOwn(r) == accountId, -1);
    case ledger::RecordType::borrowing:
    case ledger::RecordType::collection: return when(r.toAssetId == accountId, 1);
    case ledger::RecordType::lending:
    case ledger::RecordType::repayment: return when(r.fromAssetId == accountId, -1);
    case ledger::RecordType::loanInterest: {
        // Outgoing interest belongs to the source account and incoming interest to the target; any
        // other subtype names no account and moves nothing.
        const qint64 named = r.subType == ledger::RecordSubType::outgoing ? r.fromAssetId
            : r.subType == ledger::RecordSubType::incoming                ? r.toAssetId
                                                                          : ledger::kNoAccount;
        // The first test keeps an `accountId` equal to kNoAccount from matching a record that
        // names no account.
        return when(named != ledger::kNoAccount && named == accountId, bySide(r.subType));
    }
    case ledger::RecordType::reimbursementDifference: return when(r.assetId == accountId, bySide(r.subType));
    default: return {}; // advance income, bill instalment, advance expense, unknown types
    }
}

// The forward delta of `r` for an ordinary account as a sign and the
// magnitude it applies to: the stored amount straight from the record when
// the account's amount is the record's own (no currency snapshot, no
// discount added), else selectReconAmount, kept in `scratch`. `sign` 0: the
// record does not move the account. delta = sign * amount.
struct ForwardStep {
    int sign = 0;
    // Points into the record or into the caller's `scratch`, so it is valid only until `scratch`
    // is written again. Null when `sign` is 0.
    const BigInt* amount = nullptr;
};

[[gnu::always_inline]] inline ForwardStep forwardStep(const QString& accountCurrency, qint64 accountId,
                                                      const ledger::LedgerEntry& r, BigInt& scratch)
{
    const DeltaShape shape = ordinaryDeltaShape(accountId, r);
    if (shape.sign == 0)
        return {};
    // Must list exactly the cases in which selectReconAmount would return the stored amount for an
    // ordinary account. A new rule there needs a matching condition here, or the monthly
    // statements will differ from recordForwardDelta.
    const bool plainAmount = shape.stored
        || (!(r.curr && r.curr->isValid())
            && !(r.type == ledger::RecordType::transfer && accountId == r.toAssetId && clampedDiscount(r) > 0));
    if (plainAmount)
        return {shape.sign, &r.moneyMinor};
    scratch = selectReconAmount(accountCurrency, accountId, false, r);
    return {shape.sign, &scratch};
}

// Takes the forward delta of `r` off `balance` (ordinary accounts). Same
// result as balance -= recordForwardDelta(...).
void takeOffForwardDelta(BigSum& balance, const QString& accountCurrency, qint64 accountId,
                         const ledger::LedgerEntry& r, BigInt& scratch)
{
    // Undoing a step reverses it: money that came in is subtracted, money that went out is added
    // back.
    const ForwardStep step = forwardStep(accountCurrency, accountId, r, scratch);
    if (step.sign > 0)
        balance.subtract(*step.amount);
    else if (step.sign < 0)
        balance.add(*step.amount);
}

// Takes the forward delta d of `r` off `balance` and counts it in `inflow`
// (d > 0) or `outflow` (-d, d < 0), as recordForwardDelta gives d.
void tallyForwardDelta(BigSum& balance, BigSum& inflow, BigSum& outflow, const QString& accountCurrency,
                       qint64 accountId, const ledger::LedgerEntry& r, BigInt& scratch)
{
    const ForwardStep step = forwardStep(accountCurrency, accountId, r, scratch);
    if (step.sign == 0)
        return;
    const BigInt& amount = *step.amount;
    const int amountSign = amount.sign();
    // The flow follows the sign of the product, not `sign` alone. An adjustment of -300 has sign
    // +1 but counts as 300 of outflow, and subtracting it raises the earlier balance by 300.
    if (step.sign > 0) {
        if (amountSign > 0)
            inflow.add(amount);
        else if (amountSign < 0)
            outflow.subtract(amount);
        balance.subtract(amount);
    } else {
        // Here the delta is the negated amount, so a negative amount counts as inflow.
        if (amountSign < 0)
            inflow.subtract(amount);
        else if (amountSign > 0)
            outflow.add(amount);
        balance.add(amount);
    }
}

} // namespace

BigInt recordForwardDelta(const QString& accountCurrency, qint64 accountId, const ledger::LedgerEntry& record,
                          bool isDebtAccount)
{
    const ledger::LedgerEntry& r = record;
    // Types outside the known set leave the balance alone, for debt accounts as well.
    if (!ledger::isKnownRecordType(r.type))
        return 0;
    if (isDebtAccount) {
        // On a debt account only debt movements count; a transfer or an expense that names it
        // gives 0.
        if (!ledger::isDebtMovement(r.type))
            return 0;
        return loanDelta(selectReconAmount(accountCurrency, accountId, true, r), accountId, r);
    }
    const DeltaShape shape = ordinaryDeltaShape(accountId, r);
    if (shape.sign == 0)
        return 0;
    // Returned before selectReconAmount, so neither a snapshot nor a discount alters an
    // adjustment.
    if (shape.stored)
        return r.moneyMinor;
    const BigInt amount = selectReconAmount(accountCurrency, accountId, false, r);
    return shape.sign > 0 ? amount : BigInt(-amount);
}

QHash<QString, BigInt> computeReconciliationBalances(const QString& accountCurrency, qint64 accountId,
                                                     const BigInt& currentBalanceMinor,
                                                     const std::optional<QString>& fixedDepositInfo, bool isDebtAccount,
                                                     std::span<const ledger::LedgerEntry> records)
{
    QHash<QString, BigInt> out;
    out.reserve(qsizetype(records.size()));
    // Debt balances are rebuilt from the records alone; the current balance and the deposit info
    // are not used.
    if (isDebtAccount) {
        BigInt running = 0;
        // Walks in reverse to start at the oldest record, because the floor at 0 depends on the
        // order. Borrowing 500, repaying 600 and borrowing 100 ends at 100; without the floor it
        // would end at 0.
        for (auto it = records.rbegin(); it != records.rend(); ++it) {
            running += recordForwardDelta(accountCurrency, accountId, *it, true);
            if (running < 0)
                running = 0;
            out.insert(it->recordId, running);
        }
        return out;
    }
    const QList<deposit::RecordlessAnchor> anchors = deposit::recordlessFixedDepositAnchors(fixedDepositInfo);
    qsizetype cursor = 0;
    BigInt running = currentBalanceMinor;
    for (const ledger::LedgerEntry& r : records) {
        // Anchors newer than the record come off before its balance is noted. One with the same
        // time as the record stays in that balance and comes off before the next older record.
        while (cursor < anchors.size() && anchors[cursor].timeMs > r.recordTime)
            running -= anchors[cursor++].amountMinor;
        // Stored before the record's own delta is removed, so it is the balance just after the
        // record. With a current balance of 1000 and a newest record of +200, that record shows
        // 1000 and the next older one 800.
        out.insert(r.recordId, running);
        running -= recordForwardDelta(accountCurrency, accountId, r, false);
    }
    return out;
}

std::vector<FundMonthlyStatementItem> calculateFundMonthlyStatements(const QString& accountCurrency, qint64 accountId,
                                                                     const BigInt& currentBalanceMinor,
                                                                     std::span<const ledger::LedgerEntry> records,
                                                                     int year, const QDateTime& now,
                                                                     const std::optional<QString>& fixedDepositInfo)
{
    const QDate today = now.date();
    const LocalClock clock;
    const QList<deposit::RecordlessAnchor> anchors = deposit::recordlessFixedDepositAnchors(fixedDepositInfo);
    BigSum balance(currentBalanceMinor);
    // Reused by every step, so amounts that need converting do not each need a new number.
    BigInt scratch;
    // `i` runs over the records and `j` over the anchors. Neither goes back, so the whole year
    // takes one pass.
    size_t i = 0;
    qsizetype j = 0;
    // Walks the cursors back over everything later than `limitMs`.
    const auto unwindAfter = [&](qint64 limitMs) {
        while (i < records.size() && records[i].recordTime > limitMs)
            takeOffForwardDelta(balance, accountCurrency, accountId, records[i++], scratch);
        while (j < anchors.size() && anchors[j].timeMs > limitMs)
            balance.subtract(anchors[j++].amountMinor);
    };
    // Removes everything later than the year, so that December closes with the right balance. The
    // first round of the loop then finds nothing more to unwind.
    unwindAfter(NaturalMonthPeriod(clock, year, 12).endMs());

    std::vector<FundMonthlyStatementItem> items;
    items.reserve(12);
    // December comes first because the balance is unwound backwards, and the items are returned in
    // that order.
    for (int m = 12; m >= 1; --m) {
        FundMonthlyStatementItem item;
        item.period = NaturalMonthPeriod(clock, year, m);
        unwindAfter(item.period.endMs());
        // Read before this month's records are consumed, so it tells whether anything lies after
        // the month's end, later years included.
        const bool laterActivity = i > 0 || j > 0;
        // Has to be taken before the loop below, which turns `balance` into the balance at the
        // start of the month.
        const BigInt monthEnd = balance.value();
        const qint64 startMs = item.period.startMs();
        BigSum inflow;
        BigSum outflow;
        while (i < records.size() && records[i].recordTime >= startMs) {
            tallyForwardDelta(balance, inflow, outflow, accountCurrency, accountId, records[i], scratch);
            // Counts every record of the month, also those that do not move the account.
            ++item.recordCount;
            ++i;
        }
        item.inflowMinor = inflow.value();
        item.outflowMinor = outflow.value();
        // Anchors change the balance but appear in neither flow nor in the record count, so in
        // such a month the flows alone do not explain the change in balance.
        while (j < anchors.size() && anchors[j].timeMs >= startMs)
            balance.subtract(anchors[j++].amountMinor);
        item.isCurrent = year == today.year() && m == today.month();
        // A future month has no closing balance unless it or a later time has activity. With today
        // in May and one record in August, June to August get a balance and September to December
        // do not.
        const bool futureEmpty = QDate(year, m, 1) > today && item.recordCount == 0 && !laterActivity;
        if (!futureEmpty)
            item.closingBalanceMinor = monthEnd;
        items.push_back(std::move(item));
    }
    return items;
}

VisibleFundStatements filterVisibleFundMonthlyStatements(bool showAllMonths,
                                                         const std::vector<FundMonthlyStatementItem>& statements,
                                                         const QDateTime& now)
{
    const QDate today = now.date();
    VisibleFundStatements out;
    for (const FundMonthlyStatementItem& s : statements) {
        // Either the flag set when the statements were built or the date of `now` marks the
        // present month, which is shown even without records.
        const bool present = s.isCurrent || (s.period.year == today.year() && s.period.month == today.month());
        if (present || s.recordCount != 0) {
            out.visible.push_back(s);
            continue;
        }
        // Counted also when all months are shown, so the number does not depend on
        // `showAllMonths`. Of 12 months with records in 4 and none in the present one, 7 are
        // counted, and 5 or 12 are visible.
        ++out.hiddenCount;
        if (showAllMonths)
            out.visible.push_back(s);
    }
    return out;
}

} // namespace zm::account
