/*
 * Converts money between minor units and JSON, and reads integers given as text. Encoding and
 * decoding both rely on Money for the signed 64-bit range, but decoding reports a breach as
 * corruptData with the field's name. The lenient reader is separate: it returns none instead of
 * throwing and accepts forms the money pattern refuses, such as "+5", "007" and hex.
 */
#include "domain/backup/snapshot_values.h"

#include "core/canonical_json.h"
#include "core/failure.h"
#include "core/money.h"

#include <exception>
#include <limits>

namespace zm::backup {

namespace {

[[noreturn]] void throwMinorFailure(const QString& field, const char* tail)
{
    throw Failure(FailureCode::corruptData, QStringLiteral("字段 ") + field + QString::fromUtf8(tail));
}

qint64 checkedMinor(const BigInt& units, const QString& field)
{
    try {
        return Money(units, QStringLiteral("CNY")).storageMinor64();
    } catch (const Failure& failure) {
        // Only the validation failure is taken as a range error and reworded for the field; other
        // failures pass on unchanged.
        if (failure.code() == FailureCode::validation)
            throwMinorFailure(field, " 超出 int64 整数分范围");
        throw;
    }
}

} // namespace

const BigInt& maxSafeJsInteger()
{
    static const BigInt value("9007199254740991");
    return value;
}

jsontext::Json encodeMinorJson(const BigInt& units)
{
    // The range check comes first, so an amount outside 64 bits throws before a form is chosen.
    // JavaScript numbers are doubles and lose exactness past the limit, so 9007199254740992 is
    // written as text.
    const qint64 value = Money(units, QStringLiteral("CNY")).storageMinor64();
    if (value >= -kMaxSafeJsInteger && value <= kMaxSafeJsInteger)
        return jsontext::Json(value);
    return jsontext::Json(std::to_string(value));
}

const QRegularExpression& strictIntPattern()
{
    // Accepts "0", "-0" and "-12"; refuses "+5", "007" and "1.0".
    static const QRegularExpression pattern(QStringLiteral("^-?(?:0|[1-9][0-9]*)\\z"));
    return pattern;
}

qint64 decodeMinorJson(const jsontext::Json& value, const QString& field)
{
    if (value.is_number_integer()) {
        // Unsigned values also count as integers, and one above the signed maximum would turn
        // negative in the conversion below.
        if (value.is_number_unsigned() && value.get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
            throwMinorFailure(field, " 必须为整数分，禁止浮点数或空值");
        return value.get<qint64>();
    }
    if (value.is_string()) {
        const QString text = jsontext::stringOf(value);
        if (!strictIntPattern().match(text).hasMatch())
            throwMinorFailure(field, " 必须为整数分字符串，拒绝小数或非法字符");
        // Bounds the work before the big-integer parse. The longest 64-bit value has 20 characters
        // with its minus, and leading zeros are already refused, so no valid amount is lost;
        // checkedMinor settles the lengths in between.
        if (text.size() > 24)
            throwMinorFailure(field, " 超出 int64 整数分范围");
        // The pattern admits only an optional "-" and ASCII digits, so the
        // parse cannot fail; a throw of the number library still must not
        // escape as anything but this refusal.
        BigInt units;
        try {
            units = BigInt(text.toStdString());
        } catch (const std::exception&) {
            throwMinorFailure(field, " 必须为整数分字符串，拒绝小数或非法字符");
        }
        return checkedMinor(units, field);
    }
    throwMinorFailure(field, " 必须为整数分，禁止浮点数或空值");
}

qint64 decodeMinorJson(const BigInt& units, const QString& field) { return checkedMinor(units, field); }

std::optional<qint64> parseLenientInteger(QStringView text)
{
    QStringView s = text.trimmed();
    if (s.isEmpty())
        return std::nullopt;
    bool negative = false;
    if (s.front() == u'+' || s.front() == u'-') {
        negative = s.front() == u'-';
        s = s.mid(1);
    }
    // A bare "0x" is too short for this branch and fails in the decimal loop at the "x".
    if (s.size() > 2 && s[0] == u'0' && (s[1] == u'x' || s[1] == u'X')) {
        const QStringView digits = s.mid(2);
        if (digits.size() > 16)
            return std::nullopt;
        quint64 pattern = 0;
        for (const QChar c : digits) {
            const char16_t u = c.unicode();
            const int d = (u >= '0' && u <= '9') ? u - '0'
                : (u >= 'a' && u <= 'f')         ? u - 'a' + 10
                : (u >= 'A' && u <= 'F')         ? u - 'A' + 10
                                                 : -1;
            if (d < 0)
                return std::nullopt;
            pattern = (pattern << 4) | quint64(d);
        }
        // The digits are a bit pattern, so sixteen F digits give -1. Negating in unsigned
        // arithmetic avoids signed overflow: "-0xFF" gives -255, and the pattern of the minimum
        // value stays the minimum.
        const qint64 value = static_cast<qint64>(pattern);
        return negative ? static_cast<qint64>(0ULL - pattern) : value;
    }
    // Catches a sign with nothing after it.
    if (s.isEmpty())
        return std::nullopt;
    quint64 magnitude = 0;
    // The negative side reaches one further than the positive, so "-9223372036854775808" is
    // accepted.
    const quint64 limit =
        negative ? quint64(std::numeric_limits<qint64>::max()) + 1 : quint64(std::numeric_limits<qint64>::max());
    for (const QChar c : s) {
        if (c.unicode() < '0' || c.unicode() > '9')
            return std::nullopt;
        const quint64 digit = c.unicode() - '0';
        // Tested before multiplying, so the magnitude never passes the limit. For a positive
        // number at 922337203685477580, digit 7 still fits, but digit 8 lowers the bound to
        // 922337203685477579 and is refused.
        if (magnitude > (limit - digit) / 10)
            return std::nullopt;
        magnitude = magnitude * 10 + digit;
    }
    return negative ? static_cast<qint64>(0ULL - magnitude) : static_cast<qint64>(magnitude);
}

} // namespace zm::backup
