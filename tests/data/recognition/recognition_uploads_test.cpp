// The OCR upload and the speech transcription against a loopback peer of
// ours: both payload formats on the wire, the headers no custom header can
// replace, the prepared image, the endpoint test with its probe, the
// statuses and the body caps, and the speech reply readings, each failure
// with its text; no request goes out for settings that cannot be used.
#include "data/recognition/http/http_ocr_exchange.h"
#include "data/recognition/http/speech_transcriber.h"

#include "domain/recognition/multipart_form.h"
#include "domain/recognition/speech_audio.h"
#include "loopback_chat_server.h"
#include "support/failure_expect.h"
#include "support/test_support.h"

#include <QNetworkAccessManager>
#include <QPointer>

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::recognition;

namespace {

// The PNG header of a w × h picture (enough for the preparation, which
// decodes nothing within 1920 pixels).
QByteArray pngHeaderOf(int w, int h)
{
    // The lengths are passed explicitly because the literals contain zero bytes, at which a plain
    // C string would end. The chunk length 0x0d is 13: four bytes of width, four of height and the
    // five appended last.
    QByteArray ihdr("\x00\x00\x00\x0dIHDR", 8);
    // PNG stores both sizes with the high byte first, so 100 becomes 00 00 00 64.
    for (int v : {w, h})
        for (int shift : {24, 16, 8, 0})
            ihdr.append(char((v >> shift) & 0xff));
    ihdr.append("\x08\x06\x00\x00\x00", 5);
    // The checksum field is four zeros and the rest is filler, so a real decoder would refuse
    // these bytes. They serve only where the header alone is read, and the whole is 97 bytes: 8 +
    // 21 + 4 + 64.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + ihdr + QByteArray("\x00\x00\x00\x00", 4) + QByteArray(64, 'p');
}

// Answers every decode with the one-pixel PNG.
class OnePixelCodec final : public ImageCodec {
public:
    // The arguments are ignored, so every input gives the same known bytes. An upload whose body
    // equals the probe PNG therefore went through the codec, and one that kept its own bytes did
    // not.
    std::optional<QByteArray> firstFrameAsPng(const QByteArray&, std::optional<int>, std::optional<int>) const override
    {
        return probeOnePixelPng();
    }
};

// The part headers and body of a multipart upload, by part name.
struct UploadPart {
    QByteArray disposition;
    QByteArray contentType;
    QByteArray body;
};

// Splits a recorded multipart body at its delimiter lines and keys the parts by field name. The
// map loses the order on the wire and a repeated name keeps its last part, so a check on order has
// to look at the raw body.
std::map<QByteArray, UploadPart> partsOf(const RecordedRequest& r)
{
    const QByteArray type = r.headers.value("content-type");
    // Everything after "boundary=" (9 characters) is taken, so the parameter must come last and
    // unquoted. On the wire each delimiter is that value with two more dashes in front.
    const QByteArray boundary = "--" + type.mid(type.indexOf("boundary=") + 9);
    std::map<QByteArray, UploadPart> out;
    qsizetype at = r.body.indexOf(boundary);
    while (at >= 0) {
        // The extra 2 skips the line break after a delimiter, so a part begins at its first header
        // line.
        const qsizetype start = at + boundary.size() + 2;
        // The line break before a delimiter belongs to the delimiter, not to the body. Searching
        // for both together keeps the body free of two trailing bytes, which the exact body
        // comparisons depend on.
        const qsizetype next = r.body.indexOf("\r\n" + boundary, start);
        // After the closing delimiter no further one is found, which ends the loop in the normal
        // case. A body cut off before its closing delimiter loses its last part here, and a later
        // at() on that name throws.
        if (next < 0)
            break;
        const QByteArray part = r.body.mid(start, next - start);
        const qsizetype headEnd = part.indexOf("\r\n\r\n");
        UploadPart p;
        // Splitting at the line feed leaves a carriage return on the lines, which trimmed()
        // removes.
        for (const QByteArray& line : part.left(headEnd).split('\n')) {
            if (line.startsWith("Content-Disposition: "))
                p.disposition = line.trimmed();
            if (line.startsWith("Content-Type: "))
                p.contentType = line.mid(14).trimmed();
        }
        p.body = part.mid(headEnd + 4);
        // The first match has to be the field name itself: the same six characters also occur
        // inside filename="…", so this relies on name standing before filename in the header.
        const qsizetype nameAt = p.disposition.indexOf("name=\"") + 6;
        out[p.disposition.mid(nameAt, p.disposition.indexOf('"', nameAt) - nameAt)] = p;
        // Steps over the line break only, so that the next round starts exactly on the delimiter
        // just found.
        at = next + 2;
    }
    return out;
}

// Members are built in the order of declaration and destroyed in reverse. The factory is taken
// from clients and both senders are built from the factory, so moving a sender above them would
// have it use a member that is not yet constructed.
class RecognitionUploadsTest : public ::testing::Test {
public:
    LoopbackChatServer server;
    TrackedHttpClients clients;
    net::HttpClientFactory factory = clients.factory;
    HttpOcrExchange exchange{factory, 0.05};
    CustomHttpSpeechTranscriber transcriber{factory, 0.05};

