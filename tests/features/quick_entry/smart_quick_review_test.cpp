// The smart quick entry's single review: `draftOf` as a table of forms →
// bill or refusal (the shown category booked, the transfer's two accounts,
// discounts, amounts), the labels and the remembered-rule line, and the
// confirmation over a real ledger file: the form as edited after the parse
// is what is booked, a second press while one runs books nothing, the same
// values pressed again after a failure are a new command, a converted
// amount's notice, a prefill that books nothing, the panel's reset, and a
// symbol that cannot be read after the save.
#include "features/quick_entry/smart_quick_review.h"

#include "data/db/tables/record_table.h"
#include "data/db/tables/write_command_table.h"
#include "platform/credential_store.h"
#include "features/framework/shell_messages.h"
#include "support/failure_expect.h"
#include "support/ledger_builder.h"
#include "support/table_reads_refused.h"
#include "support/test_support.h"

#include <QObject>

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::quick_entry;

namespace {

// Decodes the Chinese literals as UTF-8, so expected texts compare as QString with what the code
// returns.
QString sqr(const char* text) { return QString::fromUtf8(text); }

// 餐饮 > 午饭 (expense), 隐藏 (hidden expense), 工资 (income).
const QList<catalog::CategoryRef> kSmartCategories{{10, sqr("餐饮"), 0, -1, false},
                                                   {11, sqr("午饭"), 0, 10, false},
                                                   {12, sqr("隐藏"), 0, -1, true},
                                                   {20, sqr("工资"), 1, -1, false}};
// The second account's currency is in lower case on purpose: the label test expects it to be shown
// as USD.
const QList<CandidateAccount> kSmartAccounts{{1, sqr("微信"), sqr("CNY")}, {2, sqr("美元卡"), sqr("usd")}};

// Builds a form as the panel would hold it, with amounts still as text. The remark is padded so
// that each accepted case also shows it being trimmed, and an empty discount means the field was
// left blank.
QuickReviewForm smartForm(int type, const char* amount, std::optional<qint64> category, std::optional<qint64> asset,
                          std::optional<qint64> toAsset = std::nullopt, const char* discount = "")
{
    QuickReviewForm f;
    f.type = type;
    f.amountText = sqr(amount);
    f.discountText = sqr(discount);
    f.categoryId = category;
    f.assetId = asset;
    f.toAssetId = toAsset;
    f.remarkText = sqr(" 午饭 ");
    return f;
}

} // namespace

