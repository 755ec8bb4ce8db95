/*
 * Opens the editor from each of its sources, a stored record to edit or copy, a template and a
 * smart prefill, and checks what reaches the form. Loading either fills the fields or leaves an
 * error message, and a refused edit cannot be submitted. Values that can no longer be used, such
 * as deleted tags, archived accounts or categories of the wrong type, are dropped or replaced by
 * defaults. Several tests save afterwards to show that a loaded form writes back the right amount.
 */
#include "features/record_editor/editor_fixture.h"

namespace zm::test {
using namespace zm::editor;
namespace {

using editor::RecordEditorParams;

class EditorLoads : public EditorFixture {
protected:
    RecordEditorParams edit(const QString& id)
    {
        RecordEditorParams p;
        p.recordId = id;
        return p;
    }
    RecordEditorParams copy(const QString& id)
    {
        RecordEditorParams p;
        // The id is padded with blanks, so every copy made through this helper also checks that
        // the editor trims it.
        p.copyFromRecordId = QStringLiteral("  ") + id + QStringLiteral(" ");
        return p;
    }
};

TEST_F(EditorLoads, StoredRecordsTheEditorRefusesToEditOrCopy)
{
    // The third argument makes this a loan account. It also carries the deposit link set further
    // down.
    const qint64 loan = addAccount(QStringLiteral("借款"), std::nullopt, 4);
    // Type 4 is a balance adjustment, refused by its type alone. The rows after it are refused for
    // a mark in their data, a negative amount or a link from another table.
    insertRecord("adjust", 4, 100, cash, -1);
    insertRecord("refund", 1, 100, cash, salary, std::nullopt, QStringLiteral(R"({"lrefundi":{"rfobid":"origin"}})"));
    insertRecord("receipt", 1, 100, cash, salary, std::nullopt,
                 QStringLiteral(R"({"lreimbursei":{"riobid":"origin"}})"));
    insertRecord("negative", 0, -100, cash, food);
    insertRecord("instalment", 0, 100, cash, food, std::nullopt, std::nullopt, QStringLiteral(R"({"id":1})"));
    // This row is the settlement and names the advance it came from; the next one is the advance
    // itself, which already has a settled amount.
    insertRecord("settlement", 0, 100, cash, food, QStringLiteral(R"({"adbi_origin_id":"adv"})"));
    insertRecord("settledAdvance", 16, 100, cash, food,
                 QStringLiteral(R"({"adbi":{"advanceIncomeDate":1767225600000,"advanceMoney":"100"}})"));
    // These two transfers look the same in their own rows. What sets them apart is stored
    // elsewhere, so the editor has to look beyond the record table.
    insertRecord("plan", 2, 100, -1, -1);
    insertRecord("deposit", 2, 100, -1, -1);
    exec(QStringLiteral("INSERT INTO money_save_plan (id, name, plan_type, cycle_type, start_date, end_date, "
                        "plan_money_minor, saved_money_minor, start_money_minor, incremental_minor, create_date, "
                        "next_save_date) VALUES (1, '存钱', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)"));
    // The plan's entry points at the transfer by its record id, which marks it as made by a
    // savings plan.
    exec(QStringLiteral("INSERT INTO money_save_plan_record (id, plan_id, record_date, record_money_minor, record_id) "
                        "VALUES (1, 1, 0, 100, 'plan')"));
    // The deposit is found through the transfer id inside the account's deposit data.
    exec(QStringLiteral("UPDATE asset SET fixed_deposit_info = ?1 WHERE id = ?2"),
         {QStringLiteral(R"([{"transfer_record_id":"deposit"}])"), loan});

    struct Case {
        QString id;
        QString editMessage;
        QString copyMessage; // empty: the copy is allowed
    };
    // The first case has no row at all. The settled advance is the one record that may be copied
    // although it may not be edited.
    const std::vector<Case> cases = {
        {"missing", "账单不存在或已删除", "原账单不存在或已删除"},
        {"adjust", "该类型账单不支持在此编辑，请前往对应功能模块管理", "该类型账单不支持复制"},
        {"refund", "这是退款/报销记录，请删除后在原账单上重新添加", "退款或报销收款记录不支持复制"},
        {"receipt", "这是退款/报销记录，请删除后在原账单上重新添加", "退款或报销收款记录不支持复制"},
        {"negative", "导入的负额冲减账单不支持编辑，请删除后重记", "退款或报销收款记录不支持复制"},
        {"instalment", "分期生成的账单不支持直接编辑，请前往分期详情管理", "分期生成的账单不支持复制"},
        {"settlement", "预收/预支结算生成的账单不支持直接编辑，请删除后重新结算", "预收/预支结算子单不支持复制"},
        {"settledAdvance", "已产生结算记录的预收/预支不支持直接编辑，请先删除结算账单", ""},
        {"plan", "存钱计划打卡生成的转账不支持直接编辑，请前往存钱计划详情管理", "存钱计划打卡生成的转账不支持复制"},
        {"deposit", "定期存款关联账单不支持直接编辑，请前往定期存款页面管理", "定期存款关联账单不支持复制"},
    };
    for (const Case& c : cases) {
        auto e = open(edit(c.id));
        EXPECT_EQ(e->errorMessage(), c.editMessage) << c.id.toStdString();
        // A refusal still ends the loading state, but the form must stay closed to saving.
        EXPECT_FALSE(e->loading());
        EXPECT_FALSE(e->canSubmitNow()) << c.id.toStdString();
        auto k = open(copy(c.id));
        EXPECT_EQ(k->errorMessage(), c.copyMessage) << c.id.toStdString();
    }
}

TEST_F(EditorLoads, EditShowsTheAmountBeforeTheDiscountAndKeepsTheRecordsIdentity)
{
    addTag(QStringLiteral("t1"));
    addTag(QStringLiteral("group"), true);
    auto n = open();
    n->selectCategory(food);
    n->selectAccount(cash);
    type(*n, {"1", "0", "0"});
    n->applyDiscount(QStringLiteral("10"));
    n->setTagIds({QStringLiteral("t1")});
    n->setRemark(QStringLiteral("晚饭"));
    const QString id = save(*n);
    ASSERT_FALSE(id.isEmpty()) << n->errorMessage().toStdString();
    // The link to the group is written directly into the table, so that the loaded record refers
    // to a tag which cannot be assigned.
    exec(QStringLiteral("INSERT INTO tag_record (tag_id, record_id) VALUES ('group', ?1)"), {id});

    auto e = open(edit(id));
    EXPECT_TRUE(e->errorMessage().isEmpty()) << e->errorMessage().toStdString();
    // The record stores 9000 minor units after the discount; the form adds the 10.00 back and
    // shows 100.00.
    EXPECT_EQ(e->amountText(), QStringLiteral("100.00"));
    EXPECT_EQ(e->discountText(), QStringLiteral("10.00"));
    EXPECT_EQ(e->categoryId(), food);
    EXPECT_EQ(e->remark(), QStringLiteral("晚饭"));
    EXPECT_EQ(e->tagIdList(), QStringList{QStringLiteral("t1")}); // the tag group is dropped
    EXPECT_TRUE(e->canSubmitNow());
    e->setRemark(QStringLiteral("夜宵"));
    EXPECT_EQ(save(*e), id);
    const auto rows = records();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].remark, QStringLiteral("夜宵"));
    // Still 100 - 10 = 90.00: saving an edit must not take the discount off a second time.
    EXPECT_EQ(rows[0].moneyMinor, 9000);