    // Gives settings that can be used as they stand and point at the loopback server. Each test
    // changes its own copy, so one altered field is the cause of the outcome it checks.
    OcrEndpointConfig ocrConfig(OcrHttpPayloadFormat format = OcrHttpPayloadFormat::multipartForm)
    {
        OcrEndpointConfig c;
        c.mode = OcrModePreference::customHttp;
        c.endpointUrl = server.baseUrl() + QStringLiteral("/ocr");
        c.apiKey = QStringLiteral("ocr-secret");
        c.payloadFormat = format;
        return c;
    }
    // The values are untidy on purpose of the wire test: the trailing slashes must go before the
    // path is added, " m " must arrive as "m", and the empty language must arrive as "zh".
    SpeechEngineConfig speechConfig()
    {
        SpeechEngineConfig c;
        c.mode = SpeechEngineMode::customHttp;
        c.endpointUrl = server.baseUrl() + QStringLiteral("/api/v1//");
        c.model = QStringLiteral(" m ");
        c.language = QString();
        c.apiKey = QStringLiteral("speech-secret");
        return c;
    }
    void expectAllClientsGone() { clients.expectAllGone(); }
};

// Two recognised lines, which the exchange hands back as raw JSON text and the engine turns into
// "美团外卖\n-25.50".
const QByteArray kWords = R"({"words_result":[{"words":"美团外卖"},{"words":"-25.50"}],"words_result_num":2})";

} // namespace

TEST_F(RecognitionUploadsTest, MultipartUploadOnTheWire)
{
    server.plan = {200, kWords};
    OcrEndpointConfig config = ocrConfig();
    // The first two try to replace headers that describe the body, and a content length of 3 would
    // cut the upload short. The third has no such role and must get through.
    config.customHeaders = {{QStringLiteral("Content-Type"), QStringLiteral("text/plain")},
                            {QStringLiteral("content-length"), QStringLiteral("3")},
                            {QStringLiteral("X-Trace"), QStringLiteral("1")}};
    // With neither a file name nor a type given, the name falls back to bill.png while the type is
    // read from the leading GIF bytes, so the two need not agree.
    const OcrHttpReply reply = await(exchange.sendOcrHttpRequest(config, QByteArray("GIF89a.."), QString(), QString()));
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.text, QString::fromUtf8(kWords));
    ASSERT_EQ(server.requests.size(), 1);
    // This refers into the server's list, to which the second upload below adds, so r is not read
    // after that upload and named is taken afresh.
    const RecordedRequest& r = server.requests[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, "/ocr");
    EXPECT_EQ(r.headers.value("accept"), "application/json");
    EXPECT_EQ(r.headers.value("authorization"), "Bearer ocr-secret");
    EXPECT_EQ(r.headers.value("x-trace"), "1");
    EXPECT_TRUE(r.headers.value("content-type").startsWith("multipart/form-data; boundary=----ZorvelmoorOcrBoundary"));
    EXPECT_EQ(r.headers.value("content-length").toLongLong(), r.body.size());
    const auto parts = partsOf(r);
    ASSERT_EQ(parts.count("file"), 1u);
    EXPECT_EQ(parts.at("file").disposition, "Content-Disposition: form-data; name=\"file\"; filename=\"bill.png\"");
    EXPECT_EQ(parts.at("file").contentType, "image/gif");
    EXPECT_EQ(parts.at("file").body, QByteArray("GIF89a.."));
    // partsOf searches for the first delimiter and would tolerate a line break ahead of it, so
    // this needs a check of its own.
    EXPECT_FALSE(r.body.startsWith("\r\n"));

    // A file name cannot leave its quotes; a custom authorization replaces
    // the bearer header.
    config.customHeaders = {{QStringLiteral("Authorization"), QStringLiteral("Token t")}};
    config.fileFieldName = QStringLiteral("img");
    // The name is trimmed, its quote becomes %22 and its line break is dropped, which turns "
    // a\"b\r\n.png " into a%22b.png. Left in place, the quote would end the value early and the
    // line break would start a new header line.
    await(exchange.sendOcrHttpRequest(config, QByteArray("x"), QStringLiteral(" a\"b\r\n.png "),
                                      QStringLiteral("image/png")));
    const RecordedRequest& named = server.requests.last();
    EXPECT_EQ(named.headers.value("authorization"), "Token t");
    EXPECT_EQ(partsOf(named).at("img").disposition,
              "Content-Disposition: form-data; name=\"img\"; filename=\"a%22b.png\"");
    EXPECT_EQ(partsOf(named).at("img").contentType, "image/png");
    expectAllClientsGone();
}

