/*
 * Pins how ledger entries become signed changes of account balances, and how two sets of entries
 * become one net change. The tests build entries through the local builders, pass them to
 * balanceEffects or netEffects, and flatten the deltas to pairs of asset id and amount, so one
 * comparison covers account, sign and order. An entry's currency snapshot can replace its stored
 * money amount, which is why many tests run the same entry with and without one. Labels, type
 * predicates and the delta value type are checked beside this.
 */
#include "domain/ledger/record_types.h"

#include "support/failure_expect.h"

#include <gtest/gtest.h>

using namespace zm;
using namespace zm::ledger;

namespace {

// The account ids default to -1, which the effects read as no account, so a test names just the
// columns it needs. Mind the argument order: entryFacts(2, 1000, -1, 1, 2) is a transfer of 1000
// from account 1 to account 2. The snapshot stays unset until a test assigns curr.
LedgerEntry entryFacts(int type, qint64 money, qint64 asset = -1, qint64 from = -1, qint64 to = -1, int subType = -1)
{
    LedgerEntry f;
    // Taking the raw code instead of the enum lets tests build entries with codes outside the
    // table, such as 18 or -1.
    f.type = recordTypeOf(type);
    f.subType = subType;
    f.moneyMinor = money;
    f.assetId = asset;
    f.fromAssetId = from;
    f.toAssetId = to;
    return f;
}

// The source side is fixed at 1000, the same as the money amount in most tests, so a result of 137
// can only have come from the account amount.
CurrencySnapshot snapshotWithAccountAmount(qint64 am)
{
    CurrencySnapshot s;
    s.sourceCurrency = QStringLiteral("CNY");
    s.sourceMinor = 1000;
    s.accountCurrency = QStringLiteral("USD");
    s.accountMinor = am;
    return s;
}

// Keeps the order of the deltas, so comparisons on the result check order too. Amounts are
// narrowed from BigInt, so test values have to fit a qint64.
std::vector<std::pair<qint64, qint64>> pairs(const std::vector<AssetDelta>& deltas)
{
    std::vector<std::pair<qint64, qint64>> out;
    for (const AssetDelta& d : deltas)
        out.emplace_back(d.assetId, d.delta.convert_to<qint64>());
    return out;
}

std::vector<std::pair<qint64, qint64>> pairs(const NetEffects& net) { return pairs(net.entries()); }

using Pairs = std::vector<std::pair<qint64, qint64>>;

} // namespace

TEST(RecordTypesTest, LabelsOfAllEighteenCodes)
{
    // The position in this list is the stored code, so reordering it would assert different codes.
    const QStringList expected = {"支出",   "收入",     "转账",     "报销",     "余额变更", "借入",
                                  "借出",   "还款",     "收款",     "预收",     "借贷利息", "报销差额",
                                  "手续费", "账单分期", "分期本金", "报销收款", "预支",     "定存收益"};
    // A wrong count ends the test here, before the loop compares code by code.
    ASSERT_EQ(recordTypeLabels().size(), 18);
    for (int code = 0; code < 18; ++code)
        EXPECT_EQ(recordTypeLabel(recordTypeOf(code)), expected.at(code)) << code;
    EXPECT_EQ(recordTypeLabel(recordTypeOf(18)), QString());
    // Code 10 takes its display label from the sub type: 0 reads as interest paid, while 1 and
    // even 7 read as interest received. The balance table below is stricter, since sub type 2
    // there moves no money.
    EXPECT_EQ(recordTypeDisplayLabel(recordTypeOf(10), 0), QStringLiteral("利息支出"));
    EXPECT_EQ(recordTypeDisplayLabel(recordTypeOf(10), 1), QStringLiteral("利息收入"));
    EXPECT_EQ(recordTypeDisplayLabel(recordTypeOf(10), 7), QStringLiteral("利息收入"));
    EXPECT_EQ(recordTypeDisplayLabel(recordTypeOf(0), 0), QStringLiteral("支出"));
}

