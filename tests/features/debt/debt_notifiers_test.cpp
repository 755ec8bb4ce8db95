// The loan screens' view models over a ledger file: the list's masking of
// its totals and its card texts, the detail of a settled and of a hidden
// loan, record labels, the detail's rows kept across writes, the repayment
// dialog's setup and a double save.
#include "data/debt/debt_service.h"
#include "data/ledger/account_commands.h"
#include "data/db/preference_keys.h"
#include "data/db/preferences.h"
#include "features/debt/debt_detail_notifier.h"
#include "features/debt/debt_list_notifier.h"
#include "features/framework/screen_inputs.h"
#include "support/ledger_builder.h"
#include "support/local_time.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::debt;
namespace {

constexpr qint64 kNotifierStart = 1767196800000; // 2026-01-01 00:00 in Shanghai

// Each test gets its own ledger file, with the database handed to the container the view models
// read from. Writes go through buildLedger, and the open view models are expected to notice them
// on their own.
class DebtNotifiersTest : public ::testing::Test {
protected:
    DebtNotifiersTest() { fw::ScreenInputs::injectDatabase(&container, database); }
    // Runs before the members are destroyed: work still using the database has to end first, then
    // the file is closed while its directory still exists.
    ~DebtNotifiersTest() override
    {
        waitUntil([&] { return container.isIdle(); });
        await(database->close());
    }

    // Amounts are in minor units, so 10000 is 100.00. A funding of -1 means that no account is
    // involved, and endDateMs keeps its default unless the test sets it.
    static DebtDraft loan(qint64 subType, qint64 minor, qint64 funding = -1)
    {
        DebtDraft d;
        d.subType = subType;
        d.name = QStringLiteral("借贷%1").arg(minor);
        d.principal = Money::minor(minor);
        d.startDateMs = kNotifierStart;
        d.fundingAccountId = funding;
        return d;
    }
    // Stores a display preference built from these ids alone, so ids hidden by an earlier call are
    // not carried over.
    void hideAmountsOf(QList<qint64> ids)
    {
        buildLedger(database, [ids](LedgerBuilder& b) {
            account::AssetListDisplayPrefs prefs(std::nullopt, {}, ids, false, false);
            db::writePreference(b.connection(), db::prefs::assetListDisplay, prefs.encode());
        });
    }
    static DebtListCard itemOf(const QList<DebtListCard>& items, qint64 id)
    {
        for (const DebtListCard& card : items) {
            if (card.id == id)
                return card;
        }
        // An unknown id yields an empty card, so the expectation on its text fails instead of the
        // test crashing.
        return {};
    }

