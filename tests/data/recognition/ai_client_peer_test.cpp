// The AI chat client end to end against the npm peer @dwmkerr/mock-llm
// (tests/peers/package.json, its rules in tests/peers/mock-llm.yaml), run
// by Node on 127.0.0.1 and a free port, started and stopped by its PID: each
// protocol's path and reply shape, a bill parsed from each, the echo of what
// the peer read (model, temperature, token limit, authentication), the
// connection test and the peer's 403.
#include "data/recognition/http/ai_bill_parser_client.h"

#include "support/failure_expect.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::recognition;
using auto_bill::AiApiProtocol;
using auto_bill::AiBillParserConfig;

namespace {

// Runs the peer as a child process for the lifetime of the object. Its two public fields tell the
// outcomes apart: port 0 means main.js was not found and nothing started, while a port with ready
// false means that node did not start or did not accept a connection in time.
class MockLlmPeer {
public:
    MockLlmPeer()
    {
        const QString peers = qEnvironmentVariable("ZM_SOURCE_DIR") + QStringLiteral("/tests/peers");
        const QString main = peers + QStringLiteral("/node_modules/@dwmkerr/mock-llm/dist/main.js");
        if (!QFile::exists(main))
            return;
        // Listening without a port number lets the system pick a free one. The number is read
        // before close(), because a closed server reports 0, and the probe has to be closed before
        // node starts so that the peer can bind the same port.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        port = probe.serverPort();
        probe.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOST"), QStringLiteral("127.0.0.1"));
        env.insert(QStringLiteral("PORT"), QString::number(port));
        m_process.setProcessEnvironment(env);
        // Standard error joins standard output here, so output() can show a startup error in the
        // failed assertion.
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral("node"),
                        {main, QStringLiteral("--config"), peers + QStringLiteral("/mock-llm.yaml")});
        if (!m_process.waitForStarted())
            return;
        // A started process is not yet a listening one, so the port is tried with a fresh socket,
        // 100 ms a try, until one connects or 15 s have passed.
        ready = waitUntil(
            [&] {
                QTcpSocket s;
                s.connectToHost(QHostAddress::LocalHost, port);
                return s.waitForConnected(100);
            },
            15000);
    }
    // Covers a failed or skipped start too: the process is then not running and there is nothing
    // to kill. Waiting after the kill lets the child end before QProcess itself is destroyed.
    ~MockLlmPeer()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(port); }
    // Reading drains the buffer, so a second call returns just what arrived since the first.
    QString output() { return QString::fromUtf8(m_process.readAll()); }

    quint16 port = 0;
    bool ready = false;

private:
    QProcess m_process;
};

AiBillParserConfig peerConfig(const QString& base, AiApiProtocol protocol, const char* model, const char* key)
{
    AiBillParserConfig c;
    c.enabled = true;
    c.protocol = protocol;
    c.baseUrl = base;
    c.model = QString::fromUtf8(model);
    c.apiKey = QString::fromUtf8(key);
    return c;
}

} // namespace

TEST(AiClientPeerTest, FourProtocolsAgainstTheMockEndpoint)
{
    MockLlmPeer peer;
    // A missing installation skips the test, but a peer that is installed and does not come up
    // fails it at the next assertion.
    if (!peer.port)
        GTEST_SKIP() << "the npm test peers are not installed (scripts/setup installs them)";
    ASSERT_TRUE(peer.ready) << peer.output().toStdString();
    OpenAiCompatibleBillParserClient client({});

    // The echo fields are strings because the peer reports what it read as text. echoModel differs
    // from model where the model travels in the path: "models/gemini-1.5-pro" under "/v1beta"
    // comes back as the whole path with ":generateContent".
    struct Case {
        AiApiProtocol protocol;
        const char* base;
        const char* model;
        const char* key;
        const char* echoModel;
        const char* temperature;
        const char* limit;
        const char* auth;
    };
    const Case cases[] = {
        {AiApiProtocol::openaiCompatible, "", "gpt-4o-mini", "sk-o", "gpt-4o-mini", "0", "1024", "Bearer sk-o"},
        {AiApiProtocol::anthropicMessages, "/v1", "claude-3-5-haiku", "sk-a", "claude-3-5-haiku", "0", "1024", "sk-a"},
        {AiApiProtocol::geminiGenerateContent, "/v1beta", "models/gemini-1.5-pro", "sk-g",
         "/v1beta/models/gemini-1.5-pro:generateContent", "0", "1024", "sk-g"},
        {AiApiProtocol::ollamaChat, "", "qwen2.5", "sk-l", "qwen2.5", "0", "1024", "Bearer sk-l"},
    };
    for (const Case& c : cases) {
        const AiBillParserConfig config =
            peerConfig(peer.baseUrl() + QString::fromUtf8(c.base), c.protocol, c.model, c.key);
        const auto bills = await(client.parseText(QStringLiteral("午饭35"), config, 1798165861000, {}, {}));
        // Has to be an ASSERT, since the next lines index bills[0] and an empty list would be read
        // out of range.
        ASSERT_EQ(bills.size(), 1) << c.model;
        EXPECT_EQ(bills[0].type, 0);
        EXPECT_EQ(bills[0].amount.decimal(), QStringLiteral("35.00"));

        // The same text is sent again through dispatchChat, because parseText returns finished
        // bills and the echo is visible just in the raw reply, which is itself JSON.
        const QString reply = await(client.dispatchChat(config, QStringLiteral("午饭35")));
        const Json echo = Json::parse(reply.toStdString())["echo"];
        EXPECT_EQ(echo["model"], c.echoModel) << c.model;
        EXPECT_EQ(echo["temperature"], c.temperature) << c.model;
        EXPECT_EQ(echo["limit"], c.limit) << c.model;
        EXPECT_EQ(echo["auth"], c.auth) << c.model;
        if (c.protocol == AiApiProtocol::anthropicMessages)
            EXPECT_EQ(echo["version"], "2023-06-01");

        EXPECT_TRUE(await(client.testConnection(config)).startsWith(QStringLiteral("连接正常（"))) << c.model;
    }

    // A reasoning model: no temperature, the completion limit.
    const QString reasoning = await(client.dispatchChat(
        peerConfig(peer.baseUrl(), AiApiProtocol::openaiCompatible, "o3-mini", "sk-o"), QStringLiteral("午饭35")));
    const Json echo = Json::parse(reasoning.toStdString())["echo"];
    // This is the string "null", not a JSON null; a sent temperature would show as "0", as in the
    // rows above.
    EXPECT_EQ(echo["temperature"], "null");
    EXPECT_EQ(echo["completionLimit"], "1024");

    expectFailure(
        [&] {
            // The await stays inside the lambda, so the failure is thrown where expectFailure can
            // catch it.
            await(client.parseText(QStringLiteral("error-403"),
                                   peerConfig(peer.baseUrl(), AiApiProtocol::openaiCompatible, "m", "sk-bad"), 0, {},
                                   {}));
        },
        FailureCode::authRequired, QStringLiteral("AI 接口鉴权未通过（HTTP 403），请检查 API Key"));
}

} // namespace zm::test
