// The one strict JSON scanner: one pass over a text, without building a
// tree, that accepts exactly what nlohmann's strict parser accepts (RFC 8259
// grammar, strings of well-formed UTF-8 without control characters, \u
// escapes with paired surrogates, numbers that do not overflow a double,
// nothing but white space after the value, no nesting limit) and tells a
// handler where each value, key and scalar stands. Its readers: the snapshot
// document's index (data/archive/snapshot_text), the draft's field reader
// (domain/auto_bill/auto_map_rules) and the capture log's reader
// (data/auto_bill/capture_log).
//
// A handler has these members; each returning false stops the scan, and the
// scan then fails:
//   bool value(JsonKind kind, qsizetype begin, std::size_t depth)
//       a value starts at byte `begin`, inside `depth` open containers
//       (0: the document); for an object or array before its contents
//   bool key(std::string_view quoted, bool escaped, std::size_t depth)
//       a member's key with its quotes, of an object at `depth` (1: the
//       document's); `escaped` whether it holds an escape
//   bool scalar(JsonKind kind, std::string_view text, bool escaped, std::size_t depth)
//       the text of a scalar just read (a string with its quotes)
//   bool ended(JsonKind kind, qsizetype end, std::size_t depth)
//       the value that started at `depth` ends before byte `end`
//   void loneSurrogate(qsizetype at)
//       with LoneSurrogates::accepted: a lone surrogate escape starts at `at`
// StrictJsonEvents has them all doing nothing, to derive from.
#pragma once

#include "core/utf8_bytes.h"

#include <QtGlobal>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zm::strictjson {

enum class JsonKind : quint8 { null, boolean, number, string, array, object };

// What the scanner accepts beyond strict JSON.
enum class LoneSurrogates : quint8 {
    refused,
    // A \u escape of a surrogate that is not a high one followed by a \u
    // escape of a low one stands for that lone code unit. Our canonical
    // writer escapes a lone surrogate of a text this way; nlohmann refuses it.
    accepted,
};

// What a NUL byte outside a string does.
enum class NulByte : quint8 {
    endsText, // as it ends nlohmann's input: the rest is not read
    refused, // as any other byte that is no JSON
};

struct StrictJsonOptions {
    LoneSurrogates loneSurrogates = LoneSurrogates::refused;
    NulByte nul = NulByte::endsText;
};

// A handler that takes every event and does nothing.
struct StrictJsonEvents {
    bool value(JsonKind, qsizetype, std::size_t) { return true; }
    bool key(std::string_view, bool, std::size_t) { return true; }
    bool scalar(JsonKind, std::string_view, bool, std::size_t) { return true; }
    bool ended(JsonKind, qsizetype, std::size_t) { return true; }
    void loneSurrogate(qsizetype) {}
};

// A number's value as nlohmann keeps it: an unsigned integer up to
// UINT64_MAX, a negative one down to INT64_MIN, else a double.
using JsonNumber = std::variant<std::uint64_t, std::int64_t, double>;

// The value of a number text the scanner accepted.
JsonNumber numberValue(std::string_view text);

// Appends the decoded content of a string the scanner accepted (`quoted`
// with its quotes); a lone surrogate escape becomes the three-byte form of
// its code unit (read it back with jsontext::fromGeneralizedUtf8).
void appendDecodedString(std::string_view quoted, std::string& out);
std::string decodedString(std::string_view quoted);

// Whether a finite double reads from `text` (a JSON number), in any locale.
bool isFiniteNumberText(std::string_view text);

namespace detail {

// Bytes that a string holds as they are: printable ASCII but the quote and
// the backslash.
struct PlainStringBytes {
    std::array<bool, 256> plain{};
    constexpr PlainStringBytes()
    {
        for (int c = 0x20; c < 0x80; ++c)
            plain[static_cast<size_t>(c)] = c != '"' && c != '\\';
    }
};
inline constexpr PlainStringBytes kPlain;

inline bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

inline JsonKind kindOf(int c)
{
    switch (c) {
    case '{': return JsonKind::object;
    case '[': return JsonKind::array;
    case '"': return JsonKind::string;
    case 't':
    case 'f': return JsonKind::boolean;
    case 'n': return JsonKind::null;
    default: return JsonKind::number;
    }
}

} // namespace detail