TEST(SmartQuickReviewForm, DraftOfBooksWhatTheFormShows)
{
    // One row of the table. With a refusal set, only the failure's code and message are checked.
    // Otherwise an omitted category, account or discount is still compared and must be absent from
    // the draft, while an omitted amount is simply not checked.
    struct Case {
        const char* what;
        QuickReviewForm form;
        std::optional<const char*> refusal;
        std::optional<qint64> category = std::nullopt;
        std::optional<qint64> asset = std::nullopt;
        std::optional<qint64> toAsset = std::nullopt;
        // Left out in rows that are about something else, such as the hidden category row, where
        // only the booked ids matter.
        std::optional<qint64> amount = std::nullopt;
        // In minor units. Nullopt demands that the draft has no discount, so the row typed as "0"
        // fails if a zero discount is kept.
        std::optional<qint64> discount = std::nullopt;
    };
    // Category fallback, traced: category 12 is hidden and 20 is of type 1, so on a type 0 form
    // both give way to 10, the first visible expense category. Category 11 is visible and fits, so
    // it stays. An account that is not listed, such as 9, becomes none on an expense but refuses a
    // transfer, which needs both sides.
    const Case cases[] = {
        {"expense", smartForm(0, "35", 11, 1), std::nullopt, 11, 1, std::nullopt, 3500},
        {"hidden category: the first visible", smartForm(0, "35", 12, 1), std::nullopt, 10, 1},
        {"income category on an expense", smartForm(0, "35", 20, 1), std::nullopt, 10, 1},
        {"no category chosen", smartForm(1, "35", std::nullopt, 1), std::nullopt, 20, 1},
        {"no account: none", smartForm(0, "35", 10, std::nullopt), std::nullopt, 10, std::nullopt},
        {"unlisted account: none", smartForm(0, "35", 10, 9), std::nullopt, 10, std::nullopt},
        {"a to-account only on a transfer", smartForm(0, "35", 10, 1, 2), std::nullopt, 10, 1, std::nullopt},
        {"transfer", smartForm(2, "100", 10, 1, 2), std::nullopt, std::nullopt, 1, 2},
        {"transfer without receiver", smartForm(2, "100", std::nullopt, 1), "转账必须同时选择转出账户与转入账户"},
        {"transfer from an unlisted account", smartForm(2, "100", std::nullopt, 9, 2),
         "转账必须同时选择转出账户与转入账户"},
        {"transfer to itself", smartForm(2, "100", std::nullopt, 1, 1), "转出账户和转入账户不能相同"},
        {"discount 0 is none", smartForm(0, "35", 10, 1, std::nullopt, "0"), std::nullopt, 10, 1, std::nullopt, 3500,
         std::nullopt},
        {"discount equal", smartForm(0, "35", 10, 1, std::nullopt, "35"), std::nullopt, 10, 1, std::nullopt, 3500,
         3500},
        {"discount above", smartForm(0, "35", 10, 1, std::nullopt, "35.01"), "优惠金额不能大于账单金额"},
        {"blank amount", smartForm(0, "", 10, 1), "金额不能为空"},
        {"amount with symbol, grouping and unit", smartForm(0, "¥1,234.5元", 10, 1), std::nullopt, 10, 1, std::nullopt,
         123450},
        {"negative discount", smartForm(0, "5", 10, 1, std::nullopt, "-1"), "优惠金额不能为负数"},
    };
    for (const Case& c : cases) {
        if (c.refusal) {
            // failureOf runs the call and hands back the Failure it throws, so the code and the
            // message can both be compared. The cast to void drops a result that is not expected
            // here.
            const Failure f =
                failureOf([&] { (void)draftOf(c.form, kSmartCategories, kSmartAccounts, kSmartQuickCategoryRule); });
            EXPECT_EQ(f.code(), FailureCode::validation) << c.what;
            EXPECT_EQ(f.message(), sqr(*c.refusal)) << c.what;
            // A refused form has no draft, so the checks below do not apply to it.
            continue;
        }
        const QuickReviewDraft d = draftOf(c.form, kSmartCategories, kSmartAccounts, kSmartQuickCategoryRule);
        EXPECT_EQ(d.categoryId, c.category) << c.what;
        // The panel asks effectiveCategory which category to show. If draftOf picked one by
        // another rule, the user would confirm one category and get another booked.
        EXPECT_EQ(d.categoryId, effectiveCategory(c.form, kSmartCategories, kSmartQuickCategoryRule))
            << c.what; // shown = booked
        EXPECT_EQ(d.assetId, c.asset) << c.what;
        EXPECT_EQ(d.toAssetId, c.toAsset) << c.what;
        if (c.amount)
            EXPECT_EQ(d.amount.units(), *c.amount) << c.what;
        // The discount is turned into optional units so that none and zero stay different in the
        // comparison.
        EXPECT_EQ(d.discount ? std::optional<qint64>(qint64(d.discount->units())) : std::nullopt, c.discount) << c.what;
        EXPECT_EQ(d.remark, sqr("午饭")) << c.what;
    }

    // No visible category of the type at all.
    const QList<catalog::CategoryRef> hiddenOnly{{12, sqr("隐藏"), 0, -1, true}};
    // With just a hidden category on offer there is nothing to fall back to, so the draft is
    // refused rather than booked without a category.
    const Failure f = failureOf(
        [&] { (void)draftOf(smartForm(0, "35", 12, 1), hiddenOnly, kSmartAccounts, kSmartQuickCategoryRule); });
    EXPECT_EQ(f.message(), sqr("请选择账单分类"));
}

