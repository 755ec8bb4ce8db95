/*
 * Names the record types and works out how records move account balances. appendBalanceEffects
 * turns one entry into signed deltas, and netEffects sums those over the entries before and after
 * a change, the earlier ones negated, into a NetEffects. NetEffects keeps its accounts in
 * first-touched order and adds a hash index once there are more than a few. Zero sums stay in it
 * until dropZeros runs, which netEffects does last.
 */
#include "domain/ledger/record_types.h"

#include "core/failure.h"

namespace zm::ledger {

const QMap<RecordType, QString>& recordTypeLabels()
{
    static const QMap<RecordType, QString> labels = {
        {RecordType::expense, QStringLiteral("支出")},
        {RecordType::income, QStringLiteral("收入")},
        {RecordType::transfer, QStringLiteral("转账")},
        {RecordType::reimbursableExpense, QStringLiteral("报销")},
        {RecordType::balanceAdjustment, QStringLiteral("余额变更")},
        {RecordType::borrowing, QStringLiteral("借入")},
        {RecordType::lending, QStringLiteral("借出")},
        {RecordType::repayment, QStringLiteral("还款")},
        {RecordType::collection, QStringLiteral("收款")},
        {RecordType::advanceIncome, QStringLiteral("预收")},
        {RecordType::loanInterest, QStringLiteral("借贷利息")},
        {RecordType::reimbursementDifference, QStringLiteral("报销差额")},
        {RecordType::fee, QStringLiteral("手续费")},
        {RecordType::billInstallment, QStringLiteral("账单分期")},
        {RecordType::installmentPrincipal, QStringLiteral("分期本金")},
        {RecordType::reimbursementReceipt, QStringLiteral("报销收款")},
        {RecordType::advanceExpense, QStringLiteral("预支")},
        {RecordType::depositInterest, QStringLiteral("定存收益")},
    };
    return labels;
}

QString recordTypeLabel(RecordType type) { return recordTypeLabels().value(type); }

QString recordTypeDisplayLabel(RecordType type, qint64 subType)
{
    // Any sub-type other than outgoing gets the income label, whereas appendBalanceEffects moves
    // money for interest only when the sub-type is exactly outgoing or incoming.
    if (type == RecordType::loanInterest)
        return subType == RecordSubType::outgoing ? QStringLiteral("利息支出") : QStringLiteral("利息收入");
    return recordTypeLabel(type);
}

QString AssetDelta::toString() const
{
    return QStringLiteral("AssetDelta(%1, %2)").arg(assetId).arg(bigIntText(delta));
}

// Uses the same two fields as operator==, so equal deltas hash alike. The arithmetic is unsigned
// and may wrap.
size_t AssetDelta::hash() const { return std::hash<qint64>()(assetId) * 31 + std::hash<BigInt>()(delta); }

// Only kNoAccount selects the fallback. With (-1, 7) the result is 7, with (5, 7) it is 5, and
// another negative id is returned as it is, to be dropped by push.
qint64 effectiveReimburseAssetId(qint64 fromAssetId, qint64 assetId)
{
    return fromAssetId == kNoAccount ? assetId : fromAssetId;
}

namespace {

// Expects the unsigned amount and applies the direction itself. It does not merge: two pushes for
// one account give two entries, which NetEffects::add later sums.
inline void push(std::vector<AssetDelta>& out, qint64 assetId, const BigInt& amount, bool negate)
{
    if (assetId < 0 || amount.is_zero())
        return;
    AssetDelta& d = out.emplace_back();
    d.assetId = assetId;
    d.delta = amount;
    if (negate)
        d.delta = -d.delta;
}

} // namespace

void appendBalanceEffects(const LedgerEntry& facts, std::vector<AssetDelta>& out)
{
    const BigInt& account = facts.assetAmount();
    const BigInt& money = facts.moneyMinor;
    const RecordType type = facts.type;
    // Both checks come before the first push, so a refused entry leaves `out` as it was.
    if (!isKnownRecordType(type)) {
        throw Failure(FailureCode::unsupportedCapability,
                      QStringLiteral("未知的账单类型 ") + QString::number(recordTypeCode(type)));
    }
    // Two sides that both have no account are let through, and push then drops both deltas.
    if (type == RecordType::transfer && facts.fromAssetId == facts.toAssetId && facts.fromAssetId != kNoAccount)
        throw Failure(FailureCode::validation, QStringLiteral("转出和转入账户不能相同"));

    switch (type) {
    case RecordType::expense: push(out, facts.assetId, account, true); break;
    case RecordType::income: push(out, facts.assetId, account, false); break;
    case RecordType::transfer:
        // Each side uses its own amount, as the accounts may differ in currency. With moneyMinor
        // 10000 and an asset amount of 1400, account 1 to account 2 gives (1, -10000) and then (2,
        // +1400).
        push(out, facts.fromAssetId, money, true);
        push(out, facts.toAssetId, account, false);
        break;
    case RecordType::reimbursableExpense:
        push(out, effectiveReimburseAssetId(facts.fromAssetId, facts.assetId), account, true);
        break;
    case RecordType::balanceAdjustment: push(out, facts.fromAssetId, money, false); break;
    case RecordType::borrowing:
    case RecordType::collection: push(out, facts.toAssetId, money, false); break;
    case RecordType::lending:
    case RecordType::repayment: push(out, facts.fromAssetId, money, true); break;
    case RecordType::loanInterest:
        // Interest paid leaves fromAssetId and interest received enters toAssetId, so the sub-type
        // picks the account as well as the sign.
        if (facts.subType == RecordSubType::outgoing)
            push(out, facts.fromAssetId, money, true);
        else if (facts.subType == RecordSubType::incoming)
            push(out, facts.toAssetId, money, false);
        break;
    case RecordType::reimbursementDifference:
        if (facts.subType == RecordSubType::outgoing)
            push(out, facts.assetId, account, true);
        else if (facts.subType == RecordSubType::incoming)
            push(out, facts.assetId, account, false);
        break;
    case RecordType::fee:
    case RecordType::installmentPrincipal: push(out, facts.assetId, account, true); break;
    case RecordType::reimbursementReceipt:
    case RecordType::depositInterest: push(out, facts.assetId, account, false); break;
    // These types are known but change no balance by themselves, so they add nothing instead of
    // failing.
    case RecordType::advanceIncome:
    case RecordType::billInstallment:
    case RecordType::advanceExpense:
    default: break;
    }
}

std::vector<AssetDelta> balanceEffects(const LedgerEntry& facts)
{
    std::vector<AssetDelta> out;
    appendBalanceEffects(facts, out);
    return out;
}

// The pointer leads into m_entries and is good only until an entry is added or dropped.
const AssetDelta* NetEffects::find(qint64 assetId) const
{
    if (m_entries.size() <= kLinearLimit) {
        for (const AssetDelta& d : m_entries) {
            if (d.assetId == assetId)
                return &d;
        }
        return nullptr;
    }
    // Relies on the index covering every entry once there are more than kLinearLimit; add and
    // dropZeros both keep that true.
    const auto it = m_index.find(assetId);
    return it == m_index.end() ? nullptr : &m_entries[it->second];
}

bool NetEffects::contains(qint64 assetId) const { return find(assetId) != nullptr; }

BigInt NetEffects::value(qint64 assetId) const
{
    const AssetDelta* d = find(assetId);
    return d ? d->delta : BigInt(0);
}

void NetEffects::add(qint64 assetId, const BigInt& delta)
{
    if (const AssetDelta* d = find(assetId)) {
        // The cast is sound because add is not const, so the entry itself is modifiable. A sum
        // that reaches 0 stays in place and keeps its position.
        const_cast<AssetDelta*>(d)->delta += delta;
        return;
    }
    m_entries.push_back(AssetDelta{assetId, delta});
    if (m_entries.size() > kLinearLimit) {
        // The index is empty until the limit is passed, so the 17th account indexes all 17 entries
        // and later ones add just themselves. It stores positions, not pointers, because the
        // vector may move its elements as it grows.
        if (m_index.empty()) {
            for (size_t i = 0; i < m_entries.size(); ++i)
                m_index.emplace(m_entries[i].assetId, i);
        } else {
            m_index.emplace(assetId, m_entries.size() - 1);
        }
    }
}

void NetEffects::dropZeros()
{
    std::erase_if(m_entries, [](const AssetDelta& d) { return d.delta.is_zero(); });
    // Erasing shifts the later entries, so the old positions are wrong. The index is rebuilt only
    // above the limit; otherwise it must stay empty, or add would take it for complete and skip
    // indexing the older entries.
    m_index.clear();
    if (m_entries.size() > kLinearLimit) {
        for (size_t i = 0; i < m_entries.size(); ++i)
            m_index.emplace(m_entries[i].assetId, i);
    }
}

NetEffects netEffects(const std::vector<LedgerEntry>& before, const std::vector<LedgerEntry>& after)
{
    NetEffects result;
    std::vector<AssetDelta> effects;
    // A transfer gives the most deltas, two, so this one buffer serves all entries without
    // growing. It must be cleared for each entry because appendBalanceEffects appends.
    effects.reserve(2);
    for (const LedgerEntry& f : before) {
        effects.clear();
        appendBalanceEffects(f, effects);
        for (AssetDelta& d : effects) {
            // Undoes the old effect. Changing an expense on account 3 from 500 to 700 adds +500
            // here and -700 below, a net of -200.
            result.add(d.assetId, BigInt(-d.delta));
        }
    }
    for (const LedgerEntry& f : after) {
        effects.clear();
        appendBalanceEffects(f, effects);
        for (const AssetDelta& d : effects)
            result.add(d.assetId, d.delta);
    }
    // An account whose old and new effects cancel is removed, so an edit that leaves the balances
    // alone gives an empty result.
    result.dropZeros();
    return result;
}

} // namespace zm::ledger
