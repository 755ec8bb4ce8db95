/*
 * Builds, combines and renders exact currency amounts held as whole counts of minor units. The
 * factories and arithmetic operators all end in the one constructor, so its currency check covers
 * their results too. Sums are not held to 64 bits here; that range is tested only when
 * storageMinor or storageMinor64 is called.
 */
#include "core/money.h"

#include "core/failure.h"

namespace zm {

bool isValidMoneyCurrency(const QString& code)
{
    if (code.size() < 3 || code.size() > 8)
        return false;
    for (const QChar c : code) {
        // Comparing code units with 'A' and 'Z' keeps out capitals beyond ASCII, which
        // QChar::isUpper would let through.
        if (c.unicode() < 'A' || c.unicode() > 'Z')
            return false;
    }
    return true;
}

Money::Money(BigInt units, QString currency) : m_units(std::move(units)), m_currency(std::move(currency))
{
    // Tests the member because the parameter has already been moved from.
    if (!isValidMoneyCurrency(m_currency))
        throw Failure(FailureCode::validation, QStringLiteral("币种代码无效"));
}

Money Money::minor(BigInt units, const QString& currency) { return Money(std::move(units), currency); }

Money Money::zero(const QString& currency) { return Money(BigInt(0), currency); }

Money Money::parse(const QString& text, const QString& currency, std::optional<RoundingMode> rounding)
{
    const DecimalValue value = DecimalValue::parse(text);
    // At scale 2 the text "12.3" becomes 1230 units.
    return Money(value.unitsAt(kScale, rounding), currency);
}

namespace {

void requireSameCurrency(const Money& a, const Money& b)
{
    if (a.currency() != b.currency())
        throw Failure(FailureCode::validation, QStringLiteral("币种和精度须一致"));
}

} // namespace

Money Money::operator+(const Money& other) const
{
    requireSameCurrency(*this, other);
    return Money(BigInt(m_units + other.m_units), m_currency);
}

Money Money::operator-(const Money& other) const
{
    requireSameCurrency(*this, other);
    return Money(BigInt(m_units - other.m_units), m_currency);
}

Money Money::operator-() const { return Money(BigInt(-m_units), m_currency); }

BigInt Money::storageMinor() const
{
    // Called only for its range check, which throws; the name is qualified because the member
    // hides the free function.
    zm::storageMinor(m_units);
    return m_units;
}

qint64 Money::storageMinor64() const { return zm::storageMinor(m_units); }

QString minorDecimalText(const BigInt& units) { return scaledDecimalText(units, Money::kScale); }

QString Money::decimal() const { return minorDecimalText(m_units); }

QString Money::toString() const { return m_currency + QLatin1Char(' ') + decimal(); }

nlohmann::ordered_json Money::toJson() const
{
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    // Written as text so that units beyond 64 bits stay exact.
    j["units"] = bigIntStdText(m_units);
    j["scale"] = kScale;
    j["currency"] = m_currency.toStdString();
    return j;
}

size_t Money::hash() const
{
    // Built from the fields operator== compares, so equal amounts hash alike.
    size_t h = std::hash<BigInt>()(m_units);
    h = h * 31 + static_cast<size_t>(kScale);
    h = h * 31 + qHash(m_currency);
    return h;
}

} // namespace zm
