// The instalment service on a real ledger file: the catch-up (dates, record
// times, the cursor, skips and their repair, currency snapshots, the card's
// unposted entry, one damaged plan among good ones), the five commands with
// their refusals, and the lock shared by the awaited commands and runs.
#include "data/installment/installment_service.h"

#include "data/db/tables/installment_table.h"
#include "data/installment/installment_credit_sync.h"
#include "domain/ledger/asset_extra.h"
#include "domain/ledger/record_extra.h"
#include "support/failure_expect.h"
#include "support/ledger_builder.h"
#include "support/local_time.h"
#include "support/unpickable_inputs.h"

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::installment;
namespace {

// The record ids a post or settle command stored.
QStringList idListOfResult(const QString& text)
{
    QStringList ids;
    const Json array = jsontext::tryParse(text).value();
    for (const auto& v : array)
        ids.push_back(jsontext::stringOf(v));
    return ids;
}

// Europe/Berlin changes to summer time on 29 March 2026, between periods.
class InstallmentServiceTest : public ::testing::Test {
public:
    ScopedTimeZone zone{"Europe/Berlin"};
    TempDir dir;
    std::unique_ptr<db::Connection> conn = openLedgerFile(dir.file(QStringLiteral("ledger.db")));
    LedgerBuilder b{*conn};
    qint64 card = b.creditCard(QStringLiteral("信用卡"));
    int seq = 0;

    InstallmentDraft draft(qint64 principal, qint64 periods, qint64 fee, qint64 startMs, qint64 account)
    {
        InstallmentDraft d;
        d.name = QStringLiteral("手机");
        d.principal = Money::minor(principal);
        d.periods = periods;
        d.charge = Money::minor(fee);
        d.chargeWay = FeeCharging::spread;
        d.calWay = InstallmentRounding::halfUpMinor;
        d.remainderIn = RemainderPeriod::first;
        d.startDate = startMs;
        d.assetId = account;
        d.bookId = ledger::kDefaultBookId;
        return d;
    }
    qint64 create(const InstallmentDraft& d) { return b.installment(d); }

    QString run(const Command& command, qint64 nowMs, std::optional<QString> id = std::nullopt)
    {
        return runCommandIn(*conn, nowMs, id.value_or(QStringLiteral("inst-test-%1").arg(++seq)), command);
    }
    qint64 catchUp(qint64 nowMs) { return InstallmentService::catchUpAllIn(*conn, nowMs).postedCount; }

    db::Installment plan(qint64 id)
    {
        return conn->selectRows(db::InstallmentsTable(), QStringLiteral("WHERE id = ?1"), {id}).front();
    }
    void setPlan(qint64 id, const db::InstallmentsCompanion& changes)
    {
        conn->update(db::InstallmentsTable(), changes, QStringLiteral("id = ?"), {id});
    }
    // The plan's principal records (types 0 and 14), by period.
    std::vector<db::LedgerRecord> records(qint64 planId, bool feesToo = false)
    {
        auto rows = conn->selectRows(db::RecordsTable(),
                                     QStringLiteral("WHERE ") + installment::kPlanRecordKeyRange
                                         + QStringLiteral(" ORDER BY record_time, type DESC"),
                                     installment::planRecordKeyRangeArgs(planId));
        if (!feesToo)
            std::erase_if(rows, [](const db::LedgerRecord& r) { return r.type == 12; });
        return rows;
    }
    qint64 recordCount()
    {
        return conn->select(QStringLiteral("SELECT COUNT(*) AS n FROM record")).front().intValue(u"n").value();
    }
    db::Asset asset(qint64 id)
    {
        return conn->selectRows(db::AssetsTable(), QStringLiteral("WHERE id = ?1"), {id}).front();
    }
    // The card's unposted entry of the plan, if any.
    std::optional<ledger::UncreditedInstallment> entry(qint64 account, qint64 planId)
    {
        const auto list = ledger::CreditInfo::parse(asset(account).creditInfo).installments();
        for (const auto& e : list.value_or(std::vector<ledger::UncreditedInstallment>{})) {
            if (e.iid == QString::number(planId))
                return e;
        }
        return std::nullopt;
    }
    qint64 balance(qint64 account) { return storageMinor(asset(account).balanceMinor); }
};

TEST_F(InstallmentServiceTest, CatchUpPostsEachDuePeriodAtNoonAndClearsTheCardEntry)
{
    const qint64 id = create(draft(30000, 3, 0, localMs(2026, 3, 15), card));
    ASSERT_TRUE(entry(card, id));
    EXPECT_EQ(entry(card, id)->b, BigInt(30000));

    EXPECT_EQ(catchUp(localMs(2026, 5, 20, 9, 30)), 3);
    const auto rows = records(id);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].recordTime, localMs(2026, 3, 15, 12));
    EXPECT_EQ(rows[1].recordTime, localMs(2026, 4, 15, 12));
    EXPECT_EQ(rows[2].recordTime, localMs(2026, 5, 15, 12));
    EXPECT_EQ(rows[0].remark, QStringLiteral("手机 (1/3期)"));
    EXPECT_EQ(rows[0].type, 14);
    EXPECT_EQ(rows[0].installment, QStringLiteral("%1-1").arg(id));
    const db::Installment p = plan(id);
    EXPECT_EQ(p.nextPeriod, 4);
    EXPECT_EQ(p.nextPeriodDate, localMs(2026, 6, 15));
    EXPECT_EQ(p.credited, QStringLiteral("[1,2,3]"));
    EXPECT_FALSE(entry(card, id));
    EXPECT_EQ(balance(card), -30000);
    EXPECT_EQ(asset(card).usedTimes, 3);
    EXPECT_EQ(catchUp(localMs(2026, 5, 21)), 0);
}