    // Declared first, so the zone is in force before the other members are built and until they
    // are gone. The date texts depend on it.
    ScopedTimeZone zone{"Asia/Shanghai"};
    TempDir dir;
    // The clock is fixed at kBuilderNow, which keeps results independent of the day the test runs.
    // The member stands after dir because the file lives in that directory.
    std::shared_ptr<db::AppDatabase> database = db::openDatabaseFile(
        dir.file(QStringLiteral("debts.sqlite")), db::DatabaseOptions{[] { return kBuilderNow; }, {}});
    fw::ProviderContainer container;
};

TEST_F(DebtNotifiersTest, ListMasksTheTotalsForAHiddenLoanInProgressOnly)
{
    struct Loans {
        qint64 open, other, settled;
    };
    const Loans l = buildLedger(database, [](LedgerBuilder& b) {
        Loans out;
        out.open = b.debt(loan(ledger::kLoanSubTypeLent, 10000));
        out.other = b.debt(loan(ledger::kLoanSubTypeBorrowed, 2000)); // no end date (-1)
        DebtDraft ends = loan(ledger::kLoanSubTypeLent, 300);
        ends.endDateMs = kNotifierStart + 86400000;
        out.settled = b.debt(ends);
        b.debtCommand(DebtService::settleDebtCommand(out.settled));
        return out;
    });
    DebtListNotifier vm;
    vm.setContainer(&container);
    // Waits for the two loans in progress; the settled one belongs to the other list.
    ASSERT_TRUE(waitUntil([&] { return !vm.loading() && vm.activeItems().size() == 2; }));
    EXPECT_EQ(vm.receivableText(), QStringLiteral("100.00"));
    // 100.00 lent minus 20.00 borrowed. The settled 3.00 is in neither total.
    EXPECT_EQ(vm.netText(), QStringLiteral("80.00"));
    const DebtListCard other = itemOf(vm.activeItems(), l.other);
    // The end date of -1 leaves the due date out of the text, while the settled card below shows
    // the day after the start.
    EXPECT_EQ(other.detail, QStringLiteral("借入 · 总额 20.00"));
    EXPECT_EQ(itemOf(vm.settledItems(), l.settled).detail, QStringLiteral("借出 · 总额 3.00 · 到期 2026-01-02"));

    hideAmountsOf({l.settled});
    // The card's hidden flag shows that the new preference has arrived; checking the totals
    // earlier could pass on the old state.
    ASSERT_TRUE(waitUntil([&] { return itemOf(vm.settledItems(), l.settled).hidden; }));
    EXPECT_EQ(vm.receivableText(), QStringLiteral("100.00"));

    hideAmountsOf({l.open});
    ASSERT_TRUE(waitUntil([&] { return vm.receivableText() == QStringLiteral("***"); }));
    // The hidden loan is a lent one, yet the payable total is masked as well. Together with the
    // net total, a visible payable would allow the receivable to be worked out.
    EXPECT_EQ(vm.payableText(), QStringLiteral("***"));
    EXPECT_EQ(vm.netText(), QStringLiteral("***"));
    EXPECT_EQ(itemOf(vm.activeItems(), l.open).balance, QStringLiteral("***"));
    // Masking the totals does not spread to the cards: the other loan still shows its own balance.
    EXPECT_EQ(itemOf(vm.activeItems(), l.other).balance, QStringLiteral("20.00"));
}

TEST_F(DebtNotifiersTest, DetailOfASettledLoanAndOfAHiddenOne)
{
    struct Seed {
        qint64 cash, lent;
        QString interest;
    };
    const Seed s = buildLedger(database, [](LedgerBuilder& b) {
        Seed out;
        out.cash = b.account(QStringLiteral("现金"), 100000);
        out.lent = b.debt(loan(ledger::kLoanSubTypeLent, 5, out.cash));
        DebtRepayment r;
        r.debtId = out.lent;
        // Interest alone, without principal, so the 0.05 lent stays owed in full. The dialog's
        // setup below relies on that.
        r.interest = Money::minor(100);
        r.fundingAccountId = out.cash;
        r.recordTimeMs = kNotifierStart;
        out.interest = b.debtCommand(DebtService::recordRepaymentCommand(r));
        return out;
    });
    DebtDetailNotifier vm;
    // The loan is chosen before the container is attached, in this and the other detail tests.
    vm.setDebtId(int(s.lent));
    vm.setContainer(&container);
    // Two records: the loan's opening and the interest.
    ASSERT_TRUE(waitUntil([&] { return !vm.loading() && vm.records().size() == 2; }));
    // The interest has the same time as the loan's start, yet it is expected first, ahead of the
    // opening record.
    const DebtRecordRow interest = vm.records().front();
    EXPECT_EQ(interest.label, QStringLiteral("利息收入"));
    EXPECT_TRUE(interest.subtitle.contains(QStringLiteral("现金")));
    // The repayment dialog of a lent loan: the remaining principal at two
    // decimals, no discount, and the budget flag not sent.
    const DebtMoneySetup setup = vm.repaySetup(false);
    EXPECT_EQ(setup.initialPrincipal, QStringLiteral("0.05"));
    EXPECT_FALSE(setup.borrowed);
    EXPECT_EQ(setup.title, QStringLiteral("记录收款"));

    // A collection through the dialog's model settles the loan; the same
    // values again are a new command, which the settled loan refuses.
    DebtRepayForm values = vm.newRepayForm();
    values.principal = QStringLiteral("0.05");
    values.fundingId = int(s.cash);
    values.bookId = 1;
    values.dateMs = double(kNotifierStart);
    EXPECT_TRUE(await(vm.submitRepayAsync(values)));
    ASSERT_TRUE(waitUntil([&] { return vm.summary().settled; }));
    EXPECT_EQ(vm.summary().progress, QStringLiteral("100.0%"));
    EXPECT_FALSE(await(vm.submitRepayAsync(values)));

    // The loan account gets the hidden status in addition to having its amounts masked, and the
    // open detail must keep showing it.
    buildLedger(database, [&](LedgerBuilder& b) { b.accountStatus(s.lent, ledger::kAccountHidden); });
    hideAmountsOf({s.lent});
    ASSERT_TRUE(waitUntil([&] { return vm.summary().remaining == QStringLiteral("***"); }));
    EXPECT_EQ(vm.summary().total, QStringLiteral("***"));
    EXPECT_EQ(vm.summary().progress, QStringLiteral("***"));
    // The number behind the progress is zeroed too; the real 1000 would give away what the masked
    // text hides.
    EXPECT_EQ(vm.summary().permille, 0);
    for (const DebtRecordRow& r : vm.records())
        EXPECT_EQ(r.amount, QStringLiteral("***"));
}

TEST_F(DebtNotifiersTest, DetailRowsKeptAcrossWritesAreTheRowsOfAFreshDetail)
{
    struct Seed {
        qint64 cash, loan;
        QString repaid, interest;
    };
    const Seed s = buildLedger(database, [](LedgerBuilder& b) {
        Seed out;
        out.cash = b.account(QStringLiteral("现金"), 100000);
        out.loan = b.debt(loan(ledger::kLoanSubTypeBorrowed, 50000, out.cash));
        DebtRepayment r;
        r.debtId = out.loan;
        r.principal = Money::minor(10000);
        r.discount = Money::minor(1000);
        r.fundingAccountId = out.cash;
        // One hour after the loan's start, and the interest below two hours after, so the three
        // records have distinct times.
        r.recordTimeMs = kNotifierStart + 3600000;
        out.repaid = b.debtCommand(DebtService::recordRepaymentCommand(r));
        // The same object is reused for the interest, so principal and discount are cleared first;
        // otherwise the repayment would be booked a second time.
        r.principal = Money::minor(0);
        r.discount.reset();
        r.interest = Money::minor(300);
        r.recordTimeMs = kNotifierStart + 7200000;
        out.interest = b.debtCommand(DebtService::recordRepaymentCommand(r));
        return out;
    });
    DebtDetailNotifier kept;
    kept.setDebtId(int(s.loan));
    kept.setGrouped(true);
    kept.setContainer(&container);
    // The opening, the repayment and the interest.
    ASSERT_TRUE(waitUntil([&] { return !kept.loading() && kept.records().size() == 3; }));
    // Each write, then what `kept` shows once it holds `seen`, against a
    // detail opened afresh on the same state.
    auto expectFreshRows = [&](const char* step, const std::function<bool()>& seen) {
        // The kept detail must have caught up with the write before it is compared, or its old
        // rows would be measured against the new state. A failed ASSERT leaves just this lambda;
        // the test goes on with the next step.
        ASSERT_TRUE(waitUntil(seen)) << step;
        DebtDetailNotifier fresh;
        fresh.setDebtId(int(s.loan));
        fresh.setGrouped(true);
        fresh.setContainer(&container);
        // The new detail loads on its own, so its row count is awaited before rows, groups and
        // summary are compared.
        ASSERT_TRUE(waitUntil([&] { return !fresh.loading() && fresh.records().size() == kept.records().size(); }))
            << step;
        EXPECT_EQ(kept.records(), fresh.records()) << step;
        EXPECT_EQ(kept.groups(), fresh.groups()) << step;
        EXPECT_EQ(kept.summary(), fresh.summary()) << step;
    };
    // Joins the subtitles of the rows into one text, so a step can look for a word or count how
    // many rows mention it.
    auto subtitles = [&] {
        QString all;
        for (const DebtRecordRow& r : kept.records())
            all += r.subtitle + QLatin1Char('\n');
        return all;
    };

    buildLedger(database, [&](LedgerBuilder& b) {
        DebtRecordEdit e;
        e.recordId = s.repaid;
        e.amount = Money::minor(12000);
        e.discount = Money::minor(500);
        e.fundingAccountId = s.cash;
        e.remark = QStringLiteral("提前还");
        b.debtCommand(DebtService::updateDebtRecordCommand(e));
    });
    // The new remark appears in a subtitle and so tells that the edit has arrived; the number of
    // rows does not change here.
    expectFreshRows("edit", [&] { return subtitles().contains(QStringLiteral("提前还")); });

    buildLedger(database, [&](LedgerBuilder& b) {
        DebtRepayment r;
        r.debtId = s.loan;
        r.principal = Money::minor(2000);
        r.fundingAccountId = s.cash;
        // Two records now share a time, so the kept rows must settle the tie in the same order as
        // a full load.
        r.recordTimeMs = kNotifierStart + 3600000; // the time of the edited one
        b.debtCommand(DebtService::recordRepaymentCommand(r));
    });
    expectFreshRows("repay", [&] { return kept.records().size() == 4; });

    buildLedger(database, [&](LedgerBuilder& b) { b.debtCommand(DebtService::deleteDebtRecordCommand(s.interest)); });
    expectFreshRows("delete", [&] { return kept.records().size() == 3; });

    // A renamed funding account: every row names it anew.
    buildLedger(database, [&](LedgerBuilder& b) {
        // Writes to the asset table directly. No debt record changes, so the kept rows must react
        // to the account's name as well.
        b.connection().execute(QStringLiteral("UPDATE asset SET name = '钱包' WHERE id = ?1"), {s.cash});
    });
    // The opening, the edited repayment and the later one are left, and each names the account
    // once: three matches.
    expectFreshRows("rename", [&] { return subtitles().count(QStringLiteral("钱包")) == 3; });

    // Masked amounts: every row masks them, the discount line too.
    hideAmountsOf({s.cash});
    // The id hidden here is the funding account's and not the loan's, yet the record amounts are
    // masked.
    expectFreshRows("mask", [&] { return kept.records().front().amount == QStringLiteral("***"); });
}

TEST_F(DebtNotifiersTest, RepaySetupOfABorrowedLoanPreviewsTheDiscount)
{
    struct Seed {
        qint64 cash, loan;
    };
    const Seed s = buildLedger(database, [](LedgerBuilder& b) {
        Seed out;
        out.cash = b.account(QStringLiteral("现金"), 0);
        out.loan = b.debt(loan(ledger::kLoanSubTypeBorrowed, 10000, out.cash));
        return out;
    });
    DebtDetailNotifier vm;
    vm.setDebtId(int(s.loan));
    vm.setContainer(&container);
    ASSERT_TRUE(waitUntil([&] { return !vm.loading() && vm.records().size() == 1; }));
    EXPECT_EQ(vm.repaySetup(false).initialPrincipal, QStringLiteral("100.00"));
    // The discount comes first and the principal second: 100.00 - 30 leaves 70.00 to be taken from
    // the account.
    EXPECT_EQ(vm.discountPreview(QStringLiteral("30"), QStringLiteral("100.00"), int(s.cash)).text,
              QStringLiteral("资金账户实扣 ¥70.00"));
    EXPECT_EQ(vm.discountPreview(QStringLiteral("120"), QStringLiteral("100"), int(s.cash)).text,
              QStringLiteral("优惠不能大于应付本金（¥100.00）"));
    // A discount of 1 is also larger than a principal of 0, but the message about the zero
    // principal takes precedence.
    EXPECT_EQ(vm.discountPreview(QStringLiteral("1"), QStringLiteral("0"), int(s.cash)).text,
              QStringLiteral("本金为 0 时无法使用还款优惠"));
}

// The repayment dialog asks only when the typed principal is above what is
// still owed (after earlier repayments); at or below it, or with text that
// is no amount (the save refuses that itself), there is no question.
TEST_F(DebtNotifiersTest, OverRepaymentQuestionOnlyAboveWhatIsStillOwed)
{
    struct Seed {
        qint64 borrowed, lent;
    };
    const Seed s = buildLedger(database, [](LedgerBuilder& b) {
        Seed out;
        out.borrowed = b.debt(loan(ledger::kLoanSubTypeBorrowed, 10000));
        out.lent = b.debt(loan(ledger::kLoanSubTypeLent, 587269));
        DebtRepayment r;
        r.debtId = out.borrowed;
        // Leaves 100.00 - 25.00 = 75.00 owed, the limit the borrowed cases are measured against.
        r.principal = Money::minor(2500);
        r.recordTimeMs = kNotifierStart + 86400000;
        b.debtCommand(DebtService::recordRepaymentCommand(r));
        return out;
    });
    struct Case {
        const char* name;
        qint64 loan;
        const char* typed;
        const char* title; // empty: no question
        const char* message;
    };
    // The comparison is strict and uses the remaining principal: 75.00 raises no question, while
    // 75.01 does, with 0.01 over. Typing the original 100 is 25.00 too much, and 999999 against
    // 5872.69 is 994126.31 too much. Lent loans use the wording for a collection.
    const Case cases[] = {
        {"below", s.borrowed, "50", "", ""},
        {"at what remains after a repayment", s.borrowed, "75.00", "", ""},
        {"the original principal, above what remains", s.borrowed, "100", "还款超过剩余本金",
         "归还本金 ¥100.00 超过剩余本金 ¥75.00，多出的 ¥25.00 也会记入，借贷将标记为已结清。确定保存吗？"},
        {"one cent above", s.borrowed, "75.01", "还款超过剩余本金",
         "归还本金 ¥75.01 超过剩余本金 ¥75.00，多出的 ¥0.01 也会记入，借贷将标记为已结清。确定保存吗？"},
        {"lent, at", s.lent, "5872.69", "", ""},
        {"lent, far above", s.lent, "999999", "收款超过剩余本金",
         "收回本金 ¥999999.00 超过剩余本金 ¥5872.69，多出的 ¥994126.31 也会记入，借贷将标记为已结清。确定保存吗？"},
        {"no amount", s.borrowed, "abc", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DebtDetailNotifier vm;
        vm.setDebtId(int(c.loan));
        vm.setContainer(&container);
        // The remaining principal comes from the loaded loan, so the question is asked once
        // loading has ended and records are present.
        ASSERT_TRUE(waitUntil([&] { return !vm.loading() && !vm.records().isEmpty(); }));
        const DebtQuestion q = vm.overRepaymentQuestion(QString::fromUtf8(c.typed));
        // An empty title and message stand for no question, which is also the answer to text that
        // is not an amount.
        EXPECT_EQ(q.title, QString::fromUtf8(c.title));
        EXPECT_EQ(q.message, QString::fromUtf8(c.message));
    }
    // A loan already over-repaid owes nothing: any principal is above that.
    EXPECT_EQ(
        debtOverRepaymentQuestion(true, QStringLiteral("CNY"), BigInt(1), BigInt(-500)).message,
        QStringLiteral("归还本金 ¥0.01 超过剩余本金 ¥0.00，多出的 ¥0.01 也会记入，借贷将标记为已结清。确定保存吗？"));
}

} // namespace
} // namespace zm::test