TEST_F(RecognitionUploadsTest, Base64JsonUpload)
{
    server.plan = {200, kWords};
    OcrEndpointConfig config = ocrConfig(OcrHttpPayloadFormat::base64Json);
    // With no key there must be no authorization header at all, rather than a bearer header with
    // nothing after it.
    config.apiKey.clear();
    await(exchange.sendOcrHttpRequest(config, QByteArray("abc"), QString(), QString()));
    const RecordedRequest& blank = server.requests.last();
    EXPECT_FALSE(blank.headers.contains("authorization"));
    EXPECT_EQ(blank.headers.value("content-type"), "application/json; charset=utf-8");
    // An unset field name means image_base64 here but file in the multipart format. The file_name
    // key is left out when no name is given.
    EXPECT_EQ(blank.body, QByteArray(R"({"image_base64":"YWJj"})"));

    config.fileFieldName = QStringLiteral(" img ");
    config.customHeaders = {{QStringLiteral("content-type"), QStringLiteral("text/plain")}};
    await(exchange.sendOcrHttpRequest(config, QByteArray("abc"), QStringLiteral(" 票.jpg "), QString()));
    const RecordedRequest& keyed = server.requests.last();
    EXPECT_EQ(keyed.headers.value("content-type"), "application/json; charset=utf-8");
    // The comparison is byte for byte, so key order and raw UTF-8 count. A QJsonObject writes its
    // keys sorted, which would put file_name before img and fail here. Both the field name and the
    // file name arrive trimmed.
    EXPECT_EQ(keyed.body, QByteArray(R"({"img":"YWJj","file_name":"票.jpg"})"));
}

TEST_F(RecognitionUploadsTest, TheEngineUploadsThePreparedImage)
{
    server.plan = {200, kWords};
    OcrEngineParts parts;
    // The engine gets an exchange of its own, built on the same factory as the fixture's.
    parts.http = std::make_shared<HttpOcrExchange>(factory, 0.05);
    parts.codec = std::make_shared<OnePixelCodec>();
    const OcrProviderPtr engine = configurableHttpOcrProvider(ocrConfig(), parts);
    EXPECT_EQ(engine->id(), QStringLiteral("configurable_http"));

    // A 100 × 100 PNG goes unchanged; a BMP becomes a PNG.
    const QByteArray png = pngHeaderOf(100, 100);
    EXPECT_EQ(await(engine->recognizeImage(png, QStringLiteral("a.png"))), QStringLiteral("美团外卖\n-25.50"));
    EXPECT_EQ(partsOf(server.requests.last()).at("file").body, png);
    EXPECT_EQ(partsOf(server.requests.last()).at("file").contentType, "image/png");
    await(engine->recognizeImage(QByteArray("BM") + QByteArray(60, 'b'), QStringLiteral("a.bmp")));
    EXPECT_EQ(partsOf(server.requests.last()).at("file").contentType, "image/png");
    EXPECT_EQ(partsOf(server.requests.last()).at("file").body, probeOnePixelPng());

    // Refusals before any request.
    const int before = server.connections;
    EXPECT_FAILURE(await(engine->recognizeImage({})), validation, "所选图片内容为空");
    // Without an address the engine reports unsupportedCapability, whereas testEndpoint reports
    // validation for an empty address.
    OcrEndpointConfig unset = ocrConfig();
    unset.endpointUrl.clear();
    EXPECT_FAILURE(await(configurableHttpOcrProvider(unset, parts)->recognizeImage(png)), unsupportedCapability,
                   "OCR 服务未配置：请先配置 HTTP OCR 接口地址，或直接粘贴账单文本进行解析");
    EXPECT_EQ(server.connections, before);
}