TEST_F(InstallmentServiceTest, CatchUpOnTheDueDayUsesTheRunsTime)
{
    const qint64 id = create(draft(30000, 3, 300, localMs(2026, 3, 15), card));
    const qint64 now = localMs(2026, 4, 15, 7, 45);
    EXPECT_EQ(catchUp(now), 2);
    const auto rows = records(id, true);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].recordTime, localMs(2026, 3, 15, 12));
    EXPECT_EQ(rows[2].recordTime, now);
    EXPECT_EQ(rows[3].type, 12);
    EXPECT_EQ(rows[3].remark, QStringLiteral("手机 (2/3期手续费)"));
    EXPECT_EQ(entry(card, id)->b, BigInt(10000));
    EXPECT_EQ(entry(card, id)->i, BigInt(100));
}

struct CursorCase {
    const char* name;
    const char* credited;
    qint64 storedNext;
    qint64 periods;
    int dueMonth; // catch-up on the 20th of this month (plan starts 15 March)
    QList<qint64> postedPeriods;
    qint64 nextPeriod;
};

TEST_F(InstallmentServiceTest, CatchUpCursorRules)
{
    const CursorCase cases[] = {
        {"period 2 posted ahead, only 1 due", "[2]", 1, 6, 3, {1}, 3},
        {"stored cursor past an uncredited period", "[1]", 3, 6, 5, {3}, 4},
        {"all but the last credited, last not due", "[1,2,3,4,5]", 5, 6, 3, {}, 6},
    };
    for (const CursorCase& c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 id = create(draft(60000, c.periods, 0, localMs(2026, 3, 15), card));
        setPlan(id, {.nextPeriod = c.storedNext, .credited = std::optional<QString>(QString::fromLatin1(c.credited))});
        catchUp(localMs(2026, c.dueMonth, 20));
        QList<qint64> posted;
        for (const auto& r : records(id))
            posted.push_back(parseInstallmentRecordKey(r.installment)->period);
        EXPECT_EQ(posted, c.postedPeriods);
        EXPECT_EQ(plan(id).nextPeriod, c.nextPeriod);
        EXPECT_EQ(plan(id).nextPeriodDate, installmentPeriodDateMs(plan(id).startDate, c.nextPeriod));
    }
}

TEST_F(InstallmentServiceTest, ZeroFeeMakesOneRecordAndZeroPrincipalPartStillPosts)
{
    InstallmentDraft d = draft(1, 3, 0, localMs(2026, 3, 15), card);
    d.calWay = InstallmentRounding::floorMinor;
    const qint64 id = create(d);
    EXPECT_EQ(catchUp(localMs(2026, 5, 20)), 3);
    const auto rows = records(id, true);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(storageMinor(rows[0].moneyMinor), 1);
    EXPECT_EQ(storageMinor(rows[1].moneyMinor), 0);
    EXPECT_EQ(storageMinor(rows[2].moneyMinor), 0);
}