TEST(SmartQuickReviewForm, SwitchingTheTypeKeepsTheChosenCategory)
{
    QuickReviewForm f = smartForm(0, "35", 11, 1);
    // Category 11 is an expense, so under type 1 the form falls back to 20, the only income
    // category in the list.
    f.type = 1;
    EXPECT_EQ(effectiveCategory(f, kSmartCategories, kSmartQuickCategoryRule), 20);
    f.type = 0;
    EXPECT_EQ(effectiveCategory(f, kSmartCategories, kSmartQuickCategoryRule), 11);
    // The fallback is worked out on each call and never written into the form. That is why
    // switching back to type 0 brings 11 up again.
    EXPECT_EQ(f.categoryId, 11);
}

TEST(SmartQuickReviewForm, LabelsTheRuleLineAndTheFormOfADraft)
{
    QuickReviewForm f = smartForm(0, "35", 10, 1);
    // The currency on the form wins over the account's: account 1 is in CNY, yet both labels name
    // USD.
    f.currency = sqr("USD");
    EXPECT_EQ(reviewAmountLabel(reviewDisplayCurrency(f, kSmartAccounts)), sqr("金额（USD）"));
    EXPECT_EQ(reviewDiscountLabel(reviewDisplayCurrency(f, kSmartAccounts)), sqr("优惠减免（USD，可选）"));
    // With no currency on the form the account's own decides, and CNY is written as 元 in the
    // label.
    f.currency.reset();
    EXPECT_EQ(reviewAmountLabel(reviewDisplayCurrency(f, kSmartAccounts)), sqr("金额（元）"));
    f.assetId = 2;
    EXPECT_EQ(reviewDisplayCurrency(f, kSmartAccounts), sqr("USD"));

    f.assetId = 1;
    f.categoryId = 12; // hidden: the shown 餐饮 is named
    // No rule keyword was set on this form, so the keyword in the line comes from the trimmed
    // remark.
    EXPECT_EQ(reviewRuleLine(f, kSmartCategories, kSmartAccounts, kSmartQuickCategoryRule),
              sqr("记住「午饭 → 餐饮 · 微信」"));
    QuickReviewForm t = smartForm(2, "100", std::nullopt, 1, 2);
    // An explicit keyword takes precedence over the remark, which is still 午饭 here. For a transfer
    // the line names the two accounts in place of a category and an account.
    t.ruleKeyword = sqr("还款");
    EXPECT_EQ(reviewRuleLine(t, kSmartCategories, kSmartAccounts, kSmartQuickCategoryRule),
              sqr("记住「还款 → 微信 → 美元卡」"));
    // Keywords that give no rule line: key_draft in either case, and blanks.
    for (const char* keyword : {"key_draft", "KEY_DRAFT", "  "}) {
        QuickReviewForm none = f;
        // The same text goes into both fields, because a usable remark would otherwise step in for
        // the refused keyword and produce a line.
        none.ruleKeyword = sqr(keyword);
        none.remarkText = sqr(keyword);
        EXPECT_EQ(reviewRuleLine(none, kSmartCategories, kSmartAccounts, kSmartQuickCategoryRule), QString())
            << keyword;
    }

    SmartQuickDraft d;
    // 950 minor units must appear in the form as "9.50", always with two decimals.
    d.amount = Money::minor(950);
    d.discount = Money::zero();
    d.ruleKeyword = sqr(" 煎饼 ");
    d.explicitCurrency = sqr("USD");
    const QuickReviewForm of = reviewFormOf(d);
    EXPECT_EQ(of.amountText, sqr("9.50"));
    EXPECT_EQ(of.discountText, QString()); // a zero discount leaves the field empty
    EXPECT_EQ(of.ruleKeyword, sqr("煎饼"));
    // Remembering a rule is opt-in: a fresh form starts with it off even though the draft carries
    // a keyword.
    EXPECT_FALSE(of.learnRule);
}

