// A list of records as day cards, as the home and search screens show it:
// each record a display row (label, category display, tags, actions under
// the record locks), grouped by local day with the day's totals.
#pragma once

#include "data/ledger/ledger_queries.h"
#include "features/framework/record_row_rules.h"

#include <QDate>
#include <QHash>
#include <QStringList>

#include <vector>

namespace zm {

// One row of the list.
struct HomeRow {
    QString recordId;
    int type = 0;
    int subType = -1;
    qint64 recordTimeMs = 0;
    QString title;
    QString subtitle;
    QString amountText;
    RecordCategoryDisplay category;
    bool refund = false;
    QStringList tags; // tag names in tag sort order
    HomeRecordActions actions;

    bool operator==(const HomeRow&) const = default;
};

// One day card.
struct HomeDay {
    QDate day;
    BigInt expenseMinor;
    BigInt incomeMinor;
    std::vector<HomeRow> rows;
};

// The day cards of `records` (newest first): each row labelled, with its
// category display, tags and actions under `locks`; day totals in CNY (none
// for a day whose records' links cannot be read).
std::vector<HomeDay> buildRecordDays(const std::vector<db::LedgerRecord>& records,
                                     const std::vector<db::RecordCategory>& categories,
                                     const std::vector<db::Asset>& accounts, const QHash<QString, QStringList>& tags,
                                     const ledger::RecordLockSet& locks);

} // namespace zm
