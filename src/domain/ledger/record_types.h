// The labels of the 18 record types and the rule by which a record moves
// account balances. The codes and the entry type are in ledger_entry.h.
#pragma once

#include "core/decimal.h"
#include "domain/ledger/ledger_entry.h"

#include <QMap>
#include <QString>

#include <span>
#include <unordered_map>
#include <vector>

namespace zm::ledger {

// Chinese label of every record type code, 0 to 17.
const QMap<RecordType, QString>& recordTypeLabels();
// The label of `type` (empty for a code outside 0..17).
QString recordTypeLabel(RecordType type);
// The label shown for a record: loan interest shows "利息支出" for sub-type 0
// and "利息收入" otherwise; every other type its plain label.
QString recordTypeDisplayLabel(RecordType type, qint64 subType);

// One account's balance change.
struct AssetDelta {
    qint64 assetId = kNoAccount;
    BigInt delta;

    bool operator==(const AssetDelta&) const = default;
    // "AssetDelta(<id>, <delta>)".
    QString toString() const;
    size_t hash() const;
};

// The per-account deltas of one record, in the fixed order of its type (a
// transfer: sending account, then receiving account). Deltas on no account
// (any negative id) and deltas of 0 are dropped. Fails with
// unsupportedCapability "未知的账单类型 <type>" for a type outside 0..17, and
// with validation "转出和转入账户不能相同" for a transfer to its own account.
std::vector<AssetDelta> balanceEffects(const LedgerEntry& entry);

// Same as balanceEffects, appending to `out` (no allocation per record when
// `out` has room).
void appendBalanceEffects(const LedgerEntry& entry, std::vector<AssetDelta>& out);

// Net balance change per account, in the order accounts are first touched.
class NetEffects {
public:
    const std::vector<AssetDelta>& entries() const { return m_entries; }
    bool empty() const { return m_entries.empty(); }
    size_t size() const { return m_entries.size(); }
    auto begin() const { return m_entries.begin(); }
    auto end() const { return m_entries.end(); }
    bool contains(qint64 assetId) const;
    // The net delta of the account, 0 when not present.
    BigInt value(qint64 assetId) const;

    // Adds `delta` to the account's entry (appending a new one).
    void add(qint64 assetId, const BigInt& delta);
    // Drops entries whose value is 0, keeping the order of the others.
    void dropZeros();

    // Same accounts with the same deltas in the same order.
    bool operator==(const NetEffects& other) const { return m_entries == other.m_entries; }

private:
    static constexpr size_t kLinearLimit = 16;
    const AssetDelta* find(qint64 assetId) const;

    std::vector<AssetDelta> m_entries;
    std::unordered_map<qint64, size_t> m_index; // filled once there are many accounts
};

// after's effects minus before's effects, per account, accounts of `before`
// first. Saving passes only `after`, deleting only `before`. Failures of
// balanceEffects propagate; nothing is returned in part.
NetEffects netEffects(const std::vector<LedgerEntry>& before, const std::vector<LedgerEntry>& after);

// The account a reimbursable expense is charged to: fromAssetId, or assetId
// when fromAssetId is -1.
qint64 effectiveReimburseAssetId(qint64 fromAssetId, qint64 assetId);

} // namespace zm::ledger

template <>
struct std::hash<zm::ledger::AssetDelta> {
    size_t operator()(const zm::ledger::AssetDelta& d) const noexcept { return d.hash(); }
};
