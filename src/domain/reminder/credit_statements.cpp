#include "domain/reminder/credit_statements.h"
#include "core/local_zone.h"

#include "domain/installment/credit_cycle.h"
#include "domain/ledger/asset_extra.h"

#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <limits>

namespace zm::reminder {

namespace {

BigInt creditAbs(const BigInt& v) { return v < 0 ? BigInt(-v) : v; }

qint64 cycleStartMs(QDate date) { return localZoneWallMs(date, QTime(0, 0)); }

qint64 cycleEndMs(QDate date) { return localZoneWallMs(date, QTime(23, 59, 59, 999)); }

// The view touches the card in one of its three accounts.
bool touchesCard(const ledger::LedgerEntry& view, qint64 cardId)
{
    return view.assetId == cardId || view.fromAssetId == cardId || view.toAssetId == cardId;
}

// The absolute amounts of a link list: the linked record's own amount in the
// card's currency when it is one of the card's records, else the amount the
// list holds for it.
BigInt sumCreditLinks(const std::optional<ledger::BillLinks>& links, const CreditRecordViews& all, qint64 cardId)
{
    BigInt total = 0;
    if (!links)
        return total;
    for (const ledger::LinkedBill& bill : links->links) {
        const ledger::LedgerEntry* linked = all.find(bill.childId);
        total += linked && touchesCard(*linked, cardId) ? creditAbs(installment::creditRecordAmount(*linked, cardId))
                                                        : creditAbs(bill.amountMinor);
    }
    return total;
}

// The card's settings; none when a key cannot be read.
std::optional<CreditCycleSettings> readCycleSettings(const std::optional<QString>& creditInfo)
{
    try {
        const ledger::CreditInfo info = ledger::CreditInfo::parse(creditInfo);
        if (!info.configured() || !info.hasRepaymentSchedule())
            return std::nullopt;
        CreditCycleSettings s;
        s.billDay = static_cast<int>(info.billDay());
        s.billDayCounted = info.billDayCounted();
        s.repaymentDay = static_cast<int>(info.repaymentDay());
        s.repaymentAfterBillDay = info.repaymentAfterBillDay();
        return s;
    } catch (const Failure&) {
        return std::nullopt;
    }
}

// The card's contributions sorted by time with their prefix sums: the total
// of any window is two binary searches.
class CycleTotaller {
public:
    CycleTotaller(qint64 cardId, const std::vector<qsizetype>& cardViews, const CreditRecordViews& all)
    {
        // The positions are ordered by time first (records of one instant
        // keep their input order), so each amount is made once in place.
        std::vector<qsizetype> order(cardViews);
        std::stable_sort(order.begin(), order.end(), [&all](qsizetype a, qsizetype b) {
            return all.views[static_cast<size_t>(a)].recordTime < all.views[static_cast<size_t>(b)].recordTime;
        });
        m_times.reserve(order.size());
        m_prefix.reserve(order.size() + 1);
        m_prefix.emplace_back(0);
        for (qsizetype i : order) {
            const ledger::LedgerEntry& v = all.views[static_cast<size_t>(i)];
            m_times.push_back(v.recordTime);
            m_prefix.push_back(m_prefix.back() + creditStatementContribution(cardId, v, all));
        }
    }

    // The window's total, 0 when negative or when the window is empty.
    BigInt total(const CreditCycleWindow& w) const
    {
        if (w.endMs < w.startMs || w.endMs >= std::numeric_limits<qint64>::max())
            return 0;
        const BigInt sum = m_prefix[lower(w.endMs + 1)] - m_prefix[lower(w.startMs)];
        return sum < 0 ? BigInt(0) : sum;
    }

    // Whether any record time lies in [fromMs, toMs].
    bool anyBetween(qint64 fromMs, qint64 toMs) const
    {
        const size_t first = lower(fromMs);
        return first < m_times.size() && m_times[first] <= toMs;
    }

    // The oldest record time; none without records.
    std::optional<qint64> oldest() const
    {
        return m_times.empty() ? std::nullopt : std::optional<qint64>(m_times.front());
    }

private:
    size_t lower(qint64 ms) const
    {
        return static_cast<size_t>(std::lower_bound(m_times.begin(), m_times.end(), ms) - m_times.begin());
    }

