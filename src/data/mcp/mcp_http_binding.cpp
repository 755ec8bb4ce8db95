/*
 * Serves HTTP requests on local TCP listeners and hands them to a handler coroutine. The binding
 * opens one or two listening sockets, and the bound server wraps accepted sockets in connection
 * objects, which it tracks through weak pointers. A connection alternates between two modes:
 * pump() feeds socket bytes to the request reader until a head arrives, then the reader stays
 * paused while serve() runs the handler and write() answers, after which reading resumes or the
 * connection closes. A listener found dead by an accept error or by probeAlive() ends the server
 * and calls the disconnect hook at most once.
 */
#include "data/mcp/mcp_http_binding.h"

#include "data/mcp/mcp_http_reader.h"

#include "core/carried_error.h"
#include "data/db/awaited_error.h"
#include "core/failure.h"

#include <QCoro/QCoroAbstractSocket>

#include <QHostAddress>
#include <QNetworkInterface>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <sys/socket.h>

#include <coroutine>
#include <stdexcept>

namespace zm::mcp {

namespace {

// How much a socket buffers while nobody reads.
constexpr qint64 kSocketReadBuffer = 64 * 1024;

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 413: return "Payload Too Large";
    case 415: return "Unsupported Media Type";
    case 423: return "Locked";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

// The answer used when a body time-out escapes the handler. Its last field asks for the connection
// to close, since the rest of the body may still be on its way.
McpHttpResponseData timeoutAnswer()
{
    return {408,
            {{"content-type", "application/json; charset=utf-8"}, {"cache-control", "no-store"}},
            R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Request Timeout: body read timed out"}})",
            true};
}

} // namespace

// One accepted socket: parses requests one at a time, hands each to the
// handler after its head, reads its body only when asked, writes the answer.
// It lives until both the socket has ended and no handler is running.
class McpHttpConnection : public QObject, private McpHttpRequestSink {
public:
    McpHttpConnection(QTcpSocket* socket, McpHttpHandler handler, McpHttpTimings timings);

    QCoro::Task<QByteArray> readBody(qint64 maxBytes);
    void abortNow();

private:
    // State of the current request's body. It starts at notAsked, readBody() moves it to reading,
    // and the first outcome to arrive replaces reading; later outcomes are ignored by
    // finishBody().
    enum class Body { notAsked, reading, done, tooLarge, timedOut, failed };

    // Suspends readBody() until finishBody() resumes it. When pump() has already settled the body,
    // await_ready() is true and the coroutine goes on without suspending, so no wake-up is missed.
    struct BodyAwaiter {
        McpHttpConnection* connection;
        bool await_ready() const noexcept { return connection->m_body != Body::reading; }
        void await_suspend(std::coroutine_handle<> handle) noexcept { connection->m_waiter = handle; }
        void await_resume() const noexcept {}
    };

    void requestHead(McpHttpRequestHead head) override;
    void requestBody(const char* at, size_t length) override;
    void requestComplete() override;

    void pump();
    void finishBody(Body outcome);
    QCoro::Task<> serve(McpHttpRequestContext context);
    void write(const McpHttpResponseData& answer);
    void closeAfterWrite();
    void releaseIfIdle();
    void answerProtocolError(int status);

    // Weak, because the socket may be gone by the time an answer is ready; pump(), abortNow() and
    // write() test it first.
    QPointer<QTcpSocket> m_socket;
    McpHttpHandler m_handler;
    McpHttpTimings m_timings;
    McpHttpRequestReader m_reader{*this};
    QByteArray m_pending; // bytes read from the socket that the reader has not taken
    QTimer m_idleTimer;
    QTimer m_bodyTimer;