TEST_F(InstallmentServiceTest, UnpostablePlansAreSkippedUntilRepaired)
{
    const qint64 cash = b.account(QStringLiteral("现金"), 100000);
    const qint64 book2 = b.book(QStringLiteral("旅行"));
    const qint64 otherBookCat = b.firstCategory(book2);
    const qint64 incomeCat = b.firstCategory(ledger::kDefaultBookId, catalog::CategoryType::income);
    const qint64 usd = b.account(QStringLiteral("美元卡"), 0, {.currency = QStringLiteral("USD")});
    struct SkipCase {
        const char* name;
        std::function<qint64()> make; // the plan, before it is broken
        std::function<void(qint64)> breakIt;
        std::function<void(qint64)> repair;
    };
    const SkipCase cases[] = {
        {"hidden account", [&] { return create(draft(3000, 3, 0, localMs(2026, 3, 15), cash)); },
         [&](qint64) { b.accountStatus(cash, ledger::kAccountHidden); },
         [&](qint64) { b.accountStatus(cash, ledger::kAccountActive); }},
        {"deleted book", [&] { return create(draft(3000, 3, 0, localMs(2026, 3, 15), cash)); },
         [&](qint64 id) { setPlan(id, {.bookId = qint64(999)}); },
         [&](qint64 id) { setPlan(id, {.bookId = ledger::kDefaultBookId}); }},
        {"category of another book", [&] { return create(draft(3000, 3, 0, localMs(2026, 3, 15), cash)); },
         [&](qint64 id) { setPlan(id, {.catId = otherBookCat}); },
         [&](qint64 id) { setPlan(id, {.catId = qint64(-1)}); }},
        {"income category", [&] { return create(draft(3000, 3, 0, localMs(2026, 3, 15), cash)); },
         [&](qint64 id) { setPlan(id, {.catId = incomeCat}); }, [&](qint64 id) { setPlan(id, {.catId = qint64(-1)}); }},
        {"USD without a rate", [&] { return create(draft(3000, 3, 0, localMs(2026, 3, 15), usd)); }, [](qint64) {},
         [&](qint64) { b.currency(QStringLiteral("USD"), QStringLiteral("0.14")); }},
    };
    for (const SkipCase& c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 id = c.make();
        c.breakIt(id);
        const db::Installment before = plan(id);
        EXPECT_EQ(InstallmentService::catchUpPlanIn(*conn, id, localMs(2026, 4, 20)).skipped, true);
        EXPECT_TRUE(records(id).empty());
        EXPECT_EQ(plan(id).credited, before.credited);
        c.repair(id);
        EXPECT_EQ(InstallmentService::catchUpPlanIn(*conn, id, localMs(2026, 5, 20)).postedCount, 3);
    }
    EXPECT_FALSE(asset(cash).creditInfo); // a debit account gets no credit_info
}

TEST_F(InstallmentServiceTest, ForeignAccountRecordsCarryTheirSnapshot)
{
    b.currency(QStringLiteral("USD"), QStringLiteral("0.125"));
    const qint64 usd = b.account(QStringLiteral("美元卡"), 0, {.currency = QStringLiteral("USD")});
    const qint64 id = create(draft(1200, 1, 0, localMs(2026, 3, 15), usd));
    catchUp(localMs(2026, 3, 20));
    const auto rows = records(id);
    ASSERT_EQ(rows.size(), 1u);
    const auto snapshot = ledger::RecordExtra::parse(rows[0].extraInfo).currency();
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->sourceCurrency, QStringLiteral("USD"));
    EXPECT_EQ(snapshot->sourceMinor, BigInt(1200));
    EXPECT_EQ(snapshot->accountCurrency, QStringLiteral("USD"));
    EXPECT_EQ(snapshot->accountMinor, BigInt(1200));
    EXPECT_EQ(snapshot->baseCurrency, QStringLiteral("CNY"));
    EXPECT_EQ(snapshot->baseMinor, BigInt(9600));
}

