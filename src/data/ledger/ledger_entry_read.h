// Reading stored records straight into LedgerEntry: the columns the entry
// holds, each by position into its field, extra_info and rel_info parsed
// once on the way. What `ledgerEntryOf` gives for a whole row, without
// reading the columns no rule looks at (platform, period, images) and
// without the intermediate row.
#pragma once

#include "data/db/column_subset.h"
#include "data/db/tables/record_table.h"
#include "domain/ledger/ledger_entry.h"

namespace zm::ledger {

// type -> the record type (the stored code kept as it is).
struct RecordTypeOfColumn {
    RecordType operator()(qint64&& code) const { return recordTypeOf(code); }
};

// extra_info -> the "curr" snapshot; an unreadable text fails or counts as
// none as `Bad` says.
template <BadSideData Bad>
struct SnapshotOfExtraInfo {
    std::optional<CurrencySnapshot> operator()(std::optional<QString>&& extraInfo) const
    {
        return currencyOfExtraInfo(extraInfo, Bad);
    }
};

// rel_info -> the links; an unreadable text fails or counts as none as
// `Bad` says.
template <BadSideData Bad>
struct RelationsOfRelInfo {
    RecordRelations operator()(std::optional<QString>&& relInfo) const { return relationsOfRelInfo(relInfo, Bad); }
};

// Every entry field of a record (extra_info before rel_info, as
// ledgerEntryOf parses them).
template <BadSideData Bad>
using LedgerEntryRead = db::ColumnSubset<
    db::RecordsTable, LedgerEntry, db::Pick<db::RecordsTable::k_recordId, &LedgerEntry::recordId>,
    db::PickAs<db::RecordsTable::k_type, &LedgerEntry::type, RecordTypeOfColumn>, db::Pick<db::RecordsTable::k_subType, &LedgerEntry::subType>,
    db::Pick<db::RecordsTable::k_moneyMinor, &LedgerEntry::moneyMinor>,
    db::Pick<db::RecordsTable::k_discountMinor, &LedgerEntry::discountMinor>,
    db::Pick<db::RecordsTable::k_remark, &LedgerEntry::remark>,
    db::Pick<db::RecordsTable::k_recordTime, &LedgerEntry::recordTime>,
    db::Pick<db::RecordsTable::k_recordCatId, &LedgerEntry::recordCatId>,
    db::Pick<db::RecordsTable::k_assetId, &LedgerEntry::assetId>,
    db::Pick<db::RecordsTable::k_fromAssetId, &LedgerEntry::fromAssetId>,
    db::Pick<db::RecordsTable::k_toAssetId, &LedgerEntry::toAssetId>,
    db::Pick<db::RecordsTable::k_accountBookId, &LedgerEntry::accountBookId>,
    db::Pick<db::RecordsTable::k_excludeBudget, &LedgerEntry::excludeBudget>,
    db::Pick<db::RecordsTable::k_excludeExIn, &LedgerEntry::excludeExIn>,
    db::Pick<db::RecordsTable::k_installment, &LedgerEntry::installment>,
    db::Pick<db::RecordsTable::k_createDate, &LedgerEntry::createDate>,
    db::PickAs<db::RecordsTable::k_extraInfo, &LedgerEntry::curr, SnapshotOfExtraInfo<Bad>>,
    db::PickAs<db::RecordsTable::k_relInfo, &LedgerEntry::relations, RelationsOfRelInfo<Bad>>>;

} // namespace zm::ledger
