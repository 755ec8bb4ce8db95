// A realistic ledger for benchmarks, screen tests and start-up measurements:
// books with the seeded categories and subcategories, tags, about fifty
// accounts in CNY, USD and JPY, and N records over Y years (expenses,
// incomes, transfers with fees, refunds, reimbursements, instalment plans).
// Ordinary records are written through the record save itself; the linked
// rows that other services own are written through the table layer exactly
// as those services write them, with their balance effects applied. The same
// seed always gives the same rows.
#pragma once

#include "data/db/connection.h"

#include <QString>

namespace zm::ledger {

struct LedgerGeneratorOptions {
    int records = 100000;
    int years = 5;
    int books = 1;
    quint32 seed = 20240611;
    qint64 endMs = 1767225600000; // 2026-01-01 08:00 +08:00: the newest record time
};

struct GeneratedLedger {
    int records = 0;  // rows in record
    int accounts = 0; // rows in asset
    int books = 0;
};

// Writes the ledger into the schema-checked database on `db` in one
// transaction. Throws what the writes throw (nothing stays then).
GeneratedLedger generateLedger(db::Connection& db, const LedgerGeneratorOptions& options = {});

// Creates (or replaces) the database file at `path` and fills it.
GeneratedLedger generateLedgerFile(const QString& path, const LedgerGeneratorOptions& options = {});

} // namespace zm::ledger