    // The request being served.
    bool m_serving = false;
    // True when no byte of the current request's body is left unread. write() keeps the connection
    // open only then, as leftover body bytes would otherwise stand in front of the next request.
    bool m_bodyConsumed = true;
    bool m_messageComplete = false;
    bool m_declaredLength = false;
    bool m_chunked = false;
    quint64 m_contentLength = 0;
    Body m_body = Body::notAsked;
    qint64 m_bodyLimit = 0;
    QByteArray m_bodyBytes;
    std::coroutine_handle<> m_waiter;
    // Set once and never cleared: pump() stops reading, and the object is deleted as soon as no
    // handler is running.
    bool m_closing = false;
};

McpHttpConnection::McpHttpConnection(QTcpSocket* socket, McpHttpHandler handler, McpHttpTimings timings)
    : m_socket(socket), m_handler(std::move(handler)), m_timings(timings)
{
    // The connection takes the socket over as its child. It has no parent itself and ends through
    // releaseIfIdle().
    socket->setParent(this);
    socket->setReadBufferSize(kSocketReadBuffer);

    m_idleTimer.setSingleShot(true);
    m_idleTimer.setInterval(m_timings.idleTimeoutMs);
    // The timer runs from the start of the connection, or from the last answer, until the next
    // complete head. Arriving bytes do not restart it, so a head sent too slowly also ends in an
    // abort.
    QObject::connect(&m_idleTimer, &QTimer::timeout, this, [this] {
        if (!m_serving)
            abortNow();
    });
    m_bodyTimer.setSingleShot(true);
    QObject::connect(&m_bodyTimer, &QTimer::timeout, this, [this] { finishBody(Body::timedOut); });

    QObject::connect(socket, &QTcpSocket::readyRead, this, [this] { pump(); });
    QObject::connect(socket, &QTcpSocket::disconnected, this, [this] {
        // m_closing is set first so that releaseIfIdle() can delete the object. If a handler is
        // still running, deletion waits until serve() ends, and a pending body read is woken with
        // a failure.
        m_closing = true;
        finishBody(Body::failed);
        releaseIfIdle();
    });
    m_idleTimer.start();
    // Bytes may have arrived before readyRead was connected, and no further signal is promised for
    // them.
    pump();
}

void McpHttpConnection::abortNow()
{
    // abort() can emit disconnected before it returns, which runs the same steps from the slot.
    // The repeat does no harm: finishBody() ignores a settled body and a second deleteLater() has
    // no effect.
    m_closing = true;
    if (m_socket)
        m_socket->abort();
    finishBody(Body::failed);
    releaseIfIdle();
}

void McpHttpConnection::releaseIfIdle()
{
    if (!m_serving && m_closing)
        deleteLater();
}

// Resets the state for one request and pauses the reader, so body bytes stay unparsed until the
// handler asks for them through readBody().
void McpHttpConnection::requestHead(McpHttpRequestHead head)
{
    m_idleTimer.stop();
    m_messageComplete = false;
    m_body = Body::notAsked;
    m_bodyBytes.clear();
    m_declaredLength = head.declaredLength;
    m_contentLength = head.contentLength;
    m_chunked = head.chunked;
    m_bodyConsumed = !head.bodyExpected;
    m_serving = true;
    m_reader.pause();
    // The handler starts from the event loop, never inside the reader.
    McpHttpRequestContext context(std::move(head.method), std::move(head.path), std::move(head.headers), this);
    QMetaObject::invokeMethod(
        this, [this, context] { serve(context); }, Qt::QueuedConnection);
}

void McpHttpConnection::requestBody(const char* at, size_t length)
{
    // Bytes of a body that nobody is reading, or whose read has already ended, are dropped here.
    if (m_body != Body::reading)
        return;
    // Checked before appending, so the buffer never grows past the limit. With a limit of 10 and 8
    // bytes held, a piece of 2 is accepted and a piece of 3 is refused.
    if (m_bodyBytes.size() + qint64(length) > m_bodyLimit) {
        m_reader.pause();
        finishBody(Body::tooLarge);
        return;
    }
    m_bodyBytes.append(at, qsizetype(length));
}

void McpHttpConnection::requestComplete()
{
    m_messageComplete = true;
    if (m_body == Body::reading) {
        m_bodyConsumed = true;
        finishBody(Body::done);
    }
    // The next request waits until this one is answered.
    if (m_serving)
        m_reader.pause();
}

// Moves bytes from the socket to the reader until it pauses, fails or runs dry. While it is paused
// nothing is read, so the socket's buffer fills to its cap and TCP slows the sender down.
void McpHttpConnection::pump()
{
    while (!m_closing && m_socket) {
        if (m_reader.isPaused())
            return;
        if (m_pending.isEmpty()) {
            if (m_socket->bytesAvailable() <= 0)
                return;
            m_pending = m_socket->read(kSocketReadBuffer);
            if (m_pending.isEmpty())
                return;
        }
        // The reader may pause partway through the bytes. What it did not take stays in m_pending
        // and is fed first after the next resume().
        const size_t taken = m_reader.feed(m_pending.constData(), size_t(m_pending.size()));
        m_pending.remove(0, qsizetype(taken));
        if (const int status = m_reader.errorStatus()) {
            answerProtocolError(status);
            return;
        }
        if (m_reader.isPaused())
            return;
    }
}

void McpHttpConnection::answerProtocolError(int status)
{
    if (m_serving) {
        // A broken body of a request being served: the read fails, the handler answers.
        finishBody(Body::failed);
        return;
    }
    write({status, {{"cache-control", "no-store"}}, {}, true});
}

// Settles a running body read and wakes its waiter. The handle is exchanged for an empty one so it
// is resumed once, and the resume is queued so the handler does not run inside a reader callback
// or abortNow().
void McpHttpConnection::finishBody(Body outcome)
{
    if (m_body != Body::reading)
        return;
    m_body = outcome;
    m_bodyTimer.stop();
    if (std::coroutine_handle<> waiter = std::exchange(m_waiter, {}))
        QMetaObject::invokeMethod(
            this, [waiter] { waiter.resume(); }, Qt::QueuedConnection);
}

QCoro::Task<QByteArray> McpHttpConnection::readBody(qint64 maxBytes)
{
    // One read per request: once a read has begun, a second call throws, and serve() turns that
    // into a 500 unless the handler catches it.
    if (m_body != Body::notAsked)
        throw std::logic_error("body read twice");
    // A declared length over the limit is refused before anything is buffered. A negative limit
    // counts as 0. Chunked bodies declare no length, so requestBody() checks them as they arrive.
    if (m_declaredLength && m_contentLength > quint64(std::max<qint64>(maxBytes, 0)))
        throw McpPayloadTooLargeException();
    m_bodyLimit = maxBytes;
    m_body = Body::reading;
    if (m_messageComplete || (!m_chunked && m_contentLength == 0)) {
        m_body = Body::done; // a request without a body
    } else if (m_closing) {
        m_body = Body::failed;
    } else {
        // The timer covers the whole body, not each piece. It starts before pump() because pump()
        // may complete the body at once, and finishBody() must then find the timer running to stop
        // it.
        m_bodyTimer.start(m_timings.bodyReadTimeoutMs);
        m_reader.resume();
        pump();
        co_await BodyAwaiter{this};
    }
    switch (m_body) {
    case Body::done: {
        QByteArray bytes = std::move(m_bodyBytes);
        m_bodyBytes = QByteArray();
        co_return bytes;
    }
    case Body::tooLarge: throw McpPayloadTooLargeException();
    case Body::timedOut: throw McpReadBodyTimeoutException();
    default: throw std::runtime_error("request body ended early");
    }
}

QCoro::Task<QByteArray> McpHttpRequestContext::readBody(qint64 maxBytes) const
{
    return m_connection->readBody(maxBytes);
}

QCoro::Task<> McpHttpConnection::serve(McpHttpRequestContext context)
{
    std::optional<McpHttpResponseData> handled;
    // Whatever the handler threw is answered, not dropped: a body that timed
    // out with its own answer, anything else with a 500 (below).
    const std::exception_ptr error = co_await db::awaitedErrorOf(m_handler(std::move(context)), handled);
    McpHttpResponseData answer;
    bool failed = false;
    if (!error)
        answer = std::move(*handled);
    else if (errorAs<McpReadBodyTimeoutException>(error))
        answer = timeoutAnswer();
    else
        failed = true;
    // The handler may end while a body read is still open. Marking it failed makes requestBody()
    // drop what still arrives.
    m_bodyTimer.stop();
    if (m_body == Body::reading)
        m_body = Body::failed;
    if (failed)
        answer = {500, {}, {}, true};
    // Must be cleared before write(): its pump() may parse the next request already waiting in
    // m_pending, and requestHead() then sets the flag again.
    m_serving = false;
    if (m_closing) {
        releaseIfIdle();
        co_return;
    }
    write(answer);
}

void McpHttpConnection::write(const McpHttpResponseData& answer)
{
    // Reuse needs a fully consumed body, a status below 400 and a reader that allows it. A 404
    // therefore closes the connection, and so does a 200 sent without reading the request's body.
    const bool persistent = m_bodyConsumed && !answer.closeConnection && answer.statusCode < 400 && m_reader.keepAlive()
        && !m_reader.headOverflowed();
    QByteArray out =
        "HTTP/1.1 " + QByteArray::number(answer.statusCode) + ' ' + reasonPhrase(answer.statusCode) + "\r\n";
    bool hasLength = false;
    for (const auto& [name, value] : answer.headers) {
        out += name + ": " + value + "\r\n";
        // Compared without case, so a length set by the handler is not sent twice.
        hasLength = hasLength || name.compare("content-length", Qt::CaseInsensitive) == 0;
    }
    if (!hasLength)
        out += "content-length: " + QByteArray::number(answer.body.size()) + "\r\n";
    if (!persistent)
        out += "connection: close\r\n";
    out += "\r\n";
    out += answer.body;
    if (!m_socket) {
        m_closing = true;
        releaseIfIdle();
        return;
    }
    m_socket->write(out);
    m_socket->flush();
    if (!persistent) {
        closeAfterWrite();
        return;
    }
    // Started before pump(), because a request already buffered reaches requestHead(), which stops
    // the timer again.
    m_idleTimer.start();
    m_reader.resume();
    pump();
}

void McpHttpConnection::closeAfterWrite()
{
    // Once the answer is out, the write side is shut so the client reads it to
    // its end; whatever the client still sends is never read, and the socket
    // is dropped when the client closes or after the grace time.
    m_closing = true;
    QTcpSocket* socket = m_socket;
    auto shutWrite = [socket] {
        if (socket->bytesToWrite() == 0 && socket->socketDescriptor() >= 0)
            ::shutdown(int(socket->socketDescriptor()), SHUT_WR);
    };
    QObject::connect(socket, &QTcpSocket::bytesWritten, this, shutWrite);
    // flush() may already have sent everything, in which case bytesWritten might not fire again;
    // otherwise the signal repeats the check until the buffer is empty.
    shutWrite();
    QTimer::singleShot(m_timings.closeGraceMs, this, [this] {
        if (m_socket)
            m_socket->abort();
        releaseIfIdle();
    });
}

BoundMcpHttpServer::BoundMcpHttpServer(QString host, McpHttpHandler handler, McpDisconnectHook onDisconnect,
                                       McpHttpTimings timings)
    : m_host(std::move(host)), m_handler(std::move(handler)), m_onDisconnect(std::move(onDisconnect)),
      m_timings(timings)
{}

BoundMcpHttpServer::~BoundMcpHttpServer()
{
    // Set before closing, so that handleUnexpectedEnd() returns early and a deliberate end does
    // not call the hook.
    m_closed = true;
    closeSilently();
}

quint16 BoundMcpHttpServer::port() const { return m_primary ? m_primary->serverPort() : 0; }

void BoundMcpHttpServer::attach(QTcpServer* server)
{
    QObject::connect(server, &QTcpServer::newConnection, this, [this, server] { acceptPending(server); });
    QObject::connect(server, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError) {
        handleUnexpectedEnd(QStringLiteral("本地监听连接异常中断，请检查网络状态或重新启动"));
    });
}

