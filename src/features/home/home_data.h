// What the home screen shows of one billing period: the period's records
// of the book as display rows grouped by day, the period summary and the
// record locks, built from one LedgerQueries record list page on the reader
// thread. The asset overview comes from the app-wide providers.
#pragma once

#include "data/ledger/ledger_queries.h"
#include "domain/ledger/income_expense.h"
#include "features/home/home_rules.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QStringList>

#include <memory>
#include <vector>

namespace zm {

// The book, the period's bounds and whether balance adjustments are listed.
using HomeQuery = RecordListQuery;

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
};

// One day card.
struct HomeDay {
    QDate day;
    BigInt expenseMinor;
    BigInt incomeMinor;
    std::vector<HomeRow> rows;
};

struct HomeSnapshot {
    HomeQuery query;
    std::vector<db::LedgerRecord> records; // newest first
    std::vector<HomeDay> days;
    IncomeExpense summary;
    RecordLockSet locks;
};

// The day cards of `records` (newest first): each row labelled, with its
// category display, tags and actions under `locks`; day totals in CNY (none
// for a day whose records' links cannot be read).
std::vector<HomeDay> buildRecordDays(const std::vector<db::LedgerRecord>& records,
                                     const std::vector<db::RecordCategory>& categories,
                                     const std::vector<db::Asset>& accounts, const QHash<QString, QStringList>& tags,
                                     const RecordLockSet& locks);

// The snapshot of a page (runs on the reader thread). Never fails for bad
// side data of single records (they show as damaged rows).
HomeSnapshot homeSnapshotOf(RecordListPage page);

} // namespace zm
