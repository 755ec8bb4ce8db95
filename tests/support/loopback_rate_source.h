// A rate source on 127.0.0.1 for the currency screens' tests: answers every
// request with the CNY-based latest-rates document of its current rates
// (or, while holding, keeps the requests open until `release`), and counts
// the requests. `loopbackOnlyClients()` is a client factory for the online
// rate providers that sends any request for another host to a closed port
// on 127.0.0.1, so the public sources are never contacted.
#pragma once

#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkRequest>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace zm::test {

class LoopbackRateSource {
public:
    explicit LoopbackRateSource(QMap<QString, QString> rates = {}) : m_rates(std::move(rates))
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                socket->setParent(&m_server);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { serve(socket); });
            }
        });
        m_server.listen(QHostAddress::LocalHost);
    }

    QString url() const { return QStringLiteral("http://127.0.0.1:%1/latest/CNY").arg(m_server.serverPort()); }
    void setRates(QMap<QString, QString> rates) { m_rates = std::move(rates); }
    int requests() const { return m_requests; }
    void hold() { m_holding = true; }
    // Answers every held request.
    void release()
    {
        m_holding = false;
        for (QTcpSocket* socket : std::exchange(m_held, {}))
            reply(socket);
    }

private:
    void serve(QTcpSocket* socket)
    {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n"))
            return;
        ++m_requests;
        if (m_holding)
            m_held.push_back(socket);
        else
            reply(socket);
    }
    void reply(QTcpSocket* socket)
    {
        QByteArray rates;
        for (auto it = m_rates.cbegin(); it != m_rates.cend(); ++it)
            rates += (rates.isEmpty() ? "" : ",") + ("\"" + it.key().toLatin1() + "\":" + it.value().toLatin1());
        const QByteArray body = R"({"result":"success","base_code":"CNY","rates":{)" + rates + "}}";
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                      + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QMap<QString, QString> m_rates;
    std::map<QTcpSocket*, QByteArray> m_buffers;
    std::vector<QTcpSocket*> m_held;
    bool m_holding = false;
    int m_requests = 0;
};

// A client that never leaves 127.0.0.1: any other address goes through a
// proxy on a closed port, so its connection is refused.
class LoopbackOnlyProxies : public QNetworkProxyFactory {
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override
    {
        if (query.peerHostName() == QLatin1String("127.0.0.1"))
            return {QNetworkProxy(QNetworkProxy::NoProxy)};
        return {QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), 1)};
    }
};

inline std::shared_ptr<const std::function<std::shared_ptr<QNetworkAccessManager>()>> loopbackOnlyClients()
{
    return std::make_shared<const std::function<std::shared_ptr<QNetworkAccessManager>()>>([] {
        auto client = std::make_shared<QNetworkAccessManager>();
        client->setProxyFactory(new LoopbackOnlyProxies);
        return client;
    });
}

} // namespace zm::test