    std::vector<qint64> m_times;
    std::vector<BigInt> m_prefix; // m_prefix[i]: the sum of the first i amounts
};

// Whether the cycle of (year, month) may hold one of the card's records.
// Every such cycle lies between the first of the month before and the end of
// the month (local time); the test widens that by two days on each side in
// UTC, which covers any zone offset, so a false answer means an empty cycle
// and skips the local-time conversions of building it.
bool cycleMayHoldRecords(const CycleTotaller& totals, int year, int month)
{
    constexpr qint64 kDayMs = 86400000;
    const QDate first(year, month, 1);
    const qint64 from = QDate(1970, 1, 1).daysTo(first.addMonths(-1)) * kDayMs - 2 * kDayMs;
    const qint64 to = QDate(1970, 1, 1).daysTo(first.addMonths(1)) * kDayMs + 2 * kDayMs;
    return totals.anyBetween(from, to);
}

} // namespace

CreditRecordViews parseCreditRecords(const std::vector<DueReminderRecordInput>& records)
{
    CreditRecordViews out;
    out.views.reserve(records.size());
    for (const DueReminderRecordInput& in : records) {
        ledger::LedgerEntry v;
        v.recordId = in.recordId;
        v.recordTime = in.recordTime;
        v.type = ledger::recordTypeOf(in.type);
        v.subType = in.subType;
        v.moneyMinor = in.moneyMinor;
        v.assetId = in.assetId;
        v.fromAssetId = in.fromAssetId;
        v.toAssetId = in.toAssetId;
        v.excludeExIn = in.excludeExIn;
        v.installment = in.installment;
        // One damaged record must not stop every reminder: unreadable side
        // data reads as no snapshot, unreadable relations as no links.
        v.curr = ledger::currencyOfExtraInfo(in.extraInfo, ledger::BadSideData::ignore);
        v.relations = ledger::relationsOfRelInfo(in.relInfo, ledger::BadSideData::ignore);
        out.views.push_back(std::move(v));
    }
    return out;
}

const ledger::LedgerEntry* CreditRecordViews::find(const QString& recordId) const
{
    if (!m_indexById) {
        QHash<QString, qsizetype> index;
        index.reserve(static_cast<qsizetype>(views.size()));
        for (size_t i = 0; i < views.size(); ++i)
            index.insert(views[i].recordId, static_cast<qsizetype>(i));
        m_indexById = std::move(index);
    }
    const auto it = m_indexById->constFind(recordId);
    return it == m_indexById->constEnd() ? nullptr : &views[static_cast<size_t>(*it)];
}

QHash<qint64, std::vector<qsizetype>> groupCreditRecordsByCard(const CreditRecordViews& records)
{
    QHash<qint64, std::vector<qsizetype>> byCard;
    for (qsizetype i = 0; i < static_cast<qsizetype>(records.views.size()); ++i) {
        const ledger::LedgerEntry& v = records.views[static_cast<size_t>(i)];
        if (v.assetId > 0)
            byCard[v.assetId].push_back(i);
        if (v.fromAssetId != v.assetId && v.fromAssetId > 0)
            byCard[v.fromAssetId].push_back(i);
        if (v.toAssetId != v.assetId && v.toAssetId != v.fromAssetId && v.toAssetId > 0)
            byCard[v.toAssetId].push_back(i);
    }
    return byCard;
}

CreditCycleWindow buildCreditCycleWindow(const CreditCycleSettings& s, int month, int year)
{
    CreditCycleWindow w;
    const QDate first(year, month, 1);
    const int b = s.billDay;
    if ((b == 1 && !s.billDayCounted) || (b == -2 && s.billDayCounted)) {
        const QDate last(year, month, first.daysInMonth());
        w.startMs = cycleStartMs(first);
        w.endMs = cycleEndMs(last);
        w.billDate = s.billDayCounted ? last : first.addMonths(1);
    } else {
        const QDate prevFirst = first.addMonths(-1);
        const int p = installment::anchorDay(prevFirst.year(), prevFirst.month(), b);
        const int c = installment::anchorDay(year, month, b);
        if (s.billDayCounted) {
            w.startMs = cycleStartMs(prevFirst.addDays(p));
            w.endMs = cycleEndMs(first.addDays(c - 1));
        } else {
            w.startMs = cycleStartMs(prevFirst.addDays(p - 1));
            w.endMs = cycleEndMs(first.addDays(c - 2));
        }
        w.billDate = first.addDays(c - 1);
    }
    w.dueDate = computeCreditDueStartDate(s.repaymentAfterBillDay, s.repaymentDay, w.billDate);
    return w;
}

std::optional<QDate> computeCreditDueStartDate(bool afterBillDay, int repaymentDay, QDate billDate)
{
    if (repaymentDay == -1)
        return std::nullopt;
    if (afterBillDay)
        return repaymentDay < 1 ? billDate : billDate.addDays(repaymentDay);
    const int thisMonth = installment::anchorDay(billDate.year(), billDate.month(), repaymentDay);
    if (billDate.day() < thisMonth)
        return QDate(billDate.year(), billDate.month(), thisMonth);
    const QDate next = QDate(billDate.year(), billDate.month(), 1).addMonths(1);
    return QDate(next.year(), next.month(), installment::anchorDay(next.year(), next.month(), repaymentDay));
}

BigInt creditStatementContribution(qint64 cardId, const ledger::LedgerEntry& v, const CreditRecordViews& all)
{
    const BigInt m = installment::creditRecordAmount(v, cardId);
    const BigInt absM = creditAbs(m);
    const bool fromCard = v.fromAssetId == cardId;
    const bool toCard = v.toAssetId == cardId;
    switch (v.type) {
    case ledger::RecordType::transfer:
        if (toCard)
            return 0; // a repayment, not part of a statement
        break;
    case ledger::RecordType::advanceIncome:
    case ledger::RecordType::advanceExpense: return 0;
    case ledger::RecordType::reimbursementReceipt: return -absM;
    default: break;
    }
    if (v.isRefundOfAnother())
        return v.type == ledger::RecordType::income ? absM : BigInt(-absM);
    switch (v.type) {
    case ledger::RecordType::billInstallment: return 0;
    case ledger::RecordType::balanceAdjustment: return -m;
    case ledger::RecordType::fee:
    case ledger::RecordType::expense:
    case ledger::RecordType::installmentPrincipal: return m;
    case ledger::RecordType::income: return -m;
    case ledger::RecordType::reimbursableExpense:
        return sumCreditLinks(v.relations.refunds(), all, cardId) != 0
                || sumCreditLinks(v.relations.reimbursements(), all, cardId) != 0
            ? m
            : absM;
    case ledger::RecordType::transfer:
    case ledger::RecordType::lending:
    case ledger::RecordType::repayment:
        if (fromCard)
            return absM;
        break;
    case ledger::RecordType::loanInterest:
        if (v.subType == ledger::RecordSubType::outgoing)
            return absM;
        if (v.subType == ledger::RecordSubType::incoming)
            return -absM;
        break;
    case ledger::RecordType::borrowing:
    case ledger::RecordType::collection:
        if (toCard)
            return -absM;
        if (fromCard)
            return absM;
        break;
    default: break;
    }
    if (v.subType == ledger::RecordSubType::outgoing)
        return absM;
    if (v.subType == ledger::RecordSubType::incoming)
        return -absM;
    return 0;
}

BigInt calculateCreditStatementMinor(qint64 cardId, const std::vector<qsizetype>& cardViews,
                                     const CreditRecordViews& all, const CreditCycleWindow& window)
{
    BigInt sum = 0;
    for (qsizetype i : cardViews) {
        const ledger::LedgerEntry& v = all.views[static_cast<size_t>(i)];
        if (v.recordTime >= window.startMs && v.recordTime <= window.endMs)
            sum += creditStatementContribution(cardId, v, all);
    }
    return sum < 0 ? BigInt(0) : sum;
}

UnpaidCreditStatements findUnpaidIssuedCreditStatements(qint64 cardId, const BigInt& balance,
                                                        const std::optional<QString>& creditInfo,
                                                        const std::vector<qsizetype>& cardViews,
                                                        const CreditRecordViews& all, qint64 nowMs,
                                                        std::optional<QDate> dueFrom)
{
    UnpaidCreditStatements out;
    if (balance >= 0)
        return out;
    const std::optional<CreditCycleSettings> settings = readCycleSettings(creditInfo);
    if (!settings)
        return out;
    const QDate today = localZoneDateOf(nowMs);
    const CycleTotaller totals(cardId, cardViews, all);
    // The cycles run from the year of the oldest record (at the latest the
    // year before now) to the year after now. A cycle's bill date falls in
    // its own month or on the first of the next, so the newest cycle has the
    // latest bill date: walking the months backwards visits the cycles
    // newest first, and the walk ends once the debt is spread.
    int firstYear = today.year() - 1;
    if (const std::optional<qint64> oldest = totals.oldest())
        firstYear = std::min(firstYear, localZoneDateOf(*oldest).year());

    BigInt debt = -balance;
    for (int year = today.year() + 1; year >= firstYear && debt > 0; --year) {
        for (int month = 12; month >= 1 && debt > 0; --month) {
            if (!cycleMayHoldRecords(totals, year, month))
                continue;
            const CreditCycleWindow window = buildCreditCycleWindow(*settings, month, year);
            const BigInt total = totals.total(window);
            if (total == 0)
                continue;
            const BigInt share = std::min(debt, total);
            debt -= share;
            // An unissued cycle takes its share of the debt first but is never due.
            if (!window.dueDate || today < window.billDate)
                continue;
            if (dueFrom && *window.dueDate < *dueFrom)
                return out;
            const periodic::CalendarDate due = periodic::CalendarDate::fromQDate(*window.dueDate);
            auto it = std::find_if(out.begin(), out.end(), [&](const auto& e) { return e.first == due; });
            if (it == out.end())
                out.emplace_back(due, share);
            else
                it->second += share;
        }
    }
    return out;
}

} // namespace zm::reminder
