// Column readers of the merge: a row's column through the lenient readers
// of the sync row keys, a missing column reading as null.
#pragma once

#include "core/json_text.h"
#include "domain/sync/sync_row_keys.h"

#include <QString>

#include <optional>

namespace zm::sync::mcol {

// The column's value, or a null value when the row has none (or is no object).
inline const Json& col(const Json& row, const char* column)
{
    static const Json null;
    if (!row.is_object())
        return null;
    auto it = row.find(column);
    return it == row.end() ? null : *it;
}

inline qint64 intCol(const Json& row, const char* column, qint64 fallback = 0)
{
    return asInt(col(row, column), fallback);
}

inline bool boolCol(const Json& row, const char* column, bool fallback = false)
{
    return asBool(col(row, column), fallback);
}

// The amount in minor units; a missing column is 0. Throws the corruptData
// failure of decodeMinorJson.
inline qint64 minorCol(const Json& row, const char* column) { return asMinor(col(row, column)); }

// The text form, none for null or a missing column.
inline std::optional<QString> textCol(const Json& row, const char* column)
{
    return asNullableString(col(row, column));
}

// The text form, the empty text for null or a missing column.
inline QString textOrEmpty(const Json& row, const char* column) { return textCol(row, column).value_or(QString()); }

} // namespace zm::sync::mcol
