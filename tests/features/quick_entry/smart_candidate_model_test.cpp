// The smart quick entry's candidate list model over a real ledger file and
// the real OcrService: what each card shows (category, account, currency
// and symbol by the booking's rule, keys), the card's changes, the edit
// panel's result, the fill action of prefill mode, and the batch booking
// with the rows it leaves (the unticked stay, an emptied list clears the
// input, a list a parse put in during the booking stays whole).
#include "features/quick_entry/smart_candidate_model.h"

#include "data/db/tables/asset_table.h"
#include "data/db/tables/record_category_table.h"
#include "data/db/tables/record_table.h"
#include "platform/credential_store.h"
#include "features/framework/shell_messages.h"
#include "support/ledger_builder.h"
#include "support/test_support.h"

#include <QObject>
#include <QSignalSpy>

#include <map>

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::quick_entry;
using recognition::OcrBillCandidate;

namespace {

QString scm(const char* text) { return QString::fromUtf8(text); }

// The model is fed by hand: it knows the categories and accounts that SetUp hands it and is not
// told of later ledger writes. Bookings go through the real service, so tests can compare what a
// card shows with the row that was stored.
class SmartCandidateModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The seed's first expense category 餐饮 is hidden: the first
        // visible one is 购物.
        const auto ids = buildLedger(database, [](LedgerBuilder& b) {
            // The HKD account below and the later booking in dollars need these two currencies in
            // the ledger. No test here checks an amount converted at these rates.
            b.currency(QStringLiteral("USD"), QStringLiteral("0.14"));
            b.currency(QStringLiteral("HKD"), QStringLiteral("1.1"));
            std::map<QString, qint64> out;
            out[QStringLiteral("wechat")] = b.account(QStringLiteral("微信"));
            out[QStringLiteral("hk")] = b.account(QStringLiteral("港币卡"), 0, {.currency = QStringLiteral("HKD")});
            out[QStringLiteral("shut")] = b.account(QStringLiteral("旧卡"));
            b.accountStatus(out[QStringLiteral("shut")], 2);
            return out;
        });
        // at() throws on a key the builder did not fill, so a slip in a name ends the setup
        // instead of leaving an id of 0 for the tests to trip over.
        wechat = ids.at(QStringLiteral("wechat"));
        hk = ids.at(QStringLiteral("hk"));
        shut = ids.at(QStringLiteral("shut"));
        // These categories come with the seeded book and are not made by the builder, so their ids
        // have to be looked up by name.
        for (const db::RecordCategory& c : categoryRows()) {
            if (c.name == scm("餐饮"))
                food = c.id;
            if (c.name == scm("购物"))
                shopping = c.id;
            if (c.name == scm("工资"))
                salary = c.id;
        }
        // Hiding needs the id found just above, hence a second build. The rows are then read again
        // for the model, because the ones read before this step still have the category visible.
        buildLedger(database, [this](LedgerBuilder& b) { b.categoryHidden(food); });
        model.setCategories(categoryRows());
        // The candidate accounts: the closed card is not one.
        std::vector<db::Asset> usable;
        // The test leaves the closed account out itself, as the caller of setAccounts would. The
        // model's refusal to show or use it as a default rests on this list.
        for (const db::Asset& a :
             await(database->read([](db::Connection& c) { return c.selectRows(db::AssetsTable()); })))
            if (a.id != shut)
                usable.push_back(a);
        model.setAccounts(usable);
    }
    // A booking that a test started must have been awaited by now, since it works on the database
    // closed here.
    void TearDown() override { await(database->close()); }

    // Only the default book's categories are handed on. Any belonging to another book are dropped
    // here, so they cannot become the first visible one that the fallback picks.
    std::vector<db::RecordCategory> categoryRows()
    {
        std::vector<db::RecordCategory> out;
        for (const db::RecordCategory& c :
             await(database->read([](db::Connection& c) { return c.selectRows(db::RecordCategoriesTable()); })))
            if (c.accountBookId == ledger::kDefaultBookId)
                out.push_back(c);
        return out;
    }
    OcrBillCandidate bill(int index, qint64 units, const char* remark, bool selected = true)
    {
        OcrBillCandidate c;
        c.index = index;
        c.money = Money::minor(units);
        c.remark = scm(remark);
        c.title = scm(remark);
        // A visible category by default, so the card shows what the candidate stores. Tests of the
        // fallback set the hidden one themselves. The id is known only after SetUp has run.
        c.categoryId = shopping;
        c.recordTime = 1767000000000;
        c.selected = selected;
        return c;
    }
    SmartBatchContext context()
    {
        // isShown is left at its default here; the success message still arrives in messages, as
        // the booking test below checks.
        SmartBatchContext c;
        c.ocr = ocr;
        c.commandIds = commandIds;
        c.nextSequence = [this] { return sequence++; };
        c.messenger = &messages;
        return c;
    }
    SmartBatchOutcome book(bool hasOnCompleted = false)
    {
        // The model keeps no banner texts. What to show, whether to clear the input and whether to
        // tell the host come back in the outcome, and acting on them is left to the caller.
        return await(model.confirmBatch(ledger::kDefaultBookId, hasOnCompleted, context()));
    }
    std::vector<db::LedgerRecord> records()
    {
        return await(database->read([](db::Connection& c) { return c.selectRows(db::RecordsTable()); }));
    }
    // Reads through data() as a view would, so the tests see the shown value, which can differ
    // from the stored one reached through candidates().
    QVariant role(int row, SmartCandidateListModel::Role r) { return model.data(model.index(row), r); }

    TempDir dir;
    std::shared_ptr<db::AppDatabase> database = db::openDatabaseFile(dir.file(QStringLiteral("app.sqlite")));
    std::shared_ptr<recognition::OcrService> ocr = std::make_shared<recognition::OcrService>(
        database, std::make_shared<ledger::LedgerService>(database), net::HttpClientFactory{}, nullptr, nullptr,
        std::make_shared<platform::InMemoryCredentialStore>());
    QObject parent;
    ShellMessages messages{&parent};
    std::shared_ptr<fw::CommandIds> commandIds = std::make_shared<fw::CommandIds>();
    SmartCandidateListModel model;
    qint64 food = 0;
    qint64 shopping = 0;
    qint64 salary = 0;
    qint64 wechat = 0;
    qint64 hk = 0;
    qint64 shut = 0;
    qint64 sequence = 0;
};

} // namespace

