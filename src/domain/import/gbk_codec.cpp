/*
 * Converts between GBK bytes and UTF-16 text through one pair of tables, inflated from embedded
 * data on the first lookup and shared by later calls. Two-byte codes are numbered by position, 190
 * to a lead byte. trailOffset and codeOfPosition are the two directions of that numbering and must
 * agree, since decoding indexes by position while the encode table stores codes. Decoding throws
 * at the first bad sequence; encoding puts a question mark and goes on.
 */
#include "domain/import/gbk_codec.h"

#include <QtGlobal>

#include <array>
#include <memory>

namespace zm::imports {

namespace {

#include "domain/import/gbk_table.inc"

// Both arrays start zeroed, and zero reads as "no mapping" in either direction. Together they take
// about 179 KB, so they live on the heap.
struct GbkTables {
    std::array<char16_t, GbkCodec::kPositions> decode{};
    // Two-byte code of each UTF-16 unit; 0 where GBK has none.
    std::array<quint16, 0x10000> encode{};
};

// Inflates the stored differences into both tables. A damaged table is a
// build fault, not an input error: it aborts.
std::unique_ptr<GbkTables> buildGbkTables()
{
    auto tables = std::make_unique<GbkTables>();
    QByteArray packed = QByteArray::fromBase64(QByteArray::fromRawData(kGbkTableBase64, sizeof kGbkTableBase64 - 1));
    const quint32 expected = GbkCodec::kPositions * 2;
    const char length[4] = {char(expected >> 24), char((expected >> 16) & 0xFF), char((expected >> 8) & 0xFF),
                            char(expected & 0xFF)};
    // qUncompress expects the uncompressed size as four big-endian bytes ahead of the zlib data.
    packed.prepend(length, 4);
    const QByteArray deltas = qUncompress(packed);
    Q_ASSERT(deltas.size() == qsizetype(expected));
    if (deltas.size() != qsizetype(expected))
        qFatal("GBK table damaged");
    quint16 running = 0;
    for (int i = 0; i < GbkCodec::kPositions; ++i) {
        const quint16 delta = quint16(quint8(deltas[2 * i])) | quint16(quint8(deltas[2 * i + 1]) << 8);
        if (delta == 0)
            continue;
        // The sum wraps modulo 65536, so a step down is stored as a large difference. A zero
        // difference marks an unmapped position and leaves the sum alone: 5, 0, 3 gives the units
        // 5, none, 8.
        running = quint16(running + delta);
        tables->decode[i] = running;
        // When several positions share a unit, the lowest one supplies its code.
        if (tables->encode[running] == 0)
            tables->encode[running] = GbkCodec::codeOfPosition(i);
    }
    return tables;
}

const GbkTables& gbkTables()
{
    // A function-local static is initialised once, even when threads race to the first call.
    static const std::unique_ptr<GbkTables> tables = buildGbkTables();
    return *tables;
}

// Position of a trail byte within its lead's 190, or -1.
inline int trailOffset(quint8 trail)
{
    if (trail >= 0x40 && trail <= 0x7E)
        return trail - 0x40;
    // 0x7F is not a trail byte, so this range shifts by one more: 0x7E gives 62, 0x80 gives 63,
    // 0xFE gives 189.
    if (trail >= 0x80 && trail <= 0xFE)
        return trail - 0x41;
    return -1;
}

} // namespace

quint16 GbkCodec::codeOfPosition(int position)
{
    const int r = position % 190;
    const int lead = 0x81 + position / 190;
    // Steps over 0x7F: position 62 is 0x817E, 63 is 0x8180, and 190 opens the next lead at 0x8240.
    const int trail = 64 + r + (r > 62 ? 1 : 0);
    return quint16(lead * 256 + trail);
}

char16_t GbkCodec::unitAt(int position) { return gbkTables().decode[position]; }

QString GbkCodec::decode(const QByteArray& bytes) { return decode(bytes.constData(), bytes.size()); }

QString GbkCodec::decode(const char* data, qsizetype size)
{
    const auto& table = gbkTables().decode;
    // No byte yields more than one unit, so `size` units suffice; the unused tail is cut off at
    // the end.
    QString out(size, Qt::Uninitialized);
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());
    qsizetype n = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const quint8 b = quint8(data[i]);
        if (b < 0x80) {
            if (b == 0)
                throw GbkDecodeError("Unexpected NUL byte in GBK text");
            dst[n++] = b;
            continue;
        }
        if (b == 0x80 || b == 0xFF)
            throw GbkDecodeError("Invalid GBK byte");
        if (i + 1 >= size)
            throw GbkDecodeError("Truncated GBK double-byte sequence");
        const int t = trailOffset(quint8(data[i + 1]));
        if (t < 0)
            throw GbkDecodeError("Invalid GBK byte pair");
        const char16_t unit = table[(b - 0x81) * 190 + t];
        if (unit == 0)
            throw GbkDecodeError("Invalid GBK byte pair");
        dst[n++] = unit;
        ++i;
    }
    out.truncate(n);
    return out;
}

QByteArray GbkCodec::encode(const QString& text)
{
    const auto& table = gbkTables().encode;
    QByteArray out;
    out.reserve(text.size() * 2);
    const qsizetype size = text.size();
    const char16_t* src = reinterpret_cast<const char16_t*>(text.constData());
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t u = src[i];
        if (u < 0x80) {
            out.append(char(u));
        } else if (u == 0x00A5) {
            out.append("\xA3\xA4", 2);
        } else if (QChar::isHighSurrogate(u) && i + 1 < size && QChar::isLowSurrogate(src[i + 1])) {
            out.append('?'); // above U+FFFF: one "?" for the pair
            ++i;
        } else if (const quint16 code = QChar::isSurrogate(u) ? 0 : table[u]) {
            out.append(char(code >> 8));
            out.append(char(code & 0xFF));
        } else {
            out.append('?');
        }
    }
    return out;
}

} // namespace zm::imports
