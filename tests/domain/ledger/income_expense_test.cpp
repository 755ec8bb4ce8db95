/*
 * Checks how ledger entries are summed into income and expense, with a record count for each side.
 * The tests build entries, pass them through run to aggregateIncomeExpense and compare plain
 * figures. An entry's type and sub-type choose the side, its refund and reimbursement links reduce
 * or flip the amount, the scope drops flagged entries, and the target currency decides which
 * stored amount is taken. Amounts are in minor units.
 */
#include "domain/ledger/income_expense.h"

#include "support/failure_expect.h"

#include <gtest/gtest.h>

using namespace zm;
using namespace zm::ledger;

namespace {

// Builds an entry of whatever type code is passed, expenses and transfers included. The default
// sub-type -1 matches neither 0 nor 1, so rows that depend on the sub-type pass it explicitly.
LedgerEntry incomeEntry(qint64 type, qint64 money, qint64 subType = -1)
{
    LedgerEntry e;
    e.type = recordTypeOf(type);
    e.subType = subType;
    e.moneyMinor = money;
    return e;
}

// Takes the entry by value, so table rows can wrap a temporary. Parsing tolerates a badly shaped
// link object; the failure comes when the aggregation reads it.
LedgerEntry withRelations(LedgerEntry e, const char* relInfo)
{
    e.relations = RecordRelations::parse(QString::fromUtf8(relInfo));
    return e;
}

struct Figures {
    qint64 income;
    qint64 expense;
    qint64 incomeCount;
    qint64 expenseCount;
    bool operator==(const Figures&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Figures& f)
{
    return os << "{income " << f.income << ", expense " << f.expense << ", counts " << f.incomeCount << "/"
              << f.expenseCount << "}";
}

// The sums are big numbers; narrowing them to 64 bits loses nothing for the small amounts used
// here.
Figures figures(const IncomeExpense& r)
{
    return {r.incomeSumMinor.convert_to<qint64>(), r.expenseSumMinor.convert_to<qint64>(), r.incomeRecordCount,
            r.expenseRecordCount};
}

Figures run(const std::vector<LedgerEntry>& entries, StatScope scope = StatScope::defaultScope(),
            const QString& target = QStringLiteral("CNY"))
{
    return figures(aggregateIncomeExpense(entries, scope, target));
}

} // namespace

TEST(IncomeExpenseTest, RulesByType)
{
    // These entries need fields the helper does not set. The blank instalment text is there to
    // show that spaces count as no instalment.
    LedgerEntry excluded = incomeEntry(0, 500);
    excluded.excludeExIn = true;
    LedgerEntry negativeFeeInst = incomeEntry(12, -300);
    negativeFeeInst.installment = QStringLiteral("7-2");
    LedgerEntry negativeFeeBlankInst = incomeEntry(12, -300);
    negativeFeeBlankInst.installment = QStringLiteral("  ");
    LedgerEntry negativeInterestInst = incomeEntry(10, -400, 0);
    negativeInterestInst.installment = QStringLiteral("3-1");

    // Refunds come off an expense: 10000 less 1000 and 2000 leaves 7000. When 12000 is refunded
    // the surplus 2000 becomes income, yet the record still counts as an expense. A refund entry
    // that names its origin is skipped, since the origin already carries the reduction; without an
    // origin, a negative expense lowers the sum and is counted.
    struct Case {
        const char* name;
        std::vector<LedgerEntry> entries;
        Figures expected;
    };
    // Type 3 contributes once something was reimbursed or refunded: 8000 of 10000 leaves 2000
    // expense, 13000 gives 3000 income counted as income, and an exact match counts nowhere. Of
    // the five fees, just 250 and the -300 with an instalment count, giving -50 and 2 records.
    // Other types use the magnitude, sub-type 0 as expense and 1 as income, so -700 and 50 make
    // 750; sub-types 2 and 3 add nothing. Again an instalment keeps its sign: 1000 - 400 = 600.
    const std::vector<Case> cases = {
        {"nothing", {}, {0, 0, 0, 0}},
        {"transfer, adjustment and reimbursement receipt never count",
         {incomeEntry(2, 100, 0), incomeEntry(4, 100, 1), incomeEntry(15, 100, 1)},
         {0, 0, 0, 0}},
        {"expense and income", {incomeEntry(0, 1000), incomeEntry(1, 300)}, {300, 1000, 1, 1}},
        {"expense partly refunded",
         {withRelations(incomeEntry(0, 10000),
                        R"({"lrefundi":{"rfbinfo":[{"lbid":"r1","lbm":"1000"},{"lbid":"r2","lbm":"2000"}]}})")},
         {0, 7000, 0, 1}},
        {"expense over-refunded",
         {withRelations(incomeEntry(0, 10000), R"({"lrefundi":{"rfbinfo":[{"lbid":"r1","lbm":"12000"}]}})")},
         {2000, 0, 0, 1}},
        {"fully refunded expense and its refund",
         {withRelations(incomeEntry(0, 10000), R"({"lrefundi":{"rfbinfo":[{"lbid":"r1","lbm":"10000"}]}})"),
          withRelations(incomeEntry(0, -10000), R"({"lrefundi":{"rfobid":"p1"}})")},
         {0, 0, 0, 1}},
        {"negative expense without origin lowers the sum",
         {incomeEntry(0, 1000), incomeEntry(0, -300)},
         {0, 700, 0, 2}},
        {"income refunded",
         {withRelations(incomeEntry(1, 5000), R"({"lrefundi":{"rfbinfo":[{"lbid":"r","lbm":"500"}]}})")},
         {4500, 0, 1, 0}},
        {"reimbursable expense partly reimbursed",
         {withRelations(incomeEntry(3, 10000), R"({"lreimbursei":{"ribinfo":[{"lbid":"x","lbm":"8000"}]}})")},
         {0, 2000, 0, 1}},
        {"reimbursable expense over-reimbursed",
         {withRelations(incomeEntry(3, 10000), R"({"lreimbursei":{"ribinfo":[{"lbid":"x","lbm":"13000"}]}})")},
         {3000, 0, 1, 0}},
        {"reimbursable expense exactly reimbursed",
         {withRelations(incomeEntry(3, 10000), R"({"lreimbursei":{"ribinfo":[{"lbid":"x","lbm":"10000"}]}})")},
         {0, 0, 0, 0}},
        {"unreimbursed reimbursable expense counts nothing", {incomeEntry(3, 10000)}, {0, 0, 0, 0}},
        {"refunded beyond a reimbursable expense",
         {withRelations(incomeEntry(3, 1000),
                        R"({"lrefundi":{"rfbinfo":[{"lbid":"r","lbm":"1500"}]},"lreimbursei":{"riobid":"o"}})")},
         {500, 0, 1, 0}},
        {"fees",
         {incomeEntry(12, 0), incomeEntry(12, 250), incomeEntry(12, -300), negativeFeeBlankInst, negativeFeeInst},
         {0, -50, 0, 2}},
        {"loan interest by sub-type",
         {incomeEntry(10, 100, 0), incomeEntry(10, 200, 1), incomeEntry(10, 400, 2)},
         {200, 100, 1, 1}},
        {"other types by sub-type take the magnitude",
         {incomeEntry(5, -700, 1), incomeEntry(17, 50, 1), incomeEntry(14, 80, 0), incomeEntry(9, 60, 3)},
         {750, 80, 2, 1}},
        {"negative instalment record lowers the sum", {incomeEntry(14, 1000, 0), negativeInterestInst}, {0, 600, 0, 2}},
        {"unknown type codes follow the sub-type", {incomeEntry(42, -9, 0)}, {0, 9, 0, 1}},
        {"excluded from income and expense", {excluded, incomeEntry(0, 100)}, {0, 100, 0, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(c.entries), c.expected) << c.name;
}

TEST(IncomeExpenseTest, ScopesSkipTheirFlags)
{
    LedgerEntry exIn = incomeEntry(0, 100);
    exIn.excludeExIn = true;
    LedgerEntry budget = incomeEntry(0, 200);
    budget.excludeBudget = true;
    // The amounts 100 and 200 tell which entry survived: the default scope drops the first, the
    // budget scope drops the second and ignores the other flag, and a scope with both switches off
    // keeps 300.
    EXPECT_EQ(run({exIn, budget}), (Figures{0, 200, 0, 1}));
    EXPECT_EQ(run({exIn, budget}, StatScope::budgetScope()), (Figures{0, 100, 0, 1}));
    EXPECT_EQ(run({exIn, budget}, StatScope{false, false}), (Figures{0, 300, 0, 2}));
    EXPECT_EQ(aggregateIncomeExpense({}), IncomeExpense::zero());
    EXPECT_EQ(aggregateIncomeExpense(std::vector{incomeEntry(1, 500), incomeEntry(0, 200)}).balance(), 300);
}

TEST(IncomeExpenseTest, AmountsInTheTargetCurrency)
{
    // 137 differs from every amount in the snapshot, so a result of 137 proves that the fallback
    // to the entry's own money was used.
    LedgerEntry e = incomeEntry(0, 137);
    CurrencySnapshot s;
    s.sourceCurrency = QStringLiteral("USD");
    s.sourceMinor = 1000;
    s.accountCurrency = QStringLiteral("USD");
    s.accountMinor = 1000;
    s.baseCurrency = QStringLiteral("CNY");
    s.baseMinor = 7143;
    s.discountAccountMinor = 100;
    s.discountBaseMinor = 714;
    e.curr = s;
    e.discountMinor = 100;
    EXPECT_EQ(amountIn(e, QStringLiteral("CNY")), 7143);
    EXPECT_EQ(amountIn(e, QStringLiteral(" usd")), 900) << "source minus discount";
    EXPECT_EQ(amountIn(e, QStringLiteral("EUR")), 137);
    EXPECT_EQ(amountIn(e, QString()), 137);
    EXPECT_EQ(discountIn(e, QStringLiteral("usd")), 100);
    EXPECT_EQ(discountIn(e, QStringLiteral("CNY")), 714);
    // With a usable snapshot but no matching currency the discount is 0; the entry's own discount
    // of 100 is not used as a fallback.
    EXPECT_EQ(discountIn(e, QStringLiteral("EUR")), 0);

    // Account currency without "am" falls through to the base, then money.
    LedgerEntry f = e;
    // The source becomes JPY so that it no longer matches USD, which leaves the account currency
    // as the sole match.
    CurrencySnapshot noAm = s;
    noAm.sourceCurrency = QStringLiteral("JPY");
    noAm.accountMinor.reset();
    f.curr = noAm;
    EXPECT_EQ(amountIn(f, QStringLiteral("USD")), 137);
    EXPECT_EQ(discountIn(f, QStringLiteral("USD")), 100) << "dam of the matching account currency";
    // A negative discount is treated as none instead of raising the amount.
    noAm.discountAccountMinor = -5;
    f.curr = noAm;
    EXPECT_EQ(discountIn(f, QStringLiteral("USD")), 0);

    // Blank source: the snapshot is ignored.
    LedgerEntry g = e;
    CurrencySnapshot blank = s;
    // A blank source currency disables the snapshot, so both the amount and the discount come from
    // the entry itself, 137 and 100.
    blank.sourceCurrency = QStringLiteral(" ");
    g.curr = blank;
    EXPECT_EQ(amountIn(g, QStringLiteral("CNY")), 137);
    EXPECT_EQ(discountIn(g, QStringLiteral("CNY")), 100);
    g.discountMinor = -3;
    EXPECT_EQ(discountIn(g, QStringLiteral("CNY")), 0);

    EXPECT_EQ(run({e}), (Figures{0, 7143, 0, 1}));
    EXPECT_EQ(run({e}, StatScope::defaultScope(), QStringLiteral("usd")), (Figures{0, 900, 0, 1}));
}

TEST(IncomeExpenseTest, LinkedTotalsPickTheMatchingAmount)
{
    // The link amounts total 178 in CNY and 94 in USD, so an expense of 1000 nets to 822 or 906.
    // Link b has no "bm" and a negative "lbm", covering both the fallback and the use of
    // magnitudes.
    const char* links = R"({"lrefundi":{"rfbinfo":[
        {"lbid":"a","lbm":"100","ac":"USD","am":"14","bc":"CNY","bm":"98"},
        {"lbid":"b","lbm":"-50","bc":"CNY"},
        {"lbid":"c","lbm":"30","ac":"USD"}]}})";
    // CNY: 98 + |-50| + 30; USD: 14 + 50 + 30 (no "am" on c: its lbm).
    EXPECT_EQ(run({withRelations(incomeEntry(0, 1000), links)}), (Figures{0, 822, 0, 1}));
    EXPECT_EQ(run({withRelations(incomeEntry(0, 1000), links)}, StatScope::defaultScope(), QStringLiteral("USD")),
              (Figures{0, 906, 0, 1}));

    // A link without "lbm" has no amount to fall back on, so the aggregation fails rather than
    // treating the refund as 0.
    EXPECT_FAILURE(run({withRelations(incomeEntry(0, 1000), R"({"lrefundi":{"rfbinfo":[{"lbid":"a"}]}})")}),
                   corruptData, "账单关联信息格式损坏");
    EXPECT_FAILURE(run({withRelations(incomeEntry(3, 1000), R"({"lreimbursei":[]})")}), corruptData,
                   "账单关联信息格式损坏");
    // Other types never read their links.
    EXPECT_EQ(run({withRelations(incomeEntry(12, 5), R"({"lrefundi":7})")}), (Figures{0, 5, 0, 1}));
}
