/*
 * Turns number and string tokens that the scanner has accepted into values. The grammar is not
 * checked again here, so text that has not passed the scan must not reach numberValue or the
 * string decoders. Doubles are read in the C locale, integers digit by digit so that 64-bit values
 * stay exact.
 */
#include "core/strict_json.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>

namespace zm::strictjson {

namespace {

// The C locale, for reading numbers whatever the process's locale is.
locale_t cLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return locale;
}

double doubleOf(std::string_view text)
{
    // strtod_l needs a terminating NUL, which a view into a larger text may lack.
    const std::string copy(text);
    return strtod_l(copy.c_str(), nullptr, cLocale());
}

int codeUnitAt(const char* p)
{
    int unit = 0;
    for (int i = 0; i < 4; ++i)
        unit = unit * 16 + utf8bytes::hexDigitValue(static_cast<unsigned char>(p[i]));
    return unit;
}

} // namespace

// An overflowing number such as 1e999 reads as infinity and gives false; one too small reads as
// zero or a tiny value and passes.
bool isFiniteNumberText(std::string_view text) { return std::isfinite(doubleOf(text)); }

JsonNumber numberValue(std::string_view text)
{
    const bool negative = !text.empty() && text.front() == '-';
    const std::string_view digits = negative ? text.substr(1) : text;
    if (digits.find_first_of(".eE") != std::string_view::npos)
        return doubleOf(text);
    std::uint64_t magnitude = 0;
    for (const char d : digits) {
        const std::uint64_t digit = std::uint64_t(d - '0');
        // Tested before multiplying, since unsigned overflow would wrap: after 1844674407370955161
        // a final 5 still fits, a 6 goes to double.
        if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
            return doubleOf(text); // beyond UINT64_MAX
        magnitude = magnitude * 10 + digit;
    }
    if (!negative)
        return magnitude;
    if (magnitude > std::uint64_t(std::numeric_limits<std::int64_t>::max()) + 1)
        return doubleOf(text); // below INT64_MIN
    // Subtracting one first lets magnitude 2^63 reach INT64_MIN without signed overflow; zero is
    // split off because magnitude - 1 would wrap.
    return magnitude == 0 ? std::int64_t(0) : std::int64_t(-std::int64_t(magnitude - 1) - 1);
}

void appendDecodedString(std::string_view quoted, std::string& out)
{
    const char* p = quoted.data() + 1;
    const char* end = quoted.data() + quoted.size() - 1; // the closing quote
    while (p < end) {
        const char* run = p;
        while (p < end && *p != '\\')
            ++p;
        out.append(run, static_cast<size_t>(p - run));
        if (p == end)
            return;
        ++p; // the backslash
        switch (*p++) {
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
            const int unit = codeUnitAt(p);
            p += 4;
            if (unit >= 0xD800 && unit <= 0xDBFF && end - p >= 6 && p[0] == '\\' && p[1] == 'u') {
                const int low = codeUnitAt(p + 2);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    // D83D followed by DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
                    utf8bytes::appendUtf8(out, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(low) - 0xDC00));
                    p += 6;
                    break;
                }
            }
            // After an unpaired high surrogate, p still stands right behind it, so a following
            // escape is decoded on its own turn.
            utf8bytes::appendUtf8(out, char32_t(unit));
            break;
        }
        default: out += p[-1]; break; // '"', '\\', '/'
        }
    }
}

std::string decodedString(std::string_view quoted)
{
    std::string out;
    appendDecodedString(quoted, out);
    return out;
}

} // namespace zm::strictjson
