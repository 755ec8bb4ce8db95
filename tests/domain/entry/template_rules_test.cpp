/*
 * Covers the rules that turn a stored bill template into a prefilled entry form: type codes, the
 * tag and side columns, amount texts, remarks and the resolution of references.
 * resolveTemplatePrefill takes the accounts, whether the book exists, the categories, the template
 * snapshot and the known tag ids. An account or category that can no longer be used is dropped
 * with a warning, whereas a malformed side column throws. The prefill tests share the fixtures
 * below, so changing one id there can alter several expectations.
 */
#include "domain/entry/template_rules.h"
#include "support/failure_expect.h"

#include "core/failure.h"

#include <gtest/gtest.h>

using namespace zm;
using namespace zm::entry;
using zm::test::expectFailure;
using zm::test::failureOf;

TEST(TemplateRulesTest, TypesAndLabels)
{
    for (int t : {0, 1, 2, 3, 9, 16})
        EXPECT_TRUE(isSupportedTemplateType(t));
    for (int t : {4, 5, 12, 17, -1})
        EXPECT_FALSE(isSupportedTemplateType(t));
    EXPECT_EQ(templateCategoryTypeFor(16), 0);
    EXPECT_EQ(templateCategoryTypeFor(9), 1);
    // No value means a supported type that has no category, here the transfer; an unsupported type
    // throws instead.
    EXPECT_EQ(templateCategoryTypeFor(2), std::nullopt);
    expectFailure([] { templateCategoryTypeFor(5); }, FailureCode::validation, "不支持的模板账单类型 5");
    EXPECT_EQ(templateTypeLabel(0), QStringLiteral("支出"));
    EXPECT_EQ(templateTypeLabel(10), QStringLiteral("借贷利息"));
    // Labels reach further than the supported types: 17 has a name although it cannot be a
    // template. An unknown code falls back to its number.
    EXPECT_EQ(templateTypeLabel(17), QStringLiteral("定存收益"));
    EXPECT_EQ(templateTypeLabel(18), QStringLiteral("类型18"));
}

