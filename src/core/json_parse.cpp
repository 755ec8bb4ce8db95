/*
 * Decodes JSON by letting the library's SAX parser drive a builder. Opening a container claims a
 * level, values land in the innermost open level, and closing one passes the finished container to
 * the level outside it, or to the root. If the events stop early, the text is parsed again the
 * standard way to raise the error.
 */
#include "core/json_parse.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace zm::jsontext {

namespace {

// Builds the value from the parser's events. An object's members are
// collected first and the object is made once, at its size; the lists of
// each nesting level are kept for the next container at that level.
class OrderedValueBuilder {
public:
    bool null() { return put(Json(nullptr)); }
    bool boolean(bool value) { return put(Json(value)); }
    bool number_integer(Json::number_integer_t value) { return put(Json(value)); }
    bool number_unsigned(Json::number_unsigned_t value) { return put(Json(value)); }
    bool number_float(Json::number_float_t value, const std::string&) { return put(Json(value)); }
    bool string(std::string& value) { return put(Json(std::move(value))); }
    bool binary(Json::binary_t& value) { return put(Json(Json::binary(std::move(value)))); }

    bool start_object(std::size_t) { return open(true); }
    bool key(std::string& key)
    {
        // Held until its value arrives. In {"a":{"b":1}} the outer level keeps "a" while the inner
        // one handles "b".
        m_levels[m_depth - 1].key = std::move(key);
        return true;
    }
    bool end_object()
    {
        Level& level = m_levels[m_depth - 1];
        Json value(Json::value_t::object);
        auto& members = value.get_ref<Json::object_t&>();
        members.reserve(level.members.size());
        for (auto& [key, member] : level.members) {
            // A repeated key overwrites the value in place: {"a":1,"b":2,"a":3} becomes
            // {"a":3,"b":2}. The search is linear, so cost grows with the square of the member
            // count.
            const auto same = std::find_if(members.begin(), members.end(),
                                           [&key](const auto& present) { return present.first == key; });
            if (same != members.end())
                same->second = std::move(member);
            else
                members.emplace_back(std::move(key), std::move(member));
        }
        level.members.clear();
        // Must drop before put(), so the value goes to the enclosing container and not back into
        // the level just closed.
        --m_depth;
        return put(std::move(value));
    }

    bool start_array(std::size_t) { return open(false); }
    bool end_array()
    {
        Level& level = m_levels[m_depth - 1];
        Json value(Json::value_t::array);
        value.get_ref<Json::array_t&>() = std::move(level.elements);
        // The move took the elements, so the level gets a fresh empty array for its next use.
        level.elements = Json::array_t();
        --m_depth;
        return put(std::move(value));
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

    Json take() { return std::move(m_root); }

private:
    struct Level {
        bool object = false;
        std::vector<std::pair<std::string, Json>> members;
        Json::array_t elements;
        std::string key;
    };

    bool open(bool object)
    {
        // m_depth counts open levels, while m_levels keeps the deepest nesting reached. Growing
        // may move the levels, so the reference is taken afterwards.
        if (m_depth == m_levels.size())
            m_levels.emplace_back();
        Level& level = m_levels[m_depth++];
        level.object = object;
        level.members.clear();
        level.elements.clear();
        return true;
    }

    bool put(Json&& value)
    {
        // With nothing open, the value is the whole document: a bare scalar or the outermost
        // container.
        if (m_depth == 0) {
            m_root = std::move(value);
            return true;
        }
        Level& level = m_levels[m_depth - 1];
        if (level.object)
            level.members.emplace_back(std::move(level.key), std::move(value));
        else
            level.elements.push_back(std::move(value));
        return true;
    }

    std::vector<Level> m_levels;
    size_t m_depth = 0;
    Json m_root;
};

} // namespace

Json parseJsonText(const char* begin, const char* end)
{
    OrderedValueBuilder builder;
    if (Json::sax_parse(begin, end, &builder, Json::input_format_t::json, /*strict=*/true))
        return builder.take();
    // Not JSON: the standard parser throws its own error for it.
    return Json::parse(begin, end);
}

} // namespace zm::jsontext
