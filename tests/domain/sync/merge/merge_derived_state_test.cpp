/*
 * Checks how values that follow from other rows are worked out again after a merge: counters of
 * periodic rules, credited installments, savings totals, account balances and card details. A
 * helper holds the base and both sides, derives the base-to-local difference, and fills the merged
 * tables that the recomputations then change in place. Results are compared with what the rows add
 * up to, since copying one side's value would lose the other side's work. Installments have to be
 * recomputed before accounts when a card is involved, because the states they return supply the
 * card's list.
 */
#include "domain/sync/merge/merge_derived_state.h"

#include "core/calendar.h"
#include "core/failure.h"
#include "domain/ledger/asset_extra.h"

#include <gtest/gtest.h>

namespace zm::sync::merge_derived_state_test {
namespace {

const ledger::RateTable& rates()
{
    static const ledger::RateTable table = ledger::RateTable::usable({{QStringLiteral("CNY"), QStringLiteral("1")}});
    return table;
}

// The two savings tests of the configuration projections, as the driver
// passes them.
MergeDerivedRules testRules()
{
    MergeDerivedRules rules;
    // The signature holds just the amount and the deposit date. It therefore survives a change of
    // status or remark, but two deposits of the same amount on the same day share it and need an
    // occurrence number to be told apart.
    rules.fixedDepositSignature = [](const deposit::FixedDepositItem& item) {
        return bigIntText(item.moneyMinor) + QLatin1Char('|') + QString::number(item.depositDate);
    };
    // Answers whether a status change could have come from the savings themselves and not from the
    // user. Going from 0 to 1 with 500000 saved of 500000 qualifies; going back from 1 to 0 does
    // not, and for plan type 3 no change does.
    rules.isAutoDerivedSavingsStatusChange = [](const Json& base, const Json& side) {
        const qint64 b = asInt(base.value("status", Json(0)));
        const qint64 s = asInt(side.value("status", Json(0)));
        if (b == s)
            return true;
        return asInt(side.value("plan_type", Json(0))) != 3 && b == 0 && s == 1
            && asMinor(side.value("saved_money_minor", Json(0))) >= asMinor(side.value("plan_money_minor", Json(0)));
    };
    // Switching the automatic plan off counts as derived when no next saving date is left, which
    // -1 or a missing field both express. Switching it on is a user's choice, as is any change on
    // plan type 3.
    rules.isAutoDerivedSavingsAutoPlanChange = [](const Json& base, const Json& side) {
        const bool b = asBool(base.value("auto_plan", Json(false)));
        const bool s = asBool(side.value("auto_plan", Json(false)));
        return b == s
            || (asInt(side.value("plan_type", Json(0))) != 3 && b && !s
                && asInt(side.value("next_save_date", Json(-1)), -1) == -1);
    };
    return rules;
}

// Three snapshots and the merged tables made from `mergedTables`.
struct Merge {
    Json base;
    Json local;
    Json remote;
    // Built from base and local, so it must stay declared below them: members are initialised in
    // declaration order, whatever order the constructor lists.
    BaseLocalDiffRepresentation diff;
    MergedTables merged;