TEST_F(RecognitionUploadsTest, EndpointTestWithTheProbe)
{
    // An empty JSON array counts as a working endpoint, while the empty object in the table below
    // fails for want of a known result field.
    server.plan = {200, "[]"};
    const QString status = await(exchange.testEndpoint(ocrConfig()));
    // The elapsed milliseconds in the middle vary from run to run, so only the start and the end
    // of the text are compared.
    EXPECT_TRUE(status.startsWith(QStringLiteral("接口连通正常（HTTP 200 · "))) << status.toStdString();
    EXPECT_TRUE(status.endsWith(QStringLiteral("ms）")));
    const auto parts = partsOf(server.requests.last());
    EXPECT_EQ(parts.at("file").body, probeOnePixelPng());
    EXPECT_EQ(parts.at("file").contentType, "image/png");
    EXPECT_TRUE(parts.at("file").disposition.endsWith("filename=\"probe.png\""));

    struct Case {
        QByteArray body;
        QString message;
    };
    // An empty body and one of blanks give the same message, separate from the one for text that
    // is not JSON.
    const Case cases[] = {
        {"{}", QStringLiteral("OCR 接口虽返回 JSON，但未包含已知识别结果字段（请检查接口地址或配置响应文本路径）")},
        {"", QStringLiteral("OCR 接口返回了空响应")},
        {"  ", QStringLiteral("OCR 接口返回了空响应")},
        {"x", QStringLiteral("OCR 接口返回的不是有效 JSON")},
    };
    for (const Case& c : cases) {
        server.plan = {200, c.body};
        expectFailure([&] { await(exchange.testEndpoint(ocrConfig())); }, FailureCode::validation, c.message);
    }

    // Native offline with an empty address: the validation's message and no
    // request.
    const int before = server.connections;
    OcrEndpointConfig unset;
    unset.mode = OcrModePreference::nativeOffline;
    EXPECT_FAILURE(await(exchange.testEndpoint(unset)), validation, "请填写自定义 OCR 接口地址");
    EXPECT_EQ(server.connections, before);
    expectAllClientsGone();
}

