// The voice sheet's review form: `draftOf` as a table of forms → bill or
// refusal, what the form shows (amount labels, the remembered-rule line),
// and the confirmation over a real ledger file (booking, prefill hand-over,
// the rule before the record, a refused form kept, a booking that stands
// when its symbol cannot be read).
#include "features/quick_entry/voice_review_form.h"

#include "data/db/tables/record_table.h"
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

// The tables and helpers hold plain UTF-8 literals; expectations go through the same conversion,
// so both sides compare as QString.
QString reviewText(const char* text) { return QString::fromUtf8(text); }

// 餐饮 > 午饭 (expense), 隐藏 (hidden expense), 工资 (income).
const QList<catalog::CategoryRef> kReviewCategories{{10, reviewText("餐饮"), 0, -1, false},
                                                    {11, reviewText("午饭"), 0, 10, false},
                                                    {12, reviewText("隐藏"), 0, -1, true},
                                                    {20, reviewText("工资"), 1, -1, false}};
// These accounts carry an empty currency, so the draft table runs without any account currency.
// The label test builds its own list with currencies.
const QList<CandidateAccount> kReviewAccounts{{1, reviewText("微信"), QString()}, {2, reviewText("美元卡"), QString()}};

// Builds a form with just the fields a case varies. The remark always has spaces around it and the
// rule keyword is left unset, so the tests see both the trimming and the fallback from keyword to
// remark.
QuickReviewForm reviewForm(int type, const char* amount, std::optional<qint64> category, std::optional<qint64> asset,
                           std::optional<qint64> toAsset = std::nullopt, const char* discount = "")
{
    QuickReviewForm f;
    f.type = type;
    f.amountText = reviewText(amount);
    f.discountText = reviewText(discount);
    f.categoryId = category;
    f.assetId = asset;
    f.toAssetId = toAsset;
    f.remarkText = reviewText(" 午饭 ");
    return f;
}

} // namespace

// Runs draftOf over accepted and refused forms. A row is one or the other, decided by whether it
// names a refusal message.
TEST(VoiceReviewForm, DraftOfTable)
{
    struct Case {
        const char* what;
        QuickReviewForm form;
        // When set, the form must be refused with exactly this text and the expected values below
        // it are not looked at. When empty, those values are compared, and nullopt there means the
        // draft must leave the field out.
        std::optional<const char*> refusal;
        std::optional<qint64> category = std::nullopt;
        std::optional<qint64> asset = std::nullopt;
        std::optional<qint64> discount = std::nullopt;
    };
    // Two rows fix the discount limit: on an amount of 35, which is 3500 minor units, a discount
    // of 35 passes and comes back as 3500, while 35.01 is one unit too many. Two others show
    // values being dropped, not refused: account 9 is not in the list and becomes none, and a
    // transfer loses the category 10 it was given.
    const Case cases[] = {
        {"expense", reviewForm(0, "35", 11, 1), std::nullopt, 11, 1},
        {"expense without account", reviewForm(0, "35", 10, std::nullopt), std::nullopt, 10, std::nullopt},
        {"unlisted account dropped", reviewForm(0, "35", 10, 9), std::nullopt, 10, std::nullopt},
        {"discount 0 is none", reviewForm(0, "35", 10, 1, std::nullopt, "0"), std::nullopt, 10, 1, std::nullopt},
        {"discount equal to the amount", reviewForm(0, "35", 10, 1, std::nullopt, "35"), std::nullopt, 10, 1, 3500},
        {"discount above the amount", reviewForm(0, "35", 10, 1, std::nullopt, "35.01"), "优惠金额不能大于账单金额"},
        {"blank amount", reviewForm(0, " ", 10, 1), "金额不能为空"},
        {"zero amount", reviewForm(0, "0", 10, 1), "金额须大于 0"},
        {"negative discount", reviewForm(0, "5", 10, 1, std::nullopt, "-1"), "优惠金额不能为负数"},
        {"hidden category", reviewForm(0, "35", 12, 1), "请选择账单分类"},
        {"category of the other type", reviewForm(1, "35", 10, 1), "请选择账单分类"},
        {"income", reviewForm(1, "35", 20, 1), std::nullopt, 20, 1},
        {"transfer", reviewForm(2, "100", 10, 1, 2), std::nullopt, std::nullopt, 1},
        {"transfer without receiver", reviewForm(2, "100", std::nullopt, 1), "转账必须同时选择转出账户与转入账户"},
        {"transfer to itself", reviewForm(2, "100", std::nullopt, 1, 1), "转出账户和转入账户不能相同"},
    };
    for (const Case& c : cases) {
        if (c.refusal) {
            // The draft itself is discarded, because here only the failure matters. Code and
            // message are both checked: several rules share the validation code, and the text
            // tells which one refused.
            const Failure f =
                failureOf([&] { (void)draftOf(c.form, kReviewCategories, kReviewAccounts, kVoiceCategoryRule); });
            EXPECT_EQ(f.code(), FailureCode::validation) << c.what;
            EXPECT_EQ(f.message(), reviewText(*c.refusal)) << c.what;
            continue;
        }
        // The same categories, accounts and rule settings as in the refusal branch, so a row's
        // outcome depends on its form alone.
        const QuickReviewDraft d = draftOf(c.form, kReviewCategories, kReviewAccounts, kVoiceCategoryRule);
        EXPECT_EQ(d.categoryId, c.category) << c.what;
        EXPECT_EQ(d.assetId, c.asset) << c.what;
        // Compares minor units instead of Money objects. A missing discount maps to nullopt, so a
        // discount typed as 0 has to come back as absent and not as a zero amount.
        EXPECT_EQ(d.discount ? std::optional<qint64>(qint64(d.discount->units())) : std::nullopt, c.discount) << c.what;
        EXPECT_EQ(d.remark, reviewText("午饭")) << c.what;
        EXPECT_EQ(d.ruleKeyword, reviewText("午饭")) << c.what; // no keyword: the remark
    }
}

