// The currency snapshot ("curr" of extra_info) a saved record keeps: the
// snapshot a caller proposes is checked against the record's accounts, kept
// from the stored record when nothing it depends on changed, completed with
// base and discount amounts from the rates, or dropped for a record that
// involves the anchor currency only. One pure rule: the record editor runs it
// for the snapshot it will save (its preview), the ledger service runs it
// again inside the save on what it reads then.
#pragma once

#include "core/decimal.h"
#include "domain/ledger/ledger_entry.h"
#include "domain/ledger/rate_table.h"
#include "domain/ledger/side_json.h"

#include <QString>

#include <functional>
#include <optional>

namespace zm::ledger {

// The edited record as stored.
struct StoredSnapshotRecord {
    RecordType type = RecordType::expense;
    BigInt moneyMinor;
    BigInt discountMinor; // 0 when none
    std::optional<Json> curr; // its "curr" entry, when its side data has one
};

// What a record's snapshot is settled from.
struct SnapshotInputs {
    RecordType type = RecordType::expense;
    BigInt money; // the record's amount (storage minor units)
    std::optional<BigInt> discount; // present only above 0, for types 0 to 2
    std::optional<Json> proposal; // the "curr" entry the caller's side data carries
    std::optional<StoredSnapshotRecord> stored; // on an edit
    QString accountCurrency = kAnchorCurrency; // of the account the record is booked in (a transfer: the receiving one)
    QString fromCurrency = kAnchorCurrency; // a transfer's sending account
    bool hasAccount = false; // the record names its account (not -1)
};

// The rates a settlement reads, loaded on first use (most saves need none).
class SnapshotRates {
public:
    explicit SnapshotRates(std::function<RateTable()> load) : m_load(std::move(load)) {}
    explicit SnapshotRates(RateTable table) : m_table(std::move(table)) {}

    const RateTable& get() const
    {
        if (!m_table)
            m_table.emplace(m_load());
        return *m_table;
    }

private:
    std::function<RateTable()> m_load;
    mutable std::optional<RateTable> m_table;
};

// The "curr" entry the record is saved with; none removes the entry. Fails
// with validation "跨币种折算后入账金额过小（0.00），请调整金额或汇率" for a
// converted amount of 0 or less, "账单多币种快照账户币种（X）与所选账户币种（Y）
// 不一致" for a proposal booked in another currency than the account's, the
// rate table's refusals for a missing rate or an amount above the limit, and
// corruptData "账单附加信息格式损坏" for a proposal whose amounts are not
// integer texts.
std::optional<Json> settleSnapshot(const SnapshotInputs& in, const SnapshotRates& rates);

} // namespace zm::ledger