void BoundMcpHttpServer::acceptPending(QTcpServer* server)
{
    // One newConnection signal can stand for several waiting sockets, so the queue is drained.
    // Entries of deleted connections are removed on the way, which keeps the list from growing
    // with past clients.
    while (QTcpSocket* socket = server->nextPendingConnection()) {
        auto* connection = new McpHttpConnection(socket, m_handler, m_timings);
        m_connections.removeIf([](const QPointer<McpHttpConnection>& c) { return c.isNull(); });
        m_connections.append(connection);
    }
}

void BoundMcpHttpServer::handleUnexpectedEnd(const QString& reason)
{
    if (m_closed || m_disconnected)
        return;
    m_disconnected = true;
    closeSilently();
    // The hook runs from its own copy and nothing of this object is touched
    // after it: it may hand this listener to a later deletion.
    if (const McpDisconnectHook hook = std::exchange(m_onDisconnect, {}))
        hook(reason);
}

void BoundMcpHttpServer::closeSilently()
{
    for (QTcpServer* server : {m_primary, m_companion})
        if (server)
            server->close();
    // The list is moved out first, so nothing that happens during the aborts can change the list
    // being walked.
    const QList<QPointer<McpHttpConnection>> open = std::exchange(m_connections, {});
    for (const QPointer<McpHttpConnection>& connection : open)
        if (connection)
            connection->abortNow();
}

