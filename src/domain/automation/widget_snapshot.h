// The summary the desktop widgets show: the current book, the billing
// period's expense, income and balance, today's expense, what is left of the
// total budget and how many captured drafts wait. Pure values; the service in
// data/automation computes them from the ledger.
#pragma once

#include "core/decimal.h"
#include "domain/ledger/billing_period.h"

#include <QString>

#include <map>
#include <optional>

namespace zm::automation {

// The kinds of widget a host can place, in their stored order.
enum class DesktopWidgetKind : int { quickAdd = 0, monthSummary, monthBar, smartQuick };

inline constexpr DesktopWidgetKind kDesktopWidgetKinds[] = {DesktopWidgetKind::quickAdd,
                                                            DesktopWidgetKind::monthSummary,
                                                            DesktopWidgetKind::monthBar, DesktopWidgetKind::smartQuick};

// How many widgets of each kind are placed.
using WidgetCounts = std::map<DesktopWidgetKind, int>;

// The text every hidden amount shows.
inline const QString kHiddenWidgetAmount = QStringLiteral("****");

struct WidgetSnapshotPayload {
    QString bookName;
    QString periodLabel;
    QString currencySymbol = QStringLiteral("¥");
    BigInt periodExpenseMinor;
    BigInt periodIncomeMinor;
    BigInt periodBalanceMinor;
    BigInt todayExpenseMinor;
    // None when the period has no positive total budget.
    std::optional<BigInt> budgetRemainingMinor;
    qint64 updatedAtMs = 0;
    qint64 pendingDraftCount = 0;
    bool hideAmounts = false;

    // The placeholder: "日常账本", "本期", zero amounts, no budget.
    static WidgetSnapshotPayload empty(bool hideAmounts, qint64 updatedAtMs, qint64 pendingDraftCount = 0);

    // "****" when amounts are hidden, else the CNY amount as plain decimal
    // text ("-30.00", "0.00").
    QString expenseFormatted() const { return formatted(periodExpenseMinor); }
    QString incomeFormatted() const { return formatted(periodIncomeMinor); }
    QString balanceFormatted() const { return formatted(periodBalanceMinor); }
    QString todayExpenseFormatted() const { return formatted(todayExpenseMinor); }
    // None without a budget, else as the others.
    std::optional<QString> budgetRemainingFormatted() const;

    // Every field but the currency symbol, which never differs.
    bool operator==(const WidgetSnapshotPayload& other) const;
    size_t hash(size_t seed = 0) const;

private:
    QString formatted(const BigInt& minor) const;
};

// The label of the widget's period: "2025年3月" for a book starting on day
// 1, else the start month followed by "月账期" ("2月账期").
QString widgetPeriodLabel(const ledger::BillingPeriod& period, int startDay);

} // namespace zm::automation
