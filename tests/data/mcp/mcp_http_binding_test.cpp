/*
 * Drives the HTTP binding over real loopback sockets: each case binds testHandler to a port the
 * system picks, sends raw request bytes and checks the answer and what becomes of the connection.
 * Bound owns the server and gathers the reasons its disconnect hook is given, so a case can also
 * prove that nothing was reported. The later cases go below HTTP: they occupy ports, fill the
 * kernel's accept queue, shut listening sockets down, or run the test binary again in a network
 * namespace without IPv6. Server and client share the test's thread, so waits have to keep the
 * event loop running.
 */
#include "data/mcp/mcp_http_binding.h"

#include "data/mcp/mcp_http_test_client.h"
#include "support/failure_expect.h"

#include <QCoro/QCoroTask>

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zm::test {
using namespace zm::mcp;
namespace {

constexpr qint64 kLimit = 1048576;

// Reads the body under the 1 MiB limit on /echo and tells its size; answers
// /noread without reading; fails on /throw.
QCoro::Task<McpHttpResponseData> testHandler(McpHttpRequestContext request)
{
    // The exception is not turned into an answer here, so the 500 a client sees is made by the
    // binding.
    if (request.path() == QLatin1String("/throw"))
        throw std::runtime_error("boom");
    // Only the size exception is caught. A body that stalls makes readBody fail in another way,
    // which passes through this handler and leaves the 408 answer to the binding.
    if (request.path() == QLatin1String("/echo")) {
        try {
            const QByteArray body = co_await request.readBody(kLimit);
            co_return McpHttpResponseData{200, {{"x-size", QByteArray::number(body.size())}}, "ok", false};
        } catch (const McpPayloadTooLargeException&) {
            // Of the handler's answers only this one sets the last field to true, and the client
            // is expected to see "Connection: close" with it.
            co_return McpHttpResponseData{413, {}, "Payload Too Large: maximum body size is 1 MiB", true};
        }
    }
    // Reflects what the binding parsed, so tests can check method, joined host header and path
    // from outside. The body is never read on this way, which decides whether the connection can
    // be kept.
    co_return McpHttpResponseData{
        200,
        {{"x-method", request.method().toUtf8()}, {"x-host", request.headers().value(QStringLiteral("host")).toUtf8()}},
        request.path().toUtf8(),
        false};
}

// The hook captures this, so the object has to stay where it was built. disconnects is declared
// before server and is therefore built earlier and destroyed later, which keeps the list valid for
// as long as the server can call the hook.
struct Bound {
    explicit Bound(const QString& host = QStringLiteral("127.0.0.1"), quint16 port = 0,
                   McpHttpTimings timings = {.bodyReadTimeoutMs = 300, .idleTimeoutMs = 15000, .closeGraceMs = 200})
        : server(McpHttpBinding(timings).bind(host, port, testHandler,
                                              [this](const QString& reason) { disconnects.append(reason); }))
    {}
    ~Bound()
    {
        server->close();
        QTest::qWait(1); // lets the ended connections go
        // Runs pending deleteLater requests now, without waiting for an outer event loop to reach
        // them, so that objects of one case do not live on into the next.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    quint16 port() const { return server->port(); }

    QStringList disconnects;
    std::unique_ptr<BoundMcpHttpServer> server;
};

// The declared length is independent of the body given. post("/echo", 100, "only part") announces
// 100 bytes and carries 9, which is how a stalled upload is made.
QByteArray post(const QByteArray& path, qint64 length, const QByteArray& body = {})
{
    return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + QByteArray::number(length) + "\r\n\r\n"
        + body;
}

TEST(McpHttpBindingTest, BodyLimitIsCheckedBeforeAndWhileReading)
{
    // The stall bound of the other cases (300 ms) is shorter than a loaded
    // machine may take between two pieces of a 1 MiB body: here no read stalls.
    Bound bound(QStringLiteral("127.0.0.1"), 0,
                {.bodyReadTimeoutMs = 10000, .idleTimeoutMs = 15000, .closeGraceMs = 200});
    {
        // A declared length over the limit is refused at once: the client sent no byte of it.
        RawHttpClient client(QHostAddress::LocalHost, bound.port());
        client.send(post("/echo", kLimit + 1));
        const auto answer = client.next();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 413);
        EXPECT_EQ(answer->body, QByteArray("Payload Too Large: maximum body size is 1 MiB"));
        EXPECT_EQ(answer->header("connection"), QByteArray("close"));
        EXPECT_TRUE(client.closedWithin(1000));
    }
    {
        RawHttpClient client(QHostAddress::LocalHost, bound.port());
        // Exactly 1048576 bytes is still accepted; the refused case above declares one more.
        // Together they pin the limit as inclusive.
        client.send(post("/echo", kLimit, QByteArray(kLimit, 'a')));
        const auto answer = client.next();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 200);
        EXPECT_EQ(answer->header("x-size"), QByteArray::number(kLimit));
    }
    {
        // A chunked body is refused as it passes the limit, while the client still sends.
        RawHttpClient client(QHostAddress::LocalHost, bound.port());
        client.send("POST /echo HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n");
        const QByteArray chunk(64 * 1024, 'b');
        // The size line is hexadecimal, "10000" for 65536 bytes. Sixteen chunks reach the limit
        // exactly and the seventeenth passes it. As no closing zero chunk is sent, the 413 can
        // only come from counting while reading.
        const QByteArray framed = QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
        for (int i = 0; i < 64; ++i) // 4 MiB, never terminated
            client.send(framed);
        const auto answer = client.next();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 413);
    }
}

