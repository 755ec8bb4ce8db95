// The upload bodies of the OCR and speech clients: the multipart form
// against golden bytes, the name escaping, the probe image, the WAV wrapping
// and the reading of the speech reply.
#include "domain/recognition/multipart_form.h"
#include "domain/recognition/speech_audio.h"

#include "core/sha256.h"
#include "support/failure_expect.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zm;
using namespace zm::recognition;

TEST(UploadBodiesTest, MultipartBodyEqualsItsGoldenBytes)
{
    // The length 6 is passed explicitly to fix the payload's size. The payload itself ends in a
    // line break, and the encoder must still add its own before the closing boundary. The file
    // name goes out as raw UTF-8.
    const QByteArray body =
        encodeMultipartFormData(QStringLiteral("B"), QStringLiteral("image/png"), QByteArray("\x89PNG\r\n", 6),
                                QStringLiteral("file"), QStringLiteral("账单.png"));
    EXPECT_EQ(body,
              QByteArray("--B\r\n"
                         "Content-Disposition: form-data; name=\"file\"; filename=\"\xe8\xb4\xa6\xe5\x8d\x95.png\"\r\n"
                         "Content-Type: image/png\r\n"
                         "\r\n"
                         "\x89PNG\r\n"
                         "\r\n--B--\r\n"));

    // Fields come before the file part, in the order given, and carry no content type.
    const QByteArray withFields = encodeMultipartFormData(
        QStringLiteral("X"), QStringLiteral("audio/wav"), QByteArray("RIFF"), QStringLiteral("file"),
        QStringLiteral("speech.wav"),
        {{QStringLiteral("model"), QStringLiteral("m")}, {QStringLiteral("language"), QStringLiteral("中")}});
    EXPECT_EQ(withFields,
              QByteArray("--X\r\nContent-Disposition: form-data; name=\"model\"\r\n\r\nm\r\n"
                         "--X\r\nContent-Disposition: form-data; name=\"language\"\r\n\r\n\xe4\xb8\xad\r\n"
                         "--X\r\nContent-Disposition: form-data; name=\"file\"; filename=\"speech.wav\"\r\n"
                         "Content-Type: audio/wav\r\n\r\nRIFF\r\n--X--\r\n"));
}

TEST(UploadBodiesTest, NamesCannotLeaveTheirQuotes)
{
    // A quote becomes %22, and CR and LF are dropped; either would otherwise end the quoted name
    // or start a new header.
    EXPECT_EQ(escapeMultipartName(QStringLiteral("a\"b\r\n.png")), QStringLiteral("a%22b.png"));
    // Field name, file name and form key are each given a quote and a line break, as all three end
    // up inside quotes.
    const QByteArray body = encodeMultipartFormData(QStringLiteral("B"), QStringLiteral("image/png"), QByteArray("x"),
                                                    QStringLiteral("f\"\n"), QStringLiteral("a\"b\r\n.png"),
                                                    {{QStringLiteral("k\r\""), QStringLiteral("v")}});
    EXPECT_TRUE(body.contains("name=\"k%22\"\r\n"));
    EXPECT_TRUE(body.contains("name=\"f%22\"; filename=\"a%22b.png\"\r\n"));
    // Every line break of the headers is one of ours.
    EXPECT_EQ(body.count("\r\n"), 10);
}

TEST(UploadBodiesTest, ProbeIsOneRgbaPixel)
{
    const QByteArray& png = probeOnePixelPng();
    // Fatal, so that the slices below read from an image of known size.
    ASSERT_EQ(png.size(), 70);
    EXPECT_TRUE(png.startsWith("\x89PNG\r\n\x1a\n"));
    // IHDR: width 1, height 1, bit depth 8, colour type 6 (RGBA).
    EXPECT_EQ(png.mid(12, 4), QByteArray("IHDR"));
    // Offset 16 follows the 8-byte signature, the 4-byte chunk length and the 4-byte chunk type.
    EXPECT_EQ(png.mid(16, 10), QByteArray::fromHex("00000001000000010806"));
    EXPECT_TRUE(png.endsWith(QByteArray::fromHex("0000000049454e44ae426082")));
    // ImageMagick reads it as one RGBA pixel.
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("probe.png")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(png);
    // Closing flushes the bytes to disk before another process reads them.
    file.close();
    QProcess identify;
    identify.start(QStringLiteral("identify"),
                   {QStringLiteral("-format"), QStringLiteral("%w %h %[channels]"), file.fileName()});
    // Also fails when the program cannot be started, so this test needs ImageMagick's identify on
    // the path.
    ASSERT_TRUE(identify.waitForFinished(30000));
    EXPECT_EQ(identify.readAllStandardOutput().trimmed(), QByteArray("1 1 srgba"));
}