// Changes one form step by step, so each expectation depends on the edits above it. Moving a block
// changes what the later lines see.
TEST(VoiceReviewForm, LabelsAndTheRememberedRuleLine)
{
    // The second currency is stored in lower case on purpose: the label has to show USD in
    // capitals.
    const QList<CandidateAccount> accounts{{1, reviewText("微信"), reviewText("CNY")},
                                           {2, reviewText("美元卡"), reviewText("usd")}};
    QuickReviewForm f = reviewForm(0, "35", 10, 2);
    // No currency is set on the form yet, so the label takes it from account 2.
    EXPECT_EQ(reviewAmountLabel(reviewDisplayCurrency(f, accounts)), reviewText("金额（USD）"));
    f.currency = reviewText("hkd");
    EXPECT_EQ(reviewDisplayCurrency(f, accounts), reviewText("HKD")); // the spoken one wins
    // Both sources of a currency are cleared here, the spoken one and the account. With neither,
    // the labels fall back to 元.
    f.currency.reset();
    f.assetId.reset();
    EXPECT_EQ(reviewAmountLabel(reviewDisplayCurrency(f, accounts)), reviewText("金额（元）"));
    EXPECT_EQ(reviewDiscountLabel(reviewDisplayCurrency(f, accounts)), reviewText("优惠减免（元，可选）"));
    EXPECT_EQ(reviewDiscountLabel(reviewText("USD")), reviewText("优惠减免（USD，可选）"));

    f.assetId = 1;
    // No keyword was set, so the trimmed remark stands in for it, followed by the category and
    // account names.
    EXPECT_EQ(reviewRuleLine(f, kReviewCategories, accounts, kVoiceCategoryRule),
              reviewText("记住「午饭 → 餐饮 · 微信」"));
    f.categoryId = 12; // hidden: left out
    f.assetId = 9; // not listed
    EXPECT_EQ(reviewRuleLine(f, kReviewCategories, accounts, kVoiceCategoryRule),
              reviewText("记住「午饭 → 未选账户」"));
    // A transfer line names two accounts and no category. With neither chosen, the words 转出 and 转入
    // hold their places.
    QuickReviewForm t = reviewForm(2, "100", std::nullopt, std::nullopt);
    t.ruleKeyword = reviewText(" 还款 ");
    EXPECT_EQ(reviewRuleLine(t, kReviewCategories, accounts, kVoiceCategoryRule),
              reviewText("记住「还款 → 转出 → 转入」"));
    t.assetId = 1;
    t.toAssetId = 2;
    EXPECT_EQ(reviewRuleLine(t, kReviewCategories, accounts, kVoiceCategoryRule),
              reviewText("记住「还款 → 微信 → 美元卡」"));
    // Neither of these texts may produce a rule line. The value goes into the keyword and the
    // remark alike, since a remark left as 午饭 could stand in for the keyword and bring the line
    // back.
    for (const char* keyword : {"KEY_DRAFT", "  "}) {
        QuickReviewForm none = f;
        none.ruleKeyword = reviewText(keyword);
        none.remarkText = reviewText(keyword);
        EXPECT_EQ(reviewRuleLine(none, kReviewCategories, accounts, kVoiceCategoryRule), QString()) << keyword;
    }
}

