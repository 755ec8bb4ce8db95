/*
 * Turns the text of a JSON side column into an object and back, and reads typed values out of it.
 * A column's text goes through parseObject into a SideObject, callers fetch values with member and
 * pass them to the typed readers, and encodeObject writes the object back. Absence travels as a
 * null value through these steps, so a missing key needs no check of its own, while a wrong type
 * ends in corrupt, which throws with the caller's message.
 */
#include "domain/ledger/side_json.h"

#include "core/failure.h"
#include "core/json_text.h"

#include <limits>

namespace zm::ledger::sidejson {

void corrupt(const QString& message) { throw Failure(FailureCode::corruptData, message); }

Json parseObject(const std::optional<QString>& text, BlankText blank, const QString& message)
{
    // Under BlankText::refused a text such as "  " is not caught here: it goes on to the parser,
    // is no JSON and so fails.
    if (!text || text->isEmpty() || (blank == BlankText::empty && text->trimmed().isEmpty()))
        return Json::object();
    const QByteArray utf8 = text->toUtf8();
    Json parsed = jsontext::parseOrDiscarded(utf8.constData(), utf8.constData() + utf8.size());
    // The parse reports bad text as a discarded value, so both kinds of failure meet here and
    // carry the column's own message.
    if (parsed.is_discarded() || !parsed.is_object())
        corrupt(message);
    return parsed;
}

std::optional<QString> encodeObject(const Json& object)
{
    if (object.is_null() || object.empty())
        return std::nullopt;
    return dump(object);
}

SideObject::SideObject(Json raw, const QString& message) : m_raw(std::move(raw))
{
    if (m_raw.is_null())
        m_raw = Json::object();
    else if (!m_raw.is_object())
        corrupt(message);
}

// A null value can stay because member and encodeObject treat it as an empty object.
SideObject::SideObject(Json raw, const QString& message, NullStaysEmpty) : m_raw(std::move(raw))
{
    if (!m_raw.is_null() && !m_raw.is_object())
        corrupt(message);
}

void readAccountAndBase(const Json& value, const QString& message, std::optional<QString>& ac,
                        std::optional<BigInt>& am, std::optional<QString>& bc, std::optional<BigInt>& bm)
{
    ac = optionalText(member(value, "ac"), message);
    bc = optionalText(member(value, "bc"), message);
    am = minorFromText(member(value, "am"), message);
    bm = minorFromText(member(value, "bm"), message);
}

// An absent value writes nothing and removes nothing: a key already in `object` keeps its old
// value.
void writeAccountAndBase(Json& object, const std::optional<QString>& ac, const std::optional<BigInt>& am,
                         const std::optional<QString>& bc, const std::optional<BigInt>& bm)
{
    if (ac)
        object["ac"] = toStd(*ac);
    if (am)
        object["am"] = bigIntStdText(*am);
    if (bc)
        object["bc"] = toStd(*bc);
    if (bm)
        object["bm"] = bigIntStdText(*bm);
}

const Json& member(const Json& object, const char* key)
{
    // One shared null lets the function return a reference on a miss too. A hit refers into
    // `object`, so it must not outlive it.
    static const Json null;
    if (!object.is_object())
        return null;
    const auto it = object.find(key);
    return it == object.end() ? null : *it;
}

std::optional<BigInt> minorFromText(const Json& value, const QString& message)
{
    if (value.is_null())
        return std::nullopt;
    if (!value.is_string())
        corrupt(message);
    const auto parsed = parseBigInt(std::string_view(value.get_ref<const std::string&>()));
    if (!parsed)
        corrupt(message);
    return parsed;
}

std::optional<BigInt> minorFromIntegerOrText(const Json& value, const QString& message)
{
    // Unsigned comes first because is_number_integer is true for unsigned values too:
    // 18446744073709551615 read as signed 64-bit would become -1.
    if (value.is_number_unsigned())
        return BigInt(value.get<std::uint64_t>());
    if (value.is_number_integer())
        return BigInt(value.get<std::int64_t>());
    return minorFromText(value, message);
}

std::optional<QString> optionalText(const Json& value, const QString& message)
{
    if (value.is_null())
        return std::nullopt;
    if (!value.is_string())
        corrupt(message);
    return stringOf(value);
}

std::optional<qint64> optionalInteger(const Json& value, const QString& message)
{
    if (value.is_null())
        return std::nullopt;
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        // Checked before the cast, which would turn 9223372036854775808 into a negative number.
        if (v > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
            corrupt(message);
        return static_cast<qint64>(v);
    }
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    corrupt(message);
}

std::optional<bool> optionalBool(const Json& value, const QString& message)
{
    if (value.is_null())
        return std::nullopt;
    if (!value.is_boolean())
        corrupt(message);
    return value.get<bool>();
}

} // namespace zm::ledger::sidejson
