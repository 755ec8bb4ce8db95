// The rules tab, the rule editor, the custom pattern editor, its sandbox and
// the recognised-bill panel as pure rules, in tables: completeness, badges
// and detail lines; the editor's draftOf over live lists; the pattern form's
// draft rule, list saves and payloads; the sandbox's key and result box over
// the three starter templates at a fixed clock; the corrected candidate.
#include "features/capture/custom_regex_rule_form.h"
#include "features/capture/rule_editor_form.h"
#include "features/quick_entry/edited_candidate.h"

#include "support/local_time.h"

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::capture;
using auto_bill::AutoMapInfo;
using auto_bill::AutoMapRule;
using auto_bill::CustomRegexExtractRule;

namespace {

// The defaults give a visible expense category of book 1, so a call spells out only where it
// departs from that; type 1 is income. Each category gets the same parent id, so nesting plays no
// part in the cases.
db::RecordCategory ruleCategory(qint64 id, const char* name, qint64 type = 0, qint64 book = 1, bool hidden = false)
{
    db::RecordCategory c;
    c.id = id;
    c.name = QString::fromUtf8(name);
    c.type = type;
    c.parentCatId = -1;
    c.isHide = hidden;
    c.accountBookId = book;
    return c;
}

// Type and status are raw codes: in the lists below type 4 is the loan, status 1 the hidden
// account and status 2 the settled one. The zero defaults give an ordinary account that the editor
// offers.
db::Asset ruleAccount(qint64 id, const char* name, qint64 type = 0, qint64 status = 0)
{
    db::Asset a;
    a.id = id;
    a.name = QString::fromUtf8(name);
    a.type = type;
    a.status = status;
    return a;
}

db::AccountBook ruleBook(qint64 id, const char* name)
{
    db::AccountBook b;
    b.id = id;
    b.name = QString::fromUtf8(name);
    return b;
}

// Takes the type first and reorders for the constructor, which wants asset, category, book, type
// and target account. mapInfo(2, std::nullopt, 20, 25) is thus a transfer from 20 to 25. These
// arguments are optional integers that convert to one another, so a swapped pair would still
// compile and only show up as a wrong expectation.
AutoMapInfo mapInfo(std::optional<int> type, std::optional<qint64> category, std::optional<qint64> asset,
                    std::optional<qint64> toAsset = std::nullopt, bool allow = true,
                    std::optional<qint64> book = std::nullopt, std::optional<QString> remark = std::nullopt)
{
    return AutoMapInfo(asset, category, book, type, toAsset, remark, allow);
}

AutoMapRule ruleOf(qint64 id, const char* keyword, AutoMapInfo info)
{
    return AutoMapRule{id, QString::fromUtf8(keyword), std::move(info)};
}

// Book 1 (current) and 2 旅行; expense 餐饮 (10), hidden 11, income 工资
// (12), 13 of book 2; accounts 招商银行 (20), a loan (21), hidden (22),
// settled (23), bound to book 2 only (24), 现金 (25).
RuleEditorLists editorLists()
{
    RuleEditorLists l;
    l.currentBookId = 1;
    l.books = std::vector<db::AccountBook>{ruleBook(1, "日常"), ruleBook(2, "旅行")};
    // The list stands for the current book's categories. Category 13 has no row here; it gets one
    // in the test that moves to book 2 and replaces this list.
    l.categories = std::vector<db::RecordCategory>{ruleCategory(10, "餐饮"), ruleCategory(11, "隐藏", 0, 1, true),
                                                   ruleCategory(12, "工资", 1)};
    // Accounts 21 to 24 each have a single reason to be turned down in book 1 (type, status or
    // binding), so a case that loses its account points at one filter. 20 and 25 pass them all.
    std::vector<db::Asset> accounts{ruleAccount(20, "招商银行"),     ruleAccount(21, "房贷", 4),
                                    ruleAccount(22, "隐藏卡", 0, 1), ruleAccount(23, "结清卡", 0, 2),
                                    ruleAccount(24, "旅行卡"),       ruleAccount(25, "现金")};
    l.accounts = accounts;
    // One binding is enough to take account 24 out of book 1. The other accounts have no binding,
    // and the cases below show that 20 and 25 are still offered there, so no binding means no
    // restriction.
    db::AssetBook binding;
    binding.assetId = 24;
    binding.bookId = 2;
    l.assetBooks = {binding};
    return l;
}

// Throws std::bad_variant_access, and so fails the test, when draftOf answered with a refusal
// text. The reference points into the argument: a temporary result may be read within the same
// expression but not kept beyond it.
const AutoMapInfo& infoOf(const std::variant<RuleSaveCall, QString>& r) { return std::get<RuleSaveCall>(r).info; }

} // namespace