namespace {

// Runs confirmations against a database file that each test creates for itself. The usual path is
// apply() with a draft, optional edits to review.form, then press(), after which the tests read
// the tables back. Command ids, the sequence counter and the messenger live in the fixture, so
// several presses in one test share them as they would in one session.
class SmartQuickConfirmTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tuple is unpacked by position, so the order returned by the builder must match food,
        // wechat, card, dollars. All four are qint64, and a swap would compile without complaint.
        std::tie(food, wechat, card, dollars) = buildLedger(database, [](LedgerBuilder& b) {
            // USD gets a rate so that a dollar bill can be converted. EUR is not set up, and the
            // failure test depends on that.
            b.currency(QStringLiteral("USD"), QStringLiteral("0.6"));
            const qint64 meals = b.category(ledger::kDefaultBookId, QStringLiteral("餐饮"));
            return std::tuple{meals, b.account(QStringLiteral("微信")), b.account(QStringLiteral("招行卡")),
                              b.account(QStringLiteral("美元卡"), 0, {.currency = QStringLiteral("USD")})};
        });
        // Expense and income categories go into one list, since the review filters by type itself.
        categories = await(database->read([](db::Connection& c) {
            QList<catalog::CategoryRef> out = auto_bill::categoryRefsIn(c, 1, 0);
            out.append(auto_bill::categoryRefsIn(c, 1, 1));
            return out;
        }));
        accounts = await(database->read([](db::Connection& c) { return c.selectRows(db::AssetsTable()); }));
    }
    // The close is awaited here, before the members are destroyed and the temporary directory goes
    // away.
    void TearDown() override { await(database->close()); }

    // Makes a new context per press on top of the fixture's shared state. Tests change the
    // returned copy to switch on a single behaviour, such as onPrefill, without affecting later
    // presses.
    QuickReviewContext context()
    {
        QuickReviewContext c;
        c.database = database;
        c.ledger = std::make_shared<ledger::LedgerService>(database);
        c.ruleStep.queries = std::make_shared<auto_bill::AutoBillQueries>(database);
        c.ruleStep.service = service;
        c.ruleStep.payloadTag = QString::fromLatin1(auto_bill::kSmartQuickLearnRuleTag);
        // The rule step and the record draw from the same counter, so no two payloads in a test
        // carry the same sequence value.
        c.ruleStep.nextSequence = [this] { return sequence++; };
        // Uses the same id source as commandIds below, so rule and record commands are tracked in
        // one place.
        c.ruleStep.commandIdOf = [this](const nlohmann::ordered_json& p) { return ids->forPayload(p); };
        c.commandIds = ids;
        c.nextSequence = [this] { return sequence++; };
        c.messenger = &messages;
        c.isShown = [this] { return shown; };
        return c;
    }
    // One press on the panel's review: the result, or none when refused.
    std::optional<SmartQuickConfirmResult> press(SmartQuickSingleReview& review, QuickReviewContext c)
    {
        // beginConfirm both takes the form to be booked and marks the review as submitting. None
        // means a press is already running, and then confirm must not be called.
        const std::optional<QuickReviewForm> form = review.beginConfirm();
        if (!form)
            return std::nullopt;
        // Works on the form handed out by beginConfirm, not on review.form, so later edits to the
        // panel cannot alter a running booking.
        const SmartQuickConfirmResult r = await(confirmSmartQuickReview(*form, categories, accounts, 1, std::move(c)));
        // Must follow each accepted press, since it ends the submitting state and puts the notice
        // or error on the panel. False means there is no host to call on completion.
        review.finishConfirm(r, false);
        return r;
    }
    std::vector<db::LedgerRecord> records()
    {
        return await(database->read([](db::Connection& c) { return c.selectRows(db::RecordsTable()); }));
    }
    // The journal's single-save ids, in no particular order.
    QStringList smartIds()
    {
        // The journal is read whole and then narrowed by prefix, so a rule command stored next to
        // a bill does not count as a bill.
        const auto rows =
            await(database->read([](db::Connection& c) { return c.selectRows(db::WriteCommandsTable()); }));
        QStringList out;
        for (const db::WriteCommand& w : rows)
            if (w.commandId.startsWith(QStringLiteral("smart-q:")))
                out.append(w.commandId);
        return out;
    }
    // The temporary query object lives until the end of the full expression, so it outlasts the
    // awaited read.
    QList<auto_bill::AutoMapRule> rules() { return await(auto_bill::AutoBillQueries(database).listRules()); }
    // A valid 35.00 expense from 微信 with no discount and no explicit currency. Tests change one or
    // two fields, so a different outcome can be traced to those.
    SmartQuickDraft parsedLunch()
    {
        SmartQuickDraft d;
        d.amount = Money::minor(3500);
        d.categoryId = food;
        d.assetId = wechat;
        d.remark = sqr("午饭");
        d.ruleKeyword = sqr("午饭");
        d.recordTime = 1767000000000;
        d.engineLabel = sqr("口语离线识账");
        return d;
    }

    // Declared before the database because the database's initializer needs its path. Members are
    // destroyed in reverse order, so the directory also outlives the database.
    TempDir dir;
    std::shared_ptr<db::AppDatabase> database = db::openDatabaseFile(dir.file(QStringLiteral("app.sqlite")));
    std::shared_ptr<auto_bill::AutoBillService> service =
        std::make_shared<auto_bill::AutoBillService>(database, std::make_shared<ledger::LedgerService>(database),
                                                     std::make_shared<auto_bill::InMemoryAutoBillBridge>(), nullptr,
                                                     nullptr, std::make_shared<platform::InMemoryCredentialStore>());
    // Declared before messages, which takes its address as parent.
    QObject parent;
    ShellMessages messages{&parent};
    std::shared_ptr<fw::CommandIds> ids = std::make_shared<fw::CommandIds>();
    QList<catalog::CategoryRef> categories;
    std::vector<db::Asset> accounts;
    qint64 food = 0;
    qint64 wechat = 0;
    qint64 card = 0;
    qint64 dollars = 0;
    // Only ever counts up within a test, so presses with equal values still get different
    // payloads.
    qint64 sequence = 0;
    bool shown = true;
};

} // namespace

