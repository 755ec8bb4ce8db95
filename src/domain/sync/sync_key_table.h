// Values by sync row key in the order their keys were first added, in one
// flat open-addressing table. Each key's hash is computed once, when it is
// added, and kept beside its entry: a probe compares a slot's hash tag
// before the key, the table grows and re-files after removals without
// hashing a key again, and a lookup for a key whose hash another table
// already holds skips hashing it. Pure; no shared state.
#pragma once

#include <QString>

#include <cstdint>
#include <utility>
#include <variant>
#include <vector>

namespace zm::sync {

// An integer key or a text key; keys of the two kinds never compare equal.
using SyncRowKey = std::variant<qint64, QString>;

// The in-memory hash of a key: cheap, the same for equal keys; never
// stored or sent.
size_t syncRowKeyHash(const SyncRowKey& key);

template <class V>
class SyncKeyTable {
public:
    using Entry = std::pair<SyncRowKey, V>;
    static constexpr size_t npos = size_t(-1);

    // Makes room for `count` keys without growing.
    void reserve(size_t count)
    {
        m_entries.reserve(count);
        m_hashes.reserve(count);
        if (slotsFor(count) > m_slots.size())
            refile(slotsFor(count));
    }

    size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }

    // The position of a key in entries(), or npos. `hash` must be
    // syncRowKeyHash(key).
    size_t position(const SyncRowKey& key, size_t hash) const
    {
        if (m_slots.empty())
            return npos;
        const size_t mask = m_slots.size() - 1;
        const quint32 tag = tagOf(hash);
        for (size_t at = hash & mask;; at = (at + 1) & mask) {
            const Slot& slot = m_slots[at];
            if (slot.position == 0)
                return npos;
            if (slot.tag == tag && m_entries[slot.position - 1].first == key)
                return slot.position - 1;
        }
    }
    size_t position(const SyncRowKey& key) const { return position(key, syncRowKeyHash(key)); }

    // The value of a key, or null.
    const V* find(const SyncRowKey& key, size_t hash) const
    {
        const size_t at = position(key, hash);
        return at == npos ? nullptr : &m_entries[at].second;
    }
    V* find(const SyncRowKey& key, size_t hash)
    {
        const size_t at = position(key, hash);
        return at == npos ? nullptr : &m_entries[at].second;
    }
    const V* find(const SyncRowKey& key) const { return find(key, syncRowKeyHash(key)); }
    V* find(const SyncRowKey& key) { return find(key, syncRowKeyHash(key)); }
    bool contains(const SyncRowKey& key) const { return position(key) != npos; }

    // Appends a key that is not in the table yet with its value; a key
    // already present keeps its position and value. Returns the key's
    // position and whether it was appended.
    std::pair<size_t, bool> tryAppend(SyncRowKey key, size_t hash, V value)
    {
        if (slotsFor(m_entries.size() + 1) > m_slots.size())
            refile(slotsFor(m_entries.size() + 1));
        const size_t mask = m_slots.size() - 1;
        const quint32 tag = tagOf(hash);
        size_t at = hash & mask;
        for (;; at = (at + 1) & mask) {
            const Slot& slot = m_slots[at];
            if (slot.position == 0)
                break;
            if (slot.tag == tag && m_entries[slot.position - 1].first == key)
                return {slot.position - 1, false};
        }
        m_entries.emplace_back(std::move(key), std::move(value));
        m_hashes.push_back(hash);
        m_slots[at] = Slot{quint32(m_entries.size()), tag};
        return {m_entries.size() - 1, true};
    }
    std::pair<size_t, bool> tryAppend(SyncRowKey key, V value)
    {
        const size_t hash = syncRowKeyHash(key);
        return tryAppend(std::move(key), hash, std::move(value));
    }

    // The entries in the order their keys were added. The keys must not be
    // changed through the mutable form.
    const std::vector<Entry>& entries() const { return m_entries; }
    std::vector<Entry>& entries() { return m_entries; }
    // The hash of the key at a position.
    size_t hashAt(size_t position) const { return m_hashes[position]; }

    // Removes every entry for which `drop(entry)` is true; the others keep
    // their order. Returns the number removed.
    template <class Drop>
    size_t removeIf(const Drop& drop)
    {
        size_t kept = 0;
        for (size_t i = 0; i < m_entries.size(); ++i) {
            if (drop(std::as_const(m_entries[i])))
                continue;
            if (kept != i) {
                m_entries[kept] = std::move(m_entries[i]);
                m_hashes[kept] = m_hashes[i];
            }
            ++kept;
        }
        const size_t removed = m_entries.size() - kept;
        if (removed == 0)
            return 0;
        m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(kept), m_entries.end());
        m_hashes.resize(kept);
        refile(m_slots.size());
        return removed;
    }

    // Removes the entry at a position; the others keep their order.
    void eraseAt(size_t position)
    {
        m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(position));
        m_hashes.erase(m_hashes.begin() + static_cast<std::ptrdiff_t>(position));
        refile(m_slots.size());
    }

private:
    // position is the entry's index + 1; 0 marks an empty slot.
    struct Slot {
        quint32 position = 0;
        quint32 tag = 0;
    };

    static quint32 tagOf(size_t hash) { return quint32(quint64(hash) >> 32); }

    // A power of two at least twice the count (at least 8).
    static size_t slotsFor(size_t count)
    {
        size_t capacity = 8;
        while (capacity < count * 2)
            capacity *= 2;
        return capacity;
    }

    void file(size_t position)
    {
        const size_t hash = m_hashes[position];
        const size_t mask = m_slots.size() - 1;
        size_t at = hash & mask;
        while (m_slots[at].position != 0)
            at = (at + 1) & mask;
        m_slots[at] = Slot{quint32(position + 1), tagOf(hash)};
    }

    void refile(size_t slotCount)
    {
        m_slots.assign(slotCount, Slot{});
        for (size_t i = 0; i < m_entries.size(); ++i)
            file(i);
    }

    std::vector<Entry> m_entries;
    std::vector<size_t> m_hashes;
    std::vector<Slot> m_slots;
};

} // namespace zm::sync
