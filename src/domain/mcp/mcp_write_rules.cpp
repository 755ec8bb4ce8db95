/*
 * Reads the caller's command id and remembers the results of recent writes that came without one.
 * The cache is a small vector searched from the front, with keys kept unique by store. Neither
 * find nor store removes anything: the entry limit is enforced only by prune, and
 * noteReplaceGeneration has to run before find for results from a replaced database to be
 * forgotten.
 */
#include "domain/mcp/mcp_write_rules.h"

#include "core/failure.h"
#include "domain/mcp/mcp_arguments.h"

#include <algorithm>

namespace zm::mcp {

std::optional<QString> parseMcpOptionalCommandId(const Json& value)
{
    if (value.is_null())
        return std::nullopt;
    if (!value.is_string())
        throwValidation(QStringLiteral("参数 command_id 必须为字符串"));
    const QString id = validateMcpSafeText(jsontext::stringOf(value), QStringLiteral("command_id"), true, false, 128);
    if (id.isEmpty())
        return std::nullopt;
    return id;
}

void McpAnonymousWriteCache::noteReplaceGeneration(qint64 generation)
{
    // Any different number empties the cache, a lower one included.
    if (generation == m_generation)
        return;
    m_generation = generation;
    m_entries.clear();
}

void McpAnonymousWriteCache::prune(qint64 nowMs)
{
    std::erase_if(m_entries, [nowMs](const auto& entry) {
        // An entry from the future appears when the clock is set back; it is dropped because its
        // age would be negative. An age of 3000 ms is kept, 3001 is not.
        return entry.second.recordedAtMs > nowMs || nowMs - entry.second.recordedAtMs > kWindowMs;
    });
    if (size() > kMaxEntries)
        m_entries.erase(m_entries.begin(), m_entries.begin() + (size() - kMaxEntries));
}

const McpAnonymousWriteCache::Entry* McpAnonymousWriteCache::find(const QString& key, qint64 nowMs) const
{
    for (const auto& [k, entry] : m_entries) {
        if (k != key)
            continue;
        const qint64 age = nowMs - entry.recordedAtMs;
        // The pointer refers into the vector and is valid only until the cache is next changed.
        return age >= 0 && age <= kWindowMs ? &entry : nullptr;
    }
    return nullptr;
}

void McpAnonymousWriteCache::store(const QString& key, qint64 nowMs, Json result)
{
    for (auto& [k, entry] : m_entries) {
        if (k == key) {
            entry = Entry{nowMs, std::move(result)};
            return;
        }
    }
    m_entries.emplace_back(key, Entry{nowMs, std::move(result)});
}

std::vector<QString> McpAnonymousWriteCache::keys() const
{
    std::vector<QString> out;
    out.reserve(m_entries.size());
    for (const auto& entry : m_entries)
        out.push_back(entry.first);
    return out;
}

} // namespace zm::mcp
