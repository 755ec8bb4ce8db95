// The recognition clients' requests over the one HTTP client, against peers
// on 127.0.0.1: each kind of broken answer fails with the endpoint's own
// text, and the request's head on the wire.
#include "data/recognition/http/bounded_http.h"

#include "loopback_chat_server.h"
#include "support/failure_expect.h"
#include "support/raw_answer_peer.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::recognition;

namespace {

// The default cap is 4 MiB (4 * 1024 * 1024 = 4194304 bytes), far above the short answers used
// here, so a row fails for its broken bytes and not for its size.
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

TEST(BoundedHttpTest, BrokenAnswersFailWithTheirKind)
{
    struct Case {
        const char* name;
        QByteArray answer;
        FailureCode code;
        QString message; // a prefix when it ends in "："
    };
    // The prefix tells two kinds apart: the connection text is for an answer that stops early,
    // such as 3 bytes "hel" of a declared 10, and the protocol text is for bytes that cannot be
    // read as HTTP.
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
        // A new peer for each row, so no connection or leftover bytes of one broken answer reach
        // the next.
        RawAnswerPeer peer;
        peer.pieces = {c.answer};
        const Failure f = failureOf([&] { exchange(requestTo(peer.url())); });
        EXPECT_EQ(f.code(), c.code) << c.name;
        // For a prefix row the message must also be longer than the prefix, so an empty detail
        // after the colon fails. The HTTP 500 row has no colon and is compared whole: its status
        // decides the failure even though the body is cut short.
        if (c.message.endsWith(QStringLiteral("："))) {
            EXPECT_TRUE(f.message().startsWith(c.message)) << c.name << ": " << f.message().toStdString();
            EXPECT_GT(f.message().size(), c.message.size()) << c.name;
        } else {
            EXPECT_EQ(f.message(), c.message) << c.name;
        }
    }
}

TEST(BoundedHttpTest, TheRequestHeadOnTheWire)
{
    LoopbackChatServer server;
    server.plan = {200, "{}"};
    BoundedHttpRequest request;
    request.url = QUrl(server.baseUrl() + QStringLiteral("/v1/a%20b?key=1&q=%E5%8D%88#frag"));
    // The false length of 999 must give way to the real one, 3 for "abc", while the caller's
    // Accept-Encoding goes out as given.
    request.headers = {{"Accept-Encoding", "gzip"}, {"content-length", "999"}, {"X-One", "1"}};
    request.body = "abc";
    EXPECT_EQ(exchange(request), "{}");
    ASSERT_EQ(server.requests.size(), 1);
    // A reference into the server's list: the next exchange appends to that list and may move its
    // elements, so r is not to be read after it.
    const RecordedRequest& r = server.requests[0];
    EXPECT_EQ(r.method, "POST");
    // The percent escapes arrive as written, neither decoded nor escaped twice, and the fragment
    // stays behind.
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
    // One odd byte among equal ones gives the body a position to check: a slice sent in the wrong
    // place would otherwise compare equal as long as the length was right.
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
    // An unchanged count shows that the refusal comes before any connection is opened, not after a
    // part of the head was sent.
    EXPECT_EQ(server.connections, before);
}

} // namespace zm::test
