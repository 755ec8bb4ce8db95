#pragma once

// The four chat protocols of the AI bill reader as pure rules: the
// authentication headers, the request body and the reading of the reply
// text. Bodies are ordered JSON with JSON integers ("temperature" is the
// integer 0); no body asks for streaming, a JSON mode or another sampling
// setting.

#include "core/json_text.h"
#include "domain/auto_bill/ai_bill_parser.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace zm::recognition {

using auto_bill::AiApiProtocol;

// The OpenAI-compatible model is a reasoning model: the trimmed, lower-cased
// name after its last "/" starts with "o1", "o3", "o4", "gpt-5" or
// "codex-mini", or contains "qwq", "deepseek-reasoner" or "deepseek-r1".
bool isOpenAiReasoningModel(const QString& model);

// The protocol's authentication headers for the trimmed key (a header that
// carries the key is left out for an empty key): "authorization" "Bearer …"
// (OpenAI, Ollama), "x-api-key" and always "anthropic-version" "2023-06-01"
// (Anthropic), "x-goog-api-key" (Gemini).
QList<std::pair<QByteArray, QByteArray>> aiAuthenticationHeaders(AiApiProtocol protocol, const QString& apiKey);

// One chat request's content.
struct AiChatRequest {
    QString model; // trimmed by the builder
    QString systemPrompt;
    QString userText;
    std::optional<QByteArray> imageBytes;
    QString imageMime;
    int maxTokens = 1024;
};

// The protocol's request body.
Json buildProtocolPayload(AiApiProtocol protocol, const AiChatRequest& request);

// The reply text of a decoded reply. Throws Failure(validation)
// "AI 接口响应结构不受支持" for a reply that is no object, else the protocol's
// message when it holds no text ("AI 接口响应缺少 choices[0].message.content",
// "Anthropic 接口响应缺少 content[].text",
// "Gemini 接口响应缺少 candidates[0].content.parts",
// "Ollama 接口响应缺少 message.content").
QString extractProtocolReply(AiApiProtocol protocol, const Json& reply);

// A chat message's content: a text as it is (even empty); a list's texts
// joined by line feeds (text elements, and objects' "text" or else "content"
// unless marked as thought, thinking or reasoning); none otherwise or when
// the list yields nothing.
std::optional<QString> extractChatMessageContent(const Json& content);

} // namespace zm::recognition