TEST(TemplateRulesTest, TagListCodecs)
{
    struct Case {
        const char* text;
        QStringList ids;
    };
    // The column is read either as a JSON array or as a comma-separated list. "[a,b]" is not valid
    // JSON, so it is split at the comma with its brackets kept. Ids are trimmed, and blanks, nulls
    // and repeats are skipped. Array entries that are not strings become text: 3 turns into "3",
    // and an object into its compact JSON.
    const Case cases[] = {
        {"a, b,,a , c", {"a", "b", "c"}},
        {R"(["a", 3, null, "a"])", {"a", "3"}},
        {"[a,b]", {"[a", "b]"}},
        {"{}", {"{}"}},
        {"  ", {}},
        {R"([" x ", {"k":1}])", {"x", R"({"k":1})"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseTemplateTagsCsv(QString::fromUtf8(c.text)), c.ids) << c.text;
    EXPECT_TRUE(parseTemplateTagsCsv(std::nullopt).isEmpty());

    // An entry that holds a comma is not escaped, so "b,c" reads back as two ids. When no id
    // remains the result is no value, not an empty string.
    EXPECT_EQ(encodeTemplateTagsCsv({" a ", "b,c", "a", ""}), QStringLiteral("a,b,c"));
    EXPECT_EQ(encodeTemplateTagsCsv({}), std::nullopt);
    EXPECT_EQ(encodeTemplateTagsCsv({" ", ","}), std::nullopt);
}

TEST(TemplateRulesTest, AmountTexts)
{
    struct Ok {
        const char* text;
        qint64 minor;
    };
    for (const Ok& c :
         {Ok{"", 0}, Ok{"12.", 1200}, Ok{".5", 50}, Ok{"1.230", 123}, Ok{" 88888888888.00 ", 8888888888800}}) {
        const Money m = parseTemplateMoneyText(QString::fromUtf8(c.text));
        EXPECT_EQ(m.units(), c.minor) << c.text;
        EXPECT_EQ(m.currency(), QStringLiteral("CNY"));
    }
    const FailureCode v = FailureCode::validation;
    // A sign or point without digits gets its own message, apart from that for malformed numbers.
    // Negative amounts are refused here, while parsePlainAmount lets -3 through.
    expectFailure([] { parseTemplateMoneyText("-"); }, v, "请输入有效金额");
    expectFailure([] { parseTemplateMoneyText("."); }, v, "请输入有效金额");
    expectFailure([] { parseTemplateMoneyText("-1"); }, v, "金额不能为负数");
    expectFailure([] { parseTemplateMoneyText("88888888888.01"); }, v, "金额不能超过 88888888888.00");
    expectFailure([] { parseTemplateMoneyText("1.234"); }, FailureCode::scaleMismatch,
                  "金额超出指定小数位，请显式指定舍入");
    expectFailure([] { parseTemplateMoneyText("1,000"); }, v, "请输入十进制金额");
}

TEST(TemplateRulesTest, SideColumn)
{
    // The column must hold a JSON object. Valid JSON of another kind, such as [1] or 3, counts as
    // corrupt just like plain text.
    for (const char* bad : {"[1]", "abc", "3"})
        expectFailure([&] { TemplateExtra::parse(QString::fromUtf8(bad)); }, FailureCode::corruptData,
                      "模板附加信息格式损坏");
    EXPECT_EQ(TemplateExtra::parse(QStringLiteral("  ")).encode(), std::nullopt);
    // A field of the wrong type or with an unusable value reads as absent and does not make the
    // whole column corrupt.
    EXPECT_EQ(TemplateExtra::parse(QStringLiteral(R"({"name":5})")).name(), std::nullopt);
    EXPECT_EQ(TemplateExtra::parse(QStringLiteral(R"({"name":"  "})")).name(), std::nullopt);
    EXPECT_EQ(TemplateExtra::parse(QStringLiteral(R"({"sc":" usd "})")).sourceCurrency(), QStringLiteral("USD"));
    EXPECT_EQ(TemplateExtra::parse(QStringLiteral(R"({"sc":"us"})")).sourceCurrency(), std::nullopt);
    EXPECT_TRUE(TemplateExtra::parse(QStringLiteral(R"({"unbound_asset":true})")).unboundAsset());
    EXPECT_TRUE(TemplateExtra::parse(QStringLiteral(R"({"unbound_asset":1})")).unboundAsset());
    // The flag accepts true or the number 1, but not the string "1".
    EXPECT_FALSE(TemplateExtra::parse(QStringLiteral(R"({"unbound_asset":"1"})")).unboundAsset());

    // The unknown key "x" must survive the round trip, or saving a template would lose data this
    // code does not understand. Setting a false fee flag writes 0 and does not remove the key.
    auto extra = TemplateExtra::parse(QStringLiteral(R"({"x":[1],"name":"old"})"));
    extra.setName(QStringLiteral("  午餐 "));
    extra.setSourceCurrency(QStringLiteral(" hkd"));
    extra.setFeeFromTarget(false);
    extra.setUnboundAsset(true);
    EXPECT_EQ(extra.encode(), QStringLiteral(R"({"x":[1],"name":"午餐","sc":"HKD","fee_from":0,"unbound_asset":1})"));
    expectFailure([&] { extra.setName(QString(51, u'n')); }, FailureCode::validation, "模板名称不能超过 50 字");
    expectFailure([&] { extra.setSourceCurrency(QStringLiteral("U5D")); }, FailureCode::validation, "币种代码无效");

    // Clearing the name, clearing the currency and unsetting the unbound flag remove their keys.
    // Once the object is empty, encode gives no value, so no "{}" is stored.
    auto onlyName = TemplateExtra::parse(QStringLiteral(R"({"name":"n"})"));
    onlyName.setName(QString());
    onlyName.setSourceCurrency(std::nullopt);
    onlyName.setUnboundAsset(false);
    EXPECT_EQ(onlyName.encode(), std::nullopt);
}

namespace {

// The values are id, type, book, parent (-1 for none) and hidden. 11 is a child of 10; 12 is
// hidden, 13 is an income category and 14 belongs to another book, so these three do not suit an
// expense in book 1.
QHash<qint64, TemplateCategoryRef> categories()
{
    return {{10, {10, 0, 1, -1, false}},
            {11, {11, 0, 1, 10, false}},
            {12, {12, 0, 1, -1, true}},
            {13, {13, 1, 1, -1, false}},
            {14, {14, 0, 2, -1, false}}};
}

// Account 2 is hidden but still usable. Account 3 fails through its third value and account 4
// through its second, and both give the same warning.
QHash<qint64, TemplateAssetRef> accounts()
{
    return {{1, {1, 1, 0}}, {2, {2, 1, 1}}, {3, {3, 1, 2}}, {4, {4, 4, 0}}, {5, {5, 6, 0}}};
}

// Some values are there to be dropped or cleaned: the fee and fee_from do not apply to an expense,
// "gone" is not among the known tags, and the remark has outer spaces.
TemplateSnapshot expenseTemplate(std::optional<qint64> category, qint64 asset)
{
    TemplateSnapshot s;
    s.type = 0;
    s.moneyMinor = 1234;
    s.feeMinor = 99;
    s.bookId = 1;
    s.recordCatId = category;
    s.assetId = asset;
    s.remark = QStringLiteral("  午饭 ");
    s.excludeBudget = true;
    s.tags = QStringLiteral("t1,gone,t2");
    s.exi = QStringLiteral(R"({"name":"工作餐","sc":"usd","fee_from":1})");
    return s;
}

} // namespace

TEST(TemplateRulesTest, PrefillOfAnIntactTemplate)
{
    const auto p = resolveTemplatePrefill(accounts(), true, categories(), expenseTemplate(11, 2), {"t1", "t2"});
    EXPECT_TRUE(p.warnings.isEmpty());
    EXPECT_EQ(p.name, QStringLiteral("工作餐"));
    EXPECT_EQ(p.categoryId, 11);
    // The child's parent becomes the top category; a category without a parent, as in the next
    // call, is its own top.
    EXPECT_EQ(p.topCategoryId, 10);
    EXPECT_EQ(p.assetId, 2); // hidden accounts stay
    EXPECT_EQ(p.fromAssetId, -1);
    EXPECT_EQ(p.remark, QStringLiteral("午饭"));
    // The stored fee of 99 is discarded for an expense, and a fee of zero shows as empty text, not
    // "0.00".
    EXPECT_EQ(p.feeMinor, 0);
    EXPECT_FALSE(p.feeFromTarget);
    EXPECT_TRUE(p.excludeBudget);
    // An unknown tag disappears without a warning, unlike a lost account or category.
    EXPECT_EQ(p.tagIds, (QStringList{"t1", "t2"}));
    EXPECT_EQ(p.sourceCurrency, QStringLiteral("USD"));
    EXPECT_EQ(p.amountText(), QStringLiteral("12.34"));
    EXPECT_EQ(p.feeText(), QString());

    const auto top = resolveTemplatePrefill(accounts(), true, categories(), expenseTemplate(10, -1), {});
    EXPECT_EQ(top.categoryId, 10);
    EXPECT_EQ(top.topCategoryId, 10);
    // A category id of -1 means none was chosen, so nothing is lost and no warning appears.
    const auto none = resolveTemplatePrefill(accounts(), true, categories(), expenseTemplate(-1, -1), {});
    EXPECT_FALSE(none.categoryId.has_value());
    EXPECT_TRUE(none.warnings.isEmpty());
}

TEST(TemplateRulesTest, PrefillDegradesWithWarnings)
{
    // Deleted book + hidden category + unbound flag: no unbound warning.
    auto s = expenseTemplate(12, -1);
    s.exi = QStringLiteral(R"({"unbound_asset":1})");
    auto p = resolveTemplatePrefill(accounts(), false, categories(), s, {});
    EXPECT_EQ(p.warnings, (QStringList{"模板关联的账本已不存在", "原分类已删除或不可用，请重新选择分类"}));

    // With the book present and a valid category, the same flag now produces the account warning.
    // The id is only -1, so the flag alone tells that an account was once set.
    s.recordCatId = 10;
    p = resolveTemplatePrefill(accounts(), true, categories(), s, {});
    EXPECT_EQ(p.warnings, QStringList{"原账户已删除，已回退为未选账户"});

    // Income category on an expense template, another book's category, a missing one.
    for (qint64 cat : {13, 14, 99}) {
        p = resolveTemplatePrefill(accounts(), true, categories(), expenseTemplate(cat, 1), {});
        EXPECT_EQ(p.warnings, QStringList{"原分类已删除或不可用，请重新选择分类"}) << cat;
        EXPECT_FALSE(p.categoryId.has_value());
    }
    struct AccountCase {
        qint64 id;
        QString warning;
    };
    // An id missing from the map is reported as deleted; one that is found but cannot be used gets
    // the other message. Either way the account falls back to -1.
    for (const auto& c : {AccountCase{3, "原账户已结清或不可用，已回退为未选账户"},
                          AccountCase{4, "原账户已结清或不可用，已回退为未选账户"},
                          AccountCase{77, "原账户已删除，已回退为未选账户"}}) {
        p = resolveTemplatePrefill(accounts(), true, categories(), expenseTemplate(10, c.id), {});
        EXPECT_EQ(p.assetId, -1);
        EXPECT_EQ(p.warnings, QStringList{c.warning});
    }
    // Corrupt side data stops the prefill with a failure and does not degrade to a warning.
    s.exi = QStringLiteral("[]");
    expectFailure([&] { resolveTemplatePrefill(accounts(), true, categories(), s, {}); }, FailureCode::corruptData,
                  "模板附加信息格式损坏");
}

TEST(TemplateRulesTest, TransferPrefill)
{
    TemplateSnapshot t;
    t.type = 2;
    t.moneyMinor = 10000;
    t.feeMinor = 5;
    t.bookId = 1;
    t.recordCatId = 10;
    t.assetId = 1;
    // Source and target are the same account on purpose: the source is kept and only the target is
    // reset.
    t.assetId2 = 1;
    t.excludeBudget = true;
    t.exi = QStringLiteral(R"({"fee_from":1,"sc":"USD"})");
    auto p = resolveTemplatePrefill(accounts(), true, categories(), t, {});
    EXPECT_EQ(p.fromAssetId, 1);
    EXPECT_EQ(p.toAssetId, -1);
    EXPECT_EQ(p.assetId, -1);
    EXPECT_EQ(p.warnings, QStringList{"转出与转入账户相同，请重新选择转入账户"});
    // A transfer ignores the stored category, budget flag and source currency without a warning,
    // but keeps the fee and who pays it.
    EXPECT_FALSE(p.categoryId.has_value());
    EXPECT_TRUE(p.feeFromTarget);
    EXPECT_EQ(p.feeText(), QStringLiteral("0.05"));
    EXPECT_FALSE(p.excludeBudget);
    EXPECT_FALSE(p.sourceCurrency.has_value());

    // The two sides are checked separately, so both can fail at once, with the source's warning
    // listed first.
    t.assetId = 3;
    t.assetId2 = 88;
    p = resolveTemplatePrefill(accounts(), true, categories(), t, {});
    EXPECT_EQ(p.warnings,
              (QStringList{"原转出账户已结清或不可用，已回退为未选账户", "原转入账户已删除，已回退为未选账户"}));
}

TEST(TemplateRulesTest, RemarkNormalisation)
{
    EXPECT_EQ(normalizeRemarkContent(QStringLiteral("  早餐 ")), QStringLiteral("早餐"));
    // The second argument permits an empty result; without it, blank text is refused. The limit of
    // 200 is inclusive.
    EXPECT_EQ(normalizeRemarkContent(QStringLiteral("   "), true), QString());
    EXPECT_EQ(normalizeRemarkContent(QString(200, u'r')).size(), 200);
    expectFailure([] { normalizeRemarkContent(QString(201, u'r')); }, FailureCode::validation,
                  "常用备注不能超过 200 字");
    expectFailure([] { normalizeRemarkContent(QStringLiteral(" ")); }, FailureCode::validation, "备注内容不能为空");
}
