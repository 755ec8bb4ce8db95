#include "domain/reimburse/reimburse_overview.h"

#include "core/failure.h"
#include "core/money.h"
#include "domain/ledger/record_extra.h"
#include "domain/ledger/record_relations.h"

#include <QSet>

#include <algorithm>

namespace zm::reimburse {

void ReimburseReceiptInputs::insert(const QString& id, ReimburseReceiptInput receipt)
{
    const auto it = m_index.constFind(id);
    if (it != m_index.constEnd()) {
        m_rows[*it] = std::move(receipt);
        return;
    }
    m_index.insert(id, m_rows.size());
    m_rows.push_back(std::move(receipt));
}

const ReimburseReceiptInput* ReimburseReceiptInputs::find(const QString& id) const
{
    const auto it = m_index.constFind(id);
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
// for a missing snapshot and for one that cannot be read.
std::optional<ledger::CurrencySnapshot> parseCurrencySafe(const std::optional<QString>& extraInfo)
{
    try {
        return ledger::RecordExtra::parse(extraInfo).currency();
    } catch (const Failure&) {
        return std::nullopt;
    }
}

// The relations of a text; empty for a text that is not a JSON object.
ledger::RecordRelations parseRelationsSafe(const std::optional<QString>& relInfo)
{
    try {
        return ledger::RecordRelations::parse(relInfo);
    } catch (const Failure&) {
        return ledger::RecordRelations();
    }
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

// Receipts grouped by the trimmed origin bill id they point back to.
QHash<QString, std::vector<const ReimburseReceiptInput*>> groupReceiptsByBill(const ReimburseReceiptInputs& receipts)
{
    QHash<QString, std::vector<const ReimburseReceiptInput*>> groups;
    for (const ReimburseReceiptInput& receipt : receipts.inOrder()) {
        const std::optional<ledger::BillLinks> links = parseRelationsSafe(receipt.relInfo).reimbursements();
        if (!links || !links->originId)
            continue;
        const QString origin = links->originId->trimmed();
        if (!origin.isEmpty())
            groups[origin].push_back(&receipt);
    }
    return groups;
}

// The bill's advance: its amount less its refunds, never below 0.
BigInt advanceOf(const BigInt& billAmount, const ledger::RecordRelations& relations, const QString& currency)
{
    BigInt refunds = 0;
    if (const std::optional<ledger::BillLinks> links = relations.refunds()) {
        QSet<QString> counted;
        for (const ledger::LinkedBill& link : links->links) {
            const QString id = link.childId.trimmed();
            if (!id.isEmpty()) {
                if (counted.contains(id))
                    continue;
                counted.insert(id);
            }
            refunds += absOf(linkAmount(link, currency));
        }
    }
    return billAmount > refunds ? BigInt(billAmount - refunds) : BigInt(0);
}

ReimburseBillItem itemOf(const ReimburseBillInput& bill, const ReimburseReceiptInputs& receipts,
                         const std::vector<const ReimburseReceiptInput*>* group, const QString& base)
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

    const ledger::RecordRelations relations = parseRelationsSafe(bill.relInfo);
    f.advanceMinor = advanceOf(snapshotOrPlainAmount(snapshot, bill.moneyMinor), relations, f.currencyCode);

    // Linked receipts, then those pointing back; each id counts once.
    QSet<QString> counted;
    BigInt back = 0;
    if (const std::optional<ledger::BillLinks> links = relations.reimbursements()) {
        for (const ledger::LinkedBill& link : links->links) {
            const QString id = link.childId.trimmed();
            if (!id.isEmpty() && counted.contains(id))
                continue;
            const ReimburseReceiptInput* row = id.isEmpty() ? nullptr : receipts.find(id);
            const BigInt amount = row ? snapshotOrPlainAmount(parseCurrencySafe(row->extraInfo), row->moneyMinor)
                                      : linkAmount(link, f.currencyCode);
            back += absOf(amount);
            if (!id.isEmpty()) {
                counted.insert(id);
                f.receiptIds.append(id);
            }
        }
    }
    if (group) {
        for (const ReimburseReceiptInput* row : *group) {
            const QString id = row->recordId.trimmed();
            if (id.isEmpty() || counted.contains(id))
                continue;
            back += absOf(snapshotOrPlainAmount(parseCurrencySafe(row->extraInfo), row->moneyMinor));
            counted.insert(id);
            f.receiptIds.append(id);
        }
    }
    f.reimbursedMinor = back;
    return ReimburseBillItem(std::move(f));
}

} // namespace

ReimburseOverview computeReimburseOverview(const std::vector<ReimburseBillInput>& bills,
                                           const ReimburseReceiptInputs& receipts, const ledger::RateTable& rates,
                                           const QString& baseCurrencyCode)
{
    const QString base = ledger::normalizeCurrency(baseCurrencyCode).value_or(ledger::kAnchorCurrency);
    const QHash<QString, std::vector<const ReimburseReceiptInput*>> groups = groupReceiptsByBill(receipts);
    const auto toBase = [&](const BigInt& minor, const QString& code) {
        return code == base ? minor : rates.convert(minor, code, base);
    };

    ReimburseOverview out;
    for (const ReimburseBillInput& bill : bills) {
        if (bill.type != 3)
            continue;
        const auto group = groups.constFind(bill.recordId);
        ReimburseBillItem item = itemOf(bill, receipts, group == groups.constEnd() ? nullptr : &*group, base);
        out.reimbursedTotalMinor += toBase(item.reimbursedMinor(), item.currencyCode());
        if (item.isSettled()) {
            out.settledItems.push_back(std::move(item));
        } else {
            out.pendingTotalMinor += toBase(item.pendingMinor(), item.currencyCode());
            out.pendingItems.push_back(std::move(item));
        }
    }
    std::stable_sort(out.pendingItems.begin(), out.pendingItems.end(), compareItemsDesc);
    std::stable_sort(out.settledItems.begin(), out.settledItems.end(), compareItemsDesc);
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
