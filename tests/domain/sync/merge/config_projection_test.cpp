/*
 * Checks which parts of a row count as the user's settings and which are counters or values
 * derived by the program. Most tests take a row, apply one edit, project both versions with
 * configProjection and ask whether the projections still match; a match means the edit would not
 * count as a configuration change. The signature tests look at the text forms of loan, deposit and
 * credit settings directly. The remaining tests cover what depends on this split: merging rows
 * whose settings are compatible, and telling savings changes made by the service from those made
 * by hand.
 */
#include "domain/sync/merge/config_projection.h"

#include "domain/sync/sync_row_keys.h"

#include <gtest/gtest.h>

#include <functional>

namespace zm::sync {
namespace {

using Edit = std::function<void(Json&)>;

// The edit works on a copy, so the given row stays as the reference. The answer combines the
// projection and the canonical comparison; a case does not show which of the two evened out a
// difference.
bool projectionUnchanged(const char* table, const Json& row, const Edit& edit)
{
    Json changed = row;
    edit(changed);
    return canonicalRowEqual(configProjection(QString::fromLatin1(table), row),
                             configProjection(QString::fromLatin1(table), changed));
}

// A list with one deposit, written as text because the row stores it that way. Several cases edit
// it by replacing exact fragments, and QString::replace changes nothing when the fragment is not
// found. Keep those fragments in step with this text, or a case expecting "unchanged" passes
// without having edited anything.
const char* kDeposit = R"([{"money_minor":"100000","from_asset_id":-1,"update_asset_balance":true,)"
                       R"("annual_rate":"2.50","period_unit":2,"period_count":1,"deposit_date":1,"due_date":2,)"
                       R"("expected_income_minor":"2500","c":"CNY","ac":"CNY","am_minor":"0","bc":"CNY",)"
                       R"("bm_minor":"0","remark":"","transfer_record_id":null,"income_record_id":null,"status":0}])";

// Mixes settings (name, status, bill day) with running values (balance, use counter) so that one
// row serves every asset case. The lower-case currency is deliberate input for the case that
// compares it with " CNY ".
Json projectionAssetRow()
{
    return {{"id", 1},
            {"name", "招行卡"},
            {"type", 6},
            {"sub_type", -1},
            {"status", 0},
            {"balance_minor", 100},
            {"init_money_minor", 0},
            {"used_times", 3},
            {"is_default", 0},
            {"currency", "cny"},
            {"credit_info", R"({"billDay":5,"repayDay":20,"inst":[{"iid":1}]})"},
            {"fixed_deposit_info", kDeposit}};
}

TEST(ConfigProjectionTest, AssetProjectionHoldsOnlyTheUsersSettings)
{
    struct Case {
        const char* name;
        Edit edit;
        bool unchanged;
    };
    // True means that the edit must not show in the projection. Documents inside the row are
    // compared by content: reordering the keys of credit_info or emptying inst has no effect,
    // while moving billDay from 5 to 6 does.
    const std::vector<Case> cases{
        {"balance", [](Json& r) { r["balance_minor"] = 999; }, true},
        {"use counter", [](Json& r) { r["used_times"] = 9; }, true},
        {"default flag", [](Json& r) { r["is_default"] = 1; }, true},
        {"credit_info key order and inst list",
         [](Json& r) { r["credit_info"] = R"({"repayDay":20,"billDay":5,"inst":[]})"; }, true},
        {"credit_info without inst", [](Json& r) { r["credit_info"] = R"({"repayDay":20,"billDay":5})"; }, true},
        {"bill day", [](Json& r) { r["credit_info"] = R"({"billDay":6,"repayDay":20})"; }, false},
        {"opening amount as text", [](Json& r) { r["init_money_minor"] = "0"; }, true},
        {"opening amount", [](Json& r) { r["init_money_minor"] = 5; }, false},
        {"currency case", [](Json& r) { r["currency"] = " CNY "; }, true},
        {"matured deposit",
         [](Json& r) {
             // The income record and the status of a deposit are outside its configuration, so a
             // deposit that has matured still matches the running one.
             QString text = QString::fromUtf8(kDeposit);
             text.replace(QStringLiteral("\"income_record_id\":null,\"status\":0"),
                          QStringLiteral("\"income_record_id\":\"r9\",\"status\":1"));
             r["fixed_deposit_info"] = text.toStdString();
         },
         true},
        {"annual rate 2.5",
         [](Json& r) {
             // Rates are compared by value: 2.50 and 2.5 are the same rate.
             QString text = QString::fromUtf8(kDeposit);
             text.replace(QStringLiteral("\"2.50\""), QStringLiteral("\"2.5\""));
             r["fixed_deposit_info"] = text.toStdString();
         },
         true},
        {"deposit amount",
         [](Json& r) {
             // The deposited amount is a setting, so this edit must be seen.
             QString text = QString::fromUtf8(kDeposit);
             text.replace(QStringLiteral("\"100000\""), QStringLiteral("\"200000\""));
             r["fixed_deposit_info"] = text.toStdString();
         },
         false},
        {"name", [](Json& r) { r["name"] = "工行卡"; }, false},
        {"hidden", [](Json& r) { r["status"] = 1; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(projectionUnchanged("asset", projectionAssetRow(), c.edit), c.unchanged);
    }
}

// A loan's principal moves with its records, so it is left out, while dates, hiding and settling
// by hand are kept. Keys that the loan document does not read are gathered under "extra" in sorted
// order: zz is given before note but comes out after it, and sv is not carried there.
TEST(ConfigProjectionTest, LoanConfigurationIgnoresDerivedPrincipal)
{
    // Open loan without an end date (-1) and with no positions yet; the cases change one aspect at
    // a time.
    const Json loan{{"id", 2},
                    {"type", 4},
                    {"sub_type", 100},
                    {"status", 0},
                    {"loan_info", R"({"sv":2,"startDate":10,"endDate":-1,"totalDebtMoney":"500","cp":[]})"}};
    struct Case {
        const char* name;
        Edit edit;
        bool unchanged;
    };
    const std::vector<Case> cases{
        {"principal and positions",
         [](Json& r) {
             // Lowers the debt from 500 to 300 and adds a position and the balance that go with
             // it, as a repayment would. None of it is configuration.
             r["loan_info"] = R"({"sv":2,"startDate":10,"endDate":-1,"totalDebtMoney":"300","pua":99,)"
                              R"("cp":[{"cc":"CNY","pb":"300","tp":"500"}]})";
             r["balance_minor"] = 300;
         },
         true},
        {"settled by the records", [](Json& r) { r["status"] = 2; }, true},
        {"hidden", [](Json& r) { r["status"] = 1; }, false},
        {"settled by hand",
         [](Json& r) {
             // Status 2 alone is ignored, as the case above shows. The "s" flag in loan_info is
             // what makes the settlement count as the user's own.
             r["status"] = 2;
             r["loan_info"] = R"({"sv":2,"startDate":10,"endDate":-1,"totalDebtMoney":"500","s":true,"sb":"500"})";
         },
         false},
        {"end date", [](Json& r) { r["loan_info"] = R"({"sv":2,"startDate":10,"endDate":20})"; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(projectionUnchanged("asset", loan, c.edit), c.unchanged);
    }
    // Text that cannot be parsed is kept as it is, with the hidden flag in front. Status 1 gives
    // true and 0 gives false, so hiding the loan is still noticed.
    EXPECT_EQ(debtLoanConfigSignature(QStringLiteral("{bad"), 1), QStringLiteral("true|{bad"));
    EXPECT_EQ(debtLoanConfigSignature(QStringLiteral("{bad"), 0), QStringLiteral("false|{bad"));
    // A missing document gets the defaults 0 and -1, which keeps its signature comparable with
    // that of a real one.
    EXPECT_EQ(debtLoanConfigSignature(std::nullopt, 0),
              QStringLiteral(R"({"startDate":0,"endDate":-1,"isHidden":false,"manualSettled":false})"));
    // Keys the loan document does not read are part of the configuration.
    EXPECT_EQ(
        debtLoanConfigSignature(QStringLiteral(R"({"sv":2,"zz":1,"note":"x"})"), 0),
        QStringLiteral(
            R"({"startDate":0,"endDate":-1,"isHidden":false,"manualSettled":false,"extra":{"note":"x","zz":1}})"));
}

// Each table has its own set of ignored fields, so the table name decides whether an edit counts.
TEST(ConfigProjectionTest, RuleInstalmentPlanAndCurrencyProjectionsLeaveOutTheirCounters)
{
    struct Case {
        const char* table;
        Json row;
        Edit edit;
        bool unchanged;
    };
    // For the rule, state 1 is treated like 0, while state 2 is a change of configuration.
    const Json rule{{"id", 5}, {"period_type", 0}, {"state", 0}, {"period_add_times", 3}, {"last_add_date", 1}};
    // The row has no plan_money_minor; the case that adds it shows that a field present on one
    // side alone still counts.
    const Json plan{{"id", 1}, {"plan_type", 2}, {"saved_money_minor", 100}, {"status", 0}, {"auto_plan", 1}};
    const Json inst{{"id", 3}, {"periods", 6}, {"credited", "[1]"}, {"next_period", 2}};
    const Json usd{{"code", "USD"}, {"rate_to_anchor", "7.1"}, {"rate_refresh_time", 1}, {"enable", 1}};
    // Every ignored group is paired with a setting of the same table that must be noticed, such as
    // credited against periods, or the rate against enable. Without the second half, a projection
    // that dropped everything would pass.
    const std::vector<Case> cases{
        {"record_period", rule,
         [](Json& r) {
             r["period_add_times"] = 9;
             r["last_add_date"] = 5;
         },
         true},
        {"record_period", rule, [](Json& r) { r["state"] = 1; }, true},
        {"record_period", rule, [](Json& r) { r["state"] = 2; }, false},
        {"installment", inst,
         [](Json& r) {
             r["credited"] = "[1,2]";
             r["next_period"] = 3;
         },
         true},
        {"installment", inst, [](Json& r) { r["periods"] = 12; }, false},
        {"money_save_plan", plan,
         [](Json& r) {
             r["saved_money_minor"] = 900;
             r["status"] = 1;
             r["auto_plan"] = 0;
         },
         true},
        {"money_save_plan", plan, [](Json& r) { r["plan_money_minor"] = 900; }, false},
        {"currency", usd,
         [](Json& r) {
             r["rate_to_anchor"] = "7.3";
             r["rate_refresh_time"] = 2;
         },
         true},
        {"currency", usd, [](Json& r) { r["enable"] = 0; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " " + c.row.dump());
        EXPECT_EQ(projectionUnchanged(c.table, c.row, c.edit), c.unchanged);
    }
    // Record rows have no derived part to remove, so the projection returns them whole.
    const Json record{{"record_id", "r1"}};
    EXPECT_EQ(configProjection(QStringLiteral("record"), record), record);
}

TEST(ConfigProjectionTest, DepositSignaturesAndOccurrences)
{
    // No text, blank text and an empty list all mean "no deposits" and give no signature.
    // Unreadable text is its own signature, so a change in it can still be detected.
    EXPECT_EQ(fixedDepositConfigSignature(std::nullopt), std::nullopt);
    EXPECT_EQ(fixedDepositConfigSignature(QStringLiteral("  ")), std::nullopt);
    EXPECT_EQ(fixedDepositConfigSignature(QStringLiteral("[]")), std::nullopt);
    EXPECT_EQ(fixedDepositConfigSignature(QStringLiteral("{bad")), QStringLiteral("{bad"));
    // Joins two copies of the deposit into one list: mid(1) removes the opening bracket,
    // chopped(1) removes the closing one from the first copy, and the second copy keeps its own to
    // end the list.
    const QList<deposit::FixedDepositItem> items =
        deposit::decodeFixedDepositList(QStringLiteral("[") + QString::fromUtf8(kDeposit).mid(1).chopped(1)
                                        + QStringLiteral(",") + QString::fromUtf8(kDeposit).mid(1));
    ASSERT_EQ(items.size(), 2);
    // Two deposits with equal settings share a signature, so the index adds their occurrence
    // number. Without "#0" and "#1" the second would take the place of the first.
    const auto index = indexFixedDepositByConfigOcc(items);
    const QString signature = fdConfigItemSignature(items[0]);
    EXPECT_TRUE(index.contains(signature + QStringLiteral("#0")));
    EXPECT_TRUE(index.contains(signature + QStringLiteral("#1")));
    // The signature holds the normalised rate, so "2.50" in the source appears as "2.5".
    EXPECT_TRUE(signature.contains(QStringLiteral("\"annual_rate\":\"2.5\"")));
    // adjust_record_id does not occur in the deposit text, yet the signature writes it as null.
    // income_record_id does occur there and is left out.
    EXPECT_TRUE(signature.contains(QStringLiteral("\"adjust_record_id\":null")));
    EXPECT_FALSE(signature.contains(QStringLiteral("income_record_id")));
    // Nothing remains once inst is removed, which gives no value instead of "{}". A document that
    // is not an object comes back untouched.
    EXPECT_EQ(stripCreditInfoInstallments(QStringLiteral(R"({"inst":[]})")), std::nullopt);
    EXPECT_EQ(stripCreditInfoInstallments(QStringLiteral("[1]")), QStringLiteral("[1]"));
    // Keys are sorted at the top level alone: a moves before b, but d stays before c inside it.
    EXPECT_EQ(stripCreditInfoInstallments(QStringLiteral(R"({"b":1,"a":{"d":1,"c":2}})")),
              QStringLiteral(R"({"a":{"d":1,"c":2},"b":1})"));
}

TEST(ConfigProjectionTest, CompatibleRowsKeepThePreferredSettings)
{
    const Json local{{"code", "USD"}, {"name", "L"}, {"rate_to_anchor", "7.1"}, {"rate_refresh_time", 5000}};
    const Json remote{{"code", "USD"}, {"name", "R"}, {"rate_to_anchor", "7.2"}, {"rate_refresh_time", 4000}};
    // No base and no preferred row are passed, and the name comes from the remote side. The rate
    // and its refresh time travel as a pair from the side refreshed later: 5000 against 4000 picks
    // the local 7.1.
    const Json merged = mergeCompatibleMasterRow(nullptr, local, remote, QStringLiteral("currency"));
    EXPECT_EQ(merged["name"], "R");
    EXPECT_EQ(merged["rate_to_anchor"], "7.1");
    EXPECT_EQ(merged["rate_refresh_time"], 5000);

    const Json base{{"id", 1}, {"name", "a"}, {"is_default", 0}};
    Json mine = base;
    mine["name"] = "b";
    Json theirs = base;
    theirs["is_default"] = 1;
    // The last argument names the row whose settings win, so the name stays "b". is_default is not
    // a setting; it moved from 0 to 1 on the other side, and that change is kept.
    const Json asset = mergeCompatibleMasterRow(&base, mine, theirs, QStringLiteral("asset"), &mine);
    EXPECT_EQ(asset["name"], "b");
    EXPECT_EQ(asset["is_default"], 1);
}

TEST(ConfigProjectionTest, SavingsStatusAndAutoPlanChangesThatTheServiceMakes)
{
    // An automatic plan halfway to its target: 500 of 1000 saved, with a next saving date still
    // set. Each case starts again from this row.
    const Json base{{"plan_type", 2},           {"status", 0},
                    {"auto_plan", 1},           {"next_save_date", 5},
                    {"saved_money_minor", 500}, {"plan_money_minor", 1000}};
    struct Case {
        const char* name;
        Edit edit;
        bool status;
        bool autoPlan;
    };
    // The status change counts as automatic when the plan has reached its target: 1000 of 1000
    // does, 500 of 1000 does not, and plan_type 3 does not even at 1000. Switching auto_plan off
    // counts as automatic when next_save_date is -1; with the date still at 5 it is the user's
    // choice. An unchanged row answers true to both questions.
    const std::vector<Case> cases{
        {"unchanged", [](Json&) {}, true, true},
        {"completed at target",
         [](Json& r) {
             r["status"] = 1;
             r["saved_money_minor"] = 1000;
         },
         true, true},
        {"completed below target", [](Json& r) { r["status"] = 1; }, false, true},
        {"free plan completed",
         [](Json& r) {
             r["plan_type"] = 3;
             r["status"] = 1;
             r["saved_money_minor"] = 1000;
         },
         false, true},
        {"auto-save off, no date left",
         [](Json& r) {
             r["auto_plan"] = 0;
             r["next_save_date"] = -1;
         },
         true, true},
        {"auto-save off by hand", [](Json& r) { r["auto_plan"] = 0; }, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json side = base;
        c.edit(side);
        // The two checks are independent, so a case may fail one and pass the other.
        EXPECT_EQ(isAutoDerivedSavingsStatusChange(base, side), c.status);
        EXPECT_EQ(isAutoDerivedSavingsAutoPlanChange(base, side), c.autoPlan);
    }
    // From completed back to running is the user's.
    Json done = base;
    // Both rows are built from a completed plan, because the direction of the change matters here:
    // 1 to 0, not 0 to 1.
    done["status"] = 1;
    Json reopened = done;
    reopened["status"] = 0;
    EXPECT_FALSE(isAutoDerivedSavingsStatusChange(done, reopened));
}

} // namespace
} // namespace zm::sync