    Merge(Json baseTables, Json localTables, Json remoteTables, const Json& mergedTables)
        : base(std::move(baseTables)), local(std::move(localTables)), remote(std::move(remoteTables)),
          diff(buildBaseLocalDiffRepresentation({}, base, {}, local))
    {
        // Each row is stored under the key the merge would give it, so the recomputations can
        // match it with the same row on either side.
        for (const auto& [name, rows] : mergedTables.items()) {
            const QString table = QString::fromStdString(name);
            auto& out = merged.table(table);
            for (const auto& row : rows)
                out.put(extractSyncTableRowKey(table, row), row);
        }
    }
    // The base is not handed over itself; what is known of it travels inside the difference.
    MergeSideRows sides() const { return MergeSideRows(diff, local, remote); }
    // The row must exist, as the result of the lookup is dereferenced directly.
    const Json& row(const char* table, const SyncRowKey& key)
    {
        return *merged.table(QString::fromUtf8(table)).find(key);
    }
};

// Dates are stored as milliseconds at local midnight. Going through the local calendar keeps the
// expected values right in whatever time zone the tests run.
qint64 midnight(int y, int m, int d) { return LocalCalendarDate(y, m, d).startOfDayMs(); }

// A rule that posts daily from 1 March 2025. The end date field also serves as a limit on the
// number of postings: the tests below pass 5 and 9 as counts, and -1 for no limit.
Json rule(qint64 lastAdd, qint64 times, qint64 state = 0, qint64 endDate = -1)
{
    return {{"id", 1},
            {"period_type", 0},
            {"period_type_date", "[]"},
            {"frequency", 1},
            {"period_start_date", midnight(2025, 3, 1)},
            {"period_end_date", endDate},
            {"last_add_date", lastAdd},
            {"period_add_times", times},
            {"state", state}};
}

// The period_id ties the record to rule 1, which is how a posting is counted for it.
Json periodicRecord(const char* id, qint64 time)
{
    return {{"record_id", id}, {"type", 0}, {"money_minor", 100}, {"record_time", time}, {"period_id", 1}};
}

TEST(MergeDerivedStateTest, DailyRulePostedOnBothSidesTakesTheLargestCounterNeverTheSum)
{
    // The base has posted three times, up to 3 March. Both sides then posted the same fourth day
    // under different record ids, so adding both increments would give 5 where one day fell due.
    const qint64 day3 = midnight(2025, 3, 3);
    const qint64 day4 = midnight(2025, 3, 4);
    const Json base{{"record_period", Json::array({rule(day3, 3)})}};
    const Json local{{"record_period", Json::array({rule(day4, 4)})},
                     {"record", Json::array({periodicRecord("l4", day4 + 3600000)})}};
    const Json remote{{"record_period", Json::array({rule(day4, 4)})},
                      {"record", Json::array({periodicRecord("r4", day4 + 3600000)})}};
    // The reconciliation kept only the remote posting.
    const Json mergedTables{{"record_period", Json::array({rule(day4, 4)})},
                            {"record", Json::array({periodicRecord("r4", day4 + 7200000)})}};
    Merge m(base, local, remote, mergedTables);
    // The counter stays at 4, the larger of the two sides, and the last date stays on 4 March,
    // because the one posting that was kept falls on that day.
    recomputeMergedPeriodicRules(m.merged, m.sides());
    const Json& merged = m.row("record_period", qint64(1));
    EXPECT_EQ(merged["last_add_date"], day4);
    EXPECT_EQ(merged["period_add_times"], 4);
    EXPECT_EQ(merged["state"], 0);
}

TEST(MergeDerivedStateTest, RuleStateFollowsPauseAndCountLimit)
{
    struct Case {
        const char* name;
        qint64 state;
        qint64 endDate;
        qint64 expected;
    };
    // The new record below lifts the counter from 4 to 5, which meets a limit of 5 and ends the
    // rule with state 1, while a limit of 9 leaves it running. A paused rule keeps state 2 even at
    // its limit, and an ended rule without a limit returns to 0.
    const std::vector<Case> cases{
        {"paused stays paused", 2, 5, 2},
        {"limit reached ends", 0, 5, 1},
        {"limit ahead runs", 0, 9, 0},
        {"ended without limit runs again", 1, -1, 0},
    };
    const qint64 day = midnight(2025, 3, 5);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Json base{{"record_period", Json::array({rule(day, 4, c.state, c.endDate)})}};
        const Json mergedTables{{"record_period", Json::array({rule(day, 4, c.state, c.endDate)})},
                                {"record", Json::array({periodicRecord("n1", day + 86400000 + 5)})}};
        // All three snapshots are the same; the posting one day after the last date exists in the
        // merged rows alone, so it has to be counted from there.
        Merge m(base, base, base, mergedTables);
        recomputeMergedPeriodicRules(m.merged, m.sides());
        const Json& merged = m.row("record_period", qint64(1));
        EXPECT_EQ(merged["period_add_times"], 5);
        EXPECT_EQ(merged["state"], c.expected);
    }
    // Unlike -1, an end date of -5 has no meaning, and the rule is refused with a failure instead
    // of being run without a limit.
    const Json invalid{{"record_period", Json::array({rule(day, 4, 0, -5)})}};
    Merge m(invalid, invalid, invalid, invalid);
    EXPECT_THROW(recomputeMergedPeriodicRules(m.merged, m.sides()), Failure);
}

Json plan(const char* credited, const std::optional<const char*>& exi = std::nullopt)
{
    // A principal of 60000 over 6 periods without charges makes 10000 a period. The credited
    // periods are kept as the text of a JSON array, so the tests compare text.
    Json row{{"id", 7},
             {"name", "手机"},
             {"asset_id", 3},
             {"principal_minor", 60000},
             {"charge_minor", 0},
             {"periods", 6},
             {"charge_way", 1},
             {"cal_way", 2},
             {"remainder_in", 0},
             {"start_date", midnight(2025, 1, 10)},
             {"credited", credited}};
    row["exi"] = exi ? Json(*exi) : Json();
    return row;
}

TEST(MergeDerivedStateTest, InstallmentPeriodsOfEitherSideAndOfMergedRecordsAreCredited)
{
    const Json base{{"installment", Json::array({plan("[1]")})}};
    const Json local{{"installment", Json::array({plan("[1,2]")})}};
    const Json remote{{"installment", Json::array({plan("[1,3]")})}};
    // The installment field joins the plan's id and the period, so this record credits period 4 of
    // plan 7.
    const Json posted{{"record_id", "p4"}, {"type", 14}, {"money_minor", 10000}, {"installment", "7-4"}};
    Merge m(base, local, remote, {{"installment", Json::array({plan("[1,3]")})}, {"record", Json::array({posted})}});
    // The merged row came from the remote side with periods 1 and 3. Local adds 2 and the posted
    // record adds 4, so the next one is 5, and with two of six periods open the plan is not
    // finished.
    const auto states = recomputeMergedInstallments(m.merged, m.sides());
    const Json& merged = m.row("installment", qint64(7));
    EXPECT_EQ(merged["credited"], "[1,2,3,4]");
    EXPECT_EQ(merged["next_period"], 5);
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0].assetId, 3);
    EXPECT_FALSE(states[0].liability.isFinished);

    // Early settlement credits the whole plan whichever periods were posted, and the next period
    // becomes 7, one past the last of 6.
    const char* settled = R"({"settled_early":true,"settled_period":2})";
    Merge early(base, local, remote, {{"installment", Json::array({plan("[1,2]", settled)})}});
    recomputeMergedInstallments(early.merged, early.sides());
    EXPECT_EQ(early.row("installment", qint64(7))["credited"], "[1,2,3,4,5,6]");
    EXPECT_EQ(early.row("installment", qint64(7))["next_period"], 7);
}