// One pass with an explicit stack of open containers (no recursion, so no
// depth limit). A leading byte-order mark is refused (nlohmann skips it).
template <class Handler>
class StrictJsonScanner {
public:
    StrictJsonScanner(std::string_view text, Handler& handler, StrictJsonOptions options = {})
        : m_begin(reinterpret_cast<const unsigned char*>(text.data())), m_p(m_begin), m_end(m_begin + text.size()),
          m_handler(handler), m_options(options)
    {}

    // Whether the text is one strict JSON value and the handler took every
    // event.
    bool run()
    {
        if (m_end - m_p >= 3 && m_p[0] == 0xEF && m_p[1] == 0xBB && m_p[2] == 0xBF)
            return false;
        return document();
    }

private:
    // The byte at the cursor, or -1 at the end of the input (a NUL byte
    // outside a string too, when it ends the text).
    int current() const
    {
        if (m_p == m_end || (*m_p == 0 && m_options.nul == NulByte::endsText))
            return -1;
        return *m_p;
    }
    qsizetype offset() const { return m_p - m_begin; }
    void skipWhiteSpace()
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }

    bool document()
    {
        skipWhiteSpace();
        for (;;) {
            // A value starts here.
            skipWhiteSpace();
            const int c = current();
            if (c < 0)
                return false;
            const JsonKind kind = detail::kindOf(c);
            if (!m_handler.value(kind, offset(), m_stack.size()))
                return false;
            if (c == '{' || c == '[') {
                ++m_p;
                m_stack.push_back(kind);
                skipWhiteSpace();
                if (current() != (c == '{' ? '}' : ']')) {
                    if (c == '{' && !memberKey())
                        return false;
                    continue;
                }
                ++m_p;
                m_stack.pop_back();
            } else if (!scalar(c, kind)) {
                return false;
            }
            // A value ended: close containers until one goes on.
            JsonKind endedKind = kind;
            for (;;) {
                if (!m_handler.ended(endedKind, offset(), m_stack.size()))
                    return false;
                if (m_stack.empty()) {
                    skipWhiteSpace();
                    return current() < 0;
                }
                skipWhiteSpace();
                const int next = current();
                if (next == ',') {
                    ++m_p;
                    if (m_stack.back() == JsonKind::object && !memberKey())
                        return false;
                    break;
                }
                if ((next == '}' && m_stack.back() == JsonKind::object)
                    || (next == ']' && m_stack.back() == JsonKind::array)) {
                    ++m_p;
                    endedKind = m_stack.back();
                    m_stack.pop_back();
                    continue;
                }
                return false;
            }
        }
    }

    bool scalar(int c, JsonKind kind)
    {
        const unsigned char* start = m_p;
        bool escaped = false;
        switch (c) {
        case '"':
            if (!string(&escaped))
                return false;
            break;
        case 't':
            if (!literal("true", 4))
                return false;
            break;
        case 'f':
            if (!literal("false", 5))
                return false;
            break;
        case 'n':
            if (!literal("null", 4))
                return false;
            break;
        default:
            if (c != '-' && !detail::isDigit(static_cast<unsigned char>(c)))
                return false;
            if (!number())
                return false;
            break;
        }
        return m_handler.scalar(kind, text(start), escaped, m_stack.size());
    }

    std::string_view text(const unsigned char* from) const
    {
        return std::string_view(reinterpret_cast<const char*>(from), static_cast<size_t>(m_p - from));
    }

    // A member's key and its colon; the value follows.
    bool memberKey()
    {
        skipWhiteSpace();
        if (current() != '"')
            return false;
        const unsigned char* keyStart = m_p;
        bool escaped = false;
        if (!string(&escaped))
            return false;
        if (!m_handler.key(text(keyStart), escaped, m_stack.size()))
            return false;
        skipWhiteSpace();
        if (current() != ':')
            return false;
        ++m_p;
        return true;
    }

    bool literal(const char* word, qsizetype length)
    {
        if (m_end - m_p < length || std::memcmp(m_p, word, static_cast<size_t>(length)) != 0)
            return false;
        m_p += length;
        return true;
    }

    // Four hex digits at the cursor as a code unit, or -1.
    int codeUnit()
    {
        if (m_end - m_p < 4)
            return -1;
        int unit = 0;
        for (int i = 0; i < 4; ++i) {
            const int h = utf8bytes::hexDigitValue(m_p[i]);
            if (h < 0)
                return -1;
            unit = unit * 16 + h;
        }
        m_p += 4;
        return unit;
    }

    // The escape after a backslash (the cursor is on the backslash).
    bool escape()
    {
        ++m_p;
        if (m_p == m_end)
            return false;
        switch (*m_p++) {
        case '"':
        case '\\':
        case '/':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't': return true;
        case 'u': {
            const unsigned char* start = m_p - 2;
            const int unit = codeUnit();
            if (unit < 0)
                return false;
            if (unit < 0xD800 || unit > 0xDFFF)
                return true;
            const bool refused = m_options.loneSurrogates == LoneSurrogates::refused;
            if (unit <= 0xDBFF && m_end - m_p >= 2 && m_p[0] == '\\' && m_p[1] == 'u') {
                const unsigned char* afterHigh = m_p;
                m_p += 2;
                const int low = codeUnit();
                if (low >= 0xDC00 && low <= 0xDFFF)
                    return true;
                if (refused)
                    return false;
                m_p = afterHigh; // the next escape is read on its own
            }
            if (refused)
                return false;
            m_handler.loneSurrogate(start - m_begin);
            return true;
        }
        default: return false;
        }
    }

    // A string (the cursor is on its opening quote); `escaped` learns
    // whether it held an escape.
    bool string(bool* escaped)
    {
        ++m_p;
        for (;;) {
            while (m_p < m_end && detail::kPlain.plain[*m_p])
                ++m_p;
            if (m_p == m_end)
                return false;
            const unsigned char c = *m_p;
            if (c == '"') {
                ++m_p;
                return true;
            }
            if (c == '\\') {
                *escaped = true;
                if (!escape())
                    return false;
            } else if (c < 0x20) {
                return false;
            } else {
                // One well-formed UTF-8 sequence of two to four bytes.
                const std::size_t length = utf8bytes::sequenceLength(m_p, m_end);
                if (length == 0)
                    return false;
                m_p += length;
            }
        }
    }

    // A number (the cursor is on its sign or first digit). Integers of up
    // to 18 digits always fit; anything else must read as a finite double
    // (an integer beyond 64 bits is read as one).
    bool number()
    {
        const unsigned char* start = m_p;
        if (*m_p == '-')
            ++m_p;
        if (m_p == m_end || !detail::isDigit(*m_p))
            return false;
        if (*m_p == '0') {
            ++m_p;
        } else {
            while (m_p < m_end && detail::isDigit(*m_p))
                ++m_p;
        }
        bool plainInteger = true;
        if (m_p < m_end && *m_p == '.') {
            plainInteger = false;
            ++m_p;
            if (m_p == m_end || !detail::isDigit(*m_p))
                return false;
            while (m_p < m_end && detail::isDigit(*m_p))
                ++m_p;
        }
        if (m_p < m_end && (*m_p == 'e' || *m_p == 'E')) {
            plainInteger = false;
            ++m_p;
            if (m_p < m_end && (*m_p == '+' || *m_p == '-'))
                ++m_p;
            if (m_p == m_end || !detail::isDigit(*m_p))
                return false;
            while (m_p < m_end && detail::isDigit(*m_p))
                ++m_p;
        }
        const qsizetype digits = (m_p - start) - (*start == '-' ? 1 : 0);
        return (plainInteger && digits <= 18) || isFiniteNumberText(text(start));
    }

    const unsigned char* m_begin;
    const unsigned char* m_p;
    const unsigned char* m_end;
    Handler& m_handler;
    const StrictJsonOptions m_options;
    std::vector<JsonKind> m_stack;
};

// Scans `text` with `handler`; whether it is strict JSON and the handler
// took every event.
template <class Handler>
bool scanStrictJson(std::string_view text, Handler& handler, StrictJsonOptions options = {})
{
    return StrictJsonScanner<Handler>(text, handler, options).run();
}

} // namespace zm::strictjson
