/*
 * Works out a record's amount and discount in a target currency and adds records up into income
 * and expense totals with counts. The public functions first normalise the currency code, then
 * share templates that serve both `LedgerEntry` and `StatEntry`. The accumulator filters a record
 * by type and scope flags, takes its amount, nets the linked refunds or reimbursements and books
 * the rest on one side. No rate is applied: amounts come from the snapshot, the links or the
 * stored money.
 */
#include "domain/ledger/income_expense.h"
#include "core/json_text.h"

#include "domain/ledger/record_types.h"

namespace zm::ledger {

namespace {

QString matchKey(const QString& code) { return code.trimmed().toUpper(); }

// `code` matches the already upper-cased, trimmed target.
bool matches(const std::optional<QString>& code, const QString& targetKey)
{
    if (!code)
        return false;
    const QString c = matchKey(*code);
    // Without the empty test a blank code would equal a blank target; with it, a blank target
    // matches nothing and amounts fall back to the stored money.
    return !c.isEmpty() && c == targetKey;
}

bool matches(const QString& code, const QString& targetKey)
{
    const QString c = matchKey(code);
    return !c.isEmpty() && c == targetKey;
}

// The stored discount, 0 for none.
BigInt storedDiscountOf(const LedgerEntry& entry) { return entry.discountMinor.value_or(BigInt(0)); }
BigInt storedDiscountOf(const StatEntry& entry) { return entry.discountMinor; }

// `key` must already have gone through `matchKey`. Only the source amount has the discount taken
// off here: source 10000 with discount 500 gives 9500, while account and base amounts are returned
// as held.
template <typename Entry>
BigInt amountInKey(const Entry& entry, const QString& key)
{
    const auto& s = entry.curr;
    if (!s || s->sourceCurrency.trimmed().isEmpty())
        return entry.moneyMinor;
    if (matches(s->sourceCurrency, key))
        return s->sourceMinor - storedDiscountOf(entry);
    // A matching currency without its amount does not end the search; the base pair is tried next.
    if (matches(s->accountCurrency, key) && s->accountMinor)
        return *s->accountMinor;
    if (matches(s->baseCurrency, key) && s->baseMinor)
        return *s->baseMinor;
    return entry.moneyMinor;
}

// Total of a link list in the target currency; absolute values.
BigInt linkedTotal(const std::optional<BillLinks>& links, const QString& key)
{
    BigInt total = 0;
    if (!links)
        return total;
    for (const LinkedBill& bill : links->links) {
        // Points into `bill`, which outlives the loop body, so no amount is copied.
        const BigInt* amount = &bill.amountMinor;
        if (matches(bill.accountCurrency, key) && bill.accountMinor)
            amount = &*bill.accountMinor;
        else if (matches(bill.baseCurrency, key))
            amount = bill.baseMinor ? &*bill.baseMinor : &bill.amountMinor;
        total += absOf(*amount);
    }
    return total;
}

} // namespace

const IncomeExpense& IncomeExpense::zero()
{
    static const IncomeExpense z{};
    return z;
}

namespace {

template <typename Entry>
BigInt discountInKey(const Entry& entry, const QString& key)
{
    const BigInt stored = storedDiscountOf(entry);
    if (stored.sign() <= 0)
        return BigInt(0);
    const auto& s = entry.curr;
    if (!s || s->sourceCurrency.trimmed().isEmpty() || matches(s->sourceCurrency, key))
        return stored;
    // A matching account currency settles the answer: with no positive account discount the result
    // is 0, and the base discount is not tried.
    if (matches(s->accountCurrency, key))
        return (s->discountAccountMinor && s->discountAccountMinor->sign() > 0) ? *s->discountAccountMinor : BigInt(0);
    if (matches(s->baseCurrency, key))
        return (s->discountBaseMinor && s->discountBaseMinor->sign() > 0) ? *s->discountBaseMinor : BigInt(0);
    return BigInt(0);
}

} // namespace

BigInt amountIn(const LedgerEntry& entry, const QString& currency) { return amountInKey(entry, matchKey(currency)); }
BigInt amountIn(const StatEntry& entry, const QString& currency) { return amountInKey(entry, matchKey(currency)); }
BigInt discountIn(const LedgerEntry& entry, const QString& currency)
{
    return discountInKey(entry, matchKey(currency));
}
BigInt discountIn(const StatEntry& entry, const QString& currency) { return discountInKey(entry, matchKey(currency)); }

IncomeExpenseAccumulator::IncomeExpenseAccumulator(StatScope scope, const QString& target)
    : m_scope(scope), m_target(matchKey(target))
{}

void IncomeExpenseAccumulator::add(const LedgerEntry& e) { addEntry(e); }
void IncomeExpenseAccumulator::add(const StatEntry& e) { addEntry(e); }

template <typename Entry>
void IncomeExpenseAccumulator::addEntry(const Entry& e)
{
    // These tests come before the links are read, so a skipped record cannot fail on unreadable
    // ones.
    if (e.type == RecordType::reimbursementReceipt || e.type == RecordType::balanceAdjustment
        || e.type == RecordType::transfer)
        return;
    if (m_scope.skipExcludeExIn && e.excludeExIn)
        return;
    if (m_scope.skipExcludeBudget && e.excludeBudget)
        return;

    IncomeExpense& r = m_result;
    const BigInt a = amountInKey(e, m_target);
    switch (e.type) {
    case RecordType::expense:
    case RecordType::income: {
        const bool isExpense = e.type == RecordType::expense;
        BigInt& own = isExpense ? r.expenseSumMinor : r.incomeSumMinor;
        BigInt& other = isExpense ? r.incomeSumMinor : r.expenseSumMinor;
        qint64& ownCount = isExpense ? r.expenseRecordCount : r.incomeRecordCount;
        const std::optional<BillLinks> refunds = e.relations.refunds();
        if (a.sign() >= 0) {
            const BigInt n = a - linkedTotal(refunds, m_target);
            // Refunds above the amount move the excess to the other side: an expense of 10000 with
            // refunds of 12000 adds 2000 to income, yet counts as one expense record.
            if (n.sign() >= 0)
                own += n;
            else
                other -= n;
            ++ownCount;
        } else {
            // A negative record that names an origin is itself a refund, netted through the
            // original's links; adding it here too would subtract it twice.
            if (refunds && !jsontext::isBlank(refunds->originId))
                return;
            own += a;
            ++ownCount;
        }
        return;
    }
    case RecordType::reimbursableExpense: {
        const std::optional<BillLinks> refunds = e.relations.refunds();
        const BigInt n = a - linkedTotal(refunds, m_target);
        // Both link lists are read before any total changes, so a failure leaves the result as it
        // was.
        const std::optional<BillLinks> reimbursed = e.relations.reimbursements();
        // Until a reimbursement is linked, a remaining cost adds nothing; only refunds above the
        // amount show, as income.
        if (!reimbursed || reimbursed->links.empty()) {
            if (n.sign() < 0) {
                r.incomeSumMinor -= n;
                ++r.incomeRecordCount;
            }
            return;
        }
        // With a net cost of 10000, reimbursements of 8000 leave 2000 expense, 12000 give 2000
        // income, and 10000 adds neither sum nor count.
        const BigInt t = linkedTotal(reimbursed, m_target);
        if (t < n) {
            r.expenseSumMinor += n - t;
            ++r.expenseRecordCount;
        } else if (t > n) {
            r.incomeSumMinor += t - n;
            ++r.incomeRecordCount;
        }
        return;
    }
    case RecordType::fee:
        // A zero fee is not counted. A negative one lowers the expense sum only with an instalment
        // key and is otherwise ignored.
        if (a.sign() >= 0) {
            r.expenseSumMinor += a;
            if (a.sign() > 0)
                ++r.expenseRecordCount;
        } else if (e.hasInstallmentKey()) {
            r.expenseSumMinor += a;
            ++r.expenseRecordCount;
        }
        return;
    default: {
        // An amount of -300 counts as 300, but stays -300 with an instalment key and so reduces
        // its side. A sub-type that is neither outgoing nor incoming adds nothing.
        const BigInt v = (e.hasInstallmentKey() && a.sign() < 0) ? a : absOf(a);
        if (e.subType == RecordSubType::outgoing) {
            r.expenseSumMinor += v;
            ++r.expenseRecordCount;
        } else if (e.subType == RecordSubType::incoming) {
            r.incomeSumMinor += v;
            ++r.incomeRecordCount;
        }
        return;
    }
    }
}

IncomeExpense aggregateIncomeExpense(std::span<const LedgerEntry> entries, StatScope scope, const QString& target)
{
    IncomeExpenseAccumulator acc(scope, target);
    for (const LedgerEntry& e : entries)
        acc.add(e);
    return acc.result();
}

} // namespace zm::ledger