Json savingsPlan(qint64 saved, qint64 status = 0)
{
    // Type 3 plans have a target of 500000 but no saving dates here; the recomputation fills in
    // next_save_date as -1.
    return {{"id", 2},
            {"name", "旅行"},
            {"plan_type", 3},
            {"plan_money_minor", 500000},
            {"saved_money_minor", saved},
            {"status", status},
            {"auto_plan", false}};
}

Json deposit(qint64 id, qint64 amount)
{
    // The id is added to the date so that deposits never share a time.
    return {{"id", id}, {"plan_id", 2}, {"record_money_minor", amount}, {"record_date", midnight(2025, 3, 1) + id}};
}

TEST(MergeDerivedStateTest, SavingsOfBothSidesAddUpOnTheBase)
{
    const Json base{{"money_save_plan", Json::array({savingsPlan(1000)})},
                    {"money_save_plan_record", Json::array({deposit(1, 1000)})}};
    const Json local{{"money_save_plan", Json::array({savingsPlan(1500)})},
                     {"money_save_plan_record", Json::array({deposit(1, 1000), deposit(2, 500)})}};
    const Json remote{{"money_save_plan", Json::array({savingsPlan(1300)})},
                      {"money_save_plan_record", Json::array({deposit(1, 1000), deposit(3, 300)})}};
    const Json mergedTables{
        {"money_save_plan", Json::array({savingsPlan(1300)})},
        {"money_save_plan_record", Json::array({deposit(1, 1000), deposit(2, 500), deposit(3, 300)})}};
    // From the base of 1000, local added 500 and remote 300, giving 1800. The merged row starts
    // with the remote total of 1300, so keeping it would lose the local deposit. The target is far
    // off, hence status 0.
    Merge m(base, local, remote, mergedTables);
    recomputeMergedSavingsPlans(m.merged, m.sides(), testRules());
    const Json& merged = m.row("money_save_plan", qint64(2));
    EXPECT_EQ(merged["saved_money_minor"], 1800);
    EXPECT_EQ(merged["status"], 0);
    EXPECT_EQ(merged["next_save_date"], -1);
}

