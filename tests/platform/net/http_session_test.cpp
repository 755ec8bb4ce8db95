// The one HTTP client's sessions against a peer on 127.0.0.1 that keeps its
// connections open: requests in one session share a connection, an answer
// that says "Connection: close" leaves none, a kept connection that the
// server drops as the next request arrives is retried once on a new one,
// closing the session ends an exchange under way and every later one, and
// a body goes out in slices with their progress.
#include "platform/net/http_client.h"

#include "support/test_support.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

namespace zm::test {
using namespace zm::net;

namespace {

using Trouble = HttpOutcome::Trouble;

// Answers every request whose head and declared body arrived with 200 and
// "ok", on the connection it came on. `closeAnswers` adds
// "Connection: close" (and closes); `dropSecond` closes a connection
// unanswered when its second request arrives; `stall` answers nothing.
class KeepAlivePeer {
public:
    KeepAlivePeer()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                socket->setParent(&m_server);
                ++connections;
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { serve(socket); });
            }
        });
        m_server.listen(QHostAddress::LocalHost);
    }
    QUrl url(const QString& path = QStringLiteral("/")) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }
    int connections = 0;
    bool closeAnswers = false;
    bool dropSecond = false;
    bool stall = false;
    QList<QByteArray> heads;
    QList<qint64> bodySizes;

private:
    void serve(QTcpSocket* socket)
    {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        for (;;) {
            const qsizetype end = buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QByteArray head = buffer.left(end);
            qint64 length = 0;
            for (const QByteArray& line : head.split('\n'))
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            if (buffer.size() < end + 4 + length)
                return;
            buffer.remove(0, end + 4 + length);
            const int served = ++m_served[socket];
            if (dropSecond && served == 2) {
                socket->abort();
                return;
            }
            heads.append(head);
            bodySizes.append(length);
            if (stall)
                return;
            socket->write(closeAnswers ? "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 2\r\n\r\nok"
                                       : "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
            if (closeAnswers)
                socket->disconnectFromHost();
        }
    }
    std::map<QTcpSocket*, QByteArray> m_buffers;
    std::map<QTcpSocket*, int> m_served;
    QTcpServer m_server;
};

HttpClientRequest getOf(const QUrl& url)
{
    HttpClientRequest r;
    r.url = url;
    r.phaseTimeoutMs = 2000;
    return r;
}

} // namespace

TEST(HttpSessionTest, RequestsShareAConnectionUntilAnAnswerClosesIt)
{
    KeepAlivePeer peer;
    auto session = std::make_shared<HttpSession>(HttpClientFactory());
    for (int i = 0; i < 3; ++i) {
        const HttpOutcome outcome = await(exchangeHttpOnSession(session, getOf(peer.url())));
        EXPECT_EQ(outcome.trouble, Trouble::none);
        EXPECT_EQ(outcome.status, 200);
        EXPECT_EQ(outcome.body, "ok");
    }
    EXPECT_EQ(peer.connections, 1);
    ASSERT_EQ(peer.heads.size(), 3);
    EXPECT_FALSE(peer.heads.first().toLower().contains("connection: close"));

    peer.closeAnswers = true;
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(await(exchangeHttpOnSession(session, getOf(peer.url()))).status, 200);
    // The first answer that closes still came on the kept connection.
    EXPECT_EQ(peer.connections, 2);

    // Without a session every exchange closes its own connection.
    peer.closeAnswers = false;
    const int before = peer.connections;
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(await(exchangeHttp(HttpClientFactory(), getOf(peer.url()))).status, 200);
    EXPECT_EQ(peer.connections, before + 2);
    EXPECT_TRUE(peer.heads.last().toLower().contains("connection: close"));
}

TEST(HttpSessionTest, AKeptConnectionDroppedBeforeTheAnswerIsRetriedOnce)
{
    KeepAlivePeer peer;
    peer.dropSecond = true;
    auto session = std::make_shared<HttpSession>(HttpClientFactory());
    HttpClientRequest put = getOf(peer.url(QStringLiteral("/object")));
    put.method = "PUT";
    put.body = QByteArray(100, 'x');
    EXPECT_EQ(await(exchangeHttpOnSession(session, put)).status, 200);
    const HttpOutcome again = await(exchangeHttpOnSession(session, put));
    EXPECT_EQ(again.trouble, Trouble::none);
    EXPECT_EQ(again.status, 200);
    EXPECT_EQ(peer.connections, 2);
    EXPECT_EQ(peer.bodySizes, (QList<qint64>{100, 100}));
}

TEST(HttpSessionTest, ClosingTheSessionEndsItsExchanges)
{
    KeepAlivePeer peer;
    peer.stall = true;
    auto session = std::make_shared<HttpSession>(HttpClientFactory());
    QTimer::singleShot(50, [&] { session->forceClose(); });
    const HttpOutcome stalled = await(exchangeHttpOnSession(session, getOf(peer.url())));
    EXPECT_EQ(stalled.trouble, Trouble::connection);
    EXPECT_EQ(stalled.status, 0);
    EXPECT_TRUE(session->isClosed());

    const int before = peer.connections;
    const HttpOutcome later = await(exchangeHttpOnSession(session, getOf(peer.url())));
    EXPECT_EQ(later.trouble, Trouble::connection);
    EXPECT_EQ(peer.connections, before) << "a closed session connects no more";
}

TEST(HttpSessionTest, BodiesGoOutInSlicesWithTheirProgress)
{
    KeepAlivePeer peer;
    auto session = std::make_shared<HttpSession>(HttpClientFactory());
    struct Case {
        const char* name;
        qint64 size;
        bool withProgress;
        int slices;
        std::vector<std::pair<qint64, qint64>> progress;
    };
    const Case cases[] = {
        {"a small body", 100, false, 1, {}},
        {"four slices", 100000, true, 4, {{32768, 100000}, {65536, 100000}, {98304, 100000}, {100000, 100000}}},
        {"an empty body", 0, true, 0, {{0, 0}}},
    };
    for (const Case& c : cases) {
        HttpClientRequest put = getOf(peer.url());
        put.method = "PUT";
        put.body = QByteArray(c.size, 'b');
        put.uploadSliceBytes = 32768;
        std::vector<std::pair<qint64, qint64>> progress;
        if (c.withProgress)
            put.onUpload = [&](qint64 done, qint64 total) { progress.emplace_back(done, total); };
        const HttpOutcome outcome = await(exchangeHttpOnSession(session, put));
        EXPECT_EQ(outcome.status, 200) << c.name;
        EXPECT_EQ(outcome.uploadSlices, c.slices) << c.name;
        EXPECT_EQ(progress, c.progress) << c.name;
        EXPECT_EQ(peer.bodySizes.last(), c.size) << c.name;
    }
}

} // namespace zm::test
