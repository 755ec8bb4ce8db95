// The billing cycle of a credit card: which statement period a moment
// belongs to, statement and due dates, each statement's amount from the
// card's records, how the present debt spreads over the statements, the
// pending-repayment banner, interest-free days, the balance shown with
// unbilled instalments, and the limit of a card alone or in a shared-limit
// group. Pure; all dates are local calendar dates.
#pragma once

#include "core/decimal.h"
#include "core/local_zone.h"
#include "domain/ledger/asset_extra.h"
#include "domain/ledger/ledger_entry.h"
#include "domain/ledger/rate_table.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>

#include <algorithm>
#include <compare>
#include <map>

#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace zm::installment {

// One statement cycle of a card.
struct CreditStatementPeriod {
    int year = 0;
    int month = 0;
    QDateTime start; // 00:00:00.000 of the first day
    QDateTime end; // 23:59:59.999 of the last day
    QDate statementDate;
    QDate dueDate; // the statement date when the card has no repayment rule
    std::optional<QDate> dueEndDate;
    bool hasDueDate = false;
    // start and end as epoch ms, set with them (a local date-time converts
    // again on every read).
    qint64 startEpochMs = 0;
    qint64 endEpochMs = 0;

    qint64 startMs() const { return startEpochMs; }
    qint64 endMs() const { return endEpochMs; }
    bool contains(qint64 ms) const { return ms >= startMs() && ms <= endMs(); }
    // Issued from its statement day on (local date of now).
    bool isIssued(qint64 nowMs) const;
    bool operator==(const CreditStatementPeriod&) const = default;
};

struct CreditPeriodAmounts {
    int billCount = 0;
    BigInt installmentAmount;
    BigInt normalAmount;
    BigInt statementAmount;
    bool operator==(const CreditPeriodAmounts&) const = default;
};

struct CreditStatementItem {
    CreditStatementPeriod period;
    BigInt statementAmount;
    BigInt installmentAmount;
    BigInt remaining; // the part of the present debt attributed to it
    BigInt paid; // statementAmount - remaining
    int billCount = 0;
    bool isIssued = false;
    bool isPaidOff() const { return statementAmount > 0 && remaining == 0; }
};

struct CreditPendingBannerInfo {
    CreditStatementPeriod period;
    BigInt remaining;
    int overdueDays = 0;
    bool overdue = false;
};

struct VisibleCreditStatements {
    int futureEmptyCount = 0;
    std::vector<CreditStatementItem> visible;
};

// One credit card as input of the shared-limit rule.
struct SharedGroupCard {
    qint64 id = -1;
    BigInt balanceMinor;
    BigInt limitMinor; // the card's credit limit (init_money_minor)
    int status = 0;
    std::optional<QString> currency;
    ledger::CreditInfo creditInfo;
    ledger::AssetExtra extra;
};

struct SharedLimitResult {
    BigInt limit;
    BigInt available;
    bool isShared = false;
    bool operator==(const SharedLimitResult&) const = default;
};

// The day of (year, month) a bill or repayment day setting falls on: the
// last day for -2 or a day past the month's end, 1 for 0 and other
// negative values.
int anchorDay(int year, int month, int day);
int clampRepaymentDay(int day, int year, int month);

// The statement period labelled (year, month) of a card's settings; the
// second form converts local times through `clock`.
CreditStatementPeriod computePeriod(int billDay, bool billDayCounted, int month, bool afterBillDay, int repaymentDay,
                                    int repaymentDayEnd, int year);
CreditStatementPeriod computePeriod(const LocalClock& clock, int billDay, bool billDayCounted, int month,
                                    bool afterBillDay, int repaymentDay, int repaymentDayEnd, int year);
// The first occurrence of the repayment day strictly after the statement date.
QDate computeDueDate(int repaymentDay, QDate statementDate);
// (due date, due end date), each none where the rule gives none.
std::pair<std::optional<QDate>, std::optional<QDate>> computeDueDateRange(bool afterBillDay, int repaymentDay,
                                                                          int repaymentDayEnd, QDate statementDate);
