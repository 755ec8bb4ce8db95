// StatEntry: one record as the category statistics, the hub's summary and
// rankings read it. Only the columns and side-data facts their rules and
// bill lists use, under the record's field names, so that a year of them
// stays small where the statistics are computed (a LedgerEntry is about
// twice as large and carries the parsed links of every record inline).
#pragma once

#include "domain/ledger/ledger_entry.h"

#include <QString>

#include <memory>
#include <optional>

namespace zm::ledger {

// A record's links held out of line: most records carry none, so an entry
// keeps a pointer, and a copied entry shares them. Reads the refund and
// reimbursement links as RecordRelations does, failing as it fails (when a
// rule asks).
class SharedRelations {
public:
    SharedRelations() = default;
    // Holds `relations` unless they are empty (a null value).
    explicit SharedRelations(RecordRelations relations);

    // Whether any links are held.
    bool has_value() const { return m_held != nullptr; }
    // As RecordRelations::refunds / reimbursements; none when nothing is
    // held. Fail with corruptData "账单关联信息格式损坏" for unreadable links.
    std::optional<BillLinks> refunds() const;
    std::optional<BillLinks> reimbursements() const;

private:
    std::shared_ptr<const RecordRelations> m_held;
};

struct StatEntry {
    QString recordId;
    QString remark;
    qint64 moneyMinor = 0; // the stored 64-bit amount
    qint64 discountMinor = 0; // the stored discount, 0 for NULL
    qint64 recordTime = 0;
    qint64 recordCatId = kNoCategory;
    qint64 assetId = kNoAccount;
    qint64 fromAssetId = kNoAccount;
    qint64 toAssetId = kNoAccount;
    qint64 subType = RecordSubType::unset;
    SharedCurrencySnapshot curr;
    SharedRelations relations;
    RecordType type = RecordType::expense;
    bool excludeBudget = false;
    bool excludeExIn = false;
    bool installmentKey = false; // the instalment key is present and not blank

    bool hasInstallmentKey() const { return installmentKey; }
};

// The statistics' reading of a ledger entry: what the compact read gives
// for the same row. Amounts outside the stored 64-bit range (which no stored
// record has) are clamped to it.
StatEntry compactStatEntryOf(const LedgerEntry& entry);

} // namespace zm::ledger
