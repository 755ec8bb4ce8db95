// Money: an exact amount of minor units (scale 2) in one currency.
#pragma once

#include "core/decimal.h"

#include <QHash>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

namespace zm {

// Whether `code` is a currency code a Money accepts: 3 to 8 capital ASCII
// letters, taken as given (no trimming, no case folding).
bool isValidMoneyCurrency(const QString& code);

// An amount as a signed count of minor units with its currency. Immutable;
// the scale is always 2.
class Money {
public:
    static constexpr int kScale = 2;

    // Fails with validation "币种代码无效" unless the currency matches
    // ^[A-Z]{3,8}$.
    explicit Money(BigInt units, QString currency = QStringLiteral("CNY"));

    // Same as the constructor.
    static Money minor(BigInt units, const QString& currency = QStringLiteral("CNY"));
    // Zero units; fails like the constructor.
    static Money zero(const QString& currency = QStringLiteral("CNY"));
    // DecimalValue::parse(text), brought to scale 2 by unitsAt(2, rounding),
    // then the constructor. The text is not trimmed. Fails with the parse's,
    // unitsAt's or the constructor's Failure.
    static Money parse(const QString& text, const QString& currency = QStringLiteral("CNY"),
                       std::optional<RoundingMode> rounding = std::nullopt);

    const BigInt& units() const noexcept { return m_units; }
    int scale() const noexcept { return kScale; }
    const QString& currency() const noexcept { return m_currency; }

    // Sum / difference; the currencies must be equal, otherwise validation
    // "币种和精度须一致". The result keeps the left operand's currency.
    Money operator+(const Money& other) const;
    Money operator-(const Money& other) const;
    Money operator-() const;

    bool isZero() const { return m_units.is_zero(); }

    // The units after checking the signed 64-bit range (validation
    // "金额超出可存储范围" outside it). Call before writing a *_minor column.
    BigInt storageMinor() const;
    // The same check, giving the column value.
    qint64 storageMinor64() const;

    // Plain decimal text: at least one integer digit, two fraction digits,
    // "-" for a negative amount, no grouping, no symbol ("-0.07", "1234.56").
    QString decimal() const;
    // Currency, one blank, decimal ("CNY 12.30").
    QString toString() const;
    // {"units":"<decimal integer text>","scale":2,"currency":"<code>"}, in
    // this key order. Part of hashed command payloads: never change it.
    nlohmann::ordered_json toJson() const;

    bool operator==(const Money& other) const { return m_units == other.m_units && m_currency == other.m_currency; }
    bool operator!=(const Money& other) const { return !(*this == other); }

    // Combines units, the scale 2 and the currency.
    size_t hash() const;
    // Found by argument-dependent lookup only, so it hides no other qHash.
    friend size_t qHash(const Money& m, size_t seed = 0) noexcept { return m.hash() ^ seed; }

private:
    BigInt m_units;
    QString m_currency;
};

// Plain decimal text of `units` minor units with two fraction digits, as
// Money::decimal.
QString minorDecimalText(const BigInt& units);

} // namespace zm

template <>
struct std::hash<zm::Money> {
    size_t operator()(const zm::Money& m) const noexcept { return m.hash(); }
};
