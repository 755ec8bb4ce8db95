// HttpExchangeRateProvider: the exchange-rate provider over HTTP, which
// tries the user's custom address first and then the public sources, one
// after the other, until one answers with usable rates. Part of the network
// library zm_net (Qt Network); the data layer reaches it only through the
// ExchangeRateProvider interface. Its requests go through the one HTTP
// client (platform/net/http_client.h).
#pragma once

#include "data/catalog/exchange_rate_provider.h"
#include "platform/net/http_client_factory.h"

#include <chrono>
#include <functional>
#include <memory>

namespace zm::catalog {

class HttpExchangeRateProvider : public ExchangeRateProvider {
public:
    using ClientFactory = net::HttpClientFactory;
    using PublicEndpoints = std::function<QStringList(const QString& base)>;

    // `settings` as they are now (never reread). `clientFactory` makes one
    // client per source, which gives the proxy of each address (the
    // system's when none);
    // `publicEndpoints` lists the public addresses (publicEndpointsForBase
    // when none; tests point it at local servers). `timeout` bounds each step
    // of a request.
    explicit HttpExchangeRateProvider(OnlineRateSettings settings, ClientFactory clientFactory = {},
                                      PublicEndpoints publicEndpoints = {},
                                      std::chrono::milliseconds timeout = std::chrono::seconds(8));

    // Off: unconfigured "默认离线（未开启联网汇率）"; a bad custom address:
    // unconfigured with its message; otherwise available, naming the custom
    // host when there is one.
    settings::Capability capability() const override;

    // Fails with unsupportedCapability when off, validation "本位币代码无效",
    // the custom address's validation failure, or remoteUnavailable
    // "无法获取最新在线汇率（已尝试 N 个汇率源：<last reason>）" when every
    // candidate failed.
    QCoro::Task<FetchedExchangeRates> fetchRatesRelativeToBase(QString base) override;

    // The custom address first (when set), then the public ones that differ from it.
    QStringList candidateEndpoints(const QString& base) const;

    // The three public addresses for `base` ("CNY" when blank), all https.
    static QStringList publicEndpointsForBase(const QString& base);

private:
    OnlineRateSettings m_settings;
    ClientFactory m_clientFactory;
    PublicEndpoints m_publicEndpoints;
    std::chrono::milliseconds m_timeout;
};

} // namespace zm::catalog