TEST(MergeDerivedStateTest, FreePlanReachingItsTargetCompletesUnlessReopened)
{
    Json base = savingsPlan(400000, 1);
    Json reopened = savingsPlan(400000, 0);
    Json grown = savingsPlan(500000, 1);
    const Json baseTables{{"money_save_plan", Json::array({base})}};
    // Local reopened the completed plan; remote saved nothing since.
    Merge held(baseTables, {{"money_save_plan", Json::array({reopened})}}, baseTables,
               {{"money_save_plan", Json::array({reopened})}});
    // The base was completed at 400000 of 500000. With no money added since, nothing overrides the
    // local choice to reopen it.
    recomputeMergedSavingsPlans(held.merged, held.sides(), testRules());
    EXPECT_EQ(held.row("money_save_plan", qint64(2))["status"], 0);

    Json open = savingsPlan(0, 0);
    const Json openBase{{"money_save_plan", Json::array({open})}};
    // The status is set back to 0 so that the completion expected below must come from the
    // recomputation and not from the row itself.
    grown["status"] = 0;
    Merge done(
        openBase, openBase, {{"money_save_plan", Json::array({grown})}},
        {{"money_save_plan", Json::array({grown})}, {"money_save_plan_record", Json::array({deposit(5, 500000)})}});
    // The deposit lifts the total from 0 to exactly 500000, and reaching the target is enough to
    // complete the plan.
    recomputeMergedSavingsPlans(done.merged, done.sides(), testRules());
    EXPECT_EQ(done.row("money_save_plan", qint64(2))["saved_money_minor"], 500000);
    EXPECT_EQ(done.row("money_save_plan", qint64(2))["status"], 1);
}

Json account(qint64 id, qint64 type, qint64 balance, qint64 init = 0, qint64 used = 0, bool isDefault = false)
{
    return {{"id", id},
            {"name", "账户" + std::to_string(id)},
            {"type", type},
            {"balance_minor", balance},
            {"init_money_minor", init},
            {"used_times", used},
            {"is_default", isDefault},
            {"currency", "CNY"}};
}

Json expenseOn(const char* id, qint64 asset, qint64 money)
{
    return {{"record_id", id}, {"type", 0}, {"money_minor", money}, {"asset_id", asset}};
}

// An empty result means the accounts were accepted; otherwise it holds the reason for refusing the
// merge. The collected pointers lead into m.local, so that snapshot must not change before the
// call returns.
std::optional<QString> runAccounts(Merge& m, const std::vector<MergedInstallmentState>& installments = {})
{
    std::vector<const Json*> localRecords;
    // The test for the key matters because indexing a non-const JSON object with an absent key
    // would insert a null table into the snapshot.
    if (m.local.contains("record"))
        for (const auto& row : m.local["record"])
            localRecords.push_back(&row);
    return recomputeMergedAccounts(m.merged, m.sides(), localRecords, installments, {}, testRules(), rates(),
                                   midnight(2025, 6, 1));
}

