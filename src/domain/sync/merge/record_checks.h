// The record-level work of the merge. Both devices run the same automatic
// jobs (periodic rules, instalment periods, savings deposits, deposit
// maturity, budget carry-over), each with its own ids, so before the table
// merge these checks find the automatic additions both sides made, leave the
// local copies out (the remote ones stay), renumber local additions whose
// ids collide with remote ones, and refuse where the two sides' automatic
// results disagree. After the table merge the side inspection refuses
// concurrent balance adjustments, manual loan settlements and record changes
// on one account. Pure; refusals are thrown as MergeRefusal.
#pragma once

#include "core/json_text.h"
#include "domain/deposit/fixed_deposit.h"
#include "domain/sync/merge/merge_budgets.h"
#include "domain/sync/merge/merge_derived_state.h"
#include "domain/sync/merge/merge_sides.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zm::sync {

// The parent record id of a transfer's fee record (its rel_info's "tfobid"),
// or none for a record without a fee link, an unreadable rel_info or an
// empty parent id.
std::optional<QString> transferFeeParentId(const Json& record);
// The ids of the accounts a record touches (asset_id, from_asset_id,
// to_asset_id other than -1).
QSet<qint64> recordTouchedAssets(const Json& record);
// A loan account settled by hand: status 2 with an unreadable loan_info, its
// manual-settle flag, or a document older than version 2.
bool isManuallySettledDebtRow(const Json& asset);
// book_id (default 1) | section | budget_type | record_cat_id (default -1).
QString budgetSlotKey(const Json& budget);

// One automatically posted occurrence of a periodic rule on one side.
struct PeriodicBundle {
    const Json* record = nullptr;
    const Json* fee = nullptr; // its transfer-fee record, if any
    std::vector<SyncRowKey> tagLinks; // added links of both records
};

// The added records of one instalment period on one side.
struct InstallmentBundle {
    std::vector<const Json*> records;
    std::vector<SyncRowKey> tagLinks;
    qint64 principalMinor = 0; // records other than fees (type 12)
    qint64 feeMinor = 0;
};

// Added tag-link keys by the text of their record_id.
using TagLinksByRecord = QHash<QString, std::vector<SyncRowKey>>;

// Periodic bundles under period id | local date of record_time, in record order.
std::vector<std::pair<QString, std::vector<PeriodicBundle>>>
groupPeriodicBundles(const std::vector<const Json*>& addedRecords, const TagLinksByRecord& links);
// Equal type, amount, the three accounts and fee amount (0 without a fee).
bool periodicBundlesSameShape(const PeriodicBundle& a, const PeriodicBundle& b);
// Instalment bundles under instalment id - period, in first-seen order.
std::vector<std::pair<QString, InstallmentBundle>> groupInstallmentBundles(const std::vector<const Json*>& addedRecords,
                                                                           const TagLinksByRecord& links);

// The accounts a side's record changes touch, against the base.
struct SideRecordChanges {
    QSet<qint64> adjusted; // by balance adjustments (type 4)
    QSet<qint64> touched; // by any record, or by a changed opening amount
    QSet<qint64> debtTouched; // by loan records (types 5 to 8)
    QSet<qint64> settleToggled; // loans whose manual settlement changed
};

// The working state of one merge call: what the reconciliations leave out
// or renumber on the local side, the deposits carried into merged accounts
// and the budget slots to recompute.
class RecordMergeChecks {
public:
    explicit RecordMergeChecks(const MergeSides& sides) : m_sides(sides) {}

    // Side additions, then the periodic, instalment, savings deposit,
    // matured fixed deposit and budget reconciliations, in this order.
    // Throws MergeRefusal with the reason of the first disagreement, the
    // Failure of a malformed exi or fixed_deposit_info, or of a money column.
    void prepare();

    // The local rows the table merge uses for `table`: record, tag_record,
    // money_save_plan_record and budget without their left-out rows (and
    // with renumbered copies), every other table as it is.
    std::vector<const Json*> effectiveLocalTableRows(const QString& table) const;

    // After the table merge: the inspections of the local side (its
    // effective records) and the remote side, and the two cross checks;
    // throws MergeRefusal.
    void crossCheckSides(const RowRefs& effectiveLocalRecords) const;
    // The inspection of one side's records (by key) and accounts (by key).
    SideRecordChanges inspectSideRecordChanges(const RowRefs& records, const SyncRowIndex& accounts) const;

    // Account id -> occurrence key (fixedDepositOccurrenceKey) -> deposit.
    const CarriedFixedDeposits& carriedDeposits() const { return m_carried; }
    // In the order they were found, each once.
    const std::vector<BudgetSlot>& newBudgetSlots() const { return m_newSlots; }

private:
    void collectSideAdditions();
    void reconcilePeriodicBundles();
    void reconcileInstallmentBundles();
    void reconcileSavingsDepositRecords();
    void reconcileMaturedFixedDeposits();
    void reconcileBudgets();
    void dropLocalPeriodicBundle(const PeriodicBundle& bundle);
    void addNewSlot(const Json& budget);
    // inspectSideRecordChanges over any rows by key (RowRefs or SyncRowIndex).
    template <class RecordsByKey>
    SideRecordChanges inspectSide(const RecordsByKey& records, const SyncRowIndex& accounts) const;
    std::vector<const Json*> withoutDrops(const QString& table, const QSet<qint64>& drops,
                                          const std::unordered_map<qint64, Json>& renumbered) const;

    const MergeSides& m_sides;
    std::vector<const Json*> m_localAddedRecords;
    std::vector<const Json*> m_remoteAddedRecords;
    TagLinksByRecord m_localAddedLinks;
    TagLinksByRecord m_remoteAddedLinks;

    QSet<QString> m_recordDrops;
    QSet<QString> m_tagLinkDrops;
    QSet<qint64> m_depositRecordDrops;
    std::unordered_map<qint64, Json> m_depositRenumbered;
    QSet<qint64> m_budgetDrops;
    std::unordered_map<qint64, Json> m_budgetRenumbered;
    CarriedFixedDeposits m_carried;
    std::vector<BudgetSlot> m_newSlots;
};

} // namespace zm::sync
