#include "host/hand_over.h"

#include "embedding/channels.h"
#include "host/host_channels.h"

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#include <memory>

namespace zm::host {

QString handOverSocketPath()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir + QLatin1Char('/') + QLatin1String(embedding::kAppIdentifier) + QStringLiteral(".handover");
}

std::optional<QString> handOverCandidate(const QStringList& arguments)
{
    for (const QString& argument : arguments) {
        if (linkScheme(argument) == QLatin1String("zorvelmoor"))
            return argument.trimmed();
    }
    return std::nullopt;
}

bool handOverToRunningInstance(const QString& link, const QString& socketPath, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    // A link too long to run goes cut, so that the running host tells it.
    socket.write(linkCutToHandOn(link).toUtf8());
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return true;
}

HandOverServer::HandOverServer(LinkSink onLink, QObject* parent) : QObject(parent), m_onLink(std::move(onLink))
{
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &HandOverServer::accept);
}

bool HandOverServer::listen(const QString& socketPath)
{
    // A socket file may be there: a running host answers on it, or it is
    // left over from one that ended without removing it. (Listening would
    // replace it either way.)
    QLocalSocket probe;
    probe.connectToServer(socketPath);
    if (probe.waitForConnected(200)) {
        probe.abort();
        return false;
    }
    QLocalServer::removeServer(socketPath);
    return m_server.listen(socketPath);
}

void HandOverServer::accept()
{
    // What one connection brought: at most kMaxDeepLinkBytes + 4 bytes (a
    // whole character past the limit); a longer link stops there and is
    // handed on cut, a connection that outstays its time is dropped.
    struct Received {
        QByteArray bytes;
        bool overlong = false;
        bool dropped = false;
    };
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        auto received = std::make_shared<Received>();
        QTimer::singleShot(kConnectionTimeoutMs, socket, [socket, received] {
            received->dropped = true;
            socket->abort();
        });
        const auto take = [socket, received] {
            if (received->overlong || received->dropped)
                return;
            received->bytes.append(socket->read(kMaxHandOverBytes + 1 - received->bytes.size()));
            if (received->bytes.size() > kMaxHandOverBytes) {
                received->bytes.truncate(kMaxHandOverBytes);
                received->overlong = true;
                socket->abort();
            }
        };
        connect(socket, &QLocalSocket::readyRead, socket, take);
        connect(socket, &QLocalSocket::disconnected, this, [this, socket, received, take] {
            take();
            if (!received->dropped && !received->bytes.isEmpty() && m_onLink)
                m_onLink(linkCutToHandOn(QString::fromUtf8(received->bytes)));
            socket->deleteLater();
        });
    }
}

} // namespace zm::host