TEST_F(RecognitionUploadsTest, StatusesAndCaps)
{
    struct Case {
        int status;
        FailureCode code;
        QString ocr;
        QString speech;
    };
    const Case cases[] = {
        {401, FailureCode::authRequired, QStringLiteral("OCR 接口鉴权未通过（HTTP 401），请检查 API Key"),
         QStringLiteral("语音接口鉴权未通过（HTTP 401），请检查 API Key")},
        {403, FailureCode::authRequired, QStringLiteral("OCR 接口鉴权未通过（HTTP 403），请检查 API Key"),
         QStringLiteral("语音接口鉴权未通过（HTTP 403），请检查 API Key")},
        {500, FailureCode::remoteUnavailable, QStringLiteral("OCR 接口请求失败（HTTP 500）"),
         QStringLiteral("语音接口请求失败（HTTP 500）")},
    };
    // The body holds a readable text field for both services, so the failure can come from the
    // status alone. Each client words the same status for its own service.
    for (const Case& c : cases) {
        server.plan = {c.status, R"({"text":"x"})"};
        expectFailure([&] { await(exchange.sendOcrHttpRequest(ocrConfig(), QByteArray("x"), {}, {})); }, c.code, c.ocr);
        expectFailure([&] { await(transcriber.transcribeWav(QByteArray("RIFF"), speechConfig())); }, c.code, c.speech);
    }

    // The caps: 4 MiB for OCR, 2 MiB for speech, read in chunks.
    const auto padded = [](qsizetype size) {
        QByteArray body = R"({"text":"ok","pad":")";
        body += QByteArray(size - body.size() - 2, 'a');
        body += "\"}";
        return body;
    };
    server.plan = {200, padded(4194304), "application/json", true};
    // A reply of exactly the cap passes and one byte more fails. The text has as many characters
    // as the body has bytes because all of it is ASCII.
    EXPECT_EQ(await(exchange.sendOcrHttpRequest(ocrConfig(), QByteArray("x"), {}, {})).text.size(), 4194304);
    server.plan = {200, padded(4194305), "application/json", true};
    EXPECT_FAILURE(await(exchange.sendOcrHttpRequest(ocrConfig(), QByteArray("x"), {}, {})), validation,
                   "OCR 接口响应体积超出限制");
    server.plan = {200, padded(2097152), "application/json", true};
    // The transcriber returns just the text field, so the padding shows only in whether the call
    // succeeds.
    EXPECT_EQ(await(transcriber.transcribeWav(QByteArray("RIFF"), speechConfig())), QStringLiteral("ok"));
    server.plan = {200, padded(2097153), "application/json", true};
    EXPECT_FAILURE(await(transcriber.transcribeWav(QByteArray("RIFF"), speechConfig())), validation,
                   "语音接口响应体积超出限制");

    // A stalled peer and a closed port.
    server.plan = {200, {}, "application/json", false, true};
    EXPECT_FAILURE(await(exchange.sendOcrHttpRequest(ocrConfig(), QByteArray("x"), {}, {})), remoteUnavailable,
                   "OCR 接口请求超时，请检查网络或服务状态");
    OcrEndpointConfig closed = ocrConfig();
    closed.endpointUrl = QStringLiteral("http://127.0.0.1:1/ocr");
    // The message ends in a reason that varies with the system, so the failure is caught and only
    // its fixed beginning compared.
    const Failure refused = failureOf([&] { await(exchange.sendOcrHttpRequest(closed, QByteArray("x"), {}, {})); });
    EXPECT_EQ(refused.code(), FailureCode::remoteUnavailable);
    EXPECT_TRUE(refused.message().startsWith(QStringLiteral("无法连接 OCR 接口："))) << refused.message().toStdString();
    expectAllClientsGone();
}

TEST_F(RecognitionUploadsTest, SpeechRequestOnTheWire)
{
    server.plan = {200, R"({"text":" 三十五 "})"};
    EXPECT_EQ(await(transcriber.transcribeWav(QByteArray("RIFFwav"), speechConfig())), QStringLiteral("三十五"));
    const RecordedRequest& r = server.requests.last();
    EXPECT_EQ(r.target, "/api/v1/audio/transcriptions");
    EXPECT_EQ(r.headers.value("authorization"), "Bearer speech-secret");
    EXPECT_TRUE(
        r.headers.value("content-type").startsWith("multipart/form-data; boundary=----ZorvelmoorSpeechBoundary"));
    EXPECT_EQ(r.headers.value("content-length").toLongLong(), r.body.size());
    const auto parts = partsOf(r);
    EXPECT_EQ(parts.at("model").body, "m");
    EXPECT_EQ(parts.at("language").body, "zh");
    // An empty prompt sends no part at all, not an empty one.
    EXPECT_EQ(parts.count("prompt"), 0u);
    EXPECT_EQ(parts.at("response_format").body, "json");
    EXPECT_EQ(parts.at("file").contentType, "audio/wav");
    EXPECT_TRUE(parts.at("file").disposition.endsWith("filename=\"speech.wav\""));
    EXPECT_EQ(parts.at("file").body, "RIFFwav");
    // The fields in their order, then the file.
    const qsizetype model = r.body.indexOf("name=\"model\"");
    const qsizetype language = r.body.indexOf("name=\"language\"");
    const qsizetype format = r.body.indexOf("name=\"response_format\"");
    const qsizetype file = r.body.indexOf("name=\"file\"");
    EXPECT_TRUE(model < language && language < format && format < file);

    // A prompt goes when set; a custom authorization replaces the bearer
    // header, a custom content-type has no effect.
    SpeechEngineConfig prompted = speechConfig();
    prompted.prompt = QStringLiteral(" 记账 ");
    prompted.customHeaders = {{QStringLiteral("authorization"), QStringLiteral("Token s")},
                              {QStringLiteral("content-type"), QStringLiteral("text/plain")}};
    await(transcriber.transcribeWav(QByteArray("RIFF"), prompted));
    EXPECT_EQ(partsOf(server.requests.last()).at("prompt").body, "记账");
    EXPECT_EQ(server.requests.last().headers.value("authorization"), "Token s");
    EXPECT_TRUE(server.requests.last().headers.value("content-type").startsWith("multipart/form-data"));
    expectAllClientsGone();
}

