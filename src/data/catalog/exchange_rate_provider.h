// Exchange-rate sources: the provider interface the currency service fetches
// through, and its HTTP implementation, which tries the user's custom address
// first and then the public sources, one after the other, until one answers
// with usable rates.
#pragma once

#include "domain/settings/capability.h"
#include "domain/catalog/online_rate_rules.h"

#include <QCoro/QCoroTask>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>

class QNetworkAccessManager;

namespace zm::catalog {

inline constexpr qint64 kMaxRateResponseBytes = 4 * 1024 * 1024;
inline constexpr int kMaxRateRedirects = 5;

class ExchangeRateProvider {
public:
    virtual ~ExchangeRateProvider() = default;
    virtual settings::Capability capability() const = 0;
    // The rates of every currency relative to `base`, or a Failure.
    virtual QCoro::Task<FetchedExchangeRates> fetchRatesRelativeToBase(QString base) = 0;
};

class HttpExchangeRateProvider : public ExchangeRateProvider {
public:
    using ClientFactory = std::function<std::unique_ptr<QNetworkAccessManager>()>;
    using PublicEndpoints = std::function<QStringList(const QString& base)>;

    // `settings` as they are now (never reread). `clientFactory` makes one
    // client per request (a plain QNetworkAccessManager when none);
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

// The reason a failed request gives for the all-sources failure text.
inline const QString kRateReasonTimeout = QStringLiteral("请求超时");
inline const QString kRateReasonConnection = QStringLiteral("网络连接失败");
inline const QString kRateReasonProtocol = QStringLiteral("HTTP 协议异常");
inline const QString kRateReasonOther = QStringLiteral("汇率源响应异常");

} // namespace zm::catalog