    // A copy takes the current time, the record's book and flags, and no images.
    auto k = open(copy(id));
    EXPECT_TRUE(k->errorMessage().isEmpty());
    // The copy is a new record, so saving it adds a second row and leaves the original alone.
    EXPECT_FALSE(k->editing());
    EXPECT_EQ(k->amountText(), QStringLiteral("100.00"));
    EXPECT_EQ(k->remark(), QStringLiteral("夜宵"));
    EXPECT_EQ(k->assetId(), cash);
    EXPECT_TRUE(k->images().isEmpty());
    EXPECT_FALSE(save(*k).isEmpty());
    EXPECT_EQ(records().size(), 2u);
}

TEST_F(EditorLoads, EditingAForeignBillShowsItsSourceAmountUntilTheKeypadReleasesIt)
{
    addCurrency(QStringLiteral("USD"), QStringLiteral("0.125"));
    // The stored pair is 10.00 USD against 79.00 CNY. The rate would give 10 / 0.125 = 80.00, so
    // the two sources can be told apart.
    const QString extra =
        QStringLiteral(R"({"curr":{"sc":"USD","sm":"1000","ac":"CNY","am":"7900","bc":"CNY","bm":"7900"}})");
    insertRecord("usd", 0, 7900, cash, food, extra);
    auto e = open(edit(QStringLiteral("usd")));
    ASSERT_TRUE(e->errorMessage().isEmpty()) << e->errorMessage().toStdString();
    EXPECT_EQ(e->sourceCurrencyCode(), QStringLiteral("USD"));
    EXPECT_EQ(e->amountText(), QStringLiteral("10.00"));
    EXPECT_EQ(e->targetAmountText(), QStringLiteral("79.00"));
    // A loaded conversion counts as fixed, which keeps today's rate from changing an old bill.
    EXPECT_TRUE(e->targetAmountManual());
    // Saving unchanged keeps the stored snapshot and amount.
    EXPECT_EQ(save(*e), QStringLiteral("usd"));
    EXPECT_EQ(records()[0].moneyMinor, 7900);
    // The text is compared as a whole, so an unchanged save must write the snapshot back exactly.
    EXPECT_EQ(records()[0].extraInfo, extra);
    // The first key releases the loaded conversion: the rates apply again.
    e->pressKey(QStringLiteral("⌫"));
    EXPECT_FALSE(e->targetAmountManual());
    // The key removes the last character of 10.00. The value is still 10, so the converted text
    // changes to 80.00 only because the pin is gone.
    EXPECT_EQ(e->amountText(), QStringLiteral("10.0"));
    EXPECT_EQ(e->targetAmountText(), QStringLiteral("80.00"));
}

