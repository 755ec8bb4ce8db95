// What the home screen shows of one billing period, read in one unit on the
// reader connection: the period's records of the book as display rows
// grouped by day, the period summary, the asset overview with its masking
// inputs and the record locks. The home view model watches it; the rows are
// built off the UI thread.
#pragma once

#include "data/db/connection.h"
#include "data/db/tables/asset_table.h"
#include "data/db/tables/record_category_table.h"
#include "data/db/tables/record_table.h"
#include "domain/account/account_overview.h"
#include "domain/ledger/income_expense.h"
#include "features/home/home_rules.h"
#include "data/ledger/record_facts.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QStringList>

#include <memory>
#include <vector>

namespace zm {

struct HomeQuery {
    qint64 bookId = 1;
    qint64 startMs = 0;
    qint64 endMs = 0;
    bool showBalanceChanges = false; // type 4 rows (off by default)
    bool operator==(const HomeQuery&) const = default;
};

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
    AssetOverview overview;
    // Masking inputs: the book's accounts as the overview sees them and the
    // hidden-amount preferences.
    std::vector<OverviewAccount> bookAccounts;
    AssetListDisplayPrefs displayPrefs;
    RecordLockSet locks;
};

// The day cards of `records` (newest first): each row labelled, with its
// category display, tags and actions under `locks`; day totals in CNY (none
// for a day whose records' links cannot be read).
std::vector<HomeDay> buildRecordDays(const std::vector<db::LedgerRecord>& records,
                                     const std::vector<db::RecordCategory>& categories,
                                     const std::vector<db::Asset>& accounts, const QHash<QString, QStringList>& tags,
                                     const RecordLockSet& locks);

// Reads the snapshot in the caller's read transaction. Never fails for bad
// side data of single records (they show as damaged rows); storage errors
// propagate.
HomeSnapshot readHomeSnapshot(db::Connection& c, const HomeQuery& query);

// The tables the snapshot reads.
QSet<QString> homeSnapshotTables();

} // namespace zm
