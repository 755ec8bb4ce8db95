/*
 * Turns a card's bill day and repayment settings into statement periods, sums the ledger records
 * of each period and spreads the card's present debt over the statements. computePeriod fixes the
 * dates with the help of computeDueDateRange, and PeriodTally sums the records between them.
 * calculateCreditStatementsOfYears joins both for a range of years; its items are what the helpers
 * that hide, drop or pick statements work on. Day settings share two codes: -1 for not set and -2
 * for the last day of the month. A negative balance is debt.
 */
#include "domain/installment/credit_cycle.h"
#include "core/big_sum.h"
#include "core/calendar.h"

#include "domain/ledger/billing_period.h"
#include "domain/periodic/periodic_records.h"

#include <QTime>

#include <algorithm>

namespace zm::installment {

namespace {

QDateTime dayStart(const LocalClock& clock, QDate date) { return clock.startOfDay(date); }

QDateTime dayEnd(const LocalClock& clock, QDate date) { return clock.endOfDay(date); }

// Adds absolute amounts, so opposite signs cannot cancel: the sum is 0 only when there are no
// links or each amount is 0. PeriodTally::add relies on this to tell whether anything is linked.
BigInt sumLinks(const std::optional<ledger::BillLinks>& links,
                const QHash<QString, const ledger::LedgerEntry*>& recordsById, qint64 cardId)
{
    BigInt total = 0;
    if (!links)
        return total;
    for (const ledger::LinkedBill& bill : links->links) {
        const auto it = recordsById.constFind(bill.childId);
        // The child record's amount as this card sees it comes first; a child missing from the
        // index falls back to the amount stored with the link.
        const BigInt amount = it != recordsById.constEnd() ? creditRecordAmount(**it, cardId) : bill.amountMinor;
        total += absOf(amount);
    }
    return total;
}

CreditStatementPeriod periodOf(const LocalClock& clock, const ledger::CreditInfo& info, int year, int month)
{
    // The month stands third and the year last among other integers, so a swapped pair would still
    // compile.
    return computePeriod(clock, static_cast<int>(info.billDay()), info.billDayCounted(), month,
                         info.repaymentAfterBillDay(), static_cast<int>(info.repaymentDay()),
                         static_cast<int>(info.repaymentDayEnd()), year);
}

CreditStatementPeriod adjacentPeriod(const LocalClock& clock, const ledger::CreditInfo& info,
                                     const CreditStatementPeriod& period, int monthOffset)
{
    const qint64 t = static_cast<qint64>(period.year) * 12 + period.month - 1 + monthOffset;
    // Keeps the remainder in 0..11 for a negative t too, as % takes the sign of the dividend. One
    // month before January 2024: t = 24287, mod = 11, which gives December 2023.
    const qint64 mod = ((t % 12) + 12) % 12;
    return periodOf(clock, info, static_cast<int>((t - mod) / 12), static_cast<int>(mod) + 1);
}

} // namespace

// Issued from the first moment of the statement date, not only on the day after.
bool CreditStatementPeriod::isIssued(qint64 nowMs) const { return localDateOf(nowMs) >= statementDate; }

// The day a setting falls on in a given month: -2 and days the month lacks give its last day (31
// in April gives 30), anything else below 1 gives the 1st.
int anchorDay(int year, int month, int day)
{
    const int n = periodic::daysInMonth(year, month);
    if (day == -2 || day > n)
        return n;
    if (day >= 1)
        return day;
    return 1;
}

// Same rule as anchorDay, but the day comes first in the parameters.
int clampRepaymentDay(int day, int year, int month) { return anchorDay(year, month, day); }

CreditStatementPeriod computePeriod(int billDay, bool billDayCounted, int month, bool afterBillDay, int repaymentDay,
                                    int repaymentDayEnd, int year)
{
    const LocalClock clock;
    return computePeriod(clock, billDay, billDayCounted, month, afterBillDay, repaymentDay, repaymentDayEnd, year);
}

// Builds the statement labelled with this month. Usually it runs from the previous month's bill
// day to this month's, both ends inclusive, and billDayCounted decides which of two neighbouring
// statements owns the bill day. Neighbours meet without gap or overlap because both clamp the
// shared bill day through anchorDay.
CreditStatementPeriod computePeriod(const LocalClock& clock, int billDay, bool billDayCounted, int month,
                                    bool afterBillDay, int repaymentDay, int repaymentDayEnd, int year)
{
    // The labelled month carried into range by arithmetic (splitting a date
    // into its parts is what costs here).
    const qint64 total = static_cast<qint64>(year) * 12 + (month - 1);
    // Floor division lets the month lie outside 1..12: month 0 of 2024 gives total 24287, hence y
    // = 2023 and m = 12.
    const int y = static_cast<int>(floorDiv(total, 12));
    const int m = static_cast<int>(total - static_cast<qint64>(y) * 12) + 1;
    const QDate first(y, m, 1);
    const int prevYear = m == 1 ? y - 1 : y;
    const int prevMonth = m == 1 ? 12 : m - 1;
    CreditStatementPeriod period;
    period.year = y;
    period.month = m;
    // With these settings the period is exactly the calendar month. For day 1 not counted, the
    // general branch would yield the month before instead.
    if ((billDay == 1 && !billDayCounted) || (billDay == -2 && billDayCounted)) {
        // Day 0 of the next month means the last day of this one; in December m + 1 is 13, so this
        // relies on normalizedDate to carry the year.
        const QDate last = ledger::normalizedDate(y, m + 1, 0);
        period.start = dayStart(clock, first);
        period.end = dayEnd(clock, last);
        // Not counted, the statement is dated the 1st of the next month, so a December period is
        // issued in the following year.
        period.statementDate = billDayCounted ? last : last.addDays(1);
    } else {
        // Bill day 31 for March 2023: p = 28 and c = 31. Counted, the period runs from 1 to 31
        // March; not counted, from 28 February to 30 March.
        const int p = anchorDay(prevYear, prevMonth, billDay);
        const int c = anchorDay(y, m, billDay);
        if (billDayCounted) {
            // When the bill day is the month's last day, p + 1 lies past its end, which a plain
            // QDate would turn into an invalid date.
            period.start = dayStart(clock, ledger::normalizedDate(prevYear, prevMonth, p + 1));
            period.end = dayEnd(clock, QDate(y, m, c));
        } else {
            period.start = dayStart(clock, QDate(prevYear, prevMonth, p));
            period.end = dayEnd(clock, ledger::normalizedDate(y, m, c - 1));
        }
        period.statementDate = QDate(y, m, c);
    }
    period.startEpochMs = period.start.toMSecsSinceEpoch();
    period.endEpochMs = period.end.toMSecsSinceEpoch();
    const auto [due, dueEnd] = computeDueDateRange(afterBillDay, repaymentDay, repaymentDayEnd, period.statementDate);
    period.hasDueDate = due.has_value();
    // Without a due date this holds the statement date, so readers must test hasDueDate first, as
    // findPendingRepaymentBanner does.
    period.dueDate = due.value_or(period.statementDate);
    period.dueEndDate = dueEnd;
    return period;
}

// The next repayment day strictly after the statement date: in the same month if it is still
// ahead, else in the following one. A statement on the repayment day itself is therefore due a
// month later.
QDate computeDueDate(int repaymentDay, QDate statementDate)
{
    const int d = statementDate.day();
    const int n = statementDate.daysInMonth();
    const QDate next = QDate(statementDate.year(), statementDate.month(), 1).addMonths(1);
    if (repaymentDay == -2) {
        if (d < n)
            return QDate(statementDate.year(), statementDate.month(), n);
        return QDate(next.year(), next.month(), next.daysInMonth());
    }
    const int inNext = clampRepaymentDay(repaymentDay, next.year(), next.month());
    if (d >= repaymentDay)
        return QDate(next.year(), next.month(), inNext);
    const int c = clampRepaymentDay(repaymentDay, statementDate.year(), statementDate.month());
    // Needed beside the comparison with the raw day when the month lacks that day: for repayment
    // day 31 and a statement on 30 April, 30 is below 31 but equals c = 30, so the due date
    // becomes 31 May instead of the statement date.
    if (d >= c)
        return QDate(next.year(), next.month(), inNext);
    return QDate(statementDate.year(), statementDate.month(), c);
}

// Gives the first due date and, when the settings span several days, the last one. afterBillDay
// decides how both numbers are read: as days counted from the statement date, or as days of a
// month.
std::pair<std::optional<QDate>, std::optional<QDate>> computeDueDateRange(bool afterBillDay, int repaymentDay,
                                                                          int repaymentDayEnd, QDate statementDate)
{
    if (repaymentDay == -1)
        return {std::nullopt, std::nullopt};
    const int b = repaymentDayEnd;
    if (afterBillDay) {
        // Values below 1, -2 included, mean due on the statement date. Offsets 20 and 25 after 5
        // May give 25 to 30 May; an end not beyond the start gives a single date.
        const int a = repaymentDay < 1 ? 0 : repaymentDay;
        const QDate due = statementDate.addDays(a);
        if (b == -1 || b <= a)
            return {due, std::nullopt};
        return {due, statementDate.addDays(b)};
    }
    const int a = repaymentDay;
    const QDate due = computeDueDate(a, statementDate);
    if (b == -1 || b == a)
        return {due, std::nullopt};
    // An end day earlier in the month than the start belongs to the following month: days 25 and 5
    // with a statement on 10 March give 25 March to 5 April. A start on the last day always moves
    // the end on, since its own month has no later day.
    if (a == -2 || (b != -2 && b < a)) {
        const QDate after = QDate(due.year(), due.month(), 1).addMonths(1);
        return {due, QDate(after.year(), after.month(), clampRepaymentDay(b, after.year(), after.month()))};
    }
    // Both fall in one month, the end clamped to it: days 5 and 31 with a due date of 5 April end
    // on 30 April.
    return {due, QDate(due.year(), due.month(), clampRepaymentDay(b, due.year(), due.month()))};
}

CreditStatementPeriod adjacentCreditPeriod(const ledger::CreditInfo& info, const CreditStatementPeriod& period,
                                           int monthOffset)
{
    const LocalClock clock;
    return adjacentPeriod(clock, info, period, monthOffset);
}

CreditStatementPeriod adjacentCreditPeriod(const LocalClock& clock, const ledger::CreditInfo& info,
                                           const CreditStatementPeriod& period, int monthOffset)
{
    return adjacentPeriod(clock, info, period, monthOffset);
}

CreditStatementPeriod currentCreditPeriodForToday(const ledger::CreditInfo& info, qint64 nowMs)
{
    const LocalClock clock;
    return currentCreditPeriodForToday(clock, info, nowMs);
}

// Tries the period labelled with today's month, then its neighbours. With bill day 10 counted, on
// 15 March the March period is already over, so the April one (11 March to 10 April) is returned.
CreditStatementPeriod currentCreditPeriodForToday(const LocalClock& clock, const ledger::CreditInfo& info, qint64 nowMs)
{
    const QDate today = clock.dateOf(nowMs);
    // Noon instead of nowMs makes the answer depend on the date alone and keeps it clear of the
    // day's bounds, where clock changes often fall.
    const qint64 noon = clock.at(today, QTime(12, 0)).toMSecsSinceEpoch();
    const CreditStatementPeriod period = periodOf(clock, info, today.year(), today.month());
    if (period.contains(noon))
        return period;
    const CreditStatementPeriod next = adjacentPeriod(clock, info, period, 1);
    if (next.contains(noon))
        return next;
    const CreditStatementPeriod previous = adjacentPeriod(clock, info, period, -1);
    if (previous.contains(noon))
        return previous;
    return period;
}

// Without a currency snapshot this is the record's own amount. A transfer out of the card takes
// the source side; everything else, a transfer into the card included, takes the account amount
// or, lacking one, the record's own.
BigInt creditRecordAmount(const ledger::LedgerEntry& record, qint64 cardId)
{
    if (!record.curr)
        return record.moneyMinor;
    if (record.type == ledger::RecordType::transfer && record.fromAssetId == cardId)
        return record.curr->sourceMinor;
    return record.curr->accountMinor.value_or(record.moneyMinor);
}

BigInt sumLinkedRefunds(const ledger::LedgerEntry& record,
                        const QHash<QString, const ledger::LedgerEntry*>& recordsById, qint64 cardId)
{
    return sumLinks(record.relations.refunds(), recordsById, cardId);
}

BigInt sumLinkedReimbursements(const ledger::LedgerEntry& record,
                               const QHash<QString, const ledger::LedgerEntry*>& recordsById, qint64 cardId)
{
    return sumLinks(record.relations.reimbursements(), recordsById, cardId);
}

namespace {

// The running sums of one statement; records are added in any order.
struct PeriodTally {
    int billCount = 0;
    // May go below 0 while records are added, since refunds can come before the spending; only
    // amounts() cuts it off.
    BigSum spent;
    BigSum instalments;

