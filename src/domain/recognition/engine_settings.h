#pragma once

// The recognition engines' settings documents: `OcrEndpointConfig`
// ("ocr_provider_config", which engine reads images and how the user's HTTP
// OCR endpoint is called) and `SpeechEngineConfig` ("speech_engine_config",
// the speech engine and the user's transcription endpoint). Both are values
// with a lenient reader (`parse`, never fails), a writer (`encode`, fixed key
// order; it carries the key and the header values and serves only as a
// hashed command payload), a normaliser that refuses what a save must not
// store (`validated`), equality and a hash.
//
// The stored form (`encodeStored…`, `decodeStored…`) keeps the API key and
// the custom header values out of the document: "apiKey_ref" and
// "customHeaders_ref" name their credential-store entries, as the AI
// reader's document does. A document written before the move still holds
// them in clear and is flagged so that the reader moves them.

#include "core/json_text.h"
#include "domain/auto_bill/ai_bill_parser.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

namespace zm::recognition {

using auto_bill::HttpHeaderList;

// `recognitioncodes` only gives the enumerations a meta-object for QML.
namespace recognitioncodes {
Q_NAMESPACE
// Which engine reads an image.
enum class OcrModePreference : int { nativeOffline = 0, customHttp, aiVision };
Q_ENUM_NS(OcrModePreference)
// How the image travels to the HTTP OCR endpoint.
enum class OcrHttpPayloadFormat : int { base64Json = 0, multipartForm };
Q_ENUM_NS(OcrHttpPayloadFormat)
// Which engine turns speech into text.
enum class SpeechEngineMode : int { nativeOffline = 0, customHttp };
Q_ENUM_NS(SpeechEngineMode)
} // namespace recognitioncodes
using recognitioncodes::OcrHttpPayloadFormat;
using recognitioncodes::OcrModePreference;
using recognitioncodes::SpeechEngineMode;

// "native_offline", "custom_http", "ai_vision".
QString wireKey(OcrModePreference mode);
// "base64_json", "multipart_form".
QString wireKey(OcrHttpPayloadFormat format);
// "native_offline", "custom_http".
QString wireKey(SpeechEngineMode mode);
// The member whose wire key equals the value's text form, trimmed and
// lower-cased. None or null matches nothing: the OCR mode then gives none,
// the payload format base64Json and the speech mode nativeOffline (as they
// do for a value that matches no key).
std::optional<OcrModePreference> ocrModeFromWireKey(const Json* value);
OcrHttpPayloadFormat ocrPayloadFormatFromWireKey(const Json* value);
SpeechEngineMode speechEngineModeFromWireKey(const Json* value);

inline constexpr int kDefaultRecognitionTimeoutSeconds = 30;
inline constexpr int kMaxResponseTextPathRunes = 120;
inline constexpr int kMaxSpeechLanguageRunes = 16;
inline constexpr int kMaxSpeechPromptRunes = 200;

// The time-out clamped to 5..120 seconds.
int clampRecognitionTimeout(qint64 seconds);

struct OcrEndpointConfigChange;

// The image-recognition settings.
struct OcrEndpointConfig {
    QString endpointUrl;
    QString apiKey; // in memory; the stored document keeps a reference
    int timeoutSeconds = kDefaultRecognitionTimeoutSeconds;
    OcrModePreference mode = OcrModePreference::nativeOffline;
    OcrHttpPayloadFormat payloadFormat = OcrHttpPayloadFormat::base64Json;
    QString fileFieldName;
    HttpHeaderList customHeaders; // normalised
    QString responseTextPath; // at most 120 code points

    // The settings of a stored text; nothing, blank, bad JSON or no object
    // gives the defaults. A missing or unknown mode reads as customHttp when
    // the endpoint is valid, else nativeOffline.
    static OcrEndpointConfig parse(const std::optional<QString>& text);
    static OcrEndpointConfig fromJson(const Json& object);
    // "mode", "endpointUrl", "apiKey", "timeoutSeconds", then
    // "payloadFormat", "fileFieldName", "customHeaders" and
    // "responseTextPath" only when not at their defaults.
    QString encode() const;
    Json toJson() const;
    // The normalised copy; throws Failure(validation)
    // "OCR 接口地址须以 http:// 或 https:// 开头且包含有效域名或 IP",
    // "请填写自定义 OCR 接口地址" or "图片字段名仅支持字母、数字、下划线或短横线".
    OcrEndpointConfig validated() const;
    OcrEndpointConfig copyWith(const OcrEndpointConfigChange& change) const;

