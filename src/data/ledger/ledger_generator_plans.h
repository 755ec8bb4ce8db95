// The plan part of the generated ledger (the generator's own helper): loans
// with repayments, fixed deposits, savings plans, periodic rules, reminders
// and budgets. No service writes these tables yet, so each row is written
// through the table layer in the shape its service will write it (record
// roles, side documents, balance effects through the ledger's net effects),
// without journal rows. Deterministic for the same context.
#pragma once

#include "data/db/connection.h"

#include <vector>

namespace zm::ledger::generated {

// What the plans build on: the ordinary part of the ledger.
struct PlanContext {
    quint32 seed = 0;
    qint64 endMs = 0; // no row is dated later
    int records = 0; // the ordinary record count (the plans scale with it)
    qint64 bookId = 1; // the book the plans belong to
    std::vector<qint64> expenseCategories; // that book's, top-level first
    std::vector<qint64> incomeCategories;
    std::vector<qint64> cnyAccounts; // ordinary accounts in CNY
};

struct PlanCounts {
    int loans = 0;
    int fixedDeposits = 0;
    int savingsPlans = 0;
    int periodicRules = 0;
    int reminders = 0;
    int budgets = 0; // budget rows
};

// Writes the plans on `db` (inside the caller's transaction) with a random
// source of their own, so the rows written before stay as they are. Throws
// what the writes and the rules throw.
PlanCounts addGeneratedPlans(db::Connection& db, const PlanContext& context);

} // namespace zm::ledger::generated
