// The AI chat client against a loopback peer of ours: the four protocols'
// requests and replies, statuses, sizes, stalls, a closed port and a TLS
// peer it cannot trust, each failure with its text; every client it made is
// gone after each call.
#include "data/recognition/http/ai_bill_parser_client.h"

#include "loopback_chat_server.h"
#include "support/failure_expect.h"
#include "support/test_support.h"

#include <QNetworkAccessManager>
#include <QPointer>
#include <QProcess>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::recognition;
using auto_bill::AiApiProtocol;
using auto_bill::AiBillParserConfig;

namespace {

const QByteArray kBill = R"({"bills":[{"type":"expense","amount":"35.00","category":"餐饮","remark":"午饭"}]})";

// The reply of each protocol carrying `text`.
QByteArray replyOf(AiApiProtocol protocol, const QByteArray& text)
{
    const std::string t = text.toStdString();
    Json reply;
    switch (protocol) {
    case AiApiProtocol::openaiCompatible: reply = {{"choices", {{{"message", {{"content", t}}}}}}}; break;
    case AiApiProtocol::anthropicMessages: reply = {{"content", {{{"type", "text"}, {"text", t}}}}}; break;
    case AiApiProtocol::geminiGenerateContent:
        reply = {{"candidates", {{{"content", {{"parts", {{{"text", t}}}}}}}}}};
        break;
    case AiApiProtocol::ollamaChat: reply = {{"message", {{"role", "assistant"}, {"content", t}}}}; break;
    }
    return QByteArray::fromStdString(reply.dump());
}

class AiClientTest : public ::testing::Test {
public:
    LoopbackChatServer server;
    TrackedHttpClients clients;
    net::HttpClientFactory factory = clients.factory;
    OpenAiCompatibleBillParserClient client{factory};

    AiBillParserConfig config(AiApiProtocol protocol = AiApiProtocol::openaiCompatible,
                              const char* model = "gpt-4o-mini")
    {
        AiBillParserConfig c;
        c.enabled = true;
        c.protocol = protocol;
        c.baseUrl = server.baseUrl();
        c.model = QString::fromUtf8(model);
        c.apiKey = QStringLiteral("sk-test");
        return c;
    }
    void expectAllClientsGone() { clients.expectAllGone(); }
    Failure failureOfParse(const AiBillParserConfig& c)
    {
        return failureOf([&] { await(client.parseText(QStringLiteral("午饭35"), c, 1798165861000, {}, {})); });
    }
};

} // namespace

TEST_F(AiClientTest, ParsesATextInEachProtocol)
{
    struct Case {
        AiApiProtocol protocol;
        const char* model;
        const char* path;
        const char* authHeader;
        const char* authValue;
    };
    const Case cases[] = {
        {AiApiProtocol::openaiCompatible, "gpt-4o-mini", "/v1/chat/completions", "authorization", "Bearer sk-test"},
        {AiApiProtocol::anthropicMessages, "claude-3-5-haiku", "/v1/messages", "x-api-key", "sk-test"},
        {AiApiProtocol::geminiGenerateContent, "gemini-1.5-pro", "/v1beta/models/gemini-1.5-pro:generateContent",
         "x-goog-api-key", "sk-test"},
        {AiApiProtocol::ollamaChat, "qwen2.5", "/api/chat", "authorization", "Bearer sk-test"},
    };
    for (const Case& c : cases) {
        server.requests.clear();
        server.plan = {200, replyOf(c.protocol, kBill)};
        const auto bills = await(client.parseText(QStringLiteral("午饭35"), config(c.protocol, c.model), 1798165861000,
                                                  {QStringLiteral("餐饮")}, {}));
        ASSERT_EQ(bills.size(), 1);
        EXPECT_EQ(bills[0].amount.decimal(), QStringLiteral("35.00"));
        EXPECT_EQ(bills[0].type, 0);
        ASSERT_EQ(server.requests.size(), 1);
        const RecordedRequest& r = server.requests[0];
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.target, c.path);
        EXPECT_EQ(r.headers.value(c.authHeader), c.authValue);
        EXPECT_EQ(r.headers.value("accept"), "application/json");
        EXPECT_EQ(r.headers.value("content-type"), "application/json; charset=utf-8");
        EXPECT_EQ(r.headers.value("content-length").toLongLong(), r.body.size());
        const Json body = Json::parse(r.body.toStdString());
        EXPECT_NE(body.dump().find("午饭35"), std::string::npos);
    }
    expectAllClientsGone();
}