TEST_F(InstallmentServiceTest, OneDamagedPlanDoesNotHoldBackTheOthers)
{
    const qint64 first = create(draft(3000, 3, 0, localMs(2026, 3, 15), card));
    const qint64 second = create(draft(3000, 3, 0, localMs(2026, 3, 15), card));
    const qint64 third = create(draft(3000, 3, 0, localMs(2026, 3, 15), card));
    setPlan(second, {.exi = std::optional<QString>(QStringLiteral("[not an object"))});
    const db::Installment damaged = plan(second);
    EXPECT_FAILURE(InstallmentService::catchUpAllIn(*conn, localMs(2026, 5, 20)), corruptData, "分期附加信息格式损坏");
    EXPECT_EQ(records(first).size(), 3u);
    EXPECT_EQ(records(third).size(), 3u);
    EXPECT_TRUE(records(second).empty());
    EXPECT_EQ(plan(second).nextPeriod, damaged.nextPeriod);
    EXPECT_EQ(plan(second).credited, damaged.credited);
}

TEST_F(InstallmentServiceTest, PostPeriodAheadAgainAndItsRefusals)
{
    const qint64 id = create(draft(120000, 12, 0, localMs(2026, 3, 15), card));
    catchUp(localMs(2026, 4, 20)); // 1 and 2
    const qint64 now = localMs(2026, 4, 21, 10);
    const QStringList ahead = idListOfResult(run(InstallmentService::postPeriodCommand(id, 5), now));
    ASSERT_EQ(ahead.size(), 1);
    EXPECT_EQ(records(id).back().recordTime, now);
    EXPECT_EQ(plan(id).nextPeriod, 3);
    run(InstallmentService::postPeriodCommand(id, 3), now);
    EXPECT_EQ(plan(id).nextPeriod, 4);

    EXPECT_FAILURE(run(InstallmentService::postPeriodCommand(id, 0), now), validation, "该分期已全部入账");
    EXPECT_FAILURE(run(InstallmentService::postPeriodCommand(id, 13), now), validation, "该分期已全部入账");
    EXPECT_FAILURE(run(InstallmentService::postPeriodCommand(id, 3), now), conflict, "该期已入账，请勿重复入账");

    // Records of period 3 deleted by hand: it posts again at its own date.
    for (const auto& r : records(id, true)) {
        if (r.installment == QStringLiteral("%1-3").arg(id))
            b.debtCommand(ledger::LedgerService::deleteRecordCommand(r.recordId));
    }
    run(InstallmentService::postPeriodCommand(id, 3), now);
    bool found = false;
    for (const auto& r : records(id)) {
        if (r.installment == QStringLiteral("%1-3").arg(id)) {
            EXPECT_EQ(r.recordTime, localMs(2026, 5, 15));
            found = true;
        }
    }
    EXPECT_TRUE(found);
    EXPECT_EQ(plan(id).nextPeriod, 4);
}

TEST_F(InstallmentServiceTest, SettleEarlyMergesTheRemainingPeriods)
{
    const qint64 id = create(draft(60000, 6, 600, localMs(2026, 3, 15), card));
    catchUp(localMs(2026, 4, 20)); // 1 and 2
    const qint64 now = localMs(2026, 4, 22, 9);
    const QStringList ids = idListOfResult(run(InstallmentService::settleEarlyCommand(id, Money::minor(0)), now));
    ASSERT_EQ(ids.size(), 1); // no fee record for a fee of 0
    const auto rows = records(id);
    EXPECT_EQ(rows.back().installment, QStringLiteral("%1-3").arg(id));
    EXPECT_EQ(storageMinor(rows.back().moneyMinor), 40000);
    EXPECT_EQ(rows.back().remark, QStringLiteral("手机（提前结清）"));
    const db::Installment p = plan(id);
    EXPECT_EQ(p.credited, QStringLiteral("[1,2,3,4,5,6]"));
    EXPECT_EQ(p.nextPeriod, 7);
    const InstallmentExtra extra = InstallmentExtra::parse(p.exi);
    EXPECT_EQ(extra.settledMergedPeriods(), (QList<qint64>{3, 4, 5, 6}));
    EXPECT_EQ(extra.settledPeriod(), 3);
    EXPECT_EQ(extra.waivedFeeMinor(), BigInt(400));
    EXPECT_FALSE(entry(card, id));
    EXPECT_FAILURE(run(InstallmentService::postPeriodCommand(id, 5), now), validation,
                   "该期已随第 3 期合并提前结清，无需单独入账");
    EXPECT_FAILURE(run(InstallmentService::settleEarlyCommand(id, Money::minor(0)), now), validation,
                   "该分期已完结，无需提前结清");
}

