// An HTTP/1.1 peer on 127.0.0.1 for the recognition clients' tests: it reads
// each request whole (head and a body of the declared length), records it,
// and answers by the current plan: a status and body (optionally in
// chunks), or nothing at all (a stall). It counts the connections it
// accepted, so a test sees that a refused request never went out.
// `TrackedHttpClients` is the client factory of the tests against it: it
// remembers every client it made, so a test sees them all gone after a call.
#pragma once

#include "data/sync/cloud_store.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QPointer>

#include <gtest/gtest.h>

#include <QHash>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <functional>
#include <map>
#include <utility>

namespace zm::test {

struct RecordedRequest {
    QByteArray method;
    QByteArray target;
    QHash<QByteArray, QByteArray> headers; // lower-case names
    QByteArray body;
};

struct PlannedReply {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    bool chunked = false; // Transfer-Encoding: chunked, 64 KiB chunks
    bool stall = false; // read the request, never answer
};

struct TrackedHttpClients {
    QList<QPointer<QNetworkAccessManager>> made;
    net::HttpClientFactory factory = [this] {
        auto manager = std::make_shared<QNetworkAccessManager>();
        made.append(manager.get());
        return manager;
    };

    // Every client made so far is released once the event loop ran.
    void expectAllGone()
    {
        QCoreApplication::processEvents();
        for (const auto& m : made)
            EXPECT_TRUE(m.isNull());
    }
};

class LoopbackChatServer {
public:
    LoopbackChatServer()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                ++connections;
                socket->setParent(&m_server);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { serve(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
                    m_buffers.erase(socket);
                    socket->deleteLater();
                });
            }
        });
        m_server.listen(QHostAddress::LocalHost);
    }

    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    quint16 port() const { return m_server.serverPort(); }

    // The answer to every request from now on; `responder` may instead
    // choose it from the request.
    PlannedReply plan;
    std::function<PlannedReply(const RecordedRequest&)> responder;
    QList<RecordedRequest> requests;
    int connections = 0;
    // While set, a request is recorded and its answer waits for releaseHeld().
    bool holdReplies = false;

    // Stops holding and answers the held requests, each by the reply chosen
    // when it came.
    void releaseHeld()
    {
        holdReplies = false;
        const auto held = std::exchange(m_held, {});
        for (const auto& [socket, reply] : held)
            if (socket)
                answer(socket, reply);
    }

private:
    void serve(QTcpSocket* socket)
    {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        RecordedRequest request;
        const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
        const QList<QByteArray> start = lines.value(0).trimmed().split(' ');
        request.method = start.value(0);
        request.target = start.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        const qsizetype length = request.headers.value("content-length", "0").toLongLong();
        if (buffer.size() < headEnd + 4 + length)
            return;
        request.body = buffer.mid(headEnd + 4, length);
        buffer.remove(0, headEnd + 4 + length);
        requests.append(request);
        const PlannedReply reply = responder ? responder(request) : plan;
        if (reply.stall)
            return;
        if (holdReplies) {
            m_held.append({QPointer<QTcpSocket>(socket), reply});
            return;
        }
        answer(socket, reply);
    }

    void answer(QTcpSocket* socket, const PlannedReply& reply)
    {
        QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " X\r\nContent-Type: " + reply.contentType
            + "\r\nConnection: close\r\n";
        if (reply.chunked) {
            socket->write(head + "Transfer-Encoding: chunked\r\n\r\n");
            for (qsizetype at = 0; at < reply.body.size(); at += 65536) {
                const QByteArray part = reply.body.mid(at, 65536);
                socket->write(QByteArray::number(part.size(), 16) + "\r\n" + part + "\r\n");
            }
            socket->write("0\r\n\r\n");
        } else {
            socket->write(head + "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n\r\n" + reply.body);
        }
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    std::map<QTcpSocket*, QByteArray> m_buffers;
    QList<std::pair<QPointer<QTcpSocket>, PlannedReply>> m_held;
};

} // namespace zm::test
