// What the data health page shows of a report: the masking rule of a
// finding, the amounts masked in its detail, the banner and the lines of
// the repair confirmation.
#include "domain/health/data_health_display.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::health;
namespace {

// Builds a finding with only the fields that masking looks at. Leaving out an id means the finding
// names no such account or plan.
DataHealthIssue issueOf(DataHealthIssueKind kind, std::optional<qint64> assetId = std::nullopt,
                        std::vector<qint64> assetIds = {}, std::optional<qint64> planId = std::nullopt)
{
    DataHealthIssue issue;
    issue.kind = kind;
    issue.assetId = assetId;
    issue.assetIds = std::move(assetIds);
    issue.savingsPlanId = planId;
    return issue;
}

TEST(DataHealthDisplayTest, MaskingFollowsTheFirstRuleThatApplies)
{
    const auto drift = DataHealthIssueKind::ordinaryBalanceDrift;
    const auto savings = DataHealthIssueKind::savingsProgressDrift;
    struct Case {
        const char* name;
        DataHealthIssue issue;
        HealthMaskState state;
        bool masked;
    };
    // Hide-all and pending accounts mask a finding whatever its ids. Otherwise it is masked when
    // its own account or one of its listed accounts is masked. The savings states affect savings
    // findings only, so a balance drift ignores them. A savings finding without a plan might
    // concern any of them, so a single masked plan is enough to hide it.
    const std::vector<Case> cases{
        {"hide-all", issueOf(drift, 1), {.hideAll = true}, true},
        {"accounts pending", issueOf(drift, 1), {.accountsPending = true}, true},
        {"own account masked", issueOf(drift, 1), {.maskedAccountIds = {1}}, true},
        {"one of its accounts masked", issueOf(drift, 1, {1, 2}), {.maskedAccountIds = {2}}, true},
        {"other accounts masked", issueOf(drift, 1, {1}), {.maskedAccountIds = {3}}, false},
        {"not savings, savings pending", issueOf(drift, 1), {.savingsPending = true}, false},
        {"savings pending", issueOf(savings, std::nullopt, {}, 4), {.savingsPending = true}, true},
        {"its plan masked", issueOf(savings, std::nullopt, {}, 4), {.maskedPlanIds = {4}}, true},
        {"another plan masked", issueOf(savings, std::nullopt, {}, 4), {.maskedPlanIds = {5}}, false},
        {"no plan, any plan masked", issueOf(savings), {.maskedPlanIds = {5}}, true},
        {"no plan, none masked", issueOf(savings), {}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shouldMaskHealthIssue(c.issue, c.state), c.masked) << c.name;
}

TEST(DataHealthDisplayTest, AmountsAreMaskedAndIdsAndCountsStay)
{
    // An invalid QRegularExpression matches nothing, so a broken pattern would leave the amounts
    // readable without raising an error.
    EXPECT_TRUE(QRegularExpression(healthAmountPattern()).isValid());
    struct Case {
        const char* detail;
        const char* masked;
    };
    // A number counts as an amount through its context: a currency code before it, 元 after it, or
    // parentheses behind a name such as discount_minor. So "asset_id (9)" and the count of 3 stay,
    // and so does a bare 1.5. The sign is masked with the number, since it would reveal the
    // direction of a difference.
    const std::vector<Case> cases{
        {"discount_minor (12)", "discount_minor (***)"},
        {"账单 r1 的 discount_minor(-5) 超出金额", "账单 r1 的 discount_minor(***) 超出金额"},
        {"期初金额 CNY 100.00 + 流水净变动 CNY 20.00 = 理论余额 CNY 120.00；当前缓存余额为 CNY 130.00（差额 CNY -10.00）。",
         "期初金额 *** + 流水净变动 *** = 理论余额 ***；当前缓存余额为 ***（差额 ***）。"},
        {"差额 -3.456 元", "差额 *** 元"},
        {"账单 r7 的 asset_id (9) 在 asset 表中不存在，共 3 条。",
         "账单 r7 的 asset_id (9) 在 asset 表中不存在，共 3 条。"},
        {"金额 1.5 不算", "金额 1.5 不算"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(maskHealthDetail(QString::fromUtf8(c.detail)), QString::fromUtf8(c.masked)) << c.detail;
}

TEST(DataHealthDisplayTest, BannerTextsFollowTheCounts)
{
    DataHealthReport report;
    report.checkedAssetCount = 3;
    report.checkedRecordCount = 40;
    report.checkedTagRecordCount = 2;
    // A finding of info severity leaves the report healthy; it is only mentioned at the end of the
    // banner line.
    DataHealthIssue info;
    info.severity = DataHealthSeverity::info;
    report.issues = {info};
    EXPECT_EQ(healthBannerStyle(report), DataHealthBannerStyle::healthy);
    EXPECT_EQ(healthBannerHeadline(report), QStringLiteral("账本数据健康"));
    EXPECT_EQ(healthBannerLine(report),
              QStringLiteral("已核对 3 个账户与 40 条流水，派生余额均一致（含 1 项说明提示）。"));
    EXPECT_EQ(cleanHealthLine(report),
              QStringLiteral("已核对 3 个账户、40 条流水与 2 条标签关联，所有余额与引用均一致。"));

    // The finding is marked repairable and the report also carries a matching patch, so the banner
    // and the button both speak of one item. The earlier info finding is not counted in the
    // headline.
    DataHealthIssue warning;
    warning.severity = DataHealthSeverity::warning;
    warning.autoRepairable = true;
    report.issues.push_back(warning);
    report.savingsProgressPatches = {{1, BigInt(0)}};
    EXPECT_EQ(healthBannerStyle(report), DataHealthBannerStyle::warning);
    EXPECT_EQ(healthBannerHeadline(report), QStringLiteral("发现 0 项错误 · 1 项警告"));
    EXPECT_EQ(healthBannerLine(report), QStringLiteral("已扫描 3 个账户与 40 条流水；其中 1 项偏差支持一键校准。"));
    EXPECT_EQ(healthRepairLabel(report), QStringLiteral("一键修复可自动校准项 (1)"));
    EXPECT_EQ(healthIssueChip(warning), QStringLiteral("可自动校准"));
    EXPECT_EQ(healthIssueChip(info), QStringLiteral("说明信息"));

    // A default-constructed finding has error severity and is not repairable. One error outranks
    // the warning in the banner style, and its chip asks for a manual check.
    DataHealthIssue error;
    report.issues.push_back(error);
    EXPECT_EQ(healthBannerStyle(report), DataHealthBannerStyle::error);
    EXPECT_EQ(healthIssueChip(error), QStringLiteral("需人工核查"));
}

TEST(DataHealthDisplayTest, TheConfirmationNamesEveryKindTheRepairTouches)
{
    // A kind without patches gets no line, so the dialog names only what the repair will change.
    DataHealthReport savingsOnly;
    savingsOnly.savingsProgressPatches = {{1, BigInt(0)}};
    EXPECT_EQ(healthRepairConfirmLines(savingsOnly), QStringList{QStringLiteral("• 储蓄计划已存金额校准：1 项")});

    DataHealthReport all;
    // The lists have different lengths where possible, so a count taken from the wrong list shows
    // up. The order of the lines is fixed and part of the expectation.
    all.ordinaryBalancePatches = {{1, BigInt(0), QStringLiteral("CNY")}, {2, BigInt(0), QStringLiteral("CNY")}};
    all.debtPrincipalPatches = {{3, BigInt(0), 0, QStringLiteral("{}"), QStringLiteral("CNY")}};
    all.orphanTagRecordPatches = {{QStringLiteral("t"), QStringLiteral("r")}};
    all.creditInstallmentPatches = {{4, QStringLiteral("{}")}};
    all.orphanAttachmentNames = {QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg")};
    EXPECT_EQ(healthRepairConfirmLines(all),
              (QStringList{
                  QStringLiteral("• 普通/储蓄/投资账户缓存余额校准：2 项"),
                  QStringLiteral("• 借贷账户剩余本金与结清状态重算：1 项"),
                  QStringLiteral("• 清理指向缺失记录或标签的孤立关联：1 项"),
                  QStringLiteral("• 信用卡未入账分期负债校准：1 项"),
                  QStringLiteral("• 清理未被任何账单引用的孤立图片：3 个"),
              }));
    EXPECT_TRUE(healthRepairConfirmLines(DataHealthReport{}).isEmpty());

    // The total of 3 is 1 balance plus 2 removed images. The images appear only in the total, as
    // the brackets name just balances, debts and orphan tags.
    DataHealthRepairResult result;
    result.repairedOrdinaryCount = 1;
    result.removedOrphanAttachmentCount = 2;
    EXPECT_EQ(healthRepairDoneMessage(result), QStringLiteral("已完成安全修复 3 项（余额 1 / 借贷 0 / 孤立标签 0）"));
}

} // namespace
} // namespace zm::test
