/*
 * Exercises the OCR and speech engine configurations from JSON text through parsing, normalising,
 * validating and storing. Parsing is lenient: malformed text or out-of-range values end in
 * defaults or clamped values. validated() is strict and throws a Failure with a user-facing
 * message. encode() writes a normalised form that parse() reads back, which is why round trips are
 * compared with validated() and not with the raw object. Stored documents are a separate format
 * that holds references in place of the API key and the custom headers.
 */
#include "domain/recognition/engine_settings.h"
#include "support/failure_expect.h"

#include <gtest/gtest.h>

using namespace zm;
using namespace zm::recognition;

namespace {

OcrEndpointConfig ocr(const char* json) { return OcrEndpointConfig::parse(QString::fromUtf8(json)); }
SpeechEngineConfig speech(const char* json) { return SpeechEngineConfig::parse(QString::fromUtf8(json)); }

} // namespace

TEST(EngineSettingsTest, ReadsModesTimeoutsAndTexts)
{
    struct Case {
        const char* json;
        OcrModePreference mode;
        int timeout;
    };
    // Timeouts are clamped to 5 to 120 seconds, so 3 becomes 5 and 500 becomes 120. A fraction or
    // a quoted number is not converted but replaced by the default of 30. Text that is no JSON
    // object reads like an empty one.
    const Case cases[] = {
        {R"({"endpointUrl":"https://ocr.example.com/v1"})", OcrModePreference::customHttp, 30},
        {R"({"endpointUrl":"ftp://h"})", OcrModePreference::nativeOffline, 30},
        {R"({})", OcrModePreference::nativeOffline, 30},
        {R"({"mode":" CUSTOM_HTTP "})", OcrModePreference::customHttp, 30},
        {R"({"mode":"AI_VISION","endpointUrl":"http://h"})", OcrModePreference::aiVision, 30},
        {R"({"mode":"what","endpointUrl":"http://h"})", OcrModePreference::customHttp, 30},
        {R"({"timeoutSeconds":3})", OcrModePreference::nativeOffline, 5},
        {R"({"timeoutSeconds":500})", OcrModePreference::nativeOffline, 120},
        {R"({"timeoutSeconds":30.5})", OcrModePreference::nativeOffline, 30},
        {R"({"timeoutSeconds":"45"})", OcrModePreference::nativeOffline, 30},
        {R"(not json)", OcrModePreference::nativeOffline, 30},
        {R"([1])", OcrModePreference::nativeOffline, 30},
    };
    for (const Case& c : cases) {
        const OcrEndpointConfig config = ocr(c.json);
        EXPECT_EQ(config.mode, c.mode) << c.json;
        EXPECT_EQ(config.timeoutSeconds, c.timeout) << c.json;
    }

    EXPECT_EQ(speech(R"({"mode":"loud"})").mode, SpeechEngineMode::nativeOffline);
    EXPECT_EQ(speech(R"({"mode":"Custom_Http"})").mode, SpeechEngineMode::customHttp);
    EXPECT_EQ(speech(R"({"timeoutSeconds":3})").timeoutSeconds, 5);
    EXPECT_EQ(speech(R"({"timeoutSeconds":"45"})").timeoutSeconds, 30);
    EXPECT_EQ(speech(R"({"language":"  "})").language, QStringLiteral("zh"));
    // Twenty letters go in and the first sixteen, a to p, remain.
    EXPECT_EQ(speech(R"({"language":"abcdefghijklmnopqrst"})").language, QStringLiteral("abcdefghijklmnop"));
    // Text fields accept a JSON number by turning it into its digits; the reverse, a quoted
    // timeout, is refused two checks above.
    EXPECT_EQ(speech(R"({"model":42})").model, QStringLiteral("42"));
    // Lengths count UTF-16 units, and this character takes one, so size() goes from 300 to 200.
    // The prompt is set on the field directly and passed through encode() and parse(), so the
    // check holds whichever of the two does the cutting.
    const QString longPrompt(300, QChar(0x6587));
    SpeechEngineConfig withPrompt;
    withPrompt.prompt = longPrompt;
    EXPECT_EQ(SpeechEngineConfig::parse(withPrompt.encode()).prompt.size(), 200);
    OcrEndpointConfig withPath;
    withPath.responseTextPath = QString(130, QLatin1Char('a'));
    EXPECT_EQ(OcrEndpointConfig::parse(withPath.encode()).responseTextPath.size(), 120);
}

// Comparing whole strings pins the key order and the set of keys as well as the values, so a
// reordered or newly added key fails here.
TEST(EngineSettingsTest, EncodesDefaultsExactly)
{
    // The payload format, file field name, custom headers and response path are left out while
    // they hold their defaults; the fully set object below shows them appearing after the timeout.
    EXPECT_EQ(OcrEndpointConfig().encode(),
              QStringLiteral(R"({"mode":"native_offline","endpointUrl":"","apiKey":"","timeoutSeconds":30})"));
    EXPECT_EQ(SpeechEngineConfig().encode(),
              QStringLiteral(R"({"v":1,"mode":"native_offline","endpointUrl":"","apiKey":"","model":"",)"
                             R"("language":"zh","timeoutSeconds":30})"));
    // A blank language counts as the default when judging isDefault() and when encoding, where it
    // becomes "zh". Equality compares the raw field, so the two objects still differ.
    SpeechEngineConfig blank;
    blank.language = QStringLiteral(" ");
    EXPECT_TRUE(blank.isDefault());
    EXPECT_EQ(blank.encode(), SpeechEngineConfig().encode());
    EXPECT_FALSE(blank == SpeechEngineConfig());

    OcrEndpointConfig full;
    full.mode = OcrModePreference::customHttp;
    // The padding shows that encode() trims the address; the expected text has none.
    full.endpointUrl = QStringLiteral(" http://h/ocr ");
    full.payloadFormat = OcrHttpPayloadFormat::multipartForm;
    full.fileFieldName = QStringLiteral("files[]");
    full.customHeaders = {{QStringLiteral("X-A"), QStringLiteral("1")}};
    full.responseTextPath = QStringLiteral("data.text");
    EXPECT_EQ(full.encode(),
              QStringLiteral(R"({"mode":"custom_http","endpointUrl":"http://h/ocr","apiKey":"",)"
                             R"("timeoutSeconds":30,"payloadFormat":"multipart_form",)"
                             R"("fileFieldName":"files[]","customHeaders":{"X-A":"1"},)"
                             R"("responseTextPath":"data.text"})"));
    // The object itself still holds the padded address, so the comparison is made with its
    // validated form.
    EXPECT_EQ(OcrEndpointConfig::parse(full.encode()), full.validated());
    // Equal values must hash alike, or lookups in a QHash or QSet would miss them.
    EXPECT_EQ(qHash(OcrEndpointConfig::parse(full.encode())), qHash(full.validated()));
}

TEST(EngineSettingsTest, DerivedGetters)
{
    // The stored mode says native, but a usable endpoint lifts the effective mode to customHttp.
    // The explicit modes below are kept as they are, customHttp even without any endpoint.
    const OcrEndpointConfig native = ocr(R"({"mode":"native_offline","endpointUrl":"http://10.0.0.1:8080"})");
    EXPECT_EQ(native.effectiveMode(), OcrModePreference::customHttp);
    EXPECT_EQ(native.statusLabel(), QStringLiteral("已配置"));
    EXPECT_EQ(ocr(R"({"mode":"ai_vision","endpointUrl":"http://h"})").effectiveMode(), OcrModePreference::aiVision);
    EXPECT_EQ(ocr(R"({"mode":"custom_http"})").effectiveMode(), OcrModePreference::customHttp);
    EXPECT_EQ(ocr(R"({})").statusLabel(), QStringLiteral("未配置"));
    // With no name given, the field name follows the payload format: "image" by default and "file"
    // for a multipart form.
    EXPECT_EQ(ocr(R"({})").effectiveFileFieldName(), QStringLiteral("image"));
    EXPECT_EQ(ocr(R"({"payloadFormat":"multipart_form"})").effectiveFileFieldName(), QStringLiteral("file"));
    EXPECT_TRUE(ocr(R"({"endpointUrl":"HTTPS://h"})").isConfigured());
    EXPECT_FALSE(ocr(R"({"endpointUrl":"http://"})").isConfigured());

    // A valid address is not enough for speech: a model name is needed too. copyWith() supplies
    // only the model, so the mode and the address must carry over from noModel for the last check
    // to hold.
    const SpeechEngineConfig noModel = speech(R"({"mode":"custom_http","endpointUrl":"http://h"})");
    EXPECT_TRUE(noModel.hasValidEndpointUrl());
    EXPECT_FALSE(noModel.isCustomHttpConfigured());
    EXPECT_TRUE(noModel.copyWith({.model = QStringLiteral("whisper-1")}).isCustomHttpConfigured());
}

TEST(EngineSettingsTest, ValidationRefusals)
{
    // Sets the fields directly instead of parsing, so that bad values reach validated() untouched
    // by the lenient reader.
    const auto ocrWith = [](OcrModePreference mode, const char* url, const char* field = "") {
        OcrEndpointConfig c;
        c.mode = mode;
        c.endpointUrl = QString::fromUtf8(url);
        c.fileFieldName = QString::fromUtf8(field);
        return c;
    };
    const QString badUrl = QStringLiteral("OCR 接口地址须以 http:// 或 https:// 开头且包含有效域名或 IP");
    const QString badField = QStringLiteral("图片字段名仅支持字母、数字、下划线或短横线");
    test::expectFailure([&] { (void)(ocrWith(OcrModePreference::customHttp, "http://").validated()); },
                        FailureCode::validation, badUrl);
    // The address is also checked for aiVision, not just for customHttp.
    test::expectFailure([&] { (void)(ocrWith(OcrModePreference::aiVision, "ftp://h").validated()); },
                        FailureCode::validation, badUrl);
    // A blank address counts as missing and gets its own message, distinct from the one for a
    // malformed address.
    test::expectFailure([&] { (void)(ocrWith(OcrModePreference::customHttp, " ").validated()); },
                        FailureCode::validation, QStringLiteral("请填写自定义 OCR 接口地址"));
    // Brackets, dots, hyphens and underscores are accepted. The mode is nativeOffline, where an
    // empty address passes, so only the field name is under test.
    for (const char* ok : {"files[]", "image.data", "a-b_c"})
        EXPECT_EQ(ocrWith(OcrModePreference::nativeOffline, "", ok).validated().fileFieldName, QString::fromUtf8(ok));
    test::expectFailure([&] { (void)(ocrWith(OcrModePreference::nativeOffline, "", "图片").validated()); },
                        FailureCode::validation, badField);
    // Each of the 65 letters is allowed, so the refusal comes from the length, with the same
    // message as for bad characters. The temporary QByteArray lives until the end of the full
    // expression, so its pointer is valid while ocrWith copies the text.
    test::expectFailure(
        [&] { (void)(ocrWith(OcrModePreference::nativeOffline, "", QByteArray(65, 'a').constData()).validated()); },
        FailureCode::validation, badField);

    // One object is repaired step by step, so each refusal has a single new cause. The model is
    // still empty in the first two steps, yet the address is what gets reported: it is checked
    // before the model.
    SpeechEngineConfig s;
    s.mode = SpeechEngineMode::customHttp;
    s.endpointUrl = QStringLiteral("http://");
    test::expectFailure([&] { (void)(s.validated()); }, FailureCode::validation,
                        QStringLiteral("语音接口地址须以 http:// 或 https:// 开头且包含有效域名或 IP"));
    s.endpointUrl.clear();
    test::expectFailure([&] { (void)(s.validated()); }, FailureCode::validation,
                        QStringLiteral("请填写自定义语音接口地址"));
    s.endpointUrl = QStringLiteral("http://h");
    s.model = QStringLiteral("  ");
    test::expectFailure([&] { (void)(s.validated()); }, FailureCode::validation,
                        QStringLiteral("请填写语音识别模型名称"));
}

// Trailing slashes are dropped first. An empty path then gets /v1/audio/transcriptions, while any
// other path gets only /audio/transcriptions, so "/api/v1//" becomes
// "/api/v1/audio/transcriptions". A path that already ends in the suffix, in whatever case, is
// kept with its spelling. A query stays behind the extended path.
TEST(EngineSettingsTest, TranscriptionsUri)
{
    struct Case {
        const char* endpoint;
        const char* expected;
    };
    const Case cases[] = {
        {"http://h", "http://h/v1/audio/transcriptions"},
        {"http://h/", "http://h/v1/audio/transcriptions"},
        {"http://h/api/v1//", "http://h/api/v1/audio/transcriptions"},
        {"http://h/v1/Audio/Transcriptions/", "http://h/v1/Audio/Transcriptions"},
        {"http://h?x=1", "http://h/v1/audio/transcriptions?x=1"},
        {" https://h:8443/openai ", "https://h:8443/openai/audio/transcriptions"},
    };
    for (const Case& c : cases) {
        SpeechEngineConfig config;
        // The raw field is used without validated(), so the padded last row shows that
        // transcriptionsUri() trims by itself.
        config.endpointUrl = QString::fromUtf8(c.endpoint);
        EXPECT_EQ(config.transcriptionsUri().toString(), QString::fromUtf8(c.expected)) << c.endpoint;
    }
}

TEST(EngineSettingsTest, StoredDocumentsKeepSecretsOut)
{
    OcrEndpointConfig c;
    c.endpointUrl = QStringLiteral("http://h");
    c.apiKey = QStringLiteral("sk-1");
    c.customHeaders = {{QStringLiteral("X-Token"), QStringLiteral("t1")}};
    // The two references take the place of the key and the headers; neither secret value may
    // appear anywhere in the text.
    const QString stored = encodeStoredOcrDocument(c, QStringLiteral("ref-k"), QStringLiteral("ref-h"));
    EXPECT_FALSE(stored.contains(QStringLiteral("sk-1")));
    EXPECT_FALSE(stored.contains(QStringLiteral("t1")));
    const StoredOcrDocument doc = decodeStoredOcrDocument(stored);
    EXPECT_EQ(doc.apiKeyRef, QStringLiteral("ref-k"));
    EXPECT_EQ(doc.customHeadersRef, QStringLiteral("ref-h"));
    EXPECT_FALSE(doc.hasLegacySecrets());
    EXPECT_EQ(doc.config.endpointUrl, QStringLiteral("http://h"));

    // An older document with its secrets inline is still readable: the flags report them, and the
    // key stays in the config so that a caller can move it elsewhere.
    const StoredSpeechDocument legacy = decodeStoredSpeechDocument(
        QStringLiteral(R"({"v":1,"mode":"custom_http","apiKey":"sk-old","customHeaders":{"X-T":"v"}})"));
    EXPECT_TRUE(legacy.hasLegacyApiKey);
    EXPECT_TRUE(legacy.hasLegacyHeaders);
    EXPECT_EQ(legacy.config.apiKey, QStringLiteral("sk-old"));
}