TEST_F(RecognitionUploadsTest, SpeechRepliesAndRefusals)
{
    const int before = server.connections;
    // This one keeps its address and model, so the mode alone makes it unusable; the other lacks
    // nothing but the model.
    SpeechEngineConfig native = speechConfig();
    native.mode = SpeechEngineMode::nativeOffline;
    SpeechEngineConfig noModel = speechConfig();
    noModel.model.clear();
    for (const SpeechEngineConfig& unusable : {native, noModel})
        EXPECT_FAILURE(await(transcriber.transcribeWav(QByteArray("RIFF"), unusable)), unsupportedCapability,
                       "自定义语音接口未配置：请先填写接口地址与模型名称");
    // The settings are usable here, so empty audio is reported as validation and not as a missing
    // configuration.
    EXPECT_FAILURE(await(transcriber.transcribeWav({}, speechConfig())), validation, "录音数据为空，请按住说话后重试");
    EXPECT_EQ(server.connections, before);

    const QString missing = QStringLiteral("语音接口响应缺少识别文本字段（text / result），请检查接口地址与鉴权配置");
    struct Case {
        QByteArray body;
        std::optional<QString> text; // none: fails with `message`
        // The default lets the rows that succeed leave the message out.
        QString message = {};
    };
    // A null text is passed over and result is read instead, but a text of blanks counts as found
    // and fails as silence. An array is refused as a format at the top level, while under data it
    // is just a missing field.
    const Case cases[] = {
        {R"({"data":{"transcript":"x"}})", QStringLiteral("x")},
        {R"({"text":null,"result":"r"})", QStringLiteral("r")},
        {R"({"text":"  "})", std::nullopt, QStringLiteral("未识别到有效语音内容，请靠近麦克风重试")},
        {R"({"data":[]})", std::nullopt, missing},
        {R"({})", std::nullopt, missing},
        {R"([])", std::nullopt, QStringLiteral("语音接口响应格式不受支持")},
        {"", std::nullopt, QStringLiteral("语音接口返回了空响应")},
        {"x", std::nullopt, QStringLiteral("语音接口返回的不是有效 JSON")},
    };
    for (const Case& c : cases) {
        server.plan = {200, c.body};
        if (c.text)
            EXPECT_EQ(await(transcriber.transcribeWav(QByteArray("RIFF"), speechConfig())), *c.text) << c.body.data();
        else
            expectFailure([&] { await(transcriber.transcribeWav(QByteArray("RIFF"), speechConfig())); },
                          FailureCode::validation, c.message);
    }

    // The connection test hears the silent probe; an empty transcript
    // counts, a missing field does not.
    server.plan = {200, R"({"text":"  "})"};
    const QString ok = await(transcriber.testConnection(speechConfig()));
    EXPECT_TRUE(ok.startsWith(QStringLiteral("语音接口连通正常（m · "))) << ok.toStdString();
    const auto parts = partsOf(server.requests.last());
    EXPECT_EQ(parts.at("file").body, buildSilentMono16kWavBytes());
    EXPECT_TRUE(parts.at("file").disposition.endsWith("filename=\"probe.wav\""));
    server.plan = {200, "{}"};
    // A reply without any text field still fails, because it does not show that the address
    // belongs to a speech service.
    expectFailure([&] { await(transcriber.testConnection(speechConfig())); }, FailureCode::validation, missing);
    SpeechEngineConfig noAddress = speechConfig();
    noAddress.endpointUrl.clear();
    // The connection test names the missing address under validation, unlike the
    // unsupportedCapability that transcribeWav gives for unusable settings.
    EXPECT_FAILURE(await(transcriber.testConnection(noAddress)), validation, "请填写自定义语音接口地址");
    expectAllClientsGone();
}

} // namespace zm::test
