// The recognition clients' own HTTP/1.1 reader against peers on 127.0.0.1
// that write raw answers: the framings (a declared length, chunks with
// extensions and trailers, a body up to the close, an interim 100) read
// whole however the bytes are cut, each broken answer failing with its
// kind's text, the cap on every framing, the connection closed at the cap of
// an endless body, the time-out of a head that trickles in against a body
// that trickles within it, the whole exchange's deadline against a body that
// trickles on, the user information taken out of a text, and the request's
// head on the wire.
#include "data/recognition/http/bounded_http.h"

#include "loopback_chat_server.h"
#include "support/failure_expect.h"
#include "support/test_support.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include <map>

namespace zm::test {
using namespace zm::recognition;

namespace {

// `bytes` cut into pieces of `size` bytes (the last one shorter).
QList<QByteArray> piecesOf(const QByteArray& bytes, qsizetype size)
{
    QList<QByteArray> out;
    for (qsizetype at = 0; at < bytes.size(); at += size)
        out.append(bytes.mid(at, size));
    return out;
}

// A peer that reads each request's head (and the body it declares), then
// writes the answer's `pieces`, one every `gapMs` (0: on successive turns of
// the event loop), and closes; or, with `endless`, writes a chunked body
// without end as its socket drains.
class RawAnswerPeer {
public:
    RawAnswerPeer()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                socket->setParent(&m_server);
                ++connections;
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { serve(socket); });
                QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket] { feedEndless(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
                    ++closedByClient;
                    m_buffers.erase(socket);
                    m_endless.remove(socket);
                    socket->deleteLater();
                });
            }
        });
        m_server.listen(QHostAddress::LocalHost);
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/v1/x").arg(m_server.serverPort())); }

    QList<QByteArray> pieces;
    int gapMs = 0;
    bool endless = false;
    int connections = 0;
    int closedByClient = 0;
    qint64 endlessWritten = 0;

private:
    void serve(QTcpSocket* socket)
    {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const qsizetype at = buffer.toLower().indexOf("content-length:");
        const qint64 length =
            at < 0 ? 0 : buffer.mid(at + 15, buffer.indexOf('\r', at) - at - 15).trimmed().toLongLong();
        if (buffer.size() < end + 4 + length)
            return;
        buffer.clear();
        if (endless) {
            socket->write("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
            m_endless.insert(socket);
            return feedEndless(socket);
        }
        writeFrom(QPointer<QTcpSocket>(socket), 0);
    }
    void writeFrom(QPointer<QTcpSocket> socket, qsizetype at)
    {
        if (!socket || socket->state() != QAbstractSocket::ConnectedState)
            return;
        if (at >= pieces.size())
            return socket->disconnectFromHost();
        socket->write(pieces[at]);
        socket->flush();
        QTimer::singleShot(gapMs, socket, [this, socket, at] { writeFrom(socket, at + 1); });
    }
    void feedEndless(QTcpSocket* socket)
    {
        if (!m_endless.contains(socket))
            return;
        while (socket->bytesToWrite() < 4 * 65536) {
            socket->write("10000\r\n" + QByteArray(65536, ' ') + "\r\n");
            endlessWritten += 65536;
        }
    }

    std::map<QTcpSocket*, QByteArray> m_buffers;
    QSet<QTcpSocket*> m_endless;
    QTcpServer m_server;
};

BoundedHttpRequest requestTo(const QUrl& url, qint64 cap = 4194304)
{
    BoundedHttpRequest r;
    r.url = url;
    r.headers = {{"content-type", "application/json"}};
    r.body = "{}";
    r.maxBodyBytes = cap;
    return r;
}

// The exchange with T = 250 ms (5 s scaled by 0.05).
QByteArray exchange(const BoundedHttpRequest& request)
{
    return await(exchangeBoundedHttp({}, request, aiHttpTexts(), 0.05));
}

} // namespace

