/*
 * Turns a finished health report into the page's texts and decides which amounts are hidden. Each
 * function depends only on its arguments, and the counts come from the report's own methods, so
 * banner, button and confirmation agree for the same report. Masking takes two steps that don't
 * call each other: shouldMaskHealthIssue gives the decision and maskHealthDetail rewrites the
 * text, so a caller needs both.
 */
#include "domain/health/data_health_display.h"

#include <QRegularExpression>

#include <algorithm>

namespace zm::health {

bool shouldMaskHealthIssue(const DataHealthIssue& issue, const HealthMaskState& state)
{
    // Pending accounts mask even when maskedAccountIds is empty, so an unloaded set is not read as
    // "nothing masked".
    if (state.hideAll || state.accountsPending)
        return true;
    if (issue.assetId && state.maskedAccountIds.contains(*issue.assetId))
        return true;
    // assetId holds just the first account of a record finding; a transfer from open account 1 to
    // masked account 2 is caught here.
    if (std::any_of(issue.assetIds.begin(), issue.assetIds.end(),
                    [&](qint64 id) { return state.maskedAccountIds.contains(id); }))
        return true;
    if (issue.kind != DataHealthIssueKind::savingsProgressDrift)
        return false;
    if (state.savingsPending)
        return true;
    // A known plan is judged by its own id alone. Without an id the finding could concern any
    // plan, so one masked plan is enough to hide it.
    if (issue.savingsPlanId)
        return state.maskedPlanIds.contains(*issue.savingsPlanId);
    return !state.maskedPlanIds.isEmpty();
}

const QString& healthAmountPattern()
{
    // The order of the alternatives matters: "CNY -12.50" is taken whole by the first and becomes
    // "***", code included. In "discount_minor (-500)" the lookahead leaves the bracket
    // unconsumed, giving "discount_minor (***)". A bare integer such as a period number matches
    // none of them and stays readable.
    static const QString pattern =
        QStringLiteral(R"([A-Z]{3,8}\s+-?\d+(?:\.\d+)?|-?\d+\.\d{2,}|(discount_minor\s*\()-?\d+(?=\)))");
    return pattern;
}

QString maskHealthDetail(const QString& detail)
{
    static const QRegularExpression amount(healthAmountPattern());
    if (!amount.isValid())
        return QStringLiteral("***");
    QString masked = detail;
    // Group 1 is empty unless the match is a discount; its text stays.
    masked.replace(amount, QStringLiteral("\\1***"));
    return masked;
}

DataHealthBannerStyle healthBannerStyle(const DataHealthReport& report)
{
    // Errors are tested first because isHealthy() is false for errors and warnings alike; past
    // this line, unhealthy means warnings only.
    if (report.errorCount() > 0)
        return DataHealthBannerStyle::error;
    return report.isHealthy() ? DataHealthBannerStyle::healthy : DataHealthBannerStyle::warning;
}

QString healthBannerHeadline(const DataHealthReport& report)
{
    if (report.isHealthy())
        return QStringLiteral("账本数据健康");
    return QStringLiteral("发现 %1 项错误 · %2 项警告").arg(report.errorCount()).arg(report.warningCount());
}

QString healthBannerLine(const DataHealthReport& report)
{
    // A healthy report can still hold info findings, so their number is stated here rather than
    // hidden behind the headline.
    if (report.isHealthy())
        return QStringLiteral("已核对 %1 个账户与 %2 条流水，派生余额均一致（含 %3 项说明提示）。")
            .arg(report.checkedAssetCount)
            .arg(report.checkedRecordCount)
            .arg(report.infoCount());
    return QStringLiteral("已扫描 %1 个账户与 %2 条流水；其中 %3 项偏差支持一键校准。")
        .arg(report.checkedAssetCount)
        .arg(report.checkedRecordCount)
        .arg(report.autoRepairableCount());
}

QString cleanHealthLine(const DataHealthReport& report)
{
    return QStringLiteral("已核对 %1 个账户、%2 条流水与 %3 条标签关联，所有余额与引用均一致。")
        .arg(report.checkedAssetCount)
        .arg(report.checkedRecordCount)
        .arg(report.checkedTagRecordCount);
}

QString healthRepairLabel(const DataHealthReport& report)
{
    // Counts all five patch lists and the orphan images, so it equals the sum of the numbers in
    // healthRepairConfirmLines.
    return QStringLiteral("一键修复可自动校准项 (%1)").arg(report.autoRepairableCount());
}

QString healthSeverityWord(DataHealthSeverity severity)
{
    switch (severity) {
    case DataHealthSeverity::error: return QStringLiteral("错误");
    case DataHealthSeverity::warning: return QStringLiteral("警告");
    case DataHealthSeverity::info: break;
    }
    return QStringLiteral("提示");
}

QString healthIssueChip(const DataHealthIssue& issue)
{
    // Tested before severity, so a repairable finding shows the repair chip whatever its severity.
    if (issue.autoRepairable)
        return QStringLiteral("可自动校准");
    if (issue.severity == DataHealthSeverity::info)
        return QStringLiteral("说明信息");
    return QStringLiteral("需人工核查");
}

QStringList healthRepairConfirmLines(const DataHealthReport& report)
{
    QStringList lines;
    // Empty lists add no line, so a report with nothing to repair yields an empty list.
    auto add = [&](size_t n, const char* text, const char* unit) {
        if (n > 0)
            lines << QString::fromUtf8(text) + QString::number(n) + QString::fromUtf8(unit);
    };
    add(report.ordinaryBalancePatches.size(), "• 普通/储蓄/投资账户缓存余额校准：", " 项");
    add(report.debtPrincipalPatches.size(), "• 借贷账户剩余本金与结清状态重算：", " 项");
    add(report.orphanTagRecordPatches.size(), "• 清理指向缺失记录或标签的孤立关联：", " 项");
    add(report.savingsProgressPatches.size(), "• 储蓄计划已存金额校准：", " 项");
    add(report.creditInstallmentPatches.size(), "• 信用卡未入账分期负债校准：", " 项");
    add(size_t(report.orphanAttachmentNames.size()), "• 清理未被任何账单引用的孤立图片：", " 个");
    return lines;
}

QString healthRepairDoneMessage(const DataHealthRepairResult& result)
{
    // The total also covers savings, card instalments and deleted images, which the brackets don't
    // list: 2 balances and 1 savings plan read as 3 in total with 2 / 0 / 0.
    return QStringLiteral("已完成安全修复 %1 项（余额 %2 / 借贷 %3 / 孤立标签 %4）")
        .arg(result.totalRepairedCount())
        .arg(result.repairedOrdinaryCount)
        .arg(result.repairedDebtCount)
        .arg(result.removedOrphanTagCount);
}

QString dropReasonLabel(DropReason reason)
{
    // Without a default branch, compilers can warn when a new reason lacks a label; a value
    // outside the enum gives an empty string.
    switch (reason) {
    case DropReason::databaseClosed: return QStringLiteral("数据库已关闭（替换或退出）");
    case DropReason::damagedData: return QStringLiteral("损坏数据已跳过");
    case DropReason::unparsedInput: return QStringLiteral("无法解析的输入");
    case DropReason::displayFallback: return QStringLiteral("显示读取失败，沿用原内容");
    case DropReason::backgroundChore: return QStringLiteral("后台任务失败，下次重试");
    case DropReason::secretStoreAway: return QStringLiteral("密钥存储不可用");
    case DropReason::outsideRefusal: return QStringLiteral("外部服务拒绝");
    case DropReason::scopeGone: return QStringLiteral("页面已关闭，步骤取消");
    case DropReason::teardown: return QStringLiteral("退出或释放步骤失败");
    }
    return QString();
}

} // namespace zm::health
