/*
 * Checks how an image is made ready for a vision request: its type is detected, its size is read
 * from the header, and a smaller target is worked out if needed. prepareAiVisionImagePayload joins
 * these steps and calls the codec only when the image has to be converted or shrunk. The helpers
 * build just enough header bytes for the probes, and a fake codec records what was asked of it, so
 * no real image is decoded.
 */
#include "domain/recognition/image_payload.h"

#include <gtest/gtest.h>

using namespace zm;
using namespace zm::recognition;

namespace {

// Takes ints because a braced list of char would reject values such as 0xFF as narrowing where
// char is signed.
QByteArray bytesOf(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

// A PNG signature and an IHDR chunk of the given size.
QByteArray pngHeader(quint32 width, quint32 height)
{
    // The signature, the chunk length of 13 and the chunk name fill 16 bytes, so the width starts
    // at offset 16 and the height at 20, both with the high byte first.
    QByteArray out = bytesOf({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'});
    for (quint32 v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            out.append(char((v >> shift) & 0xFF));
    out.append(QByteArray(5, '\0'));
    return out;
}

// A JPEG start, an APP0 segment, then a baseline frame marker.
QByteArray jpegHeader(int width, int height)
{
    // The segment length of 4 includes its own two bytes, leaving two bytes of content to skip
    // before the frame marker.
    QByteArray out = bytesOf({0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 0x00, 0x00});
    // The frame stores the height before the width, the reverse of the parameter order.
    out += bytesOf(
        {0xFF, 0xC0, 0x00, 0x0B, 0x08, height >> 8, height & 0xFF, width >> 8, width & 0xFF, 0x01, 0x01, 0x11, 0x00});
    out += bytesOf({0xFF, 0xD9});
    return out;
}

QByteArray ftyp(const char* brand) { return bytesOf({0, 0, 0, 0x18}) + "ftyp" + QByteArray(brand) + "0000"; }

// Records each request and answers with fixed bytes (none: decoding fails).
struct FakeCodec : ImageCodec {
    // An empty optional and an optional holding empty bytes are different answers; both are tried
    // below.
    std::optional<QByteArray> answer;
    // Mutable because the overridden method is const. The width and height are those of the latest
    // call only.
    mutable int calls = 0;
    mutable std::optional<int> width;
    mutable std::optional<int> height;
    std::optional<QByteArray> firstFrameAsPng(const QByteArray&, std::optional<int> w,
                                              std::optional<int> h) const override
    {
        ++calls;
        width = w;
        height = h;
        return answer;
    }
};

} // namespace

TEST(ImagePayloadTest, MimeTypes)
{
    struct Case {
        QByteArray bytes;
        const char* name;
        const char* mime;
    };
    // Content beats the name: PNG bytes called "x.jpg" are image/png. The extension is consulted
    // only for unknown bytes, trimmed and without regard to case, and image/png is the last
    // resort, even for empty input or a video brand.
    const Case cases[] = {
        {bytesOf({0xFF, 0xD8, 0xFF}), "", "image/jpeg"},
        {pngHeader(1, 1), "x.jpg", "image/png"},
        {QByteArray("RIFF0000WEBP"), "", "image/webp"},
        {QByteArray("GIF89a"), "", "image/gif"},
        {ftyp("heic"), "", "image/heic"},
        {ftyp("heix"), "", "image/heic"},
        {ftyp("mif1"), "", "image/heif"},
        {ftyp("avis"), "", "image/avif"},
        {ftyp("avif"), "", "image/avif"},
        {QByteArray("BM"), "", "image/bmp"},
        {bytesOf({'I', 'I', '*', 0}), "", "image/tiff"},
        {bytesOf({'M', 'M', 0, '*'}), "", "image/tiff"},
        {QByteArray("x"), " SCAN.TIF ", "image/tiff"},
        {QByteArray("x"), "a.jpeg", "image/jpeg"},
        {QByteArray("x"), "a.heif", "image/heif"},
        {QByteArray("x"), "", "image/png"},
        {QByteArray(), "", "image/png"},
        {ftyp("isom"), "clip.mp4", "image/png"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(detectImageMimeType(c.bytes, QString::fromUtf8(c.name)), QString::fromUtf8(c.mime)) << c.name;
}

TEST(ImagePayloadTest, RasterDimensions)
{
    EXPECT_EQ(probeRasterDimensions(pngHeader(4000, 3000), QStringLiteral("image/png")), QSize(4000, 3000));
    EXPECT_EQ(probeRasterDimensions(pngHeader(0, 3000), QStringLiteral("image/png")), std::nullopt);
    // The height ends at offset 23, so 24 bytes are needed and 23 are one too few.
    EXPECT_EQ(probeRasterDimensions(pngHeader(1, 1).left(23), QStringLiteral("image/png")), std::nullopt);
    EXPECT_EQ(probeRasterDimensions(jpegHeader(1200, 1600), QStringLiteral("image/jpeg")), QSize(1200, 1600));
    EXPECT_EQ(probeRasterDimensions(jpegHeader(0, 1600), QStringLiteral("image/jpeg")), std::nullopt);
    // The given type selects the reader; valid JPEG bytes labelled as GIF are not probed.
    EXPECT_EQ(probeRasterDimensions(jpegHeader(10, 10), QStringLiteral("image/gif")), std::nullopt);
    // A segment longer than the bytes ends the scan.
    EXPECT_EQ(probeRasterDimensions(bytesOf({0xFF, 0xD8, 0xFF, 0xE0, 0x7F, 0xFF, 0, 0, 0, 0, 0}),
                                    QStringLiteral("image/jpeg")),
              std::nullopt);
}

TEST(ImagePayloadTest, TargetSizes)
{
    struct Case {
        QSize in;
        std::optional<QSize> out;
    };
    // The long side is brought to 1920 unless that takes the short side below 720: 3000x1000 would
    // become 1920x640, so it is scaled to 2160x720 instead. The long side is then capped at 8192,
    // which turns 1000x30000 into 273x8192. Nothing is enlarged, so 2000x500 keeps its size, yet
    // it still yields a target because its long side exceeds 1920.
    const Case cases[] = {
        {QSize(1000, 800), std::nullopt},       {QSize(1920, 1920), std::nullopt},
        {QSize(4000, 3000), QSize(1920, 1440)}, {QSize(3000, 4000), QSize(1440, 1920)},
        {QSize(3000, 1000), QSize(2160, 720)},  {QSize(1000, 30000), QSize(273, 8192)},
        {QSize(2000, 1900), QSize(1920, 1824)}, {QSize(2000, 500), QSize(2000, 500)},
        {QSize(0, 3000), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(visionTargetSize(c.in), c.out) << c.in.width() << "x" << c.in.height();
}

TEST(ImagePayloadTest, PreparationDecidesWhatToSend)
{
    // One codec serves all the steps, so its count and sizes carry over; each check must follow
    // directly after the call it describes.
    FakeCodec codec;
    codec.answer = QByteArray("PNGBYTES");

    // Small and within bounds: no decode.
    const QByteArray small = jpegHeader(1000, 800);
    EXPECT_EQ(prepareAiVisionImagePayload(small, QString(), codec),
              (ImagePayload{small, QStringLiteral("image/jpeg")}));
    EXPECT_EQ(codec.calls, 0);

    // Large: decoded at the target and sent as PNG.
    EXPECT_EQ(prepareAiVisionImagePayload(jpegHeader(4000, 3000), QString(), codec).mime, QStringLiteral("image/png"));
    EXPECT_EQ(codec.width, 1920);
    EXPECT_EQ(codec.height, 1440);

    // Heavy without a target: width 1920, kept only when smaller.
    QByteArray heavy = jpegHeader(1200, 1600);
    // Padded to exactly 2,000,000 bytes. At 1200x1600 the picture gives no target size, so its
    // weight alone triggers the decode.
    heavy.append(QByteArray(2000000 - heavy.size(), 'x'));
    // The decoded picture is larger than the original, so the original is sent.
    codec.answer = QByteArray(2100000, 'p');
    EXPECT_EQ(prepareAiVisionImagePayload(heavy, QString(), codec).bytes, heavy);
    EXPECT_EQ(codec.width, 1920);
    EXPECT_EQ(codec.height, std::nullopt);
    codec.answer = QByteArray(1000, 'p');
    EXPECT_EQ(prepareAiVisionImagePayload(heavy, QString(), codec),
              (ImagePayload{QByteArray(1000, 'p'), QStringLiteral("image/png")}));

    // Converted types go as PNG even when larger; a failed decode sends them unchanged.
    codec.answer = QByteArray(5000, 'p');
    EXPECT_EQ(prepareAiVisionImagePayload(QByteArray("BMxx"), QString(), codec).mime, QStringLiteral("image/png"));
    // No width is requested for a plain conversion; the 1920 left by the previous call has been
    // overwritten.
    EXPECT_EQ(codec.width, std::nullopt);
    codec.answer.reset();
    EXPECT_EQ(prepareAiVisionImagePayload(ftyp("heic"), QString(), codec),
              (ImagePayload{ftyp("heic"), QStringLiteral("image/heic")}));
    // Present but empty bytes count as a failed decode too, so the original goes out under its own
    // type.
    codec.answer = QByteArray();
    EXPECT_EQ(prepareAiVisionImagePayload(QByteArray("BMxx"), QString(), codec).mime, QStringLiteral("image/bmp"));
}
