/*
 * Copies a ledger entry into the smaller form the statistics read, narrowing its big-integer
 * amounts to 64 bits and moving its links behind a shared pointer. Link reads go through that
 * pointer and give none when it is unset.
 */
#include "domain/ledger/stat_entry.h"

#include <limits>

namespace zm::ledger {

namespace {

// Compares as BigInt before converting, so 9223372036854775808 gives 9223372036854775807 and not a
// wrapped value.
qint64 clampedToStored(const BigInt& value)
{
    static const BigInt low = std::numeric_limits<qint64>::min();
    static const BigInt high = std::numeric_limits<qint64>::max();
    if (value < low)
        return std::numeric_limits<qint64>::min();
    if (value > high)
        return std::numeric_limits<qint64>::max();
    return value.convert_to<qint64>();
}

} // namespace

// Null relations allocate nothing. Others move into one constant object, which is safe to share
// between copies only because nothing can change it.
SharedRelations::SharedRelations(RecordRelations relations)
{
    if (!relations.raw().is_null())
        m_held = std::make_shared<const RecordRelations>(std::move(relations));
}

std::optional<BillLinks> SharedRelations::refunds() const { return m_held ? m_held->refunds() : std::nullopt; }

std::optional<BillLinks> SharedRelations::reimbursements() const
{
    return m_held ? m_held->reimbursements() : std::nullopt;
}

StatEntry compactStatEntryOf(const LedgerEntry& entry)
{
    StatEntry out;
    out.recordId = entry.recordId;
    out.remark = entry.remark;
    out.moneyMinor = clampedToStored(entry.moneyMinor);
    out.discountMinor = entry.discountMinor ? clampedToStored(*entry.discountMinor) : 0;
    out.recordTime = entry.recordTime;
    out.recordCatId = entry.recordCatId;
    out.assetId = entry.assetId;
    out.fromAssetId = entry.fromAssetId;
    out.toAssetId = entry.toAssetId;
    out.subType = entry.subType;
    out.curr = entry.curr;
    out.relations = SharedRelations(entry.relations);
    out.type = entry.type;
    out.excludeBudget = entry.excludeBudget;
    out.excludeExIn = entry.excludeExIn;
    out.installmentKey = entry.hasInstallmentKey();
    return out;
}

} // namespace zm::ledger
