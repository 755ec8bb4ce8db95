// The record editor's budget hint, read on a connection: which budget a
// record being entered falls under and how it stands, from the stored
// settings, book, categories, budgets and the period's records.
#pragma once

#include "data/db/connection.h"
#include "domain/budget/budget_rules.h"
#include "domain/ledger/billing_period.h"

#include <QSet>
#include <QString>

#include <optional>

namespace zm::budget {

// What the hint is asked for; equal values are the same question.
struct RecordBudgetHintQuery {
    qint64 bookId = 0;
    qint64 recordTimeMs = 0;
    qint64 categoryId = -1; // -1: none chosen
    int incomeSide = 0; // 1 for income and advance income

    bool operator==(const RecordBudgetHintQuery&) const = default;
};

struct ResolvedRecordBudgetHint {
    ledger::BudgetMode mode = ledger::BudgetMode::monthly;
    BudgetUsage usage;

    bool operator==(const ResolvedRecordBudgetHint&) const = default;
};

// Resolves the hint on a connection (run inside one read unit). Nothing when
// an income-side record has no category, the hint is switched off in the app
// settings, or no budget of the record's billing period applies: by the
// setting, the monthly budgets, the yearly ones, or the monthly and then the
// yearly. Throws the storage failures and corruptData of unreadable settings
// or record side data.
std::optional<ResolvedRecordBudgetHint> resolveRecordBudgetHintIn(db::Connection& c,
                                                                  const RecordBudgetHintQuery& query);

// The tables the hint reads.
QSet<QString> recordBudgetHintTables();

} // namespace zm::budget