void BoundMcpHttpServer::close()
{
    m_closed = true;
    closeSilently();
}

namespace {

const QString kListenerEnded = QStringLiteral("本地监听服务已挂起或关闭");

// How one probe connection ended.
enum class ProbeOutcome {
    connected,
    refused, // nothing listens on the port
    unanswered, // neither within the time-out (a held loop, a full accept queue) or another socket error
};

// Opens a connection to `address`:`port` and drops it again.
QCoro::Task<ProbeOutcome> probeConnection(QHostAddress address, quint16 port)
{
    QTcpSocket socket;
    const bool ok =
        co_await qCoro(socket).connectToHost(address, port, QIODevice::ReadWrite, std::chrono::milliseconds(250));
    const bool refused = !ok && socket.error() == QAbstractSocket::ConnectionRefusedError;
    socket.abort();
    co_return ok ? ProbeOutcome::connected : refused ? ProbeOutcome::refused : ProbeOutcome::unanswered;
}

} // namespace

bool BoundMcpHttpServer::listenersListen() const
{
    // port() is 0 without a primary listener, so the first test also guards the pointer used in
    // the second.
    return port() >= 1 && m_primary->isListening() && (!m_companion || m_companion->isListening());
}

QCoro::Task<bool> BoundMcpHttpServer::probeAlive()
{
    if (m_closed || m_disconnected)
        co_return false;
    if (!listenersListen()) {
        handleUnexpectedEnd(kListenerEnded);
        co_return false;
    }
    // Port and companion flag are copied, and the guard is taken, before the first co_await: this
    // object may be deleted while a probe is waiting, and its members must not be read then.
    const quint16 listened = port();
    const bool hasCompanion = m_companion != nullptr;
    QPointer<BoundMcpHttpServer> guard(this);
    ProbeOutcome outcome = co_await probeConnection(QHostAddress(QHostAddress::LocalHost), listened);
    if (outcome != ProbeOutcome::refused && hasCompanion && guard) {
        const ProbeOutcome companion = co_await probeConnection(QHostAddress(QHostAddress::LocalHostIPv6), listened);
        // Only a refusal replaces the first result. If IPv4 connects and IPv6 goes unanswered the
        // server counts as alive; if IPv6 is refused it counts as ended.
        if (companion == ProbeOutcome::refused)
            outcome = companion;
    }
    if (!guard || m_closed || m_disconnected)
        co_return false;
    // Only a refused connection or a listener that stopped listening is an
    // end: a probe left unanswered while the loop was held proves nothing.
    if (outcome == ProbeOutcome::refused || !listenersListen()) {
        handleUnexpectedEnd(kListenerEnded);
        co_return false;
    }
    co_return true;
}

