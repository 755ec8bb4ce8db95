// Raw rows of the world currency catalogue (UTF-8 literals).
#pragma once

#include <array>
#include <cstddef>

namespace zm::detail {

struct WorldCurrencyRow {
    const char* code;
    const char* name;
    const char* symbol;
    const char* keywords;
    bool common;
};

inline constexpr std::size_t kWorldCurrencyCount = 159;
extern const std::array<WorldCurrencyRow, kWorldCurrencyCount> kWorldCurrencyRows;

} // namespace zm::detail
