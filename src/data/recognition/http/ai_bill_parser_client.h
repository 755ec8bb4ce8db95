#pragma once

// OpenAiCompatibleBillParserClient: the AI bill reader's HTTP client over the
// four chat protocols (domain/recognition/ai_chat_protocols.h). It holds the
// HTTP-client factory (a default client when it gives none), the image codec
// of the preparation and the tests' time scale; every request makes its own
// client through exchangeBoundedHttp and closes it, so one instance serves
// every caller. Nothing is retried and nothing is logged; every failure is
// a Failure naming "AI 接口".

#include "data/auto_bill/auto_bill_service.h"
#include "data/recognition/http/bounded_http.h"
#include "domain/recognition/image_payload.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace zm::recognition {

// What one chat request sends besides the user text.
struct AiChatDispatch {
    std::optional<QByteArray> imageBytes;
    QString imageMime;
    int maxTokens = 1024;
    QString systemPrompt;
};

inline constexpr qint64 kAiReplyMaxBytes = 4194304; // 4 MiB
inline constexpr qsizetype kAiImageMaxBytes = 12582912; // 12 MiB

class OpenAiCompatibleBillParserClient final : public auto_bill::AiBillParserClient {
public:
    // `codec` prepares images (none: images go as they came); `timeScale`
    // shortens the time-outs in tests.
    explicit OpenAiCompatibleBillParserClient(net::HttpClientFactory factory,
                                              std::shared_ptr<const ImageCodec> codec = nullptr,
                                              double timeScale = 1.0);

    // The bills of the text. Throws Failure(validation) "待识别文本为空"
    // before any request for a blank text; else as dispatchChat and
    // parseAiBillJsonResponse.
    QCoro::Task<QList<auto_bill::SmartBillParseResult>> parseText(QString text, auto_bill::AiBillParserConfig config,
                                                                  qint64 referenceTimeMs, QStringList categoryNames,
                                                                  QStringList assetNames) override;
    // The image's text, trimmed. Throws Failure(validation) "所选图片内容为空",
    // "图片体积过大，请裁剪后重试" (over 12 MiB once prepared), "AI 未识别到图片文字",
    // and the dispatch's failures.
    QCoro::Task<QString> transcribeImage(QByteArray bytes, auto_bill::AiBillParserConfig config,
                                         QString fileName) override;
    // "连接正常（<label> · <model> · <n>ms）". Throws the validation's
    // failures, Failure(validation) "AI 接口返回了空响应" and the dispatch's.
    QCoro::Task<QString> testConnection(auto_bill::AiBillParserConfig config) override;

    // One chat exchange: the reply text. Throws Failure(unsupportedCapability)
    // "AI 识账未配置：请先填写接口地址与模型名称并启用" for a config that is not
    // configured, the exchange's failures, validation "AI 接口返回的不是有效 JSON",
    // the envelope's failure and the protocol's missing-text failure.
    QCoro::Task<QString> dispatchChat(auto_bill::AiBillParserConfig config, QString userText,
                                      AiChatDispatch dispatch = {});

private:
    net::HttpClientFactory m_factory;
    std::shared_ptr<const ImageCodec> m_codec;
    double m_timeScale;
};

} // namespace zm::recognition
