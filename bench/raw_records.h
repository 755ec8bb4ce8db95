// The baseline side of the record-reading benchmarks: a raw SQLite
// statement stepped on the calling thread, every column read by position
// into the layer's LedgerRecord, with nothing in between.
#pragma once

#include "data/db/tables/record_table.h"

#include <QString>

#include <sqlite3.h>

#include <optional>
#include <vector>

namespace zm::bench {

// Every record column in declaration order, for "SELECT <this> FROM record ...".
inline constexpr const char* kRawRecordColumns =
    "record_id, type, sub_type, money_minor, remark, record_time, record_cat_id, asset_id, from_asset_id, "
    "to_asset_id, account_book_id, exclude_budget, exclude_ex_in, platform_id, period_id, installment, images, "
    "rel_info, discount_minor, extra_info, create_date";

inline QString rawText(sqlite3_stmt* st, int i)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)), sqlite3_column_bytes(st, i));
}

inline std::optional<QString> rawOptionalText(sqlite3_stmt* st, int i)
{
    if (sqlite3_column_type(st, i) == SQLITE_NULL)
        return std::nullopt;
    return rawText(st, i);
}

inline std::optional<qint64> rawOptionalInt(sqlite3_stmt* st, int i)
{
    if (sqlite3_column_type(st, i) == SQLITE_NULL)
        return std::nullopt;
    return sqlite3_column_int64(st, i);
}

// Reads the current row of `st` (selecting kRawRecordColumns) into `r`.
inline void readRawRecord(sqlite3_stmt* st, db::LedgerRecord& r)
{
    r.recordId = rawText(st, 0);
    r.type = sqlite3_column_int64(st, 1);
    r.subType = sqlite3_column_int64(st, 2);
    r.moneyMinor = db::BigInt(sqlite3_column_int64(st, 3));
    r.remark = rawText(st, 4);
    r.recordTime = sqlite3_column_int64(st, 5);
    r.recordCatId = sqlite3_column_int64(st, 6);
    r.assetId = sqlite3_column_int64(st, 7);
    r.fromAssetId = sqlite3_column_int64(st, 8);
    r.toAssetId = sqlite3_column_int64(st, 9);
    r.accountBookId = sqlite3_column_int64(st, 10);
    r.excludeBudget = sqlite3_column_int64(st, 11) != 0;
    r.excludeExIn = sqlite3_column_int64(st, 12) != 0;
    r.platformId = sqlite3_column_int64(st, 13);
    r.periodId = sqlite3_column_int64(st, 14);
    r.installment = rawOptionalText(st, 15);
    r.images = rawOptionalText(st, 16);
    r.relInfo = rawOptionalText(st, 17);
    if (const auto d = rawOptionalInt(st, 18))
        r.discountMinor = db::BigInt(*d);
    r.extraInfo = rawOptionalText(st, 19);
    r.createDate = rawOptionalInt(st, 20);
}

// Steps `st` (selecting kRawRecordColumns) to its end, one record per row,
// then resets it.
inline std::vector<db::LedgerRecord> stepRawRecords(sqlite3_stmt* st)
{
    std::vector<db::LedgerRecord> rows;
    while (sqlite3_step(st) == SQLITE_ROW)
        readRawRecord(st, rows.emplace_back());
    sqlite3_reset(st);
    return rows;
}

} // namespace zm::bench
