/*
 * Runs merges on small ledgers where both sides made the same or a clashing bookkeeping change,
 * and pins which rows survive or which reason the merge is refused with. A typical case copies one
 * base into local and remote, changes each with helpers that write records together with the
 * balances and counters they move, then passes all three to mergeOf. Duplicate automatic postings
 * keep the remote copy, differing amounts refuse, and a local row that merely shares an id is
 * renumbered. A few tests skip the merge and call RecordMergeChecks or its row readers directly.
 */
#include "domain/sync/merge/record_checks.h"

#include "domain/sync/merge/three_way_merge.h"
#include "merge_test_ledger.h"

#include <gtest/gtest.h>

namespace zm::sync {
namespace {

using namespace mergetest;

constexpr qint64 kHour = 3'600'000;

// A rule that has already posted addTimes occurrences. Tests put it in the base, so both sides
// start counting from the same number.
Json periodicRule(qint64 id, qint64 periodType, qint64 addTimes)
{
    return {{"id", id},
            {"record_type", 0},
            {"money_minor", 1000},
            {"fee_minor", 0},
            {"cat_id", 41},
            {"asset_id", 1},
            {"asset_id2", -1},
            {"book_id", 1},
            {"state", 0},
            {"period_type", periodType},
            {"period_type_date", "[]"},
            {"frequency", 1},
            {"period_start_date", kNoon - 100 * kDay},
            {"period_end_date", -1},
            {"period_add_times", addTimes},
            {"last_add_date", kNoon - 10 * kDay},
            {"create_time", 1},
            {"tags", nullptr},
            {"images", nullptr},
            {"exi", nullptr}};
}

// Posts a periodic expense of rule `rule` on account 1 and counts it.
void postOccurrence(Json& tables, const char* id, qint64 rule, qint64 time)
{
    // The amount equals the rule's money_minor, and addExpense lowers account 1 by it.
    addExpense(tables, id, 1000, 1, time);
    mutableRow(tables, "record", QString::fromLatin1(id))["period_id"] = rule;
    // The rule must already be in the tables. Raising the counter here matters because the checks
    // compare the counters of both sides for daily rules.
    Json& row = mutableRow(tables, "record_period", rule);
    row["period_add_times"] = row["period_add_times"].get<qint64>() + 1;
}

// Record ids are text keys, unlike the integer keys of accounts and rules. The result must be
// merged.
bool hasRecord(const SyncThreeWayMergeResult& result, const char* id)
{
    return mergedRow(result, "record", QString::fromLatin1(id)) != nullptr;
}

// Both sides post the fourth occurrence of rule 5 an hour apart on one day. The local expense, its
// fee and their tag links must go together, otherwise a fee or a link would be left pointing at a
// record that no longer exists.
TEST(RecordChecksTest, SameDailyOccurrenceOnBothSidesKeepsTheRemoteOne)
{
    Json base = baseLedger();
    putRow(base, "record_period", periodicRule(5, 0, 3));
    Json local = base;
    // The local copy is a transfer-fee pair with a tag link: all of it goes.
    postOccurrence(local, "L1", 5, kNoon);
    Json fee = expense("L1f", 50, 1, kNoon, 12);
    // The fee names its parent record through tfobid, which is how the check finds L1f once L1 is
    // dropped.
    fee["rel_info"] = R"({"ltfeei":{"tff":0,"tfrepay":false,"tfobid":"L1"}})";
    putRow(local, "record", fee);
    // putRow moves no balance, so the fee is taken off by hand: 10000 - 1000 - 50 = 8950.
    mutableRow(local, "asset", qint64(1))["balance_minor"] = 10000 - 1000 - 50;
    putRow(local, "tag_record", {{"tag_id", "t1"}, {"record_id", "L1"}});
    putRow(local, "tag_record", {{"tag_id", "t1"}, {"record_id", "L1f"}});
    Json remote = base;
    postOccurrence(remote, "R1", 5, kNoon + kHour);
    Json remoteFee = fee;
    remoteFee["record_id"] = "R1f";
    remoteFee["rel_info"] = R"({"ltfeei":{"tff":0,"tfrepay":false,"tfobid":"R1"}})";
    putRow(remote, "record", remoteFee);
    mutableRow(remote, "asset", qint64(1))["balance_minor"] = 10000 - 1000 - 50;

    const SyncThreeWayMergeResult result = mergeOf(base, local, remote);
    ASSERT_TRUE(result.merged()) << result.reason()->toStdString();
    EXPECT_FALSE(hasRecord(result, "L1"));
    EXPECT_FALSE(hasRecord(result, "L1f"));
    EXPECT_TRUE(hasRecord(result, "R1"));
    EXPECT_TRUE(hasRecord(result, "R1f"));
    // Both links belonged to the dropped local records, and the remote side had added none.
    EXPECT_TRUE(mergedRows(result, "tag_record").empty());
    // One posting counts, not two: 8950 remains, where keeping both sides would give 7900.
    EXPECT_EQ((*mergedRow(result, "asset", qint64(1)))["balance_minor"], 10000 - 1050);
    // Each side raised the counter from 3 to 4. Only one occurrence survives, so adding both
    // increments to reach 5 would be wrong.
    EXPECT_EQ((*mergedRow(result, "record_period", qint64(5)))["period_add_times"], 4);
}

// Occurrences on different calendar days can still be the same one. The monthly cases match at 20
// hours and not at 28, so the limit lies between them. The daily cases are two hours apart across
// midnight, 23:00 and 01:00, and there the counters decide.
TEST(RecordChecksTest, OccurrencesOnDifferentDaysMatchWithinTheWindow)
{
    struct Case {
        const char* name;
        qint64 periodType;
        qint64 localTime;
        qint64 remoteTime;
        int remoteExtraPosts; // further posts counted on the remote rule only
        bool matched;
    };
    // kNoon + 11 h is 23:00 local time, a calendar day before the others.
    const std::vector<Case> cases{
        {"monthly, 20 hours apart", 2, kNoon + 11 * kHour, kNoon + 31 * kHour, 0, true},
        {"monthly, 28 hours apart", 2, kNoon + 11 * kHour, kNoon + 39 * kHour, 0, false},
        {"daily, equal counters", 0, kNoon + 11 * kHour, kNoon + 13 * kHour, 0, true},
        {"daily, counters differ", 0, kNoon + 11 * kHour, kNoon + 13 * kHour, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json base = baseLedger();
        putRow(base, "record_period", periodicRule(6, c.periodType, 3));
        Json local = base;
        postOccurrence(local, "L1", 6, c.localTime);
        Json remote = base;
        postOccurrence(remote, "R1", 6, c.remoteTime);
        Json& rule = mutableRow(remote, "record_period", qint64(6));
        // Raises the counter without adding a record. In the last case local stands at 4 and
        // remote at 5, so the two postings count as different occurrences.
        rule["period_add_times"] = rule["period_add_times"].get<qint64>() + c.remoteExtraPosts;
        const SyncThreeWayMergeResult result = mergeOf(base, local, remote);
        ASSERT_TRUE(result.merged()) << result.reason()->toStdString();
        // A match removes the local record. Without one both records stay, and the remote one is
        // kept either way.
        EXPECT_EQ(hasRecord(result, "L1"), !c.matched);
        EXPECT_TRUE(hasRecord(result, "R1"));
    }
}

// The amounts fit what postPeriod books: 6000 over 6 periods is 1000 of principal each, and 600 of
// charge is 100 each. Period 1 is credited already, so period 2 is the next to post. A non-null
// exi is stored as text, not as a nested object.
Json installmentPlan(const char* exi = nullptr)
{
    return {{"id", 3},
            {"name", "手机"},
            {"cat_id", 41},
            {"asset_id", 1},
            {"book_id", 1},
            {"principal_minor", 6000},
            {"periods", 6},
            {"charge_minor", 600},
            {"charge_way", 1},
            {"remainder_in", 1},
            {"cal_way", 2},
            {"start_date", kNoon - 60 * kDay},
            {"credited", "[1]"},
            {"next_period", 2},
            {"next_period_date", kNoon - 30 * kDay},
            {"exclude_budget", 0},
            {"exclude_ex_in", 0},
            {"create_date", 1},
            {"tags", nullptr},
            {"images", nullptr},
            {"exi", exi ? Json(exi) : Json(nullptr)}};
}

// Posts period `period` of instalment 3: principal and fee on account 1.
void postPeriod(Json& tables, const char* prefix, qint64 period, qint64 fee)
{
    // Both records of a period carry the same key, such as 3-2, while the prefix keeps their ids
    // apart by side: Lp2 and Lf2 against Rp2 and Rf2. The check can pair postings from two devices
    // by this key although their ids differ.
    const std::string key = "3-" + std::to_string(period);
    const std::string principal = std::string(prefix) + "p" + std::to_string(period);
    const std::string charge = std::string(prefix) + "f" + std::to_string(period);
    addExpense(tables, principal.c_str(), 1000, 1);
    addExpense(tables, charge.c_str(), fee, 1);
    mutableRow(tables, "record", QString::fromStdString(principal))["installment"] = key;
    Json& feeRow = mutableRow(tables, "record", QString::fromStdString(charge));
    feeRow["installment"] = key;
    // The type tells the fee from the principal, since the two records share the instalment key.
    feeRow["type"] = 12;
}

// Three outcomes for period 2: equal amounts keep the remote pair, a different fee refuses, and an
// early settlement on one side against a new posting on the other refuses as well. Each block
// starts from fresh copies of the base, so no case sees another's rows.
TEST(RecordChecksTest, InstalmentPeriodsPostedOnBothSides)
{
    Json base = baseLedger();
    putRow(base, "installment", installmentPlan());
    {
        Json local = base;
        postPeriod(local, "L", 2, 100);
        Json remote = base;
        postPeriod(remote, "R", 2, 100);
        const SyncThreeWayMergeResult result = mergeOf(base, local, remote);
        ASSERT_TRUE(result.merged()) << result.reason()->toStdString();
        EXPECT_FALSE(hasRecord(result, "Lp2"));
        EXPECT_FALSE(hasRecord(result, "Lf2"));
        EXPECT_TRUE(hasRecord(result, "Rp2"));
        EXPECT_TRUE(hasRecord(result, "Rf2"));
    }
    {
        Json local = base;
        postPeriod(local, "L", 2, 100);
        Json remote = base;
        // The principal matches and only the fee differs, 90 against 100. That alone is enough to
        // refuse, as neither amount can be picked automatically.
        postPeriod(remote, "R", 2, 90);
        EXPECT_EQ(mergeOf(base, local, remote).reason(),
                  QStringLiteral("同一分期期次在双端产生了不同本息金额（如提前结清冲突）"));
    }
    {
        Json local = base;
        // Replaces the plan row under the same id, so local differs from the base in exi alone and
        // has posted nothing.
        putRow(local, "installment", installmentPlan(R"({"settled_early":true})"));
        Json remote = base;
        postPeriod(remote, "R", 2, 100);
        EXPECT_EQ(mergeOf(base, local, remote).reason(), QStringLiteral("分期提前结清与另一端新增入账期次冲突"));
    }
}

// Plan type 3 is the free plan: it has no target amount and no automatic saving. Other types get a
// target of 100000 and auto_plan set.
Json savingsPlan(qint64 planType)
{
    return {{"id", 1},
            {"name", "旅行"},
            {"plan_type", planType},
            {"cycle_type", 1},
            {"start_date", kNoon - 5 * kDay},
            {"end_date", kNoon + 100 * kDay},
            {"plan_money_minor", planType == 3 ? 0 : 100000},
            {"start_money_minor", 1000},
            {"incremental_minor", 0},
            {"saved_money_minor", 0},
            {"from_asset_id", 1},
            {"to_asset_id", 2},
            {"book_id", 1},
            {"status", 0},
            {"auto_plan", planType == 3 ? 0 : 1},
            {"next_save_date", -1},
            {"create_date", 1},
            {"sort", 0}};
}

// A deposit of 10.00 from account 1 to 2 with its transfer record.
void deposit(Json& tables, qint64 id, const char* transfer, qint64 time)
{
    // The transfer has no single account, so asset_id is -1 and the two sides go into
    // from_asset_id and to_asset_id.
    Json record = expense(transfer, 1000, -1, time, 2);
    record["from_asset_id"] = 1;
    record["to_asset_id"] = 2;
    putRow(tables, "record", record);
    // A deposit touches four places that must agree: the transfer record, both balances, the plan
    // record and the plan's saved total. The first one takes the accounts from 10000 each to 9000
    // and 11000.
    mutableRow(tables, "asset", qint64(1))["balance_minor"] =
        mutableRow(tables, "asset", qint64(1))["balance_minor"].get<qint64>() - 1000;
    mutableRow(tables, "asset", qint64(2))["balance_minor"] =
        mutableRow(tables, "asset", qint64(2))["balance_minor"].get<qint64>() + 1000;
    // The plan record has its own integer id and points at the transfer by record_id. When one of
    // the two is dropped in a merge, the other has to follow.
    putRow(tables, "money_save_plan_record",
           {{"id", id},
            {"plan_id", 1},
            {"record_money_minor", 1000},
            {"record_date", time},
            {"from_asset_id", 1},
            {"to_asset_id", 2},
            {"record_id", transfer}});
    Json& plan = mutableRow(tables, "money_save_plan", qint64(1));
    plan["saved_money_minor"] = plan["saved_money_minor"].get<qint64>() + 1000;
}

// Whether two deposits on one day are duplicates depends on the plan type. A scheduled plan keeps
// the remote deposit, while a free plan keeps both because its deposits are separate actions.
TEST(RecordChecksTest, SavingsDepositsMadeOnBothSidesOnOneDay)
{
    {
        Json base = baseLedger();
        putRow(base, "money_save_plan", savingsPlan(2));
        Json local = base;
        deposit(local, 1, "Lt", kNoon);
        Json remote = base;
        deposit(remote, 1, "Rt", kNoon + kHour);
        const SyncThreeWayMergeResult result = mergeOf(base, local, remote);
        ASSERT_TRUE(result.merged()) << result.reason()->toStdString();
        EXPECT_FALSE(hasRecord(result, "Lt"));
        EXPECT_TRUE(hasRecord(result, "Rt"));
        ASSERT_EQ(mergedRows(result, "money_save_plan_record").size(), 1u);
        // Both sides used plan record id 1, so the id cannot show which one survived; the linked
        // transfer does.
        EXPECT_EQ(mergedRows(result, "money_save_plan_record")[0]["record_id"], "Rt");
        // The saved total counts the surviving deposit once, not 2000 for both.
        EXPECT_EQ((*mergedRow(result, "money_save_plan", qint64(1)))["saved_money_minor"], 1000);
    }
    {
        // A free plan keeps both; the local one moves above every id.
        Json base = baseLedger();
        putRow(base, "money_save_plan", savingsPlan(3));
        Json local = base;
        deposit(local, 1, "Lt", kNoon);
        Json remote = base;
        deposit(remote, 1, "Rt", kNoon + kHour);
        // A second remote deposit with id 4 makes the highest used id differ from the clashing
        // one, so the test shows that the new id is taken above 4 and not simply above 1.
        deposit(remote, 4, "Rt2", kNoon + 2 * kHour);
        const SyncThreeWayMergeResult result = mergeOf(base, local, remote);
        ASSERT_TRUE(result.merged()) << result.reason()->toStdString();
        EXPECT_TRUE(hasRecord(result, "Lt"));
        EXPECT_TRUE(hasRecord(result, "Rt"));
        // The local deposit moves from 1 to 5, one above the highest id on either side, and keeps
        // its link to Lt.
        const Json* moved = mergedRow(result, "money_save_plan_record", qint64(5));
        ASSERT_NE(moved, nullptr);
        EXPECT_EQ((*moved)["record_id"], "Lt");
        // Three deposits of 1000 survive, one local and two remote.
        EXPECT_EQ((*mergedRow(result, "money_save_plan", qint64(1)))["saved_money_minor"], 3000);
    }
}

// One deposit that is still running, with status 0 and no income record. The last two fields must
// stay next to each other and spelled exactly so, because mature() finds them by text. The
// expected income of 2500 is 2.5 percent of 100000.
const char* kRunningDeposit =
    R"([{"money_minor":"100000","from_asset_id":-1,"update_asset_balance":false,)"
    R"("annual_rate":"2.5","period_unit":2,"period_count":1,"deposit_date":1,"due_date":2,)"
    R"("expected_income_minor":"2500","c":"CNY","ac":"CNY","am_minor":"0","bc":"CNY",)"
    R"("bm_minor":"0","remark":"","transfer_record_id":null,"income_record_id":null,"status":0}])";

// Matures the deposit of account 2 with interest `interest` in record `id`.
void mature(Json& tables, const char* id, qint64 interest)
{
    QString text = QString::fromUtf8(kRunningDeposit);
    // Both fields change in a single replacement. If the text were not found, replace() would
    // leave the string as it is and the deposit would still be running.
    text.replace(QStringLiteral("\"income_record_id\":null,\"status\":0"),
                 QStringLiteral("\"income_record_id\":\"%1\",\"status\":1").arg(QString::fromLatin1(id)));
    mutableRow(tables, "asset", qint64(2))["fixed_deposit_info"] = text.toStdString();
    // The interest goes in through putRow and not addExpense, because it raises the balance where
    // addExpense would lower it.
    Json record = expense(id, interest, 2, kNoon, 17);
    putRow(tables, "record", record);
    Json& asset = mutableRow(tables, "asset", qint64(2));
    asset["balance_minor"] = asset["balance_minor"].get<qint64>() + interest;
}

// Account 2 holds a running deposit in the base. Equal interest on both sides merges to the remote
// version, different interest refuses, and so does maturing a deposit that the other side removed.
TEST(RecordChecksTest, DepositMaturedOnBothSides)
{
    Json base = baseLedger();
    mutableRow(base, "asset", qint64(2))["fixed_deposit_info"] = kRunningDeposit;
    {
        Json local = base;
        mature(local, "Li", 2500);
        Json remote = base;
        mature(remote, "Ri", 2500);
        const SyncThreeWayMergeResult result = mergeOf(base, local, remote);
        ASSERT_TRUE(result.merged()) << result.reason()->toStdString();
        EXPECT_FALSE(hasRecord(result, "Li"));
        EXPECT_TRUE(hasRecord(result, "Ri"));
        const QString info =
            QString::fromStdString((*mergedRow(result, "asset", qint64(2)))["fixed_deposit_info"].get<std::string>());
        // The deposit text must name the income record that was kept. Pointing at Li would leave a
        // reference to a dropped record.
        EXPECT_TRUE(info.contains(QStringLiteral("\"income_record_id\":\"Ri\""))) << info.toStdString();
        // The interest is credited once: 10000 + 2500.
        EXPECT_EQ((*mergedRow(result, "asset", qint64(2)))["balance_minor"], 12500);
    }
    {
        Json local = base;
        mature(local, "Li", 2500);
        Json remote = base;
        mature(remote, "Ri", 2400);
        EXPECT_EQ(mergeOf(base, local, remote).reason(), QStringLiteral("同一到期定存在双端结息金额不一致"));
    }
    {
        Json local = base;
        mature(local, "Li", 2500);
        Json remote = base;
        // The remote side clears the deposit without booking any interest, so one side's change
        // undoes the basis of the other's.
        mutableRow(remote, "asset", qint64(2))["fixed_deposit_info"] = nullptr;
        EXPECT_EQ(mergeOf(base, local, remote).reason(),
                  QStringLiteral("定期存款在一端被删除或改动、另一端已自动到期结息，需人工确认"));
    }
}

// The slot of a budget is its book, section, type and category. Calls with different ids therefore
// describe the same slot unless the section is changed afterwards.
Json budgetRow(qint64 id, qint64 amount, const char* extra)
{
    return {{"id", id},
            {"book_id", 1},
            {"section", "2025-4"},
            {"budget_type", 0},
            {"record_cat_id", -1},
            {"amount_minor", amount},
            {"extra_info", extra ? Json(extra) : Json(nullptr)}};
}

// The slot decides whether two new budgets are the same one, not the id. Equal amounts in one slot
// collapse into the remote row, and different amounts refuse.
TEST(RecordChecksTest, BudgetsAddedOnBothSidesForOneSlot)
{
    const Json base = baseLedger();
    {
        Json local = base;
        putRow(local, "budget", budgetRow(5, 10000, R"({"acopy":true,"forward":false,"base":"10000"})"));
        Json remote = base;
        putRow(remote, "budget", budgetRow(6, 10000, R"({"acopy":true,"forward":false,"base":"10000"})"));
        const SyncThreeWayMergeResult result = mergeOf(base, local, remote);
        ASSERT_TRUE(result.merged()) << result.reason()->toStdString();
        ASSERT_EQ(mergedRows(result, "budget").size(), 1u);
        // The ids were 5 and 6, so the one row left is the remote one.
        EXPECT_EQ(mergedRows(result, "budget")[0]["id"], 6);
    }
    {
        Json local = base;
        putRow(local, "budget", budgetRow(5, 10000, nullptr));
        Json remote = base;
        putRow(remote, "budget", budgetRow(6, 20000, nullptr));
        EXPECT_EQ(mergeOf(base, local, remote).reason(),
                  QStringLiteral("同一周期与分类的预算在双端被同时新增为不同金额"));
    }
    {
        // Another slot under the same id: the local budget is renumbered.
        Json local = base;
        putRow(local, "budget", budgetRow(6, 10000, nullptr));
        mutableRow(local, "budget", qint64(6))["section"] = "2025-5";
        Json remote = base;
        putRow(remote, "budget", budgetRow(6, 20000, nullptr));
        const SyncThreeWayMergeResult result = mergeOf(base, local, remote);
        ASSERT_TRUE(result.merged()) << result.reason()->toStdString();
        // Both sides used id 6 for different months. The local budget takes 7, the next id above
        // it, and the remote budget keeps 6.
        ASSERT_NE(mergedRow(result, "budget", qint64(7)), nullptr);
        EXPECT_EQ((*mergedRow(result, "budget", qint64(7)))["section"], "2025-5");
    }
}

// Calls the checks directly to see state that a merge result does not show: the slots where both
// sides added the same budget copy.
TEST(RecordChecksTest, BudgetCopiesBothSidesMadeJoinTheNewSlots)
{
    Json base = baseLedger();
    Json local = base;
    putRow(local, "budget", budgetRow(5, 10000, R"({"acopy":true,"forward":true,"base":"10000"})"));
    Json remote = base;
    putRow(remote, "budget", budgetRow(6, 10000, R"({"acopy":true,"forward":true,"base":"10000"})"));
    const BaseLocalDiffRepresentation diff = buildBaseLocalDiffRepresentation({}, base, {}, local);
    const MergeSides sides(diff, local, remote);
    RecordMergeChecks checks(sides);
    // The slots and the effective rows are read after prepare() has run.
    checks.prepare();
    ASSERT_EQ(checks.newBudgetSlots().size(), 1u);
    // A slot here is only the book and the section, coarser than the key that budgetSlotKey
    // builds.
    EXPECT_EQ(checks.newBudgetSlots()[0], (BudgetSlot{1, QStringLiteral("2025-4")}));
    // The local copy gives way to the remote one, so nothing of the local budget table is left to
    // apply.
    EXPECT_TRUE(checks.effectiveLocalTableRows(QStringLiteral("budget")).empty());
}

// A balance adjustment on one side and a new record on the other cannot be combined on one
// account, since the adjustment was made without knowing the other record. On two separate
// accounts the same changes merge.
TEST(RecordChecksTest, ConcurrentAdjustmentsAndRecordsOnOneAccountRefuse)
{
    struct Case {
        const char* name;
        qint64 adjustedAccount;
        qint64 expenseAccount;
        bool refused;
    };
    for (const Case& c : {Case{"one account", 1, 1, true}, Case{"two accounts", 1, 2, false}}) {
        SCOPED_TRACE(c.name);
        const Json base = baseLedger();
        Json local = base;
        Json adjustment = expense("adj", -500, c.adjustedAccount, kNoon, 4);
        putRow(local, "record", adjustment);
        // The adjustment's money is -500, and by the rule that a record's money is subtracted this
        // raises the balance: 10000 + 500.
        mutableRow(local, "asset", c.adjustedAccount)["balance_minor"] = 10500;
        Json remote = base;
        addExpense(remote, "e1", 300, c.expenseAccount);
        const SyncThreeWayMergeResult result = mergeOf(base, local, remote);
        if (c.refused) {
            EXPECT_EQ(result.reason(), QStringLiteral("同一账户存在并发余额变更（平账）与流水改动，需人工确认"));
        } else {
            EXPECT_TRUE(result.merged()) << result.reason()->toStdString();
        }
    }
}

// The local side closes the loan by hand while the remote side books a repayment. The repayment
// changes the principal that the settlement was based on, so the merge refuses.
TEST(RecordChecksTest, LoanSettledByHandWhileTheOtherSideRepaidRefuses)
{
    Json base = baseLedger();
    Json loan = account(3, "借款", 50000, 4);
    loan["sub_type"] = 100;
    // The initial money is 0 because the debt of 50000 comes from the borrowing record added
    // below, not from an opening balance.
    loan["init_money_minor"] = 0;
    loan["loan_info"] = R"({"sv":2,"startDate":0,"endDate":-1,"totalDebtMoney":"50000","s":false,"cp":[]})";
    putRow(base, "asset", loan);
    Json borrowing = expense("b1", 50000, -1, kNoon - kDay, 5);
    borrowing["from_asset_id"] = 3;
    borrowing["to_asset_id"] = 1;
    putRow(base, "record", borrowing);

    Json local = base;
    Json& settled = mutableRow(local, "asset", qint64(3));
    // Settling by hand shows in the account row alone, as status 2 and s set to true. No record is
    // written that pays anything back.
    settled["status"] = 2;
    settled["loan_info"] = R"({"sv":2,"startDate":0,"endDate":-1,"totalDebtMoney":"50000","s":true,"sb":"50000"})";
    Json remote = base;
    Json repayment = expense("p1", 1000, -1, kNoon, 7);
    // The repayment runs opposite to the borrowing: from account 1 to the loan account 3.
    repayment["from_asset_id"] = 1;
    repayment["to_asset_id"] = 3;
    putRow(remote, "record", repayment);
    EXPECT_EQ(mergeOf(base, local, remote).reason(),
              QStringLiteral("同一借贷账户一端手动结清或重开、另一端变动本金流水，需人工确认"));
}

// Each change is chosen to show one way an account gets into a set: a moved record names its old
// and new account, a deleted one names the account it was on, and an adjustment also marks its
// account as adjusted.
TEST(RecordChecksTest, SideInspectionNamesTheAccountsEachChangeTouches)
{
    Json base = baseLedger();
    putRow(base, "asset", account(3, "钱包", 0));
    addExpense(base, "e1", 100, 1);
    addExpense(base, "e2", 100, 3);
    Json side = base;
    mutableRow(side, "record", QStringLiteral("e1"))["asset_id"] = 2; // moved from 1 to 2
    removeRow(side, "record", QStringLiteral("e2")); // deleted on account 3
    putRow(side, "record", expense("adj", 100, 1, kNoon, 4));
    Json loan = account(4, "借出", 100, 4);
    putRow(side, "asset", loan); // added, not inspected as an account
    mutableRow(side, "asset", qint64(3))["init_money_minor"] = 50;

    const BaseLocalDiffRepresentation diff = buildBaseLocalDiffRepresentation({}, base, {}, side);
    // The base stands in as the remote side, so the changes found come from the local side alone.
    const MergeSides sides(diff, side, base);
    const RecordMergeChecks checks(sides);
    std::vector<const Json*> records;
    // The vector holds pointers into the record array of side, so they are collected after its
    // last change; adding a row later could leave them dangling.
    for (const Json& row : side["record"])
        records.push_back(&row);
    const SideRecordChanges changes = checks.inspectSideRecordChanges(RowRefs(QStringLiteral("record"), records),
                                                                      sides.localIndex(QStringLiteral("asset")));
    // 1 and 2 come from the moved e1, and 3 from the deleted e2. Account 4 is absent because an
    // added account row does not count as touched.
    EXPECT_EQ(changes.touched, (QSet<qint64>{1, 2, 3}));
    // Account 3 is not here: changing its initial money is not treated as an adjustment, unlike
    // the type 4 record on account 1.
    EXPECT_EQ(changes.adjusted, (QSet<qint64>{1}));
    EXPECT_TRUE(changes.debtTouched.isEmpty());
    EXPECT_TRUE(changes.settleToggled.isEmpty());
}

// Pins how the row readers treat missing, empty and malformed input. They have to return a defined
// value for it, because these columns hold free text that may not parse.
TEST(RecordChecksTest, RowReadersOfTheChecks)
{
    struct FeeCase {
        Json relInfo;
        std::optional<QString> parent;
    };
    // Only a non-empty tfobid inside ltfeei gives a parent. Null, blank or broken text and other
    // relation kinds all give none.
    const std::vector<FeeCase> fees{
        {nullptr, std::nullopt},
        {"  ", std::nullopt},
        {"{bad", std::nullopt},
        {R"({"ltfeei":{"tff":0,"tfobid":""}})", std::nullopt},
        {R"({"ltfeei":{"tff":0,"tfobid":"t1"}})", QStringLiteral("t1")},
        {R"({"lrefundi":{"rfobid":"x"}})", std::nullopt},
    };
    for (const FeeCase& c : fees) {
        SCOPED_TRACE(c.relInfo.dump());
        EXPECT_EQ(transferFeeParentId({{"rel_info", c.relInfo}}), c.parent);
    }
    // The row has no book_id, so the key starts with the default book 1, followed by section, type
    // and category.
    EXPECT_EQ(budgetSlotKey({{"section", "2025-3"}, {"budget_type", 1}, {"record_cat_id", 41}}),
              QStringLiteral("1|2025-3|1|41"));
    // An empty row shows all the defaults: book 1, empty section, type 0 and category -1.
    EXPECT_EQ(budgetSlotKey(Json::object()), QStringLiteral("1||0|-1"));
    // The -1 in asset_id means no account and is left out of the set.
    EXPECT_EQ(recordTouchedAssets({{"asset_id", -1}, {"from_asset_id", 3}, {"to_asset_id", 4}}), (QSet<qint64>{3, 4}));

    struct LoanCase {
        qint64 status;
        Json loanInfo;
        bool settledByHand;
    };
    // Status 2 is required, so the first row is false although s is true. With status 2, an
    // explicit false s under sv 2 says it was not settled by hand. An older sv or unreadable text
    // cannot say so and counts as settled by hand.
    const std::vector<LoanCase> loans{
        {0, R"({"sv":2,"s":true})", false},
        {2, R"({"sv":2,"s":true})", true},
        {2, R"({"sv":2,"s":false})", false},
        {2, R"({"sv":1})", true},
        {2, "{bad", true},
    };
    for (const LoanCase& c : loans) {
        SCOPED_TRACE(c.loanInfo.dump());
        EXPECT_EQ(isManuallySettledDebtRow({{"status", c.status}, {"loan_info", c.loanInfo}}), c.settledByHand);
    }
}

} // namespace
} // namespace zm::sync
