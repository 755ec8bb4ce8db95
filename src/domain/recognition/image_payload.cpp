/*
 * Chooses whether a picture is sent as it came or as a PNG made by the codec. The MIME type is
 * detected first, because it selects the header reader and tells whether conversion is required.
 * The declared size then gives a target size, and the byte count marks heavy pictures. If none of
 * these asks for work, the codec is not called; otherwise its result replaces the input only under
 * the conditions at the end of the preparation.
 */
#include "domain/recognition/image_payload.h"

#include "core/failure.h"

#include <algorithm>
#include <cstring>

namespace zm::recognition {
namespace {

// The cast matters where char is signed: a raw 0xFF byte would otherwise compare as -1. Callers
// check the bounds.
quint8 byteAt(const QByteArray& bytes, qsizetype i) { return quint8(bytes[i]); }

bool startsWithAt(const QByteArray& bytes, qsizetype at, const char* sig, qsizetype n)
{
    // The length is passed in and compared with memcmp because some signatures contain a zero
    // byte, which would end a C string early.
    return bytes.size() >= at + n && std::memcmp(bytes.constData() + at, sig, size_t(n)) == 0;
}

quint32 bigEndian32(const QByteArray& bytes, qsizetype at)
{
    // Each byte is widened before its shift, so a top byte of 0x80 or more does not overflow a
    // signed int.
    return (quint32(byteAt(bytes, at)) << 24) | (quint32(byteAt(bytes, at + 1)) << 16)
        | (quint32(byteAt(bytes, at + 2)) << 8) | quint32(byteAt(bytes, at + 3));
}

int bigEndian16(const QByteArray& bytes, qsizetype at) { return (byteAt(bytes, at) << 8) | byteAt(bytes, at + 1); }

bool isStartOfFrame(quint8 k)
{
    // C4, C8 and CC lie in the same range but are not frame headers, so they carry no picture
    // size.
    return (k >= 0xC0 && k <= 0xC3) || (k >= 0xC5 && k <= 0xC7) || (k >= 0xC9 && k <= 0xCB) || (k >= 0xCD && k <= 0xCF);
}

std::optional<QSize> jpegDimensions(const QByteArray& bytes)
{
    const qsizetype length = bytes.size();
    // Starts after the two-byte start-of-image marker.
    qsizetype p = 2;
    // The furthest byte read in a pass is p + 8, the low byte of the width, so this bound covers
    // every read below.
    while (p + 8 < length) {
        if (byteAt(bytes, p) != 0xFF) {
            ++p;
            continue;
        }
        const quint8 k = byteAt(bytes, p + 1);
        // These markers have no length field, so only their two bytes are skipped.
        if (k == 0xD8 || k == 0xD9) {
            p += 2;
            continue;
        }
        // 0xFF may be repeated as fill before a marker; moving one byte lets the last one pair
        // with the marker code.
        if (k == 0xFF) {
            ++p;
            continue;
        }
        // The length counts its own two bytes but not the marker: a segment of 16 moves p by 18.
        const int segment = bigEndian16(bytes, p + 2);
        if (segment < 2 || p + 2 + segment > length)
            return std::nullopt;
        // Seven bytes hold the length, one precision byte, the height and the width, in that
        // order, hence the offsets 5 and 7.
        if (isStartOfFrame(k) && segment >= 7) {
            const int height = bigEndian16(bytes, p + 5);
            const int width = bigEndian16(bytes, p + 7);
            if (width > 0 && height > 0)
                return QSize(width, height);
        }
        p += 2 + segment;
    }
    return std::nullopt;
}

bool isConvertedType(const QString& mime)
{
    return mime == QLatin1String("image/heic") || mime == QLatin1String("image/heif")
        || mime == QLatin1String("image/avif") || mime == QLatin1String("image/bmp")
        || mime == QLatin1String("image/tiff");
}

} // namespace

QString detectImageMimeType(const QByteArray& bytes, const QString& fileName)
{
    if (startsWithAt(bytes, 0, "\xFF\xD8\xFF", 3))
        return QStringLiteral("image/jpeg");
    if (startsWithAt(bytes, 0, "\x89PNG\r\n\x1A\n", 8))
        return QStringLiteral("image/png");
    if (bytes.size() >= 12 && startsWithAt(bytes, 0, "RIFF", 4) && startsWithAt(bytes, 8, "WEBP", 4))
        return QStringLiteral("image/webp");
    if (bytes.size() >= 6 && startsWithAt(bytes, 0, "GIF8", 4))
        return QStringLiteral("image/gif");
    // Bytes 0 to 3 hold the box size, so the test starts at 4 and the brand follows at 8. A brand
    // not listed here falls through to the file name.
    if (bytes.size() >= 12 && startsWithAt(bytes, 4, "ftyp", 4)) {
        const QString brand = QString::fromLatin1(bytes.mid(8, 4)).toLower();
        for (const char* b : {"heic", "heix", "hevc", "hevx"})
            if (brand == QLatin1String(b))
                return QStringLiteral("image/heic");
        for (const char* b : {"mif1", "msf1", "heif"})
            if (brand == QLatin1String(b))
                return QStringLiteral("image/heif");
        if (brand == QLatin1String("avif") || brand == QLatin1String("avis"))
            return QStringLiteral("image/avif");
    }
    if (startsWithAt(bytes, 0, "BM", 2))
        return QStringLiteral("image/bmp");
    if (startsWithAt(bytes, 0, "II*\0", 4) || startsWithAt(bytes, 0, "MM\0*", 4))
        return QStringLiteral("image/tiff");

    // Reached only when no signature matched, so a wrong extension cannot override recognised
    // bytes.
    const QString name = fileName.trimmed().toLower();
    const auto endsWith = [&](const char* suffix) { return name.endsWith(QLatin1String(suffix)); };
    if (endsWith(".jpg") || endsWith(".jpeg"))
        return QStringLiteral("image/jpeg");
    if (endsWith(".webp"))
        return QStringLiteral("image/webp");
    if (endsWith(".gif"))
        return QStringLiteral("image/gif");
    if (endsWith(".bmp"))
        return QStringLiteral("image/bmp");
    if (endsWith(".tif") || endsWith(".tiff"))
        return QStringLiteral("image/tiff");
    if (endsWith(".heic"))
        return QStringLiteral("image/heic");
    if (endsWith(".heif"))
        return QStringLiteral("image/heif");
    if (endsWith(".avif"))
        return QStringLiteral("image/avif");
    return QStringLiteral("image/png");
}

std::optional<QSize> probeRasterDimensions(const QByteArray& bytes, const QString& mime)
{
    if (mime == QLatin1String("image/png")) {
        if (bytes.size() < 24)
            return std::nullopt;
        // The 8-byte signature, the chunk length and the chunk type come first, which puts the
        // width at 16 and the height at 20.
        const quint32 width = bigEndian32(bytes, 16);
        const quint32 height = bigEndian32(bytes, 20);
        // Sides beyond an int cannot be decoded either.
        if (width == 0 || height == 0 || width > quint32(INT_MAX) || height > quint32(INT_MAX))
            return std::nullopt;
        return QSize(int(width), int(height));
    }
    if (mime == QLatin1String("image/jpeg") && bytes.size() >= 4)
        return jpegDimensions(bytes);
    return std::nullopt;
}

std::optional<QSize> visionTargetSize(const QSize& dimensions)
{
    const qint64 w = dimensions.width();
    const qint64 h = dimensions.height();
    if (w < 1 || h < 1 || (w <= kVisionTargetLongSide && h <= kVisionTargetLongSide))
        return std::nullopt;
    const qint64 longSide = std::max(w, h);
    const qint64 shortSide = std::min(w, h);
    // Capping the minimum at the picture's own short side prevents enlargement: 2000x500 stays
    // 2000x500 instead of growing to a 720 side.
    const qint64 floor = std::min<qint64>(shortSide, kVisionMinShortSide);
    // 4000x3000 gives 1440 here and ends as 1920x1440. 4000x1000 gives 480, below 720, so the long
    // side is recomputed to 2880 and the result is 2880x720.
    qint64 s = shortSide * kVisionTargetLongSide / longSide;
    qint64 l = kVisionTargetLongSide;
    if (s < floor) {
        l = longSide * floor / shortSide;
        s = floor;
        if (l > kVisionMaxSide) {
            // 20000x1000 would need a long side of 14400, so it becomes 8192x409. The lower bound
            // of 1 keeps an extremely thin picture from rounding to a zero side.
            s = std::max<qint64>(shortSide * kVisionMaxSide / longSide, 1);
            l = kVisionMaxSide;
        }
    }
    return w >= h ? QSize(int(l), int(s)) : QSize(int(s), int(l));
}

ImagePayload prepareAiVisionImagePayload(const QByteArray& bytes, const QString& fileName, const ImageCodec& codec)
{
    const QString mime = detectImageMimeType(bytes, fileName);
    const bool mustConvert = isConvertedType(mime);
    const std::optional<QSize> dimensions = probeRasterDimensions(bytes, mime);
    // Only PNG and JPEG yield dimensions, so a WebP or GIF has no target and is re-encoded only
    // when heavy.
    const std::optional<QSize> target = dimensions ? visionTargetSize(*dimensions) : std::nullopt;
    const bool heavy = bytes.size() > kHeavyImageBytes;
    ImagePayload unchanged{bytes, mime};
    if (!mustConvert && !target && !heavy)
        return unchanged;

    std::optional<int> width;
    std::optional<int> height;
    if (target) {
        width = target->width();
        height = target->height();
    } else if (heavy) {
        // With no target, only the width is given and the codec derives the height from the aspect
        // ratio.
        width = kVisionTargetLongSide;
    }
    std::optional<QByteArray> png;
    try {
        // Only Failure is absorbed; another exception type reaches the caller.
        png = codec.firstFrameAsPng(bytes, width, height);
    } catch (const Failure&) {
        return unchanged; // a picture the codec refuses is sent as it is
    }
    if (!png || png->isEmpty())
        return unchanged;
    // A converted or resized picture is taken even if its PNG is larger. The size comparison
    // decides only for a picture that was merely heavy.
    if (mustConvert || target || png->size() < bytes.size())
        return {std::move(*png), QStringLiteral("image/png")};
    return unchanged;
}

} // namespace zm::recognition
