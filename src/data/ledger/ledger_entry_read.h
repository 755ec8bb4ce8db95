// Reading stored records straight into LedgerEntry: the columns the entry
// holds, each by position into its field, extra_info and rel_info parsed
// once on the way from the statement's bytes. What `ledgerEntryOf` gives for a whole row, without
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
// none as `Bad` says. For column subsets of other reads.
template <BadSideData Bad>
struct SnapshotOfExtraInfo {
    std::optional<CurrencySnapshot> operator()(std::optional<QString>&& extraInfo) const
    {
        return currencyOfExtraInfo(extraInfo, Bad);
    }
};

// rel_info -> the links; an unreadable text fails or counts as none as
// `Bad` says. For column subsets of other reads.
template <BadSideData Bad>
struct RelationsOfRelInfo {
    RecordRelations operator()(std::optional<QString>&& relInfo) const { return relationsOfRelInfo(relInfo, Bad); }
};

// The "curr" snapshot of the extra_info cell at `position` and the links of
// the rel_info cell at `position`: a stored text is parsed from the
// statement's bytes without a QString on the way (currencyOfExtraInfoUtf8,
// relationsOfRelInfoUtf8); NULL is empty, any other value is read as its
// text as the column layer reads it. An unreadable text fails or counts as
// none as `bad` says.
std::optional<CurrencySnapshot> snapshotOfExtraInfoCell(const db::RowCursor& row, int position, BadSideData bad);
RecordRelations relationsOfRelInfoCell(const db::RowCursor& row, int position, BadSideData bad);
// The links of the rel_info cell at `position` as far as refunds and
// reimbursements go (billLinksOfRelInfoUtf8): for reads whose rules use no
// other link. Fails as relationsOfRelInfoCell fails.
RecordRelations billLinksOfRelInfoCell(const db::RowCursor& row, int position, BadSideData bad);
// Fails as relationsOfRelInfoCell fails under BadSideData::refuse, without
// building the links (checkRelInfoUtf8): for reads that use no link but
// must refuse a record whose links are unreadable.
void checkRelInfoCell(const db::RowCursor& row, int position);

// Every entry field of a record: the plain columns through a column subset,
// then extra_info and rel_info (in this order, as ledgerEntryOf parses them)
// straight from the statement. Reads like a ColumnSubset (selectText,
// selectTextWith, columnCount, read).
template <BadSideData Bad>
struct LedgerEntryRead {
    using Columns =
        db::ColumnSubset<db::RecordsTable, LedgerEntry, db::Pick<db::RecordsTable::k_recordId, &LedgerEntry::recordId>,
                         db::PickAs<db::RecordsTable::k_type, &LedgerEntry::type, RecordTypeOfColumn>,
                         db::Pick<db::RecordsTable::k_subType, &LedgerEntry::subType>,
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
                         db::Pick<db::RecordsTable::k_createDate, &LedgerEntry::createDate>>;

    // SELECT <the entry's columns> FROM "record".
    static const QString& selectText()
    {
        static const QString text = Columns::selectTextWith(sideColumns());
        return text;
    }
    // The same with more result columns after the entry's ones; read them
    // by position from columnCount() on.
    static QString selectTextWith(const QString& extraColumns)
    {
        return Columns::selectTextWith(sideColumns() + QStringLiteral(", ") + extraColumns);
    }
    static constexpr int columnCount() { return Columns::columnCount() + 2; }

    // Fills `out` from the current row of a statement that selects the
    // entry's columns in this order. Fails as the column subset fails, then
    // as the side data is refused under `Bad`.
    static void read(const db::RowCursor& row, LedgerEntry& out)
    {
        Columns::read(row, out);
        out.curr = snapshotOfExtraInfoCell(row, Columns::columnCount(), Bad);
        out.relations = relationsOfRelInfoCell(row, Columns::columnCount() + 1, Bad);
    }

private:
    static QString sideColumns()
    {
        const db::TableInfo& t = db::RecordsTable::Row::tableInfo();
        return t.columns()[static_cast<size_t>(db::RecordsTable::k_extraInfo)].quotedName + QStringLiteral(", ")
            + t.columns()[static_cast<size_t>(db::RecordsTable::k_relInfo)].quotedName;
    }
};

} // namespace zm::ledger