TEST(MergeDerivedStateTest, AccountBalancesByHowTheAccountCameToBe)
{
    // Account 1 on the base; 8 created locally with 50 not explained by its
    // records; 9 created on both sides.
    const Json base{{"asset", Json::array({account(1, 1, 10000, 10000, 3)})}};
    const Json local{
        {"asset", Json::array({account(1, 1, 9000, 10000, 5), account(8, 1, 15000, 10000), account(9, 1, 777, 1000)})},
        {"record", Json::array({expenseOn("l1", 1, 1000)})}};
    const Json remote{{"asset", Json::array({account(1, 1, 9500, 10000, 7), account(9, 1, 888, 1000)})},
                      {"record", Json::array({expenseOn("r1", 1, 500), expenseOn("r9", 9, 100)})}};
    const Json mergedTables{
        {"asset", Json::array({account(1, 1, 9500, 10000, 7), account(8, 1, 15000, 10000), account(9, 1, 888, 1000)})},
        {"record",
         Json::array(
             {expenseOn("l1", 1, 1000), expenseOn("r1", 1, 500), expenseOn("r9", 9, 100), expenseOn("n8", 8, 2000)})}};
    Merge m(base, local, remote, mergedTables);
    // Account 1 was used 3 times on the base, then 2 more locally and 4 more remotely, making 9.
    // Its 10000 falls by 1000 and 500 to 8500. Account 8 keeps its unexplained 5000: 10000 + 5000
    // - 2000 = 13000. Account 9 takes neither stored balance, but its opening 1000 less the 100
    // spent.
    EXPECT_EQ(runAccounts(m), std::nullopt);
    EXPECT_EQ(m.row("asset", qint64(1))["used_times"], 9);
    EXPECT_EQ(m.row("asset", qint64(1))["balance_minor"], 8500);
    EXPECT_EQ(m.row("asset", qint64(8))["balance_minor"], 13000);
    EXPECT_EQ(m.row("asset", qint64(9))["balance_minor"], 900);
}

TEST(MergeDerivedStateTest, CreditCardCreatedOnBothSidesNeedsOneOpeningDifference)
{
    const Json base{{"asset", Json::array()}};
    // The card is on both sides but not on the base, so no common balance exists. What each side's
    // records leave unexplained must then be equal.
    const Json local{{"asset", Json::array({account(6, 6, -300)})}};
    const Json remote{{"asset", Json::array({account(6, 6, -200)})},
                      {"record", Json::array({expenseOn("r1", 6, 100)})}};
    Merge differ(base, local, remote,
                 {{"asset", Json::array({account(6, 6, -200)})}, {"record", Json::array({expenseOn("r1", 6, 100)})}});
    // -300 - 0 locally, -200 - (-100) remotely.
    EXPECT_EQ(runAccounts(differ), QStringLiteral("新建信用卡期初差额在双端不一致"));

    // The remote difference is now -400 + 100 = -300, the same as the local one. Applying the
    // merged expense of 100 to it gives back -400.
    const Json sameRemote{{"asset", Json::array({account(6, 6, -400)})},
                          {"record", Json::array({expenseOn("r1", 6, 100)})}};
    Merge same(base, local, sameRemote,
               {{"asset", Json::array({account(6, 6, -400)})}, {"record", Json::array({expenseOn("r1", 6, 100)})}});
    EXPECT_EQ(runAccounts(same), std::nullopt);
    EXPECT_EQ(same.row("asset", qint64(6))["balance_minor"], -400);
}

