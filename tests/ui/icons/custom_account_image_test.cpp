// Custom account pictures and monograms stored in the account's icon key.
#include "ui/icons/custom_account_image.h"

#include "core/failure.h"
#include "support/failure_expect.h"
#include "support/test_support.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

namespace zm::icons {
namespace {

// Makes its pictures in memory, wraps their bytes in data URI texts and checks how these are
// recognised, decoded, cached and produced, so no picture file is needed. Decoded pictures go into
// a cache shared by the whole test program, which the fixture empties before and after each of its
// tests; the expected cache sizes depend on that. The Monogram tests handle plain text only and
// therefore do without the fixture.
QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// QImage leaves new pixels uninitialised, so the fill has to come before the picture is encoded.
QImage solid(int w, int h, QColor c)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(c);
    return image;
}

class CustomImageTest : public ::testing::Test {
protected:
    void SetUp() override { clearDecodedImageCache(); }
    void TearDown() override { clearDecodedImageCache(); }
};

TEST_F(CustomImageTest, RecognisesAndDecodesStoredTexts)
{
    const QByteArray jpeg = encoded(solid(4, 4, Qt::red), "JPEG");
    // Only the prefix is in capitals. The payload must keep its case, because upper and lower case
    // letters stand for different values in base64.
    const QString upper = QStringLiteral("  DATA:IMAGE/JPEG;BASE64,") + QString::fromLatin1(jpeg.toBase64()) + u' ';
    EXPECT_TRUE(isCustomAssetImageDataUri(upper));
    EXPECT_EQ(decodeCustomAssetIconBytes(upper), jpeg);

    // A payload broken over several lines decodes.
    QString b64 = QString::fromLatin1(jpeg.toBase64());
    // The offsets count what was inserted before: this adds three characters at 8, so the break at
    // 20 falls before character 17 of the original payload.
    b64.insert(8, QStringLiteral("\n  "));
    b64.insert(20, QStringLiteral("\r\n"));
    // The text says PNG while the bytes are a JPEG; the declared type does not have to agree with
    // the content.
    EXPECT_EQ(decodeCustomAssetIconBytes(QStringLiteral("data:image/png;base64,") + b64), jpeg);

    EXPECT_FALSE(isCustomAssetImageDataUri(QStringLiteral("text:招行")));
    EXPECT_FALSE(isCustomAssetImageDataUri(QStringLiteral("data:text/plain;base64,AAAA")));
    EXPECT_FALSE(isCustomAssetImageDataUri(QStringLiteral("   ")));
    // This is valid base64, but the bytes it yields are no picture, so a successful base64 step
    // alone is not enough.
    const QString textFile =
        QStringLiteral("data:image/png;base64,") + QString::fromLatin1(QByteArray("hello world").toBase64());
    EXPECT_FALSE(decodeCustomAssetIconBytes(textFile).has_value());
    EXPECT_FALSE(decodeCustomAssetIconBytes(QStringLiteral("data:image/png;base64,")).has_value());
    EXPECT_FALSE(decodeCustomAssetIconBytes(QStringLiteral("data:image/png;base64,  ")).has_value());
    EXPECT_FALSE(decodeCustomAssetIconBytes(QStringLiteral("data:image/png;base64,!!!notbase64")).has_value());
    // Both texts yield the same JPEG bytes and still count as two, because entries are kept per
    // text and not per picture.
    EXPECT_EQ(decodedImageCacheSize(), 2); // only the two valid texts are kept
}

TEST_F(CustomImageTest, SignatureTable)
{
    // The full signature is eight bytes long; the next line passes the first seven of them and
    // must be refused.
    EXPECT_TRUE(hasValidImageSignature(QByteArray("\x89PNG\r\n\x1a\n", 8)));
    EXPECT_FALSE(hasValidImageSignature(QByteArray("\x89PNG\r\n\x1a", 7)));
    EXPECT_TRUE(hasValidImageSignature(QByteArray("\xFF\xD8\xFF", 3)));
    // The explicit length is needed because of the zero bytes: without it QByteArray would stop
    // after RIFF. Bytes 8 to 11 decide, as WEBP is accepted and WAVE is not.
    EXPECT_TRUE(hasValidImageSignature(QByteArray("RIFF\0\0\0\0WEBP", 12)));
    EXPECT_FALSE(hasValidImageSignature(QByteArray("RIFF\0\0\0\0WAVE", 12)));
    EXPECT_TRUE(hasValidImageSignature(QByteArray("GIF89a")));
    EXPECT_TRUE(hasValidImageSignature(QByteArray("BM")));
    EXPECT_FALSE(hasValidImageSignature(QByteArray("B")));
}

TEST_F(CustomImageTest, CacheEvictsTheLeastRecentlyUsed)
{
    const QByteArray png = encoded(solid(1, 1, Qt::blue), "PNG");
    // text(i) puts i blanks before the payload: text(0) has none, text(5) has five.
    auto text = [&](int i) {
        // Distinct texts for the same bytes: the trailing blanks are inside
        // the payload, which is stripped before decoding.
        return QStringLiteral("data:image/png;base64,") + QString(i, u' ') + QString::fromLatin1(png.toBase64());
    };
    // Fills the cache exactly, with text(0) as the oldest entry and nothing evicted yet.
    for (int i = 0; i < kDecodedImageCacheCapacity; ++i)
        ASSERT_TRUE(decodeCustomAssetIconBytes(text(i)).has_value());
    EXPECT_EQ(decodedImageCacheSize(), kDecodedImageCacheCapacity);
    // Reading the oldest moves it to the newest place; the 129th text then
    // evicts text(1).
    ASSERT_TRUE(decodeCustomAssetIconBytes(text(0)).has_value());
    ASSERT_TRUE(decodeCustomAssetIconBytes(text(kDecodedImageCacheCapacity)).has_value());
    // An unchanged size means that one entry left for the one that came in.
    EXPECT_EQ(decodedImageCacheSize(), kDecodedImageCacheCapacity);
    clearDecodedImageCache();
    EXPECT_EQ(decodedImageCacheSize(), 0);
}

TEST_F(CustomImageTest, EncodesTheCentredSquareAt96)
{
    // A wide picture: red left and right thirds, green centre square.
    QImage wide(1500, 500, QImage::Format_RGB32);
    wide.fill(Qt::red);
    // The green square covers x from 500 to 999 over the full height, which is the largest centred
    // square of a 1500 × 500 picture.
    for (int y = 0; y < 500; ++y)
        for (int x = 500; x < 1000; ++x)
            wide.setPixel(x, y, qRgb(0, 255, 0));
    const QString text = test::await(encodeCustomAssetIconImage(encoded(wide, "PNG")));
    ASSERT_TRUE(text.startsWith(QStringLiteral("data:image/png;base64,")));
    const auto bytes = decodeCustomAssetIconBytes(text);
    // Guards the dereferences below; it also shows that the encoder's text is accepted by the
    // decoder.
    ASSERT_TRUE(bytes.has_value());
    EXPECT_TRUE(isPngSignature(*bytes));
    const QImage out = QImage::fromData(*bytes);
    EXPECT_EQ(out.size(), QSize(96, 96));
    // The mask drops the alpha byte and leaves the colour. Output pixel 1 covers about x 505 to
    // 510 if the square was cut out first, which is green; squeezing the whole width into 96
    // pixels would put it near x 16 to 31, which is red.
    EXPECT_EQ(out.pixel(1, 1) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(out.pixel(94, 94) & 0xFFFFFF, 0x00FF00u);
}

TEST_F(CustomImageTest, EncodingFailures)
{
    EXPECT_FAILURE(encodeCustomAssetIconImageNow(QByteArray()), validation, "图片文件内容为空，请选择有效的图片");
    // Twenty million bytes are above 15 MB whether a megabyte is counted in thousands or in 1024s.
    // The bytes are no picture either, so getting the size message shows that the size is checked
    // before the content.
    EXPECT_FAILURE(encodeCustomAssetIconImageNow(QByteArray(20 * 1000 * 1000, 'x')), validation,
                   "图片文件过大，请选择 15MB 以内的图片");
    EXPECT_FAILURE(encodeCustomAssetIconImageNow(QByteArray("just some text, not a picture")), validation,
                   "无法解析所选图片，请选择有效的 PNG/JPG/WebP 图片");
}

TEST(Monogram, Normalisation)
{
    // Blanks inside the text go as well, and the cut to two characters comes after that: 招商银行
    // becomes 招商.
    EXPECT_EQ(normalizeAssetCustomText(QStringLiteral("  招 商 银行 ")), QStringLiteral("招商"));
    EXPECT_EQ(normalizeAssetCustomText(QStringLiteral("a|b")), QStringLiteral("ab"));
    EXPECT_EQ(normalizeAssetCustomText(QStringLiteral("💳")), QStringLiteral("💳"));
    EXPECT_EQ(normalizeAssetCustomText(QStringLiteral("\t\x01|  ")), QString());
    // One character to the reader but eleven UTF-16 units: four emoji of two units each and three
    // joiners. A cut by units would tear it apart, so the limit of two counts graphemes, and of
    // the added xy only the x stays.
    const QString family = QStringLiteral("👨‍👩‍👧‍👦"); // joined by zero-width joiners
    EXPECT_EQ(graphemeCount(family), 1);
    EXPECT_EQ(normalizeAssetCustomText(family + QStringLiteral("xy")), family + QStringLiteral("x"));
    EXPECT_EQ(graphemeCount(QStringLiteral("招行")), 2);
    EXPECT_EQ(graphemeCount(QString()), 0);
}

TEST(Monogram, Suggestions)
{
    // These 19 entries are expected after those taken from the name, in exactly this order.
    const QStringList fixed{"招行", "工行", "建行", "农行", "中行", "交行", "邮储", "中信", "浦发", "兴业",
                            "平安", "广发", "美团", "京东", "工资", "💳",    "🏦",    "💰",    "🧧"};
    EXPECT_EQ(buildMonogramSuggestions(QStringLiteral("招商银行储蓄卡")), QStringList({"招商", "银行"}) + fixed);
    QStringList wechat = buildMonogramSuggestions(QStringLiteral("微信钱包"));
    EXPECT_EQ(wechat.first(), QStringLiteral("微信"));
    EXPECT_EQ(wechat.count(QStringLiteral("微信")), 1);
    // Of 微信钱包 only 微信 is added, so the list has 20 entries; 账户预览 and the single character 招 below
    // add nothing.
    EXPECT_EQ(wechat.size(), 1 + fixed.size());
    EXPECT_EQ(buildMonogramSuggestions(QStringLiteral("账户预览")), fixed);
    EXPECT_EQ(buildMonogramSuggestions(QStringLiteral("招")), fixed);
    // A name that is itself a fixed suggestion keeps its first place only.
    EXPECT_EQ(buildMonogramSuggestions(QStringLiteral("招行")).count(QStringLiteral("招行")), 1);
}

} // namespace
} // namespace zm::icons
