#include "host/hand_over.h"

#include "embedding/channels.h"
#include "host/host_channels.h"

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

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
    socket.write(link.toUtf8());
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
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        auto* buffer = new QByteArray;
        connect(socket, &QObject::destroyed, this, [buffer] { delete buffer; });
        QTimer::singleShot(kConnectionTimeoutMs, socket, [socket, buffer] {
            buffer->append('\0');
            socket->abort();
        });
        connect(socket, &QLocalSocket::readyRead, socket, [socket, buffer] {
            buffer->append(socket->readAll());
            if (buffer->size() > kMaxDeepLinkBytes) {
                buffer->clear();
                buffer->append('\0'); // marks the connection as dropped
                socket->abort();
            }
        });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const bool dropped = buffer->contains('\0') || buffer->size() > kMaxDeepLinkBytes;
            if (!dropped && !buffer->isEmpty() && m_onLink)
                m_onLink(QString::fromUtf8(*buffer));
            socket->deleteLater();
        });
    }
}

} // namespace zm::host
