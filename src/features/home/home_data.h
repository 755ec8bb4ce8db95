// What the home screen shows of one billing period: the period's records
// of the book as display rows grouped by day (features/framework/
// record_days.h), the period summary and the record locks, built from one
// LedgerQueries record list page on the reader thread. The asset overview
// comes from the app-wide providers.
#pragma once

#include "data/ledger/ledger_queries.h"
#include "domain/ledger/income_expense.h"
#include "features/framework/record_days.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QStringList>

#include <memory>
#include <vector>

namespace zm::home {

// The book, the period's bounds and whether balance adjustments are listed.
using HomeQuery = ledger::RecordListQuery;

struct HomeSnapshot {
    HomeQuery query;
    std::vector<db::LedgerRecord> records; // newest first
    std::vector<HomeDay> days;
    ledger::IncomeExpense summary;
    ledger::RecordLockSet locks;
};

// The snapshot of a page (runs on the reader thread). Never fails for bad
// side data of single records (they show as damaged rows).
HomeSnapshot homeSnapshotOf(ledger::RecordListPage page);

} // namespace zm::home
