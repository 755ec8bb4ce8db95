// What the data health page shows of a report: the codes of its states and
// banner styles, the masking rule of a finding, the masking of the amounts
// in a finding's detail and the texts of the banner, the metrics and the
// repair confirmation, and the labels of the dropped-failure counts.
#pragma once

#include "core/dropped.h"
#include "domain/health/data_health.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

namespace zm::health {

namespace healthpagecodes {
Q_NAMESPACE
// The page's body.
enum class DataHealthReportState : int { loading = 0, failed = 1, clean = 2, findings = 3 };
Q_ENUM_NS(DataHealthReportState)
// The banner's look: only info findings, warnings without errors, errors.
enum class DataHealthBannerStyle : int { healthy = 0, warning = 1, error = 2 };
Q_ENUM_NS(DataHealthBannerStyle)
} // namespace healthpagecodes
using healthpagecodes::DataHealthBannerStyle;
using healthpagecodes::DataHealthReportState;

// The inputs of the masking rule.
struct HealthMaskState {
    bool hideAll = false;
    QSet<qint64> maskedAccountIds{};
    QSet<qint64> maskedPlanIds{};
    bool accountsPending = false;
    bool savingsPending = false;
};

// Whether the amounts of `issue` read "***", by the first rule that
// applies: hide-all or accounts pending; its account or one of its accounts
// masked; a finding that is not about savings is shown; savings pending;
// its plan masked; else any plan masked.
bool shouldMaskHealthIssue(const DataHealthIssue& issue, const HealthMaskState& state);

// The pattern of an amount in a finding's detail: a currency code, white
// space and a number; a number with at least two decimals; or the integer
// inside "discount_minor (" and ")" (group 1 keeps the text before it).
const QString& healthAmountPattern();
// `detail` with every amount replaced by "***". Should the pattern not
// compile, the whole detail becomes "***": it is never shown unmasked.
QString maskHealthDetail(const QString& detail);

DataHealthBannerStyle healthBannerStyle(const DataHealthReport& report);
// "账本数据健康" or "发现 e 项错误 · w 项警告".
QString healthBannerHeadline(const DataHealthReport& report);
// The banner's second line (a report with findings).
QString healthBannerLine(const DataHealthReport& report);
// The clean report's line.
QString cleanHealthLine(const DataHealthReport& report);
// "一键修复可自动校准项 (n)".
QString healthRepairLabel(const DataHealthReport& report);
// "错误", "警告", "提示".
QString healthSeverityWord(DataHealthSeverity severity);
// "可自动校准", "说明信息" or "需人工核查".
QString healthIssueChip(const DataHealthIssue& issue);
// The bullet lines of the confirmation, one for each non-empty patch list
// and for the orphan files, in repair order.
QStringList healthRepairConfirmLines(const DataHealthReport& report);
// "已完成安全修复 t 项（余额 o / 借贷 d / 孤立标签 g）".
QString healthRepairDoneMessage(const DataHealthRepairResult& result);
// The Chinese label of a drop reason on the page's list of dropped failures
// ("损坏数据已跳过", …).
QString dropReasonLabel(DropReason reason);

} // namespace zm::health
