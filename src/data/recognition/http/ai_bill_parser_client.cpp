/*
 * Sends chat requests to a configured AI endpoint and turns the replies into parsed bills, an
 * image transcript or a connection report. Text parsing, image transcription and the connection
 * test each fill an AiChatDispatch and hand it to dispatchChat, which builds the request for the
 * configured protocol, awaits the exchange and extracts the reply text. No failure is caught here:
 * each one ends the awaited task and reaches the caller.
 */
#include "data/recognition/http/ai_bill_parser_client.h"

#include "core/failure.h"
#include "data/db/background_work.h"
#include "domain/recognition/ai_chat_protocols.h"
#include "domain/recognition/http_business_error.h"
#include "core/json_text.h"

#include <QElapsedTimer>

namespace zm::recognition {
namespace {

using auto_bill::AiBillParserConfig;

// Codec that decodes nothing: every image goes unchanged.
class NoImageCodec final : public ImageCodec {
public:
    std::optional<QByteArray> firstFrameAsPng(const QByteArray&, std::optional<int>, std::optional<int>) const override
    {
        return std::nullopt;
    }
};

// The system prompt and the user text of the chat messages: the contents of
// the system messages, and of all others, each joined by line feeds and
// trimmed.
std::pair<QString, QString> splitMessages(const QList<auto_bill::AiChatMessage>& messages)
{
    QStringList system;
    QStringList user;
    for (const auto& message : messages)
        (message.role == QLatin1String("system") ? system : user) << message.content;
    // Order is kept within each group, but not between them: system A, user B, system C gives the
    // pair "A\nC" and "B".
    return {system.join(QLatin1Char('\n')).trimmed(), user.join(QLatin1Char('\n')).trimmed()};
}

} // namespace

// A null codec is replaced by NoImageCodec, so transcribeImage can dereference m_codec without a
// check.
OpenAiCompatibleBillParserClient::OpenAiCompatibleBillParserClient(net::HttpClientFactory factory,
                                                                   std::shared_ptr<const ImageCodec> codec,
                                                                   double timeScale)
    : m_factory(std::move(factory)), m_codec(codec ? std::move(codec) : std::make_shared<NoImageCodec>()),
      m_timeScale(timeScale)
{}

QCoro::Task<QString> OpenAiCompatibleBillParserClient::dispatchChat(AiBillParserConfig config, QString userText,
                                                                    AiChatDispatch dispatch)
{
    // Tested before the request is built, so an incomplete configuration fails without touching
    // the network.
    if (!config.isConfigured())
        throw Failure(FailureCode::unsupportedCapability,
                      QStringLiteral("AI 识账未配置：请先填写接口地址与模型名称并启用"));
    BoundedHttpRequest request;
    request.url = config.resolveEndpointUri();
    request.timeoutSeconds = config.timeoutSeconds;
    request.maxBodyBytes = kAiReplyMaxBytes;
    request.headers = {{"content-type", "application/json; charset=utf-8"}, {"accept", "application/json"}};
    request.headers.append(aiAuthenticationHeaders(config.protocol, config.apiKey));
    // Runs last, when the fixed and the authentication headers are already in the list it works
    // on.
    applyCustomHeaders(request.headers, config.customHeaders);

    AiChatRequest chat;
    chat.model = config.model;
    chat.systemPrompt = dispatch.systemPrompt;
    chat.userText = userText;
    chat.imageBytes = std::move(dispatch.imageBytes);
    chat.imageMime = dispatch.imageMime;
    chat.maxTokens = dispatch.maxTokens;
    request.body = QByteArray::fromStdString(jsontext::dumpText(buildProtocolPayload(config.protocol, chat)));

    auto exchange = exchangeBoundedHttp(m_factory, std::move(request), aiHttpTexts(), m_timeScale);
    const QByteArray body = co_await std::move(exchange);
    // QString::fromUtf8 does not fail on malformed bytes but substitutes replacement characters,
    // so it is the JSON parse that decides whether a body is usable.
    const std::optional<Json> json = jsontext::tryParse(QString::fromUtf8(body));
    if (!json)
        throwValidation(QStringLiteral("AI 接口返回的不是有效 JSON"));
    // Has to come before the extraction: a service can report an error inside well-formed JSON,
    // and that should surface as its own failure instead of being read as a reply.
    throwIfHttpApiBusinessError(*json, aiHttpTexts().label);
    co_return extractProtocolReply(config.protocol, *json);
}

QCoro::Task<QList<auto_bill::SmartBillParseResult>>
OpenAiCompatibleBillParserClient::parseText(QString text, AiBillParserConfig config, qint64 referenceTimeMs,
                                            QStringList categoryNames, QStringList assetNames)
{
    // Trimming serves this test only. The prompt and the reply parser both receive the text as it
    // was passed in, together with the same referenceTimeMs.
    if (text.trimmed().isEmpty())
        throwValidation(QStringLiteral("待识别文本为空"));
    const auto [system, user] = splitMessages(
        auto_bill::buildAiBillParserMessages(text, assetNames, categoryNames, config.customPrompt, referenceTimeMs));
    AiChatDispatch dispatch;
    dispatch.systemPrompt = system;
    // config is moved away here, so anything needed from it, such as customPrompt above, must be
    // read earlier.
    auto chat = dispatchChat(std::move(config), user, std::move(dispatch));
    const QString reply = co_await std::move(chat);
    co_return auto_bill::parseAiBillJsonResponse(reply, referenceTimeMs, text);
}

QCoro::Task<QString> OpenAiCompatibleBillParserClient::transcribeImage(QByteArray bytes, AiBillParserConfig config,
                                                                       QString fileName)
{
    if (bytes.isEmpty())
        throwValidation(QStringLiteral("所选图片内容为空"));
    // The decode may take a while: on the pool.
    std::shared_ptr<const ImageCodec> codec = m_codec;
    // The task captures its own copies and a shared reference to the codec instead of this, so the
    // work on the pool does not reach into the client from another thread.
    auto prepare =
        runInBackground([bytes, fileName, codec] { return prepareAiVisionImagePayload(bytes, fileName, *codec); });
    ImagePayload payload = co_await std::move(prepare);
    // The limit applies to the prepared payload, not the picked file, because preparation may
    // change the size. A payload of exactly kAiImageMaxBytes still passes.
    if (payload.bytes.size() > kAiImageMaxBytes)
        throwValidation(QStringLiteral("图片体积过大，请裁剪后重试"));
    AiChatDispatch dispatch;
    dispatch.imageBytes = std::move(payload.bytes);
    dispatch.imageMime = payload.mime;
    auto chat =
        dispatchChat(std::move(config), QStringLiteral("请逐行原样输出这张账单图片中的全部文字，不要解释、不要总结。"),
                     std::move(dispatch));
    // Trimmed before the test, so a reply of blank lines counts as no text found.
    const QString reply = (co_await std::move(chat)).trimmed();
    if (reply.isEmpty())
        throwValidation(QStringLiteral("AI 未识别到图片文字"));
    co_return reply;
}

QCoro::Task<QString> OpenAiCompatibleBillParserClient::testConnection(AiBillParserConfig config)
{
    // The request and the final message both use this validated copy, so the message names the
    // protocol and model that were really asked.
    const AiBillParserConfig validated = config.copyWith(true).validated();
    QElapsedTimer watch;
    watch.start();
    AiChatDispatch dispatch;
    // The expected answer is a single word, so the reply is capped; the other two calls leave
    // maxTokens at its default.
    dispatch.maxTokens = 256;
    auto chat = dispatchChat(validated, QStringLiteral("请仅回复 OK"), std::move(dispatch));
    const QString reply = co_await std::move(chat);
    // The time spans building the request, the exchange and reading the reply, so it is somewhat
    // more than the bare network round trip.
    const qint64 elapsed = watch.elapsed();
    // The reply is not compared with OK: any text that is not blank passes the test.
    if (reply.trimmed().isEmpty())
        throwValidation(QStringLiteral("AI 接口返回了空响应"));
    co_return QStringLiteral("连接正常（") + auto_bill::label(validated.protocol) + QStringLiteral(" · ")
        + validated.model + QStringLiteral(" · ") + QString::number(elapsed) + QStringLiteral("ms）");
}

} // namespace zm::recognition