// The period `monthOffset` months after `period`. Fails with corruptData
// "账户附加信息格式损坏" for a wrongly typed setting.
CreditStatementPeriod adjacentCreditPeriod(const ledger::CreditInfo& info, const CreditStatementPeriod& period,
                                           int monthOffset);
CreditStatementPeriod adjacentCreditPeriod(const LocalClock& clock, const ledger::CreditInfo& info,
                                           const CreditStatementPeriod& period, int monthOffset);
// The period containing today (noon local time).
CreditStatementPeriod currentCreditPeriodForToday(const ledger::CreditInfo& info, qint64 nowMs);
CreditStatementPeriod currentCreditPeriodForToday(const LocalClock& clock, const ledger::CreditInfo& info,
                                                  qint64 nowMs);

// The amount of a record in the card's currency (A of the cycle rules).
BigInt creditRecordAmount(const ledger::LedgerEntry& record, qint64 cardId);

// Count and amounts of one statement from the records in order.
CreditPeriodAmounts calculatePeriodStatement(qint64 cardId, const CreditStatementPeriod& period,
                                             const QHash<QString, const ledger::LedgerEntry*>& recordsById,
                                             std::span<const ledger::LedgerEntry> records);
// Absolute totals of the record's linked refunds / reimbursements; a linked
// bill among the card's records counts with its own amount, else with "lbm".
BigInt sumLinkedRefunds(const ledger::LedgerEntry& record,
                        const QHash<QString, const ledger::LedgerEntry*>& recordsById, qint64 cardId);
BigInt sumLinkedReimbursements(const ledger::LedgerEntry& record,
                               const QHash<QString, const ledger::LedgerEntry*>& recordsById, qint64 cardId);

// A card's records searchable by time, newest first: the list as it is when
// it already runs newest first (the order of the record queries), else a
// sorted list of pointers into it. Made once per record list and shared by
// the computations over it (the statements, the list summary); it remembers
// each statement period it has summed, so the second computation takes the
// periods both need from the first. The list must outlive it; one thread.
class RecordsByTime {
public:
    explicit RecordsByTime(std::span<const ledger::LedgerEntry> records);
    // Records the caller has already ordered newest first (a record query
    // ordered by record time descending): taken as they are, without
    // walking the list to check. Debug builds check the order.
    struct NewestFirst {};
    RecordsByTime(std::span<const ledger::LedgerEntry> records, NewestFirst);

    // What decides one statement period and its sums.
    struct PeriodKey {
        qint64 cardId = 0;
        int billDay = 0;
        bool billDayCounted = false;
        bool afterBillDay = false;
        int repaymentDay = 0;
        int repaymentDayEnd = 0;
        int year = 0;
        int month = 0;
        auto operator<=>(const PeriodKey&) const = default;
    };
    struct SummedPeriod {
        CreditStatementPeriod period;
        CreditPeriodAmounts amounts;
    };
    // The remembered period, null when not summed yet.
    const SummedPeriod* summed(const PeriodKey& key) const
    {
        const auto it = m_summed.find(key);
        return it == m_summed.end() ? nullptr : &it->second;
    }
    void remember(const PeriodKey& key, SummedPeriod value) const { m_summed.insert_or_assign(key, std::move(value)); }

    std::span<const ledger::LedgerEntry> all() const { return m_records; }

    // Calls `fn` for every record whose time lies in [startMs, endMs].
    template <typename Fn>
    void forEachIn(qint64 startMs, qint64 endMs, Fn&& fn) const
    {
        if (m_sorted.empty()) {
            auto it = std::partition_point(m_records.begin(), m_records.end(),
                                           [&](const ledger::LedgerEntry& r) { return r.recordTime > endMs; });
            for (; it != m_records.end() && it->recordTime >= startMs; ++it)
                fn(*it);
            return;
        }
        auto it = std::partition_point(m_sorted.begin(), m_sorted.end(),
                                       [&](const ledger::LedgerEntry* r) { return r->recordTime > endMs; });
        for (; it != m_sorted.end() && (*it)->recordTime >= startMs; ++it)
            fn(**it);
    }

private:
    std::span<const ledger::LedgerEntry> m_records;
    std::vector<const ledger::LedgerEntry*> m_sorted;
    mutable std::map<PeriodKey, SummedPeriod> m_summed;
};