TEST_F(EditorLoads, ATemplateFillsTheWholeFormAndAMissingOneIsRefused)
{
    addTag(QStringLiteral("t1"));
    // Status 2 marks an archived account, which template 2 below still refers to.
    const qint64 settled = addAccount(QStringLiteral("旧卡"), std::nullopt, 0, 2);
    // The tag list names one existing tag and one that has no row, and the latter must be dropped.
    // The amount 1550 shows as 15.50.
    exec(QStringLiteral("INSERT INTO record_template (id, type, remark, money_minor, record_cat_id, asset_id, book_id, "
                        "exclude_budget, create_date, tags) VALUES (1, 0, '早餐', 1550, ?1, ?2, 1, 1, 0, 't1,gone')"),
         {food, cash});
    // This template has an amount of zero, no category and an archived account, so defaults have
    // to fill in or the field stays empty.
    exec(QStringLiteral("INSERT INTO record_template (id, type, money_minor, record_cat_id, asset_id, book_id, "
                        "create_date) VALUES (2, 0, 0, NULL, ?1, 1, 0)"),
         {settled});
    RecordEditorParams p;
    p.templateId = 1;
    auto m = open(p);
    EXPECT_TRUE(m->errorMessage().isEmpty()) << m->errorMessage().toStdString();
    EXPECT_EQ(m->amountText(), QStringLiteral("15.50"));
    EXPECT_EQ(m->categoryId(), food);
    // A category that comes from a template counts as chosen, unlike the automatic one of the
    // second template.
    EXPECT_TRUE(m->categoryChosen());
    EXPECT_EQ(m->assetId(), cash);
    EXPECT_EQ(m->remark(), QStringLiteral("早餐"));
    EXPECT_TRUE(m->excludeBudget());
    EXPECT_EQ(m->tagIdList(), QStringList{QStringLiteral("t1")});
    ASSERT_FALSE(save(*m).isEmpty()) << m->errorMessage().toStdString();
    EXPECT_EQ(records()[0].moneyMinor, 1550);

    // Without a category the first one is taken when automatic selection is on;
    // an account that can no longer be used leaves the field empty.
    setEntryConfig(true);
    exec(QStringLiteral("UPDATE record_category SET sort = -1 WHERE id = ?1"), {food});
    p.templateId = 2;
    auto second = open(p);
    EXPECT_EQ(second->categoryId(), food);
    EXPECT_FALSE(second->categoryChosen());
    EXPECT_EQ(second->assetId(), -1);

    p.templateId = 99;
    EXPECT_EQ(open(p)->errorMessage(), QStringLiteral("账单模板不存在或已删除"));

    // The template bar inside an open editor fills the same way.
    auto blank = open();
    blank->setRemark(QStringLiteral("会被覆盖"));
    // The form already holds a remark, and the template replaces it.
    await(blank->applyTemplateTask(1));
    EXPECT_EQ(blank->amountText(), QStringLiteral("15.50"));
    EXPECT_EQ(blank->categoryId(), food);
    EXPECT_EQ(blank->remark(), QStringLiteral("早餐"));
    EXPECT_TRUE(blank->excludeBudget());
    await(blank->applyTemplateTask(99));
    // A missing template reports its error and leaves the form as the first one filled it.
    EXPECT_EQ(blank->errorMessage(), QStringLiteral("账单模板不存在或已删除"));
    EXPECT_EQ(blank->remark(), QStringLiteral("早餐"));
}

