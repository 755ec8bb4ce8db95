#pragma once

// Small helpers between QString and nlohmann ordered_json. The parser and
// the writer are compiled once, in json_text.cpp: a file decodes or writes
// JSON text through parseOrDiscarded, parseOrThrow, dumpText and
// dumpTextReplacing (or tryParse, dump) rather than Json::parse and
// Json::dump, which every unity batch using them compiled again.

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace zm {
// The JSON value every area's side data and documents use.
using Json = nlohmann::ordered_json;
} // namespace zm

namespace zm::jsontext {

using Json = nlohmann::ordered_json;

inline std::string toStd(const QString& text) { return text.toStdString(); }
inline QString fromStd(const std::string& text) { return QString::fromStdString(text); }

// Decodes JSON text; none when the text is not valid JSON.
std::optional<Json> tryParse(const QString& text);

// The value of the UTF-8 JSON text [begin, end), or a discarded value
// (is_discarded()) when the text is not JSON; never throws for bad text.
Json parseOrDiscarded(const char* begin, const char* end);
Json parseOrDiscarded(std::string_view text);

// The value of the UTF-8 JSON text [begin, end). Throws what Json::parse
// throws for text that is not JSON (Json::parse_error; out_of_range for a
// number beyond a double).
Json parseOrThrow(const char* begin, const char* end);
Json parseOrThrow(std::string_view text);

// The JSON text of `value` in UTF-8: compact for indent -1, else indented by
// that many blanks. Throws Json::type_error for a string that is not UTF-8.
std::string dumpText(const Json& value, int indent = -1);
// The same text, with invalid UTF-8 in a string written as U+FFFD instead of
// failing.
std::string dumpTextReplacing(const Json& value, int indent = -1);
// An unordered nlohmann::json would convert to Json and lose its key order.
std::string dumpText(const nlohmann::json& value, int indent = -1) = delete;
std::string dumpTextReplacing(const nlohmann::json& value, int indent = -1) = delete;

// Compact JSON text (no blanks), UTF-8 kept as is; invalid UTF-8 in a
// string becomes U+FFFD instead of failing.
QString dump(const Json& value);

// The text of a JSON string value.
inline QString stringOf(const Json& value) { return fromStd(value.get<std::string>()); }

// True for a trimmed-empty or absent text.
inline bool isBlank(const std::optional<QString>& text) { return !text || text->trimmed().isEmpty(); }

// The member `key` of the object `obj`, or null when it is absent or JSON null.
inline const Json* presentMember(const Json& obj, const char* key)
{
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null())
        return nullptr;
    return &*it;
}

// The integer member `key` of the object `json`; 0 when `json` is no object
// or the member is absent or not an integer.
inline qint64 integerMemberOr0(const Json& json, const char* key)
{
    if (!json.is_object() || !json.contains(key) || !json[key].is_number_integer())
        return 0;
    return json[key].get<qint64>();
}

// A string as its text, any other value as its compact JSON text.
inline QString textForm(const Json& value)
{
    if (value.is_string())
        return stringOf(value);
    return dump(value);
}

} // namespace zm::jsontext
