// One HTTP request to a peer on 127.0.0.1 from the test's own thread, with
// no event loop and no helper process: the drivers of the long cloud runs
// talk to their proxies' control paths and to moto this way, where a curl
// or Python process per call costs tens to hundreds of milliseconds.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QPair>
#include <QTcpSocket>

namespace zm::test {

struct LoopbackReply {
    int status = 0; // 0: no answer (refused, timed out or unreadable)
    QByteArray body;
};

// Sends `method target` as HTTP/1.0 (so that the peer answers without
// chunks and closes the connection after it) with `headers` and `body` to
// 127.0.0.1:`port` and reads the answer until the peer closes. Returns the
// status and body; status 0 when the connection fails, the answer has no
// status line or the peer has not closed within `timeoutMs`.
inline LoopbackReply loopbackHttp(int port, const QByteArray& method, const QByteArray& target,
                                  const QByteArray& body = {}, const QList<QPair<QByteArray, QByteArray>>& headers = {},
                                  int timeoutMs = 10000)
{
    QElapsedTimer clock;
    clock.start();
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(port));
    if (!socket.waitForConnected(timeoutMs))
        return {};
    QByteArray request = method + ' ' + target + " HTTP/1.0\r\nHost: 127.0.0.1:" + QByteArray::number(port)
        + "\r\nConnection: close\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
    for (const auto& [name, value] : headers)
        request += name + ": " + value + "\r\n";
    request += "\r\n" + body;
    socket.write(request);
    QByteArray answer;
    while (socket.state() == QAbstractSocket::ConnectedState) {
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0)
            return {};
        if (socket.bytesToWrite() > 0)
            socket.waitForBytesWritten(int(left));
        else
            socket.waitForReadyRead(int(left));
        answer += socket.readAll();
    }
    answer += socket.readAll();
    const qsizetype headEnd = answer.indexOf("\r\n\r\n");
    const QList<QByteArray> statusLine = answer.left(answer.indexOf("\r\n")).split(' ');
    if (headEnd < 0 || statusLine.size() < 2 || !statusLine.at(0).startsWith("HTTP/"))
        return {};
    return {statusLine.at(1).toInt(), answer.mid(headEnd + 4)};
}

} // namespace zm::test
