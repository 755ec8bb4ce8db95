#include "domain/recognition/ai_chat_protocols.h"

#include "core/failure.h"

#include <algorithm>

namespace zm::recognition {
namespace {

std::string utf8(const QString& text) { return jsontext::toStd(text); }

bool isTrue(const Json& object, const char* key)
{
    const Json* value = jsontext::presentMember(object, key);
    return value && value->is_boolean() && value->get<bool>();
}

bool hasType(const Json& object, std::initializer_list<const char*> types)
{
    const Json* value = jsontext::presentMember(object, "type");
    if (!value || !value->is_string())
        return false;
    const std::string type = value->get<std::string>();
    return std::any_of(types.begin(), types.end(), [&](const char* t) { return type == t; });
}

std::optional<QString> stringMember(const Json& object, const char* key)
{
    const Json* value = jsontext::presentMember(object, key);
    return value && value->is_string() ? std::optional<QString>(jsontext::stringOf(*value)) : std::nullopt;
}

// The joined texts of the object elements of a list that are not thoughts.
std::optional<QString> joinedTexts(const Json& list, bool skipThinkingType)
{
    if (!list.is_array())
        return std::nullopt;
    QStringList texts;
    for (const Json& element : list) {
        if (!element.is_object() || isTrue(element, "thought") || (skipThinkingType && hasType(element, {"thinking"})))
            continue;
        if (const std::optional<QString> text = stringMember(element, "text"))
            texts << *text;
    }
    if (texts.isEmpty())
        return std::nullopt;
    return texts.join(QLatin1Char('\n'));
}

// The first element of a non-empty list member when it is an object.
const Json* firstObjectOf(const Json& object, const char* key)
{
    const Json* list = jsontext::presentMember(object, key);
    if (!list || !list->is_array() || list->empty() || !list->front().is_object())
        return nullptr;
    return &list->front();
}

std::optional<QString> messageContentOf(const Json& object)
{
    const Json* message = jsontext::presentMember(object, "message");
    if (!message || !message->is_object())
        return std::nullopt;
    const Json* content = jsontext::presentMember(*message, "content");
    return content ? extractChatMessageContent(*content) : std::nullopt;
}

[[noreturn]] void missing(const char* message) { throwValidation(QString::fromUtf8(message)); }

} // namespace

bool isOpenAiReasoningModel(const QString& model)
{
    QString name = model.trimmed().toLower();
    if (const qsizetype slash = name.lastIndexOf(QLatin1Char('/')); slash >= 0)
        name = name.mid(slash + 1);
    for (const char* prefix : {"o1", "o3", "o4", "gpt-5", "codex-mini"})
        if (name.startsWith(QLatin1String(prefix)))
            return true;
    for (const char* part : {"qwq", "deepseek-reasoner", "deepseek-r1"})
        if (name.contains(QLatin1String(part)))
            return true;
    return false;
}

QList<std::pair<QByteArray, QByteArray>> aiAuthenticationHeaders(AiApiProtocol protocol, const QString& apiKey)
{
    const QByteArray key = apiKey.trimmed().toUtf8();
    QList<std::pair<QByteArray, QByteArray>> headers;
    switch (protocol) {
    case AiApiProtocol::openaiCompatible:
    case AiApiProtocol::ollamaChat:
        if (!key.isEmpty())
            headers.append(std::pair<QByteArray, QByteArray>("authorization", "Bearer " + key));
        break;
    case AiApiProtocol::anthropicMessages:
        if (!key.isEmpty())
            headers.append(std::pair<QByteArray, QByteArray>("x-api-key", key));
        headers.append(std::pair<QByteArray, QByteArray>("anthropic-version", "2023-06-01"));
        break;
    case AiApiProtocol::geminiGenerateContent:
        if (!key.isEmpty())
            headers.append(std::pair<QByteArray, QByteArray>("x-goog-api-key", key));
        break;
    }
    return headers;
}

Json buildProtocolPayload(AiApiProtocol protocol, const AiChatRequest& request)
{
    const std::string model = utf8(request.model.trimmed());
    const std::string system = utf8(request.systemPrompt);
    const std::string user = utf8(request.userText);
    const bool hasImage = request.imageBytes.has_value();
    const std::string base64 = hasImage ? request.imageBytes->toBase64().toStdString() : std::string();
    const std::string mime = utf8(request.imageMime);
    const int n = request.maxTokens;
    Json body = Json::object();
    switch (protocol) {
    case AiApiProtocol::openaiCompatible: {
        Json messages = Json::array();
        if (!system.empty())
            messages.push_back(Json{{"role", "system"}, {"content", system}});
        Json message = Json::object();
        message["role"] = "user";
        if (hasImage) {
            Json parts = Json::array();
            parts.push_back(Json{{"type", "text"}, {"text", user}});
            Json image = Json::object();
            image["type"] = "image_url";
            image["image_url"] = Json{{"url", "data:" + mime + ";base64," + base64}};
            parts.push_back(std::move(image));
            message["content"] = std::move(parts);
        } else {
            message["content"] = user;
        }
        messages.push_back(std::move(message));
        body["model"] = model;
        body["messages"] = std::move(messages);
        if (isOpenAiReasoningModel(request.model)) {
            body["max_completion_tokens"] = std::max(n, 1024);
        } else {
            body["temperature"] = 0;
            body["max_tokens"] = n;
        }
        body["stream"] = false;
        break;
    }
    case AiApiProtocol::anthropicMessages: {
        body["model"] = model;
        body["max_tokens"] = n;
        body["temperature"] = 0;
        if (!system.empty())
            body["system"] = system;
        Json message = Json::object();
        message["role"] = "user";
        if (hasImage) {
            Json parts = Json::array();
            Json image = Json::object();
            image["type"] = "image";
            Json source = Json::object();
            source["type"] = "base64";
            source["media_type"] = mime;
            source["data"] = base64;
            image["source"] = std::move(source);
            parts.push_back(std::move(image));
            parts.push_back(Json{{"type", "text"}, {"text", user}});
            message["content"] = std::move(parts);
        } else {
            message["content"] = user;
        }
        body["messages"] = Json::array({std::move(message)});
        break;
    }
    case AiApiProtocol::geminiGenerateContent: {
        if (!system.empty())
            body["systemInstruction"] = Json{{"parts", Json::array({Json{{"text", system}}})}};
        Json parts = Json::array({Json{{"text", user}}});
        if (hasImage) {
            Json inlineData = Json::object();
            inlineData["mime_type"] = mime;
            inlineData["data"] = base64;
            parts.push_back(Json{{"inline_data", std::move(inlineData)}});
        }
        Json content = Json::object();
        content["role"] = "user";
        content["parts"] = std::move(parts);
        body["contents"] = Json::array({std::move(content)});
        Json generation = Json::object();
        generation["temperature"] = 0;
        generation["maxOutputTokens"] = std::max(n, 512);
        body["generationConfig"] = std::move(generation);
        break;
    }
    case AiApiProtocol::ollamaChat: {
        Json messages = Json::array();
        if (!system.empty())
            messages.push_back(Json{{"role", "system"}, {"content", system}});
        Json message = Json::object();
        message["role"] = "user";
        message["content"] = user;
        if (hasImage)
            message["images"] = Json::array({base64});
        messages.push_back(std::move(message));
        body["model"] = model;
        body["messages"] = std::move(messages);
        body["stream"] = false;
        Json options = Json::object();
        options["temperature"] = 0;
        options["num_predict"] = n;
        body["options"] = std::move(options);
        break;
    }
    }
    return body;
}

std::optional<QString> extractChatMessageContent(const Json& content)
{
    if (content.is_string())
        return jsontext::stringOf(content);
    if (!content.is_array())
        return std::nullopt;
    QStringList texts;
    for (const Json& element : content) {
        if (element.is_string()) {
            texts << jsontext::stringOf(element);
            continue;
        }
        if (!element.is_object() || isTrue(element, "thought") || hasType(element, {"thinking", "reasoning"}))
            continue;
        if (std::optional<QString> text = stringMember(element, "text"))
            texts << *text;
        else if (std::optional<QString> inner = stringMember(element, "content"))
            texts << *inner;
    }
    if (texts.isEmpty())
        return std::nullopt;
    return texts.join(QLatin1Char('\n'));
}

QString extractProtocolReply(AiApiProtocol protocol, const Json& reply)
{
    if (!reply.is_object())
        throwValidation(QStringLiteral("AI 接口响应结构不受支持"));
    switch (protocol) {
    case AiApiProtocol::openaiCompatible: {
        if (const Json* choice = firstObjectOf(reply, "choices")) {
            if (std::optional<QString> text = messageContentOf(*choice))
                return *text;
            if (std::optional<QString> text = stringMember(*choice, "text"))
                return *text;
        }
        missing("AI 接口响应缺少 choices[0].message.content");
    }
    case AiApiProtocol::anthropicMessages: {
        if (const Json* content = jsontext::presentMember(reply, "content"))
            if (std::optional<QString> text = joinedTexts(*content, true))
                return *text;
        missing("Anthropic 接口响应缺少 content[].text");
    }
    case AiApiProtocol::geminiGenerateContent: {
        if (const Json* candidate = firstObjectOf(reply, "candidates")) {
            const Json* content = jsontext::presentMember(*candidate, "content");
            const Json* parts = content && content->is_object() ? jsontext::presentMember(*content, "parts") : nullptr;
            if (parts)
                if (std::optional<QString> text = joinedTexts(*parts, false))
                    return *text;
        }
        missing("Gemini 接口响应缺少 candidates[0].content.parts");
    }
    case AiApiProtocol::ollamaChat: {
        if (std::optional<QString> text = messageContentOf(reply))
            return *text;
        if (std::optional<QString> text = stringMember(reply, "response"))
            return *text;
        if (const Json* choice = firstObjectOf(reply, "choices"))
            if (std::optional<QString> text = messageContentOf(*choice))
                return *text;
        missing("Ollama 接口响应缺少 message.content");
    }
    }
    missing("AI 接口响应结构不受支持");
}

} // namespace zm::recognition