// Completeness depends on the targets and the type; the allow switch changes the badge but never
// the completeness. The highlight needs both, a complete rule and the switch on.
TEST(RulesTab, CompletenessAndBadgeFollowTheTypeAndTheSwitch)
{
    struct Case {
        const char* name;
        AutoMapInfo info;
        bool complete;
        const char* badge;
        bool highlighted;
    };
    // A transfer needs two different accounts: 20 to 25 is complete, 20 to 20 is not, and category
    // 10 does not make up for a missing account. A rule with no type is judged like an expense.
    // The last row fixes the precedence: with the switch off the badge reads 仅预填 even though the
    // targets are missing too.
    const Case cases[] = {
        {"expense with category and account", mapInfo(0, 10, 20), true, "自动入账", true},
        {"no type with both", mapInfo(std::nullopt, 10, 20), true, "自动入账", true},
        {"expense without account", mapInfo(0, 10, std::nullopt), false, "待补全目标", false},
        {"transfer with two accounts", mapInfo(2, std::nullopt, 20, 25), true, "自动入账", true},
        {"transfer with one account twice", mapInfo(2, std::nullopt, 20, 20), false, "待补全目标", false},
        {"transfer with a category but one account", mapInfo(2, 10, 20), false, "待补全目标", false},
        {"complete but not allowed", mapInfo(0, 10, 20, std::nullopt, false), true, "仅预填", false},
        {"incomplete and not allowed", mapInfo(2, std::nullopt, std::nullopt, std::nullopt, false), false, "仅预填",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isRuleComplete(c.info), c.complete);
        EXPECT_EQ(ruleBadge(c.info), (RuleBadge{QString::fromUtf8(c.badge), c.highlighted}));
    }
}

