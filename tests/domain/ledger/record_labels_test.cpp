/*
 * Checks the title, subtitle and amount text that a ledger record is given for display. Small
 * builders make an entry, optional wrappers add a discount, currency snapshot, instalment or sub
 * type, and a table pairs the result with three expected strings. The ids in those rows have
 * meaning only against the fixed category and account tables that label() passes along. The last
 * test takes a different route: it hands a raw row to recordLabelOf, which has to read the advance
 * state from the row's side data instead of being told it.
 */
#include "domain/ledger/record_labels.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zm;
using namespace zm::ledger;

namespace {

// The fifth value is the parent id, with -1 for a top-level category. Category 2 sits under 1 and
// so yields "餐饮 · 咖啡"; category 3 names parent 99, which is absent from this list, and is expected
// to fall back to its own name alone.
const std::vector<stats::CategoryMeta> kCategories = {
    {1, QStringLiteral("餐饮"), {}, 0, -1, 0},
    {2, QStringLiteral("咖啡"), {}, 0, 1, 0},
    {3, QStringLiteral("孤儿"), {}, 0, 99, 0},
    {4, QStringLiteral("工资"), {}, 1, -1, 0},
};

// The currency spellings differ on purpose of coverage: account 11 has none and 12 has " cny "
// with spaces and lower case, yet both must print amounts with no currency prefix. Account 20 is
// the one that produces a prefix, as in "-USD 10.00".
const std::vector<LabelAccount> kAccounts = {
    {10, QStringLiteral("钱包"), QStringLiteral("CNY")},     {11, QStringLiteral("银行卡"), std::nullopt},
    {12, QStringLiteral("储值卡"), QStringLiteral(" cny ")}, {20, QStringLiteral("美元卡"), QStringLiteral("USD")},
    {30, QStringLiteral("张三"), QStringLiteral("CNY")},
};

// Money is in minor units, so 1250 reads as 12.50. An id of -1 means "none", which is labelled
// differently from an id that is set but not found. Type codes go through recordTypeOf, so a code
// with no wording of its own, such as 42, can be built too.
LedgerEntry labelRecord(qint64 type, qint64 money, qint64 asset = -1, qint64 from = -1, qint64 to = -1, qint64 cat = -1,
                        const char* remark = "")
{
    LedgerEntry e;
    e.type = recordTypeOf(type);
    e.moneyMinor = money;
    e.assetId = asset;
    e.fromAssetId = from;
    e.toAssetId = to;
    e.recordCatId = cat;
    e.remark = QString::fromUtf8(remark);
    return e;
}

// Optionals that are not given leave their snapshot members untouched. Currency text is stored
// exactly as passed, so "usd" and " " reach the labelling code without being normalised first.
CurrencySnapshot snap(const char* sc, qint64 sm, std::optional<const char*> ac = std::nullopt,
                      std::optional<qint64> am = std::nullopt, std::optional<qint64> bm = std::nullopt)
{
    CurrencySnapshot s;
    s.sourceCurrency = QString::fromUtf8(sc);
    s.sourceMinor = sm;
    if (ac)
        s.accountCurrency = QString::fromUtf8(*ac);
    if (am)
        s.accountMinor = BigInt(*am);
    if (bm)
        s.baseMinor = BigInt(*bm);
    return s;
}

// The omit argument is the account whose own list is being shown: its name is dropped from the
// subtitle, and transfers are described from its side. With nullopt there is no such viewpoint.
RecordLabel label(const LedgerEntry& e, std::optional<qint64> omit = std::nullopt,
                  AdvanceState advance = AdvanceState::pending)
{
    return recordLabel(e, advance, kCategories, kAccounts, omit);
}

// The two defaulted members come last so that most rows can stop after the expected label. A row
// that sets advance has to spell out std::nullopt for omit, because the initialisation is
// positional.
struct Case {
    const char* name;
    LedgerEntry entry;
    RecordLabel expected;
    std::optional<qint64> omit = std::nullopt;
    AdvanceState advance = AdvanceState::pending;
};

LedgerEntry withDiscount(LedgerEntry e, qint64 d)
{
    e.discountMinor = BigInt(d);
    return e;
}
LedgerEntry withSnap(LedgerEntry e, CurrencySnapshot s)
{
    e.curr = s;
    return e;
}
// Marks the entry as part of an instalment, which suppresses the refund wording: -1250 is then
// titled "餐饮" instead of "退款 · 餐饮", while the amount stays "+12.50".
LedgerEntry withInstallment(LedgerEntry e)
{
    e.installment = QStringLiteral("3-2");
    return e;
}
// For type 10 the sub type picks the direction: 0 is interest paid and gives a minus sign, 1 is
// interest received and gives a plus.
LedgerEntry withSubType(LedgerEntry e, qint64 sub)
{
    e.subType = sub;
    return e;
}

RecordLabel L(const char* t, const char* s, const char* a)
{
    return {QString::fromUtf8(t), QString::fromUtf8(s), QString::fromUtf8(a)};
}

} // namespace

