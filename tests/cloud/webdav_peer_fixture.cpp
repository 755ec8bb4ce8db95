#include "cloud/webdav_peer_fixture.h"

#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QUuid>

#include <gtest/gtest.h>

namespace zm::test {
namespace {

QByteArray curl(const QStringList& args)
{
    QProcess process;
    process.start(QStringLiteral("curl"), QStringList{QStringLiteral("-s"), QStringLiteral("--max-time"), "10"} + args);
    process.waitForFinished(15000);
    return process.readAllStandardOutput();
}

} // namespace

const WebDavPeers& WebDavPeers::get()
{
    static const WebDavPeers peers = [] {
        WebDavPeers p;
        QFile file(qEnvironmentVariable("ZM_PEERS_DIR") + QStringLiteral("/peers.env"));
        if (!file.open(QIODevice::ReadOnly))
            return p;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const qsizetype eq = line.indexOf('=');
            if (eq < 0)
                continue;
            const QByteArray key = line.left(eq);
            const QString value = QString::fromUtf8(line.mid(eq + 1));
            if (key == "root")
                p.root = value;
            else if (key == "plain")
                p.plain = value.toInt();
            else if (key == "digest")
                p.digest = value.toInt();
            else if (key == "tls")
                p.tls = value.toInt();
            else if (key == "proxy")
                p.proxy = value.toInt();
            else if (key == "user")
                p.user = value;
            else if (key == "password")
                p.password = value;
        }
        return p;
    }();
    EXPECT_NE(peers.proxy, 0) << "the WebDAV peers are not running (ZM_PEERS_DIR)";
    return peers;
}

QString WebDavPeers::url(int port, const QString& scheme) const
{
    return scheme + QStringLiteral("://127.0.0.1:") + QString::number(port);
}

sync::WebDavConfig WebDavPeers::config(int port, const QString& directory, const QString& scheme) const
{
    sync::WebDavConfig c;
    c.serverUrl = url(port, scheme);
    c.username = user;
    c.password = password;
    c.remoteDirectory = directory;
    return c;
}

QString WebDavPeers::diskPath(const QString& flavour, const QString& relative) const
{
    return root + QLatin1Char('/') + flavour + QLatin1Char('/') + relative;
}

void WebDavPeers::setRules(const QString& rulesJson) const
{
    curl({QStringLiteral("-X"), QStringLiteral("POST"), QStringLiteral("--data-binary"), rulesJson,
          url(proxy) + QStringLiteral("/__proxy/rules")});
}

void WebDavPeers::reset() const
{
    curl({QStringLiteral("-X"), QStringLiteral("POST"), url(proxy) + QStringLiteral("/__proxy/reset")});
}

QJsonArray WebDavPeers::requests() const
{
    return QJsonDocument::fromJson(curl({url(proxy) + QStringLiteral("/__proxy/stats")}))
        .object()
        .value("requests")
        .toArray();
}

QJsonArray WebDavPeers::answered() const
{
    return QJsonDocument::fromJson(curl({url(proxy) + QStringLiteral("/__proxy/stats")}))
        .object()
        .value("answered")
        .toArray();
}

int WebDavPeers::connections() const
{
    return QJsonDocument::fromJson(curl({url(proxy) + QStringLiteral("/__proxy/stats")}))
               .object()
               .value("connections")
               .toInt()
        - 1; // without this call's own
}

QString uniqueDirectory(const QString& stem)
{
    return QStringLiteral("/") + stem + QLatin1Char('-') + QUuid::createUuid().toString(QUuid::Id128).left(8);
}

} // namespace zm::test
