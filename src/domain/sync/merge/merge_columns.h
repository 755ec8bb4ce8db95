// Column readers of the merge: a row's column through the lenient readers
// of the sync row keys, a missing column reading as null.
#pragma once

#include "core/json_text.h"
#include "domain/sync/sync_row_keys.h"

#include <QString>

#include <cstring>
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

// One column read from many rows: rows of a table usually list their
// columns in one order, so the place where the last row had it is tried
// first, then the row's columns by name. Reads what col() reads (a JSON
// object's names are unique). Not shared between threads.
class ColumnReader {
public:
    explicit ColumnReader(const char* column) : m_name(column), m_size(std::strlen(column)) {}

    const Json& operator()(const Json& row) const
    {
        static const Json null;
        if (!row.is_object())
            return null;
        const Json::object_t::Container& columns = row.get_ref<const Json::object_t&>();
        if (m_hint < columns.size() && named(columns[m_hint].first))
            return columns[m_hint].second;
        for (size_t i = 0; i < columns.size(); ++i)
            if (named(columns[i].first)) {
                m_hint = i;
                return columns[i].second;
            }
        return null;
    }

private:
    bool named(const std::string& name) const
    {
        return name.size() == m_size && std::memcmp(name.data(), m_name, m_size) == 0;
    }

    const char* m_name;
    size_t m_size;
    mutable size_t m_hint = 0;
};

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
