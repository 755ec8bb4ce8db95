#pragma once

// Small helpers between QString and nlohmann ordered_json.

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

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

} // namespace zm::jsontext
