#include "domain/budget/budget_rules.h"

#include <gtest/gtest.h>

using namespace zm;
using namespace zm::budget;

TEST(BudgetExtra, LenientReadingAndWrittenForm)
{
    const BigInt amount = 5000;
    const BudgetExtra fallback{false, false, amount};
    for (const char* text : {"", "   ", "[1]", "42", "{not json", "null"})
        EXPECT_EQ(BudgetExtra::fromJson(QString::fromUtf8(text), amount), fallback) << text;
    EXPECT_EQ(BudgetExtra::fromJson(std::nullopt, amount), fallback);

    struct Case {
        const char* json;
        BudgetExtra expected;
    };
    const Case cases[] = {
        {R"({"acopy":1,"forward":"true","base":"1200"})", {true, true, 1200}},
        {R"({"acopy":"yes","forward":true})", {false, true, amount}},
        {R"({"base":1200})", {false, false, 1200}},
        {R"({"base":12.9})", {false, false, 12}},
        {R"({"base":-12.9})", {false, false, -12}},
        {R"({"base":""})", {false, false, amount}},
        {R"({"base":"abc"})", {false, false, amount}},
        {R"({"base":null})", {false, false, amount}},
        {R"({"base":true})", {false, false, amount}},
        {R"({"base":" -0x1F "})", {false, false, -31}},
        {R"({"base":"99999999999999999999"})", {false, false, amount}},
        {R"({"acopy":true,"base":1e400})", fallback},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BudgetExtra::fromJson(QString::fromUtf8(c.json), amount), c.expected) << c.json;

    EXPECT_EQ((BudgetExtra{true, false, 0}).toJsonString(), R"({"acopy":true,"forward":false,"base":"0"})");
    EXPECT_EQ((BudgetExtra{false, true, -250}).toJsonString(), R"({"acopy":false,"forward":true,"base":"-250"})");
}

TEST(BudgetUsage, DerivedValues)
{
    BudgetUsage u;
    u.amountMinor = 0;
    u.usedMinor = 0;
    EXPECT_EQ(u.percent(), 0.0);
    EXPECT_FALSE(u.isOverspent());
    EXPECT_EQ(u.remainingMinor(), 0);
    u.usedMinor = 1;
    EXPECT_EQ(u.percent(), 100.0);
    EXPECT_TRUE(u.isOverspent());
    EXPECT_EQ(u.remainingMinor(), -1);
    u.amountMinor = 1000;
    u.usedMinor = -300;
    EXPECT_EQ(u.displayUsedMinor(), 0);
    EXPECT_EQ(u.remainingMinor(), 1000);
    EXPECT_EQ(u.percent(), 0.0);
    u.usedMinor = 2500;
    EXPECT_DOUBLE_EQ(u.percent(), 250.0);
    u.usedMinor = 1000;
    EXPECT_FALSE(u.isOverspent());
}

TEST(BudgetRules, CategoryTreeSums)
{
    const std::map<qint64, qint64> parents{{1, -1}, {2, 1}, {3, 1}, {4, 4}, {5, 9}};
    EXPECT_EQ(sumCategoryTreeBudgets({{1, 500}, {2, 200}, {3, 400}}, parents), 600);
    EXPECT_EQ(sumCategoryTreeBudgets({{1, 800}, {2, 200}, {3, 400}}, parents), 800);
    // a child whose parent has no budget adds alone; self-parent is a root
    EXPECT_EQ(sumCategoryTreeBudgets({{2, 200}, {4, 70}}, parents), 270);
    // unknown parent entry: the category is a root of its own
    EXPECT_EQ(sumCategoryTreeBudgets({{7, 30}}, parents), 30);
    // a parent that is not in the parent map is still a root of its child
    EXPECT_EQ(sumCategoryTreeBudgets({{5, 30}, {9, 10}}, parents), 30);
    EXPECT_EQ(sumCategoryTreeBudgets({{1, 0}, {2, -5}}, parents), 0);
    EXPECT_EQ(sumCategoryTreeBudgets({}, parents), 0);
}

