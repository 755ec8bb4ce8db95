#pragma once

// Small helpers between QString and nlohmann ordered_json.

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace zm {
// The JSON value every area's side data and documents use.
using Json = nlohmann::ordered_json;
} // namespace zm

namespace zm::jsontext {

using Json = nlohmann::ordered_json;

inline std::string toStd(const QString& text) { return text.toStdString(); }
inline QString fromStd(const std::string& text) { return QString::fromStdString(text); }

// Decodes JSON text; none when the text is not valid JSON.
inline std::optional<Json> tryParse(const QString& text)
{
    Json value = Json::parse(text.toStdString(), nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

// Compact JSON text (no blanks), UTF-8 kept as is; invalid UTF-8 in a
// string becomes U+FFFD instead of failing.
inline QString dump(const Json& value)
{
    return fromStd(value.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace));
}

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
