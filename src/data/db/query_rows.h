// Small helpers shared by the read repositories of the account, report,
// plan and import screens: the names of the tables their live reads declare,
// and the optional first row of a select.
#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace zm::db {

// The first row, none for an empty result.
template <typename Row>
std::optional<Row> firstRow(std::vector<Row> rows)
{
    if (rows.empty())
        return std::nullopt;
    return std::move(rows.front());
}

} // namespace zm::db
