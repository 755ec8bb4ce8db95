/*
 * Turns report rows, bills and period choices into what the hub's cards show. StatsHubNotifier
 * passes in the values it has read, puts the returned rows, labels and colours into its cards, and
 * writes the returned offsets back to its providers. The functions keep no state between calls:
 * the current time, start day and shown period all arrive as arguments.
 */
#include "features/stats/stats_hub_cards.h"

#include "domain/ledger/record_types.h"

#include <QDateTime>
#include <QStringList>

#include <algorithm>

namespace zm::stats {

MonthlyCardRows monthlyCardRows(const std::vector<report::MonthlyBucketSummary>& months, int year,
                                std::optional<int> selectedMonth, const ledger::BillingPeriod& current, bool showAll)
{
    MonthlyCardRows out;
    const bool isCurrentYear = year == current.year();
    bool leftOut = false;
    for (const report::MonthlyBucketSummary& m : months) {
        const bool future = m.month > current.month();
        const bool empty = m.incomeCount + m.expenseCount == 0;
        // With March current, an empty April to December is skipped, but a selected July stays so
        // its row can be marked.
        if (isCurrentYear && !showAll && future && empty && selectedMonth != m.month) {
            leftOut = true;
            continue;
        }
        out.months.push_back(m);
    }
    // The input is expected in ascending order; reversing it puts the latest month first.
    std::reverse(out.months.begin(), out.months.end());
    // With `showAll` on nothing is left out, so the flag itself keeps the button there for
    // switching back.
    out.showToggle = isCurrentYear && (leftOut || showAll);
    return out;
}

QString topBillLabel(ledger::RecordType type, const std::optional<QString>& categoryName,
                     const std::optional<QString>& parentName)
{
    if (!categoryName) {
        const QString label = ledger::isKnownRecordType(type) ? ledger::recordTypeLabel(type) : QString();
        return label.isEmpty() ? QStringLiteral("未分类") : label;
    }
    return parentName ? *parentName + QStringLiteral(" · ") + *categoryName : *categoryName;
}

QString topBillSubtitle(qint64 recordTimeMs, const QString& accountName)
{
    const QString when = QDateTime::fromMSecsSinceEpoch(recordTimeMs).toString(QStringLiteral("MM-dd HH:mm"));
    return accountName.isEmpty() ? when : when + QStringLiteral(" · ") + accountName;
}

std::vector<QColor> hubSliceColors(const std::vector<IndexedColor>& rowColors)
{
    static const QStringList palette{QStringLiteral("#3F51B5"), QStringLiteral("#009688"), QStringLiteral("#FF9800"),
                                     QStringLiteral("#E91E63"), QStringLiteral("#2196F3"), QStringLiteral("#8BC34A"),
                                     QStringLiteral("#9C27B0"), QStringLiteral("#795548")};
    std::vector<QColor> out;
    QColor previous;
    for (const IndexedColor& c : rowColors) {
        QColor color = c.color;
        // `previous` is the colour drawn, not the row's own. Three red rows at 0, 1 and 2 give
        // red, #009688, red: the third differs from the replaced second.
        if (!out.empty() && c.color == previous)
            color = QColor(palette[c.rowIndex % palette.size()]);
        previous = color;
        out.push_back(color);
    }
    return out;
}

std::optional<HubPeriodChoice> hubGranularitySwitch(StatRangeKind from, StatRangeKind to,
                                                    const ledger::BillingPeriod& shown, int startDay, qint64 nowMs)
{
    if (from == to)
        return std::nullopt;
    if (to == StatRangeKind::year)
        return HubPeriodChoice{StatRangeKind::year,
                               shown.year() - ledger::BillingPeriod::containingYear(nowMs, startDay).year()};
    const ledger::BillingPeriod cur = ledger::BillingPeriod::containing(nowMs, startDay);
    if (shown.year() == cur.year())
        return HubPeriodChoice{StatRangeKind::month, 0};
    // The 64-bit cast comes before the multiplication. With March 2025 current and any month of
    // 2023 shown, -2 * 12 = -24 lands on March 2023.
    return HubPeriodChoice{StatRangeKind::month, qint64(shown.year() - cur.year()) * 12};
}

HubPeriodChoice hubJumpToMonth(int year, int month, int startDay, qint64 nowMs)
{
    const ledger::BillingPeriod cur = ledger::BillingPeriod::containing(nowMs, startDay);
    // From March 2025 to November 2024: -1 * 12 + (11 - 3) = -4.
    return HubPeriodChoice{StatRangeKind::month, qint64(year - cur.year()) * 12 + (month - cur.month())};
}

QString hubPeriodLabel(StatRangeKind granularity, const ledger::BillingPeriod& period)
{
    if (granularity == StatRangeKind::year)
        return QStringLiteral("%1年").arg(period.year());
    return QStringLiteral("%1年%2月").arg(period.year()).arg(period.month());
}

} // namespace zm::stats