// Checks the way from a draft to form text, for a restored draft and a freshly parsed one.
TEST(VoiceReviewForm, FormsOfDraftsLeaveAZeroDiscountEmpty)
{
    VoiceRestoredDraft r;
    r.type = 0;
    // Amounts are given in minor units and shown with two decimals: 10000 becomes 100.00, and 500
    // further down becomes 5.00.
    r.amount = Money::minor(10000, reviewText("USD"));
    // The discount is present but zero. It must turn into an empty field, not 0.00.
    r.discount = Money::zero(reviewText("USD"));
    r.currency = reviewText("USD");
    r.remark = reviewText("午饭");
    const QuickReviewForm f = reviewFormOfRestored(r);
    EXPECT_EQ(f.amountText, reviewText("100.00"));
    EXPECT_EQ(f.discountText, QString());
    EXPECT_EQ(f.currency, reviewText("USD"));
    VoicePreParsedDraft d;
    d.amount = Money::minor(3500);
    d.discount = Money::minor(500);
    EXPECT_EQ(reviewFormOf(d).discountText, reviewText("5.00"));
}

namespace {

class VoiceConfirmTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The builder returns the new row ids as a tuple, unpacked here in the same order. The
        // tests use these ids instead of assuming what the database hands out.
        std::tie(food, wechat, dollars) = buildLedger(database, [](LedgerBuilder& b) {
            // USD is the one currency this setup adds, which is why a form in EUR can be refused
            // for lack of a rate.
            b.currency(QStringLiteral("USD"), QStringLiteral("0.6"));
            const qint64 meals = b.category(ledger::kDefaultBookId, QStringLiteral("餐饮"));
            return std::tuple{meals, b.account(QStringLiteral("微信")),
                              b.account(QStringLiteral("美元卡"), 0, {.currency = QStringLiteral("USD")})};
        });
        // Two lookups that differ in their last argument, 0 and 1, are joined into one list, so
        // the form can be matched against both kinds of category.
        categories = await(database->read([](db::Connection& c) {
            QList<catalog::CategoryRef> out = auto_bill::categoryRefsIn(c, 1, 0);
            out.append(auto_bill::categoryRefsIn(c, 1, 1));
            return out;
        }));
        accounts = await(database->read([](db::Connection& c) { return c.selectRows(db::AssetsTable()); }));
    }
    // Waits for the database to close before the members go, so the temporary folder is not
    // removed under an open file.
    void TearDown() override { await(database->close()); }

    // Builds a fresh context on each call, but the contexts share the fixture's counter, command
    // ids and messages. Two confirmations in one test therefore act like two presses on the same
    // sheet.
    QuickReviewContext context()
    {
        QuickReviewContext c;
        c.database = database;
        c.ledger = std::make_shared<ledger::LedgerService>(database);
        c.ruleStep.queries = std::make_shared<auto_bill::AutoBillQueries>(database);
        c.ruleStep.service = service;
        c.ruleStep.payloadTag = QString::fromLatin1(auto_bill::kVoiceLearnRuleTag);
        // The rule step and the record draw from one counter, so a test can read from its value
        // how many of the two took a number.
        c.ruleStep.nextSequence = [this] { return sequence++; };
        c.ruleStep.commandIdOf = [this](const nlohmann::ordered_json& p) { return ids->forPayload(p); };
        c.commandIds = ids;
        c.nextSequence = [this] { return sequence++; };
        c.messenger = &messages;
        // Reads the flag at the time of the call, so a test can make the sheet disappear by
        // changing one member.
        c.isShown = [this] { return shown; };
        return c;
    }
    // Blocks until the confirmation has finished, so callbacks that capture a test's locals by
    // reference do not run after those locals are gone.
    VoiceConfirmResult confirm(const QuickReviewForm& f, QuickReviewContext c)
    {
        return await(confirmVoiceReview(f, categories, accounts, 1, std::move(c)));
    }
    std::vector<db::LedgerRecord> records()
    {
        return await(database->read([](db::Connection& c) { return c.selectRows(db::RecordsTable()); }));
    }
    QList<auto_bill::AutoMapRule> rules() { return await(auto_bill::AutoBillQueries(database).listRules()); }

    // Members are built in this order and destroyed in reverse. The folder must come before the
    // database, whose file path is made from it, and the database before the service that takes
    // it.
    TempDir dir;
    std::shared_ptr<db::AppDatabase> database = db::openDatabaseFile(dir.file(QStringLiteral("app.sqlite")));
    std::shared_ptr<auto_bill::AutoBillService> service =
        std::make_shared<auto_bill::AutoBillService>(database, std::make_shared<ledger::LedgerService>(database),
                                                     std::make_shared<auto_bill::InMemoryAutoBillBridge>(), nullptr,
                                                     nullptr, std::make_shared<platform::InMemoryCredentialStore>());
    // Declared before messages so that it is destroyed after them. A QObject deletes the children
    // it still has, and messages is a member that must not be deleted that way.
    QObject parent;
    ShellMessages messages{&parent};
    std::shared_ptr<fw::CommandIds> ids = std::make_shared<fw::CommandIds>();
    QList<catalog::CategoryRef> categories;
    std::vector<db::Asset> accounts;
    qint64 food = 0;
    qint64 wechat = 0;
    qint64 dollars = 0;
    qint64 sequence = 0;
    bool shown = true;
};

} // namespace