TEST_F(SmartCandidateModelTest, CardsShowTheCurrencyTheBookingTakes)
{
    struct Case {
        const char* name;
        const char* remark;
        std::optional<QString> currency;
        bool onHkAccount;
        bool hkDefault;
        const char* amount;
        const char* editLabel; // the edit panel's amount label
    };
    // Each case has one source of the currency, save for "remark before the account": there the
    // remark names dollars on an HKD account and $12.00 wins over HK$12.00. With no source at all
    // the card falls back to ¥.
    const Case cases[] = {
        {"plain", "午饭", std::nullopt, false, false, "¥12.00", "金额（元）"},
        {"own USD", "午饭", QStringLiteral("USD"), false, false, "$12.00", "金额（USD）"},
        {"outside the symbol table", "午饭", QStringLiteral("XYZ"), false, false, "XYZ 12.00", "金额（XYZ）"},
        {"HKD account", "午饭", std::nullopt, true, false, "HK$12.00", "金额（HKD）"},
        {"remark names dollars", "美元午餐", std::nullopt, false, false, "$12.00", "金额（USD）"},
        {"remark before the account", "美元午餐", std::nullopt, true, false, "$12.00", "金额（USD）"},
        {"HKD batch default", "午饭", std::nullopt, false, true, "HK$12.00", "金额（HKD）"},
    };
    for (const Case& c : cases) {
        OcrBillCandidate b = bill(0, 1200, c.remark);
        b.currency = c.currency;
        if (c.onHkAccount)
            b.assetId = hk;
        // Set in every round, with -1 for no default, so that a default from one case cannot leak
        // into the next.
        model.setBatchDefaultAssetId(c.hkDefault ? hk : -1);
        model.replaceCandidates({b});
        EXPECT_EQ(role(0, SmartCandidateListModel::AmountTextRole).toString(), scm(c.amount)) << c.name;
        // The edit panel takes its label from the candidate value and the card its text from
        // another role. Checking both keeps the panel from naming one currency while the card
        // shows another.
        EXPECT_EQ(role(0, SmartCandidateListModel::CandidateRole).value<quick_entry::OcrCandidateValue>().amountLabel(),
                  scm(c.editLabel))
            << c.name;
    }

    // A default that is no longer a candidate account gives no currency,
    // and the field shows none.
    model.setBatchDefaultAssetId(shut);
    model.replaceCandidates({bill(0, 1200, "午饭")});
    EXPECT_EQ(role(0, SmartCandidateListModel::AmountTextRole).toString(), scm("¥12.00"));
    // The model still holds the closed account's id; only the shown value is -1. The fill test
    // below sees the stored id handed on.
    EXPECT_EQ(model.shownBatchDefault(), -1);
}