TEST_F(SmartQuickConfirmTest, TheFormAsEditedAfterTheParseIsBookedAndThePanelResets)
{
    SmartQuickSingleReview review;
    review.apply(parsedLunch(), sqr("已识别（口语离线识账），请核对后确认"));
    // These edits come after apply(), so the row can only match them if the form, not the parsed
    // draft, is booked. The category and the time are left alone and must come through from the
    // draft.
    review.form.amountText = sqr("42.5");
    review.form.remarkText = sqr(" 晚饭 ");
    review.form.assetId.reset();
    const auto r = press(review, context());
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->booked);
    const auto rows = records();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].moneyMinor, 4250);
    EXPECT_EQ(rows[0].remark, sqr("晚饭"));
    // A form without an account is stored as -1, not as the account the parser had suggested.
    EXPECT_EQ(rows[0].assetId, -1);
    EXPECT_EQ(rows[0].recordCatId, food);
    EXPECT_EQ(rows[0].recordTime, 1767000000000);
    ASSERT_EQ(smartIds().size(), 1);
    // The prefix "smart-q:" takes 8 of the 56 characters, which leaves 48 for the rest of the id.
    EXPECT_EQ(smartIds()[0].size(), 56);
    EXPECT_EQ(messages.text(), sqr("已确认入账 ¥42.50"));
    // Without onCompleted (the smart tab) the panel resets and shows the notice.
    EXPECT_FALSE(review.hasDraft);
    EXPECT_EQ(review.info, sqr("已确认入账 ¥42.50"));
    EXPECT_EQ(review.form.amountText, QString());
    EXPECT_FALSE(review.submitting);
    // With onCompleted the host is called and closes.
    SmartQuickSingleReview page;
    page.apply(parsedLunch(), std::nullopt);
    // Puts the page into its submitting state. Nothing is booked for it: the result of the first
    // press is reused to test the ending alone.
    ASSERT_TRUE(page.beginConfirm());
    // True says a host is waiting for completion. The page then reports callCompleted and does not
    // ask for its input to be cleared.
    const auto end = page.finishConfirm(*r, true);
    EXPECT_TRUE(end.callCompleted);
    EXPECT_FALSE(end.clearInput);
}

