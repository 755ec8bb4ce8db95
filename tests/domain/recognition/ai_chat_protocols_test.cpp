/*
 * Pins down the JSON that is sent to four kinds of AI chat interface and the text that is read
 * back from their replies. One small request is turned into a body for each protocol and compared
 * by key order or as a complete string, so a changed order, type or default shows up. The reply
 * tests go the other way, from sample JSON to plain text or to a failure with a fixed message.
 * Nothing here touches the network.
 */
#include "domain/recognition/ai_chat_protocols.h"
#include "support/failure_expect.h"

#include <gtest/gtest.h>

using namespace zm;
using namespace zm::recognition;

namespace {

// Returns the keys in iteration order, so comparing the lists checks their order as well as their
// presence.
QStringList objectKeysOf(const Json& object)
{
    QStringList keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys << QString::fromStdString(it.key());
    return keys;
}

// The MIME type is set even without an image; the bodies built without one contain no trace of it.
AiChatRequest request(const char* model, std::optional<QByteArray> image = std::nullopt, int maxTokens = 1024)
{
    AiChatRequest r;
    r.model = QString::fromUtf8(model);
    r.systemPrompt = QStringLiteral("S");
    r.userText = QStringLiteral("U");
    r.imageBytes = std::move(image);
    r.imageMime = QStringLiteral("image/png");
    r.maxTokens = maxTokens;
    return r;
}

// The samples must be valid JSON, since a parse error would be thrown before the extraction is
// reached.
QString replyOf(AiApiProtocol protocol, const char* text) { return extractProtocolReply(protocol, Json::parse(text)); }

} // namespace

TEST(AiChatProtocolsTest, OpenAiBodiesForReasoningAndOtherModels)
{
    // The name is matched without regard to case and after the vendor prefix: "vendor/deepseek-r1"
    // counts, while "o3/gpt-4" in the next list does not.
    for (const char* model : {"deepseek-reasoner", "gpt-5", "o3-mini", "Qwen/QwQ-32B", "o1", "vendor/deepseek-r1"}) {
        EXPECT_TRUE(isOpenAiReasoningModel(QString::fromUtf8(model))) << model;
        // These models get max_completion_tokens in place of max_tokens, and no temperature. The
        // requested 256 is raised to 1024.
        const Json body = buildProtocolPayload(AiApiProtocol::openaiCompatible, request(model, std::nullopt, 256));
        EXPECT_EQ(objectKeysOf(body), (QStringList{"model", "messages", "max_completion_tokens", "stream"})) << model;
        EXPECT_EQ(body["max_completion_tokens"], 1024);
    }
    for (const char* model : {"gpt-4o-mini", "deepseek-chat", "Qwen/Qwen2.5-7B-Instruct", "o3/gpt-4"}) {
        EXPECT_FALSE(isOpenAiReasoningModel(QString::fromUtf8(model))) << model;
        const Json body = buildProtocolPayload(AiApiProtocol::openaiCompatible, request(model));
        EXPECT_EQ(objectKeysOf(body), (QStringList{"model", "messages", "temperature", "max_tokens", "stream"}))
            << model;
        // The temperature has to be an integer, because a floating-point zero would be written as
        // 0.0 and change the body.
        EXPECT_TRUE(body["temperature"].is_number_integer());
        EXPECT_NE(body.dump().find("\"temperature\":0,\"max_tokens\":1024,\"stream\":false"), std::string::npos);
    }
    // The model name is trimmed, and the image travels as a data URL built from the MIME type and
    // the Base64 text. The four bytes here encode to "iVBORw==".
    const Json withImage =
        buildProtocolPayload(AiApiProtocol::openaiCompatible, request(" gpt-4o ", QByteArray("\x89PNG")));
    EXPECT_EQ(
        withImage.dump(),
        R"({"model":"gpt-4o","messages":[{"role":"system","content":"S"},{"role":"user","content":[{"type":"text","text":"U"},)"
        R"({"type":"image_url","image_url":{"url":"data:image/png;base64,iVBORw=="}}]}],"temperature":0,"max_tokens":1024,"stream":false})");
}

TEST(AiChatProtocolsTest, OtherProtocolBodies)
{
    // The image comes before the text here, the reverse of the body above, and the system prompt
    // is a field of its own rather than a message.
    EXPECT_EQ(
        buildProtocolPayload(AiApiProtocol::anthropicMessages, request("claude", QByteArray("ab"))).dump(),
        R"({"model":"claude","max_tokens":1024,"temperature":0,"system":"S","messages":[{"role":"user","content":[)"
        R"({"type":"image","source":{"type":"base64","media_type":"image/png","data":"YWI="}},{"type":"text","text":"U"}]}]})");
    // An empty system prompt leaves the field out completely. Without an image, the content is a
    // plain string instead of a list of parts.
    AiChatRequest noSystem = request("claude");
    noSystem.systemPrompt.clear();
    EXPECT_EQ(buildProtocolPayload(AiApiProtocol::anthropicMessages, noSystem).dump(),
              R"({"model":"claude","max_tokens":1024,"temperature":0,"messages":[{"role":"user","content":"U"}]})");
    // The requested 256 goes out as 512, not as the 1024 used for reasoning models. The model name
    // does not appear in this body.
    EXPECT_EQ(
        buildProtocolPayload(AiApiProtocol::geminiGenerateContent, request("m", QByteArray("ab"), 256)).dump(),
        R"({"systemInstruction":{"parts":[{"text":"S"}]},"contents":[{"role":"user","parts":[{"text":"U"},)"
        R"({"inline_data":{"mime_type":"image/png","data":"YWI="}}]}],"generationConfig":{"temperature":0,"maxOutputTokens":512}})");
    // Images are bare Base64 strings beside the text, without a data URL, and the token limit sits
    // inside options.
    EXPECT_EQ(
        buildProtocolPayload(AiApiProtocol::ollamaChat, request("qwen", QByteArray("ab"))).dump(),
        R"({"model":"qwen","messages":[{"role":"system","content":"S"},{"role":"user","content":"U","images":["YWI="]}],)"
        R"("stream":false,"options":{"temperature":0,"num_predict":1024}})");
}

