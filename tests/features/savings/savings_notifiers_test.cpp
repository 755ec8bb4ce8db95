// The savings plan editor and detail state over a ledger file: the editor's
// preview, refusals, draft, accounts and command ids, its save followed by
// the automatic saving; the detail's dialog inputs (amount rounding, the
// refusal of 0 before any write, the slot's day at the current time), the
// cumulative preview and the masks.
#include "data/savings/savings_service.h"
#include "domain/savings/savings_plan.h"
#include "features/framework/app_providers.h"
#include "features/framework/screen_inputs.h"
#include "features/savings/savings_detail_notifier.h"
#include "features/savings/savings_editor_notifier.h"
#include "features/savings/savings_list_notifier.h"
#include "support/failure_expect.h"
#include "support/ledger_builder.h"
#include "support/local_time.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::savings;
namespace {

// The members initialise in declaration order, and that order matters: the time zone is set before
// localMs computes the clock's start, and the clock exists before the database that reads it. The
// container comes after the database and so is destroyed first.
class SavingsNotifiersTest : public ::testing::Test {
protected:
    SavingsNotifiersTest()
    {
        // Amounts are in minor units, so the first account opens with 1000.00. The first two are
        // CNY accounts and the third is in USD, which gives the currency filter in the account
        // picker something to leave out.
        buildLedger(database, [this](LedgerBuilder& b) {
            cash = b.account(QStringLiteral("现金"), 100000);
            bank = b.account(QStringLiteral("储蓄卡"), 0);
            dollars = b.account(QStringLiteral("美元卡"), 0, {.currency = QStringLiteral("USD")});
        });
        // The notifiers reach the ledger through the container, so the database has to be injected
        // before a test hands the container to one of them.
        fw::ScreenInputs::injectDatabase(&container, database);
        container.setState(initialStartupSyncPendingProvider, false);
    }
    ~SavingsNotifiersTest() override
    {
        // Provider work may still be reading the ledger, so closing waits for the container to
        // fall idle. The result is ignored: after a timeout the database is closed all the same.
        waitUntil([&] { return container.isIdle(); });
        await(database->close());
    }

    // Handing over the container starts the loading, so whatever the load depends on, such as the
    // plan id, must be set before this call. A failed ASSERT leaves just this helper; the calling
    // test runs on.
    void open(SavingsEditorNotifier& vm)
    {
        vm.setContainer(&container);
        ASSERT_TRUE(waitUntil([&] { return !vm.loading(); }));
    }
    // Saves past the editor, straight through the service. A fresh UUID as the command id makes
    // each call a command of its own.
    qint64 savePlan(const SavingsPlanDraft& d)
    {
        SavingsService s(database);
        return await(s.savePlan(QUuid::createUuid().toString(QUuid::WithoutBraces), d, std::nullopt));
    }
    // Gives the first column of the last row, or -1 when the query finds no row, so a missing row
    // can't pass for a count of 0.
    qint64 scalar(const QString& sql)
    {
        return await(database->read([sql](db::Connection& c) {
            qint64 out = -1;
            c.forEachRow(sql, {}, [&](const db::RowCursor& row) { out = row.integer(0); });
            return out;
        }));
    }