TEST_F(SmartCandidateModelTest, TheDollarLunchIsBookedInDollars)
{
    model.replaceCandidates({bill(0, 1200, "美元午餐")});
    EXPECT_EQ(role(0, SmartCandidateListModel::AmountTextRole).toString(), scm("$12.00"));
    // The candidate has no currency and no account, so the dollars can come only from its remark.
    // This ties the card's text to the row that the booking leaves.
    const SmartBatchOutcome out = book();
    // The text streamed after an assertion is evaluated only when it fails, so the empty optional
    // is not dereferenced on success.
    ASSERT_FALSE(out.error) << out.error->toStdString();
    const auto rows = records();
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_TRUE(rows[0].extraInfo);
    const nlohmann::json extra = nlohmann::json::parse(rows[0].extraInfo->toStdString());
    // The row keeps the amount the card showed, 12.00, as the string 1200 in minor units beside
    // its currency code.
    EXPECT_EQ(extra["curr"]["sc"], "USD") << extra.dump();
    EXPECT_EQ(extra["curr"]["sm"], "1200") << extra.dump();
}

TEST_F(SmartCandidateModelTest, TheCardShowsAndSendsWhatItShows)
{
    OcrBillCandidate hidden = bill(0, 500, "早饭");
    hidden.categoryId = food; // hidden: the card shows the first visible one
    OcrBillCandidate pay = bill(1, 800000, "工资");
    pay.type = 1;
    pay.categoryId = salary;
    pay.assetId = shut; // not a candidate account
    model.replaceCandidates({hidden, pay});

    // Only the shown category is the fallback; the candidate itself still stores the hidden one
    // until a change on the card writes it.
    EXPECT_EQ(role(0, SmartCandidateListModel::ShownCategoryIdRole).toLongLong(), shopping);
    EXPECT_EQ(role(0, SmartCandidateListModel::TypeTextRole).toString(), scm("支出"));
    EXPECT_EQ(role(1, SmartCandidateListModel::ShownCategoryIdRole).toLongLong(), salary);
    EXPECT_EQ(role(1, SmartCandidateListModel::ShownAssetIdRole).toLongLong(), -1);
    EXPECT_EQ(role(1, SmartCandidateListModel::TypeTextRole).toString(), scm("收入"));
    EXPECT_EQ(role(1, SmartCandidateListModel::CardKeyRole).toString(), scm("smart_quick_candidate_1"));
    EXPECT_EQ(role(1, SmartCandidateListModel::CheckKeyRole).toString(), scm("smart_quick_candidate_check_1"));
    EXPECT_EQ(role(1, SmartCandidateListModel::EditKeyRole).toString(), scm("smart_quick_candidate_edit_1"));
    EXPECT_EQ(role(1, SmartCandidateListModel::FillKeyRole).toString(), scm("smart_quick_candidate_fill_1"));
    for (const ui::OptionValue& o : model.expenseCategoryOptions())
        EXPECT_NE(o.value.toLongLong(), food) << "a hidden category is offered";

    // An account chosen on a card whose category was shown by fallback
    // stores that category with it.
    model.chooseAccount(0, wechat);
    EXPECT_EQ(model.candidates().items[0].categoryId, shopping);
    EXPECT_EQ(model.candidates().items[0].assetId, wechat);
    // "跟随默认" clears the account again.
    model.chooseAccount(0, -1);
    // The card's chooser uses -1 for no account, but the candidate must hold an empty optional: an
    // id of -1 would read as an account of its own and keep the batch default from applying.
    EXPECT_EQ(model.candidates().items[0].assetId, std::nullopt);

    // Income to expense: the first visible expense category.
    model.switchType(1);
    // Type and category change together, since an expense left under 工资 would be filed in an
    // income category. Switching back replaces the category once more.
    EXPECT_EQ(model.candidates().items[1].type, 0);
    EXPECT_EQ(model.candidates().items[1].categoryId, shopping);
    model.switchType(1);
    EXPECT_EQ(model.candidates().items[1].categoryId, salary);

    // The spy is made only now, after the changes above, so its count covers the one tick that
    // follows.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.setSelected(1, false);
    EXPECT_FALSE(model.candidates().items[1].selected);
    EXPECT_EQ(model.tickedCount(), 1);
    EXPECT_EQ(model.batchButtonText(), scm("批量入账 (1)"));
    EXPECT_EQ(model.headerText(), scm("多笔账单核对（已选 1 / 2 笔）"));
    ASSERT_EQ(changed.count(), 1); // only the changed row
    // The first argument of dataChanged is the top left index. Reporting the whole list for one
    // tick would make a view refresh cards that did not change.
    EXPECT_EQ(changed[0][0].toModelIndex().row(), 1);
}