TEST_F(SmartQuickConfirmTest, ASecondPressWhileOneRunsBooksNothing)
{
    SmartQuickSingleReview review;
    review.apply(parsedLunch(), std::nullopt);
    const std::optional<QuickReviewForm> first = review.beginConfirm();
    ASSERT_TRUE(first);
    // The task is held without finishing the press, so the review is still submitting when the
    // next presses arrive. The form in first has to stay alive until the task has been awaited.
    QCoro::Task<SmartQuickConfirmResult> running = confirmSmartQuickReview(*first, categories, accounts, 1, context());
    EXPECT_FALSE(review.beginConfirm()); // the second press
    // The helper returns none before it reaches confirmSmartQuickReview, so no second command is
    // made.
    EXPECT_FALSE(press(review, context()));
    const SmartQuickConfirmResult r = await(std::move(running));
    // Only now is the first press closed. The single record below belongs to it.
    review.finishConfirm(r, false);
    EXPECT_EQ(records().size(), 1u);
}

TEST_F(SmartQuickConfirmTest, AFailureKeepsTheFormAndTheSameValuesAgainAreANewCommand)
{
    SmartQuickSingleReview review;
    SmartQuickDraft d = parsedLunch();
    d.explicitCurrency = sqr("EUR"); // no rate
    review.apply(d, std::nullopt);
    auto r = press(review, context());
    ASSERT_TRUE(r);
    // The refusal reaches the panel as its error text, and the draft and the typed amount stay so
    // the user can correct the form.
    EXPECT_EQ(review.error, sqr("请先设置 EUR 的有效汇率"));
    EXPECT_TRUE(review.hasDraft);
    EXPECT_EQ(review.form.amountText, sqr("35.00"));
    EXPECT_TRUE(records().empty());

    // Dropping the currency makes the bill use the account's own, which needs no EUR rate. The
    // form is pressed again without a new apply(), which also shows that the failure ended the
    // submitting state.
    review.form.currency.reset();
    ASSERT_TRUE(press(review, context())->booked);
    // The same draft once more, with values equal to the bill just booked. Sharing the id source
    // across presses must not make this look like a retry.
    review.apply(parsedLunch(), std::nullopt);
    ASSERT_TRUE(press(review, context())->booked);
    const auto rows = records();
    // Equal values are two real purchases, so both must be in the ledger.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(smartIds().size(), 2); // two commands, not one replayed
}

TEST_F(SmartQuickConfirmTest, ADollarBillIntoAYuanAccountBooksTheConvertedAmount)
{
    SmartQuickSingleReview review;
    SmartQuickDraft d = parsedLunch();
    // 100.00 in dollars, to be paid from an account held in yuan.
    d.amount = Money::minor(10000);
    d.explicitCurrency = sqr("USD");
    review.apply(d, std::nullopt);
    const auto r = press(review, context());
    ASSERT_TRUE(r && r->booked) << (r ? r->errorText.toStdString() : "");
    const auto rows = records();
    ASSERT_EQ(rows.size(), 1u);
    // Checks only that a conversion took place. The exact figure is left open, and the notice is
    // compared with whatever amount was stored.
    EXPECT_NE(rows[0].moneyMinor, 10000);
    EXPECT_EQ(r->notice, sqr("已确认入账 ¥") + Money::minor(rows[0].moneyMinor).decimal());
}