// The sign comes from the type first and is then flipped by negative money: an expense of 1250 is
// "-12.50", one of -1250 is "+12.50". Transfers carry no sign. A reimbursable record prefers its
// paying account, so from 11 wins over asset 10.
TEST(RecordLabel, EveryTypeAndItsWording)
{
    // Snapshot notes follow the booked money: with 1000 USD against 7000 CNY and 6300 booked, the
    // expected note equals 1000 × 6300 / 7000 = 900, shown as "USD 9.00". On the receiving side of
    // a currency transfer, amount and note swap roles.
    const std::vector<Case> cases = {
        {"expense", labelRecord(0, 1250, 10, -1, -1, 1, "午饭"), L("餐饮", "钱包 · 午饭", "-12.50")},
        {"expense refund", labelRecord(0, -1250, 10, -1, -1, 1, "午饭"), L("退款 · 餐饮", "钱包 · 午饭", "+12.50")},
        {"instalment refund keeps category", withInstallment(labelRecord(0, -1250, 10, -1, -1, 1)),
         L("餐饮", "钱包", "+12.50")},
        {"income", labelRecord(1, 500000, 10, -1, -1, 4), L("工资", "钱包", "+5000.00")},
        {"income refund", labelRecord(1, -300, 10, -1, -1, 4), L("退款 · 工资", "钱包", "-3.00")},
        {"expense without account or remark", labelRecord(0, 100, -1, -1, -1, 1), L("餐饮", "", "-1.00")},
        {"child category", labelRecord(0, 100, 10, -1, -1, 2), L("餐饮 · 咖啡", "钱包", "-1.00")},
        {"missing parent", labelRecord(0, 100, 10, -1, -1, 3), L("孤儿", "钱包", "-1.00")},
        {"missing category and account", labelRecord(0, 100, 77, -1, -1, 55), L("未分类", "账户已删除", "-1.00")},
        {"transfer", labelRecord(2, 10000, -1, 11, 12), L("转账", "银行卡 → 储值卡", "100.00")},
        {"transfer with discount", withDiscount(labelRecord(2, 9500, -1, 11, 12), 500),
         L("转账", "银行卡 → 储值卡 · 优惠 5.00 · 到账 100.00", "95.00")},
        {"transfer with discount, receiving view", withDiscount(labelRecord(2, 9500, -1, 11, 12), 500),
         L("转账", "银行卡 → 储值卡 · 优惠 5.00", "100.00"), 12},
        {"transfer without accounts", labelRecord(2, 100), L("转账", "无账户 → 无账户", "1.00")},
        {"reimbursable from the paying account", labelRecord(3, 2000, 10, 11, -1, 1),
         L("餐饮（报销）", "银行卡", "-20.00")},
        {"reimbursable on its own account", labelRecord(3, 2000, 10, -1, -1, 1), L("餐饮（报销）", "钱包", "-20.00")},
        {"reimbursable negative", labelRecord(3, -2000, 10, -1, -1, 1), L("餐饮（报销）", "钱包", "+20.00")},
        {"balance adjustment down", labelRecord(4, -300, -1, 10), L("余额调整", "钱包", "-3.00")},
        {"balance adjustment up", labelRecord(4, 300, -1, 10), L("余额调整", "钱包", "+3.00")},
        {"borrowing", labelRecord(5, 100000, -1, 30, 10), L("借入", "张三 → 钱包", "+1000.00")},
        {"lending", labelRecord(6, 100000, -1, 10, 30, -1, "周转"), L("借出", "钱包 → 张三 · 周转", "-1000.00")},
        {"repayment", labelRecord(7, 50000, -1, 10, 30), L("还款", "钱包 → 张三", "-500.00")},
        {"repayment with discount", withDiscount(labelRecord(7, 49000, -1, 10, 30), 1000),
         L("还款", "钱包 → 张三 · 优惠 10.00 · 到账 500.00", "-490.00")},
        {"collection", labelRecord(8, 100, -1, 30, -1), L("收款", "张三", "+1.00")},
        {"advance income pending", labelRecord(9, 800, 10, -1, -1, 4), L("工资（预收·待结算）", "钱包", "+8.00")},
        {"advance income settled", labelRecord(9, 800, 10, -1, -1, 4), L("工资（预收·已结算）", "钱包", "+8.00"),
         std::nullopt, AdvanceState::settled},
        {"advance expense", labelRecord(16, 800, 10, -1, -1, 1), L("餐饮（预支·待结算）", "钱包", "-8.00")},
        {"loan interest paid", withSubType(labelRecord(10, 100, -1, 10, 30), 0), L("借贷利息", "钱包 → 张三", "-1.00")},
        {"loan interest received", withSubType(labelRecord(10, 100, -1, 30, 10), 1),
         L("借贷利息", "张三 → 钱包", "+1.00")},
        {"reimbursement difference", labelRecord(11, -250, 10, -1, -1, -1, "差额"), L("报销差额", "差额", "-2.50")},
        {"bill instalment", labelRecord(13, 250, 10), L("账单分期", "", "2.50")},
        {"fee", labelRecord(12, 200, 10), L("手续费", "钱包", "-2.00")},
        {"fee without account", labelRecord(12, 200), L("手续费", "无账户", "-2.00")},
        {"fee negative", labelRecord(12, -200, 10), L("手续费", "钱包", "+2.00")},
        {"instalment principal", labelRecord(14, 200, 10), L("分期本金", "钱包", "-2.00")},
        {"reimbursement receipt", labelRecord(15, 900), L("报销收款", "无账户", "+9.00")},
        {"deposit interest", labelRecord(17, 900, 10), L("定存收益", "钱包", "+9.00")},
        {"unknown type", labelRecord(42, 900, 10, -1, -1, -1, "旧"), L("账单", "旧", "9.00")},
        {"usd account prefix", labelRecord(0, 1000, 20, -1, -1, 1), L("餐饮", "美元卡", "-USD 10.00")},
        {"usd entered, cny booked", withSnap(labelRecord(0, 7000, 10, -1, -1, 1), snap("USD", 1000, "CNY", 7000, 7000)),
         L("餐饮", "钱包 · USD 10.00", "-70.00")},
        {"usd entered with discount",
         withDiscount(withSnap(labelRecord(0, 6300, 10, -1, -1, 1), snap("usd", 1000, "CNY", 7000)), 100),
         L("餐饮", "钱包 · USD 9.00", "-63.00")},
        {"same currency snapshot has no note",
         withSnap(labelRecord(0, 1000, 20, -1, -1, 1), snap("USD", 1000, "USD", 1000)),
         L("餐饮", "美元卡", "-USD 10.00")},
        {"blank source means no snapshot", withSnap(labelRecord(0, 1000, 20, -1, -1, 1), snap(" ", 1000, "CNY", 7000)),
         L("餐饮", "美元卡", "-USD 10.00")},
        {"cny to usd transfer", withSnap(labelRecord(2, 7000, -1, 10, 20), snap("CNY", 7000, "USD", 1000)),
         L("转账", "钱包 → 美元卡 · 转入 USD 10.00", "70.00")},
        {"cny to usd transfer, receiving view",
         withSnap(labelRecord(2, 7000, -1, 10, 20), snap("CNY", 7000, "USD", 1000)),
         L("转账", "钱包 → 美元卡 · 转出 CNY 70.00", "USD 10.00"), 20},
        {"own account left out", labelRecord(0, 100, 10, -1, -1, 1, "x"), L("餐饮", "x", "-1.00"), 10},
        {"paired names stay in the account's list", labelRecord(6, 100, -1, 10, 30), L("借出", "钱包 → 张三", "-1.00"),
         10},
        {"omit -1 is no context", labelRecord(0, 100, -1, -1, -1, 1), L("餐饮", "", "-1.00"), -1},
    };
    // The parts are compared one by one, so a failure tells which of them is wrong for the named
    // case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RecordLabel got = label(c.entry, c.omit, c.advance);
        EXPECT_EQ(got.title, c.expected.title);
        EXPECT_EQ(got.subtitle, c.expected.subtitle);
        EXPECT_EQ(got.amountText, c.expected.amountText);
    }
}