TEST(MergeDerivedStateTest, CardWithoutRemainingInstallmentsEndsWithAnEmptyList)
{
    Json card = account(6, 6, 0);
    // The card still lists installment 7, but the tables hold no installment rows. The list must
    // end up present and empty, and the bill day beside it must survive the rewrite.
    card["credit_info"] = R"({"bill_day":5,"inst":[{"iid":"7","b":"100","i":"0","cb":true,"ci":false}]})";
    const Json tables{{"asset", Json::array({card})}};
    Merge m(tables, tables, tables, tables);
    EXPECT_EQ(runAccounts(m), std::nullopt);
    const auto info = ledger::CreditInfo::parse(asNullableString(m.row("asset", qint64(6))["credit_info"]));
    ASSERT_TRUE(info.installments().has_value());
    EXPECT_TRUE(info.installments()->empty());
    EXPECT_EQ(info.billDay(), 5);
}

TEST(MergeDerivedStateTest, RemoteDefaultAccountWins)
{
    const Json base{{"asset", Json::array({account(1, 1, 0), account(2, 1, 0)})}};
    // Each side chose a different default, so the merged rows start with two. The remote choice
    // stays and the flag on account 1 is cleared, leaving one default.
    const Json local{{"asset", Json::array({account(1, 1, 0, 0, 0, true), account(2, 1, 0)})}};
    const Json remote{{"asset", Json::array({account(1, 1, 0), account(2, 1, 0, 0, 0, true)})}};
    Merge m(base, local, remote,
            {{"asset", Json::array({account(1, 1, 0, 0, 0, true), account(2, 1, 0, 0, 0, true)})}});
    EXPECT_EQ(runAccounts(m), std::nullopt);
    EXPECT_EQ(m.row("asset", qint64(1))["is_default"], false);
    EXPECT_EQ(m.row("asset", qint64(2))["is_default"], true);
}

Json loanAccount() { return {{"id", 5}, {"name", "向老李借款"}, {"type", 4}, {"sub_type", 100}, {"balance_minor", 0}}; }

Json debtRecord(const char* id, int type, qint64 money, qint64 time)
{
    // Borrowing, type 5, takes money from loan account 5 into account 3; the repayments of type 7
    // go the other way.
    return {{"record_id", id},
            {"type", type},
            {"money_minor", money},
            {"record_time", time},
            {"from_asset_id", type == 5 ? 5 : 3},
            {"to_asset_id", type == 5 ? 3 : 5}};
}

TEST(MergeDerivedStateTest, LoanRepaidBeyondItsPrincipalOnlyByTheMergeRefuses)
{
    // A principal of 1000 is repaid with 600 on each side. Either side alone is within the loan,
    // but together they make 1200, so the excess arises from the merge and a person has to decide.
    const Json base{{"asset", Json::array({loanAccount()})}, {"record", Json::array({debtRecord("a", 5, 1000, 1)})}};
    Json local = base;
    local["record"].push_back(debtRecord("l", 7, 600, 2));
    Json remote = base;
    remote["record"].push_back(debtRecord("r", 7, 600, 3));
    Json mergedTables = base;
    mergedTables["record"].push_back(debtRecord("l", 7, 600, 2));
    mergedTables["record"].push_back(debtRecord("r", 7, 600, 3));
    Merge m(base, local, remote, mergedTables);
    EXPECT_EQ(runAccounts(m), QStringLiteral("借贷账户（向老李借款）在双端并发超额收还款，需人工确认"));

    Json fine = base;
    fine["record"].push_back(debtRecord("l", 7, 600, 2));
    // With one repayment the same loan passes, and its balance is what is still owed: 1000 - 600 =
    // 400.
    Merge ok(base, fine, base, fine);
    EXPECT_EQ(runAccounts(ok), std::nullopt);
    EXPECT_EQ(ok.row("asset", qint64(5))["balance_minor"], 400);
}

