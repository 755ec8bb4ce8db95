/*
 * Builds the placeholder snapshot of the desktop widgets and turns stored amounts into display
 * text, with equality and a hash for spotting changed snapshots. The amounts are integers in minor
 * units and become text only on request, so hideAmounts masks them without altering the stored
 * values. The period label is made separately from a billing period and its start day.
 */
#include "domain/automation/widget_snapshot.h"

#include "core/money.h"

#include <QHash>

#include <functional>

namespace zm::automation {

WidgetSnapshotPayload WidgetSnapshotPayload::empty(bool hideAmounts, qint64 updatedAtMs, qint64 pendingDraftCount)
{
    WidgetSnapshotPayload payload;
    payload.bookName = QStringLiteral("日常账本");
    payload.periodLabel = QStringLiteral("本期");
    payload.updatedAtMs = updatedAtMs;
    payload.pendingDraftCount = pendingDraftCount;
    payload.hideAmounts = hideAmounts;
    return payload;
}

QString WidgetSnapshotPayload::formatted(const BigInt& minor) const
{
    // 3000 minor units give "30.00".
    return hideAmounts ? kHiddenWidgetAmount : Money::minor(minor, QStringLiteral("CNY")).decimal();
}

std::optional<QString> WidgetSnapshotPayload::budgetRemainingFormatted() const
{
    // Tested before hiding, so a missing budget stays none even when amounts are hidden; "****"
    // therefore still tells that a budget exists.
    if (!budgetRemainingMinor)
        return std::nullopt;
    return formatted(*budgetRemainingMinor);
}

bool WidgetSnapshotPayload::operator==(const WidgetSnapshotPayload& other) const
{
    return bookName == other.bookName && periodLabel == other.periodLabel
        && periodExpenseMinor == other.periodExpenseMinor && periodIncomeMinor == other.periodIncomeMinor
        && periodBalanceMinor == other.periodBalanceMinor && todayExpenseMinor == other.todayExpenseMinor
        && budgetRemainingMinor == other.budgetRemainingMinor && updatedAtMs == other.updatedAtMs
        && pendingDraftCount == other.pendingDraftCount && hideAmounts == other.hideAmounts;
}

// Equal payloads hash alike as long as currencySymbol keeps its one value, since it is hashed here
// but not compared by operator==.
size_t WidgetSnapshotPayload::hash(size_t seed) const
{
    const auto big = [](const BigInt& v) { return qHash(QString::fromStdString(v.str())); };
    seed = qHashMulti(seed, bookName, periodLabel, currencySymbol, updatedAtMs, pendingDraftCount, hideAmounts);
    // A missing budget feeds in a fixed constant, while a budget of zero hashes its text "0".
    seed = qHashMulti(seed, big(periodExpenseMinor), big(periodIncomeMinor), big(periodBalanceMinor),
                      big(todayExpenseMinor), budgetRemainingMinor ? big(*budgetRemainingMinor) : size_t(0x9e37));
    return seed;
}

QString widgetPeriodLabel(const ledger::BillingPeriod& period, int startDay)
{
    if (startDay == 1)
        return QStringLiteral("%1年%2月").arg(period.year()).arg(period.month());
    return QStringLiteral("%1月账期").arg(period.month());
}

} // namespace zm::automation