TEST(McpHttpBindingTest, StalledBodyTimesOutWith408AndEndsTheConnection)
{
    // Uses the default 300 ms read bound. Nine of the 100 declared bytes arrive and the rest never
    // do, so the read must end by its timeout.
    Bound bound;
    RawHttpClient client(QHostAddress::LocalHost, bound.port());
    client.send(post("/echo", 100, "only part"));
    const auto answer = client.next();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 408);
    EXPECT_EQ(
        answer->body,
        QByteArray(
            R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Request Timeout: body read timed out"}})"));
    EXPECT_EQ(answer->header("content-type"), QByteArray("application/json; charset=utf-8"));
    EXPECT_TRUE(client.closedWithin(1000));
}

TEST(McpHttpBindingTest, ConnectionsAreKeptOnlyWhenTheBodyWasRead)
{
    Bound bound;
    {
        RawHttpClient client(QHostAddress::LocalHost, bound.port());
        // Both requests go out in one write, so the second is already waiting while the first is
        // handled. The answers must come back separately and in the order of the requests.
        client.send("GET /a HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\nGET /b HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        const auto first = client.next();
        const auto second = client.next();
        ASSERT_TRUE(first && second);
        EXPECT_EQ(first->body, QByteArray("/a"));
        EXPECT_EQ(second->body, QByteArray("/b"));
        client.send(post("/echo", 3, "abc"));
        const auto third = client.next();
        ASSERT_TRUE(third);
        EXPECT_EQ(third->header("x-size"), QByteArray("3"));
        EXPECT_EQ(third->header("connection"), QByteArray());
        // The body was read to its end, so the connection stays open after the third answer. The
        // 100 ms watched here is far below the 15000 ms idle timeout, which therefore cannot
        // interfere.
        EXPECT_FALSE(client.closedWithin(100));
    }
    {
        // A GET with a body nobody reads is answered, then the connection ends.
        RawHttpClient client(QHostAddress::LocalHost, bound.port());
        // The five body bytes are left unread by the handler. On a kept connection they would
        // stand where the next request is expected to begin. The query is not part of the path the
        // handler sees.
        client.send("GET /x?q=1 HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 5\r\n\r\n12345");
        const auto answer = client.next();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->body, QByteArray("/x"));
        EXPECT_EQ(answer->header("connection"), QByteArray("close"));
        QElapsedTimer clock;
        clock.start();
        EXPECT_TRUE(client.closedWithin(1000));
        // The clock starts once the answer is in. 400 ms leaves room above the 200 ms close grace,
        // yet is tighter than the one second the wait itself allows.
        EXPECT_LT(clock.elapsed(), 400);
    }
    {
        RawHttpClient client(QHostAddress::LocalHost, bound.port());
        client.send("GET /throw HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        const auto answer = client.next();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 500);
        // The exception's text "boom" must not reach the client.
        EXPECT_TRUE(answer->body.isEmpty());
        EXPECT_TRUE(client.closedWithin(1000));
    }
    {
        // Headers are read as lower-case names, repeats joined; an oversized head is refused.
        RawHttpClient client(QHostAddress::LocalHost, bound.port());
        client.send("get /h HTTP/1.1\r\nHOST: a\r\nhost: b\r\n\r\n");
        const auto answer = client.next();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 400); // a lower-case method is no HTTP
        RawHttpClient big(QHostAddress::LocalHost, bound.port());
        // The padding alone is 71680 bytes. The same head without it is accepted below, so the 431
        // is due to size and not to the repeated host header.
        big.send("GET /h HTTP/1.1\r\nHOST: a\r\nhost: b\r\nx-pad: " + QByteArray(70 * 1024, 'p') + "\r\n\r\n");
        const auto refused = big.next();
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->status, 431);
        RawHttpClient joined(QHostAddress::LocalHost, bound.port());
        joined.send("GET /h HTTP/1.1\r\nHOST: a\r\nhost: b\r\n\r\n");
        const auto both = joined.next();
        ASSERT_TRUE(both);
        EXPECT_EQ(both->header("x-host"), QByteArray("a, b"));
    }
}