TEST(MergeDerivedStateTest, EffectsMapSumsEveryRecordsBalanceEffects)
{
    const Json transfer{
        {"record_id", "t"}, {"type", 2}, {"money_minor", 300}, {"from_asset_id", 1}, {"to_asset_id", 2}};
    const Json income{{"record_id", "i"}, {"type", 1}, {"money_minor", 1000}, {"asset_id", 1}};
    // Account 1 loses 300 by the transfer and gains 1000 from the income, giving 700; the transfer
    // is counted on account 2 as well.
    const auto effects = computeEffectsMap({&transfer, &income});
    EXPECT_EQ(effects.at(1), 700);
    EXPECT_EQ(effects.at(2), 300);
    // A record with an unreadable extra stops the sum with a failure, because leaving it out would
    // give a wrong balance unnoticed.
    const Json broken{{"record_id", "b"}, {"type", 1}, {"money_minor", 1}, {"asset_id", 1}, {"extra_info", "{x"}};
    EXPECT_THROW(computeEffectsMap({&broken}), Failure);
}

TEST(MergeDerivedStateTest, CarriedMaturedDepositReplacesItsOccurrence)
{
    deposit::FixedDepositItem first;
    first.moneyMinor = 100000;
    first.depositDate = midnight(2024, 1, 1);
    first.dueDate = midnight(2025, 1, 1);
    // Both deposits share amount and date, so their signatures are equal. Occurrences are counted
    // from 0, which makes this one number 1.
    deposit::FixedDepositItem second = first; // same signature: occurrence #1
    second.remark = QStringLiteral("第二笔");
    Json bank = account(2, 1, 0);
    bank["fixed_deposit_info"] = deposit::encodeFixedDepositList({first, second})->toStdString();
    const Json tables{{"asset", Json::array({bank})}};
    Merge m(tables, tables, tables, tables);

    deposit::FixedDepositItem matured = second;
    matured.status = 1;
    matured.incomeRecordId = QStringLiteral("i9");
    const QString signature = testRules().fixedDepositSignature(second);
    CarriedFixedDeposits carried;
    // Carried deposits are grouped by account id, here 2, and then found by signature and
    // occurrence. Without the suffix the entry could not say which of the twins has matured.
    carried[2].insert(signature + QStringLiteral("#1"), matured);
    // Called directly, since the helper above passes no carried deposits.
    EXPECT_EQ(recomputeMergedAccounts(m.merged, m.sides(), {}, {}, carried, testRules(), rates(), 0), std::nullopt);
    const auto deposits =
        deposit::decodeFixedDepositList(asNullableString(m.row("asset", qint64(2))["fixed_deposit_info"]));
    ASSERT_EQ(deposits.size(), 2);
    // The first deposit is untouched, and the matured one takes the second's place with its status
    // and income record, so the list neither grows nor changes order.
    EXPECT_EQ(deposits[0], first);
    EXPECT_EQ(deposits[1], matured);
}

TEST(MergeDerivedStateTest, CardListsItsUnfinishedInstallments)
{
    // The card has id 3 because that is the account the installment plan names; this link puts the
    // plan on the card's list.
    Json card = account(3, 6, 0);
    card["credit_info"] = R"({"bill_day":5})";
    // Periods 1 and 2 are posted; the plan owes the other four.
    const Json posted =
        Json::array({{{"record_id", "p1"}, {"type", 14}, {"money_minor", 10000}, {"installment", "7-1"}},
                     {{"record_id", "p2"}, {"type", 14}, {"money_minor", 10000}, {"installment", "7-2"}}});
    const Json tables{
        {"asset", Json::array({card})}, {"installment", Json::array({plan("[1,2]")})}, {"record", posted}};
    Merge m(tables, tables, tables, tables);
    // The states must be computed first and passed on: the account step learns from them what
    // remains open.
    const auto states = recomputeMergedInstallments(m.merged, m.sides());
    EXPECT_EQ(runAccounts(m, states), std::nullopt);
    const auto info = ledger::CreditInfo::parse(asNullableString(m.row("asset", qint64(3))["credit_info"]));
    ASSERT_TRUE(info.installments().has_value());
    ASSERT_EQ(info.installments()->size(), 1u);
    EXPECT_EQ(info.installments()->at(0).iid, QStringLiteral("7"));
    // Four periods without a posting, at 10000 each, make 40000.
    EXPECT_EQ(info.installments()->at(0).b, 40000);
}

} // namespace
} // namespace zm::sync::merge_derived_state_test
