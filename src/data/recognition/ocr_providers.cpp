/*
 * Turns a bill image into text through one of several interchangeable engines, and picks the
 * engine from the settings. `providerForConfig` maps the effective mode to an engine and falls
 * back to the unconfigured one when that mode's prerequisites are absent, so callers get a usable
 * pointer rather than null. Recognition runs as a coroutine: preconditions are checked first, then
 * the bytes go to a bridge, endpoint or client, and failures come out as exceptions when the task
 * is awaited. Shared collaborators are copied into locals before the first wait, because the
 * engine may be released while a recognition is suspended.
 */
#include "data/recognition/ocr_providers.h"

#include "core/failure.h"
#include "data/db/background_work.h"
#include "domain/recognition/ocr_reply_text.h"

namespace zm::recognition {
namespace {

// Built once on first use; the reference stays valid for later callers because the string is a
// function-local static.
const QString& unconfiguredMessage()
{
    static const QString text =
        QStringLiteral("OCR 服务未配置：请先配置 HTTP OCR 接口地址，或直接粘贴账单文本进行解析");
    return text;
}

[[noreturn]] void failUnconfigured() { throw Failure(FailureCode::unsupportedCapability, unconfiguredMessage()); }

void requireImage(const QByteArray& bytes)
{
    // A null array counts as empty too, so both are refused before an engine does any work.
    if (bytes.isEmpty())
        throwValidation(QStringLiteral("所选图片内容为空"));
}

// Fails every recognition with the unconfigured message.
class UnconfiguredOcrProvider final : public OcrProvider {
public:
    QString id() const override { return QStringLiteral("unconfigured"); }
    QString statusLabel() const override { return QStringLiteral("未配置"); }
    bool isConfigured() const override { return false; }
    QCoro::Task<QString> recognizeImage(QByteArray, QString) const override
    {
        failUnconfigured();
        // Never reached, but the `co_return` is what makes this function a coroutine: the
        // exception is then held in the task and thrown at the caller's `co_await`. Without it the
        // throw would leave from the call itself.
        co_return QString();
    }
};

// The host's offline recogniser. Fails with "所选图片内容为空", the bridge's
// failures, unsupportedCapability when the host cannot recognise images and
// validation when it found no text.
class NativeOfflineOcrProvider final : public OcrProvider {
public:
    explicit NativeOfflineOcrProvider(std::shared_ptr<auto_bill::AutoBillBridge> bridge) : m_bridge(std::move(bridge))
    {}
    QString id() const override { return QStringLiteral("native_offline"); }
    QString statusLabel() const override { return QStringLiteral("本机离线引擎（免费就绪）"); }
    // True even when the bridge is null; that case is reported by `recognizeImage`.
    bool isConfigured() const override { return true; }
    QCoro::Task<QString> recognizeImage(QByteArray bytes, QString fileName) const override
    {
        requireImage(bytes);
        // The local copy keeps the bridge alive across the wait, and no member is touched after
        // it.
        std::shared_ptr<auto_bill::AutoBillBridge> bridge = m_bridge;
        if (!bridge)
            throw Failure(FailureCode::unsupportedCapability,
                          QStringLiteral("当前设备不支持本机离线识图，请改用自定义接口或直接粘贴账单文本"));
        auto ask = bridge->recognizeImageOffline(std::move(bytes), std::move(fileName));
        const auto_bill::OfflineOcrResult result = co_await std::move(ask);
        // Tested before the text, so a host without a recogniser is reported as unsupported and
        // not as an image without text.
        if (!result.supported)
            throw Failure(FailureCode::unsupportedCapability,
                          QStringLiteral("当前设备不支持本机离线识图，请改用自定义接口或直接粘贴账单文本"));
        // Trimming serves the test only: a result of blanks and line breaks fails, while real text
        // is returned with its outer whitespace intact.
        if (result.text.trimmed().isEmpty())
            throwValidation(QStringLiteral("未在图片中识别到文字，请换一张更清晰的截图"));
        co_return result.text;
    }

private:
    std::shared_ptr<auto_bill::AutoBillBridge> m_bridge;
};

// Codec that decodes nothing: every image goes unchanged.
class PassThroughCodec final : public ImageCodec {
public:
    std::optional<QByteArray> firstFrameAsPng(const QByteArray&, std::optional<int>, std::optional<int>) const override
    {
        return std::nullopt;
    }
};

// The user's OCR endpoint. Fails like the unconfigured engine without a
// valid endpoint, with "所选图片内容为空", "图片体积过大，请裁剪后重试" (over
// 12 MiB once prepared), the exchange's failures and those of the reply's
// text extraction.
class ConfigurableHttpOcrProvider final : public OcrProvider {
public:
    // A null codec is replaced by `PassThroughCodec`, so `recognizeImage` can dereference
    // `m_codec` unchecked. The exchange gets no such substitute and may stay null until it is
    // needed.
    ConfigurableHttpOcrProvider(OcrEndpointConfig config, std::shared_ptr<OcrHttpExchange> http,
                                std::shared_ptr<const ImageCodec> codec)
        : m_config(std::move(config)), m_http(std::move(http)),
          m_codec(codec ? std::move(codec) : std::make_shared<PassThroughCodec>())
    {}
    QString id() const override { return QStringLiteral("configurable_http"); }
    QString statusLabel() const override { return m_config.statusLabel(); }
    bool isConfigured() const override { return m_config.isConfigured(); }
    QCoro::Task<QString> recognizeImage(QByteArray bytes, QString fileName) const override
    {
        if (!m_config.isConfigured())
            failUnconfigured();
        requireImage(bytes);
        // Copies: the engine need not outlive the wait.
        const OcrEndpointConfig config = m_config;
        std::shared_ptr<OcrHttpExchange> http = m_http;
        std::shared_ptr<const ImageCodec> codec = m_codec;
        // The lambda captures by value, so the work owns its image bytes, name and codec whatever
        // happens to this engine meanwhile.
        auto prepare =
            runInBackground([bytes, fileName, codec] { return prepareAiVisionImagePayload(bytes, fileName, *codec); });
        ImagePayload payload = co_await std::move(prepare);
        // Measured on the prepared payload, since conversion can change the size. The limit is
        // inclusive: 12582912 bytes pass, 12582913 are refused.
        if (payload.bytes.size() > kOcrImageMaxBytes)
            throwValidation(QStringLiteral("图片体积过大，请裁剪后重试"));
        // Comes after preparation, so an empty or oversized image is reported as such even when
        // there is no exchange.
        if (!http)
            throw Failure(FailureCode::remoteUnavailable, QStringLiteral("OCR 识别请求未完成，请检查接口配置"));
        auto send = http->sendOcrHttpRequest(config, std::move(payload.bytes), fileName, payload.mime);
        const OcrHttpReply reply = co_await std::move(send);
        co_return extractTextFromOcrJsonResponse(reply.text, config.responseTextPath);
    }

private:
    OcrEndpointConfig m_config;
    std::shared_ptr<OcrHttpExchange> m_http;
    std::shared_ptr<const ImageCodec> m_codec;
};

// AI vision through the AI bill reader. Fails with unsupportedCapability
// unless the AI settings are configured and allowed for images, else with
// the client's failures.
class AiVisionOcrProvider final : public OcrProvider {
public:
    AiVisionOcrProvider(auto_bill::AiBillParserConfig config, std::shared_ptr<auto_bill::AiBillParserClient> client)
        : m_config(std::move(config)), m_client(std::move(client))
    {}
    QString id() const override { return QStringLiteral("ai_vision"); }
    QString statusLabel() const override
    {
        return isConfigured() ? QStringLiteral("已配置") : QStringLiteral("未配置");
    }
    // Both conditions are needed: an AI reader set up for other uses but not allowed for images
    // counts as unconfigured here.
    bool isConfigured() const override { return m_config.isConfigured() && m_config.useForImages; }
    QCoro::Task<QString> recognizeImage(QByteArray bytes, QString fileName) const override
    {
        std::shared_ptr<auto_bill::AiBillParserClient> client = m_client;
        // A null client gives the same failure as missing settings, although `isConfigured` does
        // not look at the client.
        if (!isConfigured() || !client)
            throw Failure(FailureCode::unsupportedCapability,
                          QStringLiteral("AI 识图未配置：请在 AI 识账设置中启用并允许用于图片"));
        auto transcribe = client->transcribeImage(std::move(bytes), m_config, std::move(fileName));
        const QString text = co_await std::move(transcribe);
        co_return text;
    }

private:
    auto_bill::AiBillParserConfig m_config;
    std::shared_ptr<auto_bill::AiBillParserClient> m_client;
};

} // namespace

OcrProviderPtr unconfiguredOcrProvider()
{
    // The engine has no state, so one shared instance serves all callers, unlike the other
    // factories, which build a new object per call.
    static const OcrProviderPtr engine = std::make_shared<UnconfiguredOcrProvider>();
    return engine;
}

OcrProviderPtr nativeOfflineOcrProvider(std::shared_ptr<auto_bill::AutoBillBridge> bridge)
{
    return std::make_shared<NativeOfflineOcrProvider>(std::move(bridge));
}

OcrProviderPtr configurableHttpOcrProvider(OcrEndpointConfig config, const OcrEngineParts& parts)
{
    return std::make_shared<ConfigurableHttpOcrProvider>(std::move(config), parts.http, parts.codec);
}

OcrProviderPtr aiVisionOcrProvider(auto_bill::AiBillParserConfig config,
                                   std::shared_ptr<auto_bill::AiBillParserClient> client)
{
    return std::make_shared<AiVisionOcrProvider>(std::move(config), std::move(client));
}

OcrProviderPtr providerForConfig(const OcrEndpointConfig& config, const auto_bill::AiBillParserConfig& ai,
                                 const OcrEngineParts& parts)
{
    switch (config.effectiveMode()) {
    case OcrModePreference::aiVision:
        // The same test as `AiVisionOcrProvider::isConfigured`, made here so that the fallback
        // engine is returned instead of an AI engine that would refuse.
        if (ai.isConfigured() && ai.useForImages)
            return aiVisionOcrProvider(ai, parts.ai);
        return unconfiguredOcrProvider();
    case OcrModePreference::nativeOffline:
        // The platform flag decides, not the bridge: with the flag false, a present bridge still
        // yields the unconfigured engine.
        if (parts.offlineImageRecognition)
            return nativeOfflineOcrProvider(parts.bridge);
        return unconfiguredOcrProvider();
    case OcrModePreference::customHttp:
        if (config.isConfigured())
            return configurableHttpOcrProvider(config, parts);
        return unconfiguredOcrProvider();
    }
    // Reached only for a mode value without a case above, as each case returns.
    return unconfiguredOcrProvider();
}

} // namespace zm::recognition