    ScopedTimeZone zone{"Europe/Berlin"};
    TempDir dir;
    // The database clock reads this field through the fixture at each call. The late hour makes a
    // time of day distinguishable from the local midnights used for plan dates.
    qint64 now = localMs(2024, 3, 5, 21, 15);
    std::shared_ptr<db::AppDatabase> database = db::openDatabaseFile(dir.file(QStringLiteral("savings.sqlite")),
                                                                     db::DatabaseOptions{[this] { return now; }, {}});
    fw::ProviderContainer container;
    qint64 cash = 0, bank = 0, dollars = 0;
};

// ---- the editor ---------------------------------------------------------------------------

TEST_F(SavingsNotifiersTest, EditorPreviewFollowsTypeDatesAndAmounts)
{
    SavingsEditorNotifier vm;
    open(vm);
    // A new form has no dates yet, so there is nothing to count.
    EXPECT_FALSE(vm.previewReady());
    vm.pickStart(2024, 1, 1);
    vm.pickEnd(2024, 1, 10);
    // Incremental by default, 10.00 rising by 10.00: ten times 10.00 plus 45 times 10.00.
    EXPECT_EQ(vm.previewCountText(), QStringLiteral("预计共 10 期"));
    EXPECT_EQ(vm.previewTargetText(), QStringLiteral("目标总额 ¥550.00"));
    // A malformed increment makes the total unknown but leaves the number of slots alone, since
    // that depends on the dates.
    vm.setIncrementText(QStringLiteral("abc"));
    EXPECT_EQ(vm.previewTargetText(), QStringLiteral("目标总额 --"));
    // A fixed plan ignores the increment, so the "abc" still in that field does no harm: 10 slots
    // of 10.00 make 100.00.
    vm.setPlanType(SavingsPlanType::fixed);
    EXPECT_EQ(vm.previewTargetText(), QStringLiteral("目标总额 ¥100.00"));
    // An end before the start previews nothing and refuses to save.
    vm.pickEnd(2023, 12, 31);
    EXPECT_EQ(vm.previewCountText(), QStringLiteral("预计共 0 期"));
    EXPECT_EQ(vm.previewTargetText(), QStringLiteral("目标总额 --"));
    // The name is checked before the dates, so without one the refusal would be about the name.
    vm.setNameText(QStringLiteral("旅行"));
    expectFailure([&] { vm.buildDraft(); }, FailureCode::validation, QStringLiteral("结束日期不能早于开始日期"));
    // Picking a start after the end moves the end to it.
    vm.pickStart(2024, 2, 1);
    EXPECT_EQ(vm.endDateText(), QStringLiteral("2024-02-01"));
    EXPECT_EQ(vm.previewCountText(), QStringLiteral("预计共 1 期"));
}

// The form reports the first thing wrong with it. Each case therefore fills in what is checked
// earlier and leaves its own field bad; "no start" also lacks an end, yet hears about the start.
TEST_F(SavingsNotifiersTest, EditorRefusesAnIncompleteFormInOrder)
{
    struct Case {
        const char* what;
        std::function<void(SavingsEditorNotifier&)> setUp;
        QString message;
    };
    const std::vector<Case> cases = {
        {"blank name", [](SavingsEditorNotifier& vm) { vm.setNameText(QStringLiteral("  ")); },
         QStringLiteral("请输入计划名称")},
        {"no start", [](SavingsEditorNotifier&) {}, QStringLiteral("请选择开始日期")},
        {"no end", [](SavingsEditorNotifier& vm) { vm.pickStart(2024, 1, 1); }, QStringLiteral("请选择结束日期")},
        {"empty start amount",
         [](SavingsEditorNotifier& vm) {
             // Both dates are given so that the check gets as far as the amount.
             vm.pickStart(2024, 1, 1);
             vm.pickEnd(2024, 1, 2);
             vm.setStartAmountText(QString());
         },
         QStringLiteral("请输入起始金额")},
        {"fixed amount of 0",
         [](SavingsEditorNotifier& vm) {
             // The zero is well formed, so it passes the parser and is refused for its value, with
             // a message of its own.
             vm.setPlanType(SavingsPlanType::fixed);
             vm.pickStart(2024, 1, 1);
             vm.pickEnd(2024, 1, 2);
             vm.setStartAmountText(QStringLiteral("0"));
         },
         QStringLiteral("每期金额须大于 0")},
        {"malformed increment",
         [](SavingsEditorNotifier& vm) {
             vm.pickStart(2024, 1, 1);
             vm.pickEnd(2024, 1, 2);
             vm.setIncrementText(QStringLiteral("1x"));
         },
         QStringLiteral("请输入十进制金额")},
        {"free without target",
         [](SavingsEditorNotifier& vm) {
             // The end date is left out too, but a free plan doesn't need one, so the missing
             // target is what gets reported.
             vm.setPlanType(SavingsPlanType::free);
             vm.pickStart(2024, 1, 1);
         },
         QStringLiteral("请输入目标金额")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh editor per case keeps one case's dates or plan type from leaking into the next.
        SavingsEditorNotifier vm;
        open(vm);
        // The valid name goes in before the case's own setup, so that the blank name case can
        // overwrite it.
        vm.setNameText(QStringLiteral("旅行"));
        c.setUp(vm);
        expectFailure([&] { vm.buildDraft(); }, FailureCode::validation, c.message);
    }
}

TEST_F(SavingsNotifiersTest, EditorFreePlanSendsNoCycleNoEndAndNoAutoSave)
{
    SavingsEditorNotifier vm;
    open(vm);
    // Automatic saving is switched on first, to show that choosing the free type takes it back.
    vm.setAutoPlan(true);
    vm.setPlanType(SavingsPlanType::free);
    EXPECT_FALSE(vm.autoPlan());
    vm.setNameText(QStringLiteral(" 应急金 "));
    // Half a cent rounds up: 12.345 is 1234.5 minor units and becomes 1235.
    vm.setTargetText(QStringLiteral("12.345"));
    vm.pickStart(2024, 3, 1);
    const SavingsPlanDraft d = vm.buildDraft();
    EXPECT_EQ(d.name, QStringLiteral("应急金"));
    // In a draft, -1 stands for no cycle and for no end date, while an amount that doesn't apply
    // is an empty optional.
    EXPECT_EQ(d.cycleType, -1);
    EXPECT_EQ(d.endDate, -1);
    EXPECT_FALSE(d.autoPlan);
    EXPECT_EQ(d.customPlanMoneyMinor, std::optional<BigInt>(1235));
    EXPECT_EQ(d.startDate, localMs(2024, 3, 1));
    // The form starts with 10.00 as its start amount, but a free plan must not send it.
    EXPECT_FALSE(d.startMoneyMinor.has_value());
    // No account was chosen, so the draft falls back to CNY.
    EXPECT_EQ(d.currency, std::optional<QString>(QStringLiteral("CNY")));
}

TEST_F(SavingsNotifiersTest, EditorSavesOnceThenRunsTheAutoSave)
{
    SavingsEditorNotifier vm;
    open(vm);
    vm.setNameText(QStringLiteral("旅行"));
    vm.setPlanType(SavingsPlanType::fixed);
    // The plan starts two days before the clock's 5 March and runs past it, so some slots are
    // already due at saving and the rest are not.
    vm.pickStart(2024, 3, 3);
    vm.pickEnd(2024, 3, 31);
    vm.setFromId(int(cash));
    vm.setToId(int(bank));
    vm.setAutoPlan(true);
    // Two quick presses: the second is refused while the first runs.
    auto first = vm.saveAsync();
    auto second = vm.saveAsync();
    // The refused call is awaited first. Both calls were made before either was awaited, so the
    // first save was still running when the second came.
    EXPECT_FALSE(await(std::move(second)));
    EXPECT_TRUE(await(std::move(first)));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM money_save_plan")), 1);
    // 3, 4 and 5 March at local midnight.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM money_save_plan_record")), 3);
    // The automatic saving dates a record by its slot, not by the moment it runs; otherwise the
    // earliest would be 5 March at 21:15.
    EXPECT_EQ(scalar(QStringLiteral("SELECT MIN(record_date) FROM money_save_plan_record")), localMs(2024, 3, 3));
    // The next date is the first slot after today: 5 March has been saved, so it moves to 6 March.
    EXPECT_EQ(scalar(QStringLiteral("SELECT next_save_date FROM money_save_plan")), localMs(2024, 3, 6));
}

TEST_F(SavingsNotifiersTest, EditorReusesTheCommandIdOfAnUnchangedFailedSave)
{
    SavingsEditorNotifier vm;
    open(vm);
    // With 51 characters the name is one over the limit of 50. The form is otherwise complete, so
    // the length alone makes the save fail.
    vm.setNameText(QString(51, QLatin1Char('x')));
    vm.pickStart(2024, 1, 1);
    vm.pickEnd(2024, 1, 10);
    EXPECT_FALSE(await(vm.saveAsync()));
    EXPECT_EQ(vm.error(), QStringLiteral("计划名称须为 1–50 字"));
    const QString id = vm.lastCommandId();
    // Nothing in the form has changed, so this is a retry of the same command and keeps its id.
    // Editing the name below makes it a different command, which needs a new id.
    EXPECT_FALSE(await(vm.saveAsync()));
    EXPECT_EQ(vm.lastCommandId(), id);
    vm.setNameText(QStringLiteral("旅行"));
    EXPECT_TRUE(await(vm.saveAsync()));
    EXPECT_NE(vm.lastCommandId(), id);
}

TEST_F(SavingsNotifiersTest, EditorOfAPlanLocksItsCurrencyAndKeepsAHiddenAccount)
{
    // The draft gives no increment, and the editor still shows 10.00 in that field when it opens
    // the plan.
    SavingsPlanDraft d;
    d.name = QStringLiteral("旅行");
    d.planType = 2;
    d.startDate = localMs(2024, 1, 1);
    d.endDate = localMs(2024, 1, 10);
    d.startMoneyMinor = 1000;
    d.fromAssetId = cash;
    d.toAssetId = bank;
    const qint64 plan = savePlan(d);
    // The account is hidden after the plan was saved, by writing its status directly, so the plan
    // now points to an account that a new plan would not be offered.
    await(database->write([this](db::Connection& c) {
        return c.execute(QStringLiteral("UPDATE asset SET status = 1 WHERE id = ?1"), {bank});
    }));
    SavingsEditorNotifier vm;
    // The plan id must be in place before open() starts the loading.
    vm.setPlanId(int(plan));
    open(vm);
    EXPECT_EQ(vm.nameText(), QStringLiteral("旅行"));
    EXPECT_EQ(vm.startAmountText(), QStringLiteral("10.00"));
    EXPECT_EQ(vm.incrementText(), QStringLiteral("10.00"));
    EXPECT_EQ(vm.lockedCurrency(), QStringLiteral("CNY"));
    QStringList toNames;
    for (const ui::AccountPickerEntry& v : vm.toOptions())
        toNames << v.name;
    // The USD account is left out; the hidden selected account stays, marked.
    toNames.sort();
    QStringList expected{QStringLiteral("现金"), QStringLiteral("储蓄卡 (已停用)")};
    expected.sort();
    EXPECT_EQ(toNames, expected);
    // The hidden account must survive an edit: if it were dropped here, saving the plan for
    // another reason would lose its target account.
    EXPECT_EQ(vm.effectiveToId(), int(bank));
    EXPECT_EQ(vm.buildDraft().toAssetId, bank);
}

TEST_F(SavingsNotifiersTest, EditorOfAMissingPlanShowsTheConflict)
{
    SavingsEditorNotifier vm;
    // No plan has been saved in this test, so no row has this id. Loading must still finish, or
    // open() would wait in vain.
    vm.setPlanId(42);
    open(vm);
    EXPECT_EQ(vm.error(), QStringLiteral("存钱计划不存在或已删除"));
}

// ---- the detail --------------------------------------------------------------------------

class SavingsDetailTest : public SavingsNotifiersTest {
protected:
    // Ten daily slots, 1 to 10 March, of 10.00 from cash to bank. With the clock on 5 March, the
    // plan is half way through.
    qint64 dailyPlan()
    {
        SavingsPlanDraft d;
        d.name = QStringLiteral("旅行");
        d.planType = 2;
        d.startDate = localMs(2024, 3, 1);
        d.endDate = localMs(2024, 3, 10);
        d.startMoneyMinor = 1000;
        d.fromAssetId = cash;
        d.toAssetId = bank;
        return savePlan(d);
    }
    // This overload hides the editor's open() of the base class within this fixture. The plan id
    // again goes in before the container.
    void open(SavingsDetailNotifier& vm, qint64 plan)
    {
        vm.setPlanId(int(plan));
        vm.setContainer(&container);
        ASSERT_TRUE(waitUntil([&] { return !vm.loading(); }));
    }
};

TEST_F(SavingsDetailTest, DialogAmountsRoundHalfUpAndZeroIsRefusedBeforeAnyWrite)
{
    // Surrounding blanks are dropped and 100.5 minor units round up to 101. The nearest double to
    // 1.005 lies just below it, so rounding through a double would give 100.
    EXPECT_EQ(SavingsDetailNotifier::parseDepositMinor(QStringLiteral(" 1.005 ")), BigInt(101));
    expectFailure([] { SavingsDetailNotifier::parseDepositMinor(QStringLiteral("1..0")); }, FailureCode::validation,
                  QStringLiteral("请输入十进制金额"));
    // 21:15 today, on a slot three days earlier.
    EXPECT_EQ(SavingsDetailNotifier::slotCheckInTime(LocalCalendarDate(2024, 3, 2), now), localMs(2024, 3, 2, 21, 15));

    const qint64 plan = dailyPlan();
    SavingsDetailNotifier vm;
    open(vm, plan);
    EXPECT_EQ(vm.slotCount(), 10);
    // Slot indexes start at 0 but titles count from 1, so index 1 is the second slot, on 2 March.
    EXPECT_EQ(vm.slotDialogSetup(1).title, QStringLiteral("第 2 期打卡（2024-03-02）"));
    EXPECT_EQ(vm.slotDialogSetup(1).amount, QStringLiteral("10.00"));
    for (const char* amount : {"0", "-1"}) {
        SCOPED_TRACE(amount);
        QString message;
        // The connection fires once and is then gone, which matters because the slot writes to a
        // string that lives for one pass of the loop.
        QObject::connect(
            &vm, &SavingsDetailNotifier::dialogFinished, &vm, [&message](bool, const QString& m) { message = m; },
            Qt::SingleShotConnection);
        EXPECT_FALSE(await(vm.submitSlotCheckInAsync(1, QString::fromLatin1(amount), QString(), now)));
        EXPECT_EQ(message, QStringLiteral("存入金额须大于 0"));
        // No command id has been taken, which shows that the amount was refused before a write was
        // prepared.
        EXPECT_TRUE(vm.lastCommandId().isEmpty());
    }
    EXPECT_TRUE(await(vm.submitSlotCheckInAsync(1, QStringLiteral("1.005"), QStringLiteral(" 备注 "), now)));
    EXPECT_EQ(scalar(QStringLiteral("SELECT record_date FROM money_save_plan_record")), localMs(2024, 3, 2, 21, 15));
    EXPECT_EQ(scalar(QStringLiteral("SELECT record_money_minor FROM money_save_plan_record")), 101);
    // The submit can finish before the changed record has come back through the providers, so the
    // slot is polled.
    ASSERT_TRUE(waitUntil([&] { return vm.slotAt(1).saved; }));
    EXPECT_EQ(vm.slotAt(1).title, QStringLiteral("第2期 · ¥1.01"));
    // The running total is the planned one, 2 × 10.00 = 20.00, although just 1.01 was deposited in
    // this slot. The note has lost its blanks.
    EXPECT_EQ(vm.slotAt(1).subtitle, QStringLiteral("2024-03-02 · 累计 ¥20.00 · 备注"));
    EXPECT_EQ(vm.header().savedText, QStringLiteral("¥1.01"));
}

TEST_F(SavingsDetailTest, TheConductTipCountsToTheLocalDateProvidersDayAndFollowsIt)
{
    const qint64 plan = dailyPlan();
    // The provider's day differs from the database clock's 5 March, so a tip counted from the
    // clock would fail here.
    container.setState(localDateProvider, QDate(2024, 3, 4));
    SavingsDetailNotifier vm;
    open(vm, plan);
    const auto tipOn = [](int day) {
        return formatConductTip(localMs(2024, 3, 10), localMs(2024, 3, 1), 0, LocalCalendarDate(2024, 3, day));
    };
    // If the two days gave the same text, the check that the tip follows the day would prove
    // nothing.
    ASSERT_NE(tipOn(4), tipOn(7));
    EXPECT_EQ(vm.header().conductTip, tipOn(4));
    // Nothing is written to the ledger here, so the new tip can come from the changed day alone.
    container.setState(localDateProvider, QDate(2024, 3, 7));
    EXPECT_TRUE(waitUntil([&] { return vm.header().conductTip == tipOn(7); }));
}

TEST_F(SavingsDetailTest, TheListsConductTipsCountToTheLocalDateProvidersDayAndFollowIt)
{
    dailyPlan();
    container.setState(localDateProvider, QDate(2024, 3, 4));
    SavingsListNotifier vm;
    vm.setContainer(&container);
    const auto subtitleOn = [](int day) {
        // The arguments 2 and 1 are the plan type and the cycle of the plan that dailyPlan()
        // saves.
        return SavingsListNotifier::kindAndCycle(2, 1) + QStringLiteral("  ")
            + formatConductTip(localMs(2024, 3, 10), localMs(2024, 3, 1), 0, LocalCalendarDate(2024, 3, day));
    };
    // The list may still be empty while it loads. An empty string then lets the wait poll on
    // instead of reading the front of an empty list.
    const auto shown = [&] {
        const QList<SavingsPlanCardValue> plans = vm.activePlans();
        return plans.isEmpty() ? QString() : plans.front().subtitle;
    };
    ASSERT_NE(subtitleOn(4), subtitleOn(7));
    EXPECT_TRUE(waitUntil([&] { return shown() == subtitleOn(4); })) << shown().toStdString();
    container.setState(localDateProvider, QDate(2024, 3, 7));
    EXPECT_TRUE(waitUntil([&] { return shown() == subtitleOn(7); })) << shown().toStdString();
}

TEST_F(SavingsDetailTest, CumulativePreviewShowsExactlyTheDifference)
{
    SavingsPlanDraft d;
    d.name = QStringLiteral("应急金");
    d.planType = 3;
    d.cycleType = -1;
    d.startDate = localMs(2024, 3, 1);
    d.customPlanMoneyMinor = 50000;
    const qint64 plan = savePlan(d);
    SavingsDetailNotifier vm;
    open(vm, plan);
    // With false the text is the deposit itself; with true it is the total to reach, and the
    // deposit is worked out from it.
    EXPECT_TRUE(await(vm.submitFreeCheckInAsync(false, QStringLiteral("5"), QString(), now)));
    ASSERT_TRUE(waitUntil([&] { return vm.freeRows().size() == 1; }));
    const QString none = QStringLiteral("请输入大于当前已存的目标累计金额");
    // The same hint answers a total equal to the saved 5.00, one below it and one that doesn't
    // parse.
    EXPECT_EQ(vm.cumulativePreview(QStringLiteral("5")), none);
    EXPECT_EQ(vm.cumulativePreview(QStringLiteral("4.99")), none);
    EXPECT_EQ(vm.cumulativePreview(QStringLiteral("abc")), none);
    // The total is rounded first and the saved amount then taken off: 1235 - 500 = 735, shown as
    // 7.35.
    EXPECT_EQ(vm.cumulativePreview(QStringLiteral("12.345")), QStringLiteral("本次反算存入：¥7.35"));
    // A target at the saved total is the service's refusal.
    QString message;
    QObject::connect(
        &vm, &SavingsDetailNotifier::dialogFinished, &vm, [&message](bool, const QString& m) { message = m; },
        Qt::SingleShotConnection);
    EXPECT_FALSE(await(vm.submitFreeCheckInAsync(true, QStringLiteral("5"), QString(), now)));
    EXPECT_FALSE(message.isEmpty());
    EXPECT_TRUE(await(vm.submitFreeCheckInAsync(true, QStringLiteral("12.345"), QString(), now)));
    ASSERT_TRUE(waitUntil([&] { return vm.freeRows().size() == 2; }));
    // The newest deposit comes first, and its running total is 5.00 + 7.35 = 12.35.
    EXPECT_EQ(vm.freeRows().front().title, QStringLiteral("+¥7.35"));
    EXPECT_TRUE(vm.freeRows().front().subtitle.contains(QStringLiteral("累计 ¥12.35")));
}

TEST_F(SavingsDetailTest, HiddenAccountsMaskEveryAmountAndTheDialogs)
{
    const qint64 plan = dailyPlan();
    // The plan was saved while the account was still visible. Hiding one of its two accounts is
    // enough to mask the whole plan.
    await(database->write([this](db::Connection& c) {
        return c.execute(QStringLiteral("UPDATE asset SET status = 1 WHERE id = ?1"), {bank});
    }));
    SavingsDetailNotifier vm;
    open(vm, plan);
    ASSERT_TRUE(waitUntil([&] { return vm.masked(); }));
    EXPECT_EQ(vm.header().savedText, QStringLiteral("***"));
    EXPECT_EQ(vm.header().targetLine, QStringLiteral("目标金额 *** · 进度 ***"));
    EXPECT_EQ(vm.header().permille, 0);
    EXPECT_EQ(vm.slotAt(0).title, QStringLiteral("第1期 · ***"));
    EXPECT_TRUE(vm.slotAt(0).subtitle.endsWith(QStringLiteral("累计 ***")));
    // The dialog's amount is an editable field, so it stays empty here rather than holding
    // asterisks that could not be parsed.
    EXPECT_EQ(vm.slotDialogSetup(0).amount, QString());
    EXPECT_TRUE(vm.freeDialogSetup().masked);
    EXPECT_TRUE(vm.freeDialogSetup().savedText.isEmpty());
}

} // namespace
} // namespace zm::test
