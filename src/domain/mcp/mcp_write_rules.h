// How the agent endpoint makes a repeated write harmless: the caller's
// command id and the short memory of anonymous writes (3 seconds, at most 64 entries, emptied by a whole-database
// replacement). Pure; "now" comes from the caller.
#pragma once

#include "core/json_text.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace zm::mcp {

// The caller's command id of a "command_id" member (null when absent): none
// for absent, blank or empty; throws validation "参数 command_id 必须为字符串"
// for a non-text and the safe-text refusals (at most 128, no line breaks).
std::optional<QString> parseMcpOptionalCommandId(const Json& value);

// The recent anonymous writes, in insertion order (storing under a known key
// keeps its place).
class McpAnonymousWriteCache {
public:
    static constexpr qint64 kWindowMs = 3000;
    static constexpr qsizetype kMaxEntries = 64;

    struct Entry {
        qint64 recordedAtMs = 0;
        Json result;
    };

    explicit McpAnonymousWriteCache(qint64 replaceGeneration = 0) : m_generation(replaceGeneration) {}

    // Empties the memory when the database was replaced since last seen.
    void noteReplaceGeneration(qint64 generation);
    // Drops entries recorded after `nowMs` or more than 3000 ms before it,
    // then the oldest while more than 64 remain.
    void prune(qint64 nowMs);
    // The entry under `key` whose age is 0 to 3000 ms, or null.
    const Entry* find(const QString& key, qint64 nowMs) const;
    void store(const QString& key, qint64 nowMs, Json result);
    void clear() { m_entries.clear(); }
    qsizetype size() const { return qsizetype(m_entries.size()); }
    // The keys, oldest first.
    std::vector<QString> keys() const;

private:
    std::vector<std::pair<QString, Entry>> m_entries;
    qint64 m_generation;
};

} // namespace zm::mcp