    bool isDefault() const;
    // The endpoint is a valid http or https address.
    bool isConfigured() const;
    // nativeOffline with a valid endpoint is customHttp; else the mode.
    OcrModePreference effectiveMode() const;
    // The trimmed field name, or "file" (multipart) / "image" (Base64 JSON).
    QString effectiveFileFieldName() const;
    // "已配置" or "未配置".
    QString statusLabel() const;

    bool operator==(const OcrEndpointConfig& other) const;
    // Over the same components as ==.
    size_t hash(size_t seed) const noexcept;
    friend size_t qHash(const OcrEndpointConfig& config, size_t seed = 0) noexcept { return config.hash(seed); }
};

// The fields a copy replaces.
struct OcrEndpointConfigChange {
    std::optional<QString> endpointUrl;
    std::optional<QString> apiKey;
    std::optional<int> timeoutSeconds;
    std::optional<OcrModePreference> mode;
    std::optional<OcrHttpPayloadFormat> payloadFormat;
    std::optional<QString> fileFieldName;
    std::optional<HttpHeaderList> customHeaders;
    std::optional<QString> responseTextPath;
};

struct SpeechEngineConfigChange;

// The speech-recognition settings.
struct SpeechEngineConfig {
    SpeechEngineMode mode = SpeechEngineMode::nativeOffline;
    QString endpointUrl;
    QString apiKey; // in memory; the stored document keeps a reference
    QString model;
    QString language = QStringLiteral("zh"); // at most 16 code points
    QString prompt; // at most 200 code points
    HttpHeaderList customHeaders; // normalised
    int timeoutSeconds = kDefaultRecognitionTimeoutSeconds;

    // The settings of a stored text (any JSON value of a text field is read
    // as its text form); nothing usable gives the defaults.
    static SpeechEngineConfig parse(const std::optional<QString>& text);
    static SpeechEngineConfig fromJson(const Json& object);
    // "v": 1, "mode", "endpointUrl", "apiKey", "model", "language", then
    // "prompt" and "customHeaders" only when not empty, "timeoutSeconds".
    QString encode() const;
    Json toJson() const;
    // The normalised copy; throws Failure(validation)
    // "语音接口地址须以 http:// 或 https:// 开头且包含有效域名或 IP",
    // "请填写自定义语音接口地址" or "请填写语音识别模型名称".
    SpeechEngineConfig validated() const;
    SpeechEngineConfig copyWith(const SpeechEngineConfigChange& change) const;

    bool isDefault() const;
    bool hasValidEndpointUrl() const;
    // customHttp with a valid endpoint and a model.
    bool isCustomHttpConfigured() const;
    // The endpoint with its path completed to ".../audio/transcriptions"
    // (query and fragment kept).
    QUrl transcriptionsUri() const;

    bool operator==(const SpeechEngineConfig& other) const;
    // Over the same components as ==.
    size_t hash(size_t seed) const noexcept;
    friend size_t qHash(const SpeechEngineConfig& config, size_t seed = 0) noexcept { return config.hash(seed); }
};

struct SpeechEngineConfigChange {
    std::optional<SpeechEngineMode> mode;
    std::optional<QString> endpointUrl;
    std::optional<QString> apiKey;
    std::optional<QString> model;
    std::optional<QString> language;
    std::optional<QString> prompt;
    std::optional<HttpHeaderList> customHeaders;
    std::optional<int> timeoutSeconds;
};

// A stored document with its secrets taken out: the references, and flags
// for key or header values an older document still holds in clear (they are
// in `config` then).
template <typename Config>
struct StoredEngineDocument {
    Config config;
    QString apiKeyRef;
    QString customHeadersRef;
    bool hasLegacyApiKey = false;
    bool hasLegacyHeaders = false;

    bool hasLegacySecrets() const { return hasLegacyApiKey || hasLegacyHeaders; }
};
using StoredOcrDocument = StoredEngineDocument<OcrEndpointConfig>;
using StoredSpeechDocument = StoredEngineDocument<SpeechEngineConfig>;

// Never fail: an unreadable document gives the defaults without references.
StoredOcrDocument decodeStoredOcrDocument(const std::optional<QString>& text);
StoredSpeechDocument decodeStoredSpeechDocument(const std::optional<QString>& text);
// The document text without the key and the header values; a reference is
// written only when not empty.
QString encodeStoredOcrDocument(const OcrEndpointConfig& config, const QString& apiKeyRef,
                                const QString& customHeadersRef);
QString encodeStoredSpeechDocument(const SpeechEngineConfig& config, const QString& apiKeyRef,
                                   const QString& customHeadersRef);

} // namespace zm::recognition
