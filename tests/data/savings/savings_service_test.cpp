// The savings writer on a real ledger file: plan saves and their refusals,
// edits (status, pause markers, locked currency, hidden accounts), archive
// and delete with the linked transfers, check-ins and cancellations with
// their transfers and balances, the automatic saving (catch-up, skips,
// missing rates, completion) and the saved-amount repair; dates are read in
// a zone with daylight-saving changes.
#include "data/savings/savings_service.h"

#include "data/db/tables/money_save_plan_table.h"
#include "domain/ledger/account_codes.h"
#include "support/failure_expect.h"
#include "support/ledger_builder.h"
#include "support/local_time.h"
#include "support/unpickable_inputs.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::savings;
namespace {

// Names for the bare integers a draft carries in cycleType and planType. The refusal cases show 4
// is valid in neither field, and a free plan uses cycleType -1 instead of a cycle.
constexpr qint64 kDaily = 1, kWeekly = 2;
constexpr qint64 kIncremental = 1, kFixed = 2, kFree = 3;

// Each test gets its own ledger file in a temporary directory. Members are built in declaration
// order and the order matters: the zone comes before any localMs call, the directory before the
// connection opened in it, and the connection before the builder and the accounts. Teardown runs
// in reverse, so the connection goes before its directory. Tests write through the service
// commands and read the tables back directly.
class SavingsServiceTest : public ::testing::Test {
public:
    ScopedTimeZone zone{"Europe/Berlin"};
    TempDir dir;
    std::unique_ptr<db::Connection> conn = openLedgerFile(dir.file(QStringLiteral("ledger.db")));
    LedgerBuilder b{*conn};
    // Feeds the default command ids. value_or evaluates its argument even when an id is passed, so
    // the counter also moves on then; that leaves a gap in the numbers but never repeats one.
    int seq = 0;
    // The time handed to each command. autoSave moves it forward, and later commands in the same
    // test then run at that moment.
    qint64 now = localMs(2024, 3, 5, 15, 30);
    // Amounts are in minor units with two decimals, so cash opens with 1000.00 and a deposit of
    // 1000 moves 10.00.
    qint64 cash = b.account(QStringLiteral("现金"), 100000);
    qint64 bank = b.account(QStringLiteral("银行卡"), 0);

    // Runs one command and answers its result text. A fresh id makes every call a new submission;
    // a test passes its own id to submit the same one twice.
    QString run(const Command& command, std::optional<QString> id = std::nullopt)
    {
        return runCommandIn(*conn, now, id.value_or(QStringLiteral("savings-test-%1").arg(++seq)), command);
    }

    // A valid daily plan whose target is the amount times the days, both ends included: 1 to 3
    // March at 1000 gives 3000. The refusal tests start from this draft and break it.
    SavingsPlanDraft fixedDaily(qint64 startMs, qint64 endMs, qint64 amount = 1000, bool autoPlan = false)
    {
        SavingsPlanDraft d;
        d.name = QStringLiteral("旅行");
        d.planType = kFixed;
        d.cycleType = kDaily;
        d.startDate = startMs;
        d.endDate = endMs;
        d.startMoneyMinor = amount;
        d.autoPlan = autoPlan;
        d.fromAssetId = cash;
        d.toAssetId = bank;
        return d;
    }
    // A plan with no schedule: the target is given directly and both dates stay unset, so deposits
    // come from check-ins alone.
    SavingsPlanDraft freePlan(qint64 target)
    {
        SavingsPlanDraft d;
        d.name = QStringLiteral("自由");
        d.planType = kFree;
        d.cycleType = -1;
        d.customPlanMoneyMinor = target;
        d.fromAssetId = cash;
        d.toAssetId = bank;
        return d;
    }
    // Creates a plan without an id and edits that plan with one. Either way the command answers
    // the plan's id as text.
    qint64 save(const SavingsPlanDraft& d, std::optional<qint64> id = std::nullopt)
    {
        return run(SavingsService::savePlanCommand(d, id)).toLongLong();
    }
    // Answers the new deposit's id. `amount` is what to add, while `target` is the total the plan
    // should reach; when both are given the target decides.
    qint64 checkIn(qint64 planId, qint64 timeMs, std::optional<BigInt> amount,
                   std::optional<BigInt> target = std::nullopt, const QString& remark = {})
    {
        return run(SavingsService::checkInCommand(planId, timeMs, remark, amount, target)).toLongLong();
    }
    void cancel(qint64 depositId) { run(SavingsService::cancelDepositCommand(depositId)); }
    // Answers how many deposits the run made. It also sets the fixture's clock, so an edit made
    // right afterwards is stamped with the time of the run.
    int autoSave(qint64 at)
    {
        now = at;
        return SavingsService::runAutoSaveIn(*conn, at).savedCount;
    }

