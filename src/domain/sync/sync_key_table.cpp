#include "domain/sync/sync_key_table.h"

#include <cstring>

namespace zm::sync {

namespace keytable {
namespace {

constexpr quint64 kMultiplier = 0x9E3779B97F4A7C15ull;

// The final mix of MurmurHash3: every input bit reaches every output bit.
quint64 finalMix(quint64 x)
{
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdull;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ull;
    x ^= x >> 33;
    return x;
}

// Eight bytes at a time, the tail zero-padded, the length mixed in.
quint64 bytesHash(const char* data, size_t size)
{
    quint64 h = quint64(size) * kMultiplier;
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        quint64 word;
        std::memcpy(&word, data + i, 8);
        h = (h ^ word) * kMultiplier;
        h ^= h >> 29;
    }
    if (i < size) {
        quint64 word = 0;
        std::memcpy(&word, data + i, size - i);
        h = (h ^ word) * kMultiplier;
        h ^= h >> 29;
    }
    return finalMix(h);
}

} // namespace
} // namespace keytable

size_t syncRowKeyHash(const SyncRowKey& key)
{
    if (const qint64* n = std::get_if<qint64>(&key))
        return size_t(keytable::finalMix(quint64(*n) ^ keytable::kMultiplier));
    const QString& text = std::get<QString>(key);
    return size_t(
        keytable::bytesHash(reinterpret_cast<const char*>(text.constData()), size_t(text.size()) * sizeof(QChar))
        ^ 0x5bd1e995ull);
}

} // namespace zm::sync
