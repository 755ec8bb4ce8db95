// Small helpers shared by the record editor model's source files.
#pragma once

#include "core/failure.h"
#include "data/ledger/ledger_queries.h"
#include "domain/ledger/rate_table.h"

#include <QString>

#include <exception>
#include <optional>
#include <vector>

namespace zm::editor::detail {

inline bool isBlank(const std::optional<QString>& s) { return !s || s->trimmed().isEmpty(); }

// The normalised code, "CNY" for a blank one.
inline QString normalizedOrAnchor(const std::optional<QString>& code)
{
    return ledger::normalizeCurrency(code).value_or(ledger::kAnchorCurrency);
}

// The currency rows as the rate table reads them.
inline std::vector<ledger::RateRow> rateRowsOf(const std::vector<db::Currency>& currencies)
{
    std::vector<ledger::RateRow> rows;
    rows.reserve(currencies.size());
    for (const db::Currency& c : currencies)
        rows.push_back({c.code, c.rateToAnchor});
    return rows;
}

} // namespace zm::editor::detail
