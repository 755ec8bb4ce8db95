// Exchange-rate sources: the provider interface the currency service fetches
// through, with the limits and failure reasons every source keeps. The HTTP
// implementation is HttpExchangeRateProvider (http_exchange_rate_provider.h),
// in the network library zm_net: the data layer never links Qt Network, and
// the application hands the currency service the provider it made.
#pragma once

#include "domain/settings/capability.h"
#include "domain/catalog/online_rate_rules.h"

#include <QCoro/QCoroTask>
#include <QStringList>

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

// The reason a failed request gives for the all-sources failure text.
inline const QString kRateReasonTimeout = QStringLiteral("请求超时");
inline const QString kRateReasonConnection = QStringLiteral("网络连接失败");
inline const QString kRateReasonProtocol = QStringLiteral("HTTP 协议异常");
inline const QString kRateReasonOther = QStringLiteral("汇率源响应异常");

} // namespace zm::catalog
