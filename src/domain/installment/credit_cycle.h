// The billing cycle of a credit card: which statement period a moment
// belongs to, statement and due dates, each statement's amount from the
// card's records, how the present debt spreads over the statements, the
// pending-repayment banner, interest-free days, the balance shown with
// unbilled instalments, and the limit of a card alone or in a shared-limit
// group. Pure; all dates are local calendar dates.
#pragma once

#include "core/decimal.h"
#include "domain/ledger/asset_extra.h"
#include "domain/ledger/ledger_entry.h"
#include "domain/ledger/rate_table.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>

#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace zm {

// One statement cycle of a card.
struct CreditStatementPeriod {
    int year = 0;
    int month = 0;
    QDateTime start; // 00:00:00.000 of the first day
    QDateTime end;   // 23:59:59.999 of the last day
    QDate statementDate;
    QDate dueDate; // the statement date when the card has no repayment rule
    std::optional<QDate> dueEndDate;
    bool hasDueDate = false;

    qint64 startMs() const { return start.toMSecsSinceEpoch(); }
    qint64 endMs() const { return end.toMSecsSinceEpoch(); }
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
    BigInt paid;      // statementAmount - remaining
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
    CreditInfo creditInfo;
    AssetExtra extra;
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

// The statement period labelled (year, month) of a card's settings.
CreditStatementPeriod computePeriod(int billDay, bool billDayCounted, int month, bool afterBillDay,
    int repaymentDay, int repaymentDayEnd, int year);
// The first occurrence of the repayment day strictly after the statement date.
QDate computeDueDate(int repaymentDay, QDate statementDate);
// (due date, due end date), each none where the rule gives none.
std::pair<std::optional<QDate>, std::optional<QDate>> computeDueDateRange(bool afterBillDay, int repaymentDay,
    int repaymentDayEnd, QDate statementDate);
// The period `monthOffset` months after `period`. Fails with corruptData
// "账户附加信息格式损坏" for a wrongly typed setting.
CreditStatementPeriod adjacentCreditPeriod(const CreditInfo& info, const CreditStatementPeriod& period, int monthOffset);
// The period containing today (noon local time).
CreditStatementPeriod currentCreditPeriodForToday(const CreditInfo& info, qint64 nowMs);

// The amount of a record in the card's currency (A of the cycle rules).
BigInt creditRecordAmount(const LedgerEntry& record, qint64 cardId);

// Count and amounts of one statement from the records in order.
CreditPeriodAmounts calculatePeriodStatement(qint64 cardId, const CreditStatementPeriod& period,
    const QHash<QString, const LedgerEntry*>& recordsById, std::span<const LedgerEntry> records);
// Absolute totals of the record's linked refunds / reimbursements; a linked
// bill among the card's records counts with its own amount, else with "lbm".
BigInt sumLinkedRefunds(const LedgerEntry& record, const QHash<QString, const LedgerEntry*>& recordsById,
    qint64 cardId);
BigInt sumLinkedReimbursements(const LedgerEntry& record,
    const QHash<QString, const LedgerEntry*>& recordsById, qint64 cardId);

// The statements of `selectedYear`, month highest first, with the present
// debt spread over the newest statements first. Empty without a bill day.
// Only the periods from the year before `selectedYear` on are built, and each
// takes its records by a search on time (records newest first are searched
// as they are; any other order is sorted once), so the cost follows the
// records of those years rather than periods x records.
// Fails with corruptData "账户附加信息格式损坏" for a wrongly typed setting.
std::vector<CreditStatementItem> calculateCreditStatements(const BigInt& balance, qint64 cardId,
    const CreditInfo& info, std::span<const LedgerEntry> records, int selectedYear, qint64 nowMs);
// The statements of the years firstSelectedYear..lastSelectedYear from one
// spread of the debt: year by year (ascending), each as
// calculateCreditStatements gives it.
std::vector<CreditStatementItem> calculateCreditStatementsOfYears(const BigInt& balance, qint64 cardId,
    const CreditInfo& info, std::span<const LedgerEntry> records, int firstSelectedYear, int lastSelectedYear,
    qint64 nowMs);

bool isFutureEmptyCreditStatement(const CreditStatementItem& item, qint64 nowMs);
VisibleCreditStatements filterVisibleCreditStatements(bool showFutureEmpty,
    const std::vector<CreditStatementItem>& items, qint64 nowMs);
// The oldest issued statement with something remaining, in the current year.
std::optional<CreditPendingBannerInfo> findPendingRepaymentBanner(int selectedYear,
    const std::vector<CreditStatementItem>& items, qint64 nowMs);

// Days a purchase made today stays free of interest (purchase day and due
// day both count); 0 without bill or repayment day.
int calculateInterestFreeDays(const CreditInfo& info, qint64 nowMs);

// The balance less the unbilled instalments that count against the card.
BigInt calculateCardDisplayBalance(const BigInt& balance,
    const std::optional<std::vector<UncreditedInstallment>>& installments);
// "b" + "i" over all entries, whatever their flags.
BigInt calculateTotalUncreditedInstallments(const std::optional<std::vector<UncreditedInstallment>>& installments);

// The limit and available amount of `card`, alone or in its shared group.
// Members of a group are converted into the main card's currency; a member
// (or main card) without currency counts as "CNY".
SharedLimitResult calculateSharedLimit(const std::vector<SharedGroupCard>& cards, qint64 nowMs,
    const std::optional<RateTable>& rates, const SharedGroupCard& card);

} // namespace zm
