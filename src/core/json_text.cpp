/*
 * Forwards JSON decoding and writing to the library. The string_view overloads pass pointer ranges
 * on, and the QString functions convert to and from UTF-8 around them.
 */
#include "core/json_text.h"

namespace zm::jsontext {

std::optional<Json> tryParse(const QString& text)
{
    const std::string utf8 = text.toStdString();
    Json value = parseOrDiscarded(utf8);
    // The text "null" is a valid null value and passes; empty text is discarded and gives nullopt.
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

Json parseOrDiscarded(const char* begin, const char* end)
{
    return Json::parse(begin, end, nullptr, /*allow_exceptions=*/false);
}

Json parseOrDiscarded(std::string_view text) { return parseOrDiscarded(text.data(), text.data() + text.size()); }

Json parseOrThrow(const char* begin, const char* end) { return Json::parse(begin, end); }

Json parseOrThrow(std::string_view text) { return parseOrThrow(text.data(), text.data() + text.size()); }

std::string dumpText(const Json& value, int indent) { return value.dump(indent); }

std::string dumpTextReplacing(const Json& value, int indent)
{
    return value.dump(indent, ' ', false, nlohmann::detail::error_handler_t::replace);
}

QString dump(const Json& value) { return fromStd(dumpTextReplacing(value)); }

} // namespace zm::jsontext