TEST(BudgetRules, MergedCategoryBudgets)
{
    // source 5 is a child of target 1
    EXPECT_EQ(computeMergedCategoryTargetBudget(300, 250, 5, 1, 200, 150, 200, 100, 1, -1),
              (std::pair<BigInt, BigInt>(400, 250)));
    // unrelated, top-level target: raised to its children first
    EXPECT_EQ(computeMergedCategoryTargetBudget(100, 100, 7, -1, 50, 40, 300, 90, 1, -1),
              (std::pair<BigInt, BigInt>(350, 140)));
    // unrelated, target itself a child
    EXPECT_EQ(computeMergedCategoryTargetBudget(100, 80, 7, -1, 50, 40, 300, 300, 2, 9),
              (std::pair<BigInt, BigInt>(150, 120)));
    // target is a child of the source
    EXPECT_EQ(computeMergedCategoryTargetBudget(100, 80, 1, -1, 500, 400, 0, 0, 2, 1, BigInt(300), BigInt(350)),
              (std::pair<BigInt, BigInt>(200, 80)));
    EXPECT_EQ(computeMergedCategoryTargetBudget(100, 80, 1, -1, 500, 400, 0, 0, 2, 1),
              (std::pair<BigInt, BigInt>(500, 400)));
}

TEST(BudgetRules, RecordBudgetHint)
{
    const auto usage = [](qint64 amount) {
        BudgetUsage u;
        u.amountMinor = amount;
        return u;
    };
    const std::map<qint64, BudgetCategoryNode> nodes{
        {1, {1, "餐饮", "", 0, -1}},
        {2, {2, "午餐", "", 0, 1}},
        {3, {3, "工资", "", 1, -1}},
        {4, {4, "奖金", "", 1, 3}},
    };
    const std::map<qint64, BudgetUsage> usages{{1, usage(100)}, {3, usage(300)}};
    const BudgetUsage total = usage(999);
    EXPECT_EQ(resolveRecordBudgetHint(usages, nodes, 0, 2, total), usage(100));
    EXPECT_EQ(resolveRecordBudgetHint(usages, nodes, 0, 1, total), usage(100));
    EXPECT_EQ(resolveRecordBudgetHint(usages, nodes, 1, 4, total), usage(300));
    EXPECT_EQ(resolveRecordBudgetHint({}, nodes, 1, 3, total), std::nullopt);
    EXPECT_EQ(resolveRecordBudgetHint({}, nodes, 0, 2, total), total);
    EXPECT_EQ(resolveRecordBudgetHint({}, nodes, 0, -1, total), total);
    EXPECT_EQ(resolveRecordBudgetHint({}, nodes, 1, -1, total), std::nullopt);
    EXPECT_EQ(resolveRecordBudgetHint({}, nodes, 0, 77, total), total);
    EXPECT_EQ(resolveRecordBudgetHint({}, nodes, 1, 77, total), std::nullopt);
    EXPECT_EQ(resolveRecordBudgetHint({}, nodes, 0, 2, std::nullopt), std::nullopt);
}

namespace {

ledger::LedgerEntry input(const char* id, qint64 cat, qint64 type, qint64 money, int subType = -1,
                          const char* rel = nullptr)
{
    ledger::LedgerEntry in;
    in.recordId = QString::fromUtf8(id);
    in.recordCatId = cat;
    in.type = ledger::recordTypeOf(type);
    in.subType = subType;
    in.moneyMinor = money;
    if (rel)
        in.relations = ledger::RecordRelations::parse(QString::fromUtf8(rel));
    return in;
}

} // namespace