    // `recordsById()` gives record id -> record; it is asked only for a
    // reimbursable expense, whose links it follows.
    template <typename IndexFn>
    void add(const ledger::LedgerEntry& r, qint64 cardId, IndexFn&& recordsById);
    CreditPeriodAmounts amounts() const;
};

// Sorts one record into the sums. The first matching branch wins, so the order of the tests is
// part of the rule. The caller has already checked that the record lies in the period.
template <typename IndexFn>
void PeriodTally::add(const ledger::LedgerEntry& r, qint64 cardId, IndexFn&& recordsById)
{
    // Money moved onto the card pays debt off. It reaches the statements through the balance, as
    // their paid part, and would count twice if it lowered the statement amount too.
    if (r.type == ledger::RecordType::transfer && r.toAssetId == cardId)
        return;
    if (r.type == ledger::RecordType::advanceIncome || r.type == ledger::RecordType::advanceExpense)
        return;
    // Counted before the types are told apart, so even a record that changes neither sum keeps its
    // statement from being taken for an empty one.
    ++billCount;
    BigSum& s = spent;
    BigSum& n = instalments;
    // The record's own amount needs no copy (most records: no snapshot).
    const BigInt converted = r.curr ? creditRecordAmount(r, cardId) : BigInt(0);
    const BigInt& a = r.curr ? converted : r.moneyMinor;
    // Most records carry no relations: no JSON to read then.
    const bool refund = !r.relations.raw().is_null() && r.isRefundOfAnother();
    // These flags only give the direction of the type. Whether this card is the account concerned
    // is tested in the branches below; if it is not, the record falls through to its subtype.
    const bool paysFromCard = r.type == ledger::RecordType::transfer || r.type == ledger::RecordType::lending
        || r.type == ledger::RecordType::repayment
        || (r.type == ledger::RecordType::loanInterest && r.subType == ledger::RecordSubType::outgoing);
    const bool paysIntoCard = r.type == ledger::RecordType::borrowing || r.type == ledger::RecordType::collection
        || (r.type == ledger::RecordType::loanInterest && r.subType == ledger::RecordSubType::incoming);
    if (r.type == ledger::RecordType::reimbursementReceipt) {
        s.subtractMagnitude(a);
    } else if (refund && r.type == ledger::RecordType::income) {
        // A refund of type income raises the sum, other refunds lower it. Both are tested before
        // the plain types, where an income would be subtracted.
        s.addMagnitude(a);
    } else if (refund) {
        s.subtractMagnitude(a);
    } else if (r.type == ledger::RecordType::billInstallment) {
        // Goes into the instalment sum alone, so that sum can exceed the spent one; amounts()
        // allows for this.
        n.addMagnitude(a);
    } else if (r.type == ledger::RecordType::balanceAdjustment) {
        s.subtract(a);
    } else if (r.type == ledger::RecordType::expense || r.type == ledger::RecordType::fee
               || r.type == ledger::RecordType::installmentPrincipal) {
        // Added with its sign, so a negative expense lowers the sum. A record with an instalment
        // key enters both sums, and amounts() then takes it out of the normal part.
        s.add(a);
        if (r.hasInstallmentKey())
            n.add(a);
    } else if (r.type == ledger::RecordType::income) {
        s.subtract(a);
    } else if (r.type == ledger::RecordType::reimbursableExpense) {
        const QHash<QString, const ledger::LedgerEntry*>& index = recordsById();
        const bool unlinked = sumLinkedRefunds(r, index, cardId) == 0 && sumLinkedReimbursements(r, index, cardId) == 0;
        // With nothing linked the expense counts by its magnitude; once a refund or reimbursement
        // is linked it counts with its sign.
        if (unlinked)
            s.addMagnitude(a);
        else
            s.add(a);
    } else if (paysFromCard && r.fromAssetId == cardId) {
        s.addMagnitude(a);
    } else if (paysIntoCard && r.toAssetId == cardId) {
        s.subtractMagnitude(a);
    } else if ((r.type == ledger::RecordType::borrowing || r.type == ledger::RecordType::collection)
               && r.fromAssetId == cardId) {
        s.addMagnitude(a);
    } else if (r.subType == ledger::RecordSubType::outgoing) {
        // No type or account rule matched, so the subtype alone gives the direction; a record with
        // neither subtype leaves the sums as they are.
        s.addMagnitude(a);
    } else if (r.subType == ledger::RecordSubType::incoming) {
        s.subtractMagnitude(a);
    }
}

CreditPeriodAmounts PeriodTally::amounts() const
{
    CreditPeriodAmounts out;
    out.billCount = billCount;
    const BigInt spentTotal = spent.value();
    const BigInt instalmentTotal = instalments.value();
    // A period with more money back than spent counts as 0, so it takes no share of the debt later
    // on.
    out.statementAmount = spentTotal > 0 ? spentTotal : BigInt(0);
    const BigInt nn = instalmentTotal > 0 ? instalmentTotal : BigInt(0);
    out.installmentAmount = nn;
    // Spent 500 with instalments 200 leaves 300; spent 100 with instalments 200 leaves 0, not
    // -100.
    out.normalAmount = out.statementAmount >= nn ? BigInt(out.statementAmount - nn) : BigInt(0);
    return out;
}

// Record id -> record, built on first use: only a reimbursable expense
// needs it, to follow its links.
class LazyLinkIndex {
public:
    // Keeps a view of the records and later pointers into it, so they must outlive the index and
    // stay where they are.
    explicit LazyLinkIndex(std::span<const ledger::LedgerEntry> records) : m_records(records) {}
    const QHash<QString, const ledger::LedgerEntry*>& operator()()
    {
        if (!m_index) {
            m_index.emplace();
            m_index->reserve(static_cast<qsizetype>(m_records.size()));
            // When two records share an id, the later one in the span replaces the earlier.
            for (const ledger::LedgerEntry& r : m_records)
                m_index->insert(r.recordId, &r);
        }
        return *m_index;
    }

private:
    std::span<const ledger::LedgerEntry> m_records;
    std::optional<QHash<QString, const ledger::LedgerEntry*>> m_index;
};

} // namespace

// Sums a single period by scanning all the records, which may come in any order; both bounds are
// inclusive. The hash serves only to follow links.
CreditPeriodAmounts calculatePeriodStatement(qint64 cardId, const CreditStatementPeriod& period,
                                             const QHash<QString, const ledger::LedgerEntry*>& recordsById,
                                             std::span<const ledger::LedgerEntry> records)
{
    const qint64 startMs = period.startMs();
    const qint64 endMs = period.endMs();
    PeriodTally tally;
    const auto index = [&]() -> const QHash<QString, const ledger::LedgerEntry*>& { return recordsById; };
    for (const ledger::LedgerEntry& r : records) {
        if (r.recordTime >= startMs && r.recordTime <= endMs)
            tally.add(r, cardId, index);
    }
    return tally.amounts();
}

// The caller vouches for the order, which is checked only where assertions are compiled in.
RecordsByTime::RecordsByTime(std::span<const ledger::LedgerEntry> records, NewestFirst) : m_records(records)
{
    Q_ASSERT(
        std::is_sorted(records.begin(), records.end(), [](const ledger::LedgerEntry& a, const ledger::LedgerEntry& b) {
            return a.recordTime > b.recordTime;
        }));
}

// Records already newest first are read in place and m_sorted stays empty; otherwise pointers are
// sorted, not the records. Either way the caller's records must outlive this object.
RecordsByTime::RecordsByTime(std::span<const ledger::LedgerEntry> records) : m_records(records)
{
    const auto newerFirst = [](const ledger::LedgerEntry& a, const ledger::LedgerEntry& b) {
        return a.recordTime > b.recordTime;
    };
    if (std::is_sorted(records.begin(), records.end(), newerFirst))
        return;
    m_sorted.reserve(records.size());
    for (const ledger::LedgerEntry& r : records)
        m_sorted.push_back(&r);
    // Stable, so records of the same moment keep the caller's order.
    std::stable_sort(m_sorted.begin(), m_sorted.end(), [](const ledger::LedgerEntry* a, const ledger::LedgerEntry* b) {
        return a->recordTime > b->recordTime;
    });
}

// The sums remembered in byTime end with this call. A caller that asks repeatedly about the same
// records should keep a RecordsByTime and use the overload below.
std::vector<CreditStatementItem> calculateCreditStatementsOfYears(const BigInt& balance, qint64 cardId,
                                                                  const ledger::CreditInfo& info,
                                                                  std::span<const ledger::LedgerEntry> records,
                                                                  int firstSelectedYear, int lastSelectedYear,
                                                                  qint64 nowMs)
{
    const RecordsByTime byTime(records);
    return calculateCreditStatementsOfYears(balance, cardId, info, byTime, firstSelectedYear, lastSelectedYear, nowMs);
}

// Builds and sums the periods of all the years that matter, hands the debt out from the newest
// statement down, then returns those dated in the selected years. The result is empty without a
// bill day or for a reversed range.
std::vector<CreditStatementItem> calculateCreditStatementsOfYears(const BigInt& balance, qint64 cardId,
                                                                  const ledger::CreditInfo& info,
                                                                  const RecordsByTime& byTime, int firstSelectedYear,
                                                                  int lastSelectedYear, qint64 nowMs)
{
    const int billDay = static_cast<int>(info.billDay());
    if (billDay == -1 || lastSelectedYear < firstSelectedYear)
        return {};
    const bool counted = info.billDayCounted();
    const int repaymentDay = static_cast<int>(info.repaymentDay());
    const int repaymentDayEnd = static_cast<int>(info.repaymentDayEnd());
    const bool afterBillDay = info.repaymentAfterBillDay();

    // The present debt is spread over the statements newest first, so only
    // the statements issued from the first selected year on matter: the
    // periods of the year before (its December may be issued on 1 January)
    // up to the year after the later of the last selected and the present
    // year.
    const LocalClock clock;
    const QDate today = clock.dateOf(nowMs);
    const int nowYear = today.year();
    // A year's spread starts at the year after the later of that year and
    // the present one, so future years are spread one by one.
    if (lastSelectedYear > nowYear && lastSelectedYear > firstSelectedYear) {
        std::vector<CreditStatementItem> items;
        // In 2024, a range of 2024 to 2026 becomes three calls of one year each. A single year
        // cannot enter this branch again, so the recursion is one level deep. Years rise as in the
        // final sort, and byTime spares summing shared periods twice.
        for (int y = firstSelectedYear; y <= lastSelectedYear; ++y) {
            std::vector<CreditStatementItem> year =
                calculateCreditStatementsOfYears(balance, cardId, info, byTime, y, y, nowMs);
            items.insert(items.end(), std::make_move_iterator(year.begin()), std::make_move_iterator(year.end()));
        }
        return items;
    }
    const int firstYear = firstSelectedYear - 1;
    const int lastYear = std::max(lastSelectedYear, nowYear) + 1;
    // One index for the whole call, over all the records, since a linked bill may lie outside the
    // period being summed.
    LazyLinkIndex index(byTime.all());

    struct Entry {
        CreditStatementPeriod period;
        CreditPeriodAmounts amounts;
    };
    std::vector<Entry> entries;
    entries.reserve(static_cast<size_t>(lastYear + 1 - firstYear) * 12);
    for (int y = firstYear; y <= lastYear; ++y) {
        for (int m = 1; m <= 12; ++m) {
            // The card and each setting passed to computePeriod must be part of the key: one left
            // out would bring back sums made for other dates.
            const RecordsByTime::PeriodKey key{cardId,       billDay,         counted, afterBillDay,
                                               repaymentDay, repaymentDayEnd, y,       m};
            if (const RecordsByTime::SummedPeriod* known = byTime.summed(key)) {
                entries.push_back({known->period, known->amounts});
                continue;
            }
            CreditStatementPeriod period =
                computePeriod(clock, billDay, counted, m, afterBillDay, repaymentDay, repaymentDayEnd, y);
            PeriodTally tally;
            byTime.forEachIn(period.startMs(), period.endMs(),
                             [&](const ledger::LedgerEntry& r) { tally.add(r, cardId, index); });
            // Stored as a copy first, because the next line moves the period away.
            byTime.remember(key, {period, tally.amounts()});
            entries.push_back({std::move(period), tally.amounts()});
        }
    }
    // Newest statement first. The periods were built oldest first and their
    // statement dates rise with them, so the order is the reverse one; a
    // stable sort of the positions where they do not.
    std::vector<size_t> newestFirst(entries.size());
    for (size_t k = 0; k < entries.size(); ++k)
        newestFirst[k] = entries.size() - 1 - k;
    // Equal dates count as not rising: plain reversal would turn them round, while the stable sort
    // keeps them as built.
    const bool rising = std::adjacent_find(entries.begin(), entries.end(),
                                           [](const Entry& a, const Entry& b) {
                                               return !(a.period.statementDate < b.period.statementDate);
                                           })
        == entries.end();
    if (!rising) {
        for (size_t k = 0; k < entries.size(); ++k)
            newestFirst[k] = k;
        std::stable_sort(newestFirst.begin(), newestFirst.end(), [&entries](size_t a, size_t b) {
            return entries[a].period.statementDate > entries[b].period.statementDate;
        });
    }

    // A balance of 0 or more leaves no debt, so every statement comes out fully paid.
    BigInt debt = balance < 0 ? BigInt(-balance) : BigInt(0);
    std::vector<CreditStatementItem> items;
    std::vector<int> itemYears;
    for (const size_t k : newestFirst) {
        Entry& e = entries[k];
        // Debt 500 over statement amounts of 300, 400 and 200, newest first: remaining becomes
        // 300, 200 and 0, and paid 0, 200 and 200.
        const BigInt remaining = debt < e.amounts.statementAmount ? debt : e.amounts.statementAmount;
        debt -= remaining;
        const int year = e.period.statementDate.year();
        // Skipped only after its share has left the debt: a newer statement outside the selection
        // must still absorb its part, or older ones would show too much remaining.
        if (year < firstSelectedYear || year > lastSelectedYear)
            continue;
        itemYears.push_back(year);
        CreditStatementItem item;
        item.statementAmount = e.amounts.statementAmount;
        item.installmentAmount = e.amounts.installmentAmount;
        item.remaining = remaining;
        item.paid = e.amounts.statementAmount - remaining;
        item.billCount = e.amounts.billCount;
        item.isIssued = today >= e.period.statementDate; // as period.isIssued(nowMs)
        item.period = std::move(e.period);
        items.push_back(std::move(item));
    }
    // By the year of the statement date, then month highest first (items
    // are already in statement-date order, newest first).
    std::vector<std::pair<int, size_t>> order;
    order.reserve(items.size());
    for (size_t k = 0; k < items.size(); ++k)
        order.emplace_back(itemYears[k], k);
    // The label month can differ from the month of the date. With bill day 1 not counted, the
    // statement labelled December 2023 is dated 1 January 2024, so it belongs to 2024 and stands
    // before that year's November.
    std::stable_sort(order.begin(), order.end(), [&items](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : items[a.second].period.month > items[b.second].period.month;
    });
    std::vector<CreditStatementItem> sorted;
    sorted.reserve(items.size());
    for (const auto& [year, k] : order)
        sorted.push_back(std::move(items[k]));
    return sorted;
}

std::vector<CreditStatementItem> calculateCreditStatements(const BigInt& balance, qint64 cardId,
                                                           const ledger::CreditInfo& info,
                                                           std::span<const ledger::LedgerEntry> records,
                                                           int selectedYear, qint64 nowMs)
{
    return calculateCreditStatementsOfYears(balance, cardId, info, records, selectedYear, selectedYear, nowMs);
}

std::vector<CreditStatementItem> calculateCreditStatements(const BigInt& balance, qint64 cardId,
                                                           const ledger::CreditInfo& info, const RecordsByTime& records,
                                                           int selectedYear, qint64 nowMs)
{
    return calculateCreditStatementsOfYears(balance, cardId, info, records, selectedYear, selectedYear, nowMs);
}

// Holds only for a period that has not begun and has nothing in it; the running period is never
// taken for one, even when empty.
bool isFutureEmptyCreditStatement(const CreditStatementItem& item, qint64 nowMs)
{
    return !item.isIssued && localDateOf(nowMs) < item.period.start.date() && item.billCount == 0
        && item.statementAmount == 0 && item.paid == 0 && item.remaining == 0 && item.installmentAmount == 0;
}

std::vector<CreditStatementItem> dropStatementsBeforeCard(std::vector<CreditStatementItem> items, qint64 cardCreatedMs)
{
    // Measured from the start of the creation day, so a period that includes this day stays
    // whatever the hour the card was added.
    const qint64 firstDayMs = localDateOf(cardCreatedMs).startOfDay().toMSecsSinceEpoch();
    const auto beforeCard = [firstDayMs](const CreditStatementItem& item) {
        // A period with a record or an amount stays even if it ended before the card was created,
        // so backdated records remain visible.
        return item.period.endMs() < firstDayMs && item.billCount == 0 && item.statementAmount == 0
            && item.installmentAmount == 0 && item.remaining == 0 && item.paid == 0;
    };
    items.erase(std::remove_if(items.begin(), items.end(), beforeCard), items.end());
    return items;
}

// The year of the statement date, not of today: with bill day 20 counted, 25 December 2024 lies in
// the January period and gives 2025.
int creditStatementYearOfToday(const ledger::CreditInfo& info, qint64 nowMs)
{
    return currentCreditPeriodForToday(info, nowMs).statementDate.year();
}

VisibleCreditStatements filterVisibleCreditStatements(bool showFutureEmpty,
                                                      const std::vector<CreditStatementItem>& items, qint64 nowMs)
{
    VisibleCreditStatements result;
    for (const CreditStatementItem& item : items) {
        // Counted whether or not such items are shown, so the number does not change with
        // showFutureEmpty.
        const bool futureEmpty = isFutureEmptyCreditStatement(item, nowMs);
        if (futureEmpty)
            ++result.futureEmptyCount;
        if (showFutureEmpty || !futureEmpty)
            result.visible.push_back(item);
    }
    return result;
}

// Picks the oldest issued statement that still has debt left, and only when the selected year is
// the present one.
std::optional<CreditPendingBannerInfo>
findPendingRepaymentBanner(int selectedYear, const std::vector<CreditStatementItem>& items, qint64 nowMs)
{
    const QDate today = localDateOf(nowMs);
    if (selectedYear != today.year())
        return std::nullopt;
    const CreditStatementItem* oldest = nullptr;
    for (const CreditStatementItem& item : items) {
        if (!item.isIssued || item.remaining <= 0)
            continue;
        if (oldest == nullptr || item.period.statementDate < oldest->period.statementDate)
            oldest = &item;
    }
    if (oldest == nullptr)
        return std::nullopt;
    CreditPendingBannerInfo info;
    info.period = oldest->period;
    info.remaining = oldest->remaining;
    if (oldest->period.hasDueDate) {
        const QDate due = oldest->period.dueDate;
        // The due day itself is not overdue; the count is 1 on the day after. The first due date
        // decides, even when the settings give a range.
        info.overdue = today > due;
        // Calendar days between the two dates, so a daylight-saving day in
        // between (23 or 25 hours) still counts as one day.
        info.overdueDays = info.overdue ? static_cast<int>(due.daysTo(today)) : 0;
    }
    return info;
}

// Counts the days from today to the due date of the statement that a purchase made today would
// fall on, today and the due day included. Gives 0 when the bill day or the repayment day is not
// set.
int calculateInterestFreeDays(const ledger::CreditInfo& info, qint64 nowMs)
{
    const int billDay = static_cast<int>(info.billDay());
    const int repaymentDay = static_cast<int>(info.repaymentDay());
    if (billDay == -1 || repaymentDay == -1)
        return 0;
    const QDate today = localDateOf(nowMs);
    const int c = anchorDay(today.year(), today.month(), billDay);
    QDate statement;
    // Must assign the bill day as computePeriod does. With bill day 5 counted and repayment day
    // 25, 5 March is due on 25 March (21 days), while 6 March waits for the April statement and is
    // due on 25 April (51 days).
    if (today.day() < c) {
        statement = QDate(today.year(), today.month(), c);
    } else if (today.day() == c && info.billDayCounted()) {
        statement = today;
    } else {
        const QDate next = QDate(today.year(), today.month(), 1).addMonths(1);
        statement = QDate(next.year(), next.month(), anchorDay(next.year(), next.month(), billDay));
    }
    const auto due = computeDueDateRange(info.repaymentAfterBillDay(), repaymentDay,
                                         static_cast<int>(info.repaymentDayEnd()), statement)
                         .first;
    if (!due)
        return 0;
    return static_cast<int>(today.daysTo(*due)) + 1;
}

// The two parts of an entry are tested apart, so it may lower the balance by both, one or none.
// Balance -1000 with b = 300 and i = 20, where only cb is set, gives -1300.
BigInt calculateCardDisplayBalance(const BigInt& balance,
                                   const std::optional<std::vector<ledger::UncreditedInstallment>>& installments)
{
    BigInt result = balance;
    if (!installments)
        return result;
    for (const ledger::UncreditedInstallment& entry : *installments) {
        if (entry.cb)
            result -= entry.b;
        if (entry.ci)
            result -= entry.i;
    }
    return result;
}

// Adds b and i of each entry whatever cb and ci hold, unlike calculateCardDisplayBalance; without
// a list the total is 0.
BigInt
calculateTotalUncreditedInstallments(const std::optional<std::vector<ledger::UncreditedInstallment>>& installments)
{
    BigInt total = 0;
    if (!installments)
        return total;
    for (const ledger::UncreditedInstallment& entry : *installments)
        total += entry.b + entry.i;
    return total;
}

// Finds the main card whose limit applies, then adds the balances of the cards that share it. In a
// shared group, a card's own debt counts only if the card is itself in `cards`.
SharedLimitResult calculateSharedLimit(const std::vector<SharedGroupCard>& cards, qint64 nowMs,
                                       const std::optional<ledger::RateTable>& rates, const SharedGroupCard& card)
{
    const std::optional<qint64> s = card.creditInfo.sharedLimitAssetId();
    const SharedGroupCard* main = &card;
    bool shared = false;
    // A card that names no other is still shared, as the main card, when another one names it.
    if (!s || *s < 1) {
        shared = std::any_of(cards.begin(), cards.end(), [&](const SharedGroupCard& c) {
            const auto other = c.creditInfo.sharedLimitAssetId();
            return other && *other == card.id;
        });
    } else {
        // If the named card is not among `cards`, the card keeps its own limit and counts as not
        // shared.
        const auto it = std::find_if(cards.begin(), cards.end(), [&](const SharedGroupCard& c) { return c.id == *s; });
        if (it != cards.end()) {
            main = &*it;
            shared = true;
        }
    }

    SharedLimitResult result;
    result.limit = main->limitMinor + main->extra.activeTempAmount(nowMs);
    result.isShared = shared;
    if (!shared) {
        // Debt is negative, so adding it lowers the result: limit 10000 and a display balance of
        // -2000 leave 8000.
        result.available =
            result.limit + calculateCardDisplayBalance(card.balanceMinor, card.creditInfo.installments());
        return result;
    }
    // A missing currency means the anchor "CNY", for the main card and for
    // every member alike, so a member's debt is always converted into the
    // main card's currency.
    const QString mainCurrency = ledger::normalizeCurrency(main->currency).value_or(ledger::kAnchorCurrency);
    BigInt available = result.limit;
    for (const SharedGroupCard& member : cards) {
        const auto share = member.creditInfo.sharedLimitAssetId();
        // Members are the main card and those that name it directly; a chain of cards naming one
        // another is not followed.
        if (member.id != main->id && !(share && *share == main->id))
            continue;
        const BigInt display = calculateCardDisplayBalance(member.balanceMinor, member.creditInfo.installments());
        const QString memberCurrency = ledger::normalizeCurrency(member.currency).value_or(ledger::kAnchorCurrency);
        // Without a rate table the amounts are added unconverted: limit 10000 with -2000 and -1500
        // leaves 6500.
        available += rates ? rates->convert(display, memberCurrency, mainCurrency) : display;
    }
    result.available = available;
    return result;
}

} // namespace zm::installment
