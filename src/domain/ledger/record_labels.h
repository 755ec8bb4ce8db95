// How a ledger record reads in every list: its title, subtitle and amount
// text for all 18 record types, with the wording of refunds, transfers,
// loans and advances, the currency prefix of amounts booked in another
// currency than CNY and the source amount of a record entered in a foreign
// currency. Also the category and account names other screens use alone.
// Pure functions: they read nothing but their arguments.
#pragma once

#include "domain/ledger/ledger_entry.h"
#include "domain/stats/category_stats.h"

#include <QString>

#include <optional>
#include <span>

namespace zm::ledger {

// The three texts of one record in a list.
struct RecordLabel {
    QString title;
    QString subtitle; // account part, remark and extra parts joined by " · "; may be empty
    QString amountText; // sign character, currency prefix and amount

    bool operator==(const RecordLabel&) const = default;
};

// One account as the labels read it (copied from an asset row).
struct LabelAccount {
    qint64 id = kNoAccount;
    QString name;
    std::optional<QString> currency; // blank or none: the anchor

    bool operator==(const LabelAccount&) const = default;
};

template <typename Asset>
LabelAccount labelAccountOf(const Asset& asset)
{
    return LabelAccount{asset.id, asset.name, asset.currency};
}

// The settlement state of an advance as its side data tells it.
enum class AdvanceState {
    pending, // no settlement data (or side data that cannot be read)
    settled, // "adbi" present
};

// The advance state held by an extra_info text; unreadable text counts as
// pending. Never fails.
AdvanceState advanceStateOfExtraInfo(const std::optional<QString>& extraInfo);

// The name of a record type code ("支出" … "定存收益"); "账单" for a code
// outside 0..17.
QString recordTypeNameOrBill(RecordType type);

// "未分类" when no category has the id; "<parent> · <name>" when the
// category has a parent that is in the list; otherwise the name.
QString categoryName(std::span<const stats::CategoryMeta> categories, qint64 categoryId);
// "无账户" for -1; "账户已删除" when no account has the id; else its name.
QString assetName(std::span<const LabelAccount> accounts, qint64 assetId);

// The label of one record. `entry.curr` is the currency snapshot (map the
// row with BadSideData::ignore so that unreadable side data reads as no
// snapshot); `advance` is the settlement state of types 9 and 16.
// `omitRedundantAssetId` (none or -1: no account context) is the account
// whose flow list shows the label. Never fails: unknown categories,
// accounts and type codes give their fallback texts.
RecordLabel recordLabel(const LedgerEntry& entry, AdvanceState advance, std::span<const stats::CategoryMeta> categories,
                        std::span<const LabelAccount> accounts,
                        std::optional<qint64> omitRedundantAssetId = std::nullopt);

// The currency the record's amount (`money_minor`) is booked in, as its
// label writes it: the snapshot's account currency, else the account's
// (normalised), "CNY" without either. Never fails.
QString recordBookedCurrency(const LedgerEntry& entry, std::span<const LabelAccount> accounts);

// recordLabel of a stored record row (the record table's row type or a
// narrower one with the same field names): side data that cannot be read is
// labelled as if absent.
template <typename Row>
RecordLabel recordLabelOf(const Row& row, std::span<const stats::CategoryMeta> categories,
                          std::span<const LabelAccount> accounts,
                          std::optional<qint64> omitRedundantAssetId = std::nullopt)
{
    const LedgerEntry entry = ledgerEntryOf(row, BadSideData::ignore);
    AdvanceState advance = AdvanceState::pending;
    if constexpr (requires { row.extraInfo; })
        advance = advanceStateOfExtraInfo(row.extraInfo);
    return recordLabel(entry, advance, categories, accounts, omitRedundantAssetId);
}

} // namespace zm::ledger
