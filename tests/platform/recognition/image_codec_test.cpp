// The image preparation with the Qt codec over pictures that ImageMagick
// makes, read back by its identify: scaling targets, conversion to PNG,
// re-encoding only when smaller, and formats Qt cannot decode sent as they
// came.
#include "data/recognition/http/ai_bill_parser_client.h"
#include "platform/image_codec.h"
#include "support/failure_expect.h"
#include "support/test_support.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::recognition;

namespace {

class ImageCodecTest : public ::testing::Test {
public:
    TempDir dir;
    platform::QtImageCodec codec;

    // The bytes of a picture that convert makes from `arguments` into `name`.
    QByteArray make(const QString& name, const QStringList& arguments)
    {
        const QString path = dir.file(name);
        // PNG32: the big picture keeps its alpha channel.
        const QString target = name == QLatin1String("big.png") ? QStringLiteral("PNG32:") + path : path;
        EXPECT_EQ(QProcess::execute(QStringLiteral("/usr/bin/convert"), arguments + QStringList{target}), 0);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }
    // identify's "WIDTHxHEIGHT FORMAT" of the bytes.
    QString identify(const QByteArray& bytes)
    {
        const QString path = dir.file(QStringLiteral("out.bin"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        QProcess process;
        process.start(QStringLiteral("/usr/bin/identify"),
                      {QStringLiteral("-format"), QStringLiteral("%wx%h %m"), path});
        process.waitForFinished(60000);
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }
    ImagePayload prepare(const QByteArray& bytes, const QString& name = {})
    {
        return prepareAiVisionImagePayload(bytes, name, codec);
    }
};

QStringList plain(const char* size)
{
    return {QStringLiteral("-size"), QString::fromLatin1(size), QStringLiteral("gradient:white-navy")};
}
QStringList noisy(const char* size)
{
    return {QStringLiteral("-size"), QString::fromLatin1(size), QStringLiteral("xc:gray"), QStringLiteral("+noise"),
            QStringLiteral("Random")};
}

} // namespace

TEST_F(ImageCodecTest, ScalesAndConverts)
{
    // Within bounds and light: unchanged, no decode.
    const QByteArray small = make(QStringLiteral("small.jpg"), noisy("1000x800") + QStringList{"-quality", "60"});
    EXPECT_LT(small.size(), 1572864);
    EXPECT_EQ(prepare(small), (ImagePayload{small, QStringLiteral("image/jpeg")}));

    struct Case {
        const char* name;
        QStringList arguments;
        const char* expected;
    };
    const Case cases[] = {
        {"a.jpg", plain("4000x3000"), "1920x1440 PNG"}, {"b.png", plain("3000x1000"), "2160x720 PNG"},
        {"c.png", plain("1000x16000"), "512x8192 PNG"}, {"d.jpg", plain("2000x1900"), "1920x1824 PNG"},
        {"e.bmp", plain("300x200"), "300x200 PNG"},     {"f.tif", plain("300x200"), "300x200 PNG"},
    };
    for (const Case& c : cases) {
        const ImagePayload payload = prepare(make(QString::fromLatin1(c.name), c.arguments));
        EXPECT_EQ(payload.mime, QStringLiteral("image/png")) << c.name;
        EXPECT_EQ(identify(payload.bytes), QString::fromLatin1(c.expected)) << c.name;
    }
}

TEST_F(ImageCodecTest, HeavyPicturesKeepTheSmallerForm)
{
    // A noisy 1200 x 1600 JPEG padded to 2,000,000 bytes: decoded at width
    // 1920, whose PNG is larger, so the JPEG goes as it was.
    QByteArray heavy = make(QStringLiteral("heavy.jpg"), noisy("1200x1600") + QStringList{"-quality", "95"});
    ASSERT_LT(heavy.size(), 2000000);
    heavy.append(QByteArray(2000000 - heavy.size(), '\0'));
    EXPECT_EQ(prepare(heavy), (ImagePayload{heavy, QStringLiteral("image/jpeg")}));
    EXPECT_EQ(identify(*codec.firstFrameAsPng(heavy, 1920, std::nullopt)), QStringLiteral("1920x2560 PNG"));

    // A plain one padded the same way: its PNG is smaller and is sent.
    QByteArray flat = make(QStringLiteral("flat.jpg"), plain("1200x1600"));
    flat.append(QByteArray(2000000 - flat.size(), '\0'));
    const ImagePayload smaller = prepare(flat);
    EXPECT_EQ(smaller.mime, QStringLiteral("image/png"));
    EXPECT_LT(smaller.bytes.size(), flat.size());
    EXPECT_EQ(identify(smaller.bytes), QStringLiteral("1920x2560 PNG"));
}

TEST_F(ImageCodecTest, UndecodableFormatsGoUnchanged)
{
    const QString png = dir.file(QStringLiteral("h.png"));
    ASSERT_EQ(QProcess::execute(QStringLiteral("/usr/bin/convert"), plain("64x64") + QStringList{png}), 0);
    const QString heic = dir.file(QStringLiteral("h.heic"));
    ASSERT_EQ(QProcess::execute(QStringLiteral("heif-enc"), {png, QStringLiteral("-o"), heic}), 0);
    QFile file(heic);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_EQ(detectImageMimeType(bytes), QStringLiteral("image/heic"));
    EXPECT_EQ(prepare(bytes, QStringLiteral("h.heic")), (ImagePayload{bytes, QStringLiteral("image/heic")}));
    EXPECT_EQ(codec.firstFrameAsPng(QByteArray("not an image"), 10, std::nullopt), std::nullopt);
}

// A 1920 x 1920 PNG of random pixels (about 14 MiB) is refused before any
// request: no decode makes it smaller.
TEST_F(ImageCodecTest, AnImageTooLargeAfterPreparationIsRefused)
{
    const QByteArray big =
        make(QStringLiteral("big.png"),
             noisy("1920x1920") + QStringList{"-alpha", "set", "-channel", "A", "-fx", "rand()", "+channel"});
    ASSERT_GT(big.size(), 12582912);
    OpenAiCompatibleBillParserClient client({}, std::make_shared<platform::QtImageCodec>());
    auto_bill::AiBillParserConfig config;
    config.enabled = true;
    config.baseUrl = QStringLiteral("http://127.0.0.1:1");
    config.model = QStringLiteral("m");
    expectFailure([&] { await(client.transcribeImage(big, config, QStringLiteral("big.png")), 120000); },
                  FailureCode::validation, QStringLiteral("图片体积过大，请裁剪后重试"));
}

} // namespace zm::test
