// Shared rules of the JSON side columns of records and accounts: an object
// kept whole in insertion order, compact writing, NULL for an empty object,
// and typed reads that refuse a wrongly typed value with corruptData.
#pragma once

#include "core/decimal.h"
#include "core/json_text.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace zm {

using Json = nlohmann::ordered_json;

namespace sidejson {

// How blank text of a column is read.
enum class BlankText {
    refused, // only absent or zero-length text is empty (record columns)
    empty,   // text that is empty after trimming is empty too (account columns)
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

// Text of a JSON string for storing in a QString, and back.
using jsontext::stringOf;
using jsontext::toStd;

} // namespace sidejson

} // namespace zm
