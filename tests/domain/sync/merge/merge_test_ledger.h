// A small consistent ledger as snapshot tables, and the helpers the merge
// tests change copies of it with.
#pragma once

#include "domain/sync/merge/three_way_merge.h"
#include "domain/sync/sync_row_keys.h"

#include <QMap>
#include <QString>

#include <optional>

namespace zm::sync::mergetest {

// 2025-03-10 12:00 in Asia/Shanghai.
inline constexpr qint64 kDay = 86'400'000;
inline constexpr qint64 kNoon = 1741579200000;
// Passed by mergeOf as the current time. It lies 30 days after the default record time, which
// gives 2025-04-09 at noon in Asia/Shanghai.
inline constexpr qint64 kNow = kNoon + 30 * kDay;

// Creates the table on first use: operator[] inserts a null for an unknown name, and anything that
// is not an array is replaced by an empty one. Callers can therefore append without checking that
// the table exists.
inline Json& tableRows(Json& tables, const char* table)
{
    Json& rows = tables[table];
    if (!rows.is_array())
        rows = Json::array();
    return rows;
}

// Replaces the row with the same key, or appends it.
inline void putRow(Json& tables, const char* table, const Json& row)
{
    const QString name = QString::fromLatin1(table);
    // The key comes from the row itself, so a caller changes a stored row by passing a full row
    // with the same key columns.
    const SyncRowKey key = extractSyncTableRowKey(name, row);
    for (Json& existing : tableRows(tables, table))
        if (extractSyncTableRowKey(name, existing) == key) {
            // The whole row is overwritten at its old position. Columns absent from the new row
            // are lost, not merged.
            existing = row;
            return;
        }
    tableRows(tables, table).push_back(row);
}

// Rebuilds the table without the matching rows, keeping the order of the rest. An unknown key
// changes nothing, though a missing table is created empty. References taken earlier into this
// table dangle afterwards.
inline void removeRow(Json& tables, const char* table, const SyncRowKey& key)
{
    const QString name = QString::fromLatin1(table);
    Json& rows = tableRows(tables, table);
    Json kept = Json::array();
    for (const Json& row : rows)
        if (extractSyncTableRowKey(name, row) != key)
            kept.push_back(row);
    rows = std::move(kept);
}

// The row of a key, or null.
inline const Json* rowOf(const Json& tables, const char* table, const SyncRowKey& key)
{
    const QString name = QString::fromLatin1(table);
    auto it = tables.find(table);
    if (it == tables.end())
        return nullptr;
    for (const Json& row : *it)
        if (extractSyncTableRowKey(name, row) == key)
            return &row;
    return nullptr;
}

// The key must exist, because the pointer from rowOf is dereferenced without a check. The
// const_cast is legal since the caller's tables are not const. The reference lasts until rows are
// added to or removed from the same table.
inline Json& mutableRow(Json& tables, const char* table, const SyncRowKey& key)
{
    return *const_cast<Json*>(rowOf(tables, table, key));
}

// Builds the record only and moves no balance; addExpense does both. Callers that need another
// kind of record pass a different type and then fill in from_asset_id and to_asset_id, which start
// as -1 for no account.
inline Json expense(const char* id, qint64 money, qint64 asset, qint64 time = kNoon, qint64 type = 0)
{
    return Json{{"record_id", id},           {"type", type},           {"sub_type", -1},      {"money_minor", money},
                {"discount_minor", nullptr}, {"record_time", time},    {"create_date", time}, {"record_cat_id", 41},
                {"asset_id", asset},         {"from_asset_id", -1},    {"to_asset_id", -1},   {"account_book_id", 1},
                {"period_id", -1},           {"installment", nullptr}, {"remark", ""},        {"images", nullptr},
                {"rel_info", nullptr},       {"extra_info", nullptr}};
}

// The balance is also stored as the initial money, so a new account is consistent before it has a
// single record. Account 1 alone is the default one.
inline Json account(qint64 id, const char* name, qint64 balance, qint64 type = 1)
{
    return Json{{"id", id},
                {"name", name},
                {"type", type},
                {"sub_type", -1},
                {"status", 0},
                {"balance_minor", balance},
                {"init_money_minor", balance},
                {"currency", "CNY"},
                {"used_times", 0},
                {"is_default", id == 1},
                {"sort", id},
                {"create_date", 1},
                {"is_effective_asset", true},
                {"extra_info", nullptr},
                {"loan_info", nullptr},
                {"credit_info", nullptr},
                {"fixed_deposit_info", nullptr}};
}

// One book, CNY, one category, two accounts of 100.00 and a tag.
inline Json baseLedger()
{
    Json tables = Json::object();
    tableRows(tables, "account_book")
        .push_back({{"id", 1}, {"name", "默认账本"}, {"start_day", 1}, {"extra_info", nullptr}});
    tableRows(tables, "currency")
        .push_back({{"code", "CNY"},
                    {"name", "人民币"},
                    {"symbol", "¥"},
                    {"type", 0},
                    {"anchor_code", "CNY"},
                    {"rate_to_anchor", "1"},
                    {"rate_refresh_time", 0},
                    {"icon", ""},
                    {"enable", true}});
    tableRows(tables, "record_category")
        .push_back({{"id", 41},
                    {"name", "餐饮"},
                    {"type", 0},
                    {"account_book_id", 1},
                    {"parent_cat_id", -1},
                    {"icon", ""},
                    {"extra_info", nullptr}});
    putRow(tables, "asset", account(1, "现金", 10000));
    putRow(tables, "asset", account(2, "银行卡", 10000));
    tableRows(tables, "tag").push_back({{"tag_id", "t1"}, {"name", "出差"}, {"extra_info", nullptr}});
    // These two calls only create empty arrays, so the base already holds both tables before a
    // test adds a record or a tag link.
    tableRows(tables, "record");
    tableRows(tables, "tag_record");
    return tables;
}

// Adds an expense and moves its account's balance like the ledger does.
inline void addExpense(Json& tables, const char* id, qint64 money, qint64 asset, qint64 time = kNoon)
{
    putRow(tables, "record", expense(id, money, asset, time));
    // The account must already be in the ledger. Taking this reference after putRow is fine
    // because the record went into another table.
    Json& row = mutableRow(tables, "asset", asset);
    // The initial money stays as it was, so the balance remains the initial money minus the
    // expenses: 1000 spent from 10000 leaves 9000.
    row["balance_minor"] = row["balance_minor"].get<qint64>() - money;
}

inline SyncThreeWayMergeResult mergeOf(const Json& base, const Json& local, const Json& remote,
                                       const QMap<QString, QString>& baseAttachments = {},
                                       const QMap<QString, QString>& localAttachments = {},
                                       const QMap<QString, QString>& remoteAttachments = {})
{
    // Local changes are first worked out against the base. The merge then gets this diff with the
    // full local and remote tables, and the base reaches it only through the diff.
    const BaseLocalDiffRepresentation diff =
        buildBaseLocalDiffRepresentation(baseAttachments, base, localAttachments, local);
    return tryThreeWayMergeSyncSnapshots(diff, local, kNow, remoteAttachments, remote);
}

// The rows of the deltas, for failure messages.
inline std::string deltaText(const SyncThreeWayMergeResult& result)
{
    // Stays empty when the result carries no deltas.
    std::string out;
    if (result.tableDeltas())
        for (const auto& [table, delta] : *result.tableDeltas()) {
            for (const Json& row : delta.upserts)
                out += table.toStdString() + " upsert " + row.dump() + "\n";
            for (const SyncRowKey& key : delta.deleteKeys)
                out += table.toStdString() + " delete " + syncRowKeyText(key).toStdString() + "\n";
        }
    return out;
}

// Needs a merged result that contains the table: the optional is dereferenced unchecked, and at()
// throws for an unknown name. Tests assert merged() first.
inline const Json& mergedRows(const SyncThreeWayMergeResult& result, const char* table)
{
    return result.mergedTables()->at(table);
}

// Null means the merge dropped the row or never had it. The pointer refers into the result, so the
// result must outlive it.
inline const Json* mergedRow(const SyncThreeWayMergeResult& result, const char* table, const SyncRowKey& key)
{
    return rowOf(*result.mergedTables(), table, key);
}

} // namespace zm::sync::mergetest