TEST_F(SmartCandidateModelTest, AnEditReplacesAmountAndRemarkOnly)
{
    OcrBillCandidate first = bill(0, 500, "早饭");
    first.assetId = wechat;
    first.selected = false;
    model.replaceCandidates({first, bill(1, 900, "午饭")});
    // The generation stands for the list the edit panel was opened on. It is taken at the opening
    // and handed back with the result, so the model can tell whether the list is still the same.
    const int opened = model.generation();
    // The result is a variant that holds the candidate only if the input is accepted. Here 12.5
    // becomes 1250 minor units and the blanks around the remark are cut off.
    const auto edited = quick_entry::editedCandidate(first, QStringLiteral("12.5"), QStringLiteral("  早餐  "));
    ASSERT_TRUE(std::holds_alternative<OcrBillCandidate>(edited));
    OcrBillCandidate changed = std::get<OcrBillCandidate>(edited);
    changed.selected = true; // whatever else the copy carries is not applied
    changed.assetId = std::nullopt;
    // The panel's copy may be older than the card, so only amount and remark are taken over. The
    // tick and the account stay as the model has them, whatever the copy says.
    EXPECT_TRUE(model.editMultiCandidate(quick_entry::OcrCandidateValue(changed), opened));

    const OcrBillCandidate after = model.candidates().items[0];
    EXPECT_EQ(after.money, Money::minor(1250));
    EXPECT_EQ(after.remark, scm("早餐"));
    EXPECT_FALSE(after.selected);
    EXPECT_EQ(after.assetId, wechat);
    EXPECT_EQ(after.categoryId, shopping);
    EXPECT_EQ(model.candidates().items[1], bill(1, 900, "午饭"));

    // A panel opened on a list a parse has replaced since changes nothing.
    model.replaceCandidates({bill(0, 300, "茶")});
    // The new list also has a candidate with index 0, so the edit would find a target. Only the
    // outdated generation stops it from overwriting 茶 with the breakfast.
    EXPECT_FALSE(model.editMultiCandidate(quick_entry::OcrCandidateValue(changed), opened));
    EXPECT_EQ(model.candidates().items[0].remark, scm("茶"));
}

