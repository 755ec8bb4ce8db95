// A realistic ledger for benchmarks, screen tests and start-up measurements:
// books with the seeded categories and subcategories, tags, about fifty
// accounts in CNY, USD and JPY, and N records over Y years up to the end
// time (expenses, incomes, transfers with fees, refunds, reimbursements,
// instalment plans). Ordinary records are written through the record save
// itself; the linked rows that other services own are written through the
// table layer exactly as those services write them, with their balance
// effects applied. With `plans`, credit cards with billing settings follow,
// written through the services' command bodies, then loans, fixed deposits,
// savings plans, periodic rules, reminders and budgets (see kPlanProportions
// and ledger_generator_plans.h); then the crowded month's and day's records.
// The same seed and end always give the same rows, and the plans never change
// the ordinary ones.
#pragma once

#include "data/db/connection.h"

#include <QDate>
#include <QString>

namespace zm::ledger {

struct LedgerGeneratorOptions {
    int records = 100000; // ordinary records; the plans' records come on top
    int years = 5;
    int books = 1;
    quint32 seed = 20240611;
    qint64 endMs = 1767225600000; // 2026-01-01 08:00 +08:00: the newest record time
    bool plans = false;
    // Records more, after everything else and from a random source of their
    // own: CNY expenses of the first book spread evenly over the local
    // calendar month of the end up to the end (`monthRecords`), and over the
    // end's local day up to the end (`dayRecords`): a ledger with one huge
    // month or day.
    int monthRecords = 0;
    int dayRecords = 0;
};

// What `plans` adds, in the words of the generator's help.
inline constexpr const char* kPlanProportions =
    "One credit card with billing settings per 25,000 records (at least one): bill day 1-28, repayment day 20 "
    "days later, limit 20,000-100,000 CNY; over the last 12 months before the end, 15 purchases a month of "
    "10-800 CNY on each card and one repayment a month from a CNY account of the month before's purchases. "
    "One loan per 20,000 records (at least one; borrowed and lent in turn, 10,000-200,000 CNY, taken 2-23 "
    "months before the end from or to a CNY account, bound to the first book), repaid in twelve monthly parts "
    "up to the end with interest of 1 % every third month. One fixed deposit per 25,000 records (at least "
    "one; one year at 2.75 %, 10,000-100,000 CNY moved from another CNY account 1-30 months before the end; "
    "one due by the end is settled with its interest record). One savings plan per 50,000 records (at least "
    "one; a fixed 500-3,000 CNY a month over 24 months from 11 months before the end, each month up to the "
    "end deposited by a transfer). Four monthly periodic rules (rent, phone bill, salary, a transfer) from 12 "
    "months before the end, every due record up to the end generated. Two daily reminders. In the first "
    "book, for each of the last 12 billing periods, a total budget of 8,000 CNY and three category budgets. "
    "Cards and their records go through the account and record commands (journal rows included); the other "
    "plans have no service yet and are written through the table layer as their services write them.";

struct GeneratedLedger {
    int records = 0; // rows in record
    int accounts = 0; // rows in asset other than the loans' accounts
    int books = 0;
    int creditCards = 0; // cards with billing settings (plans)
    // The other plans (rows of their own tables; budgets count rows).
    int loans = 0;
    int fixedDeposits = 0;
    int savingsPlans = 0;
    int periodicRules = 0;
    int reminders = 0;
    int budgets = 0;
};

// The local end of `date` (its last millisecond), or `nowMs` when that is
// earlier (the newest record never lies in the future).
qint64 generatorEndOf(const QDate& date, qint64 nowMs);

// Writes the ledger into the schema-checked database on `db` in one
// transaction. Throws what the writes throw (nothing stays then).
GeneratedLedger generateLedger(db::Connection& db, const LedgerGeneratorOptions& options = {});

// Creates (or replaces) the database file at `path` and fills it.
GeneratedLedger generateLedgerFile(const QString& path, const LedgerGeneratorOptions& options = {});

} // namespace zm::ledger