TEST(BudgetRules, TotalAndCategoryUsage)
{
    const char* fullRefund = R"({"lrefundi":{"rfbinfo":[{"lbid":"x","lbm":"100"}]}})";
    const char* overRefund = R"({"lrefundi":{"rfbinfo":[{"lbid":"x","lbm":"150"}]}})";
    ledger::LedgerEntry excluded = input("ex", 2, 0, 999);
    excluded.excludeBudget = true;
    ledger::LedgerEntry exInOnly = input("exin", 2, 0, 40);
    exInOnly.excludeExIn = true;
    const std::vector<ledger::LedgerEntry> records{
        input("a", 1, 0, 300), // parent's own record
        input("b", 2, 0, 200), // child of 1
        input("r", 2, 0, 100, -1, fullRefund), // refunded to zero: listed, nothing used
        input("o", 2, 0, 100, -1, overRefund), // over-refunded: not an expense
        excluded,
        exInOnly,
        input("t", 1, 2, 500), // transfer: never
        input("i", 3, 1, 1000), // income category
        input("n", -1, 0, 50), // no category
        input("s1", 3, 6, 70, 1), // sub-type income
    };
    const BudgetUsage total = computeTotalBudgetUsage(5000, records);
    EXPECT_EQ(total.budgetType, 0);
    EXPECT_EQ(total.usedMinor, 300 + 200 + 40 + 50);
    EXPECT_EQ(total.billCount, 5);
    EXPECT_EQ(total.recordIds, (std::vector<QString>{"a", "b", "r", "exin", "n"}));

    const std::vector<BudgetCategoryNode> nodes{{1, "餐饮", "", 0, -1}, {2, "午餐", "", 0, 1}, {3, "工资", "", 1, -1}};
    const BudgetUsage parent = computeCategoryBudgetUsage(nodes, 1000, 1, nodes[0], records);
    EXPECT_EQ(parent.usedMinor, 540);
    EXPECT_EQ(parent.recordIds, (std::vector<QString>{"a", "b", "r", "exin"}));
    const BudgetUsage child = computeCategoryBudgetUsage(nodes, 1000, 1, nodes[1], records);
    EXPECT_EQ(child.usedMinor, 240);
    EXPECT_EQ(child.recordIds, (std::vector<QString>{"b", "r", "exin"}));
    const BudgetUsage savings = computeCategoryBudgetUsage(nodes, 2000, 2, nodes[2], records);
    EXPECT_EQ(savings.budgetType, 2);
    EXPECT_EQ(savings.usedMinor, 1070);
    EXPECT_EQ(savings.billCount, 2);
    EXPECT_TRUE(computeCategoryBudgetUsage(nodes, 1000, 1, {-1, "", "", 0, -1}, records).recordIds.empty());
    // an income refunded to exactly zero is listed on the savings side
    const BudgetUsage zeroIncome =
        computeCategoryBudgetUsage(nodes, 10, 2, nodes[2], std::vector{input("z", 3, 1, 100, -1, fullRefund)});
    EXPECT_EQ(zeroIncome.billCount, 1);
    EXPECT_EQ(zeroIncome.usedMinor, 0);
}

TEST(BudgetRules, CategoryUsagesInOnePassEqualEachBudgetAlone)
{
    const char* fullRefund = R"({"lrefundi":{"rfbinfo":[{"lbid":"x","lbm":"100"}]}})";
    ledger::LedgerEntry excluded = input("ex", 2, 0, 999);
    excluded.excludeBudget = true;
    const std::vector<ledger::LedgerEntry> records{
        input("a", 1, 0, 300),
        input("b", 2, 0, 200),
        input("r", 2, 0, 100, -1, fullRefund),
        excluded,
        input("c", 4, 0, 70),
        input("i", 3, 1, 1000),
        input("s1", 3, 6, 70, 1),
        input("t", 1, 2, 500),
        input("n", -1, 0, 50),
        input("g", 5, 0, 20),
        input("z", 3, 1, 100, -1, fullRefund),
    };
    // 1 with children 2 and 4; 4 is also budgeted alone; 5 is a child whose parent is gone.
    const std::vector<BudgetCategoryNode> nodes{{1, "餐饮", "", 0, -1},
                                                {2, "午餐", "", 0, 1},
                                                {3, "工资", "", 1, -1},
                                                {4, "晚餐", "", 0, 1},
                                                {5, "零食", "", 0, 9}};
    const std::vector<CategoryBudgetQuestion> questions{
        {1000, 1, nodes[0]},          {400, 1, nodes[1]}, {2000, 2, nodes[2]}, {50, 1, nodes[3]},
        {10, 1, {-1, "", "", 0, -1}}, {30, 1, nodes[4]},  {5, 2, nodes[0]},    {600, 1, nodes[0]},
    };
    const std::vector<BudgetUsage> together = computeCategoryBudgetUsages(nodes, questions, records);
    ASSERT_EQ(together.size(), questions.size());
    for (size_t i = 0; i < questions.size(); ++i) {
        const CategoryBudgetQuestion& q = questions[i];
        EXPECT_EQ(together[i], computeCategoryBudgetUsage(nodes, q.amountMinor, q.budgetType, q.node, records))
            << "question " << i;
    }
    EXPECT_EQ(together[0].recordIds, (std::vector<QString>{"a", "b", "r", "c"}));
    EXPECT_TRUE(computeCategoryBudgetUsages(nodes, {}, records).empty());
}
