// A channel map written inline in a test: {{"key", value}, ...}.
#pragma once

#include "embedding/method_codec.h"

#include <initializer_list>
#include <utility>

namespace zm::test {

// Returns a map value holding the pairs in the order given, keys as strings.
inline embedding::EncodableValue
encodableMap(std::initializer_list<std::pair<const char*, embedding::EncodableValue>> pairs)
{
    embedding::EncodableMap map;
    for (const auto& [key, value] : pairs)
        map.emplace_back(embedding::EncodableValue(QString::fromUtf8(key)), value);
    return embedding::EncodableValue(std::move(map));
}

} // namespace zm::test
