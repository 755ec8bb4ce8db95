// The agent endpoint's own HTTP/1.1 server on QTcpServer with the
// http_parser library: requests reach a handler as McpHttpRequestContext
// values before any body byte is read; the handler reads the body under a
// limit of its choosing (the read stops when it passes: TCP pushes back) and
// within a time-out, and returns the McpHttpResponseData to write. The
// binding answers only 408 (body time-out), 431 (oversized head), 400
// (malformed HTTP) and 500 (any other handler error) itself. Everything runs
// on the thread's event loop.
#pragma once

#include "domain/mcp/mcp_lan.h"
#include "domain/mcp/mcp_request_checks.h"

#include <QCoro/QCoroTask>

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <utility>

class QTcpServer;

namespace zm::mcp {

// The body is larger than the limit the handler passed to readBody.
struct McpPayloadTooLargeException : std::exception {
    const char* what() const noexcept override { return "payload too large"; }
};
// The body was not complete within the body-read time-out.
struct McpReadBodyTimeoutException : std::exception {
    const char* what() const noexcept override { return "body read timed out"; }
};

class McpHttpConnection;

// One request as the handler sees it. readBody reads the body once; it
// fails with McpPayloadTooLargeException at once when the declared length
// passes `maxBytes` (nothing read), or as soon as the bytes read pass it, and
// with McpReadBodyTimeoutException when the whole body took longer than the
// time-out; a connection that ends meanwhile fails it with a runtime_error.
class McpHttpRequestContext {
public:
    McpHttpRequestContext(QString method, QString path, McpHeaders headers, McpHttpConnection* connection)
        : m_method(std::move(method)), m_path(std::move(path)), m_headers(std::move(headers)), m_connection(connection)
    {}
    const QString& method() const { return m_method; } // upper case
    const QString& path() const { return m_path; } // without query
    const McpHeaders& headers() const { return m_headers; } // lower-case names; repeats joined with ", "
    QCoro::Task<QByteArray> readBody(qint64 maxBytes) const;

private:
    QString m_method;
    QString m_path;
    McpHeaders m_headers;
    McpHttpConnection* m_connection;
};

struct McpHttpResponseData {
    int statusCode = 200;
    QList<std::pair<QByteArray, QByteArray>> headers; // written in this order
    QByteArray body;
    bool closeConnection = false;
};

using McpHttpHandler = std::function<QCoro::Task<McpHttpResponseData>(McpHttpRequestContext)>;
using McpDisconnectHook = std::function<void(const QString& reason)>;

// The binding's clocks; tests shorten them.
struct McpHttpTimings {
    int bodyReadTimeoutMs = 15000;
    int idleTimeoutMs = 15000;
    int closeGraceMs = 200;
};

// A bound listener: the primary one and, for "127.0.0.1", a companion on
// "::1" on the same port. Closed by close() or by its first unexpected end
// (then the disconnect hook is told once); both are final. The hook runs
// inside the listener's own signal handling or probe: it must not destroy
// the listener while it runs (deleteLater does).
class BoundMcpHttpServer : public QObject {
public:
    ~BoundMcpHttpServer() override;
    const QString& host() const { return m_host; } // as passed to bind
    quint16 port() const;
    bool isClosed() const { return m_closed; }
    bool isDisconnected() const { return m_disconnected; }
    bool hasCompanion() const { return m_companion != nullptr; }
    // Whether the listener(s) still accept TCP connections on the loopback
    // addresses; false at once when closed or disconnected. A connection
    // refused on either address, or a listener that no longer listens, is an
    // unexpected end (the hook is told, false); a probe connection that is
    // neither accepted nor refused within 250 ms (the loop was held, the
    // accept queue is full) leaves a listening server alive (true).
    QCoro::Task<bool> probeAlive();
    // Stops listening and ends open connections; never reports a disconnect.
    void close();

private:
    friend class McpHttpBinding;
    BoundMcpHttpServer(QString host, McpHttpHandler handler, McpDisconnectHook onDisconnect, McpHttpTimings timings);
    void attach(QTcpServer* server);
    void acceptPending(QTcpServer* server);
    void handleUnexpectedEnd(const QString& reason);
    bool listenersListen() const;
    void closeSilently();

    QString m_host;
    McpHttpHandler m_handler;
    McpDisconnectHook m_onDisconnect;
    McpHttpTimings m_timings;
    QTcpServer* m_primary = nullptr;
    QTcpServer* m_companion = nullptr;
    QList<QPointer<McpHttpConnection>> m_connections;
    bool m_closed = false;
    bool m_disconnected = false;
};

class McpHttpBinding {
public:
    explicit McpHttpBinding(McpHttpTimings timings = {}) : m_timings(timings) {}
    // Listens on `host` ("127.0.0.1" or "0.0.0.0", or any literal) and `port`
    // (0: any free port). "0.0.0.0" takes IPv4 and IPv6 on one dual-stack
    // listener where IPv6 works; "127.0.0.1" also listens on "::1". Throws
    // remoteUnavailable "端口 N 绑定失败（可能已被其他程序占用）：…" when the
    // port cannot be bound, and "端口 N 的本地回环地址已被其他程序占用：…" when
    // another program holds "::1" on it.
    std::unique_ptr<BoundMcpHttpServer> bind(const QString& host, quint16 port, McpHttpHandler handler,
                                             McpDisconnectHook onDisconnect) const;
    // The machine's IPv4 addresses with their interface names, loopback and
    // link-local ones left out; empty when the enumeration fails.
    static QList<LanInterfaceAddress> listLocalIpv4Addresses();
    // Whether "::1" can be listened on.
    static bool isIpv6LoopbackSupported();

private:
    McpHttpTimings m_timings;
};

} // namespace zm::mcp