TEST(McpHttpBindingTest, LoopbackBindAlsoAnswersOnIpv6AndAllInterfacesIsDualStack)
{
    if (!McpHttpBinding::isIpv6LoopbackSupported())
        GTEST_SKIP() << "this machine has no IPv6 loopback";
    for (const QString& host : {QStringLiteral("127.0.0.1"), QStringLiteral("0.0.0.0")}) {
        SCOPED_TRACE(host.toStdString());
        Bound bound(host);
        EXPECT_EQ(bound.server->host(), host);
        EXPECT_EQ(bound.server->hasCompanion(), host == QLatin1String("127.0.0.1"));
        for (const QHostAddress& address :
             {QHostAddress(QHostAddress::LocalHost), QHostAddress(QHostAddress::LocalHostIPv6)}) {
            // Both families are reached through the one port number the server reports, so a
            // companion has to share the port of the primary listener.
            RawHttpClient client(address, bound.port());
            client.send("GET /v HTTP/1.1\r\nHost: localhost\r\n\r\n");
            const auto answer = client.next();
            ASSERT_TRUE(answer) << address.toString().toStdString();
            EXPECT_EQ(answer->body, QByteArray("/v"));
        }
        EXPECT_TRUE(QCoro::waitFor(bound.server->probeAlive()));
    }
}

