// Applying a companion's present values to a row of the same table.
#pragma once

#include "data/db/table.h"

#include <array>
#include <type_traits>

namespace zm::db {

// A copy of `row` in which every value present in `changes` replaces the
// field of the same column; absent values leave the field as it is. A present
// NULL of a nullable column leaves the field holding nothing. Never throws.
template <typename Row>
Row withChanges(const Row& row, const typename Row::Companion& changes)
{
    Row out = row;
    std::array<void*, 64> fields{};
    out.forEachFieldMut([&](int i, auto& field) { fields[static_cast<size_t>(i)] = &field; });
    const int columnCount = Row::tableInfo().columnCount();
    changes.forEachValue([&](int i, const auto& value) {
        if (i >= columnCount || value.isAbsent())
            return; // the rowid is no field of the row
        using T = std::remove_cvref_t<decltype(value.get())>;
        *static_cast<T*>(fields[static_cast<size_t>(i)]) = value.get();
    });
    return out;
}

} // namespace zm::db
