#include "domain/reimburse/reimburse_overview.h"

#include "core/failure.h"
#include "core/money.h"
#include "domain/ledger/ledger_entry.h"
#include "domain/ledger/record_extra.h"
#include "domain/ledger/bill_links_read.h"
#include "domain/ledger/record_relations.h"
#include "domain/ledger/side_data_utf8.h"

#include <QSet>
#include <QVarLengthArray>

#include <algorithm>

namespace zm::reimburse {

void ReimburseReceiptInputs::insert(const QString& id, ReimburseReceiptInput receipt)
{
    const auto it = m_index.constFind(RecordIdKey{id});
    if (it != m_index.constEnd()) {
        m_rows[*it] = std::move(receipt);
        return;
    }
    m_index.insert(RecordIdKey{id}, m_rows.size());
    m_rows.push_back(std::move(receipt));
}

const ReimburseReceiptInput* ReimburseReceiptInputs::find(const QString& id) const
{
    const auto it = m_index.constFind(RecordIdKey{id});
    return it == m_index.constEnd() ? nullptr : &m_rows[*it];
}

ReimburseBillItem::ReimburseBillItem(Fields fields) : m_f(std::move(fields))
{
    const BigInt& advance = m_f.advanceMinor;
    const BigInt& back = m_f.reimbursedMinor;
    m_pending = advance > back ? BigInt(advance - back) : BigInt(0);
    m_overage = back > advance ? BigInt(back - advance) : BigInt(0);
    m_settled = back >= advance;
    m_partial = back > 0 && back < advance;
}

bool ReimburseBillItem::sameFields(const ReimburseBillItem& o) const
{
    return m_f.accountBookId == o.m_f.accountBookId && m_f.recordTime == o.m_f.recordTime
        && m_f.createDate == o.m_f.createDate && m_f.recordCatId == o.m_f.recordCatId && m_f.assetId == o.m_f.assetId
        && m_f.remark == o.m_f.remark && m_f.currencyCode == o.m_f.currencyCode
        && m_f.advanceMinor == o.m_f.advanceMinor && m_f.reimbursedMinor == o.m_f.reimbursedMinor
        && m_f.receiptIds == o.m_f.receiptIds;
}

namespace {

// The snapshot of a side text; none for a text that is not a JSON object,
// for a missing snapshot and for one that cannot be read. A text that cannot
// name the key is not parsed; the written form is read without a JSON value.
std::optional<ledger::CurrencySnapshot> parseCurrencySafe(const std::optional<QString>& extraInfo)
{
    if (!extraInfo || extraInfo->isEmpty()
        || !(extraInfo->contains(QLatin1String("curr")) || extraInfo->contains(QLatin1String("\\u"))))
        return std::nullopt;
    return ledger::currencyOfExtraInfoUtf8(extraInfo->toUtf8(), ledger::BadSideData::ignore);
}

// The first of snapshot account currency, paying account currency, snapshot
// source currency and base currency that names a code; else "CNY".
QString resolveCurrencyCode(const std::optional<ledger::CurrencySnapshot>& snapshot,
                            const std::optional<QString>& assetCurrency, const QString& base)
{
    if (snapshot) {
        if (auto code = ledger::normalizeCurrency(snapshot->accountCurrency))
            return *code;
    }
    if (auto code = ledger::normalizeCurrency(assetCurrency))
        return *code;
    if (snapshot) {
        if (auto code = ledger::normalizeCurrency(snapshot->sourceCurrency))
            return *code;
    }
    if (auto code = ledger::normalizeCurrency(base))
        return *code;
    return ledger::kAnchorCurrency;
}

// The account-currency amount of a record with a usable snapshot, else its
// plain amount.
BigInt snapshotOrPlainAmount(const std::optional<ledger::CurrencySnapshot>& snapshot, const BigInt& moneyMinor)
{
    if (snapshot && snapshot->isValid() && snapshot->accountMinor)
        return *snapshot->accountMinor;
    return moneyMinor;
}

// The amount a link carries in the bill's currency: its account amount when
// the link's account currency is the bill's, else its amount.
BigInt linkAmount(const ledger::LinkedBill& link, const QString& billCurrency)
{
    const std::optional<QString> linkCurrency = ledger::normalizeCurrency(link.accountCurrency);
    if (linkCurrency && *linkCurrency == billCurrency && link.accountMinor)
        return *link.accountMinor;
    return link.amountMinor;
}

// Later record time first, then later creation (absent as 0), then the
// greater record id.
bool compareItemsDesc(const ReimburseBillItem& a, const ReimburseBillItem& b)
{
    if (a.recordTime() != b.recordTime())
        return a.recordTime() > b.recordTime();
    const qint64 ca = a.createDate().value_or(0);
    const qint64 cb = b.createDate().value_or(0);
    if (ca != cb)
        return ca > cb;
    return a.recordId() > b.recordId();
}

// Record ids already counted for one bill: a linear search while few (most
// bills have a receipt or two), a hash set past that.
class CountedIds {
public:
    // Whether `id` was new (and is now counted).
    bool insert(const QString& id)
    {
        if (!m_set.isEmpty()) {
            const qsizetype before = m_set.size();
            m_set.insert(id);
            return m_set.size() != before;
        }
        if (std::find(m_few.begin(), m_few.end(), id) != m_few.end())
            return false;
        m_few.push_back(id);
        if (m_few.size() > kFew) {
            m_set = QSet<QString>(m_few.begin(), m_few.end());
            m_few.clear();
        }
        return true;
    }

private:
    static constexpr qsizetype kFew = 16;
    QVarLengthArray<QString, 4> m_few; // most bills count one or two ids
    QSet<QString> m_set;
};

// The receipts pointing back to one bill, in receipt order (most bills have
// one or two).
using ReceiptGroup = QVarLengthArray<const ReimburseReceiptInput*, 2>;

// Receipts grouped by the trimmed origin bill id they point back to.
QHash<RecordIdKey, ReceiptGroup> groupReceiptsByBill(const ReimburseReceiptInputs& receipts)
{
    QHash<RecordIdKey, ReceiptGroup> groups;
    groups.reserve(qsizetype(receipts.size()));
    for (const ReimburseReceiptInput& receipt : receipts.inOrder()) {
        const std::optional<ledger::BillLinks> links =
            ledger::billLinksOfRelInfo(receipt.relInfo, ledger::kReimburseLinkKeys);
        if (!links || !links->originId)
            continue;
        const QString origin = links->originId->trimmed();
        if (!origin.isEmpty())
            groups[RecordIdKey{origin}].push_back(&receipt);
    }
    return groups;
}

// The bill's advance: its amount less its refunds, never below 0.
BigInt advanceOf(const BigInt& billAmount, const std::optional<ledger::BillLinks>& refundLinks, const QString& currency)
{
    BigInt refunds = 0;
    if (refundLinks) {
        CountedIds counted;
        for (const ledger::LinkedBill& link : refundLinks->links) {
            const QString id = link.childId.trimmed();
            if (!id.isEmpty() && !counted.insert(id))
                continue;
            refunds += absOf(linkAmount(link, currency));
        }
    }
    return billAmount > refunds ? BigInt(billAmount - refunds) : BigInt(0);
}

ReimburseBillItem itemOf(const ReimburseBillInput& bill, const ReimburseReceiptInputs& receipts,
                         const ReceiptGroup* group, const QString& base)
{
    const std::optional<ledger::CurrencySnapshot> snapshot = parseCurrencySafe(bill.extraInfo);
    ReimburseBillItem::Fields f;
    f.recordId = bill.recordId;
    f.accountBookId = bill.accountBookId;
    f.recordTime = bill.recordTime;
    f.createDate = bill.createDate;
    f.recordCatId = bill.recordCatId;
    f.assetId = bill.fromAssetId != -1 ? bill.fromAssetId : bill.assetId;
    f.remark = bill.remark;
    f.currencyCode = resolveCurrencyCode(snapshot, bill.assetCurrency, base);

    const ledger::RefundAndReimbursementLinks links = ledger::billLinksOfRelInfo(bill.relInfo);
    f.advanceMinor = advanceOf(snapshotOrPlainAmount(snapshot, bill.moneyMinor), links.refunds, f.currencyCode);

    // Linked receipts, then those pointing back; each id counts once.
    CountedIds counted;
    BigInt back = 0;
    if (links.reimbursements) {
        for (const ledger::LinkedBill& link : links.reimbursements->links) {
            const QString id = link.childId.trimmed();
            if (!id.isEmpty() && !counted.insert(id))
                continue;
            const ReimburseReceiptInput* row = id.isEmpty() ? nullptr : receipts.find(id);
            const BigInt amount = row ? snapshotOrPlainAmount(parseCurrencySafe(row->extraInfo), row->moneyMinor)
                                      : linkAmount(link, f.currencyCode);
            back += absOf(amount);
            if (!id.isEmpty())
                f.receiptIds.append(id);
        }
    }
    if (group) {
        for (const ReimburseReceiptInput* row : *group) {
            const QString id = row->recordId.trimmed();
            if (id.isEmpty() || !counted.insert(id))
                continue;
            back += absOf(snapshotOrPlainAmount(parseCurrencySafe(row->extraInfo), row->moneyMinor));
            f.receiptIds.append(id);
        }
    }
    f.reimbursedMinor = back;
    return ReimburseBillItem(std::move(f));
}

// Sorts `items` newest first; rows read in that order (the usual case) are
// only checked.
void sortNewestFirst(std::vector<ReimburseBillItem>& items)
{
    if (!std::is_sorted(items.begin(), items.end(), compareItemsDesc))
        std::stable_sort(items.begin(), items.end(), compareItemsDesc);
}

} // namespace

ReimburseOverview computeReimburseOverview(const std::vector<ReimburseBillInput>& bills,
                                           const ReimburseReceiptInputs& receipts, const ledger::RateTable& rates,
                                           const QString& baseCurrencyCode)
{
    const QString base = ledger::normalizeCurrency(baseCurrencyCode).value_or(ledger::kAnchorCurrency);
    const QHash<RecordIdKey, ReceiptGroup> groups = groupReceiptsByBill(receipts);
    const auto toBase = [&](const BigInt& minor, const QString& code) {
        return code == base ? minor : rates.convert(minor, code, base);
    };

    ReimburseOverview out;
    out.pendingItems.reserve(bills.size());
    out.settledItems.reserve(bills.size());
    for (const ReimburseBillInput& bill : bills) {
        if (ledger::recordTypeOf(bill.type) != ledger::RecordType::reimbursableExpense)
            continue;
        const auto group = groups.constFind(RecordIdKey{bill.recordId});
        ReimburseBillItem item = itemOf(bill, receipts, group == groups.constEnd() ? nullptr : &*group, base);
        out.reimbursedTotalMinor += toBase(item.reimbursedMinor(), item.currencyCode());
        if (item.isSettled()) {
            out.settledItems.push_back(std::move(item));
        } else {
            out.pendingTotalMinor += toBase(item.pendingMinor(), item.currencyCode());
            out.pendingItems.push_back(std::move(item));
        }
    }
    sortNewestFirst(out.pendingItems);
    sortNewestFirst(out.settledItems);
    return out;
}

ReimburseAmountPreview computeReimbursePreview(const BigInt& reimbursedMinor, const QString& symbol,
                                               const BigInt& amountMinor, const BigInt& advanceMinor)
{
    const BigInt total = reimbursedMinor + amountMinor;
    if (total < advanceMinor)
        return {ReimbursePreviewKind::partial,
                QStringLiteral("报销后剩余待报 ") + symbol + minorDecimalText(BigInt(advanceMinor - total))};
    if (total == advanceMinor)
        return {ReimbursePreviewKind::full, QStringLiteral("全额结清")};
    return {ReimbursePreviewKind::overage,
            QStringLiteral("超出垫付 +") + symbol + minorDecimalText(BigInt(total - advanceMinor))};
}

} // namespace zm::reimburse