TEST_F(InstallmentServiceTest, CreateWithCatchUpNowPostsWhatIsDue)
{
    const qint64 now = localMs(2026, 6, 10, 15, 30);
    LedgerBuilder later(*conn, now);
    InstallmentDraft d = draft(120000, 12, 1200, localMs(2026, 3, 10), card);
    d.catchUpNow = true;
    const qint64 id = later.installment(d);
    const auto rows = records(id);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].recordTime, localMs(2026, 3, 10, 12));
    EXPECT_EQ(rows[3].recordTime, now);
    EXPECT_EQ(plan(id).nextPeriod, 5);
    EXPECT_EQ(entry(card, id)->b, BigInt(80000));
    EXPECT_EQ(entry(card, id)->i, BigInt(800));

    InstallmentDraft whole = draft(50000, 5, 500, localMs(2026, 7, 1), card);
    const qint64 fresh = later.installment(whole);
    EXPECT_EQ(entry(card, fresh)->b, BigInt(50000));
    EXPECT_EQ(entry(card, fresh)->i, BigInt(500));
}

TEST_F(InstallmentServiceTest, CreateRefusalsInOrder)
{
    const qint64 loan = b.account(QStringLiteral("借款"), 0, {.kind = ledger::kLoanAccountType});
    const qint64 hidden = b.account(QStringLiteral("旧卡"));
    b.accountStatus(hidden, ledger::kAccountHidden);
    const QString group = b.tagGroup(QStringLiteral("组"));
    struct Case {
        const char* name;
        std::function<void(InstallmentDraft&)> change;
        const char* message;
    };
    const Case cases[] = {
        {"over the keypad maximum", [](InstallmentDraft& d) { d.principal = Money::minor(8888888888801); },
         "金额不能超过 88888888888.00"},
        {"missing book", [](InstallmentDraft& d) { d.bookId = 99; }, "账本不存在"},
        {"missing category", [](InstallmentDraft& d) { d.catId = 9999; }, "请选择当前账本的支出分类"},
        {"missing tag", [](InstallmentDraft& d) { d.tags = {QStringLiteral("nope")}; }, "所选标签不存在或已删除"},
        {"tag group", [&](InstallmentDraft& d) { d.tags = {group}; }, "不能直接绑定标签组，请选择具体标签"},
        {"missing account", [](InstallmentDraft& d) { d.assetId = 999; }, "扣款账户不存在"},
        {"loan account", [&](InstallmentDraft& d) { d.assetId = loan; }, "借贷账户不支持创建分期"},
        {"hidden account", [&](InstallmentDraft& d) { d.assetId = hidden; }, "所选扣款账户已隐藏或已结清"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InstallmentDraft d = draft(3000, 3, 0, localMs(2026, 3, 15), card);
        c.change(d);
        const Failure failure = failureOf([&] { run(InstallmentService::createInstallmentCommand(d), kBuilderNow); });
        EXPECT_EQ(failure.code(), FailureCode::validation);
        EXPECT_EQ(failure.message(), QString::fromUtf8(c.message));
    }
    InstallmentDraft max = draft(8888888888800, 3, 0, localMs(2026, 3, 15), card);
    EXPECT_NO_THROW(run(InstallmentService::createInstallmentCommand(max), kBuilderNow));
}

TEST_F(InstallmentServiceTest, CreateAndUpdateRefuseNamesAndDatesNoFormProducesAndWriteNothing)
{
    const QString dateMessage = QStringLiteral("首期入账日期须在 2000-01-01 至 2100-12-31 之间");
    struct Case {
        const char* name;
        std::function<void(InstallmentDraft&)> change;
        QString message;
    };
    const std::vector<Case> cases{
        {"name ends in half an emoji", [](auto& d) { d.name = withHalfEmoji(QStringLiteral("手机")); },
         QStringLiteral("分期名称包含无效字符")},
        {"name with a lone low half", [](auto& d) { d.name = withLoneLowSurrogate(QStringLiteral("手机")); },
         QStringLiteral("分期名称包含无效字符")},
        {"first date in year 1", [](auto& d) { d.startDate = yearOneMs(); }, dateMessage},
        {"first date in year 10000", [](auto& d) { d.startDate = yearTenThousandMs(); }, dateMessage},
        {"first date beyond any date", [](auto& d) { d.startDate = kBeyondAnyDateMs; }, dateMessage},
        {"first date after the pickers", [](auto& d) { d.startDate = dayAfterPickersMs(); }, dateMessage},
    };
    const qint64 recordsBefore = recordCount();
    const auto creditInfoBefore = asset(card).creditInfo;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InstallmentDraft d = draft(3000, 3, 0, localMs(2026, 3, 15), card);
        d.catchUpNow = true;
        c.change(d);
        expectFailure([&] { run(InstallmentService::createInstallmentCommand(d), kBuilderNow); },
                      FailureCode::validation, c.message);
    }
    EXPECT_EQ(conn->select(QStringLiteral("SELECT COUNT(*) AS n FROM installment")).front().intValue(u"n"), 0);
    EXPECT_EQ(recordCount(), recordsBefore);
    EXPECT_EQ(asset(card).creditInfo, creditInfoBefore);

    InstallmentDraft whole = draft(3000, 3, 0, localMs(2000, 1, 1), card);
    whole.name = withWholeEmoji(QStringLiteral("手机"));
    const qint64 id = create(whole);
    EXPECT_EQ(plan(id).name, withWholeEmoji(QStringLiteral("手机")));
    InstallmentUpdate half{
        id,   withHalfEmoji(QStringLiteral("新手机")), plan(id).catId, ledger::kDefaultBookId, false, false, {}, true,
        false};
    EXPECT_FAILURE(run(InstallmentService::updateInstallmentCommand(half), kBuilderNow), validation,
                   "分期名称包含无效字符");
    EXPECT_EQ(plan(id).name, withWholeEmoji(QStringLiteral("手机")));
}

