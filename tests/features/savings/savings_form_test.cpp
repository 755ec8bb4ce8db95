// The savings plan editor's form: draftOf turns it into the draft a save
// writes or refuses with the editor's exact message, in the editor's order.
#include "features/savings/savings_form.h"

#include "support/local_time.h"

#include <gtest/gtest.h>

#include <functional>

namespace zm::savings {
namespace {

// An incremental plan from 2024-01-01 to 2024-01-10: 10.00 rising by 10.00.
SavingsForm sampleForm()
{
    // Each text field is valid, so a test that changes one field knows that this change caused the
    // outcome. The blanks around the name and the remark are deliberate: a draft must come back
    // without them.
    SavingsForm f;
    f.name = QStringLiteral(" 旅行 ");
    f.planType = kFormIncremental;
    f.cycleType = 1;
    f.start = LocalCalendarDate(2024, 1, 1);
    f.end = LocalCalendarDate(2024, 1, 10);
    f.startAmountText = QStringLiteral("10.00");
    f.incrementText = QStringLiteral("10.00");
    f.remark = QStringLiteral(" 备注 ");
    f.autoPlan = true;
    f.currency = QStringLiteral("CNY");
    f.fromAssetId = 4;
    f.toAssetId = 5;
    f.bookId = 1;
    return f;
}

// One way to spoil a valid form. The change edits the form in place, and the message is compared
// as a whole string, so a reworded text in the editor has to be changed here too.
struct RefusalCase {
    const char* name;
    std::function<void(SavingsForm&)> change;
    QString message;
};

TEST(SavingsFormDraftOf, EveryRefusalOfTheEditorComesBackWithItsExactMessageInOrder)
{
    // Cases that break two fields at once pin down the order of the checks: the expected message
    // belongs to the check that has to run first.
    const std::vector<RefusalCase> cases = {
        {"blank name", [](SavingsForm& f) { f.name = QStringLiteral("  "); }, QStringLiteral("请输入计划名称")},
        {"blank name before no start",
         [](SavingsForm& f) {
             // Name and start are both missing, yet the name's message is expected, so the name is
             // checked before the dates.
             f.name.clear();
             f.start.reset();
         },
         QStringLiteral("请输入计划名称")},
        {"no start", [](SavingsForm& f) { f.start.reset(); }, QStringLiteral("请选择开始日期")},
        {"no end", [](SavingsForm& f) { f.end.reset(); }, QStringLiteral("请选择结束日期")},
        {"end before start", [](SavingsForm& f) { f.end = LocalCalendarDate(2023, 12, 31); },
         QStringLiteral("结束日期不能早于开始日期")},
        {"end before start before a bad amount",
         [](SavingsForm& f) {
             // The end is one day before the start of 2024-01-01 and the amount is empty too. The
             // date message has to win, so amounts are looked at after the dates.
             f.end = LocalCalendarDate(2023, 12, 31);
             f.startAmountText.clear();
         },
         QStringLiteral("结束日期不能早于开始日期")},
        {"empty start amount", [](SavingsForm& f) { f.startAmountText = QStringLiteral(" "); },
         QStringLiteral("请输入起始金额")},
        {"start amount of 0", [](SavingsForm& f) { f.startAmountText = QStringLiteral("0"); },
         QStringLiteral("起始金额须大于 0")},
        {"fixed amount empty",
         [](SavingsForm& f) {
             // Type 2 is the fixed plan. It reads the same amount field as the incremental one,
             // but its messages speak of the amount per period instead of the starting amount.
             f.planType = 2;
             f.startAmountText.clear();
         },
         QStringLiteral("请输入每期金额")},
        {"fixed amount negative",
         [](SavingsForm& f) {
             // "-1" is a well-formed decimal, so it has to be refused for its range and not with
             // the message for malformed amounts.
             f.planType = 2;
             f.startAmountText = QStringLiteral("-1");
         },
         QStringLiteral("每期金额须大于 0")},
        {"malformed increment", [](SavingsForm& f) { f.incrementText = QStringLiteral("1x"); },
         QStringLiteral("请输入十进制金额")},
        {"empty increment", [](SavingsForm& f) { f.incrementText.clear(); }, QStringLiteral("请输入每期递增金额")},
        {"free without target",
         [](SavingsForm& f) {
             // The end is cleared as well, and the complaint is still about the target: a free
             // plan may go without an end date. The sample form sets no target text.
             f.planType = kFormFree;
             f.end.reset();
         },
         QStringLiteral("请输入目标金额")},
        {"free target of 0",
         [](SavingsForm& f) {
             f.planType = kFormFree;
             f.targetText = QStringLiteral("0.00");
         },
         QStringLiteral("目标金额须大于 0")},
        {"free end before start",
         [](SavingsForm& f) {
             // The target is valid here, which leaves the date order as the one thing to refuse.
             // An end is optional for a free plan, but one that is given must not come before the
             // start.
             f.planType = kFormFree;
             f.targetText = QStringLiteral("100");
             f.end = LocalCalendarDate(2023, 12, 31);
         },
         QStringLiteral("结束日期不能早于开始日期")},
    };
    for (const RefusalCase& c : cases) {
        // A fresh form for each case keeps one case's damage out of the next.
        SavingsForm f = sampleForm();
        c.change(f);
        const SavingsFormOutcome out = draftOf(f);
        EXPECT_FALSE(out.isDraft()) << c.name;
        EXPECT_EQ(out.code, FailureCode::validation) << c.name;
        EXPECT_EQ(out.message, c.message) << c.name;
    }
}

TEST(SavingsFormDraftOf, APlanWithPeriodsTakesItsDatesAmountsAndAccounts)
{
    // The draft holds its dates as instants, so the zone is fixed before draftOf turns calendar
    // days into milliseconds. Midnight of 2024-01-01 in Shanghai is 16:00 UTC on the day before.
    test::ScopedTimeZone zone("Asia/Shanghai");
    const SavingsFormOutcome out = draftOf(sampleForm());
    // This has to stop the test on failure, because the draft is dereferenced right after it.
    ASSERT_TRUE(out.isDraft()) << out.message.toStdString();
    const SavingsPlanDraft& d = *out.draft;
    EXPECT_EQ(d.name, QStringLiteral("旅行"));
    EXPECT_EQ(d.remark, QStringLiteral("备注"));
    EXPECT_EQ(d.planType, kFormIncremental);
    EXPECT_EQ(d.cycleType, 1);
    EXPECT_EQ(d.startDate, test::localMs(2024, 1, 1));
    EXPECT_EQ(d.endDate, test::localMs(2024, 1, 10));
    // Amounts are kept in minor units: "10.00" becomes 1000.
    EXPECT_EQ(d.startMoneyMinor, std::optional<BigInt>(1000));
    EXPECT_EQ(d.incrementalMinor, std::optional<BigInt>(1000));
    // The target amount belongs to free plans, so a plan with periods leaves it unset instead of
    // storing 0.
    EXPECT_FALSE(d.customPlanMoneyMinor.has_value());
    EXPECT_TRUE(d.autoPlan);
    EXPECT_EQ(d.currency, std::optional<QString>(QStringLiteral("CNY")));
    EXPECT_EQ(d.fromAssetId, 4);
    EXPECT_EQ(d.toAssetId, 5);
    EXPECT_EQ(d.bookId, 1);

    // A fixed plan has no increment; the amount rounds half up.
    SavingsForm fixed = sampleForm();
    // 1.005 is 100.5 minor units and becomes 101. The increment text is no number and would be
    // refused if it were parsed, so a draft coming back proves that a fixed plan ignores it.
    fixed.planType = 2;
    fixed.startAmountText = QStringLiteral("1.005");
    fixed.incrementText = QStringLiteral("not read");
    const SavingsFormOutcome fixedOut = draftOf(fixed);
    ASSERT_TRUE(fixedOut.isDraft()) << fixedOut.message.toStdString();
    EXPECT_EQ(fixedOut.draft->startMoneyMinor, std::optional<BigInt>(101));
    // The ignored increment is stored as an explicit 0, not left unset.
    EXPECT_EQ(fixedOut.draft->incrementalMinor, std::optional<BigInt>(0));
}

TEST(SavingsFormDraftOf, AFreePlanHasNoCycleAndNoAutomaticSavingAndMayHaveNoEnd)
{
    SavingsForm f = sampleForm();
    f.planType = kFormFree;
    f.end.reset();
    // 12.345 is 1234.5 minor units and rounds up to 1235. The start amount below is no number, so
    // this also shows that a free plan does not parse it.
    f.targetText = QStringLiteral("12.345");
    f.startAmountText = QStringLiteral("not read");
    const SavingsFormOutcome out = draftOf(f);
    ASSERT_TRUE(out.isDraft()) << out.message.toStdString();
    // The sample form carries cycle 1 and automatic saving, so the -1 here and the false below are
    // set by draftOf for a free plan, whatever the form says. An end of -1 means that the plan has
    // none.
    EXPECT_EQ(out.draft->cycleType, -1);
    EXPECT_EQ(out.draft->endDate, -1);
    EXPECT_FALSE(out.draft->autoPlan);
    EXPECT_EQ(out.draft->customPlanMoneyMinor, std::optional<BigInt>(1235));
    EXPECT_FALSE(out.draft->startMoneyMinor.has_value());
}

TEST(SavingsCheckInOf, EveryRefusalOfTheCheckInDialogsComesBackWithItsExactMessage)
{
    const LocalCalendarDate slot(2024, 3, 2);
    const qint64 now = test::localMs(2024, 3, 5, 21, 15);
    // The flag picks the function under test. The slot date matters to slot check-ins alone; the
    // free case passes none.
    struct Case {
        const char* name;
        bool free;
        std::optional<LocalCalendarDate> slotDate;
        QString amount;
        FailureCode code;
        QString message;
    };
    // The first case has a valid amount, so the missing slot is what refuses it. It is reported as
    // a conflict, since the plan changed under the dialog, while bad input is reported as
    // validation.
    const Case cases[] = {
        {"slot gone", false, std::nullopt, QStringLiteral("5"), FailureCode::conflict,
         QStringLiteral("存钱计划不存在或已删除")},
        {"slot amount not a decimal", false, slot, QStringLiteral("1..0"), FailureCode::validation,
         QStringLiteral("请输入十进制金额")},
        {"slot amount zero", false, slot, QStringLiteral("0"), FailureCode::validation,
         QStringLiteral("存入金额须大于 0")},
        {"slot amount below zero", false, slot, QStringLiteral("-1"), FailureCode::validation,
         QStringLiteral("存入金额须大于 0")},
        {"free amount not a decimal", true, std::nullopt, QStringLiteral("abc"), FailureCode::validation,
         QStringLiteral("请输入十进制金额")},
    };
    for (const Case& c : cases) {
        const SavingsCheckInForm form{c.amount, QString()};
        const SavingsCheckInOutcome out =
            c.free ? freeCheckInOf(form, false, now) : slotCheckInOf(form, c.slotDate, now);
        EXPECT_FALSE(out.isCheckIn()) << c.name;
        EXPECT_EQ(out.code, c.code) << c.name;
        EXPECT_EQ(out.message, c.message) << c.name;
    }
}

TEST(SavingsCheckInOf, ACheckInTakesItsInstantRoundedAmountAndTrimmedRemark)
{
    const qint64 now = test::localMs(2024, 3, 5, 21, 15);
    // The amount is trimmed before it is parsed: " 1.005 " gives 100.5 minor units, rounded up to
    // 101.
    const SavingsCheckInOutcome slot =
        slotCheckInOf({QStringLiteral(" 1.005 "), QStringLiteral(" 备注 ")}, LocalCalendarDate(2024, 3, 2), now);
    ASSERT_TRUE(slot.isCheckIn()) << slot.message.toStdString();
    EXPECT_EQ(slot.checkIn->atMs, test::localMs(2024, 3, 2, 21, 15)); // the slot's day at the time of now
    EXPECT_EQ(slot.checkIn->amount, std::optional<BigInt>(BigInt(101)));
    EXPECT_FALSE(slot.checkIn->target.has_value());
    EXPECT_EQ(slot.checkIn->remark, QStringLiteral("备注"));

    // With the cumulative flag off, the text is the deposit itself and the check-in happens at
    // now, unchanged, as there is no slot day to move it to.
    const SavingsCheckInOutcome deposit = freeCheckInOf({QStringLiteral("20"), QString()}, false, now);
    ASSERT_TRUE(deposit.isCheckIn());
    EXPECT_EQ(deposit.checkIn->atMs, now);
    EXPECT_EQ(deposit.checkIn->amount, std::optional<BigInt>(BigInt(2000)));
    EXPECT_FALSE(deposit.checkIn->target.has_value());

    // A cumulative check-in names the new saved total; the service works out the deposit.
    const SavingsCheckInOutcome total = freeCheckInOf({QStringLiteral("350.5"), QString()}, true, now);
    // Exactly one of target and amount is set, and that tells the two kinds of check-in apart.
    // Here "350.5" becomes a target of 35050.
    ASSERT_TRUE(total.isCheckIn());
    EXPECT_EQ(total.checkIn->target, std::optional<BigInt>(BigInt(35050)));
    EXPECT_FALSE(total.checkIn->amount.has_value());
}

} // namespace
} // namespace zm::savings