TEST_F(SmartCandidateModelTest, FillHandsTheCardsBillInPrefillModeOnly)
{
    OcrBillCandidate hidden = bill(0, 1200, "早饭");
    hidden.categoryId = food;
    hidden.discount = Money::minor(100);
    hidden.currency = QStringLiteral("USD");
    model.replaceCandidates({hidden});
    model.setBatchDefaultAssetId(shut); // stored as it is, unchecked
    QSignalSpy filled(&model, &SmartCandidateListModel::fillRequested);

    model.fill(0);
    // The spy stays attached for the whole test and its count adds up: 0 here, then 1, 2 and 4.
    // Each check below reads the entry of its own call.
    EXPECT_EQ(filled.count(), 0); // not in prefill mode

    model.setPrefillMode(true);
    EXPECT_TRUE(model.prefillMode());
    model.fill(0);
    ASSERT_EQ(filled.count(), 1);
    const auto value = filled[0][0].value<quick_entry::SmartQuickPrefillValue>();
    const entry::SmartQuickPrefillResult r = value.result();
    EXPECT_EQ(r.type(), 0);
    EXPECT_EQ(r.amount(), Money::minor(1200));
    EXPECT_EQ(r.discount(), Money::minor(100));
    EXPECT_EQ(r.currency(), QStringLiteral("USD"));
    // The bill is handed over with the category the card showed, not the hidden one it stored, so
    // the form receives a category the user has seen.
    EXPECT_EQ(r.categoryId(), shopping);
    // A fill passes the default on as it was stored, while a batch booking ignores the same
    // account because it is no candidate.
    EXPECT_EQ(r.assetId(), shut);
    EXPECT_EQ(r.toAssetId(), std::nullopt);
    EXPECT_EQ(r.remark(), scm("早饭"));
    EXPECT_EQ(r.recordTime(), 1767000000000);
    EXPECT_TRUE(records().empty());

    // The candidate's own account before the default.
    model.chooseAccount(0, wechat);
    model.fill(0);
    ASSERT_EQ(filled.count(), 2);
    EXPECT_EQ(filled[1][0].value<quick_entry::SmartQuickPrefillValue>().result().assetId(), wechat);

    // The currency a remark names is handed on as the card shows it; none
    // named, none handed (the account's).
    model.replaceCandidates({bill(0, 1200, "美元午餐"), bill(1, 800, "午饭")});
    model.fill(0);
    model.fill(1);
    ASSERT_EQ(filled.count(), 4);
    EXPECT_EQ(filled[2][0].value<quick_entry::SmartQuickPrefillValue>().result().currency(), QStringLiteral("USD"));
    // The closed account is still the batch default here and adds no currency, so the empty value
    // leaves the choice to whoever receives the bill.
    EXPECT_EQ(filled[3][0].value<quick_entry::SmartQuickPrefillValue>().result().currency(), std::nullopt);
}

TEST_F(SmartCandidateModelTest, TheTickedAreBookedAndTheirRowsLeave)
{
    model.replaceCandidates({bill(0, 2550, "午饭"), bill(1, 1200, "咖啡", false)});
    EXPECT_EQ(model.batchButtonText(), scm("批量入账 (1)"));
    // Two spies tell the ways of emptying a row apart: rowsRemoved lets a view keep its other
    // delegates, while a model reset would make it build all of them anew.
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    SmartBatchOutcome out = book();
    ASSERT_EQ(records().size(), 1u);
    EXPECT_EQ(records()[0].moneyMinor, 2550);
    EXPECT_EQ(messages.text(), scm("已成功批量入账 1 笔账单"));
    EXPECT_EQ(out.info, scm("已成功批量入账 1 笔账单"));
    EXPECT_FALSE(out.error);
    EXPECT_FALSE(out.clearInput);
    EXPECT_FALSE(out.callCompleted);
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(role(0, SmartCandidateListModel::RemarkRole).toString(), scm("咖啡"));
    EXPECT_EQ(removed.count(), 1); // the booked row left; the other kept its delegate
    EXPECT_EQ(reset.count(), 0);
    // One bill is left, but it is not ticked, so the button is off. Calling confirmBatch
    // regardless, as below, is still answered with an error and books nothing.
    EXPECT_FALSE(model.batchEnabled());

    // Nothing ticked: refused before any work.
    out = book();
    EXPECT_EQ(out.error, scm("请至少勾选一笔需要入账的记录"));
    EXPECT_EQ(records().size(), 1u);

    // The last one booked: the section goes with the input.
    model.setSelected(0, true);
    // setSelected takes the row, not the candidate's index: the coffee was built with index 1 and
    // has moved up to row 0.
    out = book();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_TRUE(out.clearInput);
    EXPECT_EQ(records().size(), 2u);
}

TEST_F(SmartCandidateModelTest, TheDefaultAccountAppliesWhileItIsACandidate)
{
    model.setBatchDefaultAssetId(wechat);
    EXPECT_EQ(model.shownBatchDefault(), wechat);
    // The default chosen before this call survives the replacement of the list, so a new parse
    // does not undo the user's choice of account.
    model.replaceCandidates({bill(0, 2550, "午饭")});
    book();
    ASSERT_EQ(records().size(), 1u);
    EXPECT_EQ(records()[0].assetId, wechat);

    model.setBatchDefaultAssetId(shut); // no longer a candidate account: ignored
    model.replaceCandidates({bill(0, 1000, "晚饭")});
    book();
    ASSERT_EQ(records().size(), 2u);
    for (const db::LedgerRecord& r : records())
        if (r.moneyMinor == 1000)
            EXPECT_EQ(r.assetId, -1);
}