TEST_F(AiClientTest, HeadersAndImagesOnTheWire)
{
    server.plan = {200, replyOf(AiApiProtocol::anthropicMessages, "收银小票\n合计 35.00")};
    AiBillParserConfig anthropic = config(AiApiProtocol::anthropicMessages, "claude");
    anthropic.apiKey.clear();
    EXPECT_EQ(await(client.transcribeImage(QByteArray("\x89PNG\r\n\x1A\nxxxx"), anthropic, QString())),
              QStringLiteral("收银小票\n合计 35.00"));
    const RecordedRequest& r = server.requests.last();
    EXPECT_EQ(r.headers.value("anthropic-version"), "2023-06-01");
    EXPECT_FALSE(r.headers.contains("x-api-key"));
    const Json body = Json::parse(r.body.toStdString());
    EXPECT_EQ(body["messages"][0]["content"][0]["type"], "image");
    EXPECT_EQ(body["messages"][0]["content"][0]["source"]["media_type"], "image/png");

    server.plan = {200, replyOf(AiApiProtocol::openaiCompatible, "OK")};
    AiBillParserConfig custom = config();
    custom.customHeaders = {{QStringLiteral("authorization"), QStringLiteral("Token abc")},
                            {QStringLiteral("X-Extra"), QStringLiteral("1")}};
    await(client.transcribeImage(QByteArray("\xFF\xD8\xFFxx"), custom, QStringLiteral("a.jpg")));
    EXPECT_EQ(server.requests.last().headers.value("authorization"), "Token abc");
    EXPECT_EQ(server.requests.last().headers.value("x-extra"), "1");
    const Json image = Json::parse(server.requests.last().body.toStdString());
    EXPECT_EQ(image["messages"][0]["content"][1]["image_url"]["url"], "data:image/jpeg;base64,/9j/eHg=");
    expectAllClientsGone();
}

TEST_F(AiClientTest, StatusesSizesAndBodies)
{
    const QByteArray cap(4194304, ' ');
    struct Case {
        PlannedReply reply;
        FailureCode code;
        const char* message;
    };
    const Case cases[] = {
        {{500, QByteArray(5 * 1024 * 1024, 'x'), "text/plain"}, FailureCode::validation, "AI 接口响应体积超出限制"},
        {{500, QByteArray(5 * 1024 * 1024, 'x'), "text/plain", true},
         FailureCode::validation,
         "AI 接口响应体积超出限制"},
        {{403, "forbidden", "text/plain"}, FailureCode::authRequired, "AI 接口鉴权未通过（HTTP 403），请检查 API Key"},
        {{401, "{}"}, FailureCode::authRequired, "AI 接口鉴权未通过（HTTP 401），请检查 API Key"},
        {{500, "{}"}, FailureCode::remoteUnavailable, "AI 接口请求失败（HTTP 500）"},
        {{302, ""}, FailureCode::remoteUnavailable, "AI 接口请求失败（HTTP 302）"},
        {{200, "not json", "text/plain"}, FailureCode::validation, "AI 接口返回的不是有效 JSON"},
        {{200, R"({"error":{"code":"invalid_api_key","message":"bad key"}})"},
         FailureCode::authRequired,
         "AI 接口返回错误：bad key"},
        {{200, "[]"}, FailureCode::validation, "AI 接口响应结构不受支持"},
        {{200, replyOf(AiApiProtocol::openaiCompatible, "no bill here")},
         FailureCode::validation,
         "AI 返回内容不是有效 JSON"},
    };
    for (const Case& c : cases) {
        server.plan = c.reply;
        const Failure f = failureOfParse(config());
        EXPECT_EQ(f.code(), c.code) << c.message;
        EXPECT_EQ(f.message(), QString::fromUtf8(c.message));
    }

    // Exactly at the cap is read.
    QByteArray exact = replyOf(AiApiProtocol::openaiCompatible, kBill);
    exact.append(QByteArray(4194304 - exact.size(), ' '));
    ASSERT_EQ(exact.size(), 4194304);
    server.plan = {200, exact, "application/json", true};
    EXPECT_EQ(await(client.parseText(QStringLiteral("午饭35"), config(), 1798165861000, {}, {})).size(), 1);
    expectAllClientsGone();
}

TEST_F(AiClientTest, RefusalsBeforeAnyRequest)
{
    expectFailure([&] { await(client.parseText(QStringLiteral("   "), config(), 0, {}, {})); }, FailureCode::validation,
                  QStringLiteral("待识别文本为空"));
    expectFailure([&] { await(client.transcribeImage(QByteArray(), config(), QString())); }, FailureCode::validation,
                  QStringLiteral("所选图片内容为空"));
    AiBillParserConfig off = config();
    off.enabled = false;
    expectFailure([&] { await(client.parseText(QStringLiteral("午饭35"), off, 0, {}, {})); },
                  FailureCode::unsupportedCapability,
                  QStringLiteral("AI 识账未配置：请先填写接口地址与模型名称并启用"));
    // A 1920 x 1920 PNG of about 14 MiB that no decode makes smaller.
    QByteArray png("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\x07\x80\0\0\x07\x80", 24);
    QByteArray noise(14 * 1024 * 1024, '\0');
    QRandomGenerator generator(7);
    generator.fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
    expectFailure([&] { await(client.transcribeImage(png + noise, config(), QStringLiteral("big.png"))); },
                  FailureCode::validation, QStringLiteral("图片体积过大，请裁剪后重试"));
    EXPECT_EQ(server.connections, 0);
}

