#include "domain/recognition/engine_settings.h"

#include "core/failure.h"

#include <QHashFunctions>
#include <QRegularExpression>

#include <algorithm>

namespace zm::recognition {
namespace {

using auto_bill::httpHeadersEqual;
using auto_bill::httpHeadersHash;
using auto_bill::normalizeHttpCustomHeaders;
using auto_bill::truncateRunes;

// The value's text form, trimmed and lower-cased; none for absent or null.
std::optional<QString> wireTextOf(const Json* value)
{
    if (!value || value->is_null())
        return std::nullopt;
    return jsontext::textForm(*value).trimmed().toLower();
}

// A string member trimmed; any other type, absent or null gives "".
QString trimmedStringOf(const Json& object, const char* key)
{
    const Json* value = jsontext::presentMember(object, key);
    return value && value->is_string() ? jsontext::stringOf(*value).trimmed() : QString();
}

// Any member's text form trimmed; absent or null gives "".
QString trimmedTextFormOf(const Json& object, const char* key)
{
    const Json* value = jsontext::presentMember(object, key);
    return value ? jsontext::textForm(*value).trimmed() : QString();
}

// An integer member clamped to 5..120; anything else 30.
int timeoutOf(const Json& object)
{
    const Json* value = jsontext::presentMember(object, "timeoutSeconds");
    if (value && value->is_number_unsigned())
        return clampRecognitionTimeout(qint64(std::min<quint64>(value->get<quint64>(), 1000)));
    if (value && value->is_number_integer())
        return clampRecognitionTimeout(value->get<qint64>());
    return kDefaultRecognitionTimeoutSeconds;
}

HttpHeaderList headersOf(const Json& object)
{
    const Json* value = jsontext::presentMember(object, "customHeaders");
    return value && value->is_object() ? normalizeHttpCustomHeaders(*value) : HttpHeaderList();
}

Json headersJson(const HttpHeaderList& headers)
{
    Json out = Json::object();
    for (const auto& [name, value] : headers)
        out[jsontext::toStd(name)] = jsontext::toStd(value);
    return out;
}

// The trimmed text parses leniently with an authority, a non-blank host and
// the scheme http or https (any case).
bool isValidEndpointUrl(const QString& text) { return auto_bill::isValidHttpEndpointUrl(text, QUrl::TolerantMode); }

QString reducedPath(const QString& path) { return truncateRunes(path.trimmed(), kMaxResponseTextPathRunes); }
QString reducedPrompt(const QString& prompt) { return truncateRunes(prompt.trimmed(), kMaxSpeechPromptRunes); }
QString reducedLanguage(const QString& language)
{
    const QString trimmed = language.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("zh") : truncateRunes(trimmed, kMaxSpeechLanguageRunes);
}

template <typename Document>
void readReferences(Document& doc, const Json& json)
{
    doc.apiKeyRef = trimmedStringOf(json, "apiKey_ref");
    doc.customHeadersRef = trimmedStringOf(json, "customHeaders_ref");
    doc.hasLegacyApiKey = !doc.config.apiKey.isEmpty();
    doc.hasLegacyHeaders = !doc.config.customHeaders.isEmpty();
}

QString storedText(Json out, const QString& apiKeyRef, const QString& customHeadersRef)
{
    out.erase("apiKey");
    out.erase("customHeaders");
    if (!apiKeyRef.isEmpty())
        out["apiKey_ref"] = jsontext::toStd(apiKeyRef);
    if (!customHeadersRef.isEmpty())
        out["customHeaders_ref"] = jsontext::toStd(customHeadersRef);
    return jsontext::dump(out);
}

} // namespace

int clampRecognitionTimeout(qint64 seconds) { return int(std::clamp<qint64>(seconds, 5, 120)); }

QString wireKey(OcrModePreference mode)
{
    switch (mode) {
    case OcrModePreference::nativeOffline: return QStringLiteral("native_offline");
    case OcrModePreference::customHttp: return QStringLiteral("custom_http");
    case OcrModePreference::aiVision: return QStringLiteral("ai_vision");
    }
    return QStringLiteral("native_offline");
}

QString wireKey(OcrHttpPayloadFormat format)
{
    return format == OcrHttpPayloadFormat::multipartForm ? QStringLiteral("multipart_form")
                                                         : QStringLiteral("base64_json");
}

QString wireKey(SpeechEngineMode mode)
{
    return mode == SpeechEngineMode::customHttp ? QStringLiteral("custom_http") : QStringLiteral("native_offline");
}

std::optional<OcrModePreference> ocrModeFromWireKey(const Json* value)
{
    const std::optional<QString> key = wireTextOf(value);
    if (!key)
        return std::nullopt;
    for (OcrModePreference mode :
         {OcrModePreference::nativeOffline, OcrModePreference::customHttp, OcrModePreference::aiVision})
        if (*key == wireKey(mode))
            return mode;
    return std::nullopt;
}

OcrHttpPayloadFormat ocrPayloadFormatFromWireKey(const Json* value)
{
    return wireTextOf(value) == wireKey(OcrHttpPayloadFormat::multipartForm) ? OcrHttpPayloadFormat::multipartForm
                                                                             : OcrHttpPayloadFormat::base64Json;
}

SpeechEngineMode speechEngineModeFromWireKey(const Json* value)
{
    return wireTextOf(value) == wireKey(SpeechEngineMode::customHttp) ? SpeechEngineMode::customHttp
                                                                      : SpeechEngineMode::nativeOffline;
}

// ---- OcrEndpointConfig ----

OcrEndpointConfig OcrEndpointConfig::parse(const std::optional<QString>& text)
{
    if (jsontext::isBlank(text))
        return {};
    const std::optional<Json> json = jsontext::tryParse(*text);
    return json && json->is_object() ? fromJson(*json) : OcrEndpointConfig();
}

OcrEndpointConfig OcrEndpointConfig::fromJson(const Json& object)
{
    OcrEndpointConfig c;
    if (!object.is_object())
        return c;
    c.endpointUrl = trimmedStringOf(object, "endpointUrl");
    c.apiKey = trimmedStringOf(object, "apiKey");
    c.timeoutSeconds = timeoutOf(object);
    const std::optional<OcrModePreference> mode = ocrModeFromWireKey(jsontext::presentMember(object, "mode"));
    c.mode = mode
        ? *mode
        : (isValidEndpointUrl(c.endpointUrl) ? OcrModePreference::customHttp : OcrModePreference::nativeOffline);
    c.payloadFormat = ocrPayloadFormatFromWireKey(jsontext::presentMember(object, "payloadFormat"));
    c.fileFieldName = trimmedStringOf(object, "fileFieldName");
    c.customHeaders = headersOf(object);
    c.responseTextPath = reducedPath(trimmedStringOf(object, "responseTextPath"));
    return c;
}

Json OcrEndpointConfig::toJson() const
{
    Json out = Json::object();
    out["mode"] = jsontext::toStd(wireKey(mode));
    out["endpointUrl"] = jsontext::toStd(endpointUrl.trimmed());
    out["apiKey"] = jsontext::toStd(apiKey.trimmed());
    out["timeoutSeconds"] = clampRecognitionTimeout(timeoutSeconds);
    if (payloadFormat != OcrHttpPayloadFormat::base64Json)
        out["payloadFormat"] = jsontext::toStd(wireKey(payloadFormat));
    if (const QString field = fileFieldName.trimmed(); !field.isEmpty())
        out["fileFieldName"] = jsontext::toStd(field);
    if (const HttpHeaderList headers = normalizeHttpCustomHeaders(customHeaders); !headers.isEmpty())
        out["customHeaders"] = headersJson(headers);
    if (const QString path = reducedPath(responseTextPath); !path.isEmpty())
        out["responseTextPath"] = jsontext::toStd(path);
    return out;
}

QString OcrEndpointConfig::encode() const { return jsontext::dump(toJson()); }

OcrEndpointConfig OcrEndpointConfig::validated() const
{
    static const QRegularExpression fieldPattern(QStringLiteral(R"(^[A-Za-z0-9_.\-\[\]]{1,64}\z)"));
    const QString url = endpointUrl.trimmed();
    if (!url.isEmpty() && !isValidEndpointUrl(url))
        throwValidation(QStringLiteral("OCR 接口地址须以 http:// 或 https:// 开头且包含有效域名或 IP"));
    if (mode == OcrModePreference::customHttp && url.isEmpty())
        throwValidation(QStringLiteral("请填写自定义 OCR 接口地址"));
    const QString field = fileFieldName.trimmed();
    if (!field.isEmpty() && !fieldPattern.match(field).hasMatch())
        throwValidation(QStringLiteral("图片字段名仅支持字母、数字、下划线或短横线"));
    OcrEndpointConfig c = *this;
    c.endpointUrl = url;
    c.apiKey = apiKey.trimmed();
    c.fileFieldName = field;
    c.timeoutSeconds = clampRecognitionTimeout(timeoutSeconds);
    c.customHeaders = normalizeHttpCustomHeaders(customHeaders);
    c.responseTextPath = reducedPath(responseTextPath);
    return c;
}

OcrEndpointConfig OcrEndpointConfig::copyWith(const OcrEndpointConfigChange& change) const
{
    OcrEndpointConfig c = *this;
    c.endpointUrl = change.endpointUrl.value_or(c.endpointUrl);
    c.apiKey = change.apiKey.value_or(c.apiKey);
    c.timeoutSeconds = change.timeoutSeconds.value_or(c.timeoutSeconds);
    c.mode = change.mode.value_or(c.mode);
    c.payloadFormat = change.payloadFormat.value_or(c.payloadFormat);
    c.fileFieldName = change.fileFieldName.value_or(c.fileFieldName);
    if (change.customHeaders)
        c.customHeaders = normalizeHttpCustomHeaders(*change.customHeaders);
    c.responseTextPath = change.responseTextPath.value_or(c.responseTextPath);
    return c;
}

bool OcrEndpointConfig::isDefault() const
{
    return mode == OcrModePreference::nativeOffline && endpointUrl.trimmed().isEmpty() && apiKey.trimmed().isEmpty()
        && fileFieldName.trimmed().isEmpty() && responseTextPath.trimmed().isEmpty()
        && payloadFormat == OcrHttpPayloadFormat::base64Json && normalizeHttpCustomHeaders(customHeaders).isEmpty()
        && timeoutSeconds == kDefaultRecognitionTimeoutSeconds;
}

bool OcrEndpointConfig::isConfigured() const { return isValidEndpointUrl(endpointUrl); }

OcrModePreference OcrEndpointConfig::effectiveMode() const
{
    return mode == OcrModePreference::nativeOffline && isConfigured() ? OcrModePreference::customHttp : mode;
}

QString OcrEndpointConfig::effectiveFileFieldName() const
{
    const QString field = fileFieldName.trimmed();
    if (!field.isEmpty())
        return field;
    return payloadFormat == OcrHttpPayloadFormat::multipartForm ? QStringLiteral("file") : QStringLiteral("image");
}

QString OcrEndpointConfig::statusLabel() const
{
    return isConfigured() ? QStringLiteral("已配置") : QStringLiteral("未配置");
}

bool OcrEndpointConfig::operator==(const OcrEndpointConfig& other) const
{
    return endpointUrl.trimmed() == other.endpointUrl.trimmed() && apiKey.trimmed() == other.apiKey.trimmed()
        && timeoutSeconds == other.timeoutSeconds && mode == other.mode && payloadFormat == other.payloadFormat
        && fileFieldName.trimmed() == other.fileFieldName.trimmed()
        && responseTextPath.trimmed() == other.responseTextPath.trimmed()
        && httpHeadersEqual(customHeaders, other.customHeaders);
}

size_t OcrEndpointConfig::hash(size_t seed) const noexcept
{
    const OcrEndpointConfig& c = *this;
    return qHashMulti(seed, c.endpointUrl.trimmed(), c.apiKey.trimmed(), c.timeoutSeconds, int(c.mode),
                      int(c.payloadFormat), c.fileFieldName.trimmed(), c.responseTextPath.trimmed(),
                      httpHeadersHash(c.customHeaders));
}

// ---- SpeechEngineConfig ----

SpeechEngineConfig SpeechEngineConfig::parse(const std::optional<QString>& text)
{
    if (jsontext::isBlank(text))
        return {};
    const std::optional<Json> json = jsontext::tryParse(*text);
    return json && json->is_object() ? fromJson(*json) : SpeechEngineConfig();
}

SpeechEngineConfig SpeechEngineConfig::fromJson(const Json& object)
{
    SpeechEngineConfig c;
    if (!object.is_object())
        return c;
    c.endpointUrl = trimmedTextFormOf(object, "endpointUrl");
    c.apiKey = trimmedTextFormOf(object, "apiKey");
    c.model = trimmedTextFormOf(object, "model");
    c.language = reducedLanguage(trimmedTextFormOf(object, "language"));
    c.prompt = reducedPrompt(trimmedTextFormOf(object, "prompt"));
    c.mode = speechEngineModeFromWireKey(jsontext::presentMember(object, "mode"));
    c.customHeaders = headersOf(object);
    c.timeoutSeconds = timeoutOf(object);
    return c;
}

Json SpeechEngineConfig::toJson() const
{
    Json out = Json::object();
    out["v"] = 1;
    out["mode"] = jsontext::toStd(wireKey(mode));
    out["endpointUrl"] = jsontext::toStd(endpointUrl.trimmed());
    out["apiKey"] = jsontext::toStd(apiKey.trimmed());
    out["model"] = jsontext::toStd(model.trimmed());
    out["language"] = jsontext::toStd(reducedLanguage(language));
    if (const QString p = reducedPrompt(prompt); !p.isEmpty())
        out["prompt"] = jsontext::toStd(p);
    if (const HttpHeaderList headers = normalizeHttpCustomHeaders(customHeaders); !headers.isEmpty())
        out["customHeaders"] = headersJson(headers);
    out["timeoutSeconds"] = clampRecognitionTimeout(timeoutSeconds);
    return out;
}

QString SpeechEngineConfig::encode() const { return jsontext::dump(toJson()); }

SpeechEngineConfig SpeechEngineConfig::validated() const
{
    const QString url = endpointUrl.trimmed();
    if (!url.isEmpty() && !isValidEndpointUrl(url))
        throwValidation(QStringLiteral("语音接口地址须以 http:// 或 https:// 开头且包含有效域名或 IP"));
    if (mode == SpeechEngineMode::customHttp && url.isEmpty())
        throwValidation(QStringLiteral("请填写自定义语音接口地址"));
    if (mode == SpeechEngineMode::customHttp && model.trimmed().isEmpty())
        throwValidation(QStringLiteral("请填写语音识别模型名称"));
    SpeechEngineConfig c = *this;
    c.endpointUrl = url;
    c.apiKey = apiKey.trimmed();
    c.model = model.trimmed();
    c.language = reducedLanguage(language);
    c.prompt = reducedPrompt(prompt);
    c.customHeaders = normalizeHttpCustomHeaders(customHeaders);
    c.timeoutSeconds = clampRecognitionTimeout(timeoutSeconds);
    return c;
}

SpeechEngineConfig SpeechEngineConfig::copyWith(const SpeechEngineConfigChange& change) const
{
    SpeechEngineConfig c = *this;
    c.mode = change.mode.value_or(c.mode);
    c.endpointUrl = change.endpointUrl.value_or(c.endpointUrl);
    c.apiKey = change.apiKey.value_or(c.apiKey);
    c.model = change.model.value_or(c.model);
    c.language = change.language.value_or(c.language);
    c.prompt = change.prompt.value_or(c.prompt);
    if (change.customHeaders)
        c.customHeaders = normalizeHttpCustomHeaders(*change.customHeaders);
    c.timeoutSeconds = change.timeoutSeconds.value_or(c.timeoutSeconds);
    return c;
}

bool SpeechEngineConfig::isDefault() const
{
    const QString lang = language.trimmed();
    return mode == SpeechEngineMode::nativeOffline && endpointUrl.trimmed().isEmpty() && apiKey.trimmed().isEmpty()
        && model.trimmed().isEmpty() && prompt.trimmed().isEmpty() && (lang.isEmpty() || lang == QLatin1String("zh"))
        && normalizeHttpCustomHeaders(customHeaders).isEmpty() && timeoutSeconds == kDefaultRecognitionTimeoutSeconds;
}

bool SpeechEngineConfig::hasValidEndpointUrl() const { return isValidEndpointUrl(endpointUrl); }

bool SpeechEngineConfig::isCustomHttpConfigured() const
{
    return mode == SpeechEngineMode::customHttp && hasValidEndpointUrl() && !model.trimmed().isEmpty();
}

QUrl SpeechEngineConfig::transcriptionsUri() const
{
    static const QString kSuffix = QStringLiteral("/audio/transcriptions");
    const QString trimmed = endpointUrl.trimmed();
    QUrl url(trimmed, QUrl::TolerantMode);
    if (url.isValid() && !url.authority().isEmpty()) {
        QString path = url.path();
        while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
            path.chop(1);
        if (path == QLatin1String("/"))
            path.clear();
        if (!path.toLower().endsWith(kSuffix))
            path = path.isEmpty() ? QStringLiteral("/v1") + kSuffix : path + kSuffix;
        url.setPath(path, QUrl::TolerantMode);
        return url;
    }
    QString base = trimmed;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return QUrl(base + QStringLiteral("/v1") + kSuffix, QUrl::TolerantMode);
}

bool SpeechEngineConfig::operator==(const SpeechEngineConfig& other) const
{
    return mode == other.mode && endpointUrl.trimmed() == other.endpointUrl.trimmed()
        && apiKey.trimmed() == other.apiKey.trimmed() && model.trimmed() == other.model.trimmed()
        && language.trimmed() == other.language.trimmed() && reducedPrompt(prompt) == reducedPrompt(other.prompt)
        && timeoutSeconds == other.timeoutSeconds && httpHeadersEqual(customHeaders, other.customHeaders);
}

size_t SpeechEngineConfig::hash(size_t seed) const noexcept
{
    const SpeechEngineConfig& c = *this;
    return qHashMulti(seed, int(c.mode), c.endpointUrl.trimmed(), c.apiKey.trimmed(), c.model.trimmed(),
                      c.language.trimmed(), reducedPrompt(c.prompt), c.timeoutSeconds,
                      httpHeadersHash(c.customHeaders));
}

// ---- stored documents ----

StoredOcrDocument decodeStoredOcrDocument(const std::optional<QString>& text)
{
    StoredOcrDocument doc;
    if (jsontext::isBlank(text))
        return doc;
    const std::optional<Json> json = jsontext::tryParse(*text);
    if (!json || !json->is_object())
        return doc;
    doc.config = OcrEndpointConfig::fromJson(*json);
    readReferences(doc, *json);
    return doc;
}

StoredSpeechDocument decodeStoredSpeechDocument(const std::optional<QString>& text)
{
    StoredSpeechDocument doc;
    if (jsontext::isBlank(text))
        return doc;
    const std::optional<Json> json = jsontext::tryParse(*text);
    if (!json || !json->is_object())
        return doc;
    doc.config = SpeechEngineConfig::fromJson(*json);
    readReferences(doc, *json);
    return doc;
}

QString encodeStoredOcrDocument(const OcrEndpointConfig& config, const QString& apiKeyRef,
                                const QString& customHeadersRef)
{
    return storedText(config.toJson(), apiKeyRef, customHeadersRef);
}

QString encodeStoredSpeechDocument(const SpeechEngineConfig& config, const QString& apiKeyRef,
                                   const QString& customHeadersRef)
{
    return storedText(config.toJson(), apiKeyRef, customHeadersRef);
}

} // namespace zm::recognition
