// The one HTTP client against peers on 127.0.0.1 that write raw answers: the
// framings (a declared length, chunks with extensions and trailers, a body up
// to the close, an interim 100) read whole however the bytes are cut, each
// broken answer with its kind of trouble, the cap on every framing, the
// connection closed at the cap of an endless body, the phase time-out of a
// head that trickles in against a body that trickles within it, the deadline
// against a body that trickles on, redirects by policy, a 503 with
// Retry-After, and the user information taken out of a text.
#include "platform/net/http_client.h"

#include "support/raw_answer_peer.h"
#include "support/test_support.h"

#include <QDateTime>
#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::net;

namespace {

using Trouble = HttpOutcome::Trouble;

HttpClientRequest requestTo(const QUrl& url, qint64 cap = 4194304)
{
    HttpClientRequest r;
    r.url = url;
    r.method = "POST";
    r.headers = {{"content-type", "application/json"}};
    r.body = "{}";
    r.maxBodyBytes = cap;
    r.phaseTimeoutMs = 250;
    r.deadlineMs = 1000;
    return r;
}

HttpOutcome exchange(const HttpClientRequest& request) { return await(exchangeHttp({}, request)); }

// A peer with one raw answer per path; an unknown path gets a 404.
class PathAnswerPeer {
public:
    PathAnswerPeer()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                socket->setParent(&m_server);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { serve(socket); });
            }
        });
        m_server.listen(QHostAddress::LocalHost);
    }
    QUrl url(const QString& path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }
    std::map<QByteArray, QByteArray> answers;
    QList<QByteArray> paths;

private:
    void serve(QTcpSocket* socket)
    {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n"))
            return;
        const QByteArray path = buffer.split(' ').value(1);
        paths.append(path);
        const auto it = answers.find(path);
        socket->write(it != answers.end() ? it->second : QByteArray("HTTP/1.1 404 X\r\nContent-Length: 0\r\n\r\n"));
        socket->disconnectFromHost();
    }
    std::map<QTcpSocket*, QByteArray> m_buffers;
    QTcpServer m_server;
};

} // namespace