TEST_F(AiClientTest, ConnectionTestAndBlankReplies)
{
    server.plan = {200, replyOf(AiApiProtocol::openaiCompatible, "OK")};
    const QString status = await(client.testConnection(config(AiApiProtocol::openaiCompatible, " o3-mini ")));
    EXPECT_TRUE(status.startsWith(QStringLiteral("连接正常（OpenAI 兼容 · o3-mini · "))) << status.toStdString();
    EXPECT_TRUE(status.endsWith(QStringLiteral("ms）")));
    const Json body = Json::parse(server.requests.last().body.toStdString());
    EXPECT_EQ(body["max_completion_tokens"], 1024);
    EXPECT_EQ(body["messages"].size(), 1u);

    server.plan = {200, replyOf(AiApiProtocol::geminiGenerateContent, "OK")};
    await(client.testConnection(config(AiApiProtocol::geminiGenerateContent, "gemini-1.5-pro")));
    EXPECT_EQ(Json::parse(server.requests.last().body.toStdString())["generationConfig"]["maxOutputTokens"], 512);

    server.plan = {200, replyOf(AiApiProtocol::openaiCompatible, "  ")};
    expectFailure([&] { await(client.testConnection(config())); }, FailureCode::validation,
                  QStringLiteral("AI 接口返回了空响应"));
    expectFailure([&] { await(client.transcribeImage(QByteArray("GIF89a"), config(), QString())); },
                  FailureCode::validation, QStringLiteral("AI 未识别到图片文字"));
    AiBillParserConfig noModel = config();
    noModel.model.clear();
    expectFailure([&] { await(client.testConnection(noModel)); }, FailureCode::validation,
                  QStringLiteral("启用 AI 识账前请填写模型名称"));
    expectAllClientsGone();
}

TEST_F(AiClientTest, TransportFailures)
{
    // A closed port, with the address's user information kept out of the text.
    AiBillParserConfig closed = config();
    closed.baseUrl = QStringLiteral("http://u:secret@127.0.0.1:1/");
    const Failure refused = failureOfParse(closed);
    EXPECT_EQ(refused.code(), FailureCode::remoteUnavailable);
    EXPECT_TRUE(refused.message().startsWith(QStringLiteral("无法连接 AI 接口："))) << refused.message().toStdString();
    // The user "u" is a letter of the socket's own text, which stays whole.
    EXPECT_EQ(refused.message(), QStringLiteral("无法连接 AI 接口：Connection refused"));

    // A stall: the shortest time-out (2 s clamps to 5 s), waited for once.
    EXPECT_EQ(boundedTimeoutMs(2, 1.0), 5000);
    EXPECT_EQ(boundedTimeoutMs(300, 1.0), 120000);
    server.plan.stall = true;
    AiBillParserConfig quick = config();
    quick.timeoutSeconds = 2;
    QElapsedTimer waited;
    waited.start();
    const Failure stalled = failureOfParse(quick);
    // Qt's coarse timers may fire up to 5 % early.
    EXPECT_GE(waited.elapsed(), 4750);
    EXPECT_LT(waited.elapsed(), 30000);
    EXPECT_EQ(stalled.code(), FailureCode::remoteUnavailable);
    EXPECT_EQ(stalled.message(), QStringLiteral("AI 接口请求超时，请检查网络或服务状态"));
    expectAllClientsGone();
}

// A TLS peer whose self-signed certificate the client does not trust.
TEST_F(AiClientTest, AnUntrustedCertificateIsNoSuccess)
{
    TempDir dir;
    const QString cert = dir.file(QStringLiteral("cert.pem"));
    const QString key = dir.file(QStringLiteral("key.pem"));
    QProcess req;
    req.setStandardOutputFile(QProcess::nullDevice());
    req.setStandardErrorFile(QProcess::nullDevice());
    req.start(QStringLiteral("openssl"),
              {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
               QStringLiteral("-nodes"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
               QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-keyout"), key, QStringLiteral("-out"),
               cert});
    ASSERT_TRUE(req.waitForFinished(60000));
    ASSERT_EQ(req.exitCode(), 0);
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    QProcess tls;
    tls.setProgram(QStringLiteral("openssl"));
    tls.setStandardOutputFile(QProcess::nullDevice());
    tls.setStandardErrorFile(QProcess::nullDevice());
    tls.setArguments({QStringLiteral("s_server"), QStringLiteral("-accept"), QStringLiteral("127.0.0.1:%1").arg(port),
                      QStringLiteral("-cert"), cert, QStringLiteral("-key"), key, QStringLiteral("-www"),
                      QStringLiteral("-quiet")});
    tls.start();
    ASSERT_TRUE(tls.waitForStarted());
    ASSERT_TRUE(waitUntil(
        [&] {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, port);
            return s.waitForConnected(100);
        },
        10000));
    AiBillParserConfig https = config();
    https.baseUrl = QStringLiteral("https://127.0.0.1:%1").arg(port);
    const Failure f = failureOfParse(https);
    EXPECT_EQ(f.code(), FailureCode::remoteUnavailable);
    EXPECT_EQ(f.message(), QStringLiteral("AI 识账请求未完成，请检查接口配置"));
    tls.kill();
    tls.waitForFinished();
    expectAllClientsGone();
}

} // namespace zm::test
