// A peer on 127.0.0.1 that writes raw HTTP answers, for the tests of the
// HTTP client and of the clients built on it: `piecesOf` cuts an answer
// into pieces; RawAnswerPeer reads each request and writes the pieces (one
// every `gapMs`), or a chunked body without end, and counts connections.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <map>

namespace zm::test {

// `bytes` cut into pieces of `size` bytes (the last one shorter).
inline QList<QByteArray> piecesOf(const QByteArray& bytes, qsizetype size)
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

    // The first request's head and body as they came.
    QByteArray firstRequest;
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
        if (firstRequest.isEmpty())
            firstRequest = buffer;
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

} // namespace zm::test