TEST_F(SmartCandidateModelTest, OnePressBooksOnceAndOnCompletedKeepsTheList)
{
    model.replaceCandidates({bill(0, 2550, "午饭")});
    // The task runs to its first suspension within the call, so the button is already off and
    // shows its running text before the event loop turns.
    QCoro::Task<SmartBatchOutcome> running = model.confirmBatch(1, false, context());
    EXPECT_TRUE(model.submitting());
    EXPECT_FALSE(model.batchEnabled());
    EXPECT_EQ(model.batchButtonText(), scm("入账中…"));
    // The second press gives an outcome with neither notice nor error, so the caller has nothing
    // to show and the banner of the running booking is not disturbed.
    const SmartBatchOutcome second = book(); // the second press
    EXPECT_FALSE(second.info);
    EXPECT_FALSE(second.error);
    await(std::move(running));
    EXPECT_EQ(records().size(), 1u);
    EXPECT_FALSE(model.submitting());

    model.replaceCandidates({bill(0, 300, "茶")});
    const SmartBatchOutcome out = book(true);
    // The host is told in place of a notice, and the booked row stays in the list. The second
    // record shows that the booking did take place.
    EXPECT_TRUE(out.callCompleted);
    EXPECT_FALSE(out.info);
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(records().size(), 2u);
}

TEST_F(SmartCandidateModelTest, AnErrorThatIsNoRefusalKeepsTheListAndFreesTheButton)
{
    model.replaceCandidates({bill(0, 2550, "午饭")});
    SmartBatchContext broken = context();
    // The exception leaves the counter in the middle of the booking and is not one of the
    // service's refusals. It must end in the general message, without the text "no counter", and
    // must not leave submitting set, or the button would stay off.
    broken.nextSequence = []() -> qint64 { throw std::logic_error("no counter"); };
    const SmartBatchOutcome out = await(model.confirmBatch(1, false, broken));
    EXPECT_EQ(out.error, scm("操作未完成，请重试。"));
    EXPECT_FALSE(out.info);
    EXPECT_FALSE(model.submitting());
    EXPECT_TRUE(model.batchEnabled());
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_TRUE(records().empty());
}

TEST_F(SmartCandidateModelTest, AParseFinishingDuringTheBookingKeepsItsList)
{
    model.replaceCandidates({bill(0, 2550, "午饭")});
    QCoro::Task<SmartBatchOutcome> running = model.confirmBatch(1, false, context());
    // This runs while the booking is suspended. The new list starts at index 0 again, like the
    // booked bill, so the clean-up has to notice that the list was replaced and not go by the
    // index.
    model.replaceCandidates({bill(0, 900, "新的一笔"), bill(1, 800, "另一笔")}); // the parse's list
    const SmartBatchOutcome out = await(std::move(running));
    EXPECT_EQ(records().size(), 1u);
    EXPECT_EQ(out.info, scm("已成功批量入账 1 笔账单"));
    // All bills of the old list were booked, which would otherwise clear the input. The input now
    // belongs to the new list, so it must stay.
    EXPECT_FALSE(out.clearInput);
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(role(0, SmartCandidateListModel::RemarkRole).toString(), scm("新的一笔"));
    EXPECT_TRUE(role(0, SmartCandidateListModel::SelectedRole).toBool());
    EXPECT_EQ(model.tickedCount(), 2);
}

TEST_F(SmartCandidateModelTest, AModelGoneDuringTheBookingIsLeftAlone)
{
    // The model is on the heap because it has to die before the task ends. The service, the ids
    // and the messages belong to the fixture and stay alive for the booking.
    auto gone = std::make_unique<SmartCandidateListModel>();
    gone->replaceCandidates({bill(0, 2550, "午饭")});
    QCoro::Task<SmartBatchOutcome> running = gone->confirmBatch(1, false, context());
    gone.reset();
    // On resuming, the coroutine must find out that its model is gone before touching it. It then
    // returns an outcome without notice or clearing, although the row was written.
    const SmartBatchOutcome out = await(std::move(running));
    EXPECT_FALSE(out.info);
    EXPECT_FALSE(out.clearInput);
    EXPECT_EQ(records().size(), 1u); // the booking itself stands
}

} // namespace zm::test
