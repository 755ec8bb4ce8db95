// The accounts and completeness of quick-entry bills: which accounts are
// candidates, when a spoken hint names one account plainly, how the name and
// tail matchers differ, the completeness table, the engine-settings codes,
// and the resolution of a parsed bill's category, auto and draft accounts
// and texts.
#include "domain/auto_bill/quick_entry_accounts.h"

#include <gtest/gtest.h>

using namespace zm;
using namespace zm::auto_bill;
using automation::AssetBookLink;
using automation::FundingAssetRef;

namespace {

// Type 0 and status 0 give a usable account. Tests pass type 4 for a loan and status 1 or 2 for an
// inactive account.
FundingAssetRef qeAccount(qint64 id, const char* name, qint64 type = 0, qint64 status = 0)
{
    return FundingAssetRef{id, QString::fromUtf8(name), type, status};
}

QList<qint64> qeIdsOf(const QList<FundingAssetRef>& accounts)
{
    QList<qint64> out;
    for (const FundingAssetRef& a : accounts)
        out.append(a.id);
    return out;
}

std::optional<qint64> qeIdOf(const std::optional<FundingAssetRef>& a)
{
    return a ? std::optional<qint64>(a->id) : std::nullopt;
}

// Account and category are both optional, because a rule may supply just one of them. The trailing
// defaults leave type, receiving account and remark unset, so a test names those it wants the rule
// to supply.
AutoMapRule qeRule(qint64 id, const char* keyword, std::optional<qint64> asset, std::optional<qint64> category,
                   bool allowAutoConfirm = true, std::optional<int> type = std::nullopt,
                   std::optional<qint64> toAsset = std::nullopt, std::optional<QString> remark = std::nullopt)
{
    return AutoMapRule{id, QString::fromUtf8(keyword),
                       AutoMapInfo(asset, category, std::nullopt, type, toAsset, remark, allowAutoConfirm)};
}

QString qeText(const char* text) { return QString::fromUtf8(text); }

} // namespace

TEST(QuickEntryAccounts, CandidatesSkipLoansInactiveAndOtherBooksAccounts)
{
    // Account 2 drops out by type, 3 and 4 by status. Account 1 has no link and so belongs to both
    // books, while 5, 6 and 7 are limited to the books they are linked to.
    const QList<FundingAssetRef> all{qeAccount(1, "现金"),         qeAccount(2, "房贷", 4), qeAccount(3, "旧卡", 0, 1),
                                     qeAccount(4, "已结清", 0, 2), qeAccount(5, "本账本"),  qeAccount(6, "别的账本"),
                                     qeAccount(7, "两本都有")};
    // A pair is account id, then book id. The link of account 7 to book 2 comes first, which shows
    // that a link to another book does not exclude it from book 1.
    const QList<AssetBookLink> links{{5, 1}, {6, 2}, {7, 2}, {7, 1}};
    EXPECT_EQ(qeIdsOf(quickEntryCandidateAccounts(all, links, 1)), (QList<qint64>{1, 5, 7}));
    EXPECT_EQ(qeIdsOf(quickEntryCandidateAccounts(all, links, 2)), (QList<qint64>{1, 6, 7}));
}