TEST(AiChatProtocolsTest, AuthenticationHeaders)
{
    using Headers = QList<std::pair<QByteArray, QByteArray>>;
    // The key is trimmed before use, and an empty key produces no authorization header, not one
    // with an empty value.
    EXPECT_EQ(aiAuthenticationHeaders(AiApiProtocol::openaiCompatible, QStringLiteral(" k ")),
              (Headers{{"authorization", "Bearer k"}}));
    EXPECT_EQ(aiAuthenticationHeaders(AiApiProtocol::openaiCompatible, QString()), Headers());
    // The version header does not depend on the key, so it is sent even when there is none.
    EXPECT_EQ(aiAuthenticationHeaders(AiApiProtocol::anthropicMessages, QString()),
              (Headers{{"anthropic-version", "2023-06-01"}}));
    EXPECT_EQ(aiAuthenticationHeaders(AiApiProtocol::anthropicMessages, QStringLiteral("k")),
              (Headers{{"x-api-key", "k"}, {"anthropic-version", "2023-06-01"}}));
    EXPECT_EQ(aiAuthenticationHeaders(AiApiProtocol::geminiGenerateContent, QStringLiteral("k")),
              (Headers{{"x-goog-api-key", "k"}}));
    EXPECT_EQ(aiAuthenticationHeaders(AiApiProtocol::ollamaChat, QStringLiteral("k")),
              (Headers{{"authorization", "Bearer k"}}));
}

TEST(AiChatProtocolsTest, ReplyTexts)
{
    // Parts of another type are skipped, which keeps the model's reasoning out of the reply.
    EXPECT_EQ(
        replyOf(
            AiApiProtocol::openaiCompatible,
            R"({"choices":[{"message":{"content":[{"type":"reasoning","text":"hmm"},{"type":"text","text":"ok"}]}}]})"),
        QStringLiteral("ok"));
    EXPECT_EQ(replyOf(AiApiProtocol::openaiCompatible, R"({"choices":[{"text":"plain"}]})"), QStringLiteral("plain"));
    // Content that is present but empty counts as an empty reply, while an empty choices list is
    // refused below.
    EXPECT_EQ(replyOf(AiApiProtocol::openaiCompatible, R"({"choices":[{"message":{"content":""}}]})"), QString());
    // Text parts are joined with a line break. A part without a type is taken as text; a thinking
    // part is left out.
    EXPECT_EQ(replyOf(AiApiProtocol::anthropicMessages,
                      R"({"content":[{"type":"thinking","text":"x"},{"type":"text","text":"a"},{"text":"b"}]})"),
              QStringLiteral("a\nb"));
    // Here the thought flag, not a type, marks the part to skip.
    EXPECT_EQ(replyOf(AiApiProtocol::geminiGenerateContent,
                      R"({"candidates":[{"content":{"parts":[{"text":"t","thought":true},{"text":"g"}]}}]})"),
              QStringLiteral("g"));
    // Three reply shapes are accepted for this protocol, the last being the OpenAI one.
    EXPECT_EQ(replyOf(AiApiProtocol::ollamaChat, R"({"message":{"content":"o"}})"), QStringLiteral("o"));
    EXPECT_EQ(replyOf(AiApiProtocol::ollamaChat, R"({"response":"r"})"), QStringLiteral("r"));
    EXPECT_EQ(replyOf(AiApiProtocol::ollamaChat, R"({"choices":[{"message":{"content":"c"}}]})"), QStringLiteral("c"));

    struct Refusal {
        AiApiProtocol protocol;
        const char* reply;
        const char* message;
    };
    // Replies that hold nothing but thinking are treated like missing content. Each message names
    // the path that was looked for, except for the first, where the top level is not an object.
    const Refusal refusals[] = {
        {AiApiProtocol::openaiCompatible, R"([])", "AI 接口响应结构不受支持"},
        {AiApiProtocol::openaiCompatible, R"({"choices":[]})", "AI 接口响应缺少 choices[0].message.content"},
        {AiApiProtocol::anthropicMessages, R"({"content":[{"type":"thinking","text":"x"}]})",
         "Anthropic 接口响应缺少 content[].text"},
        {AiApiProtocol::geminiGenerateContent,
         R"({"candidates":[{"content":{"parts":[{"text":"t","thought":true}]}}]})",
         "Gemini 接口响应缺少 candidates[0].content.parts"},
        {AiApiProtocol::ollamaChat, R"({"done":true})", "Ollama 接口响应缺少 message.content"},
    };
    // Extraction runs inside the lambda so that expectFailure can catch what it throws and compare
    // both code and message.
    for (const Refusal& r : refusals)
        test::expectFailure([&] { (void)(replyOf(r.protocol, r.reply)); }, FailureCode::validation,
                            QString::fromUtf8(r.message));
}