TEST(HttpClientTest, FramingsReadWholeHoweverTheBytesAreCut)
{
    struct Case {
        const char* name;
        QByteArray answer;
        int status;
        QByteArray body;
    };
    const Case cases[] = {
        {"declared length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", 200, "hello"},
        {"chunks with an extension and a trailer",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3;x=1\r\nhel\r\n2\r\nlo\r\n0\r\nX-T: 1\r\n\r\n", 200,
         "hello"},
        {"up to the close", "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nhello", 200, "hello"},
        {"an interim 100 first", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 201 Created\r\nContent-Length: 2\r\n\r\nok",
         201, "ok"},
        {"bytes after the answer", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nokHTTP/1.1 500 X\r\n\r\n", 200, "ok"},
        {"an empty body", "HTTP/1.1 204 No Content\r\n\r\n", 204, ""},
    };
    for (const Case& c : cases) {
        for (const qsizetype piece : {c.answer.size(), qsizetype(3)}) {
            RawAnswerPeer peer;
            peer.pieces = piecesOf(c.answer, piece);
            const HttpOutcome outcome = exchange(requestTo(peer.url()));
            EXPECT_EQ(outcome.trouble, Trouble::none) << c.name << ", pieces of " << piece;
            EXPECT_EQ(outcome.status, c.status) << c.name << ", pieces of " << piece;
            EXPECT_EQ(outcome.body, c.body) << c.name << ", pieces of " << piece;
        }
    }
}

TEST(HttpClientTest, BrokenAnswersGiveTheirKindOfTrouble)
{
    struct Case {
        const char* name;
        QByteArray answer;
        Trouble trouble;
        int status;
    };
    const Case cases[] = {
        {"a status that is no number", "HTTP/1.1 2x0 OK\r\n\r\n", Trouble::protocol, 0},
        {"no HTTP at all", "SSH-2.0-OpenSSH\r\n", Trouble::protocol, 0},
        {"a chunk size that is no number", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
         Trouble::protocol, 200},
        {"closed within the head", "HTTP/1.1 200 OK\r\nContent-Le", Trouble::connection, 0},
        {"closed within a declared body", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhel", Trouble::connection, 200},
        {"closed within the chunks", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhel",
         Trouble::connection, 200},
        {"closed before any answer", "", Trouble::connection, 0},
        {"an error status cut short", "HTTP/1.1 500 X\r\nContent-Length: 10\r\n\r\nhel", Trouble::connection, 500},
    };
    for (const Case& c : cases) {
        RawAnswerPeer peer;
        peer.pieces = {c.answer};
        const HttpOutcome outcome = exchange(requestTo(peer.url()));
        EXPECT_EQ(outcome.trouble, c.trouble) << c.name;
        EXPECT_EQ(outcome.status, c.status) << c.name;
        EXPECT_FALSE(outcome.troubleText.isEmpty()) << c.name;
    }

    // A header that would split into two lines never goes out.
    RawAnswerPeer peer;
    peer.pieces = {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"};
    HttpClientRequest injected = requestTo(peer.url());
    injected.headers = {{"authorization", "Bearer k\r\nX-Injected: 1"}};
    EXPECT_EQ(exchange(injected).trouble, Trouble::protocol);
    EXPECT_EQ(peer.connections, 0);
}

TEST(HttpClientTest, TheCapHoldsForEveryFraming)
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
        const HttpOutcome outcome = exchange(requestTo(peer.url(), 16));
        EXPECT_EQ(outcome.trouble, c.refused ? Trouble::tooLarge : Trouble::none) << c.name;
        if (!c.refused)
            EXPECT_EQ(outcome.body, sixteen) << c.name;
    }
}

TEST(HttpClientTest, AnEndlessBodyIsCutAtTheCap)
{
    RawAnswerPeer peer;
    peer.endless = true;
    EXPECT_EQ(exchange(requestTo(peer.url(), 1 << 20)).trouble, Trouble::tooLarge);
    // The client closed the connection: the peer stops writing.
    ASSERT_TRUE(waitUntil([&] { return peer.closedByClient == 1; }));
    const qint64 written = peer.endlessWritten;
    QCoreApplication::processEvents();
    EXPECT_EQ(peer.endlessWritten, written);
}

TEST(HttpClientTest, AHeadMustArriveWithinThePhaseTimeOutABodyMayTrickle)
{
    // T is 250 ms; a piece every 100 ms.
    RawAnswerPeer slowHead;
    slowHead.pieces = piecesOf("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nX-Pad: 0123456789\r\n\r\nok", 1);
    slowHead.gapMs = 100;
    QElapsedTimer waited;
    waited.start();
    EXPECT_EQ(exchange(requestTo(slowHead.url())).trouble, Trouble::timedOut);
    // The whole head would take 6 s.
    EXPECT_LT(waited.elapsed(), 3000);

    // The head at once, then the body a byte at a time: 420 ms in all,
    // longer than T and within the deadline.
    RawAnswerPeer slowBody;
    slowBody.pieces = QList<QByteArray>{"HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\n"} + piecesOf("abcdef", 1);
    slowBody.gapMs = 70;
    const HttpOutcome outcome = exchange(requestTo(slowBody.url()));
    EXPECT_EQ(outcome.trouble, Trouble::none);
    EXPECT_EQ(outcome.body, "abcdef");
}

TEST(HttpClientTest, ABodyThatTricklesOnEndsAtTheDeadline)
{
    // T is 250 ms; the head declares 1,000,000 bytes, then one byte comes
    // every 100 ms for 20 s: no gap reaches T, the deadline of 1 s ends it.
    RawAnswerPeer trickle;
    trickle.pieces =
        QList<QByteArray>{"HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n"} + piecesOf(QByteArray(200, 'x'), 1);
    trickle.gapMs = 100;
    QElapsedTimer waited;
    waited.start();
    EXPECT_EQ(exchange(requestTo(trickle.url())).trouble, Trouble::timedOut);
    EXPECT_LT(waited.elapsed(), 10000);
    ASSERT_TRUE(waitUntil([&] { return trickle.closedByClient == 1; }));

    // Without a deadline, a body up to the close that trickles on is
    // bounded by the cap alone.
    RawAnswerPeer capped;
    capped.pieces = QList<QByteArray>{"HTTP/1.0 200 OK\r\n\r\n"} + piecesOf(QByteArray(200, 'x'), 1);
    capped.gapMs = 20;
    HttpClientRequest request = requestTo(capped.url(), 10);
    request.deadlineMs = 0;
    EXPECT_EQ(exchange(request).trouble, Trouble::tooLarge);
}

TEST(HttpClientTest, RedirectsFollowThePolicy)
{
    PathAnswerPeer peer;
    const auto redirectTo = [](const QByteArray& location) {
        return "HTTP/1.1 302 Found\r\nLocation: " + location + "\r\nContent-Length: 0\r\n\r\n";
    };
    peer.answers["/a"] = redirectTo("/b");
    peer.answers["/b"] = redirectTo("/c");
    peer.answers["/c"] = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
    peer.answers["/ftp"] = redirectTo("ftp://127.0.0.1/x");
    peer.answers["/nowhere"] = "HTTP/1.1 302 Found\r\nContent-Length: 0\r\n\r\n";

    struct Case {
        const char* name;
        const char* path;
        RedirectPolicy policy;
        int maxRedirects;
        Trouble trouble;
        int status;
        QList<QByteArray> paths;
    };
    const Case cases[] = {
        {"no policy: the 3xx is the answer", "/a", RedirectPolicy::none, 5, Trouble::none, 302, {"/a"}},
        {"followed to the end", "/a", RedirectPolicy::keepHttps, 5, Trouble::none, 200, {"/a", "/b", "/c"}},
        {"exactly the most", "/a", RedirectPolicy::keepHttps, 2, Trouble::none, 200, {"/a", "/b", "/c"}},
        {"one more than the most", "/a", RedirectPolicy::keepHttps, 1, Trouble::redirectRefused, 302, {"/a", "/b"}},
        {"to another scheme", "/ftp", RedirectPolicy::keepHttps, 5, Trouble::redirectRefused, 302, {"/ftp"}},
        {"without a Location", "/nowhere", RedirectPolicy::keepHttps, 5, Trouble::none, 302, {"/nowhere"}},
    };
    for (const Case& c : cases) {
        peer.paths.clear();
        HttpClientRequest request = requestTo(peer.url(QString::fromLatin1(c.path)));
        request.method = "GET";
        request.body.clear();
        request.redirects = c.policy;
        request.maxRedirects = c.maxRedirects;
        const HttpOutcome outcome = exchange(request);
        EXPECT_EQ(outcome.trouble, c.trouble) << c.name;
        EXPECT_EQ(outcome.status, c.status) << c.name;
        EXPECT_EQ(peer.paths, c.paths) << c.name;
        if (c.status == 200)
            EXPECT_EQ(outcome.url, peer.url(QStringLiteral("/c"))) << c.name;
    }
}

TEST(HttpClientTest, A503CarriesItsRetryAfterAndHeaders)
{
    const qint64 now = QDateTime(QDate(2026, 12, 31), QTime(1, 0), Qt::UTC).toMSecsSinceEpoch();
    struct Case {
        const char* name;
        QByteArray retryAfter;
        std::optional<qint64> delayMs;
    };
    const Case cases[] = {
        {"seconds", "Retry-After: 7\r\n", 7000},
        {"an HTTP date", "Retry-After: Thu, 31 Dec 2026 01:00:30 GMT\r\n", 30000},
        {"none", "", std::nullopt},
    };
    for (const Case& c : cases) {
        RawAnswerPeer peer;
        peer.pieces = {"HTTP/1.1 503 Busy\r\n" + c.retryAfter
                       + "X-Twice: a\r\nx-twice: b\r\nContent-Length: 4\r\n\r\nbusy"};
        const HttpOutcome outcome = exchange(requestTo(peer.url()));
        EXPECT_EQ(outcome.trouble, Trouble::none) << c.name;
        EXPECT_EQ(outcome.status, 503) << c.name;
        EXPECT_EQ(outcome.body, "busy") << c.name;
        EXPECT_EQ(outcome.retryAfterMs(now), c.delayMs) << c.name;
        EXPECT_EQ(outcome.header("X-TWICE"), QStringLiteral("a, b")) << c.name;
    }
}

TEST(HttpClientTest, TheUserInformationLeavesOnlyTheAddress)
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

} // namespace zm::test
