/*
 * Checks the data health evaluation end to end on in-memory input: a test fills a DataHealthInput
 * with rows, calls evaluateDataHealth with a small rate table, and asserts on the issues and
 * repair patches of the returned report. The row builders give rows that raise no findings of
 * their own, so an issue can be traced to the field a test changes. Many assertions index into the
 * issue list, so the order in which the evaluation emits findings is part of what is held fixed,
 * as are the exact Chinese titles and details. The last tests cover the helpers around the report:
 * issue signatures, money text and the JSON form of a repair result.
 */
#include "domain/health/data_health.h"

#include "core/failure.h"

#include <gtest/gtest.h>

namespace zm::health {
namespace {

// The table lives in a function-local static, built on the first call and then shared by the
// tests, so the returned reference stays valid for the whole run. CNY at rate 1 is its one entry;
// a test that needs conversion between currencies must bring its own table.
const ledger::RateTable& rates()
{
    static const ledger::RateTable table = ledger::RateTable::usable({{QStringLiteral("CNY"), QStringLiteral("1")}});
    return table;
}

// Holds the single book with ID 1 and no side data. Records made by record() keep their default
// book reference, which resolves against this book; without it the exact issue counts below would
// also include book findings.
DataHealthInput withBook()
{
    DataHealthInput in;
    in.books.push_back({1, QStringLiteral("日常"), std::nullopt});
    return in;
}

// An assetId of -1 stands for no account: the tests that pass it expect neither a missing-account
// finding nor an account ID on the issue. Fields left at their defaults, such as category,
// discount and side data, raise nothing.
HealthRecordRow record(const QString& id, qint64 type, qint64 money, qint64 assetId)
{
    HealthRecordRow r;
    r.recordId = id;
    r.type = type;
    r.moneyMinor = money;
    r.assetId = assetId;
    return r;
}

// With no records pointing at it, such an account is consistent when init equals balance.
// ordinary(1, 0, 0) is therefore quiet, while ordinary(4, 0, 100) already drifts by 100 minor
// units.
HealthAssetRow ordinary(qint64 id, qint64 init, qint64 balance)
{
    HealthAssetRow a;
    a.id = id;
    a.name = QStringLiteral("现金");
    a.type = 1;
    a.initMoneyMinor = init;
    a.balanceMinor = balance;
    return a;
}

// Keeps the report's order and its duplicates, so comparing the result with a list checks sequence
// and count as well as presence.
QStringList titles(const DataHealthReport& report)
{
    QStringList out;
    for (const auto& issue : report.issues)
        out.append(issue.title);
    return out;
}

// Even the book list is empty here, so having no book at all is not a finding in itself.
TEST(DataHealthTest, EmptyInputsGiveAHealthyReport)
{
    const auto report = evaluateDataHealth(DataHealthInput{}, rates());
    EXPECT_TRUE(report.isHealthy());
    EXPECT_EQ(report.checkedAssetCount, 0);
    EXPECT_EQ(report.checkedRecordCount, 0);
    EXPECT_EQ(report.checkedTagRecordCount, 0);
    EXPECT_TRUE(report.issues.empty());
    EXPECT_EQ(report.autoRepairableCount(), 0);
    EXPECT_TRUE(report.orphanAttachmentNames.isEmpty());
}

// Health depends on severity rather than on whether the issue list is empty: the same input is
// evaluated twice, first with an info finding alone, then with a warning added.
TEST(DataHealthTest, InfoFindingsStayHealthyAndOneWarningDoesNot)
{
    auto in = withBook();
    HealthAssetRow card;
    card.id = 3;
    card.name = QStringLiteral("信用卡");
    card.type = 6;
    // A credit account with a non-zero opening amount is worth a note but not a warning, and its
    // cached balance of -5000 adds no second finding.
    card.initMoneyMinor = 100000;
    card.balanceMinor = -5000;
    in.assets.push_back(card);
    auto report = evaluateDataHealth(in, rates());
    ASSERT_EQ(report.issues.size(), 1u);
    EXPECT_EQ(report.issues[0].kind, DataHealthIssueKind::creditInitialOffsetInfo);
    EXPECT_EQ(report.infoCount(), 1);
    EXPECT_TRUE(report.isHealthy());

    // Opening 0 plus no records gives 0 against a cached 100, which is the one warning. The card's
    // info finding is still in the report, so the warning is counted separately from it.
    in.assets.push_back(ordinary(4, 0, 100));
    report = evaluateDataHealth(in, rates());
    EXPECT_EQ(report.warningCount(), 1);
    EXPECT_FALSE(report.isHealthy());
}

// Valid JSON is not enough: an array parses but is still malformed here, because the side data
// must be an object. Null and whitespace-only text both count as absent.
TEST(DataHealthTest, SideJsonOfBooksIsAnObjectOrBlank)
{
    struct Case {
        std::optional<QString> text;
        // True when exactly one error is expected, false when the report must be empty.
        bool malformed;
    };
    const std::vector<Case> cases{{QStringLiteral("[]"), true},
                                  {QStringLiteral("{"), true},
                                  {QStringLiteral("  "), false},
                                  {std::nullopt, false},
                                  {QStringLiteral("{}"), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.value_or(QStringLiteral("<null>")).toStdString());
        DataHealthInput in;
        in.books.push_back({1, QStringLiteral("日常"), c.text});
        const auto report = evaluateDataHealth(in, rates());
        ASSERT_EQ(report.issues.size(), c.malformed ? 1u : 0u);
        if (c.malformed) {
            EXPECT_EQ(report.issues[0].severity, DataHealthSeverity::error);
            EXPECT_EQ(report.issues[0].title, QStringLiteral("账本「日常」扩展 JSON 损坏"));
            EXPECT_EQ(report.issues[0].detail, QStringLiteral("account_book(id=1).extra_info 不是合法的 JSON 对象。"));
        }
    }
}

// One record with three bad references yields three separate issues, in the order book, category,
// account. The second record shows which values are accepted.
TEST(DataHealthTest, RecordReferencesAreChecked)
{
    auto in = withBook();
    in.assets.push_back(ordinary(1, 0, 0));
    auto r = record(QStringLiteral("r1"), 0, 0, 9);
    // -1 is no placeholder for a book: it is looked up like other IDs and reported as missing,
    // unlike the -1 category of the second record.
    r.accountBookId = -1;
    r.recordCatId = 7;
    in.records.push_back(r);
    auto fine = record(QStringLiteral("r2"), 0, 0, 1);
    // A category of -1 means none, so the record passes although the input has no categories at
    // all.
    fine.recordCatId = -1;
    in.records.push_back(fine);
    const auto report = evaluateDataHealth(in, rates());
    ASSERT_EQ(report.issues.size(), 3u);
    EXPECT_EQ(report.issues[0].kind, DataHealthIssueKind::missingBookRef);
    EXPECT_EQ(report.issues[0].detail, QStringLiteral("账单 r1 引用的账本 ID (-1) 在 account_book 表中不存在。"));
    EXPECT_EQ(report.issues[1].kind, DataHealthIssueKind::missingCategoryRef);
    EXPECT_EQ(report.issues[2].kind, DataHealthIssueKind::missingAssetRef);
    EXPECT_EQ(report.issues[2].assetId, 9);
    EXPECT_EQ(report.issues[2].detail, QStringLiteral("账单 r1 的 asset_id (9) 在 asset 表中不存在。"));
}

// The failure to compute a balance effect becomes an issue in the report instead of stopping the
// evaluation. The 500 is left out of the account's sum: opening 0 plus nothing equals the cached
// 0, so no drift issue joins the first one.
TEST(DataHealthTest, UnknownRecordTypeRaisesItsBalanceFailureAndAddsNothing)
{
    auto in = withBook();
    in.assets.push_back(ordinary(1, 0, 0));
    in.records.push_back(record(QStringLiteral("r1"), 18, 500, 1));
    const auto report = evaluateDataHealth(in, rates());
    ASSERT_EQ(report.issues.size(), 1u);
    const auto& issue = report.issues[0];
    EXPECT_EQ(issue.kind, DataHealthIssueKind::invalidRecord);
    EXPECT_EQ(issue.severity, DataHealthSeverity::error);
    EXPECT_EQ(issue.title, QStringLiteral("账单余额影响异常"));
    // Just the start is compared, which leaves the rest of the failure's wording free to change.
    EXPECT_TRUE(issue.detail.startsWith(QStringLiteral("账单 r1 无法计算余额变动：未知的账单类型")));
    EXPECT_EQ(issue.assetId, 1);
    EXPECT_EQ(issue.assetIds, std::vector<qint64>{1});
}

// Type 1 adds and type 0 subtracts: 10000 + 3000 - 1000 = 12000 minor units, against a cached
// 13000. The difference is theoretical minus cached, hence -10.00, and the patch carries the
// target balance of 12000, not the difference.
TEST(DataHealthTest, OrdinaryBalanceDriftIsPatchedToOpeningPlusRecords)
{
    auto in = withBook();
    in.assets.push_back(ordinary(1, 10000, 13000));
    in.records.push_back(record(QStringLiteral("r1"), 1, 3000, 1));
    in.records.push_back(record(QStringLiteral("r2"), 0, 1000, 1));
    auto report = evaluateDataHealth(in, rates());
    ASSERT_EQ(report.issues.size(), 1u);
    EXPECT_EQ(report.issues[0].kind, DataHealthIssueKind::ordinaryBalanceDrift);
    EXPECT_EQ(report.issues[0].title, QStringLiteral("账户「现金」缓存余额漂移"));
    EXPECT_EQ(report.issues[0].detail,
              QStringLiteral("期初金额 CNY 100.00 + 流水净变动 CNY 20.00 = 理论余额 CNY 120.00；当前缓存余额为 CNY "
                             "130.00（差额 CNY -10.00）。"));
    EXPECT_TRUE(report.issues[0].autoRepairable);
    ASSERT_EQ(report.ordinaryBalancePatches.size(), 1u);
    EXPECT_EQ(report.ordinaryBalancePatches[0], (OrdinaryBalanceRepairPatch{1, 12000, QStringLiteral("CNY")}));

    // Unreadable side data: the error, and a drift no patch may repair.
    in.assets[0].extraInfo = QStringLiteral("not json");
    report = evaluateDataHealth(in, rates());
    ASSERT_EQ(report.issues.size(), 2u);
    EXPECT_EQ(report.issues[0].kind, DataHealthIssueKind::malformedJson);
    EXPECT_EQ(report.issues[1].kind, DataHealthIssueKind::ordinaryBalanceDrift);
    EXPECT_FALSE(report.issues[1].autoRepairable);
    EXPECT_TRUE(report.ordinaryBalancePatches.empty());
}

// Damage in a record spreads to the account it touches. The 500 of income still moves the expected
// balance from 0 to 500, so the drift is shown, but a sum that includes a record with unreadable
// side data is not trusted enough to overwrite the cached balance.
TEST(DataHealthTest, UnreadableRecordSideDataTaintsItsAccounts)
{
    auto in = withBook();
    in.assets.push_back(ordinary(1, 0, 0));
    auto r = record(QStringLiteral("r1"), 1, 500, 1);
    r.extraInfo = QStringLiteral("{bad");
    in.records.push_back(r);
    const auto report = evaluateDataHealth(in, rates());
    ASSERT_EQ(report.issues.size(), 2u);
    EXPECT_EQ(report.issues[0].title, QStringLiteral("账单扩展信息 JSON 损坏"));
    // The effect is still counted, but the drift is not repairable.
    EXPECT_EQ(report.issues[1].kind, DataHealthIssueKind::ordinaryBalanceDrift);
    EXPECT_FALSE(report.issues[1].autoRepairable);
}

// A negative discount is reported before the type is considered: type 3 with -100 gives the
// negative title alone, not also the one for types that may not carry a discount. Types 2 and 7
// may carry one but need snapshot data, and they differ in how much: a source-side snapshot
// satisfies type 7 and not type 2.
TEST(DataHealthTest, DiscountRulesFollowTheRecordType)
{
    struct Case {
        qint64 type;
        qint64 discount;
        std::optional<QString> extra;
        // The complete list of titles expected, after the balance failure has been filtered out.
        QStringList titles;
    };
    const QString negative = QStringLiteral("账单优惠金额为负数");
    const QString notAllowed = QStringLiteral("非优惠账单类型携带优惠金额");
    const QString noSnapshot = QStringLiteral("立减转账/还款账单缺失到账快照");
    // Has the source currency and source amount but nothing for the receiving side.
    const QString sourceOnly = QStringLiteral(R"({"curr":{"sc":"USD","sm":"100"}})");
    const std::vector<Case> cases{
        {3, 100, std::nullopt, {notAllowed}},
        {3, -100, std::nullopt, {negative}},
        {0, -100, std::nullopt, {negative}},
        {0, 100, std::nullopt, {}},
        {2, 100, sourceOnly, {noSnapshot}},
        {2, 100, std::nullopt, {noSnapshot}},
        {7, 100, sourceOnly, {}},
        {7, 100, std::nullopt, {noSnapshot}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        auto in = withBook();
        auto r = record(QStringLiteral("r1"), c.type, 1000, -1);
        r.discountMinor = c.discount;
        r.extraInfo = c.extra;
        in.records.push_back(r);
        const auto report = evaluateDataHealth(in, rates());
        QStringList found = titles(report);
        // A balance failure is a separate finding that is not under test here, so it is dropped
        // before the comparison. The loop below still goes over the unfiltered issues.
        found.removeAll(QStringLiteral("账单余额影响异常"));
        EXPECT_EQ(found, c.titles);
        for (const auto& issue : report.issues) {
            // The records use -1 for their account, and that value must not leak into the issue as
            // if it were a real account ID.
            EXPECT_FALSE(issue.assetId.has_value());
            EXPECT_TRUE(issue.assetIds.empty());
        }
    }
}

// The currency comes from sc in the record's side data, and the lower-case usd is reported as USD.
// The amount is in hundredths, so -5 is written as -0.05.
TEST(DataHealthTest, NegativeDiscountIsWrittenInTheSnapshotCurrency)
{
    auto in = withBook();
    auto r = record(QStringLiteral("r1"), 0, 1000, -1);
    r.discountMinor = -5;
    r.extraInfo = QStringLiteral(R"({"curr":{"sc":"usd","sm":"1000"}})");
    in.records.push_back(r);
    const auto report = evaluateDataHealth(in, rates());
    // Other findings may follow the discount one, so the test asks for a non-empty list and then
    // looks at the first issue.
    ASSERT_FALSE(report.issues.empty());
    EXPECT_EQ(report.issues[0].detail, QStringLiteral("账单 r1 的 discount_minor (USD -0.05) 小于 0。"));
    EXPECT_EQ(report.issues[0].currency, QStringLiteral("USD"));
}

// The first record has two broken links, and the advance link is reported ahead of the refund link
// even though relInfo is set first here. The blank lbid inside rfbinfo names no record and so adds
// no issue. The ID " lost " is trimmed before the lookup, as its detail text shows.
TEST(DataHealthTest, BrokenLinksOfRelationsAndAdvances)
{
    auto in = withBook();
    auto r = record(QStringLiteral("r1"), 0, 0, -1);
    r.relInfo = QStringLiteral(R"({"lrefundi":{"rfobid":"gone","rfbinfo":[{"lbid":"","lbm":"1"}]}})");
    r.extraInfo = QStringLiteral(R"({"adbi_origin_id":" lost "})");
    in.records.push_back(r);
    auto broken = record(QStringLiteral("r2"), 0, 0, -1);
    // An array is valid JSON but not the object that relation data must be.
    broken.relInfo = QStringLiteral("[1]");
    in.records.push_back(broken);
    const auto report = evaluateDataHealth(in, rates());
    EXPECT_EQ(titles(report),
              (QStringList{QStringLiteral("账单关联关系断链（预收/预支原单）"),
                           QStringLiteral("账单关联关系断链（退款原单）"), QStringLiteral("账单关联信息 JSON 损坏")}));
    EXPECT_EQ(report.issues[0].detail, QStringLiteral("账单 r1 的 adbi_origin_id 指向不存在的原预收/预支账单 lost。"));
}

// Without a valid direction, 99 for lent or 100 for borrowed, the loan's other checks are skipped:
// neither the unreadable loanInfo nor the unexplained balance of 777 adds an issue.
TEST(DataHealthTest, LoanAccountWithAnInvalidSubTypeRaisesOnlyThat)
{
    auto in = withBook();
    HealthAssetRow loan;
    loan.id = 5;
    loan.name = QStringLiteral("借给小王");
    loan.type = 4;
    loan.subType = 98;
    loan.balanceMinor = 777;
    loan.loanInfo = QStringLiteral("broken");
    in.assets.push_back(loan);
    const auto report = evaluateDataHealth(in, rates());
    ASSERT_EQ(report.issues.size(), 1u);
    EXPECT_EQ(report.issues[0].kind, DataHealthIssueKind::malformedJson);
    EXPECT_EQ(report.issues[0].title, QStringLiteral("借贷账户「借给小王」子类型无效"));
    EXPECT_EQ(report.issues[0].detail, QStringLiteral("asset(id=5).sub_type=98，须为 99（借出）或 100（借入）。"));
}

// Lending 10000 from account 1 to account 5 should leave a principal of 10000, while the loan row
// caches 0. The cash side already agrees, 100000 - 10000 = 90000, so the drift under test is the
// loan's.
TEST(DataHealthTest, LoanPrincipalDriftIsPatchedUnlessTainted)
{
    auto in = withBook();
    HealthAssetRow loan;
    loan.id = 5;
    loan.name = QStringLiteral("借给小王");
    loan.type = 4;
    loan.subType = 99;
    loan.balanceMinor = 0;
    in.assets.push_back(loan);
    HealthAssetRow cash = ordinary(1, 100000, 90000);
    in.assets.push_back(cash);
    auto lend = record(QStringLiteral("r1"), 6, 10000, -1);
    lend.fromAssetId = 1;
    lend.toAssetId = 5;
    in.records.push_back(lend);
    auto report = evaluateDataHealth(in, rates());
    ASSERT_EQ(report.debtPrincipalPatches.size(), 1u);
    EXPECT_EQ(report.debtPrincipalPatches[0].principalMinor, 10000);
    EXPECT_EQ(report.debtPrincipalPatches[0].assetId, 5);

    // Breaking the side data of the same record taints the loan account too: the drift stays
    // visible but its patch disappears.
    in.records[0].extraInfo = QStringLiteral("oops");
    report = evaluateDataHealth(in, rates());
    EXPECT_TRUE(report.debtPrincipalPatches.empty());
    // Without this flag the loop would pass even if no principal drift were reported.
    bool found = false;
    for (const auto& issue : report.issues)
        if (issue.kind == DataHealthIssueKind::debtPrincipalDrift) {
            found = true;
            EXPECT_FALSE(issue.autoRepairable);
        }
    EXPECT_TRUE(found);
}

// The first two cases differ in one flag. With repayment_day_after_bd true, a window from 20 to 10
// is rejected; with it false, the same window is accepted. The others cover a day out of range, a
// day written as a string, and an end day with no start day.
TEST(DataHealthTest, CreditSettingsDaysAreValidated)
{
    struct Case {
        QString creditInfo;
        bool malformed;
    };
    const std::vector<Case> cases{
        {QStringLiteral(R"({"bill_day":5,"repayment_day":20,"repayment_day_end":10,"repayment_day_after_bd":true})"),
         true},
        {QStringLiteral(R"({"bill_day":5,"repayment_day":20,"repayment_day_end":10,"repayment_day_after_bd":false})"),
         false},
        {QStringLiteral(R"({"bill_day":40})"), true},
        {QStringLiteral(R"({"bill_day":"5"})"), true},
        {QStringLiteral(R"({"repayment_day_end":3})"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.creditInfo.toStdString());
        auto in = withBook();
        HealthAssetRow card;
        card.id = 3;
        card.name = QStringLiteral("卡");
        card.type = 6;
        card.creditInfo = c.creditInfo;
        in.assets.push_back(card);
        const auto report = evaluateDataHealth(in, rates());
        // Looks for the configuration title alone, so other findings about the card would not
        // disturb the cases.
        EXPECT_EQ(titles(report).contains(QStringLiteral("信用账户「卡」配置 JSON 损坏")), c.malformed);
    }
}

// Links are reported by record ID, a, y, z, and not in the order they were supplied. The three
// details separate a missing tag, a missing record and both missing. The valid pair t1 and a is
// counted among the four checked but gets no patch.
TEST(DataHealthTest, TagLinksAreReportedInRecordOrder)
{
    auto in = withBook();
    in.tags.push_back({QStringLiteral("t1"), QStringLiteral("午饭"), std::nullopt});
    in.records.push_back(record(QStringLiteral("a"), 0, 0, -1));
    in.tagRecords = {{QStringLiteral("t9"), QStringLiteral("z")},
                     {QStringLiteral("t9"), QStringLiteral("a")},
                     {QStringLiteral("t1"), QStringLiteral("y")},
                     {QStringLiteral("t1"), QStringLiteral("a")}};
    const auto report = evaluateDataHealth(in, rates());
    ASSERT_EQ(report.issues.size(), 3u);
    EXPECT_EQ(report.issues[0].detail, QStringLiteral("tag_record(tag_id=t9, record_id=a)：关联标签已不存在。"));
    EXPECT_EQ(report.issues[1].detail, QStringLiteral("tag_record(tag_id=t1, record_id=y)：关联账单已不存在。"));
    EXPECT_EQ(report.issues[2].detail, QStringLiteral("tag_record(tag_id=t9, record_id=z)：标签与账单均已不存在。"));
    EXPECT_EQ(report.orphanTagRecordPatches.size(), 3u);
    EXPECT_EQ(report.checkedTagRecordCount, 4);
    EXPECT_EQ(report.autoRepairableCount(), 3);
}

// Check-in findings come before progress findings. Plan 1 has nothing saved and nothing checked
// in, so it is quiet; plan 2 caches 5000 with no check-ins counted towards it, so its patch resets
// it to 0. The check-in's 100 goes into neither plan's sum.
TEST(DataHealthTest, SavingsProgressAndCheckIns)
{
    auto in = withBook();
    in.savingsPlans.push_back({1, QStringLiteral("旅行"), 0, std::nullopt});
    in.savingsPlans.push_back({2, QStringLiteral("买车"), 5000, std::nullopt});
    in.savingsPlanRecords.push_back({8, 3, 100, QStringLiteral(" gone ")});
    const auto report = evaluateDataHealth(in, rates());
    ASSERT_EQ(report.issues.size(), 2u);
    EXPECT_EQ(report.issues[0].detail, QStringLiteral("存钱打卡记录(id=8)引用的转账账单 gone 已不存在。"));
    // The ID is stored trimmed, not just printed that way.
    EXPECT_EQ(report.issues[0].recordId, QStringLiteral("gone"));
    EXPECT_EQ(report.issues[1].detail, QStringLiteral("计划缓存已存金额为 50.00，按打卡明细汇总应为 0.00。"));
    EXPECT_EQ(report.issues[1].savingsPlanId, 2);
    ASSERT_EQ(report.savingsProgressPatches.size(), 1u);
    EXPECT_EQ(report.savingsProgressPatches[0], (SavingsProgressRepairPatch{2, 0}));
}

// The settlement is matched by a key made of plan ID and settled period: plan 4 settled in period
// 3 needs a record whose installment text is 4-3.
TEST(DataHealthTest, EarlySettledInstallmentNeedsItsSettlementRecord)
{
    auto in = withBook();
    HealthInstallmentRow plan;
    plan.id = 4;
    plan.name = QStringLiteral("手机");
    plan.assetId = -1;
    plan.periods = 6;
    plan.exi = QStringLiteral(R"({"settled_early":true,"settled_period":3})");
    in.installments.push_back(plan);
    auto report = evaluateDataHealth(in, rates());
    ASSERT_EQ(report.issues.size(), 1u);
    EXPECT_EQ(report.issues[0].detail,
              QStringLiteral("分期计划(id=4) 已标记于第 3 期提前结清，但未找到对应的结清入账流水 (4-3)。"));
    EXPECT_FALSE(report.issues[0].assetId.has_value());

    auto settlement = record(QStringLiteral("r1"), 14, 0, -1);
    // The surrounding spaces show that the text is trimmed before it is matched.
    settlement.installment = QStringLiteral(" 4-3 ");
    in.records.push_back(settlement);
    report = evaluateDataHealth(in, rates());
    // The settled plan may still raise findings of other kinds, so just the broken link is ruled
    // out.
    for (const auto& issue : report.issues)
        EXPECT_NE(issue.kind, DataHealthIssueKind::brokenRelationLink);
}

// Three names with one duplicate become two issues, sorted, and the repair list holds the same two
// names, so a file is not queued for removal twice.
TEST(DataHealthTest, OrphanAttachmentsAreDistinctAndSorted)
{
    DataHealthInput in;
    in.orphanAttachmentNames = {QStringLiteral("b.jpg"), QStringLiteral("a.jpg"), QStringLiteral("b.jpg")};
    const auto report = evaluateDataHealth(in, rates());
    ASSERT_EQ(report.issues.size(), 2u);
    EXPECT_TRUE(report.issues[0].detail.contains(QStringLiteral("a.jpg")));
    EXPECT_EQ(report.orphanAttachmentNames, (QStringList{QStringLiteral("a.jpg"), QStringLiteral("b.jpg")}));
    EXPECT_EQ(report.autoRepairableCount(), 2);
}

// Absent IDs are written as null, which keeps the number of parts in a signature constant.
TEST(DataHealthTest, SignatureNamesKindSeverityAndIds)
{
    DataHealthIssue issue;
    issue.kind = DataHealthIssueKind::ordinaryBalanceDrift;
    issue.severity = DataHealthSeverity::warning;
    issue.assetId = 7;
    EXPECT_EQ(issue.signature(), QStringLiteral("ordinaryBalanceDrift|warning|7|null|null"));
    // formatHealthMoney takes the currency code as given: lower-case usd is not recognised and
    // comes out as CNY. JPY also gets two decimals, so 5 is written as 0.05.
    EXPECT_EQ(formatHealthMoney(-123456, QStringLiteral("usd")), QStringLiteral("CNY -1234.56"));
    EXPECT_EQ(formatHealthMoney(5, QStringLiteral("JPY")), QStringLiteral("JPY 0.05"));
}

// The text form is fixed down to the key order. A missing or null count reads as 0, while a root
// that is not an object, a string count or a fractional count throws Failure instead of being
// coerced.
TEST(DataHealthTest, RepairResultRoundTripsItsSevenCounts)
{
    const auto empty = DataHealthRepairResult::fromJsonString(QStringLiteral("{}"));
    EXPECT_EQ(empty, DataHealthRepairResult{});
    EXPECT_EQ(empty.totalRepairedCount(), 0);

    DataHealthRepairResult result{1, 2, 3, 4, 5, 6, 7};
    // The fourth count is work left for the user and stays out of the total: 1 + 2 + 3 + 5 + 6 + 7
    // = 24.
    EXPECT_EQ(result.totalRepairedCount(), 24);
    EXPECT_EQ(jsontext::dump(result.toJson()),
              QStringLiteral(R"({"repairedOrdinaryCount":1,"repairedDebtCount":2,"removedOrphanTagCount":3,)"
                             R"("remainingManualIssueCount":4,"repairedSavingsCount":5,)"
                             R"("repairedCreditInstallmentCount":6,"removedOrphanAttachmentCount":7})"));
    EXPECT_EQ(DataHealthRepairResult::fromJsonString(jsontext::dump(result.toJson())), result);
    EXPECT_EQ(DataHealthRepairResult::fromJsonString(QStringLiteral(R"({"repairedDebtCount":null})")),
              DataHealthRepairResult{});
    for (const char* bad : {"[]", "not json", R"({"repairedDebtCount":"2"})", R"({"repairedDebtCount":1.5})"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(DataHealthRepairResult::fromJsonString(QString::fromUtf8(bad)), Failure);
    }
}

} // namespace
} // namespace zm::health
