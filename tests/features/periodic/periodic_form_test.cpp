// The periodic rule editor's form: draftOf turns it into the draft a save
// writes or refuses with the editor's exact message, in the editor's order.
#include "features/periodic/periodic_form.h"

#include "support/local_time.h"

#include <gtest/gtest.h>

#include <functional>

namespace zm::periodic {
namespace {

// A monthly expense of 12.50 on the 1st and 15th from 2024-06-01, never ending.
PeriodicForm sampleForm()
{
    // Fields left unset here keep their PeriodicForm defaults, and the expense test leans on them:
    // it expects a frequency of 1, an end value of -1 and no fixed time.
    PeriodicForm f;
    f.recordType = int(PeriodRecordType::expense);
    // One decimal on purpose: the draft must hold 1250 units, so a single digit after the point
    // counts as tenths.
    f.amountText = QStringLiteral("12.5");
    f.categoryId = 7;
    f.accountId = 3;
    f.sourceId = 8; // not read for an expense
    f.periodType = int(PeriodType::monthly);
    f.monthly = {QStringLiteral("1"), QStringLiteral("15")};
    // Filled although the rule is monthly, so a draft that took the tokens of the wrong period
    // type would show.
    f.weekly = {QStringLiteral("3")};
    f.start = CalendarDate(2024, 6, 1);
    // The outer spaces must be gone in the draft, which expects the bare remark.
    f.remark = QStringLiteral(" 房租 ");
    f.tags = {QStringLiteral("t1")};
    return f;
}

// A valid transfer from account 4 to account 5 with a fee of 0.30 charged to the target. It starts
// from sampleForm, so accountId is still 3, and a draft that used it as the source account would
// fail the transfer test.
PeriodicForm transferForm()
{
    PeriodicForm f = sampleForm();
    f.recordType = int(PeriodRecordType::transfer);
    // An expense without a category is refused, while a transfer has to pass without one.
    f.categoryId.reset();
    f.sourceId = 4;
    f.targetId = 5;
    f.feeText = QStringLiteral("0.3");
    f.feeFromTarget = true;
    return f;
}

// One faulty form and the message it must bring back. The form is held as a function, so it is
// built when the loop reaches the case, and name labels the failed expectations.
struct RefusalCase {
    const char* name;
    std::function<PeriodicForm()> form;
    QString message;
};

// Takes the form by value, so the change lands on a copy and the caller gets that copy back. This
// lets a case name just the fields that make it invalid.
PeriodicForm changed(PeriodicForm f, const std::function<void(PeriodicForm&)>& change)
{
    change(f);
    return f;
}

// Cases with a single fault pin the message of each check. Cases with two faults pin the order:
// the message of the earlier check must win, which gives amount, category, interval, start. A new
// check in draftOf needs a case of both kinds if its place matters.
TEST(PeriodicFormDraftOf, EveryRefusalOfTheEditorComesBackWithItsExactMessageInOrder)
{
    const std::vector<RefusalCase> cases = {
        {"no amount", [] { return changed(sampleForm(), [](PeriodicForm& f) { f.amountText.clear(); }); },
         QStringLiteral("请输入金额")},
        {"amount of 0", [] { return changed(sampleForm(), [](PeriodicForm& f) { f.amountText = "0"; }); },
         QStringLiteral("金额须大于 0")},
        {"amount a lone point", [] { return changed(sampleForm(), [](PeriodicForm& f) { f.amountText = "."; }); },
         QStringLiteral("请输入十进制金额")},
        {"amount above the limit",
         [] { return changed(sampleForm(), [](PeriodicForm& f) { f.amountText = "88888888888.01"; }); },
         QStringLiteral("金额不能超过 88888888888.00")},
        {"amount before the category",
         [] {
             // Both the amount and the category are missing; getting the amount message shows that
             // the amount is checked first.
             return changed(sampleForm(), [](PeriodicForm& f) {
                 f.amountText.clear();
                 f.categoryId.reset();
             });
         },
         QStringLiteral("请输入金额")},
        {"transfer fee not a decimal", [] { return changed(transferForm(), [](PeriodicForm& f) { f.feeText = "x"; }); },
         QStringLiteral("请输入十进制金额")},
        {"no category", [] { return changed(sampleForm(), [](PeriodicForm& f) { f.categoryId.reset(); }); },
         QStringLiteral("请选择分类")},
        {"category before the interval",
         [] {
             // The interval of 0 would be refused by itself, so the category message proves that
             // the category check runs before it.
             return changed(sampleForm(), [](PeriodicForm& f) {
                 f.categoryId.reset();
                 f.intervalText = "0";
             });
         },
         QStringLiteral("请选择分类")},
        {"interval of 0", [] { return changed(sampleForm(), [](PeriodicForm& f) { f.intervalText = "0"; }); },
         QStringLiteral("重复间隔步长须为大于等于 1 的整数")},
        {"interval not a number", [] { return changed(sampleForm(), [](PeriodicForm& f) { f.intervalText = "a"; }); },
         QStringLiteral("重复间隔步长须为大于等于 1 的整数")},
        {"interval before the start",
         [] {
             // An empty interval is refused like 0 or a letter, and its message comes ahead of the
             // one for the missing start.
             return changed(sampleForm(), [](PeriodicForm& f) {
                 f.intervalText.clear();
                 f.start.reset();
             });
         },
         QStringLiteral("重复间隔步长须为大于等于 1 的整数")},
        {"no start", [] { return changed(sampleForm(), [](PeriodicForm& f) { f.start.reset(); }); },
         QStringLiteral("请选择开始日期")},
        {"count out of range",
         [] {
             // 367 is one above the highest count allowed. The text matters just because the end
             // mode is count.
             return changed(sampleForm(), [](PeriodicForm& f) {
                 f.endMode = PeriodEndMode::count;
                 f.countText = "367";
             });
         },
         QStringLiteral("重复次数须在 1–366 之间")},
        {"no end date", [] { return changed(sampleForm(), [](PeriodicForm& f) { f.endMode = PeriodEndMode::date; }); },
         QStringLiteral("请选择截止日期")},
        {"end before start",
         [] {
             // The end lies one day before the start of 2024-06-01, the closest date that must be
             // refused.
             return changed(sampleForm(), [](PeriodicForm& f) {
                 f.endMode = PeriodEndMode::date;
                 f.end = CalendarDate(2024, 5, 31);
             });
         },
         QStringLiteral("截止日期不能早于开始日期")},
    };
    for (const RefusalCase& c : cases) {
        // The second argument is the book id that ends up in the draft; it plays no part in these
        // refusals.
        const PeriodicFormOutcome out = draftOf(c.form(), 1);
        EXPECT_FALSE(out.isDraft()) << c.name;
        EXPECT_EQ(out.code, FailureCode::validation) << c.name;
        EXPECT_EQ(out.message, c.message) << c.name;
    }
}

// Checks the draft field by field, including what must stay out of it: the source account 8 and
// the weekly token 3 are set on the form but do not belong to a monthly expense.
TEST(PeriodicFormDraftOf, AnExpenseTakesItsCategoryAccountAndTheTokensOfItsPeriodType)
{
    // The start date becomes a millisecond value for a local day, so the zone is fixed before
    // draftOf runs and before the expected value is worked out.
    test::ScopedTimeZone zone("Europe/Berlin");
    const PeriodicFormOutcome out = draftOf(sampleForm(), 2);
    // A fatal check, because the next line dereferences the draft, which a refusal does not hold.
    // The refusal's message is printed to explain the failure.
    ASSERT_TRUE(out.isDraft()) << out.message.toStdString();
    const PeriodicDraft& d = *out.draft;
    EXPECT_EQ(d.recordType, int(PeriodRecordType::expense));
    // Units are hundredths: 12.5 gives 1250.
    EXPECT_EQ(d.amount.units(), 1250);
    // An expense has no fee at all, which differs from a transfer with an empty fee, where the fee
    // is present and 0.
    EXPECT_FALSE(d.fee.has_value());
    EXPECT_EQ(d.catId, 7);
    EXPECT_EQ(d.assetId, 3);
    // -1 stands for no second account.
    EXPECT_EQ(d.assetId2, -1);
    EXPECT_EQ(d.bookId, 2);
    EXPECT_EQ(d.periodType, int(PeriodType::monthly));
    EXPECT_EQ(d.periodTypeDates, (QStringList{QStringLiteral("1"), QStringLiteral("15")}));
    EXPECT_EQ(d.frequency, 1);
    EXPECT_EQ(d.periodStartDate, test::localMs(2024, 6, 1));
    // The end condition shares one number: -1 for never, a small count for a number of times, or a
    // date in milliseconds.
    EXPECT_EQ(d.periodEndDate, -1);
    EXPECT_EQ(d.remark, QStringLiteral("房租"));
    EXPECT_FALSE(d.recordTimeEnabled);
    EXPECT_FALSE(d.recordTime.has_value());
    EXPECT_EQ(d.tags, QStringList{QStringLiteral("t1")});

    // Daily rules carry no tokens; weekly ones their week days.
    PeriodicForm daily = sampleForm();
    daily.periodType = int(PeriodType::daily);
    // The monthly and weekly lists are still filled on this form, yet neither may leak into a
    // daily rule.
    EXPECT_TRUE(draftOf(daily, 1).draft->periodTypeDates.isEmpty());
    PeriodicForm weekly = sampleForm();
    weekly.periodType = int(PeriodType::weekly);
    EXPECT_EQ(draftOf(weekly, 1).draft->periodTypeDates, QStringList{QStringLiteral("3")});
}

// Uses a transfer with a count as its end and a fixed time, the branches that the expense above
// does not reach.
TEST(PeriodicFormDraftOf, ATransferTakesItsAccountsFeeAndNoCategory)
{
    PeriodicForm f = transferForm();
    f.fixedTime = true;
    f.hour = 7;
    f.minute = 5;
    f.endMode = PeriodEndMode::count;
    // The spaces around the count and the interval are ignored, so the draft gets 12 and 2.
    f.countText = QStringLiteral(" 12 ");
    f.intervalText = QStringLiteral(" 2 ");
    const PeriodicFormOutcome out = draftOf(f, 1);
    ASSERT_TRUE(out.isDraft()) << out.message.toStdString();
    const PeriodicDraft& d = *out.draft;
    EXPECT_EQ(d.catId, -1);
    EXPECT_EQ(d.assetId, 4);
    EXPECT_EQ(d.assetId2, 5);
    ASSERT_TRUE(d.fee.has_value());
    EXPECT_EQ(d.fee->units(), 30);
    EXPECT_TRUE(d.feeFromTarget);
    EXPECT_EQ(d.frequency, 2);
    // In count mode the number itself is stored as the end value.
    EXPECT_EQ(d.periodEndDate, 12);
    EXPECT_TRUE(d.recordTimeEnabled);
    // Hour 7 and minute 5 are padded to two digits each.
    EXPECT_EQ(d.recordTime, std::optional<QString>(QStringLiteral("07:05")));

    // An empty fee is zero.
    PeriodicForm noFee = transferForm();
    noFee.feeText.clear();
    EXPECT_EQ(draftOf(noFee, 1).draft->fee->units(), 0);
}

// A stored row with the awkward forms that formOf has to read: tokens as a JSON array, a time
// without a leading zero, and tags as a comma list with a name, an unknown entry and a repeat.
db::RecordPeriod storedExpenseRule()
{
    db::RecordPeriod r{};
    r.id = 9;
    r.recordType = int(PeriodRecordType::expense);
    r.moneyMinor = 1250;
    r.catId = 7;
    r.assetId = 3;
    r.bookId = 2;
    r.remark = QStringLiteral("房租");
    r.periodType = int(PeriodType::monthly);
    r.periodTypeDate = QStringLiteral("[\"1\",\"15\"]");
    r.periodStartDate = test::localMs(2024, 6, 1);
    r.periodEndDate = -1;
    r.frequency = 2;
    r.time = QStringLiteral("7:05");
    // Against the tags t1 and t2 below: t1 matches by id, the second entry matches the name of t2,
    // gone matches nothing, and the last t1 is a repeat. The form ends up with t1 and t2.
    r.tags = QStringLiteral("t1,午餐,gone,t1");
    return r;
}

db::Tag tagRow(const QString& id, const QString& name)
{
    db::Tag t{};
    t.tagId = id;
    t.name = name;
    return t;
}

TEST(PeriodicFormOf, AStoredRuleFillsTheFormOverTheOpeningDefaults)
{
    PeriodicForm base;
    // Differs from an empty list, so the test can tell whether formOf keeps the caller's tokens
    // for period types the rule does not use.
    base.weekly = {QStringLiteral("4")};
    const std::vector<db::Tag> tags = {tagRow(QStringLiteral("t1"), QStringLiteral("早餐")),
                                       tagRow(QStringLiteral("t2"), QStringLiteral("午餐"))};
    const PeriodicForm f = formOf(storedExpenseRule(), tags, base);
    EXPECT_EQ(f.recordType, int(PeriodRecordType::expense));
    // The 1250 minor units come back with two decimals.
    EXPECT_EQ(f.amountText, QStringLiteral("12.50"));
    EXPECT_EQ(f.categoryId, std::optional<qint64>(7));
    EXPECT_EQ(f.accountId, 3);
    EXPECT_EQ(f.monthly, (QStringList{QStringLiteral("1"), QStringLiteral("15")}));
    EXPECT_EQ(f.weekly, QStringList{QStringLiteral("4")}); // the opening default stays
    EXPECT_EQ(f.intervalText, QStringLiteral("2"));
    EXPECT_EQ(f.start, std::optional<CalendarDate>(CalendarDate(2024, 6, 1)));
    EXPECT_EQ(f.endMode, PeriodEndMode::never);
    EXPECT_EQ(f.hour, 7);
    EXPECT_EQ(f.minute, 5);
    // A stored time fills hour and minute without switching the fixed time on.
    EXPECT_FALSE(f.fixedTime);
    // By id, then by name; unknown tags dropped, each once.
    EXPECT_EQ(f.tags, (QStringList{QStringLiteral("t1"), QStringLiteral("t2")}));

    // The row keeps its category 7, but the form of a transfer must come back without one. Its
    // assetId of 3 now fills the source instead of the expense account.
    db::RecordPeriod transfer = storedExpenseRule();
    transfer.recordType = int(PeriodRecordType::transfer);
    transfer.assetId2 = 5;
    transfer.feeMinor = 30;
    const PeriodicForm t = formOf(transfer, tags, base);
    EXPECT_EQ(t.sourceId, 3);
    EXPECT_EQ(t.targetId, 5);
    EXPECT_EQ(t.feeText, QStringLiteral("0.30"));
    EXPECT_FALSE(t.categoryId.has_value());
}

// The single stored number has to be told apart again: -1 is never, 1 to 366 is a count, and a
// value as large as a date in milliseconds is a date. 0 and -2 fit none of these and are refused
// by a thrown Failure.
TEST(PeriodicFormOf, TheStoredEndConditionGivesTheEndModeOrTheRefusal)
{
    struct Case {
        const char* name;
        qint64 end;
        std::optional<PeriodEndMode> mode; // none: refused
    };
    const qint64 endDate = test::localMs(2025, 1, 31);
    const Case cases[] = {
        {"never", -1, PeriodEndMode::never},
        {"one time", 1, PeriodEndMode::count},
        {"366 times", 366, PeriodEndMode::count},
        {"a date", endDate, PeriodEndMode::date},
        {"zero", 0, std::nullopt},
        {"below never", -2, std::nullopt},
    };
    for (const Case& c : cases) {
        db::RecordPeriod r = storedExpenseRule();
        r.periodEndDate = c.end;
        if (!c.mode) {
            try {
                formOf(r, {}, PeriodicForm());
                // Reached when formOf returns normally. Without it a bad value that was accepted
                // would pass unnoticed.
                ADD_FAILURE() << c.name << ": not refused";
            } catch (const Failure& e) {
                EXPECT_EQ(e.code(), FailureCode::validation) << c.name;
                EXPECT_EQ(e.message(), QStringLiteral("周期结束条件无效")) << c.name;
            }
            // A refused case has no form to look at, and reading its empty mode below would be
            // undefined.
            continue;
        }
        const PeriodicForm f = formOf(r, {}, PeriodicForm());
        EXPECT_EQ(f.endMode, *c.mode) << c.name;
        if (*c.mode == PeriodEndMode::count) {
            EXPECT_EQ(f.countText, QString::number(c.end)) << c.name;
        }
        if (*c.mode == PeriodEndMode::date) {
            EXPECT_EQ(f.end, std::optional<CalendarDate>(CalendarDate(2025, 1, 31))) << c.name;
        }
    }
}

} // namespace
} // namespace zm::periodic
