#pragma once

// Bill images made ready for an AI vision or OCR endpoint: the MIME type
// from the bytes (the file name decides when no signature matches), the
// raster size from a PNG or JPEG header without decoding, the target size
// (the long side brought to 1920 pixels, a short side kept at 720 or its own
// when smaller, no side over 8192) and the preparation, which converts
// HEIC, HEIF, AVIF, BMP and TIFF to PNG, scales large pictures and
// re-encodes heavy ones when that makes them smaller. Nothing here fails:
// what the codec cannot decode or encode is sent as it came.
//
// The preparation is synchronous and may decode a large picture: callers run
// it on the thread pool (runInBackground) and await it.

#include <QByteArray>
#include <QSize>
#include <QString>

#include <optional>

namespace zm::recognition {

// Decodes an encoded image's first frame at an optional size (with one side
// given the other follows the aspect ratio; with none, its own size) and
// encodes that frame as PNG. Implementations are safe to call from any
// thread.
class ImageCodec {
public:
    virtual ~ImageCodec() = default;
    // The PNG bytes, or none when the image cannot be decoded or encoded.
    virtual std::optional<QByteArray> firstFrameAsPng(const QByteArray& bytes, std::optional<int> width,
                                                      std::optional<int> height) const = 0;
};

// The bytes to send and their MIME type.
struct ImagePayload {
    QByteArray bytes;
    QString mime;
    bool operator==(const ImagePayload&) const = default;
};

inline constexpr int kVisionTargetLongSide = 1920;
inline constexpr int kVisionMinShortSide = 720;
inline constexpr int kVisionMaxSide = 8192;
inline constexpr qsizetype kHeavyImageBytes = 1572864; // 1.5 MiB

// "image/jpeg", "image/png", "image/webp", "image/gif", "image/heic",
// "image/heif", "image/avif", "image/bmp", "image/tiff" by signature, else by
// the file name's ending, else "image/png".
QString detectImageMimeType(const QByteArray& bytes, const QString& fileName = {});

// The width and height a PNG or JPEG header declares; none for other types,
// a zero side or a header that ends early.
std::optional<QSize> probeRasterDimensions(const QByteArray& bytes, const QString& mime);

// The size to decode at, or none when both sides are within 1920 pixels.
std::optional<QSize> visionTargetSize(const QSize& dimensions);

// The payload to send for the image (see the header note).
ImagePayload prepareAiVisionImagePayload(const QByteArray& bytes, const QString& fileName, const ImageCodec& codec);

} // namespace zm::recognition