TEST_F(EditorLoads, ASmartPrefillFillsTheFormWithUsableCategoryAndAccounts)
{
    setEntryConfig(false); // automatic first category off: the smart prefill chooses one anyway
    const qint64 snacks = addCategory(0, 1, food, std::nullopt, QStringLiteral("零食"));
    const qint64 bank = addAccount(QStringLiteral("银行卡"));
    // A loan account cannot be used for a normal record, so a prefill that names it must end up
    // without an account.
    const qint64 loan = addAccount(QStringLiteral("房贷"), std::nullopt, 4);
    addCurrency(QStringLiteral("USD"), QStringLiteral("7.2"));
    exec(QStringLiteral("UPDATE record_category SET sort = -1 WHERE id = ?1"), {food});
    auto m = open();

    // A named subcategory of the book with its account, currency, discount and time.
    m->setRemark(QStringLiteral("旧备注"));
    quick_entry::SmartQuickPrefillValue named;
    named.type = 0;
    named.amount = QStringLiteral("12.5");
    named.discount = QStringLiteral("2");
    named.currency = QStringLiteral("usd");
    named.categoryId = snacks;
    named.assetId = bank;
    named.remark = QStringLiteral("奶茶");
    named.recordTime = 1767000000000;
    // The values are normalised on the way in: 12.5 becomes 12.50, 2 becomes 2.00 and usd becomes
    // USD.
    m->applySmartQuickPrefill(named);
    EXPECT_EQ(m->type(), 0);
    EXPECT_EQ(m->categoryId(), snacks);
    EXPECT_EQ(m->parentCategoryIdOrNone(), food);
    EXPECT_TRUE(m->categoryChosen());
    EXPECT_EQ(m->assetId(), bank);
    EXPECT_TRUE(m->accountsGiven());
    EXPECT_EQ(m->amountText(), QStringLiteral("12.50"));
    EXPECT_EQ(m->discountText(), QStringLiteral("2.00"));
    EXPECT_EQ(m->entryCurrency(), QStringLiteral("USD"));
    EXPECT_EQ(m->remark(), QStringLiteral("奶茶"));
    EXPECT_EQ(m->recordTime().toMSecsSinceEpoch(), 1767000000000);

    // No usable category or account: the first top-level category of the
    // kind and no account; advances take no discount.
    quick_entry::SmartQuickPrefillValue unusable;
    // The same editor is used again, so the category, account, discount and currency of the first
    // prefill must not shine through.
    unusable.type = 16;
    unusable.amount = QStringLiteral("30");
    unusable.discount = QStringLiteral("5");
    unusable.categoryId = salary;
    unusable.assetId = loan;
    unusable.recordTime = 1767000000000;
    m->applySmartQuickPrefill(unusable);
    EXPECT_EQ(m->type(), 16);
    // Salary belongs to type 1 and does not fit an advance, so the first top-level category, food,
    // is taken and counts as not chosen.
    EXPECT_EQ(m->categoryId(), food);
    EXPECT_FALSE(m->categoryChosen());
    EXPECT_EQ(m->assetId(), -1);
    EXPECT_FALSE(m->accountsGiven());
    EXPECT_EQ(m->discountText(), QString());
    EXPECT_FALSE(m->entryCurrency().has_value());

    // A transfer whose source equals its target keeps the target and takes
    // the default account (here none) as source.
    quick_entry::SmartQuickPrefillValue transfer;
    transfer.type = 2;
    transfer.amount = QStringLiteral("100");
    transfer.assetId = bank;
    // Both accounts are the same on purpose; a transfer needs two different ones.
    transfer.toAssetId = bank;
    transfer.recordTime = 1767000000000;
    m->applySmartQuickPrefill(transfer);
    EXPECT_EQ(m->type(), 2);
    // A transfer has no category, so the one from the previous prefill is cleared.
    EXPECT_FALSE(m->categoryId().has_value());
    EXPECT_EQ(m->toAssetId(), bank);
    EXPECT_EQ(m->fromAssetId(), -1);
    EXPECT_EQ(m->assetId(), -1);
    EXPECT_TRUE(m->accountsGiven());
    // The source was left at -1, so it has to be picked before the save. The amount of 100 is then
    // stored as 10000.
    m->selectFromAccount(cash);
    ASSERT_FALSE(save(*m).isEmpty()) << m->errorMessage().toStdString();
    EXPECT_EQ(records()[0].moneyMinor, 10000);

    // A result that does not parse is refused with its message.
    auto fresh = open();
    quick_entry::SmartQuickPrefillValue unparsed;
    unparsed.type = 0;
    unparsed.amount = QStringLiteral("abc");
    // A new editor is used, so the empty amount below shows that nothing of the refused result was
    // filled in.
    fresh->applySmartQuickPrefill(unparsed);
    EXPECT_FALSE(fresh->errorMessage().isEmpty());
    EXPECT_EQ(fresh->amountText(), QString());
}

TEST_F(EditorLoads, TheSmartPrefillIsNotOfferedWhileEditing)
{
    insertRecord("r1", 0, 500, cash, food);
    auto m = open(edit(QStringLiteral("r1")));
    EXPECT_FALSE(m->smartPrefillAvailable());
    quick_entry::SmartQuickPrefillValue whileEditing;
    whileEditing.type = 1;
    whileEditing.amount = QStringLiteral("9");
    whileEditing.categoryId = salary;
    // The call is made although the prefill is not offered, and it must leave the record's type
    // and its amount of 5.00 untouched.
    m->applySmartQuickPrefill(whileEditing);
    EXPECT_EQ(m->type(), 0);
    EXPECT_EQ(m->amountText(), QStringLiteral("5.00"));
}

} // namespace
} // namespace zm::test