// An id of -1 and an unknown id must stay distinguishable for accounts: 无账户 against 账户已删除. Type 17
// still has its own name, while 18 falls back to the generic 账单.
TEST(RecordLabel, NamesFallBack)
{
    EXPECT_EQ(categoryName(kCategories, -1), QStringLiteral("未分类"));
    EXPECT_EQ(assetName(kAccounts, -1), QStringLiteral("无账户"));
    EXPECT_EQ(assetName(kAccounts, 999), QStringLiteral("账户已删除"));
    EXPECT_EQ(recordTypeNameOrBill(recordTypeOf(17)), QStringLiteral("定存收益"));
    EXPECT_EQ(recordTypeNameOrBill(recordTypeOf(18)), QStringLiteral("账单"));
}

TEST(RecordLabel, RowWithDamagedSideDataIsLabelledWithoutSnapshot)
{
    // A local type with five members is enough for recordLabelOf, so the function cannot depend on
    // one particular row class or demand further columns.
    struct Row {
        qint64 type = 16;
        qint64 moneyMinor = 800;
        qint64 assetId = 20;
        qint64 recordCatId = 1;
        std::optional<QString> extraInfo;
    };
    Row broken;
    // Valid JSON but not an object. The row must still get a label, as if it had neither snapshot
    // nor settlement: pending wording, and the currency of account 20.
    broken.extraInfo = QStringLiteral("[1,2]");
    EXPECT_EQ(recordLabelOf(broken, kCategories, kAccounts), L("餐饮（预支·待结算）", "美元卡", "-USD 8.00"));

    Row settled;
    // A positive date together with a money value is what turns the pending wording into the
    // settled one.
    settled.extraInfo = QStringLiteral(R"({"adbi":{"advanceIncomeDate":5,"advanceMoney":"800"}})");
    EXPECT_EQ(recordLabelOf(settled, kCategories, kAccounts).title, QStringLiteral("餐饮（预支·已结算）"));
}
