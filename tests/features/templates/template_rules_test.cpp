// The template editor's form rules and the templates page's card texts as
// tables: the draft and command payload of a form, the parse refusals, the
// transfer's accounts and fee, one command id for an unchanged form; the
// category and account choices kept for hidden, settled and loan rows, the
// currencies and the amount's currency, the remark chips; the card's title,
// summary, detail and amount lines.
#include "features/framework/command_ids.h"
#include "features/templates/template_card_text.h"
#include "features/templates/template_form.h"
#include "support/failure_expect.h"

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::templates;
namespace {

// The base form that the cases below copy and alter. The spaces around the name are deliberate:
// the expected payloads hold "早餐" without them, so each accepted case also covers trimming.
TemplateForm breakfast()
{
    TemplateForm f;
    f.type = 0;
    f.amount = QStringLiteral("12.5");
    f.bookId = 1;
    f.name = QStringLiteral(" 早餐 ");
    f.categoryId = 3;
    f.assetId = 2;
    f.autoSave = true;
    return f;
}

TEST(TemplateFormRules, DraftAndPayloadOfAForm)
{
    // `payload` is never null, because the loop reads its first character to tell a refusal from a
    // draft. `message` is null in the accepted rows and is read only in the refusal branch.
    struct Case {
        const char* what;
        TemplateForm form;
        const char* payload; // empty: refused with `message`
        const char* message;
    };
    TemplateForm empty = breakfast();
    empty.amount.clear();
    TemplateForm dot = breakfast();
    dot.amount = QStringLiteral(".");
    // The copy still carries category 3 and account 2 from breakfast(). Its payload must show null
    // for the category and 2 and 5 as the accounts, and the "USD" set below must not reach the
    // money, which stays in CNY.
    TemplateForm transfer = breakfast();
    transfer.type = 2;
    transfer.fromAssetId = 2;
    transfer.toAssetId = 5;
    transfer.fee = QStringLiteral("2.5");
    transfer.sourceCurrency = QStringLiteral("USD");
    TemplateForm badFee = transfer;
    badFee.fee = QStringLiteral(".");
    // Amounts travel as whole units with a scale: "12.5" becomes 1250 with scale 2, and the fee
    // "2.5" becomes 250. The leading null is the id of a template not stored yet.
    const Case cases[] = {
        {"the expense of the check", breakfast(),
         R"([null,0,{"units":"1250","scale":2,"currency":"CNY"},1,"早餐",null,false,3,2,-1,"",true,false,false,null,null])",
         nullptr},
        {"an empty amount is zero", empty,
         R"([null,0,{"units":"0","scale":2,"currency":"CNY"},1,"早餐",null,false,3,2,-1,"",true,false,false,null,null])",
         nullptr},
        {"a point alone", dot, "", "请输入有效金额"},
        {"a transfer: no category, both accounts, the fee", transfer,
         R"([null,2,{"units":"1250","scale":2,"currency":"CNY"},1,"早餐",{"units":"250","scale":2,"currency":"CNY"},false,null,2,5,"",true,false,false,null,null])",
         nullptr},
        {"a transfer's fee is parsed", badFee, "", "请输入有效金额"},
    };
    for (const Case& c : cases) {
        if (!*c.payload) {
            const Failure f = failureOf([&] { (void)draftOf(c.form, 1); });
            EXPECT_EQ(f.message(), QString::fromUtf8(c.message)) << c.what;
            continue;
        }
        // The payload is compared as dumped text, so the position and the JSON type of each
        // element count, not just the values.
        const TemplateDraft d = draftOf(c.form, 1);
        EXPECT_EQ(QString::fromStdString(templateEditorPayload(c.form.id, d).dump()), QString::fromUtf8(c.payload))
            << c.what;
    }

    // An edited template's id leads; an unchanged form keeps its command id.
    TemplateForm edited = breakfast();
    edited.id = 7;
    EXPECT_EQ(templateEditorPayload(edited.id, draftOf(edited, 1)).front(), Json(7));
    fw::CommandIds ids;
    // The payload is built twice from separate but equal forms, so the id has to depend on the
    // content and not on the object passed in.
    const QString first = ids.forPayload(templateEditorPayload(std::nullopt, draftOf(breakfast(), 1)));
    EXPECT_EQ(ids.forPayload(templateEditorPayload(std::nullopt, draftOf(breakfast(), 1))), first);
}

TEST(TemplateFormRules, FormOfAStoredTemplate)
{
    // One row serves both halves of the test. As a transfer it must ignore its category 9, and its
    // two accounts become the outgoing and the incoming one.
    db::RecordTemplate row;
    row.id = 4;
    row.type = 2;
    row.bookId = 1;
    row.moneyMinor = 0;
    row.feeMinor = 250;
    row.recordCatId = 9;
    row.assetId = 2;
    row.assetId2 = 5;
    // The name and the side that pays the fee are not columns of their own but sit in this JSON
    // text; fee_from 1 reads back as feeFromTarget.
    row.exi = QStringLiteral(R"({"name":"还款","fee_from":1})");
    row.tags = QStringLiteral("a,b");
    const TemplateForm t = formOfTemplate(row);
    EXPECT_EQ(t.fromAssetId, 2);
    EXPECT_EQ(t.toAssetId, 5);
    EXPECT_EQ(t.amount, QString()); // a stored 0 shows an empty field
    EXPECT_EQ(t.fee, QStringLiteral("2.50"));
    EXPECT_TRUE(t.feeFromTarget);
    EXPECT_EQ(t.name, QStringLiteral("还款"));
    EXPECT_EQ(t.tagIds, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_FALSE(t.categoryId);

    // With type 0 the same assetId 2 now lands in the form's single account field instead of
    // fromAssetId, and 1999 minor units read as "19.99".
    row.type = 0;
    row.recordCatId = -1; // a stored -1 is no category
    row.moneyMinor = 1999;
    const TemplateForm e = formOfTemplate(row);
    EXPECT_FALSE(e.categoryId);
    EXPECT_EQ(e.assetId, 2);
    EXPECT_EQ(e.amount, QStringLiteral("19.99"));
}

// A parent of -1 makes a top-level category. All of these belong to book 1, the book the card
// tests use.
db::RecordCategory category(qint64 id, const QString& name, int type, qint64 parent = -1, bool hidden = false)
{
    db::RecordCategory c;
    c.id = id;
    c.name = name;
    c.type = type;
    c.parentCatId = parent;
    c.isHide = hidden;
    c.accountBookId = 1;
    return c;
}

// In these tests status 0 is an account in use, 1 a hidden one and 2 a settled one. An account
// without a currency counts as CNY.
db::Asset account(qint64 id, const QString& name, qint64 type = 0, qint64 status = 0,
                  std::optional<QString> currency = std::nullopt)
{
    db::Asset a;
    a.id = id;
    a.name = name;
    a.type = type;
    a.status = status;
    a.currency = currency;
    return a;
}

QStringList labels(const QList<ui::OptionValue>& options)
{
    QStringList out;
    for (const ui::OptionValue& o : options)
        out << o.label;
    return out;
}

TEST(TemplateFormRules, ChoicesKeepWhatWasChosenEarlier)
{
    // The chosen category 3 is hidden, so it is added at the end with a suffix although it comes
    // first in the input. A child is labelled with its parent's name, and category 6 is left out
    // because its type is 1, not 0.
    const std::vector<db::RecordCategory> categories{
        category(3, QStringLiteral("餐饮"), 0, -1, true), category(4, QStringLiteral("交通"), 0),
        category(5, QStringLiteral("地铁"), 0, 4), category(6, QStringLiteral("工资"), 1)};
    EXPECT_EQ(labels(templateCategoryOptions(categories, 0, 3)),
              (QStringList{QStringLiteral("不指定分类"), QStringLiteral("交通"), QStringLiteral("交通 · 地铁"),
                           QStringLiteral("餐饮 (已隐藏)")}));
    // Type 9 is offered the categories of type 1, hence "工资".
    EXPECT_EQ(labels(templateCategoryOptions(categories, 9, std::nullopt)),
              (QStringList{QStringLiteral("不指定分类"), QStringLiteral("工资")}));
    // A type outside the six offers no category.
    EXPECT_EQ(labels(templateCategoryOptions(categories, 7, std::nullopt)), QStringList{QStringLiteral("不指定分类")});
    EXPECT_EQ(templateCategoryOptions(categories, 0, std::nullopt).front().tileKey,
              QStringLiteral("template_cat_none"));

    // Account 1 is settled and account 2 has type 4, so neither is offered to a new template.
    // Account 3 is only hidden and stays, which leaves 3 and 4.
    const std::vector<db::Asset> all{account(1, QStringLiteral("现金"), 0, 2), account(2, QStringLiteral("借呗"), 4),
                                     account(3, QStringLiteral("钱包"), 0, 1), account(4, QStringLiteral("招行"))};
    const std::vector<db::Asset> offered = selectableTemplateAccounts(all);
    ASSERT_EQ(offered.size(), 2u); // the hidden account stays
    // Each pair is a chosen id and the name expected last in the picker. Choosing 1 or 2 appends
    // that account, marked as stopped. For 3, which is offered anyway, for -1 and for the unknown
    // 99 nothing is appended, so "招行" stays last.
    for (const auto& [chosen, last] : std::vector<std::pair<qint64, QString>>{{1, QStringLiteral("现金 (已停用)")},
                                                                              {2, QStringLiteral("借呗 (已停用)")},
                                                                              {3, QStringLiteral("招行")},
                                                                              {-1, QStringLiteral("招行")},
                                                                              {99, QStringLiteral("招行")}}) {
        EXPECT_EQ(pickerAssetsFor(offered, all, chosen).back().name, last) << chosen;
    }

    std::vector<db::Currency> currencies(3);
    currencies[0].code = QStringLiteral("USD");
    currencies[1].code = QStringLiteral("CNY");
    currencies[2].code = QStringLiteral("EUR");
    EXPECT_EQ(sortedTemplateCurrencies(currencies),
              (QStringList{QStringLiteral("CNY"), QStringLiteral("EUR"), QStringLiteral("USD")}));

    // The stored code is untidy on purpose: " usd " has to be shown as "USD". The form `f` is
    // changed step by step from here, so each check builds on the values set before it.
    const std::vector<db::Asset> wallets{account(7, QStringLiteral("美元卡"), 0, 0, QStringLiteral(" usd ")),
                                         account(8, QStringLiteral("现金"))};
    TemplateForm f;
    EXPECT_EQ(shownTemplateCurrency(f, wallets), QStringLiteral("CNY"));
    f.assetId = 7;
    EXPECT_EQ(shownTemplateCurrency(f, wallets), QStringLiteral("USD"));
    f.assetId = 8;
    EXPECT_EQ(shownTemplateCurrency(f, wallets), QStringLiteral("CNY"));
    f.sourceCurrency = QStringLiteral("EUR");
    EXPECT_EQ(shownTemplateCurrency(f, wallets), QStringLiteral("EUR"));
    // The source currency "EUR" is still set from the step above, so the "USD" below shows that a
    // transfer passes over it and asks account 7.
    f.type = 2; // a transfer: the outgoing account's, never a source currency
    f.fromAssetId = 7;
    EXPECT_EQ(shownTemplateCurrency(f, wallets), QStringLiteral("USD"));

    // The chosen book is kept only while it exists: 9 falls back to the default 1, and to 1 again
    // without a default. An empty list gives no book, even though both ids are 1.
    std::vector<db::AccountBook> books(2);
    books[0].id = 1;
    books[1].id = 2;
    EXPECT_EQ(shownTemplateBook(2, books, 1), 2);
    EXPECT_EQ(shownTemplateBook(9, books, 1), 1);
    EXPECT_EQ(shownTemplateBook(9, books, std::nullopt), 1);
    EXPECT_EQ(shownTemplateBook(1, {}, 1), std::nullopt);
}

TEST(TemplateFormRules, RemarkChipsTakeEachTextOnceAndTwelveAtMost)
{
    std::vector<db::Remark> remarks;
    // Ids are handed out in the order of the calls, starting at 1, so the checks can tell which of
    // two equal texts was kept.
    auto add = [&](const QString& text) {
        db::Remark r;
        r.id = qint64(remarks.size()) + 1;
        r.content = text;
        remarks.push_back(r);
    };
    add(QStringLiteral(" 早餐"));
    add(QStringLiteral("早餐 "));
    add(QStringLiteral("   "));
    for (int i = 0; i < 13; ++i)
        add(QStringLiteral("备注%1").arg(i));
    const std::vector<db::Remark> chips = templateRemarkChips(remarks);
    // Sixteen remarks go in. The blank one and the second "早餐" drop out, which leaves 14; the cap
    // keeps the first 12, that is "早餐" and 备注0 to 备注10.
    ASSERT_EQ(chips.size(), 12u);
    EXPECT_EQ(chips.front().id, 1); // the first of " 早餐" and "早餐 "
    EXPECT_EQ(chips[1].content, QStringLiteral("备注0"));
    EXPECT_EQ(chips.back().content, QStringLiteral("备注10"));
}

// A bare template of book 1. The accounts are set to -1, which the card reads as "not chosen",
// unlike an id that is set but missing from the maps.
db::RecordTemplate tpl(int type, qint64 minor)
{
    db::RecordTemplate t;
    t.id = 1;
    t.type = type;
    t.bookId = 1;
    t.moneyMinor = minor;
    t.feeMinor = 0;
    t.assetId = -1;
    t.assetId2 = -1;
    return t;
}

TEST(TemplateCardTexts, LinesOfACard)
{
    // The maps stand for what the page has loaded. An id without an entry counts as deleted, while
    // hidden or settled entries are present and get their own wording.
    TemplateCardMaps maps;
    db::AccountBook book;
    book.id = 1;
    book.name = QStringLiteral("日常账本");
    maps.books.insert(1, book);
    maps.categories.insert(3, category(3, QStringLiteral("餐饮"), 0));
    maps.categories.insert(4, category(4, QStringLiteral("零食"), 0, -1, true));
    maps.accounts.insert(2, account(2, QStringLiteral("现金")));
    maps.accounts.insert(5, account(5, QStringLiteral("旧卡"), 0, 2));
    maps.accounts.insert(6, account(6, QStringLiteral("钱包"), 0, 1));
    db::Tag live, hidden;
    live.tagId = QStringLiteral("t1");
    live.name = QStringLiteral("出差");
    hidden.tagId = QStringLiteral("t2");
    hidden.name = QStringLiteral("旧标签");
    hidden.hidden = true;
    maps.tags.insert(live.tagId, live);
    maps.tags.insert(hidden.tagId, hidden);

    struct Case {
        const char* what;
        db::RecordTemplate t;
        const char* title;
        const char* summary;
        const char* detail;
        const char* amount;
    };
    db::RecordTemplate named = tpl(0, 1250);
    named.exi = QStringLiteral(R"({"name":"早餐"})");
    named.remark = QStringLiteral(" 楼下 ");
    named.recordCatId = 3;
    named.assetId = 2;
    // Of the three tags only t1 is printed: t2 is hidden and "gone" has no entry in the map.
    named.tags = QStringLiteral("t1,t2,gone");
    named.excludeExIn = true;
    named.excludeBudget = true;
    db::RecordTemplate remarkOnly = tpl(0, 1250);
    remarkOnly.remark = QStringLiteral("楼下");
    db::RecordTemplate nothing = tpl(1, 0);
    // Both accounts are -1, so the summary says they were not chosen. The fee of 250 appears
    // because it is not zero; the next transfer has none and shows no fee part.
    db::RecordTemplate bareTransfer = tpl(2, 1250);
    bareTransfer.feeMinor = 250;
    db::RecordTemplate goneSource = tpl(2, 1250);
    goneSource.assetId = 77;
    goneSource.assetId2 = 2;
    // The title falls back to the category's name even though that category is hidden, while the
    // summary calls it invalid. Account 5 is settled and reads as invalid too.
    db::RecordTemplate stale = tpl(0, 1250);
    stale.recordCatId = 4;
    stale.assetId = 5;
    // A hidden account, unlike a settled one, is still shown by its name. The "sc" entry replaces
    // the ¥ sign with its currency code.
    db::RecordTemplate hiddenAccount = tpl(0, 1250);
    hiddenAccount.assetId = 6;
    hiddenAccount.exi = QStringLiteral(R"({"sc":"USD"})");
    // The side data is valid JSON but an array, so it must count as holding no name and no
    // currency. Book 9 is missing from the maps.
    db::RecordTemplate damaged = tpl(0, 1250);
    damaged.exi = QStringLiteral("[1]");
    damaged.bookId = 9;
    const Case cases[] = {
        {"name and remark", named, "早餐", "支出 · 日常账本 · 餐饮 · 现金", "备注：楼下 · #出差 · 不计收支 · 不计预算",
         "¥ 12.50"},
        {"no name", remarkOnly, "楼下", "支出 · 日常账本", "", "¥ 12.50"},
        {"nothing", nothing, "收入", "收入 · 日常账本", "", "¥ 0.00"},
        {"a transfer without accounts", bareTransfer, "转账",
         "转账 · 日常账本 · 未选转出户 → 未选转入户 · 手续费 ¥2.50", "", "¥ 12.50"},
        {"a deleted source", goneSource, "转账", "转账 · 日常账本 · 已删转出户 → 现金", "", "¥ 12.50"},
        {"hidden category, settled account", stale, "零食", "支出 · 日常账本 · 分类已失效 · 账户已失效", "", "¥ 12.50"},
        {"hidden account, source currency", hiddenAccount, "支出", "支出 · 日常账本 · 钱包", "", "USD 12.50"},
        {"side data that is no object", damaged, "支出", "支出 · 已删账本", "", "¥ 12.50"},
    };
    for (const Case& c : cases) {
        const TemplateCardText text = templateCardText(c.t, maps);
        EXPECT_EQ(text.title, QString::fromUtf8(c.title)) << c.what;
        EXPECT_EQ(text.summary, QString::fromUtf8(c.summary)) << c.what;
        EXPECT_EQ(text.detail, QString::fromUtf8(c.detail)) << c.what;
        EXPECT_EQ(text.amount, QString::fromUtf8(c.amount)) << c.what;
    }
}

} // namespace
} // namespace zm::test
