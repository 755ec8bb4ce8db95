// Small helpers shared by the read repositories of the account, report,
// plan and import screens: the names of the tables their live reads declare,
// and the optional first row of a select.
#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace zm::queries {

inline const QString kRecordTable = QStringLiteral("record");
inline const QString kAssetTable = QStringLiteral("asset");
inline const QString kAssetBookTable = QStringLiteral("asset_book");
inline const QString kBookTable = QStringLiteral("account_book");
inline const QString kCategoryTable = QStringLiteral("record_category");
inline const QString kCurrencyTable = QStringLiteral("currency");
inline const QString kPreferenceTable = QStringLiteral("zm_preference");

// The first row, none for an empty result.
template <typename Row>
std::optional<Row> firstRow(std::vector<Row> rows)
{
    if (rows.empty())
        return std::nullopt;
    return std::move(rows.front());
}

} // namespace zm::queries