// The line is joined from the parts that have something to say. A missing part leaves no empty
// label behind, and a transfer swaps the account label for 转出 and 转入.
TEST(RulesTab, DetailLineNamesBookTypeTargetsAndRemark)
{
    RuleNames names;
    names.currentBookId = 1;
    names.books = {{1, QStringLiteral("日常")}, {2, QStringLiteral("旅行")}};
    names.categories = {{10, QStringLiteral("餐饮")}};
    names.accounts = {{20, QStringLiteral("招商银行")}, {25, QStringLiteral("现金")}};
    struct Case {
        AutoMapInfo info;
        const char* line;
    };
    // The book appears when it is known and not the current one: book 2 is named, book 1 is left
    // out, and so is book 3, which has no name. An unknown category or account is shown by number
    // instead, as #7 and #99. Type 9 has its own label, the unknown type 42 reads as an expense,
    // and the transfer with category 10 does not mention it.
    const Case cases[] = {
        {mapInfo(0, 10, 20, std::nullopt, true, 2, QStringLiteral("咖啡")),
         "账本：旅行 · 类型：支出 · 分类：餐饮 · 账户：招商银行 · 备注：咖啡"},
        {mapInfo(0, 10, 20, std::nullopt, true, 1), "类型：支出 · 分类：餐饮 · 账户：招商银行"},
        {mapInfo(0, 7, std::nullopt, std::nullopt, true, 3), "类型：支出 · 分类：#7"},
        {mapInfo(2, 10, 20, 25), "类型：转账 · 转出：招商银行 · 转入：现金"},
        {mapInfo(2, std::nullopt, std::nullopt, 99), "类型：转账 · 转入：#99"},
        {mapInfo(9, std::nullopt, 20), "类型：预收 · 账户：招商银行"},
        {mapInfo(42, std::nullopt, std::nullopt), "类型：支出"},
        {mapInfo(std::nullopt, std::nullopt, std::nullopt, std::nullopt, true, std::nullopt, QStringLiteral("只备注")),
         "备注：只备注"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ruleDetailLine(c.info, names), QString::fromUtf8(c.line));
}

// draftOf must not save an id that the user can no longer see in the pickers. It drops such a
// target and still returns a save call; a stale target is no refusal.
TEST(RuleEditor, DraftOfKeepsOnlyTargetsTheListsStillOffer)
{
    const RuleEditorLists lists = editorLists();
    struct Case {
        const char* name;
        std::optional<AutoMapRule> rule;
        // Changes the form after it was filled from the rule, as a user would. Left empty in rows
        // where the stored rule alone makes the case.
        std::function<void(RuleEditorForm&)> edit;
        std::optional<int> type;
        std::optional<qint64> category, asset, toAsset, book;
    };
    // Targets are checked one by one, so a bad one does not take the good one with it: category 11
    // with account 20 saves as no category and account 20, and category 10 with loan 21 saves as
    // category 10 and no account. The book comes out as 1 throughout, also for rules that name
    // none and for the rule whose book 9 is not in the list.
    const Case cases[] = {
        {"a keyword only", std::nullopt, [](RuleEditorForm& f) { f.keywordText = QStringLiteral("星巴克"); }, 0,
         std::nullopt, std::nullopt, std::nullopt, 1},
        {"a type-9 rule saves as expense", ruleOf(3, "预收款", mapInfo(9, 10, 20)), {}, 0, 10, 20, std::nullopt, 1},
        {"a hidden category is dropped", ruleOf(3, "k", mapInfo(0, 11, 20)), {}, 0, std::nullopt, 20, std::nullopt, 1},
        {"an income category on an expense rule",
         ruleOf(3, "k", mapInfo(0, 12, 20)),
         {},
         0,
         std::nullopt,
         20,
         std::nullopt,
         1},
        {"another book's category", ruleOf(3, "k", mapInfo(0, 13, 20)), {}, 0, std::nullopt, 20, std::nullopt, 1},
        {"a loan account", ruleOf(3, "k", mapInfo(0, 10, 21)), {}, 0, 10, std::nullopt, std::nullopt, 1},
        {"a hidden account", ruleOf(3, "k", mapInfo(0, 10, 22)), {}, 0, 10, std::nullopt, std::nullopt, 1},
        {"a settled account", ruleOf(3, "k", mapInfo(0, 10, 23)), {}, 0, 10, std::nullopt, std::nullopt, 1},
        {"an account of other books only",
         ruleOf(3, "k", mapInfo(0, 10, 24)),
         {},
         0,
         10,
         std::nullopt,
         std::nullopt,
         1},
        {"a transfer drops the category", ruleOf(3, "k", mapInfo(0, 10, 20)),
         [](RuleEditorForm& f) {
             // The form still holds category 10 from the expense rule when the type becomes 2. The
             // draft leaves it out because of the type, keeps 20 as the source and takes 25 as the
             // target.
             f.recordType = 2;
             f.toAssetId = 25;
         },
         2, std::nullopt, 20, 25, 1},
        {"a transfer without accounts", std::nullopt, [](RuleEditorForm& f) { f.recordType = 2; }, 2, std::nullopt,
         std::nullopt, std::nullopt, 1},
        {"income keeps the income category", std::nullopt,
         [](RuleEditorForm& f) {
             // Category 12 is the one dropped from the expense rule above. Here it stays, so the
             // check compares the category's type with the type now chosen in the form.
             f.recordType = 1;
             f.categoryId = 12;
         },
         1, 12, std::nullopt, std::nullopt, 1},
        {"an unknown book falls back to the current one",
         ruleOf(3, "k", mapInfo(0, 10, 20, std::nullopt, true, 9)),
         {},
         0,
         10,
         20,
         std::nullopt,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RuleEditorForm form = RuleEditorForm::of(c.rule);
        // Calling an empty std::function throws std::bad_function_call, and the rows written with
        // {} hold one.
        if (c.edit)
            c.edit(form);
        const auto result = draftOf(form, c.rule, lists);
        ASSERT_TRUE(std::holds_alternative<RuleSaveCall>(result));
        const AutoMapInfo& info = infoOf(result);
        // These compare optionals, so a dropped target has to be truly absent; a 0 or -1 in its
        // place would fail.
        EXPECT_EQ(info.recordType(), c.type);
        EXPECT_EQ(info.mapCategoryId(), c.category);
        EXPECT_EQ(info.mapAssetId(), c.asset);
        EXPECT_EQ(info.toAssetId(), c.toAsset);
        EXPECT_EQ(info.bookId(), c.book);
        // A transfer without accounts may be saved. The badge, not a refusal, tells the user that
        // it is unfinished.
        if (c.type == 2 && !c.asset)
            EXPECT_EQ(ruleBadge(info).text, QStringLiteral("待补全目标"));
    }
}

TEST(RuleEditor, NewFormOpensAsAnAllowedExpenseAndTheRuleOfABookStaysInIt)
{
    const RuleEditorForm fresh = RuleEditorForm::of(std::nullopt);
    EXPECT_EQ(fresh.recordType, 0);
    EXPECT_TRUE(fresh.allowAutoConfirm);
    EXPECT_FALSE(fresh.categoryId || fresh.assetId || fresh.toAssetId);

    // A rule of book 2 keeps book 2 and the account bound to it; the
    // categories are book 2's live ones.
    RuleEditorLists lists = editorLists();
    // A rule of book 2 is checked against that book's categories, so the list is swapped for one
    // that holds 13. Account 24 needs no change: its binding to book 2, which ruled it out for
    // book 1 in the table above, is what lets it stay here.
    lists.categories = std::vector<db::RecordCategory>{ruleCategory(13, "景点", 0, 2)};
    const AutoMapRule travel = ruleOf(4, "景区", mapInfo(0, 13, 24, std::nullopt, false, 2));
    const auto result = draftOf(RuleEditorForm::of(travel), travel, lists);
    EXPECT_EQ(infoOf(result).bookId(), 2);
    EXPECT_EQ(infoOf(result).mapCategoryId(), 13);
    EXPECT_EQ(infoOf(result).mapAssetId(), 24);
    // The switch was off in the stored rule and must not return to the new form's default of on.
    EXPECT_FALSE(infoOf(result).allowAutoConfirm());

    // While the live lists load, the opener's lists stand in for the
    // current book only.
    RuleEditorLists loading;
    // Books, categories and accounts stay unset, which means still loading and differs from a list
    // that arrived empty. Only then are the opener's lists consulted.
    loading.currentBookId = 1;
    loading.openerCategories = {ruleCategory(10, "餐饮")};
    loading.openerAccounts = {ruleAccount(20, "招商银行")};
    const AutoMapRule own = ruleOf(5, "k", mapInfo(0, 10, 20));
    EXPECT_EQ(infoOf(draftOf(RuleEditorForm::of(own), own, loading)).mapAssetId(), 20);
    // Same ids as the rule before, but in book 2. The opener's lists describe book 1, so neither
    // 10 nor 20 can be confirmed and both are dropped. The book itself is kept: with no book list
    // loaded there is nothing to call it unknown, unlike book 9 above.
    const AutoMapRule other = ruleOf(6, "k", mapInfo(0, 10, 20, std::nullopt, true, 2));
    const auto otherResult = draftOf(RuleEditorForm::of(other), other, loading);
    EXPECT_EQ(infoOf(otherResult).bookId(), 2);
    EXPECT_EQ(infoOf(otherResult).mapCategoryId(), std::nullopt);
    EXPECT_EQ(infoOf(otherResult).mapAssetId(), std::nullopt);
}

TEST(RuleEditor, DraftOfRefusesOneAccountTwiceAndCarriesRawKeysAndTheKeywordAsTyped)
{
    const RuleEditorLists lists = editorLists();
    // Account 20 is valid in both places, so the refusal comes from the two being equal and not
    // from the list filter. The variant then carries the message instead of a save call.
    RuleEditorForm same = RuleEditorForm::of(std::nullopt);
    same.recordType = 2;
    same.assetId = 20;
    same.toAssetId = 20;
    EXPECT_EQ(std::get<QString>(draftOf(same, std::nullopt, lists)), QStringLiteral("转出账户与转入账户不能相同"));

    // The rule is parsed from JSON so that it carries a key that AutoMapInfo has no field for.
    // That key has to survive the way through form and draft, or saving would erase what others
    // stored in the rule.
    AutoMapRule stored = ruleOf(
        8, "Taxi",
        AutoMapInfo::parse(QStringLiteral(R"({"mapCategoryId":10,"mapAssetId":20,"keepMe":{"a":1},"recordType":0})")));
    RuleEditorForm form = RuleEditorForm::of(stored);
    // The keyword leaves the draft with its spaces; trimming happens later, when the service
    // stores it. The remark is treated differently: one of blanks only becomes no remark at all.
    form.keywordText = QStringLiteral(" Taxi ");
    form.remarkText = QStringLiteral("  ");
    const RuleSaveCall call = std::get<RuleSaveCall>(draftOf(form, stored, lists));
    EXPECT_EQ(call.keyword, QStringLiteral(" Taxi "));
    EXPECT_EQ(call.ruleId, 8);
    EXPECT_EQ(call.info.remark(), std::nullopt);
    // Parsed back before the comparison, so the check on keepMe does not depend on where the
    // encoder places the key or how it spaces the text.
    const nlohmann::ordered_json encoded = nlohmann::ordered_json::parse(call.info.encode().toStdString());
    EXPECT_EQ(encoded.at("keepMe"), nlohmann::ordered_json::parse(R"({"a":1})"));
    // The payload has fixed positions: command name, rule id, keyword as typed, and the encoded
    // info as a string rather than a nested object.
    EXPECT_EQ(call.payload,
              nlohmann::ordered_json::array({"save-rule", 8, " Taxi ", call.info.encode().toStdString()}));
    const RuleSaveCall fresh = std::get<RuleSaveCall>(draftOf(RuleEditorForm::of(std::nullopt), std::nullopt, lists));
    // A new rule has no id yet. Its place holds null instead of being left out, so keyword and
    // info keep their positions.
    EXPECT_TRUE(fresh.payload.at(1).is_null());
}

TEST(CustomRegexForm, DraftRuleNormalisesGroupsCurrencyAndMakesNewIds)
{
    struct GroupCase {
        const char* text;
        std::optional<int> group;
    };
    // Group numbers run from 1 to 99 after trimming. Outside that range (0, 100, -3) and for text
    // that is no number the result is the same as for a blank field: no group, and no error.
    for (const GroupCase& c : {GroupCase{"0", std::nullopt}, GroupCase{"100", std::nullopt},
                               GroupCase{"a", std::nullopt}, GroupCase{"", std::nullopt}, GroupCase{" 7 ", 7},
                               GroupCase{"99", 99}, GroupCase{"1", 1}, GroupCase{"-3", std::nullopt}})
        EXPECT_EQ(groupNumberOf(QString::fromUtf8(c.text)), c.group) << c.text;

    struct CurrencyCase {
        const char* typed;
        const char* drafted; // before validation
        const char* stored; // after validateCustomRegexExtractRule
    };
    // Two steps share the work. The draft trims and upper-cases, so " usd " becomes USD, and fills
    // a blank with CNY; it leaves US alone. Validation then replaces US with CNY, so the draft can
    // still show what was typed.
    for (const CurrencyCase& c :
         {CurrencyCase{" usd ", "USD", "USD"}, CurrencyCase{"", "CNY", "CNY"}, CurrencyCase{"US", "US", "CNY"}}) {
        CustomRegexRuleForm form;
        form.name = QStringLiteral(" 规则 ");
        form.pattern = QStringLiteral(R"((?<amount>\d+\.\d{2})元)");
        form.currency = QString::fromUtf8(c.typed);
        // With no edited id the draft makes one from the last two arguments, in the order regex_,
        // time, counter. The counter keeps two ids apart when the time is the same.
        const CustomRegexExtractRule draft = draftRuleOf(form, std::nullopt, 3, 1765328400000000);
        EXPECT_EQ(draft.defaultCurrency, QString::fromUtf8(c.drafted));
        EXPECT_EQ(auto_bill::validateCustomRegexExtractRule(draft).defaultCurrency, QString::fromUtf8(c.stored));
        EXPECT_EQ(draft.id, QStringLiteral("regex_1765328400000000_3"));
        EXPECT_EQ(draft.name, QStringLiteral("规则"));
    }
    CustomRegexRuleForm edited;
    edited.timeGroup = QStringLiteral("7");
    // An existing id wins over counter and time, here 9 and 1. The save can then find the old
    // entry and replace it instead of adding a second one.
    EXPECT_EQ(draftRuleOf(edited, QStringLiteral("regex_old"), 9, 1).id, QStringLiteral("regex_old"));
    EXPECT_EQ(draftRuleOf(edited, QStringLiteral("regex_old"), 9, 1).timeGroup, 7);
}

TEST(CustomRegexForm, TemplatesFillTheFormAndApplyingOneKeepsGroupsAndCurrency)
{
    const auto templates = customRegexStarterTemplates();
    ASSERT_EQ(templates.size(), 3u);
    EXPECT_EQ(templates[0].label, QStringLiteral("地方银行消费短信"));
    EXPECT_EQ(templates[1].label, QStringLiteral("园区餐卡扣款"));
    EXPECT_EQ(templates[2].label, QStringLiteral("跨行转账短信"));

    const CustomRegexRuleForm transfer = CustomRegexRuleForm::fromTemplate(templates[2]);
    EXPECT_EQ(transfer.recordType, QStringLiteral("transfer"));
    EXPECT_EQ(customRegexTypeLabel(transfer.recordType), QStringLiteral("转账"));
    EXPECT_EQ(transfer.sampleText, QStringLiteral("【城商银行】您尾号6612向招行储蓄卡3309转出2000.00元，交易成功。"));
    EXPECT_FALSE(transfer.editedId);

    // Takes a template through draft, validation and back into a form, which is how the form comes
    // to have an edited id. The counter and time are 0 because the given id makes them irrelevant.
    CustomRegexRuleForm form = CustomRegexRuleForm::of(
        auto_bill::validateCustomRegexExtractRule(draftRuleOf(transfer, QStringLiteral("regex_keep"), 0, 0)));
    // Each of these differs from what the template brings or from the form's start, so the checks
    // below can tell a kept value from a reset one. The simulated source is the one that must not
    // survive.
    form.enabled = false;
    form.currency = QStringLiteral("HKD");
    form.amountGroup = QStringLiteral("2");
    form.sampleSource = QStringLiteral("短信");
    form.applyTemplate(templates[0]);
    EXPECT_EQ(form.editedId, QStringLiteral("regex_keep"));
    EXPECT_FALSE(form.enabled);
    EXPECT_EQ(form.currency, QStringLiteral("HKD"));
    EXPECT_EQ(form.amountGroup, QStringLiteral("2"));
    EXPECT_TRUE(form.hasGroups());
    EXPECT_EQ(form.name, QStringLiteral("地方银行消费短信"));
    EXPECT_EQ(form.recordType, QStringLiteral("expense"));
    EXPECT_EQ(form.sampleSource, QString());
    // The sample is replaced along with the pattern; the old sample belonged to the transfer text
    // and would no longer fit.
    EXPECT_EQ(form.sampleText, templates[0].sample);

    // A type outside the known ones gets the label of auto, so a stored rule with an odd type
    // still has a readable label.
    for (const auto& [type, label] : {std::pair{"expense", "支出"}, std::pair{"income", "收入"},
                                      std::pair{"auto", "自动判定"}, std::pair{"weird", "自动判定"}})
        EXPECT_EQ(customRegexTypeLabel(QString::fromUtf8(type)), QString::fromUtf8(label));
}

TEST(CustomRegexForm, ListSavesReplaceInPlaceAppendAndStopAtFifty)
{
    QList<CustomRegexExtractRule> fifty;
    for (int i = 0; i < 50; ++i) {
        CustomRegexExtractRule r;
        r.id = QStringLiteral("r%1").arg(i);
        r.name = QStringLiteral("规则%1").arg(i);
        r.pattern = QStringLiteral(R"((?<amount>\d+)元)");
        fifty << r;
    }
    // A copy of rule 0 that differs by id alone counts as new and is refused at 50. The edited
    // rule 7 below goes into the same full list without trouble, because replacing does not change
    // its length.
    CustomRegexExtractRule fresh = fifty[0];
    fresh.id = QStringLiteral("new");
    EXPECT_EQ(std::get<QString>(listWithSavedRule(fifty, fresh)), QStringLiteral("自定义正则提取规则最多可添加 50 条"));
    CustomRegexExtractRule edited = fifty[7];
    edited.name = QStringLiteral("改名");
    const auto replaced = std::get<QList<CustomRegexExtractRule>>(listWithSavedRule(fifty, edited));
    ASSERT_EQ(replaced.size(), 50);
    EXPECT_EQ(replaced[7].name, QStringLiteral("改名"));

    // A rule deleted elsewhere while edited comes back at the end, with its id.
    const QList<CustomRegexExtractRule> others{fifty[1], fifty[2]};
    const auto appended = std::get<QList<CustomRegexExtractRule>>(listWithSavedRule(others, fifty[0]));
    ASSERT_EQ(appended.size(), 3);
    EXPECT_EQ(appended[2].id, QStringLiteral("r0"));

    // The id r0 stands in the list twice on purpose: deletion removes each entry with that id, not
    // just the first, and leaves r1.
    QList<CustomRegexExtractRule> twice{fifty[0], fifty[1], fifty[0]};
    EXPECT_EQ(listWithoutRule(twice, QStringLiteral("r0")), (QList<CustomRegexExtractRule>{fifty[1]}));
    const auto toggled = listWithToggledRule(twice, QStringLiteral("r1"), false);
    EXPECT_FALSE(toggled[1].enabled);
    EXPECT_TRUE(toggled[0].enabled);
    // A save sends the whole list, not the one rule that changed. The number passed in sits
    // second, so two saves of an equal list still have different payloads when their numbers
    // differ.
    EXPECT_EQ(
        customRegexSavePayload(4, {fifty[1]}),
        nlohmann::ordered_json::array({"save-custom-regex", 4, nlohmann::ordered_json::array({fifty[1].toJson()})}));
}

TEST(RegexSandbox, TheStarterTemplatesGiveTheResultBoxLines)
{
    // Has to come before the clock value: a QDateTime built without a zone is local time, so 09:00
    // would be another instant elsewhere and the 时间 lines would not match.
    ScopedTimeZone zone("Asia/Shanghai");
    const qint64 now = QDateTime(QDate(2025, 12, 10), QTime(9, 0)).toMSecsSinceEpoch();
    const auto templates = customRegexStarterTemplates();
    using auto_bill::AutoBillCaptureStrictness;
    struct Case {
        const char* name;
        int templateIndex;
        AutoBillCaptureStrictness strictness;
        QString filter; // replaces the template's when not null
        QString source;
        QStringList excluded;
        bool matched;
        QStringList lines;
    };
    // A null string, which the filter column tells apart from an empty one: null leaves the
    // template's own filter in place.
    const QString none;
    const QString canteen = QStringLiteral("com.company.canteen");
    const QStringList noKeywords;
    // Template 1 prints 2025-12-04 12:30, a time that differs from the clock and so comes from the
    // sample; templates 2 and 3 print the clock's 2025-12-10 09:00. The same filter has two
    // outcomes: a simulated source that misses it ends the run with one line, while no source at
    // all still matches and adds a fifth line as a hint. An excluded keyword stops the run even
    // though the pattern would match.
    const Case cases[] = {
        {"template 1 strict",
         0,
         AutoBillCaptureStrictness::strict,
         none,
         none,
         noKeywords,
         true,
         {QStringLiteral("试跑匹配成功"), QStringLiteral("类型：支出 · 金额：¥26.50 · 优惠：无"),
          QStringLiteral("商户：老乡鸡快餐店 · 账户：8821"), QStringLiteral("时间：2025-12-04 12:30")}},
        {"template 2 relaxed",
         1,
         AutoBillCaptureStrictness::relaxed,
         none,
         none,
         noKeywords,
         true,
         {QStringLiteral("试跑匹配成功"), QStringLiteral("类型：支出 · 金额：¥20.00 · 优惠：¥5.00"),
          QStringLiteral("商户：二楼川湘小炒 · 账户：待匹配账户"), QStringLiteral("时间：2025-12-10 09:00")}},
        {"template 3 relaxed",
         2,
         AutoBillCaptureStrictness::relaxed,
         none,
         none,
         noKeywords,
         true,
         {QStringLiteral("试跑匹配成功"), QStringLiteral("类型：转账 · 金额：¥2000.00 · 优惠：无"),
          QStringLiteral("商户：未提取 · 账户：6612 → 招行储蓄卡3309"), QStringLiteral("时间：2025-12-10 09:00")}},
        {"a filter the simulated source misses",
         1,
         AutoBillCaptureStrictness::relaxed,
         canteen,
         QStringLiteral("com.tencent.mm"),
         noKeywords,
         false,
         {QStringLiteral("来源应用未匹配过滤条件「com.company.canteen」")}},
        {"a filter without a simulated source",
         1,
         AutoBillCaptureStrictness::relaxed,
         canteen,
         none,
         noKeywords,
         true,
         {QStringLiteral("试跑匹配成功"), QStringLiteral("类型：支出 · 金额：¥20.00 · 优惠：¥5.00"),
          QStringLiteral("商户：二楼川湘小炒 · 账户：待匹配账户"), QStringLiteral("时间：2025-12-10 09:00"),
          QStringLiteral("提示：当前样本或模拟来源未命中来源过滤条件，后台仅在来源匹配时采集")}},
        {"an excluded keyword",
         0,
         AutoBillCaptureStrictness::strict,
         none,
         none,
         {QStringLiteral("老乡鸡")},
         false,
         {QStringLiteral("文本包含已配置的屏蔽词，后台将自动忽略")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CustomRegexRuleForm form = CustomRegexRuleForm::fromTemplate(templates[c.templateIndex]);
        if (!c.filter.isNull())
            form.sourceFilter = c.filter;
        const CustomRegexExtractRule draft = draftRuleOf(form, std::nullopt, 0, 0);
        // An empty source is passed as no value, not as an empty string. That is what leads to the
        // hint instead of the refusal in the row without a simulated source.
        const auto result = auto_bill::testCustomRegexRule(
            draft, form.sampleText, c.excluded, c.source.isEmpty() ? std::nullopt : std::optional<QString>(c.source),
            c.strictness, now);
        const SandboxBox box = sandboxBoxOf(result);
        EXPECT_EQ(box.matched, c.matched);
        EXPECT_EQ(box.lines, c.lines);
        // A match has four lines, a refusal one, and the hint makes a fifth, so the line count
        // tells whether the warning flag is due.
        EXPECT_EQ(box.sourceWarning, c.lines.size() == 5);
    }

    // \d* also matches no characters at all. The rule is refused for that before the sample
    // counts, although "x 12" contains digits.
    CustomRegexRuleForm empty;
    empty.pattern = QStringLiteral(R"((?<amount>\d*))");
    const auto refused = auto_bill::testCustomRegexRule(draftRuleOf(empty, std::nullopt, 0, 0), QStringLiteral("x 12"),
                                                        {}, std::nullopt, AutoBillCaptureStrictness::relaxed, now);
    // value(0) yields an empty string on an empty list, so a missing line fails the comparison
    // instead of crashing the test.
    EXPECT_EQ(sandboxBoxOf(refused).lines.value(0),
              QStringLiteral("正则表达式不能匹配空文本（请避免单独使用 .* 或 \\d*）"));
    EXPECT_EQ(sandboxBoxOf({}).lines, QStringList{QStringLiteral("未匹配样本文本")});
}

TEST(RegexSandbox, TheCacheKeyIgnoresNameIdAndSwitchButNotSettingsOrSample)
{
    CustomRegexRuleForm form = CustomRegexRuleForm::fromTemplate(customRegexStarterTemplates()[1]);
    const SandboxSettings strict;
    const CustomRegexExtractRule base = draftRuleOf(form, std::nullopt, 0, 0);
    // The source is passed with blanks here and without them in the next comparison; equal keys
    // show that it is trimmed.
    const QString key = sandboxCacheKey(base, strict, QStringLiteral(" 短信 "), form.sampleText);
    // Id, name and switch differ at once. None of them can change what the pattern finds, so the
    // cached answer must still be used.
    CustomRegexExtractRule renamed = draftRuleOf(form, QStringLiteral("other"), 5, 9);
    renamed.name = QStringLiteral("新名字");
    renamed.enabled = false;
    EXPECT_EQ(sandboxCacheKey(renamed, strict, QStringLiteral("短信"), form.sampleText), key);

    SandboxSettings relaxed;
    relaxed.strictness = auto_bill::AutoBillCaptureStrictness::relaxed;
    SandboxSettings keywords;
    keywords.excludedKeywords = {QStringLiteral("a"), QStringLiteral("b")};
    SandboxSettings joined;
    joined.excludedKeywords = {QStringLiteral("a\x01"
                                              "b")};
    CustomRegexExtractRule grouped = base;
    grouped.timeGroup = 3;
    // Each key departs from the base in one input: strictness, keywords, a group number, the
    // sample, the source. One trailing blank in the sample is enough for a new key, while blanks
    // around the source are not, since a pattern can see the former.
    const QStringList others{
        sandboxCacheKey(base, relaxed, QStringLiteral("短信"), form.sampleText),
        sandboxCacheKey(base, keywords, QStringLiteral("短信"), form.sampleText),
        sandboxCacheKey(grouped, strict, QStringLiteral("短信"), form.sampleText),
        sandboxCacheKey(base, strict, QStringLiteral("短信"), form.sampleText + QStringLiteral(" ")),
        sandboxCacheKey(base, strict, QString(), form.sampleText)};
    for (const QString& other : others)
        EXPECT_NE(other, key);
    EXPECT_TRUE(key.contains(QStringLiteral("strict")));
}

TEST(EditCandidate, TheAmountRuleAndTheRemark)
{
    recognition::OcrBillCandidate candidate;
    candidate.index = 2;
    candidate.money = Money::minor(999);
    candidate.remark = QStringLiteral("午饭");
    candidate.categoryId = 10;
    struct Case {
        const char* amount;
        const char* remark;
        std::optional<qint64> minor;
        const char* message;
        const char* storedRemark;
    };
    // "¥1,234.5" loses its sign and comma and becomes 1234.50, or 123450 in minor units; "12.345"
    // is rounded up to 1235. Zero, blank and unreadable amounts have separate messages, the last
    // one quoting the input. Remarks are trimmed, and one of blanks ends up empty.
    const Case cases[] = {
        {"¥1,234.5", " 晚饭 ", 123450, "", "晚饭"},         {"12.345", "午饭", 1235, "", "午饭"},
        {"0", "", std::nullopt, "金额须大于 0", ""},        {"", "", std::nullopt, "金额不能为空", ""},
        {"abc", "", std::nullopt, "金额格式无效：abc", ""}, {"5", "   ", 500, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        const auto result =
            quick_entry::editedCandidate(candidate, QString::fromUtf8(c.amount), QString::fromUtf8(c.remark));
        if (!c.minor) {
            EXPECT_EQ(std::get<QString>(result), QString::fromUtf8(c.message));
            // A refusal holds no candidate, so the checks below would throw on std::get.
            continue;
        }
        const recognition::OcrBillCandidate& edited = std::get<recognition::OcrBillCandidate>(result);
        EXPECT_EQ(edited.money, Money::minor(*c.minor));
        EXPECT_EQ(edited.remark, QString::fromUtf8(c.storedRemark));
        // Index and category are not part of the edit and have to come through unchanged, or the
        // corrected bill could no longer be matched to its entry.
        EXPECT_EQ(edited.index, 2);
        EXPECT_EQ(edited.categoryId, 10);
    }
    EXPECT_EQ(quick_entry::candidateAmountLabel(candidate), QStringLiteral("金额（元）"));
    candidate.currency = QStringLiteral("USD");
    EXPECT_EQ(quick_entry::candidateAmountLabel(candidate), QStringLiteral("金额（USD）"));
    // The currency sits in two places that do not follow each other: the candidate's own field
    // stays USD, while the money built from "3" is in CNY. Code that needs the bill's currency has
    // to read the field.
    const auto usd =
        std::get<recognition::OcrBillCandidate>(quick_entry::editedCandidate(candidate, QStringLiteral("3"), {}));
    EXPECT_EQ(usd.currency, QStringLiteral("USD"));
    EXPECT_EQ(usd.money.currency(), QStringLiteral("CNY"));
}

} // namespace zm::test