TEST(BoundedHttpTest, FramingsReadWholeHoweverTheBytesAreCut)
{
    struct Case {
        const char* name;
        QByteArray answer;
        QByteArray body;
    };
    const Case cases[] = {
        {"declared length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", "hello"},
        {"chunks with an extension and a trailer",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3;x=1\r\nhel\r\n2\r\nlo\r\n0\r\nX-T: 1\r\n\r\n",
         "hello"},
        {"up to the close", "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nhello", "hello"},
        {"an interim 100 first", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 201 Created\r\nContent-Length: 2\r\n\r\nok",
         "ok"},
        {"bytes after the answer", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nokHTTP/1.1 500 X\r\n\r\n", "ok"},
        {"an empty body", "HTTP/1.1 204 No Content\r\n\r\n", ""},
    };
    for (const Case& c : cases) {
        for (const qsizetype piece : {c.answer.size(), qsizetype(3)}) {
            RawAnswerPeer peer;
            peer.pieces = piecesOf(c.answer, piece);
            EXPECT_EQ(exchange(requestTo(peer.url())), c.body) << c.name << ", pieces of " << piece;
        }
    }
}

TEST(BoundedHttpTest, BrokenAnswersFailWithTheirKind)
{
    struct Case {
        const char* name;
        QByteArray answer;
        FailureCode code;
        QString message; // a prefix when it ends in "："
    };
    const QString connection = QStringLiteral("无法连接 AI 接口：");
    const QString protocol = QStringLiteral("AI 接口通信异常：");
    const Case cases[] = {
        {"a status that is no number", "HTTP/1.1 2x0 OK\r\n\r\n", FailureCode::remoteUnavailable, protocol},
        {"no HTTP at all", "SSH-2.0-OpenSSH\r\n", FailureCode::remoteUnavailable, protocol},
        {"a chunk size that is no number", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
         FailureCode::remoteUnavailable, protocol},
        {"closed within the head", "HTTP/1.1 200 OK\r\nContent-Le", FailureCode::remoteUnavailable, connection},
        {"closed within a declared body", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhel",
         FailureCode::remoteUnavailable, connection},
        {"closed within the chunks", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhel",
         FailureCode::remoteUnavailable, connection},
        {"closed before any answer", "", FailureCode::remoteUnavailable, connection},
        {"an error status cut short", "HTTP/1.1 500 X\r\nContent-Length: 10\r\n\r\nhel", FailureCode::remoteUnavailable,
         QStringLiteral("AI 接口请求失败（HTTP 500）")},
    };
    for (const Case& c : cases) {
        RawAnswerPeer peer;
        peer.pieces = {c.answer};
        const Failure f = failureOf([&] { exchange(requestTo(peer.url())); });
        EXPECT_EQ(f.code(), c.code) << c.name;
        if (c.message.endsWith(QStringLiteral("："))) {
            EXPECT_TRUE(f.message().startsWith(c.message)) << c.name << ": " << f.message().toStdString();
            EXPECT_GT(f.message().size(), c.message.size()) << c.name;
        } else {
            EXPECT_EQ(f.message(), c.message) << c.name;
        }
    }
}

TEST(BoundedHttpTest, TheCapHoldsForEveryFraming)
{
    const QByteArray sixteen = "0123456789abcdef";
    struct Case {
        const char* name;
        QByteArray answer;
        bool refused;
    };
    const Case cases[] = {
        {"declared at the cap", "HTTP/1.1 200 OK\r\nContent-Length: 16\r\n\r\n" + sixteen, false},
        {"declared past the cap", "HTTP/1.1 200 OK\r\nContent-Length: 17\r\n\r\n" + sixteen + "!", true},
        {"declared past the cap, body never sent", "HTTP/1.1 500 X\r\nContent-Length: 999999999\r\n\r\n", true},
        {"chunks to the cap",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n8\r\n01234567\r\n8\r\n89abcdef\r\n0\r\n\r\n", false},
        {"chunks past the cap",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\n" + sixteen + "\r\n1\r\n!\r\n", true},
        {"up to the close, past the cap", "HTTP/1.0 200 OK\r\n\r\n" + sixteen + "!", true},
    };
    for (const Case& c : cases) {
        RawAnswerPeer peer;
        peer.pieces = piecesOf(c.answer, 5);
        const auto run = [&] { return exchange(requestTo(peer.url(), 16)); };
        if (c.refused)
            expectFailure(run, FailureCode::validation, QStringLiteral("AI 接口响应体积超出限制"));
        else
            EXPECT_EQ(run(), sixteen) << c.name;
    }
}

TEST(BoundedHttpTest, AnEndlessBodyIsCutAtTheCap)
{
    RawAnswerPeer peer;
    peer.endless = true;
    expectFailure([&] { exchange(requestTo(peer.url(), 1 << 20)); }, FailureCode::validation,
                  QStringLiteral("AI 接口响应体积超出限制"));
    // The client closed the connection: the peer stops writing.
    ASSERT_TRUE(waitUntil([&] { return peer.closedByClient == 1; }));
    const qint64 written = peer.endlessWritten;
    QCoreApplication::processEvents();
    EXPECT_EQ(peer.endlessWritten, written);
}

TEST(BoundedHttpTest, AHeadMustArriveWithinTheTimeOutABodyMayTrickle)
{
    // T is 250 ms; a piece every 100 ms.
    RawAnswerPeer slowHead;
    slowHead.pieces = piecesOf("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nX-Pad: 0123456789\r\n\r\nok", 1);
    slowHead.gapMs = 100;
    QElapsedTimer waited;
    waited.start();
    expectFailure([&] { exchange(requestTo(slowHead.url())); }, FailureCode::remoteUnavailable,
                  QStringLiteral("AI 接口请求超时，请检查网络或服务状态"));
    // The whole head would take 6 s.
    EXPECT_LT(waited.elapsed(), 3000);

    // The head at once, then the body a byte at a time: 420 ms in all,
    // longer than T and within the whole exchange's 4 × T.
    RawAnswerPeer slowBody;
    slowBody.pieces = QList<QByteArray>{"HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\n"} + piecesOf("abcdef", 1);
    slowBody.gapMs = 70;
    EXPECT_EQ(exchange(requestTo(slowBody.url())), "abcdef");
}

TEST(BoundedHttpTest, ABodyThatTricklesOnEndsAtTheWholeExchangesDeadline)
{
    // T is 250 ms; the head declares 1,000,000 bytes, then one byte comes
    // every 100 ms for 20 s: no gap reaches T, the whole exchange's 1 s ends it.
    RawAnswerPeer trickle;
    trickle.pieces =
        QList<QByteArray>{"HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n"} + piecesOf(QByteArray(200, 'x'), 1);
    trickle.gapMs = 100;
    QElapsedTimer waited;
    waited.start();
    expectFailure([&] { exchange(requestTo(trickle.url())); }, FailureCode::remoteUnavailable,
                  QStringLiteral("AI 接口请求超时，请检查网络或服务状态"));
    EXPECT_LT(waited.elapsed(), 10000);
    ASSERT_TRUE(waitUntil([&] { return trickle.closedByClient == 1; }));
}

TEST(BoundedHttpTest, TheUserInformationLeavesOnlyTheAddress)
{
    struct Case {
        const char* url;
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        // The user's name is a letter of the text: the text stays whole.
        {"http://u:secret@127.0.0.1:1/", "Connection refused", "Connection refused"},
        {"http://e@127.0.0.1:1/", "Host unreachable: e", "Host unreachable: e"},
        {"http://u:secret@127.0.0.1:1/", "Error reaching http://u:secret@127.0.0.1:1/ (refused)",
         "Error reaching http://127.0.0.1:1/ (refused)"},
        {"http://e@h.example/", "GET http://e@h.example/ failed: e", "GET http://h.example/ failed: e"},
        {"http://us%40er:p%3As%20s@h.example/", "at http://us%40er:p%3As%20s@h.example/ and us@er:p:s s@h.example",
         "at http://h.example/ and h.example"},
        {"http://h.example/", "Connection refused", "Connection refused"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(withoutUserInfo(QString::fromUtf8(c.text), QUrl(QString::fromUtf8(c.url))),
                  QString::fromUtf8(c.expected))
            << c.url << " / " << c.text;
}

TEST(BoundedHttpTest, TheRequestHeadOnTheWire)
{
    LoopbackChatServer server;
    server.plan = {200, "{}"};
    BoundedHttpRequest request;
    request.url = QUrl(server.baseUrl() + QStringLiteral("/v1/a%20b?key=1&q=%E5%8D%88#frag"));
    request.headers = {{"Accept-Encoding", "gzip"}, {"content-length", "999"}, {"X-One", "1"}};
    request.body = "abc";
    EXPECT_EQ(exchange(request), "{}");
    ASSERT_EQ(server.requests.size(), 1);
    const RecordedRequest& r = server.requests[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, "/v1/a%20b?key=1&q=%E5%8D%88");
    EXPECT_EQ(r.headers.value("host"), "127.0.0.1:" + QByteArray::number(server.port()));
    EXPECT_EQ(r.headers.value("accept-encoding"), "gzip");
    EXPECT_EQ(r.headers.value("content-length"), "3");
    EXPECT_EQ(r.headers.value("x-one"), "1");
    EXPECT_EQ(r.headers.value("connection"), "close");
    EXPECT_FALSE(r.headers.value("user-agent").isEmpty());
    EXPECT_EQ(r.body, "abc");

    // A body of several slices goes out whole.
    QByteArray large(300000, 'z');
    large[123456] = 'y';
    request.body = large;
    exchange(request);
    EXPECT_EQ(server.requests.last().body, large);

    // A header that would split into two lines never goes out.
    const int before = server.connections;
    request.headers = {{"authorization", "Bearer k\r\nX-Injected: 1"}};
    const Failure f = failureOf([&] { exchange(request); });
    EXPECT_EQ(f.code(), FailureCode::remoteUnavailable);
    EXPECT_TRUE(f.message().startsWith(QStringLiteral("AI 接口通信异常："))) << f.message().toStdString();
    EXPECT_EQ(server.connections, before);
}

} // namespace zm::test
