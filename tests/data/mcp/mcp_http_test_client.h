// A raw HTTP/1.1 client on the test's event loop, for the agent endpoint's
// tests: the server runs on the same loop, so the client never blocks.
#pragma once

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTest>

#include <optional>

namespace zm::test {

struct RawHttpResponse {
    int status = 0;
    QList<std::pair<QByteArray, QByteArray>> headers; // as sent, in order
    QByteArray body;

    QByteArray header(const QByteArray& name) const
    {
        for (const auto& [n, v] : headers)
            if (n.compare(name, Qt::CaseInsensitive) == 0)
                return v;
        return {};
    }
};

class RawHttpClient {
public:
    RawHttpClient(const QHostAddress& address, quint16 port)
    {
        QObject::connect(&m_socket, &QTcpSocket::readyRead, [this] { m_received += m_socket.readAll(); });
        QObject::connect(&m_socket, &QTcpSocket::disconnected, [this] { m_closed = true; });
        m_socket.connectToHost(address, port);
        (void)QTest::qWaitFor([this] { return m_socket.state() == QAbstractSocket::ConnectedState || m_closed; }, 5000);
    }
    bool connected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    void send(const QByteArray& bytes) { m_socket.write(bytes); }
    qint64 unsentBytes() const { return m_socket.bytesToWrite(); }
    QTcpSocket& socket() { return m_socket; }

    // The next complete answer, waiting up to `ms`; none when none came.
    std::optional<RawHttpResponse> next(int ms = 5000)
    {
        std::optional<RawHttpResponse> out;
        (void)QTest::qWaitFor([&] { return (out = take()).has_value() || m_closed; }, ms);
        if (!out)
            out = take();
        return out;
    }
    // Whether the server ended the connection within `ms`.
    bool closedWithin(int ms)
    {
        (void)QTest::qWaitFor([this] { return m_closed; }, ms);
        return m_closed;
    }

private:
    std::optional<RawHttpResponse> take()
    {
        const qsizetype headEnd = m_received.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return std::nullopt;
        const QList<QByteArray> lines = m_received.left(headEnd).split('\n');
        RawHttpResponse r;
        r.status = lines.value(0).split(' ').value(1).toInt();
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            r.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
        }
        const qsizetype length = r.header("content-length").toLongLong();
        if (m_received.size() < headEnd + 4 + length)
            return std::nullopt;
        r.body = m_received.mid(headEnd + 4, length);
        m_received.remove(0, headEnd + 4 + length);
        return r;
    }

    QTcpSocket m_socket;
    QByteArray m_received;
    bool m_closed = false;
};

} // namespace zm::test
