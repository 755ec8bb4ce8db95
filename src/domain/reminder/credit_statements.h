// The issued and still unpaid statements of one credit card, as the due
// reminders see them: the card's records are cut into billing cycles (bill
// date and due date each), every cycle is totalled, and the card's present
// debt is spread over the cycles from the newest backwards. The issued
// cycles that receive a share are the unpaid statements. Pure; reads only
// its arguments and now.
//
// The cycle totals differ from the statement screen's (installment
// credit_cycle.h): repayments, advances and instalment bills count nothing
// here, and a linked bill that does not touch the card counts with its own
// listed amount.
#pragma once

#include "core/decimal.h"
#include "domain/ledger/ledger_entry.h"
#include "domain/periodic/periodic_records.h"

#include <QDate>
#include <QHash>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace zm::reminder {

// One record row that touches a credit card in debt.
struct DueReminderRecordInput {
    QString recordId;
    qint64 recordTime = 0;
    qint64 type = 0;
    qint64 subType = -1;
    BigInt moneyMinor = 0;
    qint64 assetId = -1;
    qint64 fromAssetId = -1;
    qint64 toAssetId = -1;
    bool excludeExIn = false;
    std::optional<QString> installment;
    std::optional<QString> extraInfo;
    std::optional<QString> relInfo;
};

// The records read once: every view in input order, and by record id (a
// later record with the same id replaces the earlier one).
struct CreditRecordViews {
    std::vector<ledger::LedgerEntry> views;

    // The view of `recordId`, or null. Only linked bills are looked up, and
    // few cards hold any: the index by id is built on the first call.
    const ledger::LedgerEntry* find(const QString& recordId) const;

private:
    mutable std::optional<QHash<QString, qsizetype>> m_indexById;
};

// Side data and relations that cannot be read (not an object, not JSON at
// all, a snapshot of the wrong shape) make the record count without a
// snapshot or without links. Never fails.
CreditRecordViews parseCreditRecords(const std::vector<DueReminderRecordInput>& records);
// Index lists of the views per card: a view joins its account, its source
// account when different, and its target account when different from both
// (ids above 0 only); lists keep input order.
QHash<qint64, std::vector<qsizetype>> groupCreditRecordsByCard(const CreditRecordViews& records);

// One billing cycle of a card.
struct CreditCycleWindow {
    qint64 startMs = 0; // inclusive
    qint64 endMs = 0; // inclusive
    QDate billDate;
    std::optional<QDate> dueDate;
    bool operator==(const CreditCycleWindow&) const = default;
};

// The card settings the cycles need (CreditInfo's keys).
struct CreditCycleSettings {
    int billDay = -1; // 1..31, -2 last day of month, -1 unset
    bool billDayCounted = true;
    int repaymentDay = -1; // 1..31, -2 last day of month, -1 unset
    bool repaymentAfterBillDay = false;
};

// The cycle whose bill date falls in (year, month), or, for bill day 1 not
// counted, on the 1st of the month after.
CreditCycleWindow buildCreditCycleWindow(const CreditCycleSettings& settings, int month, int year);
// The due date of a bill, none for an unset repayment day: `repaymentDay`
// days after the bill when `afterBillDay`, else the first date after the
// bill whose day is the repayment day clamped to its month.
std::optional<QDate> computeCreditDueStartDate(bool afterBillDay, int repaymentDay, QDate billDate);
// What one view adds to a cycle total of `cardId` (signed). Fails with
// corruptData when the view's link lists cannot be read.
BigInt creditStatementContribution(qint64 cardId, const ledger::LedgerEntry& view, const CreditRecordViews& all);
// The cycle's total over the card's views inside the window; 0 when negative.
BigInt calculateCreditStatementMinor(qint64 cardId, const std::vector<qsizetype>& cardViews,
                                     const CreditRecordViews& all, const CreditCycleWindow& window);

// Unpaid amount (> 0) per due date, in the order the due dates were first met.
using UnpaidCreditStatements = std::vector<std::pair<periodic::CalendarDate, BigInt>>;

// The card's issued statements that its present debt still covers. Empty for
// a balance of 0 or more, for credit settings that cannot be read, and for a
// card without bill day or repayment day. With `dueFrom`, statements due
// before that day are left out (the cycles are walked newest first and end
// there: older cycles fall due earlier still; the newer ones' shares do not
// depend on them). Fails with corruptData only when a view's link lists
// cannot be read.
UnpaidCreditStatements findUnpaidIssuedCreditStatements(qint64 cardId, const BigInt& balance,
                                                        const std::optional<QString>& creditInfo,
                                                        const std::vector<qsizetype>& cardViews,
                                                        const CreditRecordViews& all, qint64 nowMs,
                                                        std::optional<QDate> dueFrom = std::nullopt);

} // namespace zm::reminder