// Every type with every account column set to a different id, a snapshot
// whose account amount (137) differs from money_minor (1000), so the table
// shows which column and which amount each type uses.
TEST(RecordTypesTest, BalanceEffectsOfEveryTypeAndSubType)
{
    struct Case {
        int type;
        int subType;
        Pairs expected;
    };
    // Ids 1, 2 and 3 stand for the asset, from and to columns. In the type 2 row the sending
    // account loses the stored 1000 while the receiving account gains the snapshot's 137. Types 4
    // to 8 and 10 use the stored amount even when a snapshot is present. An empty list means the
    // entry moves no balance, as for types 9, 13 and 16 or an unlisted sub type of 10 or 11.
    const std::vector<Case> cases = {
        {0, -1, {{1, -137}}},  {1, -1, {{1, 137}}},   {2, -1, {{2, -1000}, {3, 137}}},
        {3, -1, {{2, -137}}},  {4, -1, {{2, 1000}}},  {5, -1, {{3, 1000}}},
        {6, -1, {{2, -1000}}}, {7, -1, {{2, -1000}}}, {8, -1, {{3, 1000}}},
        {9, -1, {}},           {10, 0, {{2, -1000}}}, {10, 1, {{3, 1000}}},
        {10, 2, {}},           {10, -1, {}},          {11, 0, {{1, -137}}},
        {11, 1, {{1, 137}}},   {11, 5, {}},           {12, -1, {{1, -137}}},
        {13, -1, {}},          {14, -1, {{1, -137}}}, {15, -1, {{1, 137}}},
        {16, -1, {}},          {17, -1, {{1, 137}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " sub " << c.subType);
        LedgerEntry f = entryFacts(c.type, 1000, 1, 2, 3, c.subType);
        f.curr = snapshotWithAccountAmount(137);
        EXPECT_EQ(pairs(balanceEffects(f)), c.expected);

        // Without a snapshot every amount is money_minor.
        f.curr.reset();
        // Only the size of each amount changes, not its sign or account: -137 becomes -1000, 137
        // becomes 1000, and rows already at 1000 stay as they are.
        Pairs plain = c.expected;
        for (auto& p : plain)
            p.second = p.second < 0 ? -1000 : 1000;
        EXPECT_EQ(pairs(balanceEffects(f)), plain);

        // Deleting the record undoes exactly its effects; saving applies them.
        Pairs undone = plain;
        for (auto& p : undone)
            p.second = -p.second;
        EXPECT_EQ(pairs(netEffects({f}, {})), undone);
        EXPECT_EQ(pairs(netEffects({}, {f})), plain);
        // The same entry before and after has to leave no deltas at all, not deltas of zero.
        EXPECT_TRUE(netEffects({f}, {f}).empty());
    }
}

// Walks one expense on account 5 through the cases that decide between the snapshot's account
// amount and the stored money amount.
TEST(RecordTypesTest, AccountAmountNeedsAValidSnapshotWithAm)
{
    LedgerEntry f = entryFacts(0, 1000, 5);
    EXPECT_EQ(pairs(balanceEffects(f)), (Pairs{{5, -1000}}));
    CurrencySnapshot snapshot = snapshotWithAccountAmount(137);
    f.curr = snapshot;
    EXPECT_EQ(pairs(balanceEffects(f)), (Pairs{{5, -137}}));
    snapshot.sourceCurrency = QStringLiteral("  ");
    // The entry keeps its own copy of the snapshot, so each change has to be assigned again before
    // it counts.
    f.curr = snapshot;
    EXPECT_EQ(pairs(balanceEffects(f)), (Pairs{{5, -1000}})) << "blank sc is not a valid snapshot";
    // Restores a usable source currency, so the missing account amount is the one thing left that
    // can cause the fallback.
    snapshot.sourceCurrency = QStringLiteral("USD");
    snapshot.accountMinor.reset();
    f.curr = snapshot;
    EXPECT_EQ(pairs(balanceEffects(f)), (Pairs{{5, -1000}})) << "no am";

    // Read from the stored column.
    const LedgerEntry stored = LedgerEntry::fromColumns(
        0, -1, BigInt(1000), 5, -1, -1, QStringLiteral(R"({"curr":{"sc":"CNY","sm":"1000","ac":"USD","am":"137"}})"));
    EXPECT_EQ(pairs(balanceEffects(stored)), (Pairs{{5, -137}}));
    // A curr member that is not an object is corrupt data and raises a failure; it does not fall
    // back to the stored amount as a blank currency does.
    EXPECT_FAILURE(LedgerEntry::fromColumns(0, -1, BigInt(1), 5, -1, -1, QStringLiteral(R"({"curr":"USD"})")),
                   corruptData, "账单附加信息格式损坏");
}

TEST(RecordTypesTest, NoAccountAndZeroAmountsAreDropped)
{
    EXPECT_TRUE(balanceEffects(entryFacts(0, 1000, -1)).empty());
    EXPECT_TRUE(balanceEffects(entryFacts(0, 1000, -7)).empty()) << "any negative id means no account";
    EXPECT_TRUE(balanceEffects(entryFacts(0, 0, 5)).empty());
    // A transfer with one account missing still moves the other side.
    EXPECT_EQ(pairs(balanceEffects(entryFacts(2, 1000, -1, -1, 2))), (Pairs{{2, 1000}}));
    EXPECT_TRUE(balanceEffects(entryFacts(2, 1000, -1, -1, -1)).empty()) << "both -1 is not a self transfer";
    // A balance adjustment carries its own sign, so a stored -500 lowers the account by 500.
    EXPECT_EQ(pairs(balanceEffects(entryFacts(4, -500, -1, 4))), (Pairs{{4, -500}}));
    // Type 3 normally charges the from account, as the table above shows, and turns to the asset
    // column when from is -1.
    EXPECT_EQ(pairs(balanceEffects(entryFacts(3, 800, 6, -1))), (Pairs{{6, -800}}));
    EXPECT_EQ(effectiveReimburseAssetId(-1, 6), 6);
    EXPECT_EQ(effectiveReimburseAssetId(2, 6), 2);
}

// Bad entries raise a failure with a fixed code and message instead of yielding an empty effect.
TEST(RecordTypesTest, RefusesUnknownTypesAndSelfTransfers)
{
    EXPECT_FAILURE(balanceEffects(entryFacts(18, 1, 1)), unsupportedCapability, "未知的账单类型 18");
    EXPECT_FAILURE(balanceEffects(entryFacts(-1, 1, 1)), unsupportedCapability, "未知的账单类型 -1");
    EXPECT_FAILURE(balanceEffects(entryFacts(2, 1000, -1, 3, 3)), validation, "转出和转入账户不能相同");
    // netEffects returns nothing in part.
    EXPECT_FAILURE(netEffects({entryFacts(0, 5, 1)}, {entryFacts(18, 1, 1)}), unsupportedCapability,
                   "未知的账单类型 18");
}

TEST(RecordTypesTest, NetEffectsOfEditsAndDeletions)
{
    // The old entry is undone and the new one applied: +1000 - 1200 = -200.
    EXPECT_EQ(pairs(netEffects({entryFacts(0, 1000, 1)}, {entryFacts(0, 1200, 1)})), (Pairs{{1, -200}}));
    // With different accounts nothing merges, and the account of the old entry comes first.
    EXPECT_EQ(pairs(netEffects({entryFacts(0, 1000, 1)}, {entryFacts(0, 1200, 2)})), (Pairs{{1, 1000}, {2, -1200}}));
    EXPECT_TRUE(netEffects({entryFacts(0, 1000, 1)}, {entryFacts(0, 1000, 1)}).empty());
    EXPECT_EQ(pairs(netEffects({entryFacts(2, 1000, -1, 1, 2)}, {})), (Pairs{{1, 1000}, {2, -1000}}));

    // A transfer with a fee (type 12 on the sending account) and a snapshot:
    // 1000 CNY leave account 1, 137 USD arrive on account 2, the fee is 5.
    LedgerEntry transfer = entryFacts(2, 1000, -1, 1, 2);
    transfer.curr = snapshotWithAccountAmount(137);
    const LedgerEntry feeRecord = entryFacts(12, 5, 1);
    const NetEffects saved = netEffects({}, {transfer, feeRecord});
    // Both entries touch account 1, so its deltas merge: -1000 - 5 = -1005.
    EXPECT_EQ(pairs(saved), (Pairs{{1, -1005}, {2, 137}}));
    EXPECT_EQ(saved.value(1), -1005);
    // An untouched account reads as 0, so contains is what tells it apart from a touched one.
    EXPECT_EQ(saved.value(9), 0);
    EXPECT_FALSE(saved.contains(9));
    // Moving the fee to the receiving account in the receiving currency.
    LedgerEntry feeOnTarget = entryFacts(12, 5, 2);
    CurrencySnapshot feeSnap;
    feeSnap.sourceCurrency = QStringLiteral("CNY");
    feeSnap.sourceMinor = 5;
    feeSnap.accountCurrency = QStringLiteral("USD");
    feeSnap.accountMinor = 1;
    feeOnTarget.curr = feeSnap;
    // The unchanged transfer cancels out. Account 1 gets its fee of 5 back and account 2 pays 1,
    // the snapshot's account amount.
    EXPECT_EQ(pairs(netEffects({transfer, feeRecord}, {transfer, feeOnTarget})), (Pairs{{1, 5}, {2, -1}}));
}

TEST(RecordTypesTest, NetEffectsKeepFirstTouchOrderOverManyAccounts)
{
    std::vector<LedgerEntry> before;
    std::vector<LedgerEntry> after;
    // Ids run downwards so that first-touch order differs from sorted order; a result sorted by id
    // would fail here.
    for (qint64 id = 40; id >= 1; --id) {
        before.push_back(entryFacts(0, 100, id));
        // Ids divisible by 3 keep their amount and must vanish from the result. The others go from
        // 100 to 150, a net of +100 - 150 = -50.
        after.push_back(entryFacts(0, id % 3 == 0 ? 100 : 150, id));
    }
    const NetEffects net = netEffects(before, after);
    Pairs expected;
    for (qint64 id = 40; id >= 1; --id) {
        if (id % 3 != 0)
            expected.emplace_back(id, -50);
    }
    EXPECT_EQ(pairs(net), expected);
    EXPECT_EQ(net.value(2), -50);
    EXPECT_FALSE(net.contains(3));
}

TEST(RecordTypesTest, AssetDeltaValue)
{
    const AssetDelta a{5, BigInt(-1000)};
    EXPECT_EQ(a.toString(), QStringLiteral("AssetDelta(5, -1000)"));
    EXPECT_EQ(a, (AssetDelta{5, BigInt(-1000)}));
    EXPECT_NE(a, (AssetDelta{5, BigInt(1000)}));
    // Equal values must hash alike. Nothing is asserted about the hashes of unequal values, which
    // may collide.
    EXPECT_EQ(a.hash(), (AssetDelta{5, BigInt(-1000)}).hash());
}

TEST(RecordTypeCodes, PredicatesAndStoredCodes)
{
    struct Case {
        RecordType type;
        bool discount, debt;
    };
    const std::vector<Case> cases = {
        {RecordType::expense, true, false},
        {RecordType::income, true, false},
        {RecordType::transfer, true, false},
        {RecordType::reimbursableExpense, false, false},
        {RecordType::balanceAdjustment, false, false},
        {RecordType::borrowing, false, true},
        {RecordType::collection, false, true},
        {RecordType::advanceIncome, false, false},
        {RecordType::loanInterest, false, false},
        {RecordType::depositInterest, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(recordTypeCode(c.type));
        EXPECT_EQ(allowsDiscount(c.type), c.discount);
        EXPECT_EQ(isDebtMovement(c.type), c.debt);
        EXPECT_TRUE(isKnownRecordType(c.type));
        // Going to the stored code and back must give the same type.
        EXPECT_EQ(recordTypeOf(recordTypeCode(c.type)), c.type);
    }
    // A stored code outside the table keeps its value and is not known.
    EXPECT_EQ(recordTypeCode(recordTypeOf(18)), 18);
    EXPECT_FALSE(isKnownRecordType(recordTypeOf(18)));
    EXPECT_FALSE(isKnownRecordType(recordTypeOf(-1)));
}
