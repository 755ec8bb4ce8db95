/*
 * Writes JSON values as canonical bytes and converts between UTF-16 and UTF-8 that may carry lone
 * surrogates. appendCanonicalJson walks a value recursively and hands each string or key to
 * appendCanonicalUtf8String, which writes pure ASCII directly and sends other text through
 * fromGeneralizedUtf8 and the UTF-16 writer. The string writers work through raw pointers without
 * checking room, so their callers first grow the buffer to the worst case and then cut it to the
 * length written.
 */
#include "core/canonical_json.h"

#include "core/text_limit.h"
#include "core/json_text.h"

#include <QString>

#include <charconv>
#include <cstring>

namespace zm::jsontext {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

char* writeUnicodeEscape(char* p, char16_t unit)
{
    *p++ = '\\';
    *p++ = 'u';
    *p++ = kHexDigits[(unit >> 12) & 0xf];
    *p++ = kHexDigits[(unit >> 8) & 0xf];
    *p++ = kHexDigits[(unit >> 4) & 0xf];
    *p++ = kHexDigits[unit & 0xf];
    return p;
}

// Writes one ASCII character with its escape, if it has one.
char* writeAscii(char* p, char16_t c)
{
    switch (c) {
    case u'"':
        *p++ = '\\';
        *p++ = '"';
        return p;
    case u'\\':
        *p++ = '\\';
        *p++ = '\\';
        return p;
    case 0x08:
        *p++ = '\\';
        *p++ = 'b';
        return p;
    case 0x09:
        *p++ = '\\';
        *p++ = 't';
        return p;
    case 0x0a:
        *p++ = '\\';
        *p++ = 'n';
        return p;
    case 0x0c:
        *p++ = '\\';
        *p++ = 'f';
        return p;
    case 0x0d:
        *p++ = '\\';
        *p++ = 'r';
        return p;
    default:
        // Control characters without a short escape take the long one; 0x7f is not below 0x20 and
        // is written as it is.
        if (c < 0x20)
            return writeUnicodeEscape(p, c);
        *p++ = static_cast<char>(c);
        return p;
    }
}

} // namespace

// Each UTF-16 unit becomes an escape or its UTF-8 bytes. The output never exceeds six bytes per
// unit plus the quotes: a unit outside a pair takes at most three bytes unescaped, and a pair
// takes four for its two units.
char* writeCanonicalString(char* p, QStringView text)
{
    *p++ = '"';
    const char16_t* s = text.utf16();
    const char16_t* const end = s + text.size();
    while (s < end) {
        const char16_t c = *s++;
        if (c < 0x80) {
            if (c >= 0x20 && c != u'"' && c != u'\\')
                *p++ = static_cast<char>(c);
            else
                p = writeAscii(p, c);
        } else if (c < 0x800) {
            *p++ = static_cast<char>(0xc0 | (c >> 6));
            *p++ = static_cast<char>(0x80 | (c & 0x3f));
        } else if (c >= 0xd800 && c <= 0xdfff) {
            // The bounds test comes before the look at the next unit, so a high surrogate at the
            // very end counts as lone.
            if (c <= 0xdbff && s < end && *s >= 0xdc00 && *s <= 0xdfff) {
                // Joins the ten low bits of each half and steps past the second: D83D DE00 gives
                // 0x10000 + 0xF400 + 0x200 = 0x1F600, written as F0 9F 98 80.
                const char32_t cp = 0x10000 + ((char32_t(c) - 0xd800) << 10) + (char32_t(*s++) - 0xdc00);
                *p++ = static_cast<char>(0xf0 | (cp >> 18));
                *p++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
                *p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
                *p++ = static_cast<char>(0x80 | (cp & 0x3f));
            } else {
                // Reached by a low surrogate with no high one before it, or a high one with no low
                // one after it.
                p = writeUnicodeEscape(p, c);
            }
        } else {
            *p++ = static_cast<char>(0xe0 | (c >> 12));
            *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3f));
            *p++ = static_cast<char>(0x80 | (c & 0x3f));
        }
    }
    *p++ = '"';
    return p;
}

void appendCanonicalString(QByteArray& out, QStringView text)
{
    const qsizetype at = out.size();
    out.resize(at + canonicalStringBound(text));
    // Taken after the resize, which may move the buffer; an earlier pointer could dangle.
    char* const begin = out.data();
    out.resize(writeCanonicalString(begin + at, text) - begin);
}