// Runs in a network namespace of its own whose loopback has no IPv6: the
// test binary runs itself there with ZM_MCP_NO_IPV6_CHILD set.
TEST(McpHttpBindingTest, WithoutIpv6LoopbackThereIsNoCompanion)
{
    // The same test plays two roles. With the variable set it is the child and checks the binding
    // itself; the return below keeps it from starting a child of its own.
    if (qEnvironmentVariableIsSet("ZM_MCP_NO_IPV6_CHILD")) {
        ASSERT_FALSE(McpHttpBinding::isIpv6LoopbackSupported());
        for (const QString& host : {QStringLiteral("127.0.0.1"), QStringLiteral("0.0.0.0")}) {
            SCOPED_TRACE(host.toStdString());
            Bound bound(host);
            EXPECT_FALSE(bound.server->hasCompanion());
            RawHttpClient client(QHostAddress(QHostAddress::LocalHost), bound.port());
            client.send("GET /v HTTP/1.1\r\nHost: localhost\r\n\r\n");
            const auto answer = client.next();
            ASSERT_TRUE(answer);
            EXPECT_EQ(answer->body, QByteArray("/v"));
        }
        return;
    }
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    // Given explicit directories, findExecutable looks only there and not in PATH, which for
    // ordinary users often lacks the sbin directories.
    const QString ip =
        QStandardPaths::findExecutable(QStringLiteral("ip"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    if (unshare.isEmpty() || ip.isEmpty())
        GTEST_SKIP() << "unshare or ip is not installed";
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZM_MCP_NO_IPV6_CHILD"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // A new network namespace starts with its loopback down, so it is brought up first. The marker
    // is printed only if both setup steps succeeded. exec replaces the shell, so the exit code
    // seen by the parent is that of the test binary.
    const QString script = QStringLiteral("\"$1\" link set lo up && echo 1 > /proc/sys/net/ipv6/conf/all/disable_ipv6 "
                                          "&& echo namespace-ready && exec \"$2\" --gtest_brief=1 "
                                          "--gtest_filter=McpHttpBindingTest.WithoutIpv6LoopbackThereIsNoCompanion");
    // The -r option maps the user to root inside the new namespace, which the setup steps need,
    // and -n creates the network namespace. The second "sh" fills $0, so ip becomes $1 and the
    // test binary $2.
    child.start(unshare,
                {QStringLiteral("-rn"), QStringLiteral("sh"), QStringLiteral("-c"), script, QStringLiteral("sh"), ip,
                 QCoreApplication::applicationFilePath()});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromUtf8(child.readAll());
    // Without the marker the system refused the setup, which says nothing about the binding, so
    // the case is skipped. With it, a non-zero exit code is a real failure and the child's output
    // is shown.
    if (!output.contains(QStringLiteral("namespace-ready")))
        GTEST_SKIP() << "no network namespace without IPv6 here: " << output.trimmed().toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
}

TEST(McpHttpBindingTest, BindFailuresNameThePortAndTheHolder)
{
    // The holder keeps listening through the bind attempt, so the clash is certain, and port 0
    // spares the test from guessing a free number.
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
    const quint16 held = holder.serverPort();
    const Failure taken = failureOf([&] { McpHttpBinding().bind(QStringLiteral("127.0.0.1"), held, testHandler, {}); });
    EXPECT_EQ(taken.code(), FailureCode::remoteUnavailable);
    EXPECT_TRUE(taken.message().startsWith(QStringLiteral("端口 %1 绑定失败（可能已被其他程序占用）：").arg(held)))
        << taken.message().toStdString();

    // Skipping only here keeps the IPv4 check above in force on machines without an IPv6 loopback.
    if (!McpHttpBinding::isIpv6LoopbackSupported())
        GTEST_SKIP() << "this machine has no IPv6 loopback";
    QTcpServer ipv6Holder;
    ASSERT_TRUE(ipv6Holder.listen(QHostAddress::LocalHostIPv6, 0));
    const quint16 port = ipv6Holder.serverPort();
    const Failure occupied =
        failureOf([&] { McpHttpBinding().bind(QStringLiteral("127.0.0.1"), port, testHandler, {}); });
    EXPECT_EQ(occupied.code(), FailureCode::remoteUnavailable);
    EXPECT_TRUE(occupied.message().startsWith(QStringLiteral("端口 %1 的本地回环地址已被其他程序占用：").arg(port)))
        << occupied.message().toStdString();
    // The primary listener was given back.
    QTcpServer again;
    EXPECT_TRUE(again.listen(QHostAddress::LocalHost, port));
}

TEST(McpHttpBindingTest, CloseIsNeverReportedAndProbesFailAfterIt)
{
    Bound bound;
    EXPECT_TRUE(QCoro::waitFor(bound.server->probeAlive()));
    bound.server->close();
    EXPECT_TRUE(bound.server->isClosed());
    // After close() the probe fails, but this must not count as a disconnect: the hook stays
    // uncalled and isDisconnected() stays false. Only a listener lost without close() is reported.
    EXPECT_FALSE(QCoro::waitFor(bound.server->probeAlive()));
    EXPECT_FALSE(bound.server->isDisconnected());
    EXPECT_TRUE(bound.disconnects.isEmpty());
}

// Connections to 127.0.0.1:`port` left in the kernel's queue (nobody
// accepts them); closed with the object.
struct QueuedConnections {
    QueuedConnections(quint16 port, int count)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        for (int i = 0; i < count; ++i) {
            // The sockets are non-blocking because connect() on a full queue would otherwise hang
            // the test. Its result is ignored, since an unfinished handshake is the normal outcome
            // here.
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            (void)::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
            fds.push_back(fd);
        }
    }
    ~QueuedConnections()
    {
        for (const int fd : fds)
            ::close(fd);
    }
    std::vector<int> fds;
};

TEST(McpHttpBindingTest, OnlyARefusedProbeEndsAListenerAndItsHookMayLetItGo)
{
    Bound bound;
    // Finds the listeners as QObject children of the server, the IPv6 companion included, so that
    // each of them can be manipulated.
    const QList<QTcpServer*> listeners = bound.server->findChildren<QTcpServer*>();
    ASSERT_FALSE(listeners.isEmpty());

    // A listener that takes no connection and whose queue is full leaves the
    // probe unanswered, as a held loop does: it is still alive.
    for (QTcpServer* listener : listeners) {
        // Pausing stops Qt from taking connections off the queue. Calling listen() again on a
        // listening socket only changes its backlog, here to 1, which the four connections below
        // overfill.
        listener->pauseAccepting();
        ASSERT_EQ(::listen(int(listener->socketDescriptor()), 1), 0);
    }
    {
        // The inner scope closes these connections before accepting is resumed.
        const QueuedConnections queued(bound.port(), 4);
        EXPECT_TRUE(QCoro::waitFor(bound.server->probeAlive()));
        EXPECT_FALSE(bound.server->isDisconnected());
        EXPECT_TRUE(bound.disconnects.isEmpty());
    }
    for (QTcpServer* listener : listeners)
        listener->resumeAccepting();

    // A listener that refuses is ended, once; its hook takes it out of its
    // owner and lets it go later, as the hook's contract asks.
    QStringList reasons;
    // Declared apart from its assignment because the hook refers to it, and the hook runs only
    // after bind has returned the server.
    std::unique_ptr<BoundMcpHttpServer> owned;
    owned =
        McpHttpBinding().bind(QStringLiteral("127.0.0.1"), 0, testHandler, [&owned, &reasons](const QString& reason) {
            // The hook is called from within the server's own probe, so deleting the server at
            // once would destroy an object still in use. release() first takes it from the
            // unique_ptr, so deleteLater is the only deletion.
            owned.release()->deleteLater();
            reasons.append(reason);
        });
    // Plain and guarded pointers are taken beforehand because owned becomes null during the probe.
    BoundMcpHttpServer* listener = owned.get();
    const QPointer<BoundMcpHttpServer> watched(listener);
    // On Linux, shutdown() on a listening socket ends its listening, so new connections are
    // refused, while the QTcpServer object still exists and was never closed.
    for (QTcpServer* server : listener->findChildren<QTcpServer*>())
        ASSERT_EQ(::shutdown(int(server->socketDescriptor()), SHUT_RDWR), 0);
    EXPECT_FALSE(QCoro::waitFor(listener->probeAlive()));
    EXPECT_EQ(reasons.size(), 1);
    EXPECT_EQ(owned, nullptr);
    // Delivers the deletion the hook asked for; the guarded pointer turning null proves that the
    // server really went.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull());
}

} // namespace
} // namespace zm::test
