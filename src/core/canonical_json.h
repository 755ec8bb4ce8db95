// The canonical compact JSON text: the one form in which snapshot documents
// are stored and hashed, so two devices that write the same values write the
// same bytes. No white space; members in insertion order; integers in plain
// decimal; strings with exactly these escapes: quotation mark and backslash
// behind a backslash, 0x08 0x09 0x0A 0x0C 0x0D as \b \t \n \f \r, every other
// character below 0x20 as \u00xx, a UTF-16 surrogate that is not part of a
// pair as \uxxxx (lower-case hex); everything else ("/" and all non-ASCII
// characters included) as it is, in UTF-8.
#pragma once

#include "core/json_text.h"

#include <QByteArray>
#include <QStringView>

namespace zm::jsontext {

// Appends the quoted, escaped UTF-8 form of `text`.
void appendCanonicalString(QByteArray& out, QStringView text);
// Writes the same at `out`, which must have room for
// canonicalStringBound(text) bytes; returns the end of what it wrote.
char* writeCanonicalString(char* out, QStringView text);
// The most bytes the canonical form of `text` takes (an escape of six bytes
// per UTF-16 unit, and the quotes).
inline qsizetype canonicalStringBound(QStringView text) { return text.size() * 6 + 2; }
// Appends the quoted, escaped form of UTF-8 `text`: the three-byte form of a
// lone surrogate (ED A0..BF xx) stands for that code unit and is escaped;
// other invalid UTF-8 is read as QString::fromUtf8 reads it.
void appendCanonicalUtf8String(QByteArray& out, const std::string& text);
// The text of UTF-8 `text` in which the three-byte form of a lone surrogate
// (ED A0..BF xx, how a surrogate that is not part of a pair is carried in a
// byte string) stands for that code unit; everything else as
// QString::fromUtf8 reads it (invalid bytes become U+FFFD).
QString fromGeneralizedUtf8(const char* text, qsizetype size);
inline QString fromGeneralizedUtf8(const std::string& text)
{
    return fromGeneralizedUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
// The UTF-8 form of `text`, a lone surrogate in its three-byte form (the
// inverse of fromGeneralizedUtf8).
QByteArray toGeneralizedUtf8(const QString& text);
// Appends a decimal integer.
void appendCanonicalInteger(QByteArray& out, qint64 value);
// Appends the canonical text of a JSON value. A floating-point number is
// written as nlohmann writes it; snapshot documents hold none.
void appendCanonicalJson(QByteArray& out, const Json& value);
// The canonical text of a JSON value.
QByteArray canonicalJson(const Json& value);

} // namespace zm::jsontext
