// The rules behind an account's flow and statements: how much one record
// moves one account's balance, the running balance after each record, the
// calendar-month groups of a record list with their inflow and outflow, and
// the twelve natural-month statements of a year. Pure; records arrive newest
// first (record time descending, then record id descending) and are read as
// `LedgerEntry` values, the one mapping of a record row. Months are local
// calendar months.
#pragma once

#include "core/local_zone.h"

#include "core/big_sum.h"
#include "core/decimal.h"
#include "domain/ledger/ledger_entry.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>

#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace zm::account {

// One calendar month: from the first day 00:00:00.000 to the last day
// 23:59:59.999, local time.
struct NaturalMonthPeriod {
    int year = 0;
    int month = 1;

    NaturalMonthPeriod() = default;
    NaturalMonthPeriod(int y, int m);
    // The same, converting its bounds through `clock`.
    NaturalMonthPeriod(const LocalClock& clock, int y, int m);

    QDateTime start() const;
    QDateTime end() const;
    qint64 startMs() const { return m_startMs; }
    qint64 endMs() const { return m_endMs; }
    // Both ends included.
    bool contains(qint64 ms) const { return ms >= m_startMs && ms <= m_endMs; }
    // "NaturalMonthPeriod(2025-3)".
    QString toString() const;
    bool operator==(const NaturalMonthPeriod& other) const { return year == other.year && month == other.month; }

private:
    qint64 m_startMs = 0;
    qint64 m_endMs = 0;
};

// One month of a yearly statement.
struct FundMonthlyStatementItem {
    NaturalMonthPeriod period;
    BigInt inflowMinor;
    BigInt outflowMinor;
    std::optional<BigInt> closingBalanceMinor; // none for an empty future month
    int recordCount = 0;
    bool isCurrent = false;

    BigInt netFlowMinor() const { return inflowMinor - outflowMinor; }
};

// A run of items of one calendar month with the sums of their deltas.
template <typename Item>
struct MonthFlowGroup {
    int year = 0;
    int month = 0;
    std::vector<Item> items;
    BigInt inflowMinor;
    BigInt outflowMinor;
};

struct VisibleFundStatements {
    int hiddenCount = 0;
    std::vector<FundMonthlyStatementItem> visible;
};

// The magnitude of `record` for the account, in the account's currency where
// the snapshot allows (a blank currency reads as "CNY"). Never fails.
BigInt selectReconAmount(const QString& accountCurrency, qint64 accountId, bool isDebtAccount,
                         const ledger::LedgerEntry& record);

// The signed change of the account's balance caused by `record`; 0 when the
// record does not name the account in the column its type uses, for types
// 9, 13, 16 and unknown types. Never fails.
BigInt recordForwardDelta(const QString& accountCurrency, qint64 accountId, const ledger::LedgerEntry& record,
                          bool isDebtAccount = false);

// Record id -> balance just after that record. A loan account walks oldest
// first from 0 and never goes below 0; any other account walks back from the
// current balance, taking off the recordless deposit anchors of
// `fixedDepositInfo` dated after a record before that record's balance.
QHash<QString, BigInt> computeReconciliationBalances(const QString& accountCurrency, qint64 accountId,
                                                     const BigInt& currentBalanceMinor,
                                                     const std::optional<QString>& fixedDepositInfo, bool isDebtAccount,
                                                     std::span<const ledger::LedgerEntry> records);

// Groups adjacent items of one local calendar month, in input order;
// nothing is sorted, so a month met again after another one starts a new
// group. `timeOf(item)` gives the item's epoch ms, `deltaOf(item)` its signed
// change of the balance (a BigInt). Each item's month is found by comparing
// its time with the bounds of the month before it; only a time outside them
// is converted to a local date (through one LocalClock).
template <typename Item, typename TimeOf, typename DeltaOf>
std::vector<MonthFlowGroup<Item>> groupItemsByMonth(const std::vector<Item>& items, TimeOf&& timeOf, DeltaOf&& deltaOf)
{
    std::vector<MonthFlowGroup<Item>> groups;
    const LocalClock clock;
    qint64 monthStartMs = 0;
    qint64 nextMonthStartMs = 0; // [start, next start): the open group's month
    BigSum inflow;
    BigSum outflow;
    const auto closeOpenGroup = [&] {
        if (groups.empty())
            return;
        groups.back().inflowMinor = inflow.value();
        groups.back().outflowMinor = outflow.value();
        inflow = BigSum();
        outflow = BigSum();
    };
    for (const Item& item : items) {
        const qint64 time = timeOf(item);
        if (groups.empty() || time < monthStartMs || time >= nextMonthStartMs) {
            const QDate day = clock.dateOf(time);
            if (groups.empty() || groups.back().year != day.year() || groups.back().month != day.month()) {
                closeOpenGroup();
                MonthFlowGroup<Item> g;
                g.year = day.year();
                g.month = day.month();
                groups.push_back(std::move(g));
            }
            const QDate first(day.year(), day.month(), 1);
            monthStartMs = clock.startOfDayMs(first);
            nextMonthStartMs = clock.startOfDayMs(first.addMonths(1));
        }
        groups.back().items.push_back(item);
        const BigInt delta = deltaOf(item);
        if (delta > 0)
            inflow.add(delta);
        else if (delta < 0)
            outflow.subtract(delta);
    }
    closeOpenGroup();
    return groups;
}

// The same with the two readers as function objects.
template <typename Item>
std::vector<MonthFlowGroup<Item>> groupRecordsByMonth(const std::vector<Item>& items,
                                                      const std::function<qint64(const Item&)>& timeOf,
                                                      const std::function<BigInt(const Item&)>& deltaOf)
{
    return groupItemsByMonth(items, timeOf, deltaOf);
}

// The twelve statements of `year`, December first, in one pass over the
// newest-first records. Months up to the present (and months with records
// or with activity after them) carry their month-end balance; empty future
// months carry none. Never fails (an unreadable deposit text has no anchors).
std::vector<FundMonthlyStatementItem>
calculateFundMonthlyStatements(const QString& accountCurrency, qint64 accountId, const BigInt& currentBalanceMinor,
                               std::span<const ledger::LedgerEntry> records, int year, const QDateTime& now,
                               const std::optional<QString>& fixedDepositInfo = std::nullopt);

// The statements worth showing: the present month and months with records;
// the others are counted in hiddenCount and kept only with showAllMonths.
VisibleFundStatements filterVisibleFundMonthlyStatements(bool showAllMonths,
                                                         const std::vector<FundMonthlyStatementItem>& statements,
                                                         const QDateTime& now);

} // namespace zm::account