bool McpHttpBinding::isIpv6LoopbackSupported()
{
    QTcpServer probe;
    // Port 0 lets the system pick a free port, so failure points to the address and not to a port
    // in use.
    const bool ok = probe.listen(QHostAddress(QHostAddress::LocalHostIPv6), 0);
    probe.close();
    return ok;
}

std::unique_ptr<BoundMcpHttpServer> McpHttpBinding::bind(const QString& host, quint16 port, McpHttpHandler handler,
                                                         McpDisconnectHook onDisconnect) const
{
    std::unique_ptr<BoundMcpHttpServer> bound(
        new BoundMcpHttpServer(host, std::move(handler), std::move(onDisconnect), m_timings));
    auto* primary = new QTcpServer(bound.get());
    const bool allInterfaces = host == QLatin1String("0.0.0.0");
    QHostAddress address(host);
    // QHostAddress::Any listens on IPv4 and IPv6 through one socket; without IPv6 loopback the
    // listener is limited to IPv4.
    if (allInterfaces)
        address = isIpv6LoopbackSupported() ? QHostAddress(QHostAddress::Any) : QHostAddress(QHostAddress::AnyIPv4);
    if (!primary->listen(address, port))
        throw Failure(
            FailureCode::remoteUnavailable,
            QStringLiteral("端口 %1 绑定失败（可能已被其他程序占用）：%2").arg(port).arg(primary->errorString()));
    primary->setMaxPendingConnections(64);
    bound->m_primary = primary;
    bound->attach(primary);
    if (host == QLatin1String("127.0.0.1")) {
        auto* companion = new QTcpServer(bound.get());
        // Uses the port the primary really got. If 0 was requested and the system chose 50123, the
        // companion also tries 50123, so both loopback addresses share one port.
        if (companion->listen(QHostAddress(QHostAddress::LocalHostIPv6), primary->serverPort())) {
            bound->m_companion = companion;
            bound->attach(companion);
        } else {
            const QString message = companion->errorString();
            delete companion;
            // A failed companion is fatal only for a fixed port on a system with IPv6 loopback,
            // where another program may hold that port on ::1. With port 0, or without IPv6, the
            // server goes on with IPv4 alone.
            if (port != 0 && isIpv6LoopbackSupported()) {
                bound->close();
                throw Failure(FailureCode::remoteUnavailable,
                              QStringLiteral("端口 %1 的本地回环地址已被其他程序占用：%2").arg(port).arg(message));
            }
        }
    }
    return bound;
}

QList<LanInterfaceAddress> McpHttpBinding::listLocalIpv4Addresses()
{
    QList<LanInterfaceAddress> out;
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        if (interface.flags().testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
            const QHostAddress ip = entry.ip();
            // Leaves IPv4 addresses that other devices may reach: loopback and link-local ones
            // (169.254.x.x) are skipped. An interface with two such addresses yields two entries.
            if (ip.protocol() != QAbstractSocket::IPv4Protocol || ip.isLoopback() || ip.isLinkLocal())
                continue;
            out.append({interface.name(), ip.toString()});
        }
    }
    return out;
}

} // namespace zm::mcp
