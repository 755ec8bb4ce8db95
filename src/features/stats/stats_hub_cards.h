// The pure shaping rules of the statistics hub's cards, apart from the view
// model so they can be checked on their own: which months the monthly card
// lists, the labels of a ranked bill, the colours of the category donut's
// slices and the hub's own period steps.
#pragma once

#include "domain/ledger/billing_period.h"
#include "domain/ledger/ledger_entry.h"
#include "domain/report/annual_report.h"
#include "domain/stats/category_stats.h"

#include <QColor>
#include <QString>

#include <optional>
#include <vector>

namespace zm::stats {

// The months the monthly card lists, latest first, and whether its
// "all months" button shows. In the current year (of `current`) without
// `showAll`, months after the current one that hold no records are left out,
// except the selected month.
struct MonthlyCardRows {
    std::vector<report::MonthlyBucketSummary> months;
    bool showToggle = false;
};
MonthlyCardRows monthlyCardRows(const std::vector<report::MonthlyBucketSummary>& months, int year,
                                std::optional<int> selectedMonth, const ledger::BillingPeriod& current, bool showAll);

// The label of a bill's category: "parent · name", the name, or without a
// known category the record type's label ("未分类" for an unknown type).
QString topBillLabel(ledger::RecordType type, const std::optional<QString>& categoryName,
                     const std::optional<QString>& parentName);
// "MM-dd HH:mm" of the local time, then " · " and the account name when
// the name is not empty.
QString topBillSubtitle(qint64 recordTimeMs, const QString& accountName);

// The colours of the category donut's slices: each row's own colour, but a
// row of the same colour as the slice before it takes the palette colour of
// its index in the rows. `rowColors` holds one colour per positive row with
// its row index.
struct IndexedColor {
    int rowIndex = 0;
    QColor color;
};
std::vector<QColor> hubSliceColors(const std::vector<IndexedColor>& rowColors);

// The hub's period steps: the offsets after a granularity switch and after
// choosing a month, counted from the billing month / year holding `nowMs`.
struct HubPeriodChoice {
    StatRangeKind granularity = StatRangeKind::month;
    qint64 offset = 0;
};
// Switching from `from` (showing `shown`) to `to`: none when nothing
// changes; to year the year of the shown period; to month the current
// month's number in the shown year (offset 0 in the current year).
std::optional<HubPeriodChoice> hubGranularitySwitch(StatRangeKind from, StatRangeKind to,
                                                    const ledger::BillingPeriod& shown, int startDay, qint64 nowMs);
HubPeriodChoice hubJumpToMonth(int year, int month, int startDay, qint64 nowMs);

// "2025年3月" / "2025年".
QString hubPeriodLabel(StatRangeKind granularity, const ledger::BillingPeriod& period);

} // namespace zm::stats
