#pragma once

// The image-recognition engines: an `OcrProvider` turns a bill image into its
// text. Four kinds, immutable values made anew for every choice
// (`providerForConfig`, by the settings' effectiveMode):
//
//   unconfigured      "unconfigured"      "未配置"                   always fails
//   native offline    "native_offline"    "本机离线引擎（免费就绪）"   the host's recogniser over the automation bridge
//   HTTP endpoint     "configurable_http" "已配置" / "未配置"         the user's OCR endpoint (OcrHttpExchange)
//   AI vision         "ai_vision"         "已配置" / "未配置"         the AI bill reader's image transcription
//
// The native engine is chosen only where the platform offers offline image
// recognition (`OcrEngineParts::offlineImageRecognition`; false on this
// desktop, whose host has no recogniser); without it that mode gives the
// unconfigured engine. The HTTP engine prepares the image first (type, size,
// conversion of HEIC and other formats to PNG) and refuses more than 12 MiB
// before anything is sent; the exchange itself lives in zm_net
// (data/recognition/http/http_ocr_exchange.h) and reaches this layer only
// through the interface below.

#include "data/auto_bill/auto_bill_bridge.h"
#include "data/auto_bill/auto_bill_service.h"
#include "domain/recognition/engine_settings.h"
#include "domain/recognition/image_payload.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace zm::recognition {

inline constexpr qsizetype kOcrImageMaxBytes = 12582912; // 12 MiB

// The answer of the OCR endpoint: the body decoded as UTF-8 and the status.
struct OcrHttpReply {
    QString text;
    int status = 0;
};

// The HTTP side of the OCR endpoint, filled by the application from zm_net.
class OcrHttpExchange {
public:
    virtual ~OcrHttpExchange() = default;
    // Uploads the image as the settings say (Base64 JSON or multipart; the
    // file name "bill.png" when blank; the type `overrideMime`, else the one
    // the bytes show). Throws the endpoint's Failures ("OCR 接口…").
    virtual QCoro::Task<OcrHttpReply> sendOcrHttpRequest(OcrEndpointConfig config, QByteArray bytes, QString fileName,
                                                         QString overrideMime) = 0;
    // The connection test with the one-pixel probe: "接口连通正常（HTTP n · Nms）".
    // Throws the validation's failures before any request, the exchange's,
    // and those of an empty, non-JSON or unrecognised reply.
    virtual QCoro::Task<QString> testEndpoint(OcrEndpointConfig config) = 0;
};

// What the engines are made of besides the two settings documents.
struct OcrEngineParts {
    std::shared_ptr<auto_bill::AutoBillBridge> bridge;
    std::shared_ptr<OcrHttpExchange> http;
    std::shared_ptr<const ImageCodec> codec; // none: images go as they came
    std::shared_ptr<auto_bill::AiBillParserClient> ai;
    bool offlineImageRecognition = false; // the platform recognises images offline
};

class OcrProvider {
public:
    virtual ~OcrProvider() = default;
    virtual QString id() const = 0;
    virtual QString statusLabel() const = 0;
    virtual bool isConfigured() const = 0;
    // The image's text. Each engine's failures are listed in the header
    // comment of its class in the source; every one is a Failure.
    virtual QCoro::Task<QString> recognizeImage(QByteArray bytes, QString fileName = {}) const = 0;
};

using OcrProviderPtr = std::shared_ptr<const OcrProvider>;

// The engine the settings choose (see the header note).
OcrProviderPtr providerForConfig(const OcrEndpointConfig& config, const auto_bill::AiBillParserConfig& ai,
                                 const OcrEngineParts& parts);

// The engine kinds on their own (the endpoint test builds an HTTP engine).
OcrProviderPtr unconfiguredOcrProvider();
OcrProviderPtr nativeOfflineOcrProvider(std::shared_ptr<auto_bill::AutoBillBridge> bridge);
OcrProviderPtr configurableHttpOcrProvider(OcrEndpointConfig config, const OcrEngineParts& parts);
OcrProviderPtr aiVisionOcrProvider(auto_bill::AiBillParserConfig config,
                                   std::shared_ptr<auto_bill::AiBillParserClient> client);

} // namespace zm::recognition