TEST_F(InstallmentServiceTest, DeleteGivesBackEveryPostedPeriodWithItsChildren)
{
    const qint64 cash = b.account(QStringLiteral("现金"), 100000);
    InstallmentDraft withCategory = draft(30000, 3, 300, localMs(2026, 3, 15), card);
    withCategory.catId = b.firstCategory();
    const qint64 id = create(withCategory);
    catchUp(localMs(2026, 4, 20));
    // The ledger refuses refunds of generated records; an older record that
    // carries the plan's key may still have one.
    const QString legacy = b.expense(card, 5000, localMs(2026, 4, 16));
    b.refund(legacy, cash, 1000, localMs(2026, 4, 21));
    conn->execute(QStringLiteral("UPDATE record SET installment = ?1 WHERE record_id = ?2"),
                  {QStringLiteral("%1-2").arg(id), legacy});
    EXPECT_EQ(balance(cash), 101000);
    EXPECT_EQ(balance(card), -25200);
    const qint64 unrelated = recordCount() - 6;
    run(InstallmentService::deleteInstallmentCommand(true, id), kBuilderNow);
    EXPECT_EQ(balance(card), 0);
    EXPECT_EQ(balance(cash), 100000);
    EXPECT_EQ(recordCount(), unrelated);
    EXPECT_FALSE(entry(card, id));
    EXPECT_TRUE(conn->selectRows(db::InstallmentsTable(), QStringLiteral("WHERE id = ?1"), {id}).empty());

    // Keeping the records keeps the balances.
    const qint64 kept = create(draft(30000, 3, 0, localMs(2026, 3, 15), card));
    catchUp(localMs(2026, 3, 20));
    run(InstallmentService::deleteInstallmentCommand(false, kept), kBuilderNow);
    EXPECT_EQ(records(kept).size(), 1u);
    EXPECT_EQ(balance(card), -10000);
    EXPECT_FALSE(entry(card, kept));
}

