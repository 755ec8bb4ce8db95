// The one rule for how much of a set of records is income and how much is
// expense: refunds and reimbursements are netted through the record links,
// amounts are taken in a target currency from each record's snapshot. Every
// function reads `LedgerEntry` values.
#pragma once

#include "core/decimal.h"
#include "domain/ledger/ledger_entry.h"
#include "domain/ledger/stat_entry.h"

#include <QString>

#include <span>

namespace zm::ledger {

// Which flagged records are skipped.
struct StatScope {
    bool skipExcludeExIn = true;
    bool skipExcludeBudget = false;

    // Every income and expense summary.
    static StatScope defaultScope() { return StatScope{true, false}; }
    // Budget usage and the widget's budget figure.
    static StatScope budgetScope() { return StatScope{false, true}; }

    bool operator==(const StatScope&) const = default;
};

struct IncomeExpense {
    BigInt incomeSumMinor;
    BigInt expenseSumMinor;
    qint64 incomeRecordCount = 0;
    qint64 expenseRecordCount = 0;

    BigInt balance() const { return incomeSumMinor - expenseSumMinor; }
    static const IncomeExpense& zero();
    bool operator==(const IncomeExpense&) const = default;
};

// The entry's amount in `currency`: the source amount less the discount
// when the source currency matches, else the account or base amount when it
// matches and is present, else money_minor. Codes match trimmed and
// case-insensitively; a blank code never matches.
BigInt amountIn(const LedgerEntry& entry, const QString& currency);
BigInt amountIn(const StatEntry& entry, const QString& currency);

// The entry's discount in `currency`, never negative.
BigInt discountIn(const LedgerEntry& entry, const QString& currency);
BigInt discountIn(const StatEntry& entry, const QString& currency);

// Running aggregation, for callers that stream their entries.
class IncomeExpenseAccumulator {
public:
    explicit IncomeExpenseAccumulator(StatScope scope = StatScope::defaultScope(),
                                      const QString& target = QStringLiteral("CNY"));

    // Adds one entry. Fails with corruptData "账单关联信息格式损坏" when the
    // entry's links are unreadable.
    void add(const LedgerEntry& entry);
    void add(const StatEntry& entry);
    const IncomeExpense& result() const { return m_result; }

private:
    template <typename Entry>
    void addEntry(const Entry& entry);

    StatScope m_scope;
    QString m_target;
    IncomeExpense m_result;
};

// Income and expense of `entries` in `target`, read once in order. Fails
// only with the link parser's corruptData; no partial totals are returned.
IncomeExpense aggregateIncomeExpense(std::span<const LedgerEntry> entries, StatScope scope = StatScope::defaultScope(),
                                     const QString& target = QStringLiteral("CNY"));

} // namespace zm::ledger