// Books one expense with the rule option on, then checks the result, the stored row, the notice
// and the rule.
TEST_F(VoiceConfirmTest, ABookingRemembersTheRuleFirstAndShowsItsNotice)
{
    QuickReviewForm f = reviewForm(0, "35", food, wechat);
    f.learnRule = true;
    const VoiceConfirmResult r = confirm(f, context());
    EXPECT_TRUE(r.close);
    EXPECT_EQ(r.errorText, QString());
    const auto rows = records();
    ASSERT_EQ(rows.size(), 1u);
    // The text 35 is stored as 3500 minor units.
    EXPECT_EQ(rows[0].moneyMinor, 3500);
    EXPECT_EQ(messages.text(), reviewText("已确认入账 ¥35.00"));
    EXPECT_EQ(messages.actionLabel(), QString());
    ASSERT_EQ(rules().size(), 1);
    EXPECT_EQ(rules()[0].keyword, reviewText("午饭"));
    EXPECT_EQ(sequence, 2); // the rule and the record each took a value

    // The same form again is a new command, a second record.
    EXPECT_TRUE(confirm(f, context()).close);
    EXPECT_EQ(records().size(), 2u);
}

TEST_F(VoiceConfirmTest, AnExpenseWithoutAccountAndAPrefillThatBooksNothing)
{
    EXPECT_TRUE(confirm(reviewForm(0, "35", food, std::nullopt), context()).close);
    ASSERT_EQ(records().size(), 1u);
    // An expense without an account is stored with -1 as its account id, not with an empty column.
    EXPECT_EQ(records()[0].assetId, -1);

    std::optional<entry::SmartQuickPrefillResult> handed;
    QuickReviewContext c = context();
    // With this callback set, the form below is handed over through it and not booked. The
    // optional shows whether the callback ran at all.
    c.onPrefill = [&](entry::SmartQuickPrefillResult r) { handed = r; };
    QuickReviewForm f = reviewForm(0, "100", food, wechat, std::nullopt, "10");
    // The spoken currency is USD while the chosen account was created without one. The values
    // handed over must keep that currency, the discount and the account as the form had them.
    f.currency = reviewText("USD");
    f.learnRule = true;
    EXPECT_TRUE(confirm(f, c).close);
    ASSERT_TRUE(handed);
    EXPECT_EQ(handed->amount().decimal(), reviewText("100.00"));
    EXPECT_EQ(handed->discount()->decimal(), reviewText("10.00"));
    EXPECT_EQ(handed->currency(), reviewText("USD"));
    EXPECT_EQ(handed->assetId(), wechat);
    // The one row is the booking made at the top of this test.
    EXPECT_EQ(records().size(), 1u); // nothing booked
    EXPECT_EQ(rules().size(), 1); // the rule is still remembered
}

