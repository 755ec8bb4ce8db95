/*
 * Looks up and searches a built-in currency table and converts between a rate to the anchor
 * currency and its reciprocal price. The table is built on first use and never changes afterwards,
 * which keeps the positions held by the code index valid. Conversions use integers only: a decimal
 * of units and scale s inverts to 10^(s+d)/units, rounded half up, which formatRateDecimal then
 * writes with d decimals.
 */
#include "domain/catalog/currency_catalog.h"

#include "core/failure.h"
#include "domain/catalog/currency_catalog_data.h"
#include "domain/ledger/rate_table.h"

#include <QHash>

#include <algorithm>

namespace zm::catalog {

namespace {

const QHash<QString, qsizetype>& indexByCode()
{
    static const QHash<QString, qsizetype> index = [] {
        QHash<QString, qsizetype> map;
        const auto& rows = worldCurrencyCatalog();
        // insert replaces an earlier entry, so a repeated code would resolve to its last row.
        for (qsizetype i = 0; i < static_cast<qsizetype>(rows.size()); ++i)
            map.insert(rows[static_cast<size_t>(i)].code, i);
        return map;
    }();
    return index;
}

} // namespace

QString WorldCurrencySpec::toString() const
{
    return QStringLiteral("WorldCurrencySpec(%1, %2, %3)").arg(code, name, symbol);
}

size_t WorldCurrencySpec::hash() const
{
    size_t h = qHash(code);
    h = h * 31 + qHash(name);
    h = h * 31 + qHash(symbol);
    h = h * 31 + qHash(keywords);
    return h * 31 + (common ? 1 : 0);
}

const std::vector<WorldCurrencySpec>& worldCurrencyCatalog()
{
    static const std::vector<WorldCurrencySpec> rows = [] {
        std::vector<WorldCurrencySpec> list;
        list.reserve(detail::kWorldCurrencyRows.size());
        for (const detail::WorldCurrencyRow& row : detail::kWorldCurrencyRows) {
            list.push_back(WorldCurrencySpec{QString::fromUtf8(row.code), QString::fromUtf8(row.name),
                                             QString::fromUtf8(row.symbol), QString::fromUtf8(row.keywords),
                                             row.common});
        }
        return list;
    }();
    return rows;
}

// A code that normalizeCurrency rejects and a code absent from the table both give nullopt.
std::optional<WorldCurrencySpec> findWorldCurrency(const QString& code)
{
    const std::optional<QString> normalized = ledger::normalizeCurrency(code);
    if (!normalized)
        return std::nullopt;
    const auto& index = indexByCode();
    const auto it = index.constFind(*normalized);
    if (it == index.constEnd())
        return std::nullopt;
    return worldCurrencyCatalog()[static_cast<size_t>(it.value())];
}

QString defaultCurrencySymbol(const QString& code)
{
    const std::optional<QString> normalized = ledger::normalizeCurrency(code);
    if (!normalized)
        return QString();
    // The anchor is answered before the table lookup, so its symbol does not depend on a row.
    // Otherwise a blank symbol falls back to the code, as does a normalized code without a row.
    if (*normalized == ledger::kAnchorCurrency)
        return QStringLiteral("¥");
    if (const auto row = findWorldCurrency(*normalized)) {
        const QString symbol = row->symbol.trimmed();
        return symbol.isEmpty() ? row->code : symbol;
    }
    return *normalized;
}

std::vector<WorldCurrencySpec> searchWorldCurrencies(const QStringList& existingCodes)
{
    // The anchor is left out whatever the caller passes. Existing codes are only trimmed and
    // uppercased, so an unknown one just matches no row.
    QSet<QString> excluded{ledger::kAnchorCurrency};
    for (const QString& code : existingCodes) {
        const QString c = code.trimmed().toUpper();
        if (!c.isEmpty())
            excluded.insert(c);
    }
    std::vector<WorldCurrencySpec> common;
    std::vector<WorldCurrencySpec> others;
    for (const WorldCurrencySpec& row : worldCurrencyCatalog()) {
        if (excluded.contains(row.code))
            continue;
        (row.common ? common : others).push_back(row);
    }
    // Only the others are sorted by code; the common ones come first and keep their table order.
    std::stable_sort(others.begin(), others.end(),
                     [](const WorldCurrencySpec& a, const WorldCurrencySpec& b) { return a.code < b.code; });
    common.insert(common.end(), others.begin(), others.end());
    return common;
}

QString formatRateDecimal(const BigInt& v, int scale)
{
    const bool negative = v.sign() < 0;
    QString text = bigIntText(negative ? BigInt(-v) : v);
    // Zero padding guarantees a digit before the point: 5 at scale 4 becomes 00005, then 0.0005.
    // The sign is taken off first so that it does not count as a digit.
    if (text.size() < scale + 1)
        text = QString(scale + 1 - text.size(), QLatin1Char('0')) + text;
    // Trimming is limited to fractions, or 100 at scale 0 would shrink to 1. At scale 4, 72000
    // gives 7.2, and 10000 loses its zeros and then the bare point, giving 1.
    if (scale > 0) {
        text.insert(text.size() - scale, QLatin1Char('.'));
        qsizetype end = text.size();
        while (end > 0 && text.at(end - 1) == QLatin1Char('0'))
            --end;
        if (end > 0 && text.at(end - 1) == QLatin1Char('.'))
            --end;
        text.truncate(end);
    }
    return negative ? QLatin1Char('-') + text : text;
}

QString priceFromRateToAnchor(const QString& rateText)
{
    const DecimalValue rate = DecimalValue::parse(rateText);
    if (rate.sign() <= 0)
        return QStringLiteral("0");
    // Rate 0.14 has units 14 and scale 2, so 10^6/14 rounds to 71429, shown as 7.1429.
    const BigInt price = divideRounded(powerOfTen(rate.scale() + 4), rate.units(), RoundingMode::halfUp);
    return formatRateDecimal(price, 4);
}

QString displayPriceFromRateToAnchor(const QString& rateText)
{
    const QString price = priceFromRateToAnchor(rateText);
    if (price != QLatin1String("0"))
        return price;
    // A price of 0 means either a rate that is not positive or a price rounded away at 4 decimals,
    // so the rate is parsed again to tell them apart. Rate 25000 gives 0 at first, then 10^8/25000
    // = 4000, shown as 0.00004.
    const DecimalValue rate = DecimalValue::parse(rateText);
    if (rate.sign() <= 0)
        return price;
    constexpr int fineDigits = 8;
    return formatRateDecimal(divideRounded(powerOfTen(rate.scale() + fineDigits), rate.units(), RoundingMode::halfUp),
                             fineDigits);
}

QString rateToAnchorFromPrice(const QString& priceText)
{
    const QString notPositive = QStringLiteral("汇率须为正数");
    std::optional<DecimalValue> price;
    try {
        price = DecimalValue::parse(priceText.trimmed());
    } catch (const Failure&) {
        // Unparsable text gets the same message as a zero or negative price.
        throw Failure(FailureCode::validation, notPositive);
    }
    if (price->sign() <= 0)
        throw Failure(FailureCode::validation, notPositive);
    const BigInt rate = divideRounded(powerOfTen(price->scale() + 12), price->units(), RoundingMode::halfUp);
    // A price above 2*10^12 rounds to a zero rate even at 12 decimals, and a zero rate could not
    // be inverted back to a price.
    if (rate.is_zero())
        throw Failure(FailureCode::validation, QStringLiteral("汇率过大"));
    return formatRateDecimal(rate, 12);
}

} // namespace zm::catalog