    // Reads the row afresh on every call, so it shows what the last command stored. The plan must
    // exist, because front() needs a row.
    db::MoneySavePlan plan(qint64 id)
    {
        return conn->selectRows(db::MoneySavePlansTable(), QStringLiteral("WHERE id = ?1"), {id}).front();
    }
    // Ordered by deposit date and then id, so front() is the earliest deposit and back() the
    // latest, regardless of the order they were entered in.
    std::vector<db::MoneySavePlanRecord> deposits(qint64 planId)
    {
        return conn->selectRows(db::MoneySavePlanRecordsTable(),
                                QStringLiteral("WHERE plan_id = ?1 ORDER BY record_date, id"), {planId});
    }
    db::Asset asset(qint64 id)
    {
        return conn->selectRows(db::AssetsTable(), QStringLiteral("WHERE id = ?1"), {id}).front();
    }
    qint64 balance(qint64 id) { return qint64(asset(id).balanceMinor); }
    // Takes the nullable id straight from a deposit row. A deposit without a transfer and a
    // transfer that is gone both answer nullopt, so EXPECT_TRUE on the result checks the link and
    // the record together.
    std::optional<db::LedgerRecord> record(const std::optional<QString>& id)
    {
        if (!id)
            return std::nullopt;
        auto rows = conn->selectRows(db::RecordsTable(), QStringLiteral("WHERE record_id = ?1"), {*id});
        if (rows.empty())
            return std::nullopt;
        return rows.front();
    }
    // The query has to name its result n. A null value reads as -1, which cannot be mistaken for a
    // real count.
    qint64 count(const QString& sql) { return conn->select(sql).front().intValue(u"n").value_or(-1); }
    // The stored times, not cut to midnight: a check-in at 22:00 shows as 22:00, which sets it
    // apart from the midnight dates of automatic deposits.
    QList<qint64> depositDays(qint64 planId)
    {
        QList<qint64> out;
        for (const auto& row : deposits(planId))
            out << row.recordDate;
        return out;
    }
};

// ---- saving a plan ---------------------------------------------------------------------

TEST_F(SavingsServiceTest, PlanRefusalsInOrder)
{
    const qint64 loan = b.account(QStringLiteral("借款"), 0, {.kind = ledger::kLoanAccountType});
    const qint64 hidden = b.account(QStringLiteral("旧卡"), 0);
    b.accountStatus(hidden, 1);
    const qint64 usd = b.account(QStringLiteral("美元户"), 0, {.currency = QStringLiteral("USD")});
    const qint64 start = localMs(2024, 1, 1);
    const qint64 end = localMs(2024, 1, 10);
    // Each of these characters takes two UTF-16 units, so 26 of them make 52. The name is refused
    // against a limit of 50, which shows the length is counted in units and not in visible
    // characters.
    QString astral;
    for (int i = 0; i < 26; ++i)
        astral += QString::fromUcs4(U"\U0001F600", 1);
    // `change` is applied to a fresh copy of the valid draft, so nothing carries over from one
    // case to the next.
    struct Case {
        const char* name;
        std::function<void(SavingsPlanDraft&)> change;
        QString message;
    };
    // The last case is one minor unit over the limit: 8888888888801 is 88888888888.01, against a
    // highest allowed amount of 88888888888.00.
    const std::vector<Case> cases{
        {"51 characters", [](auto& d) { d.name = QString(51, QChar(0x65C5)); }, kSavingsNameLengthMessage},
        {"spaces only", [](auto& d) { d.name = QStringLiteral(" \u3000\uFEFF "); }, kSavingsNameLengthMessage},
        {"26 astral characters", [&](auto& d) { d.name = astral; }, kSavingsNameLengthMessage},
        {"long remark", [](auto& d) { d.remark = QString(501, u'x'); }, QStringLiteral("备注不能超过 500 字")},
        {"free with auto-save",
         [](auto& d) {
             d.planType = kFree;
             d.autoPlan = true;
         },
         QStringLiteral("自由存钱计划不支持开启自动存钱")},
        {"unknown type", [](auto& d) { d.planType = 4; }, QStringLiteral("无效的存钱计划模式")},
        {"same accounts", [&](auto& d) { d.toAssetId = d.fromAssetId; }, QStringLiteral("转出账户和转入账户不能相同")},
        {"missing book", [](auto& d) { d.bookId = 999; }, QStringLiteral("关联账本不存在")},
        {"missing from", [](auto& d) { d.fromAssetId = 999; }, QStringLiteral("转出账户不存在")},
        {"loan from", [&](auto& d) { d.fromAssetId = loan; }, QStringLiteral("转出账户不能为借贷账户")},
        {"hidden to", [&](auto& d) { d.toAssetId = hidden; }, QStringLiteral("转入账户已隐藏或已结清，请更换账户")},
        {"to currency",
         [&](auto& d) {
             d.toAssetId = usd;
             // The currency is drafted explicitly so that the USD account has something to
             // disagree with.
             d.currency = QStringLiteral("CNY");
         },
         QStringLiteral("转入账户币种（USD）须与计划币种（CNY）一致")},
        {"cycle 4", [](auto& d) { d.cycleType = 4; }, QStringLiteral("请选择有效的存钱周期")},
        {"no start", [](auto& d) { d.startDate = -1; }, QStringLiteral("请选择开始日期和结束日期")},
        {"end before start", [&](auto& d) { d.endDate = localMs(2023, 12, 31); }, kSavingsEndBeforeStartMessage},
        {"no amount", [](auto& d) { d.startMoneyMinor.reset(); }, QStringLiteral("每期金额须大于 0")},
        {"above keypad", [](auto& d) { d.startMoneyMinor = BigInt(8888888888801); },
         QStringLiteral("金额不能超过 88888888888.00")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SavingsPlanDraft d = fixedDaily(start, end);
        c.change(d);
        expectFailure([&] { save(d); }, FailureCode::validation, c.message);
    }
    // Checked after the whole loop: no refused draft left a plan row behind.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM money_save_plan")), 0);
    // The draft itself is valid here, so the missing plan 42 is what fails, and it is reported as
    // a conflict rather than a validation failure.
    expectFailure([&] { save(fixedDaily(start, end), 42); }, FailureCode::conflict, kSavingsPlanMissingMessage);

    SavingsPlanDraft fifty = fixedDaily(start, end);
    // 53 units as typed, but 50 once the byte order mark and the spaces at the ends are dropped.
    // The limit applies to the trimmed name, and the trimmed name is what gets stored.
    fifty.name = QStringLiteral("\uFEFF ") + QString(50, QChar(0x65C5)) + QStringLiteral(" ");
    EXPECT_EQ(plan(save(fifty)).name, QString(50, QChar(0x65C5)));
}

// Covers text with unpaired surrogates and dates outside the supported years, first on plans and
// then on check-ins. A refusal must leave the tables and the balances untouched.
TEST_F(SavingsServiceTest, PlanAndCheckInRefuseTextAndDatesNoFormProducesAndWriteNothing)
{
    const qint64 start = localMs(2024, 1, 1);
    const qint64 end = localMs(2024, 1, 10);
    const QString startMessage = QStringLiteral("开始日期须在 2000-01-01 至 2100-12-31 之间");
    const QString endMessage = QStringLiteral("结束日期须在 2000-01-01 至 2100-12-31 之间");
    struct Case {
        const char* name;
        std::function<void(SavingsPlanDraft&)> change;
        QString message;
    };
    const std::vector<Case> cases{
        {"name ends in half an emoji", [](auto& d) { d.name = withHalfEmoji(QStringLiteral("旅行")); },
         QStringLiteral("计划名称包含无效字符")},
        {"remark with a lone low half", [](auto& d) { d.remark = withLoneLowSurrogate(QStringLiteral("备")); },
         QStringLiteral("备注包含无效字符")},
        // Year 1 lies before the epoch: a negative date reads as none chosen.
        {"start in year 1", [](auto& d) { d.startDate = yearOneMs(); }, QStringLiteral("请选择开始日期和结束日期")},
        {"start in year 10000", [](auto& d) { d.startDate = yearTenThousandMs(); }, startMessage},
        {"end in year 10000", [](auto& d) { d.endDate = yearTenThousandMs(); }, endMessage},
        {"end beyond any date", [](auto& d) { d.endDate = kBeyondAnyDateMs; }, endMessage},
        {"free plan starting beyond any date",
         [](auto& d) {
             // A free plan needs no dates, but one that is given still has to lie in the allowed
             // range. The target is filled in so that the date is the remaining reason to refuse.
             d.planType = kFree;
             d.customPlanMoneyMinor = 1000;
             d.startDate = kBeyondAnyDateMs;
         },
         startMessage},
        {"free plan ending beyond any date",
         [](auto& d) {
             d.planType = kFree;
             d.customPlanMoneyMinor = 1000;
             d.endDate = kBeyondAnyDateMs;
         },
         endMessage},
        {"start before the pickers", [](auto& d) { d.startDate = dayBeforePickersMs(); }, startMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SavingsPlanDraft d = fixedDaily(start, end);
        c.change(d);
        expectFailure([&] { save(d); }, FailureCode::validation, c.message);
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM money_save_plan")), 0);

    // 1 January 2000 is the first allowed day, so this save shows the lower bound is inclusive.
    // The complete emoji in the name shows that properly paired surrogates are accepted.
    SavingsPlanDraft whole = fixedDaily(localMs(2000, 1, 1), localMs(2000, 1, 3));
    whole.name = withWholeEmoji(QStringLiteral("旅行"));
    const qint64 id = save(whole);
    EXPECT_EQ(plan(id).name, withWholeEmoji(QStringLiteral("旅行")));

    struct CheckInCase {
        const char* name;
        qint64 timeMs;
        QString remark;
        QString message;
    };
    // For a check-in the year 1 time gets the range message. A plan's start date in the same year
    // reads as not chosen, so the two paths differ for negative times.
    const std::vector<CheckInCase> checkIns{
        {"remark ends in half an emoji", localMs(2000, 1, 1, 9), withHalfEmoji(QString()),
         QStringLiteral("备注包含无效字符")},
        {"time in year 1", yearOneMs(), QString(), QStringLiteral("存入日期须在 2000-01-01 至 2100-12-31 之间")},
        {"time beyond any date", kBeyondAnyDateMs, QString(),
         QStringLiteral("存入日期须在 2000-01-01 至 2100-12-31 之间")},
    };
    // Taken before the refused check-ins, so that the comparisons below would expose a transfer
    // posted before the refusal.
    const qint64 cashBefore = balance(cash);
    const qint64 recordsBefore = count(QStringLiteral("SELECT COUNT(*) AS n FROM record"));
    for (const CheckInCase& c : checkIns) {
        SCOPED_TRACE(c.name);
        // The plan, its accounts and the amount are all valid, which leaves the time or the remark
        // as the cause of the failure.
        expectFailure([&] { checkIn(id, c.timeMs, 1000, std::nullopt, c.remark); }, FailureCode::validation, c.message);
    }
    EXPECT_TRUE(deposits(id).empty());
    EXPECT_EQ(balance(cash), cashBefore);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM record")), recordsBefore);
}

// Checks the values the service fills in by itself: id, sort position, dates cut to midnight, the
// computed target and the first automatic date.
TEST_F(SavingsServiceTest, NewPlansTakeTheNextIdAndSortFirst)
{
    // The times of day are there to be dropped: 9:30 and 18:00 must come back as local midnight of
    // the same days.
    SavingsPlanDraft d = fixedDaily(localMs(2024, 1, 1, 9, 30), localMs(2024, 1, 10, 18, 0), 1000, true);
    d.planType = kIncremental;
    d.incrementalMinor = 1000;
    d.currency = QStringLiteral("usd"); // the to account's CNY wins only when no currency is drafted
    // With no receiving account, the USD plan has no CNY account to be compared with.
    d.toAssetId = -1;
    const qint64 first = save(d);
    EXPECT_EQ(first, 1);
    const auto p = plan(first);
    // A new plan goes one below the lowest sort value, -1 for the first and -2 for the second, so
    // ascending order lists the newest first.
    EXPECT_EQ(p.sort, -1);
    EXPECT_EQ(p.startDate, localMs(2024, 1, 1));
    EXPECT_EQ(p.endDate, localMs(2024, 1, 10));
    // Ten daily slots starting at 1000 and growing by 1000 each: 1000 + 2000 + ... + 10000 =
    // 55000.
    EXPECT_EQ(p.planMoneyMinor, BigInt(55000));
    // The first slot is used even though it lies two months before the current time, so the next
    // automatic run starts catching up from there.
    EXPECT_EQ(p.nextSaveDate, localMs(2024, 1, 1));
    EXPECT_EQ(p.extraInfo, QStringLiteral("{\"curr\":\"USD\"}"));
    EXPECT_EQ(p.createDate, now);
    EXPECT_FALSE(p.icon.has_value());

    const qint64 second = save(freePlan(5000));
    EXPECT_EQ(second, 2);
    const auto f = plan(second);
    EXPECT_EQ(f.sort, -2);
    EXPECT_EQ(f.cycleType, -1);
    // -1 stands for no date: a free plan has neither an end nor a next automatic saving.
    EXPECT_EQ(f.endDate, -1);
    EXPECT_EQ(f.startDate, localMs(2024, 3, 5)); // today's midnight
    EXPECT_EQ(f.nextSaveDate, -1);
    EXPECT_EQ(f.planMoneyMinor, BigInt(5000));
}

// Sending a command again under the same id returns the first answer and writes nothing more.
TEST_F(SavingsServiceTest, ReplayedCommandIdsApplyOnce)
{
    const SavingsPlanDraft d = fixedDaily(localMs(2024, 1, 1), localMs(2024, 1, 3));
    EXPECT_EQ(run(SavingsService::savePlanCommand(d, std::nullopt), QStringLiteral("same")), QStringLiteral("1"));
    EXPECT_EQ(run(SavingsService::savePlanCommand(d, std::nullopt), QStringLiteral("same")), QStringLiteral("1"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM money_save_plan")), 1);
    SavingsPlanDraft changed = d;
    changed.name = QStringLiteral("别的");
    // The id is tied to the content it was first used with, so different content under it is
    // refused instead of being answered with the old result.
    expectFailure([&] { run(SavingsService::savePlanCommand(changed, std::nullopt), QStringLiteral("same")); },
                  FailureCode::conflict, QStringLiteral("同一提交标识的内容发生变化"));
}

// The status is worked out again on each edit by comparing the saved amount with the new target,
// in both directions.
TEST_F(SavingsServiceTest, EditsMoveTheStatusWithTheTargetAndLockTheCurrency)
{
    // Three days at 1000 make a target of 3000, and the two check-ins bring the plan to 2000, so
    // it is still active before the edits.
    const qint64 id = save(fixedDaily(localMs(2024, 3, 1), localMs(2024, 3, 3)));
    checkIn(id, localMs(2024, 3, 1, 8, 0), 1000);
    checkIn(id, localMs(2024, 3, 2, 8, 0), 1000);
    // A shorter schedule whose target the deposits already reach archives it.
    SavingsPlanDraft shorter = fixedDaily(localMs(2024, 3, 1), localMs(2024, 3, 2));
    // Two days at 1000 make a target of 2000, exactly what is saved: reaching the target is
    // enough, it need not be exceeded.
    save(shorter, id);
    EXPECT_EQ(plan(id).status, kSavingsPlanArchived);
    EXPECT_EQ(plan(id).savedMoneyMinor, BigInt(2000));
    // A higher target makes it active again, auto-save off unless asked.
    save(fixedDaily(localMs(2024, 3, 1), localMs(2024, 3, 10)), id);
    // Ten days raise the target to 10000 against 2000 saved.
    EXPECT_EQ(plan(id).status, kSavingsPlanActive);
    EXPECT_FALSE(plan(id).autoPlan);
    EXPECT_EQ(plan(id).nextSaveDate, -1);

    // The account already used may be hidden since; another hidden one is refused.
    b.accountStatus(cash, 1);
    // The draft still names cash, which is now hidden. The save passes because the plan already
    // uses that account.
    SavingsPlanDraft same = fixedDaily(localMs(2024, 3, 1), localMs(2024, 3, 10));
    same.remark = QStringLiteral("  备注 ");
    save(same, id);
    EXPECT_EQ(plan(id).remark, QStringLiteral("备注"));
    const qint64 other = b.account(QStringLiteral("另一张"), 0);
    b.accountStatus(other, 2);
    SavingsPlanDraft moved = same;
    // A hidden account that is new to the plan gets no such exception, so swapping it in fails.
    moved.fromAssetId = other;
    expectFailure([&] { save(moved, id); }, FailureCode::validation,
                  QStringLiteral("转出账户已隐藏或已结清，请更换账户"));

    // The currency stays: a drafted one is ignored, a to account in another fails.
    SavingsPlanDraft otherCurrency = same;
    otherCurrency.currency = QStringLiteral("USD");
    // The save succeeds and the stored currency remains CNY; the drafted USD is dropped without an
    // error.
    save(otherCurrency, id);
    EXPECT_EQ(SavingsPlanExtra::parse(plan(id).extraInfo).currency(), QStringLiteral("CNY"));
    otherCurrency.toAssetId = b.account(QStringLiteral("美元户"), 0, {.currency = QStringLiteral("USD")});
    expectFailure([&] { save(otherCurrency, id); }, FailureCode::validation,
                  QStringLiteral("转入账户币种（USD）须与计划锁定币种（CNY）一致"));
}

// Slots that fall within a pause are given up for good. Resuming must not go back to the old
// cursor, or the plan would collect deposits for the days it was paused.
TEST_F(SavingsServiceTest, PausingAndResumingNeverResavesThePausedSlots)
{
    const qint64 id = save(fixedDaily(localMs(2024, 3, 1), localMs(2024, 3, 31), 1000, true));
    // At 10:00 on 2 March the slots of 1 and 2 March are due, which leaves the cursor on 3 March.
    EXPECT_EQ(autoSave(localMs(2024, 3, 2, 10, 0)), 2);
    // Paused on 2 March with the cursor at 3 March.
    save(fixedDaily(localMs(2024, 3, 1), localMs(2024, 3, 31), 1000, false), id);
    auto side = SavingsPlanExtra::parse(plan(id).extraInfo);
    // Turning auto-save off keeps the time of the pause and the slot that was next, while the live
    // cursor is cleared to -1. The time equals `now` because autoSave moved the clock.
    EXPECT_EQ(side.integerOf(savingsextra::kPausedAt), now);
    EXPECT_EQ(side.integerOf(savingsextra::kPausedNext), localMs(2024, 3, 3));
    EXPECT_EQ(plan(id).nextSaveDate, -1);
    // Saves nothing, but also moves the clock to 6 March, the day the resuming edit below runs on.
    EXPECT_EQ(autoSave(localMs(2024, 3, 6, 10, 0)), 0);
    // Resumed on 6 March: the cursor starts today, the markers go.
    save(fixedDaily(localMs(2024, 3, 1), localMs(2024, 3, 31), 1000, true), id);
    // The remembered slot was 3 March, yet the cursor starts at 6 March because slots before the
    // day of resuming are skipped.
    EXPECT_EQ(plan(id).nextSaveDate, localMs(2024, 3, 6));
    side = SavingsPlanExtra::parse(plan(id).extraInfo);
    EXPECT_FALSE(side.integerOf(savingsextra::kPausedAt));
    EXPECT_FALSE(side.integerOf(savingsextra::kPausedNext));
    // One o'clock at night is late enough: a slot falls due at local midnight, so 6 and 7 March
    // are both saved.
    EXPECT_EQ(autoSave(localMs(2024, 3, 7, 1, 0)), 2);
    EXPECT_EQ(depositDays(id),
              (QList<qint64>{localMs(2024, 3, 1), localMs(2024, 3, 2), localMs(2024, 3, 6), localMs(2024, 3, 7)}));
}

// Restoring by hand brings the plan back without auto-save, unlike a cancellation that reopens a
// completed plan and turns it on again.
TEST_F(SavingsServiceTest, ArchiveAndRestoreSwitchAutoSaveOff)
{
    const qint64 id = save(fixedDaily(localMs(2024, 3, 1), localMs(2024, 3, 31), 1000, true));
    checkIn(id, localMs(2024, 3, 1, 9, 0), 500);
    run(SavingsService::setPlanArchivedCommand(true, id));
    EXPECT_EQ(plan(id).status, kSavingsPlanArchived);
    EXPECT_FALSE(plan(id).autoPlan);
    EXPECT_EQ(plan(id).nextSaveDate, -1);
    run(SavingsService::setPlanArchivedCommand(false, id));
    EXPECT_EQ(plan(id).status, kSavingsPlanActive);
    EXPECT_FALSE(plan(id).autoPlan);
    EXPECT_EQ(deposits(id).size(), 1u);
    expectFailure([&] { run(SavingsService::setPlanArchivedCommand(true, 99)); }, FailureCode::conflict,
                  kSavingsPlanMissingMessage);
}

// Deleting a plan with the flag reverses the transfers its deposits name. The deposit rows are
// prepared so that a transfer is shared, has a fee record, or no longer exists.
TEST_F(SavingsServiceTest, DeletingWithTheFlagRemovesEachLinkedTransferOnce)
{
    const QString tag = b.tag(QStringLiteral("存钱"));
    const qint64 cashStart = balance(cash);
    const qint64 bankStart = balance(bank);
    const qint64 id = save(fixedDaily(localMs(2024, 3, 1), localMs(2024, 3, 31)));
    checkIn(id, localMs(2024, 3, 1, 9, 0), 1000);
    checkIn(id, localMs(2024, 3, 2, 9, 0), 2000);
    const QString transfer = *deposits(id)[0].recordId;
    // The tag link has to go with its transfer, so that no link to a removed record stays behind.
    conn->execute(QStringLiteral("INSERT INTO tag_record (tag_id, record_id) VALUES (?1, ?2)"), {tag, transfer});
    // A second row naming the same transfer, a row naming a transfer with a
    // fee record, and a row whose transfer is already gone.
    const QString withFee = b.transfer(cash, bank, 100, localMs(2024, 3, 3, 10, 0), 50);
    // Writes a deposit row without the service, so neither a transfer nor a balance nor the saved
    // amount changes.
    const auto insertRow = [&](qint64 rowId, qint64 day, const QString& recordId) {
        conn->execute(QStringLiteral("INSERT INTO money_save_plan_record (id, plan_id, record_date, "
                                     "record_money_minor, record_id) VALUES (?1, ?2, ?3, 0, ?4)"),
                      {rowId, id, localMs(2024, 3, day), recordId});
    };
    // Two rows now name the first transfer of 1000. Reversing it once per row would leave cash
    // 1000 above its starting balance.
    insertRow(10, 20, transfer);
    insertRow(11, 21, withFee);
    insertRow(12, 22, QStringLiteral("gone"));
    // Makes sure the fee record exists beforehand; otherwise the empty record table below would
    // prove nothing about fees.
    ASSERT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM record WHERE type = 12")), 1);

    run(SavingsService::deletePlanCommand(true, id));
    // The baselines were taken before any transfer, so matching them means each amount was given
    // back exactly once.
    EXPECT_EQ(balance(cash), cashStart);
    EXPECT_EQ(balance(bank), bankStart);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM record")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM tag_record")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM money_save_plan_record")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM money_save_plan")), 0);

    // Without the flag the transfers and balances stay.
    const qint64 kept = save(fixedDaily(localMs(2024, 3, 1), localMs(2024, 3, 31)));
    checkIn(kept, localMs(2024, 3, 1, 9, 0), 1000);
    const QString keptTransfer = *deposits(kept)[0].recordId;
    const qint64 bankKept = balance(bank);
    // The plan goes, but its transfer stays as an ordinary record and the bank keeps the 1000.
    run(SavingsService::deletePlanCommand(false, kept));
    EXPECT_TRUE(record(keptTransfer));
    EXPECT_EQ(balance(bank), bankKept);
}

// ---- check-in and cancellation --------------------------------------------------------------

TEST_F(SavingsServiceTest, CheckInPostsATransferBetweenActiveAccounts)
{
    const qint64 id = save(fixedDaily(localMs(2024, 3, 1), localMs(2024, 3, 31)));
    const qint64 usedCash = asset(cash).usedTimes;
    const qint64 usedBank = asset(bank).usedTimes;
    // The spaces around the remark are there to be trimmed. The deposit keeps the remark, while
    // the transfer's own remark is built from the plan's name.
    const qint64 deposit = checkIn(id, localMs(2024, 3, 1, 21, 15), 1000, std::nullopt, QStringLiteral(" 第一天 "));
    EXPECT_EQ(deposit, 1);
    const auto row = deposits(id).front();
    EXPECT_EQ(row.remark, QStringLiteral("第一天"));
    EXPECT_EQ(row.fromAssetId, cash);
    EXPECT_EQ(row.toAssetId, bank);
    // A check-in by hand keeps its time of day, and the transfer is booked at the same moment.
    EXPECT_EQ(row.recordDate, localMs(2024, 3, 1, 21, 15));
    const auto transfer = record(row.recordId);
    ASSERT_TRUE(transfer);
    EXPECT_EQ(transfer->type, 2);
    EXPECT_EQ(transfer->subType, -1);
    EXPECT_EQ(transfer->moneyMinor, BigInt(1000));
    EXPECT_EQ(transfer->remark, QStringLiteral("存钱 - 旅行"));
    // Both accounts are in one currency, so there is no conversion to note on the transfer.
    EXPECT_FALSE(transfer->extraInfo.has_value());
    EXPECT_EQ(transfer->recordTime, row.recordDate);
    EXPECT_EQ(balance(cash), 99000);
    EXPECT_EQ(balance(bank), 1000);
    EXPECT_EQ(asset(cash).usedTimes, usedCash + 1);
    EXPECT_EQ(asset(bank).usedTimes, usedBank + 1);
    EXPECT_EQ(plan(id).savedMoneyMinor, BigInt(1000));

    // One deposit per local day, whatever the time.
    expectFailure([&] { checkIn(id, localMs(2024, 3, 1, 0, 0), 1); }, FailureCode::conflict, kSavingsDayTakenMessage);
    // Uses a day without a deposit, so the failure comes from the amount and not from the
    // one-deposit-per-day rule.
    expectFailure([&] { checkIn(id, localMs(2024, 3, 2), 0); }, FailureCode::validation,
                  QStringLiteral("存入金额须大于 0"));
    expectFailure([&] { checkIn(id, localMs(2024, 3, 2), BigInt(8888888888801)); }, FailureCode::validation,
                  QStringLiteral("金额不能超过 88888888888.00"));
}

// An unusable account does not block saving: the deposit is stored and counted, but no money
// moves.
TEST_F(SavingsServiceTest, CheckInWithoutUsableAccountsStoresTheDepositAlone)
{
    const qint64 id = save(fixedDaily(localMs(2024, 3, 1), localMs(2024, 3, 31)));
    b.accountStatus(bank, 1);
    checkIn(id, localMs(2024, 3, 1, 9, 0), 1000);
    const auto row = deposits(id).front();
    // Both sides are stored as -1 although cash is still active. A single usable account is not
    // recorded on its own.
    EXPECT_EQ(row.fromAssetId, -1);
    EXPECT_EQ(row.toAssetId, -1);
    EXPECT_FALSE(row.recordId.has_value());
    EXPECT_EQ(balance(cash), 100000);
    EXPECT_EQ(plan(id).savedMoneyMinor, BigInt(1000));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM record")), 0);
}

// A missing exchange rate refuses the check-in outright, whereas a hidden account lets the deposit
// through without a transfer.
TEST_F(SavingsServiceTest, CrossCurrencyCheckIns)
{
    const qint64 usdBank = b.account(QStringLiteral("美元户"), 0, {.currency = QStringLiteral("USD")});
    SavingsPlanDraft d = fixedDaily(localMs(2024, 3, 1), localMs(2024, 3, 31));
    d.toAssetId = usdBank;
    d.currency = QStringLiteral("CNY");
    d.toAssetId = -1; // the plan is made in CNY, then pointed at the USD account by hand
    const qint64 id = save(d);
    // Done in SQL because saving a CNY plan with a USD receiving account is refused.
    conn->execute(QStringLiteral("UPDATE money_save_plan SET to_asset_id = ?1 WHERE id = ?2"), {usdBank, id});
    expectFailure([&] { checkIn(id, localMs(2024, 3, 1, 9, 0), 10000); }, FailureCode::validation,
                  QStringLiteral("外币 USD 汇率缺失或无效，请先设置有效汇率"));
    // The refusal left no deposit and took nothing from cash, so the check-in can be repeated once
    // the rate is set.
    EXPECT_TRUE(deposits(id).empty());
    EXPECT_EQ(balance(cash), 100000);
    b.currency(QStringLiteral("USD"), QStringLiteral("0.14"));
    // At a rate of 0.14, 10000 in CNY arrives as 1400 in USD. The record keeps the 10000 that
    // left, and its extra info notes the currency.
    checkIn(id, localMs(2024, 3, 1, 9, 0), 10000);
    const auto transfer = record(deposits(id).front().recordId);
    ASSERT_TRUE(transfer);
    EXPECT_EQ(transfer->moneyMinor, BigInt(10000));
    ASSERT_TRUE(transfer->extraInfo.has_value());
    EXPECT_TRUE(transfer->extraInfo->contains(QStringLiteral("\"curr\"")));
    EXPECT_EQ(balance(usdBank), 1400);
}

// Completing a plan remembers whether auto-save was on and where its cursor stood, so that
// cancelling the completing deposit can restore both.
TEST_F(SavingsServiceTest, ReachingTheTargetArchivesAndCancellingReopensWithAutoSave)
{
    const qint64 id = save(fixedDaily(localMs(2024, 3, 1), localMs(2024, 3, 3), 1000, true));
    EXPECT_EQ(autoSave(localMs(2024, 3, 2, 8, 0)), 2);
    // The third deposit brings the plan to its target of 3000. The clock still stands on 2 March,
    // so a check-in dated a day ahead is accepted.
    const qint64 last = checkIn(id, localMs(2024, 3, 3, 7, 0), 1000);
    EXPECT_EQ(plan(id).status, kSavingsPlanArchived);
    EXPECT_FALSE(plan(id).autoPlan);
    auto side = SavingsPlanExtra::parse(plan(id).extraInfo);
    EXPECT_TRUE(side.isTrue(savingsextra::kAutoBeforeArchive));
    EXPECT_EQ(side.integerOf(savingsextra::kAutoCursorBeforeArchive), localMs(2024, 3, 3));

    cancel(last);
    EXPECT_EQ(plan(id).status, kSavingsPlanActive);
    EXPECT_TRUE(plan(id).autoPlan);
    EXPECT_EQ(plan(id).nextSaveDate, localMs(2024, 3, 3)); // the cancelled slot is due again
    side = SavingsPlanExtra::parse(plan(id).extraInfo);
    EXPECT_FALSE(side.isTrue(savingsextra::kAutoBeforeArchive));
    // The cancellation takes 1000 off the saved amount, and the bank balance falls with it because
    // the transfer is reversed too.
    EXPECT_EQ(plan(id).savedMoneyMinor, BigInt(2000));
    EXPECT_EQ(balance(bank), 2000);
    expectFailure([&] { cancel(last); }, FailureCode::conflict, kSavingsDepositMissingMessage);
    // The cancelled day has no deposit any more, so the run saves it again, reaches 3000 and
    // archives the plan a second time.
    EXPECT_EQ(autoSave(localMs(2024, 3, 3, 9, 0)), 1);
    EXPECT_EQ(plan(id).status, kSavingsPlanArchived);
}

// The saved amount stops at zero instead of turning negative when it was lower than the deposit
// being removed.
TEST_F(SavingsServiceTest, CancellingMoreThanTheSavedAmountLeavesZero)
{
    const qint64 id = save(freePlan(100000));
    const qint64 deposit = checkIn(id, localMs(2024, 3, 1, 9, 0), 3000);
    checkIn(id, localMs(2024, 3, 1, 10, 0), 500); // free plans take several per day
    // The rows add up to 3500 but the stored amount is forced to 1000, so cancelling 3000 would
    // give -2000 without the lower limit.
    conn->execute(QStringLiteral("UPDATE money_save_plan SET saved_money_minor = 1000 WHERE id = ?1"), {id});
    cancel(deposit);
    EXPECT_EQ(plan(id).savedMoneyMinor, BigInt(0));
    // A cumulative target wins over an amount.
    checkIn(id, localMs(2024, 3, 2), 1, BigInt(5000));
    // The deposit is the target minus the stored amount: 5000 - 0 = 5000. The amount of 1 is
    // ignored, and the 500 still in the rows does not count.
    EXPECT_EQ(deposits(id).back().recordMoneyMinor, BigInt(5000));
    // The plan now stands at 5000, so the same target would mean a deposit of nothing. A target
    // has to be above the saved amount.
    expectFailure([&] { checkIn(id, localMs(2024, 3, 2), std::nullopt, BigInt(5000)); }, FailureCode::validation,
                  QStringLiteral("目标累计金额须大于当前已存金额"));
}

// The book for a transfer is chosen in order: the plan's own, then the current one, then the one
// with the lowest id.
TEST_F(SavingsServiceTest, TransferBookFallsBackToTheCurrentThenTheFirstBook)
{
    const qint64 second = b.book(QStringLiteral("第二本"));
    const qint64 third = b.book(QStringLiteral("第三本"));
    SavingsPlanDraft d = freePlan(100000);
    d.bookId = third;
    const qint64 withBook = save(d);
    checkIn(withBook, localMs(2024, 3, 1), 100);
    EXPECT_EQ(record(deposits(withBook).back().recordId)->accountBookId, third);
    const qint64 noBook = save(freePlan(100000));
    b.makeCurrent(second);
    checkIn(noBook, localMs(2024, 3, 1), 100);
    EXPECT_EQ(record(deposits(noBook).back().recordId)->accountBookId, second);
    // Takes away the book that was current while the plan still has none of its own, which leaves
    // the lowest id as the last choice.
    conn->execute(QStringLiteral("DELETE FROM account_book WHERE id = ?1"), {second});
    checkIn(noBook, localMs(2024, 3, 2), 100);
    const qint64 lowest =
        conn->select(QStringLiteral("SELECT MIN(id) AS n FROM account_book")).front().intValue(u"n").value_or(-1);
    EXPECT_EQ(record(deposits(noBook).back().recordId)->accountBookId, lowest);
}

// ---- automatic saving ------------------------------------------------------------------------------

TEST_F(SavingsServiceTest, AutoSaveCatchesUpToTodayAtLocalMidnights)
{
    const qint64 id = save(fixedDaily(localMs(2024, 3, 1), localMs(2024, 3, 31), 1000, true));
    // Slots 1 to 5 March are due. The slot of 6 March is a minute away and is not saved early.
    EXPECT_EQ(autoSave(localMs(2024, 3, 5, 23, 59)), 5);
    EXPECT_EQ(depositDays(id),
              (QList<qint64>{localMs(2024, 3, 1), localMs(2024, 3, 2), localMs(2024, 3, 3), localMs(2024, 3, 4),
                             localMs(2024, 3, 5)}));
    // Automatic deposits carry the plan's amount per slot and an empty remark, and each has a
    // transfer behind it as a check-in would.
    for (const auto& row : deposits(id)) {
        EXPECT_EQ(row.recordMoneyMinor, BigInt(1000));
        EXPECT_EQ(row.remark, QString());
        EXPECT_TRUE(record(row.recordId));
    }
    EXPECT_EQ(plan(id).nextSaveDate, localMs(2024, 3, 6));
    EXPECT_EQ(plan(id).savedMoneyMinor, BigInt(5000));
    // A second run at the same moment finds the cursor already past today and adds nothing.
    EXPECT_EQ(autoSave(localMs(2024, 3, 5, 23, 59)), 0);
    EXPECT_EQ(balance(bank), 5000);
}

// A day counts as taken by its local date, so a deposit at 22:00 blocks the slot at midnight of
// that day, even if it holds less than the planned amount.
TEST_F(SavingsServiceTest, AutoSaveSkipsDaysThatHaveADeposit)
{
    const qint64 id = save(fixedDaily(localMs(2024, 3, 1), localMs(2024, 3, 31), 1000, true));
    checkIn(id, localMs(2024, 3, 3, 22, 0), 1);
    // Four of five slots are saved, 3 March being skipped. The slot of 5 March is included
    // although the run happens exactly at its midnight.
    EXPECT_EQ(autoSave(localMs(2024, 3, 5, 0, 0)), 4);
    EXPECT_EQ(depositDays(id),
              (QList<qint64>{localMs(2024, 3, 1), localMs(2024, 3, 2), localMs(2024, 3, 3, 22, 0), localMs(2024, 3, 4),
                             localMs(2024, 3, 5)}));
}

// Without a rate the plan has to wait with its cursor in place. Moving on would lose the slots,
// and switching auto-save off would need the user to turn it on again.
TEST_F(SavingsServiceTest, AutoSaveWaitsForAMissingRate)
{
    SavingsPlanDraft d = fixedDaily(localMs(2024, 3, 1), localMs(2024, 3, 31), 1000, true);
    d.currency = QStringLiteral("USD");
    d.toAssetId = -1;
    const qint64 id = save(d);
    conn->execute(QStringLiteral("UPDATE money_save_plan SET to_asset_id = ?1 WHERE id = ?2"), {bank, id});
    EXPECT_EQ(autoSave(localMs(2024, 3, 3, 12, 0)), 0);
    EXPECT_TRUE(deposits(id).empty());
    // Still on the first slot, so the run after the rate is set makes up for all three days.
    EXPECT_EQ(plan(id).nextSaveDate, localMs(2024, 3, 1));
    EXPECT_TRUE(plan(id).autoPlan);
    EXPECT_EQ(balance(cash), 100000);
    b.currency(QStringLiteral("USD"), QStringLiteral("0.14"));
    EXPECT_EQ(autoSave(localMs(2024, 3, 3, 12, 0)), 3);
    // Each USD deposit of 1000 converts to 1000 / 0.14 = 7142.86, rounded to 7143 in the CNY
    // account.
    EXPECT_EQ(balance(bank), 3 * 7143);
}

// One run handles several plans that end in different ways, so the outcome of one must not affect
// another.
TEST_F(SavingsServiceTest, AutoSaveEndsAtTheTargetOrWhenTheSlotsRunOut)
{
    // The last slot completes the plan.
    const qint64 done = save(fixedDaily(localMs(2024, 3, 1), localMs(2024, 3, 3), 1000, true));
    // Smaller check-ins leave the schedule's total out of reach.
    const qint64 short_ = save(fixedDaily(localMs(2024, 3, 1), localMs(2024, 3, 3), 1000, true));
    // This takes the slot of 2 March with 10 instead of 1000, so the schedule can reach 2010 at
    // most, short of 3000.
    checkIn(short_, localMs(2024, 3, 2, 9, 0), 10);
    // Already at the target when the run starts.
    const qint64 full = save(fixedDaily(localMs(2024, 3, 1), localMs(2024, 3, 3), 1000, true));
    conn->execute(QStringLiteral("UPDATE money_save_plan SET saved_money_minor = 3000 WHERE id = ?1"), {full});
    // Archived, auto-save off and a cursor after today are left alone.
    const qint64 later = save(fixedDaily(localMs(2024, 4, 1), localMs(2024, 4, 3), 1000, true));

    // Three deposits for the first plan and two for the one with a day already taken; the other
    // two plans add none.
    EXPECT_EQ(autoSave(localMs(2024, 3, 10, 12, 0)), 3 + 2);
    EXPECT_EQ(plan(done).status, kSavingsPlanArchived);
    EXPECT_FALSE(plan(done).autoPlan);
    auto side = SavingsPlanExtra::parse(plan(done).extraInfo);
    EXPECT_TRUE(side.isTrue(savingsextra::kAutoBeforeArchive));
    // The remembered cursor is the slot that completed the plan, not the day after it, so
    // cancelling that deposit makes the same slot due again.
    EXPECT_EQ(side.integerOf(savingsextra::kAutoCursorBeforeArchive), localMs(2024, 3, 3));

    // Running out of slots is not completion: the plan stays active, but auto-save is switched off
    // since there is no further date to save on.
    EXPECT_EQ(plan(short_).status, kSavingsPlanActive);
    EXPECT_FALSE(plan(short_).autoPlan);
    EXPECT_EQ(plan(short_).nextSaveDate, -1);
    EXPECT_EQ(plan(short_).savedMoneyMinor, BigInt(2010));

    // Archived before any slot is saved, so no deposit is made and the remembered cursor is still
    // the first day.
    EXPECT_EQ(plan(full).status, kSavingsPlanArchived);
    EXPECT_TRUE(deposits(full).empty());
    EXPECT_EQ(SavingsPlanExtra::parse(plan(full).extraInfo).integerOf(savingsextra::kAutoCursorBeforeArchive),
              localMs(2024, 3, 1));

    EXPECT_TRUE(deposits(later).empty());
    EXPECT_EQ(plan(later).nextSaveDate, localMs(2024, 4, 1));
}

// The deposit rows are what counts; the amount stored on the plan is replaced by their sum when
// the two differ.
TEST_F(SavingsServiceTest, HealWritesTheSumOfTheRowsOnce)
{
    const qint64 id = save(freePlan(100000));
    checkIn(id, localMs(2024, 3, 1), 2000);
    checkIn(id, localMs(2024, 3, 2), 3000);
    conn->execute(QStringLiteral("UPDATE money_save_plan SET saved_money_minor = 7000 WHERE id = ?1"), {id});
    EXPECT_EQ(SavingsService::healSavedMoneyIn(*conn, id), BigInt(5000));
    EXPECT_EQ(plan(id).savedMoneyMinor, BigInt(5000));
    EXPECT_EQ(SavingsService::healSavedMoneyIn(*conn, id), BigInt(5000));
    // A plan that does not exist answers zero instead of failing.
    EXPECT_EQ(SavingsService::healSavedMoneyIn(*conn, 99), BigInt(0));
}

// ---- the awaited forms over one database ------------------------------------------------------------

TEST(SavingsServiceAsyncTest, TwoAutoSaveRunsStartedTogetherSaveEachSlotOnce)
{
    // This test has no fixture, so it sets the zone itself, before the first localMs call.
    ScopedTimeZone zone{"Europe/Berlin"};
    TempDir dir;
    qint64 now = localMs(2024, 3, 5, 10, 0);
    db::DatabaseOptions options;
    // The clock reads `now` by reference, so that variable has to outlive the database.
    options.clock = [&now] { return now; };
    auto database = std::make_shared<db::AppDatabase>(dir.file(QStringLiteral("ledger.db")), options);
    SavingsService service(database);
    const auto accounts = buildLedger(database, [](LedgerBuilder& b) {
        return std::pair(b.account(QStringLiteral("现金"), 100000), b.account(QStringLiteral("银行卡")));
    });
    SavingsPlanDraft d;
    d.name = QStringLiteral("旅行");
    d.planType = kFixed;
    // Weekly slots from 1 February fall on 1, 8, 15, 22 and 29 February, then 7 March. On 5 March
    // five of them are due.
    d.cycleType = kWeekly;
    d.startDate = localMs(2024, 2, 1);
    d.endDate = localMs(2024, 6, 1);
    d.startMoneyMinor = 1000;
    d.autoPlan = true;
    d.fromAssetId = accounts.first;
    d.toAssetId = accounts.second;
    const qint64 id = await(service.savePlan(QStringLiteral("save"), d, std::nullopt));
    // Both runs are started before either is awaited, so they compete for the same five slots.
    auto first = service.runAutoSave();
    auto second = service.runAutoSave();
    // The first run takes all five slots and the second finds the cursor already moved, so no slot
    // is saved twice.
    EXPECT_EQ(await(std::move(first)).savedCount, 5);
    EXPECT_EQ(await(std::move(second)).savedCount, 0);
    // Five deposits of 1000. The sum comes from the rows, so a duplicate deposit would show here
    // as well.
    EXPECT_EQ(await(service.healSavedMoney(id)), BigInt(5000));
    // Waits for the database to close while the clock variable and the temporary directory still
    // exist.
    await(database->close());
}

} // namespace
} // namespace zm::test
