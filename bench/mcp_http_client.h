// The agent endpoint's benchmarks' two sides: the endpoint started on a free
// loopback port, a blocking HTTP/1.1 client, the POST of a JSON-RPC body,
// and a client run on a thread of its own while the event loop serves (the
// server side runs on the application's loop as it does in the
// application).
#pragma once

#include "bench_async.h"
#include "bench_support.h"

#include "data/mcp/mcp_server_service.h"
#include "platform/credential_store.h"

#include <QByteArray>
#include <QTcpServer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <thread>

namespace zm::bench {

// The agent endpoint enabled over `database` on a port that was free a
// moment before, with its token; throws when it did not start. The owner
// disposes `service` before the database closes.
struct RunningMcpEndpoint {
    std::shared_ptr<platform::InMemoryCredentialStore> store = std::make_shared<platform::InMemoryCredentialStore>();
    std::unique_ptr<mcp::McpServerService> service;
    QByteArray token;
    quint16 port = 0;

    explicit RunningMcpEndpoint(const std::shared_ptr<db::AppDatabase>& database)
    {
        service =
            std::make_unique<mcp::McpServerService>(database, store, []() -> QCoro::Task<bool> { co_return false; });
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const qint64 free = probe.serverPort();
        probe.close();
        const mcp::McpServerConfig config = block(service->getConfig()).copyWith({.enabled = true, .port = free});
        block(service->saveConfig(config, QStringLiteral("bench-start")));
        token = config.authToken().toUtf8();
        port = service->listeningPort();
        if (!port)
            throw std::runtime_error("the endpoint did not start");
    }
};

class BlockingClient {
public:
    explicit BlockingClient(quint16 port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        const int one = 1;
        ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            throw std::runtime_error("connect failed");
    }
    ~BlockingClient() { ::close(m_fd); }

    // Sends everything; false when the peer ended the connection.
    bool send(const QByteArray& bytes)
    {
        qsizetype sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = ::send(m_fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += n;
        }
        return true;
    }
    // The next whole answer (head and Content-Length body); empty when the
    // connection ended first.
    QByteArray answer()
    {
        for (;;) {
            const qsizetype headEnd = m_buffer.indexOf("\r\n\r\n");
            if (headEnd >= 0) {
                const QByteArray head = m_buffer.left(headEnd).toLower();
                const qsizetype at = head.indexOf("content-length:");
                const qsizetype length =
                    at < 0 ? 0 : head.mid(at + 15, head.indexOf('\r', at) - at - 15).trimmed().toLongLong();
                if (m_buffer.size() >= headEnd + 4 + length) {
                    QByteArray out = m_buffer.left(headEnd + 4 + length);
                    m_buffer.remove(0, out.size());
                    return out;
                }
            }
            char chunk[65536];
            const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
            if (n <= 0)
                return {};
            m_buffer.append(chunk, n);
        }
    }

private:
    int m_fd = -1;
    QByteArray m_buffer;
};

inline const QByteArray kPingBody = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";

// A POST of `body` to /mcp with the bearer token.
inline QByteArray mcpPostRequest(const QByteArray& token, const QByteArray& body)
{
    return "POST /mcp HTTP/1.1\r\nhost: 127.0.0.1\r\ncontent-type: application/json\r\nauthorization: Bearer " + token
        + "\r\ncontent-length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// Runs `client` on a thread of its own while the event loop serves; returns
// the client's seconds.
inline double runClient(const std::function<void()>& client)
{
    std::atomic<bool> done = false;
    std::exception_ptr failure;
    double seconds = 0;
    std::thread thread([&] {
        const auto start = std::chrono::steady_clock::now();
        try {
            client();
        } catch (...) {
            failure = std::current_exception();
        }
        seconds = secondsSince(start);
        done = true;
    });
    waitUntil([&done] { return done.load(); }, 120000);
    thread.join();
    if (failure)
        std::rethrow_exception(failure);
    return seconds;
}

} // namespace zm::bench
