/*
 * Checks how learned keyword rules are chosen for a text, merged into one result and used to
 * decide on automatic confirmation. A test builds rules with rule, passes them with the texts to
 * matchAutoMapRules, and looks at the order of the matches, the merged fields or the answer of
 * canAutoConfirm. The order matters because it decides which rule supplies a field that several of
 * them set.
 */
#include "domain/auto_bill/learned_rules.h"

#include <gtest/gtest.h>

using namespace zm;
using namespace zm::auto_bill;

namespace {

// An unset field means that the rule says nothing about it, so another matching rule may supply
// it. Tests name just the fields they need; allow is true unless switched off.
struct Targets {
    std::optional<qint64> asset;
    std::optional<qint64> category;
    std::optional<qint64> toAsset;
    std::optional<QString> remark;
    bool allow = true;
};

AutoMapRule rule(qint64 id, const char* keyword, const Targets& t)
{
    // AutoMapInfo takes its values by position, and several have the same type, so a swap would
    // still compile.
    return AutoMapRule{id, QString::fromUtf8(keyword),
                       AutoMapInfo(t.asset, t.category, std::nullopt, std::nullopt, t.toAsset, t.remark, t.allow)};
}

// Keeps the order of the matches, so comparing lists of ids checks the ranking as well as the
// selection.
QList<qint64> ids(const AutoMapMatchResult& r)
{
    QList<qint64> out;
    for (const AutoMapRule& m : r.matchedRules)
        out.append(m.id);
    return out;
}

} // namespace

TEST(LearnedRulesTest, BlankTextsMatchNothing)
{
    const QList<AutoMapRule> rules{rule(1, "星巴克", {.asset = 3, .category = 4})};
    const AutoMapMatchResult r = matchAutoMapRules(rules, {QStringLiteral("  "), QString()});
    EXPECT_TRUE(r.matchedRules.isEmpty());
    EXPECT_FALSE(r.assetId);
    // Account 3 and category 4 are what the rule would have set, so the refusal comes from the
    // lack of a match.
    EXPECT_FALSE(r.canAutoConfirm(true, 3, 0, 4, std::nullopt));
}

TEST(LearnedRulesTest, OrderAndMerging)
{
    const QList<AutoMapRule> rules{
        rule(9, "星巴", {.asset = 1, .category = 2, .remark = QStringLiteral("短")}),
        rule(5, "星巴克咖", {.category = 7}),
        rule(3, "KEY_DRAFT", {.asset = 99}),
        rule(4, " key_config ", {.asset = 99}),
        rule(8, "  ", {.asset = 99}),
        rule(6, "咖啡", {.asset = 11, .toAsset = 12}),
        rule(2, "ABC", {.remark = QStringLiteral("latin")}),
    };
    // ABC is found inside xabcx, so case is ignored and the keyword need not be a whole word.
    const AutoMapMatchResult r =
        matchAutoMapRules(rules, {QStringLiteral("在星巴克咖啡消费"), QStringLiteral("xabcx")});
    // The 4-character rule first; between the 2-character ones the smaller id.
    EXPECT_EQ(ids(r), (QList<qint64>{5, 2, 6, 9}));
    // Each field comes from the first rule in that order that sets it. Rule 5 gives category 7
    // before rule 9 can give 2, rule 6 gives asset 11 before rule 9's 1, and rule 2 gives the
    // remark.
    EXPECT_EQ(r.categoryId, 7);
    EXPECT_EQ(r.categoryRule->id, 5);
    EXPECT_EQ(r.assetId, 11);
    EXPECT_EQ(r.assetRule->id, 6);
    EXPECT_EQ(r.toAssetId, 12);
    EXPECT_EQ(r.remark, QStringLiteral("latin"));
    // Sorting alone looks at no text, yet it drops rules 3, 4 and 8 too: the two reserved
    // keywords, whatever their case or outer spaces, and the blank one.
    EXPECT_EQ(ids(AutoMapMatchResult{.matchedRules = sortAutoMapRulesForMatching(rules)}), (QList<qint64>{5, 2, 6, 9}));
}

TEST(LearnedRulesTest, AutoConfirmation)
{
    const AutoMapRule category = rule(1, "星巴克", {.category = 4});
    const AutoMapRule forbiddingAsset = rule(2, "招商", {.asset = 8, .allow = false});
    const AutoMapRule remarkOnly = rule(3, "咖啡", {.remark = QStringLiteral("咖啡")});
    const AutoMapRule transferRule = rule(4, "转账", {.asset = 8, .toAsset = 9});
    const AutoMapRule forbiddingCategory = rule(5, "还款", {.category = 4, .allow = false});
    // Contains the keywords of all five rules, so the rule list of a case alone decides what
    // matches.
    const QString text = QStringLiteral("招商 星巴克 咖啡 转账 还款");
    struct Case {
        const char* name;
        QList<AutoMapRule> rules;
        bool enabled;
        std::optional<qint64> asset;
        int type;
        std::optional<qint64> categoryId;
        std::optional<qint64> toAsset;
        bool expected;
    };
    // Types 0, 1 and 2 are expense, income and transfer. The first two need an account and the
    // category a rule gave; a transfer needs two different accounts and a matching rule that sets
    // accounts. One matched rule with allow off is enough to refuse.
    const Case cases[] = {
        {"expense with the rule's category and a passed account", {category}, true, 8, 0, 4, std::nullopt, true},
        {"income likewise", {category}, true, 8, 1, 4, std::nullopt, true},
        {"switch off", {category}, false, 8, 0, 4, std::nullopt, false},
        {"another category", {category}, true, 8, 0, 5, std::nullopt, false},
        {"no account", {category}, true, std::nullopt, 0, 4, std::nullopt, false},
        {"account from a forbidding rule", {category, forbiddingAsset}, true, 8, 0, 4, std::nullopt, false},
        {"remark-only rule", {remarkOnly}, true, 8, 0, 4, std::nullopt, false},
        {"transfer between two accounts", {transferRule}, true, 8, 2, std::nullopt, 9, true},
        {"transfer to the same account", {transferRule}, true, 8, 2, std::nullopt, 8, false},
        {"transfer matched by a category rule only", {category}, true, 8, 2, std::nullopt, 9, false},
        {"transfer with a forbidding category rule",
         {transferRule, forbiddingCategory},
         true,
         8,
         2,
         std::nullopt,
         9,
         false},
        {"unknown type", {transferRule}, true, 8, 3, std::nullopt, 9, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AutoMapMatchResult r = matchAutoMapRules(c.rules, {text});
        EXPECT_EQ(r.canAutoConfirm(c.enabled, c.asset, c.type, c.categoryId, c.toAsset), c.expected);
    }
}