// One form is refused, corrected and sent again. The refusal must leave no row behind and must not
// block the second press.
TEST_F(VoiceConfirmTest, ARefusalKeepsTheFormAndTheNextPressIsANewCommand)
{
    QuickReviewForm f = reviewForm(0, "35", food, wechat);
    f.currency = reviewText("EUR"); // no rate
    VoiceConfirmResult r = confirm(f, context());
    EXPECT_FALSE(r.close);
    EXPECT_EQ(r.errorText, reviewText("请先设置 EUR 的有效汇率"));
    EXPECT_TRUE(records().empty());
    // Removing the currency is the only change, so the earlier refusal came from the missing rate
    // and nothing else in the form.
    f.currency.reset();
    r = confirm(f, context());
    EXPECT_TRUE(r.close);
    EXPECT_EQ(records().size(), 1u);

    // A sheet gone meanwhile shows nothing.
    shown = false;
    // This text is not an amount, so the form is refused again. With the sheet gone the result
    // still says not to close, but carries no message.
    f.amountText = reviewText("abc");
    r = confirm(f, context());
    EXPECT_FALSE(r.close);
    EXPECT_EQ(r.errorText, QString());
}

TEST_F(VoiceConfirmTest, ASymbolThatCannotBeReadAfterTheSaveStillConfirms)
{
    // The currency rows go unreadable once the currency step is done, when
    // the record's payload takes its counter value.
    QuickReviewContext c = context();
    // Lives outside the callback so that the refusal lasts beyond it, through the save and the
    // notice. As a local of the test it is gone before TearDown closes the database.
    std::optional<test::TableReadsRefused> refused;
    // Replaces only the record's counter. The rule step keeps the one from context(), so
    // remembering the rule does not trigger the refusal.
    c.nextSequence = [this, &refused] {
        refused.emplace(database, QByteArrayLiteral("currency"));
        return sequence++;
    };
    QuickReviewForm f = reviewForm(0, "35", food, dollars);
    f.learnRule = true;
    const VoiceConfirmResult r = confirm(f, c);
    EXPECT_TRUE(r.close);
    EXPECT_EQ(r.errorText, QString());
    // Only the currency table is unreadable, so the record can still be counted.
    EXPECT_EQ(records().size(), 1u);
    // Without a readable symbol the notice falls back to the currency code in front of the amount.
    EXPECT_EQ(messages.text(), reviewText("已确认入账 USD 35.00"));
}

} // namespace zm::test
