// The instalment editor's form: draftOf turns it into a new plan or the edit
// of an existing one, or refuses with the editor's exact message.
#include "features/installment/installment_form.h"

#include <gtest/gtest.h>

#include <functional>

namespace zm::installment {
namespace {

// The tests take sampleForm(), change some fields and compare what draftOf() returns. Its second
// argument decides the path: -1 asks for a new plan, and an id such as 5 asks for the edit of that
// plan. The outcome's kind then tells which part counts: code and message for a refusal, draft for
// a new plan, update for an edit. For both accepted kinds the payload is checked as well.
constexpr qint64 kStart = 1717171200000;

// A new plan of 1,200.00 over 12 periods with a 36.00 fee, paid by account 4.
InstallmentForm sampleForm()
{
    InstallmentForm f;
    // The spaces around the name and the period count are deliberate: the name must come through
    // untouched, while " 12 " must read as 12.
    f.name = QStringLiteral(" 笔记本电脑 ");
    f.principalText = QStringLiteral("1200");
    f.periodsText = QStringLiteral(" 12 ");
    f.feeText = QStringLiteral("36");
    f.feeWay = FeeCharging::lastPeriod;
    f.rounding = InstallmentRounding::floorWhole;
    f.remainder = RemainderPeriod::last;
    f.accountId = 4;
    f.startMs = kStart;
    f.bookId = 2;
    f.catId = 9;
    // The flags are a mix of true and false, and excludeExIn keeps its default, so many mix-ups
    // between them would show in the expectations.
    f.principalCounted = false;
    f.interestCounted = true;
    f.excludeBudget = true;
    // Unsorted and with a duplicate, so that sorting and removing duplicates both become visible.
    f.tags = {QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("b")};
    f.catchUpNow = true;
    return f;
}

// One way to spoil a valid form and the message it must give; name only labels a failing case.
struct RefusalCase {
    const char* name;
    std::function<void(InstallmentForm&)> change;
    QString message;
};

TEST(InstallmentFormDraftOf, EveryRefusalOfTheEditorComesBackWithItsExactMessageInOrder)
{
    // Rows that spoil two fields at once pin the order of the checks: account, then first date,
    // then amounts. The principal row for the limit is one minor unit too high, 88888888888.01
    // against 88888888888.00.
    const std::vector<RefusalCase> cases = {
        {"no account", [](InstallmentForm& f) { f.accountId = -1; }, QStringLiteral("请选择扣款账户")},
        {"no account before no date",
         [](InstallmentForm& f) {
             f.accountId = -1;
             f.startMs.reset();
         },
         QStringLiteral("请选择扣款账户")},
        {"no first date", [](InstallmentForm& f) { f.startMs.reset(); }, QStringLiteral("请选择首期入账日期")},
        {"first date before the amounts",
         [](InstallmentForm& f) {
             f.startMs.reset();
             f.principalText = QStringLiteral(".");
         },
         QStringLiteral("请选择首期入账日期")},
        {"principal not a decimal", [](InstallmentForm& f) { f.principalText = QStringLiteral("1,200"); },
         QStringLiteral("请输入十进制金额")},
        {"principal above the limit", [](InstallmentForm& f) { f.principalText = QStringLiteral("88888888888.01"); },
         QStringLiteral("金额不能超过 88888888888.00")},
        {"fee above the limit", [](InstallmentForm& f) { f.feeText = QStringLiteral("88888888889"); },
         QStringLiteral("金额不能超过 88888888888.00")},
    };
    for (const RefusalCase& c : cases) {
        // A new form for each case, so one change cannot leak into the next.
        InstallmentForm f = sampleForm();
        c.change(f);
        const InstallmentFormOutcome out = draftOf(f, -1);
        EXPECT_EQ(out.kind, InstallmentFormOutcome::Kind::refused) << c.name;
        EXPECT_EQ(out.code, FailureCode::validation) << c.name;
        EXPECT_EQ(out.message, c.message) << c.name;
    }
}

TEST(InstallmentFormDraftOf, ANewPlanTakesEveryFieldWithItsTagsSortedOnce)
{
    const InstallmentFormOutcome out = draftOf(sampleForm(), -1);
    ASSERT_EQ(out.kind, InstallmentFormOutcome::Kind::create) << out.message.toStdString();
    const InstallmentDraft& d = out.draft;
    EXPECT_EQ(d.name, QStringLiteral(" 笔记本电脑 ")); // the service trims
    // Amounts are held in minor units: "1200" becomes 120000 and the fee "36" becomes 3600.
    EXPECT_EQ(d.principal.units(), 120000);
    EXPECT_EQ(d.periods, 12);
    EXPECT_EQ(d.charge.units(), 3600);
    EXPECT_EQ(d.chargeWay, FeeCharging::lastPeriod);
    EXPECT_EQ(d.calWay, InstallmentRounding::floorWhole);
    EXPECT_EQ(d.remainderIn, RemainderPeriod::last);
    EXPECT_EQ(d.assetId, 4);
    EXPECT_EQ(d.startDate, kStart);
    EXPECT_EQ(d.bookId, 2);
    EXPECT_EQ(d.catId, 9);
    EXPECT_FALSE(d.principalCounted);
    EXPECT_TRUE(d.interestCounted);
    EXPECT_TRUE(d.excludeBudget);
    EXPECT_FALSE(d.excludeExIn);
    EXPECT_EQ(d.tags, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_TRUE(d.catchUpNow);
    // The outcome's payload must be the one the draft itself produces, so the two cannot drift
    // apart.
    EXPECT_EQ(out.payload, d.payload());

    // Texts the service refuses reach it as they read: no fee is 0, a period
    // count that is not a number is 0.
    InstallmentForm loose = sampleForm();
    loose.feeText.clear();
    // A word for twelve, not digits, so the count reads as 0 and the outcome is still a create.
    loose.periodsText = QStringLiteral("十二");
    const InstallmentFormOutcome looseOut = draftOf(loose, -1);
    ASSERT_EQ(looseOut.kind, InstallmentFormOutcome::Kind::create) << looseOut.message.toStdString();
    EXPECT_EQ(looseOut.draft.charge.units(), 0);
    EXPECT_EQ(looseOut.draft.periods, 0);
}

TEST(InstallmentFormDraftOf, AnExistingPlanKeepsItsScheduleAndTakesOnlyTheEditableFields)
{
    InstallmentForm f = sampleForm();
    // Each of these three values would be refused for a new plan; the edit succeeds because it
    // does not look at them.
    f.accountId = -1; // not read when editing
    f.startMs.reset();
    f.principalText = QStringLiteral("not read");
    const InstallmentFormOutcome out = draftOf(f, 5);
    ASSERT_EQ(out.kind, InstallmentFormOutcome::Kind::edit) << out.message.toStdString();
    const InstallmentUpdate& u = out.update;
    EXPECT_EQ(u.id, 5);
    EXPECT_EQ(u.name, QStringLiteral(" 笔记本电脑 "));
    EXPECT_EQ(u.catId, 9);
    EXPECT_EQ(u.bookId, 2);
    EXPECT_TRUE(u.excludeBudget);
    EXPECT_FALSE(u.excludeExIn);
    EXPECT_EQ(u.tags, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_FALSE(u.principalCounted);
    EXPECT_TRUE(u.interestCounted);
    // In order: id, trimmed name, category 9, book 2, excludeBudget, excludeExIn, the tags,
    // principalCounted and interestCounted. The payload trims the name, although update.name above
    // keeps its spaces.
    EXPECT_EQ(out.payload.dump(), R"(["update",5,"笔记本电脑",9,2,true,false,["a","b"],false,true])");
}

} // namespace
} // namespace zm::installment