TEST_F(SmartQuickConfirmTest, ATransferAndAPrefillThatBooksNothingButRemembersTheRule)
{
    SmartQuickSingleReview review;
    SmartQuickDraft t = parsedLunch();
    // The draft still carries the food category from parsedLunch. As a transfer it must be booked
    // without one, hence recordCatId -1 below.
    t.type = 2;
    t.toAssetId = card;
    review.apply(t, std::nullopt);
    ASSERT_TRUE(press(review, context())->booked);
    ASSERT_EQ(records().size(), 1u);
    EXPECT_EQ(records()[0].recordCatId, -1);
    EXPECT_EQ(records()[0].fromAssetId, wechat);
    EXPECT_EQ(records()[0].toAssetId, card);

    std::optional<entry::SmartQuickPrefillResult> handed;
    QuickReviewContext c = context();
    // Once onPrefill is set, confirming hands the values over instead of booking them. The
    // variable is captured by reference, so it must outlive every press that uses this context.
    c.onPrefill = [&](entry::SmartQuickPrefillResult r) { handed = r; };
    SmartQuickDraft d = parsedLunch();
    d.amount = Money::minor(10000);
    d.discount = Money::minor(1000);
    d.explicitCurrency = sqr("USD");
    review.apply(d, std::nullopt);
    // Remembering the rule is a step of its own and still runs when the bill is only handed over.
    review.form.learnRule = true;
    const auto r = press(review, c);
    ASSERT_TRUE(r && r->prefilled);
    ASSERT_TRUE(handed);
    EXPECT_EQ(handed->amount().units(), 10000); // gross
    // The discount travels beside the amount: 100.00 and 10.00 arrive as 10000 and 1000, not as a
    // net 9000, and still in USD rather than converted.
    EXPECT_EQ(handed->discount()->units(), 1000);
    EXPECT_EQ(handed->currency(), sqr("USD"));
    EXPECT_EQ(handed->categoryId(), food);
    EXPECT_EQ(records().size(), 1u); // nothing booked
    EXPECT_EQ(rules().size(), 1); // the rule is remembered
    EXPECT_TRUE(review.hasDraft); // the form keeps its values

    review.apply(t, std::nullopt);
    // Cleared so that the checks below cannot pass on the values left from the expense.
    handed.reset();
    ASSERT_TRUE(press(review, c)->prefilled);
    EXPECT_EQ(handed->type(), 2);
    // A transfer handed over keeps both accounts but no category, just as when it is booked.
    EXPECT_FALSE(handed->categoryId());
    EXPECT_EQ(handed->toAssetId(), card);
}

TEST_F(SmartQuickConfirmTest, ASymbolThatCannotBeReadAfterTheSaveStillConfirms)
{
    // The currency rows go unreadable once the currency step is done, when
    // the record's payload takes its counter value: the booking stands and
    // the notice names the account's currency by its code.
    QuickReviewContext c = context();
    // Declared outside the lambda so that the block on reads lasts beyond the counter call,
    // through the save and the building of the notice.
    std::optional<test::TableReadsRefused> refused;
    // Only the record's counter is replaced; the rule step keeps its own callback. Reads fail from
    // this call on, late enough for the currency step to have finished.
    c.nextSequence = [this, &refused] {
        refused.emplace(database, QByteArrayLiteral("currency"));
        return sequence++;
    };
    SmartQuickSingleReview review;
    SmartQuickDraft d = parsedLunch();
    d.assetId = dollars;
    review.apply(d, std::nullopt);
    const auto r = press(review, c);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->booked);
    // The bill is already stored when the symbol lookup fails, so reporting an error would invite
    // the user to book it twice.
    EXPECT_EQ(r->errorText, QString());
    EXPECT_EQ(records().size(), 1u);
    // With no symbol to be had, the code and a space stand before the amount, and the messenger
    // and the panel show the same text.
    EXPECT_EQ(r->notice, sqr("已确认入账 USD 35.00"));
    EXPECT_EQ(messages.text(), sqr("已确认入账 USD 35.00"));
    EXPECT_EQ(review.info, sqr("已确认入账 USD 35.00"));
    EXPECT_FALSE(review.submitting);
    // The press after it is a new bill, not the same one booked again.
    refused.reset();
    review.apply(parsedLunch(), std::nullopt);
    // A fresh context has the plain counter again, so this press does not block the currency
    // table.
    ASSERT_TRUE(press(review, context())->booked);
    EXPECT_EQ(records().size(), 2u);
}

TEST_F(SmartQuickConfirmTest, APanelThatShowsTheNoticeItselfGetsNoShortNotice)
{
    QuickReviewContext c = context();
    // Stops the messenger from repeating what the panel already says. The first confirm test
    // leaves this unset and gets the text in both places.
    c.panelShowsNotice = true;
    SmartQuickSingleReview review;
    review.apply(parsedLunch(), std::nullopt);
    const auto r = press(review, c);
    ASSERT_TRUE(r && r->booked);
    EXPECT_EQ(review.info, sqr("已确认入账 ¥35.00"));
    // Nothing was sent to the messenger, though review.info above holds the full notice.
    EXPECT_FALSE(messages.shown());
}

} // namespace zm::test