void appendCanonicalUtf8String(QByteArray& out, const std::string& text)
{
    bool ascii = true;
    for (const char c : text) {
        // char may be signed, in which case bytes from 0x80 up would compare as negative without
        // the cast.
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (!ascii) {
        appendCanonicalString(out, fromGeneralizedUtf8(text));
        return;
    }
    const qsizetype at = out.size();
    // Worst case again: six bytes for each character and two for the quotes.
    out.resize(at + static_cast<qsizetype>(text.size()) * 6 + 2);
    char* const begin = out.data();
    char* p = begin + at;
    *p++ = '"';
    for (const char c : text)
        p = writeAscii(p, static_cast<char16_t>(c));
    *p++ = '"';
    out.resize(p - begin);
}

QString fromGeneralizedUtf8(const char* text, qsizetype size)
{
    // Also keeps a negative size away from memchr, where the cast would turn it into a huge count.
    if (size <= 0)
        return QString::fromUtf8(text, size);
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    // A three-byte surrogate starts with ED, so text without that byte needs no scan and is
    // decoded in one call.
    const auto* first = static_cast<const unsigned char*>(std::memchr(text, 0xed, static_cast<size_t>(size)));
    if (!first)
        return QString::fromUtf8(text, size);
    QString out;
    qsizetype runStart = 0;
    for (qsizetype i = first - bytes; i + 2 < size; ++i) {
        // The second byte tells a surrogate from ordinary characters that start with ED, whose
        // second byte is 80 to 9F. The loop bound i + 2 < size keeps both look-aheads inside the
        // text.
        if (bytes[i] != 0xed || bytes[i + 1] < 0xa0 || bytes[i + 1] > 0xbf || (bytes[i + 2] & 0xc0) != 0x80)
            continue;
        out += QString::fromUtf8(text + runStart, i - runStart);
        // ED A0 BD gives 0xd000 | 0x20 << 6 | 0x3d = 0xD83D.
        out += QChar(static_cast<char16_t>(0xd000 | ((bytes[i + 1] & 0x3f) << 6) | (bytes[i + 2] & 0x3f)));
        // Together with the loop's own step this passes all three bytes; the next run starts right
        // behind them.
        i += 2;
        runStart = i + 1;
    }
    // A match moves runStart to at least 3, so zero means that no surrogate was found.
    if (runStart == 0)
        return QString::fromUtf8(text, size);
    out += QString::fromUtf8(text + runStart, size - runStart);
    return out;
}

QByteArray toGeneralizedUtf8(const QString& text)
{
    if (!hasLoneSurrogate(text))
        return text.toUtf8();
    QByteArray out;
    out.reserve(text.size() * 3);
    const char16_t* s = QStringView(text).utf16();
    const char16_t* const end = s + text.size();
    while (s < end) {
        const char16_t* run = s;
        // Extends the run over ordinary units and whole pairs. The condition has already shown
        // that a high surrogate here has its partner, so it steps by two and never splits a pair;
        // toUtf8 thus sees no lone surrogate.
        while (s < end
               && (*s < 0xd800 || *s > 0xdfff || (*s <= 0xdbff && s + 1 < end && s[1] >= 0xdc00 && s[1] <= 0xdfff)))
            s += (*s >= 0xd800 && *s <= 0xdbff) ? 2 : 1;
        out += QStringView(run, s).toUtf8();
        if (s == end)
            break;
        // The run stopped before the end, so this unit is a lone surrogate: D83D becomes ED A0 BD.
        const char16_t unit = *s++;
        out += static_cast<char>(0xe0 | (unit >> 12));
        out += static_cast<char>(0x80 | ((unit >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (unit & 0x3f));
    }
    return out;
}

void appendCanonicalInteger(QByteArray& out, qint64 value)
{
    // The longest 64-bit value takes 20 characters, sign included. to_chars adds no terminating
    // zero, so the length comes from the returned pointer.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr - buffer);
}

void appendCanonicalJson(QByteArray& out, const Json& value)
{
    switch (value.type()) {
    case Json::value_t::null: out.append("null", 4); return;
    case Json::value_t::boolean:
        if (value.get<bool>())
            out.append("true", 4);
        else
            out.append("false", 5);
        return;
    case Json::value_t::number_integer: appendCanonicalInteger(out, value.get<qint64>()); return;
    // Kept apart from the signed case because values above 9223372036854775807 do not fit in
    // qint64.
    case Json::value_t::number_unsigned: {
        char buffer[24];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value.get<quint64>());
        out.append(buffer, result.ptr - buffer);
        return;
    }
    case Json::value_t::string: appendCanonicalUtf8String(out, value.get_ref<const std::string&>()); return;
    case Json::value_t::array: {
        out.append('[');
        bool first = true;
        for (const Json& item : value) {
            if (!first)
                out.append(',');
            first = false;
            appendCanonicalJson(out, item);
        }
        out.append(']');
        return;
    }
    case Json::value_t::object: {
        out.append('{');
        bool first = true;
        // Members are written in the order the object iterates them, without sorting here, so that
        // order is part of the bytes.
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (!first)
                out.append(',');
            first = false;
            appendCanonicalUtf8String(out, it.key());
            out.append(':');
            appendCanonicalJson(out, it.value());
        }
        out.append('}');
        return;
    }
    default: {
        const std::string text = jsontext::dumpText(value);
        out.append(text.data(), static_cast<qsizetype>(text.size()));
        return;
    }
    }
}

QByteArray canonicalJson(const Json& value)
{
    QByteArray out;
    appendCanonicalJson(out, value);
    return out;
}

} // namespace zm::jsontext