// The statements of `selectedYear`, month highest first, with the present
// debt spread over the newest statements first. Empty without a bill day.
// Only the periods from the year before `selectedYear` on are built, and each
// takes its records by a search on time (records newest first are searched
// as they are; any other order is sorted once), so the cost follows the
// records of those years rather than periods x records.
// Fails with corruptData "账户附加信息格式损坏" for a wrongly typed setting.
std::vector<CreditStatementItem> calculateCreditStatements(const BigInt& balance, qint64 cardId,
                                                           const ledger::CreditInfo& info,
                                                           std::span<const ledger::LedgerEntry> records,
                                                           int selectedYear, qint64 nowMs);
std::vector<CreditStatementItem> calculateCreditStatements(const BigInt& balance, qint64 cardId,
                                                           const ledger::CreditInfo& info, const RecordsByTime& records,
                                                           int selectedYear, qint64 nowMs);
// The statements of the years firstSelectedYear..lastSelectedYear from one
// spread of the debt: year by year (ascending), each as
// calculateCreditStatements gives it.
std::vector<CreditStatementItem> calculateCreditStatementsOfYears(const BigInt& balance, qint64 cardId,
                                                                  const ledger::CreditInfo& info,
                                                                  std::span<const ledger::LedgerEntry> records,
                                                                  int firstSelectedYear, int lastSelectedYear,
                                                                  qint64 nowMs);
std::vector<CreditStatementItem> calculateCreditStatementsOfYears(const BigInt& balance, qint64 cardId,
                                                                  const ledger::CreditInfo& info,
                                                                  const RecordsByTime& records, int firstSelectedYear,
                                                                  int lastSelectedYear, qint64 nowMs);

// The statements without those of periods that closed before the card
// existed: a period ending before the local day of `cardCreatedMs` is left
// out when it holds no record and all its amounts are 0 (a card made today
// has no bills before its first cycle; records dated earlier, an import's,
// keep their periods). Order kept.
std::vector<CreditStatementItem> dropStatementsBeforeCard(std::vector<CreditStatementItem> items, qint64 cardCreatedMs);
// The selected year that shows the cycle holding `nowMs`: the year of that
// period's statement date (a cycle closing in January belongs to the next
// year). Fails like currentCreditPeriodForToday.
int creditStatementYearOfToday(const ledger::CreditInfo& info, qint64 nowMs);

bool isFutureEmptyCreditStatement(const CreditStatementItem& item, qint64 nowMs);
VisibleCreditStatements filterVisibleCreditStatements(bool showFutureEmpty,
                                                      const std::vector<CreditStatementItem>& items, qint64 nowMs);
// The oldest issued statement with something remaining, in the current year.
std::optional<CreditPendingBannerInfo>
findPendingRepaymentBanner(int selectedYear, const std::vector<CreditStatementItem>& items, qint64 nowMs);

// Days a purchase made today stays free of interest (purchase day and due
// day both count); 0 without bill or repayment day.
int calculateInterestFreeDays(const ledger::CreditInfo& info, qint64 nowMs);

// The balance less the unbilled instalments that count against the card.
BigInt calculateCardDisplayBalance(const BigInt& balance,
                                   const std::optional<std::vector<ledger::UncreditedInstallment>>& installments);
// "b" + "i" over all entries, whatever their flags.
BigInt
calculateTotalUncreditedInstallments(const std::optional<std::vector<ledger::UncreditedInstallment>>& installments);

// The limit and available amount of `card`, alone or in its shared group.
// Members of a group are converted into the main card's currency; a member
// (or main card) without currency counts as "CNY".
SharedLimitResult calculateSharedLimit(const std::vector<SharedGroupCard>& cards, qint64 nowMs,
                                       const std::optional<ledger::RateTable>& rates, const SharedGroupCard& card);

} // namespace zm::installment