TEST_F(InstallmentServiceTest, CommandsReplayAndRefuseAChangedPayload)
{
    const qint64 id = create(draft(30000, 3, 0, localMs(2026, 3, 15), card));
    const qint64 now = localMs(2026, 3, 16);
    const QString first = run(InstallmentService::postPeriodCommand(id, 2), now, QStringLiteral("p"));
    const qint64 count = recordCount();
    EXPECT_EQ(run(InstallmentService::postPeriodCommand(id, 2), now, QStringLiteral("p")), first);
    EXPECT_EQ(recordCount(), count);
    EXPECT_FAILURE(run(InstallmentService::postPeriodCommand(id, 3), now, QStringLiteral("p")), conflict,
                   "同一提交标识的内容发生变化");
}

TEST_F(InstallmentServiceTest, UpdateChangesDescriptionAndTheCardFlags)
{
    const qint64 id = create(draft(30000, 3, 300, localMs(2026, 3, 15), card));
    const qint64 cat = b.firstCategory();
    run(InstallmentService::updateInstallmentCommand(InstallmentUpdate{
            id, QStringLiteral("  新手机 "), cat, ledger::kDefaultBookId, true, false, {}, false, true}),
        kBuilderNow);
    const db::Installment p = plan(id);
    EXPECT_EQ(p.name, QStringLiteral("新手机"));
    EXPECT_EQ(p.catId, cat);
    EXPECT_TRUE(p.excludeBudget);
    EXPECT_FALSE(entry(card, id)->cb);
    EXPECT_TRUE(entry(card, id)->ci);
    InstallmentUpdate blank;
    blank.id = id;
    blank.name = QStringLiteral(" ");
    blank.bookId = ledger::kDefaultBookId;
    EXPECT_FAILURE(run(InstallmentService::updateInstallmentCommand(blank), kBuilderNow), validation,
                   "分期名称须为 1–50 字");
    blank.id = 999;
    EXPECT_FAILURE(run(InstallmentService::updateInstallmentCommand(blank), kBuilderNow), conflict,
                   "分期计划不存在或已删除");
}

QCoro::Task<std::pair<qint64, qint64>> twoRunsTogether(InstallmentService& service)
{
    auto first = service.runCatchUp();
    auto second = service.runCatchUp();
    const InstallmentCatchUpResult a = co_await std::move(first);
    const InstallmentCatchUpResult b = co_await std::move(second);
    co_return std::pair<qint64, qint64>{a.postedCount, b.postedCount};
}

TEST(InstallmentServiceLockTest, TwoRunsStartedTogetherPostEachPeriodOnce)
{
    ScopedTimeZone zone{"Europe/Berlin"};
    TempDir dir;
    const qint64 now = localMs(2026, 5, 20, 9);
    auto database =
        db::openDatabaseFile(dir.file(QStringLiteral("lock.sqlite")), db::DatabaseOptions{[now] { return now; }, {}});
    const qint64 id = buildLedger(database, [](LedgerBuilder& b) {
        InstallmentDraft d;
        d.name = QStringLiteral("电脑");
        d.principal = Money::minor(30000);
        d.periods = 3;
        d.startDate = localMs(2026, 3, 15);
        d.assetId = b.creditCard(QStringLiteral("信用卡"));
        d.bookId = ledger::kDefaultBookId;
        return b.installment(d);
    });
    InstallmentService service(database);
    const auto [a, b] = await(twoRunsTogether(service));
    EXPECT_EQ(a + b, 3);
    EXPECT_EQ(b, 0);
    const qint64 count = await(database->run([id](db::Connection& c) {
        return qint64(c.selectRows(db::RecordsTable(), QStringLiteral("WHERE ") + installment::kPlanRecordKeyRange,
                                   installment::planRecordKeyRangeArgs(id))
                          .size());
    }));
    EXPECT_EQ(count, 3);
    EXPECT_FAILURE(await(service.postPeriod(QStringLiteral("again"), id, 3)), conflict, "该期已入账，请勿重复入账");
    EXPECT_FALSE(installmentCommandLock(*database).isHeld());
    await(database->close());
}

} // namespace
} // namespace zm::test