TEST(QuickEntryAccounts, SpokenAccountOnlyWhenOneNameFitsPlainly)
{
    // Names 2 and 5 carry outer blanks to exercise trimming. Once trimmed and compared without
    // case, 4 and 5 are the same name, so "WECHAT" fits two accounts and yields none.
    const QList<FundingAssetRef> candidates{qeAccount(1, "微信"), qeAccount(2, " 招商银行 "),
                                            qeAccount(3, "招商信用卡"), qeAccount(4, "wechat"),
                                            qeAccount(5, "WeChat ")};
    struct Case {
        const char* what;
        std::optional<QString> tail;
        bool ambiguous;
        std::optional<QString> hint;
        std::optional<qint64> expected;
    };
    // Loose matching runs both ways: "信用卡" lies inside name 3, and "用微信付" holds name 1. "招商" lies
    // inside names 2 and 3, so it decides nothing. The tail rows use names that would match by
    // themselves, so the tail alone causes the refusal.
    const Case cases[] = {
        {"exact name", std::nullopt, false, qeText("微信"), 1},
        {"exact, trimmed", std::nullopt, false, qeText(" 招商银行"), 2},
        {"two equal ignoring case and blanks", std::nullopt, false, qeText("WECHAT"), std::nullopt},
        {"contained in one name", std::nullopt, false, qeText("信用卡"), 3},
        {"contained in two names", std::nullopt, false, qeText("招商"), std::nullopt},
        {"the hint contains the name", std::nullopt, false, qeText("用微信付"), 1},
        {"ambiguous hint", std::nullopt, true, qeText("微信"), std::nullopt},
        {"a card tail given", qeText("1234"), false, qeText("微信"), std::nullopt},
        {"a tail in the hint", std::nullopt, false, qeText("招商银行尾号1234"), std::nullopt},
        {"blank hint", std::nullopt, false, qeText("  "), std::nullopt},
        {"no hint", std::nullopt, false, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qeIdOf(matchUnambiguousDirectSpokenAsset(c.tail, candidates, c.ambiguous, c.hint)), c.expected)
            << c.what;
}

TEST(QuickEntryAccounts, TheVoiceMatcherSkipsTheNameStepForTailsAndTheSmartOneNever)
{
    const QList<FundingAssetRef> candidates{qeAccount(1, "招商银行"), qeAccount(2, "工资卡")};
    // The card ends in 5678 and points at account 2, while the hint names account 1. The two
    // matchers therefore return different ids, depending on which step comes first.
    const QList<BankCardTailCandidate> cards{{1, qeText("工资卡"), qeText("6222 0000 0000 5678"), 2, QString()}};
    // A hint that names the account and carries another account's tail.
    const std::optional<QString> hint = qeText("招商银行5678");
    // The voice matcher sees the digits in the hint, leaves names aside and reaches account 2
    // through the card. The smart matcher finds "招商银行" inside the hint first and stops at account
    // 1.
    EXPECT_EQ(qeIdOf(matchAssetOrTail(candidates, cards, 1, {}, hint)), 2);
    EXPECT_EQ(qeIdOf(matchAssetByHintOrTail(candidates, cards, 1, {}, hint)), 1);
    // A given tail, the hint a plain name.
    EXPECT_EQ(qeIdOf(matchAssetOrTail(candidates, cards, 1, {}, qeText("招商银行"), {qeText("5678"), {}, {}})), 2);
    EXPECT_EQ(qeIdOf(matchAssetByHintOrTail(candidates, cards, 1, {}, qeText("招商银行"), {qeText("5678"), {}, {}})),
              1);
    // A plain name and no tail: both find it by name; nothing fits: none.
    EXPECT_EQ(qeIdOf(matchAssetOrTail(candidates, cards, 1, {}, qeText("工资"))), 2);
    EXPECT_EQ(qeIdOf(matchAssetOrTail(candidates, cards, 1, {}, qeText("花呗"))), std::nullopt);
}

TEST(QuickEntryAccounts, CompletenessTable)
{
    struct Case {
        const char* what;
        std::optional<qint64> asset;
        std::optional<qint64> category;
        std::optional<qint64> discount;
        qint64 amount;
        std::optional<qint64> toAsset;
        int type;
        bool complete;
    };
    // Amounts are in minor units, so 3500 is 35.00. Limits are tested on both sides: 8888888888800
    // passes and one unit more fails; a discount of 3500 on 3500 passes and 3501 fails. Type 2
    // swaps the category for a receiving account that differs from the paying one; type 16 follows
    // the ordinary rule.
    const Case cases[] = {
        {"expense with category and account", 1, 5, std::nullopt, 3500, std::nullopt, 0, true},
        {"no account", std::nullopt, 5, std::nullopt, 3500, std::nullopt, 0, false},
        {"no category", 1, std::nullopt, std::nullopt, 3500, std::nullopt, 1, false},
        {"zero amount", 1, 5, std::nullopt, 0, std::nullopt, 0, false},
        {"the ceiling", 1, 5, std::nullopt, 8888888888800, std::nullopt, 0, true},
        {"above the ceiling", 1, 5, std::nullopt, 8888888888801, std::nullopt, 0, false},
        {"discount equal to the amount", 1, 5, 3500, 3500, std::nullopt, 0, true},
        {"discount above the amount", 1, 5, 3501, 3500, std::nullopt, 0, false},
        {"transfer between two accounts", 1, std::nullopt, std::nullopt, 100, 2, 2, true},
        {"transfer to itself", 1, std::nullopt, std::nullopt, 100, 1, 2, false},
        {"transfer without receiver", 1, 5, std::nullopt, 100, std::nullopt, 2, false},
        {"other type needs no to-account", 1, 5, std::nullopt, 100, std::nullopt, 16, true},
    };
    for (const Case& c : cases) {
        const std::optional<Money> discount = c.discount ? std::optional(Money::minor(*c.discount)) : std::nullopt;
        EXPECT_EQ(areAllVoiceElementsComplete(c.asset, c.category, discount, Money::minor(c.amount), c.toAsset, c.type),
                  c.complete)
            << c.what;
    }
}

TEST(QuickEntryAccounts, EngineSettingsOfferedForFixableCodes)
{
    // The code is trimmed and compared without case, as the padded " ERROR_PERMISSION " and the
    // mixed spellings show. "SERVICE" by itself is refused, so matching on that fragment of
    // "SERVICE_UNAVAILABLE" would be too wide.
    const std::pair<const char*, bool> cases[] = {
        {"permission_denied", true}, {" ERROR_PERMISSION ", true}, {"unsupported", true}, {"SERVICE_UNAVAILABLE", true},
        {"network_timeout", true},   {"SERVICE", false},           {"no_match", false},   {"", false},
    };
    for (const auto& [code, offered] : cases)
        EXPECT_EQ(shouldShowEngineSettingsForErrorCode(qeText(code)), offered) << code;
}

namespace {

// A book with an expense tree (餐饮 > 午饭), a hidden expense category, an
// income category and three accounts.
QuickResolveInputs qeBook()
{
    QuickResolveInputs in;
    in.bookId = 1;
    // Fields are id, name, type, parent and hidden flag, with -1 as the parent of a top-level
    // category. Type 0 is an expense and 1 an income, as in the bill's own type.
    in.categories = {{10, qeText("餐饮"), 0, -1, false},
                     {11, qeText("午饭"), 0, 10, false},
                     {12, qeText("隐藏"), 0, -1, true},
                     {20, qeText("工资"), 1, -1, false},
                     {30, qeText("交通"), 0, -1, false}};
    in.candidates = {qeAccount(1, "微信"), qeAccount(2, "招商银行"), qeAccount(3, "现金")};
    return in;
}

QuickParsedBill qeSpoken(const char* keyword, qint64 amountMinor, int type = 0)
{
    QuickParsedBill b;
    b.type = type;
    b.amount = Money::minor(amountMinor);
    b.keywordText = qeText(keyword);
    b.engineLabel = kVoiceOfflineEngineLabel;
    return b;
}

} // namespace

TEST(QuickEntryAccounts, RuleAccountsFeedTheAutoAccountOnlyWhenTheirRuleAllowsIt)
{
    QuickResolveInputs in = qeBook();
    in.transcript = qeText("午饭35");
    in.rules = {qeRule(1, "午饭", 1, 10)};
    QuickResolvedBill r = resolveQuickParsedBill(qeSpoken("午饭", 3500), in);
    EXPECT_EQ(r.categoryId, 10);
    EXPECT_EQ(r.autoAssetId, 1);
    EXPECT_EQ(r.draftAssetId, 1);

    // Forbidden: the draft shows the rule's account, the auto account needs
    // a spoken one.
    in.rules = {qeRule(1, "午饭", 1, 10, false)};
    r = resolveQuickParsedBill(qeSpoken("午饭", 3500), in);
    EXPECT_EQ(r.autoAssetId, std::nullopt);
    EXPECT_EQ(r.draftAssetId, 1);
    // A spoken account 2 meets a rule for account 1. The auto account takes the spoken one because
    // this rule may not supply it, while the draft keeps the rule's. Code that reads the result
    // must not assume that the two fields are equal.
    QuickParsedBill named = qeSpoken("午饭", 3500);
    named.accountHint = qeText("招商银行");
    in.transcript = qeText("午饭35招商银行");
    r = resolveQuickParsedBill(named, in);
    EXPECT_EQ(r.autoAssetId, 2);
    EXPECT_EQ(r.draftAssetId, 1);
}

TEST(QuickEntryAccounts, DefaultAndLooseMatchesFillOnlyTheDraft)
{
    QuickResolveInputs in = qeBook();
    in.defaultAccountId = 3;
    in.transcript = qeText("午饭35");
    // With no rule and no spoken account, the default 3 fills the draft. The auto account stays
    // empty because nothing in the bill names one.
    QuickResolvedBill r = resolveQuickParsedBill(qeSpoken("午饭", 3500), in);
    EXPECT_EQ(r.draftAssetId, 3);
    EXPECT_EQ(r.autoAssetId, std::nullopt);

    // A mentioned account that is not plain: no default, the loose match
    // fills the draft alone (two names contain "银行").
    in.candidates.append(qeAccount(4, "建设银行"));
    QuickParsedBill b = qeSpoken("午饭", 3500);
    b.accountHint = qeText("招商银行卡");
    in.transcript = qeText("午饭35招商银行卡");
    r = resolveQuickParsedBill(b, in);
    EXPECT_EQ(r.autoAssetId, 2); // contained once: plain
    // "银行" lies inside names 2 and 4, so it is not plain. The transcript still holds the longer
    // text; the changed hint alone alters the result.
    b.accountHint = qeText("银行");
    r = resolveQuickParsedBill(b, in);
    EXPECT_EQ(r.autoAssetId, std::nullopt);
    EXPECT_NE(r.draftAssetId, 3); // mentioned: the default never applies

    // Transfers take no default account.
    r = resolveQuickParsedBill(qeSpoken("还款", 100, 2), [&] {
        QuickResolveInputs t = qeBook();
        t.defaultAccountId = 3;
        t.transcript = qeText("还款100");
        return t;
    }());
    EXPECT_EQ(r.draftAssetId, std::nullopt);
}

TEST(QuickEntryAccounts, CategoriesFollowTheTypeAndTransfersHaveNone)
{
    QuickResolveInputs in = qeBook();
    in.transcript = qeText("还信用卡 2000");
    // A rule naming a category and type transfer: no category.
    in.rules = {qeRule(1, "还信用卡", 1, 10, true, 2, 2)};
    // The bill arrives as type 0 and the rule turns it into type 2. The category is judged by the
    // resulting type, so the rule's category 10 is dropped while its accounts 1 and 2 become payer
    // and receiver.
    QuickResolvedBill r = resolveQuickParsedBill(qeSpoken("还信用卡", 200000), in);
    EXPECT_EQ(r.type, 2);
    EXPECT_EQ(r.categoryId, std::nullopt);
    EXPECT_EQ(r.autoAssetId, 1);
    EXPECT_EQ(r.autoToAssetId, 2);

    // A hidden category is never the rule's; an income takes income ones.
    in.rules = {qeRule(1, "奖金", std::nullopt, 12)};
    in.transcript = qeText("奖金 100");
    // Category 12 is unfit twice over: it is hidden, and it has type 0 while the bill is an
    // income. The hint "工资" then decides, and gives category 20 of type 1.
    QuickParsedBill income = qeSpoken("奖金", 10000, 1);
    income.categoryHint = qeText("工资");
    r = resolveQuickParsedBill(income, in);
    EXPECT_EQ(r.categoryId, 20);

    // A sub-category named by a colloquial hint is taken as it is.
    in.rules = {};
    in.transcript = qeText("午饭 35");
    QuickParsedBill lunch = qeSpoken("午饭", 3500);
    lunch.categoryHint = qeText("午饭");
    r = resolveQuickParsedBill(lunch, in);
    EXPECT_EQ(r.categoryId, 11);
}

TEST(QuickEntryAccounts, TextsRemarkKeywordAndCurrency)
{
    QuickResolveInputs in = qeBook();
    in.transcript = qeText("星巴克 30 美元");
    in.rules = {qeRule(1, "星巴克", std::nullopt, 10, true, std::nullopt, std::nullopt, qeText("  咖啡 "))};
    // Keyword and rule remark are both trimmed. The test sets no currency on the bill, so USD
    // comes from "美元" in the transcript.
    QuickResolvedBill r = resolveQuickParsedBill(qeSpoken(" 星巴克 ", 3000), in);
    EXPECT_EQ(r.keyword, qeText("星巴克"));
    EXPECT_EQ(r.remark, qeText("咖啡"));
    EXPECT_EQ(r.currency, qeText("USD"));

    // The raw transcript wins over the rule, cut to 120 code points (a
    // surrogate pair counts once).
    in.keepRawTranscriptRemark = true;
    // This is 121 code points but 122 UTF-16 units. Keeping 120 code points retains the 119
    // letters and the whole emoji and drops "b"; a cut at 120 units would leave half a surrogate
    // pair.
    in.transcript = QString(119, QLatin1Char('a')) + QString::fromUcs4(U"😀b");
    r = resolveQuickParsedBill(qeSpoken("", 3000), in);
    EXPECT_EQ(r.remark, QString(119, QLatin1Char('a')) + QString::fromUcs4(U"😀"));
    EXPECT_EQ(r.keyword, r.remark); // a blank keyword takes the remark
}
