// Shared rules of the JSON side columns of records and accounts: an object
// kept whole in insertion order, compact writing, NULL for an empty object,
// and typed reads that refuse a wrongly typed value with corruptData.
#pragma once

#include "core/decimal.h"
#include "core/json_text.h"

#include <QString>

#include "core/json_text.h"

#include <nlohmann/json.hpp>

#include <optional>

namespace zm::ledger {

namespace sidejson {

// How blank text of a column is read.
enum class BlankText {
    refused, // only absent or zero-length text is empty (record columns)
    empty, // text that is empty after trimming is empty too (account columns)
};

[[noreturn]] void corrupt(const QString& message);

// The object held by a column's text: absent or empty text (per `blank`) gives
// an empty object; text that is not JSON or not a JSON object fails with
// corruptData `message`.
Json parseObject(const std::optional<QString>& text, BlankText blank, const QString& message);

// Compact JSON text of `object` (non-ASCII characters as they are), or none
// for an empty object: the column is then written as NULL.
std::optional<QString> encodeObject(const Json& object);

// Compact JSON text of any value, same writer as encodeObject.
using jsontext::dump;

// The member `key` of `object`, or a null value when absent.
const Json& member(const Json& object, const char* key);

// A minor amount held as a JSON string of a decimal integer. Absent or null:
// none. A number, boolean or non-integer text: corruptData `message`.
std::optional<BigInt> minorFromText(const Json& value, const QString& message);

// A minor amount held as a JSON integer or a string of a decimal integer.
// Absent or null: none. Anything else: corruptData `message`.
std::optional<BigInt> minorFromIntegerOrText(const Json& value, const QString& message);

// A JSON string. Absent or null: none; another type: corruptData `message`.
std::optional<QString> optionalText(const Json& value, const QString& message);

// A JSON integer that fits 64 bits. Absent or null: none; another type
// (text, boolean, fraction): corruptData `message`.
std::optional<qint64> optionalInteger(const Json& value, const QString& message);

// A JSON boolean. Absent or null: none; another type: corruptData `message`.
std::optional<bool> optionalBool(const Json& value, const QString& message);

// The account and base amounts a currency snapshot and a bill link both
// carry: "ac" (account currency), "am", "bc" (base currency), "bm".
// Reads them from `value` ("ac", "bc", then the amounts), each absent or null
// as none and a wrongly typed one failing with corruptData `message`.
void readAccountAndBase(const Json& value, const QString& message, std::optional<QString>& ac,
                        std::optional<BigInt>& am, std::optional<QString>& bc, std::optional<BigInt>& bm);
// Writes each present one of "ac", "am", "bc", "bm" into `object`, in this
// order (amounts as decimal texts).
void writeAccountAndBase(Json& object, const std::optional<QString>& ac, const std::optional<BigInt>& am,
                         const std::optional<QString>& bc, const std::optional<BigInt>& bm);

// A side column held whole: the JSON object of one stored text (a record's
// extra_info and rel_info, an account's extra_info and credit_info). Unknown
// keys survive every rewrite, a replaced key keeps its place, a new key is
// appended. Each column says how its text is read (parseObject) and
// refused; typed accessors live in the column's own class.
class SideObject {
public:
    // The object; callers read and write keys without accessors here.
    Json& raw() { return m_raw; }
    const Json& raw() const { return m_raw; }

    // Compact JSON text, or none for an empty object (written as NULL).
    std::optional<QString> encode() const { return encodeObject(m_raw); }

protected:
    // Holds `raw`; a null value means an empty object, any other value that
    // is not an object fails with corruptData `message`.
    SideObject(Json raw, const QString& message);
    // The same, except that a null value stays null: an empty object that
    // holds no allocation until a key is written (see RecordRelations).
    struct NullStaysEmpty {};
    SideObject(Json raw, const QString& message, NullStaysEmpty);

    Json m_raw;
};

// Text of a JSON string for storing in a QString, and back.
using jsontext::stringOf;
using jsontext::toStd;

} // namespace sidejson

} // namespace zm::ledger
