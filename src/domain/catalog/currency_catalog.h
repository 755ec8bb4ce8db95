// The built-in catalogue of world currencies offered by the currency editor,
// display symbols, and the conversions between a price text (CNY per unit)
// and a stored rate-to-anchor text (units per CNY).
#pragma once

#include "core/decimal.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace zm::catalog {

// One catalogue row.
struct WorldCurrencySpec {
    QString code; // ISO 4217 code
    QString name; // Chinese name
    QString symbol; // display symbol, never blank
    QString keywords; // Chinese place names, then lower-case English words
    bool common = false;

    bool operator==(const WorldCurrencySpec&) const = default;
    // "WorldCurrencySpec(<code>, <name>, <symbol>)".
    QString toString() const;
    size_t hash() const;
};

// The 159 rows in catalogue order: 24 common ones first. "CNY" is not in it.
const std::vector<WorldCurrencySpec>& worldCurrencyCatalog();

// The row of a code (normalised first); none for a blank or unknown code.
std::optional<WorldCurrencySpec> findWorldCurrency(const QString& code);

// The symbol shown for a currency: "¥" for CNY, the catalogue symbol, or the
// normalised code itself; the empty text for a blank code.
QString defaultCurrencySymbol(const QString& code);

// The rows the user may still add: every row whose code is neither "CNY" nor
// among `existingCodes` (trimmed, upper-cased); common rows in catalogue
// order, then the others by code.
std::vector<WorldCurrencySpec> searchWorldCurrencies(const QStringList& existingCodes);

// The price (CNY per unit) of a rate-to-anchor text: 1 ÷ rate, half up, at
// most 4 decimals, trailing zeros removed. A rate of 0 or less gives "0".
// Not a decimal text: validation "请输入十进制金额"; more than 26 fraction
// digits: validation "精度须在 0–30 之间".
QString priceFromRateToAnchor(const QString& rateText);

// The price shown for a stored rate: priceFromRateToAnchor, or, for a
// positive rate whose 4-decimal price rounds to "0", the price at 8
// decimals (trailing zeros removed; "0" when that rounds to 0 as well).
// Fails as priceFromRateToAnchor.
QString displayPriceFromRateToAnchor(const QString& rateText);

// The rate-to-anchor text of a price: 1 ÷ price, half up, at most 12
// decimals. The text is trimmed. Not a decimal, or 0 or less: validation
// "汇率须为正数"; a rate that rounds to 0: validation "汇率过大"; more than 18
// fraction digits: validation "精度须在 0–30 之间".
QString rateToAnchorFromPrice(const QString& priceText);

// Decimal text of `v` scaled by `scale`, trailing fraction zeros and a
// trailing point removed ("-123.45" for (-12345, 2), "10" for (1000, 2)).
QString formatRateDecimal(const BigInt& v, int scale);

} // namespace zm::catalog