TEST(UploadBodiesTest, WavWrapping)
{
    // Empty input still gives a complete 44-byte header with a data size of zero.
    EXPECT_EQ(wrapPcm16MonoAsWav({}).toHex(),
              QByteArray("524946462400000057415645666d74201000000001000100803e0000007d0000020010006461746100000000"));
    const QByteArray pcm("\x01\x02\x03\x04", 4);
    const QByteArray wav = wrapPcm16MonoAsWav(pcm);
    // 44 header bytes plus 4 samples bytes make 48. The RIFF size leaves out its first 8 bytes, so
    // it is 40, or 28 in hex, stored little-endian.
    EXPECT_EQ(wav.size(), 48);
    EXPECT_EQ(wav.mid(4, 4), QByteArray::fromHex("28000000"));
    EXPECT_EQ(wav.mid(40), QByteArray::fromHex("04000000") + pcm);

    const QByteArray silent = buildSilentMono16kWavBytes();
    // 6444 less the header leaves 6400 bytes, which is 3200 16-bit samples or 0.2 seconds at 16
    // kHz.
    EXPECT_EQ(silent.size(), 6444);
    EXPECT_EQ(QString::fromLatin1(crypto::sha256(silent).toHex()),
              QStringLiteral("946c3f59f3e671ef87ad6655ece8bfc00c451f868f751787278c2d462f4bde26"));
}

TEST(UploadBodiesTest, SpeechReplies)
{
    const QString missing = QStringLiteral("语音接口响应缺少识别文本字段（text / result），请检查接口地址与鉴权配置");
    struct Case {
        const char* reply;
        std::optional<const char*> text; // none: fails
        QString message = {};
    };
    // A null field is passed over for a later one with a value; if all are null, the result is
    // empty text and not a failure. Unlike OCR text, blanks are kept. A number is read as its
    // digits, and data is searched only when it is an object.
    const Case cases[] = {
        {R"({"text":"三十五"})", "三十五"},
        {R"({"text":"  "})", "  "},
        {R"({"text":null,"result":"r"})", "r"},
        {R"({"text":null,"result":null})", ""},
        {R"({"results":"x","text":null})", "x"},
        {R"({"transcript":12})", "12"},
        {R"({"data":{"transcript":"x"}})", "x"},
        {R"({"data":{"text":null}})", ""},
        {R"({"data":[]})", std::nullopt, missing},
        {R"({"data":{"words":"x"}})", std::nullopt, missing},
        {R"({})", std::nullopt, missing},
        {R"([])", std::nullopt, QStringLiteral("语音接口响应格式不受支持")},
        {R"("text")", std::nullopt, QStringLiteral("语音接口响应格式不受支持")},
    };
    for (const Case& c : cases) {
        const Json json = Json::parse(c.reply);
        // An expected empty text is still a present value, so it is told apart from an expected
        // failure.
        if (c.text)
            EXPECT_EQ(validateSpeechJsonEnvelope(json), QString::fromUtf8(*c.text)) << c.reply;
        else
            test::expectFailure([&] { (void)validateSpeechJsonEnvelope(json); }, FailureCode::validation, c.message);
    }
    // An error envelope fails as the business-error check says.
    EXPECT_THROW((void)validateSpeechJsonEnvelope(Json::parse(R"({"error":{"message":"quota"}})")), Failure);
}
