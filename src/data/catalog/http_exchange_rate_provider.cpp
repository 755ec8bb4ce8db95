#include "data/catalog/http_exchange_rate_provider.h"

#include "core/json_text.h"
#include "domain/ledger/rate_table.h"

#include <QCoro/QCoroSignal>
#include <QNetworkAccessManager>
#include <QScopeGuard>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

namespace zm::catalog {

namespace {

const QString kOfflineMessage = QStringLiteral("默认离线（未开启联网汇率）");

// Why one request failed, as the all-sources failure reports it.
struct RequestError {
    QString reason;
};

QString reasonOfNetworkError(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError: return kRateReasonConnection;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError: return kRateReasonTimeout;
    case QNetworkReply::ProtocolFailure:
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolInvalidOperationError: return kRateReasonProtocol;
    default: return kRateReasonOther;
    }
}

// One GET of `url` without following redirects: the status, the redirect
// target and the body (at most the cap). Each step must progress within
// `timeout`. Throws RequestError or Failure.
struct Answer {
    int status = 0;
    QUrl redirect;
    QByteArray body;
};

QCoro::Task<Answer> getOnce(QNetworkAccessManager& client, QUrl url, std::chrono::milliseconds timeout)
{
    QNetworkRequest request(url);
    request.setRawHeader("accept", "application/json");
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    std::unique_ptr<QNetworkReply> reply(client.get(request));

    // The watchdog restarts whenever the exchange makes progress.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    watchdog.setInterval(timeout);
    bool timedOut = false;
    bool tooLarge = false;
    Answer answer;
    QObject::connect(&watchdog, &QTimer::timeout, reply.get(), [&] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &watchdog, [&] { watchdog.start(); });
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &watchdog, [&] {
        watchdog.start();
        const QByteArray chunk = reply->readAll();
        if (answer.body.size() + chunk.size() > kMaxRateResponseBytes) {
            tooLarge = true;
            reply->abort();
            return;
        }
        answer.body.append(chunk);
    });
    watchdog.start();
    if (!reply->isFinished())
        co_await qCoro(reply.get(), &QNetworkReply::finished);
    watchdog.stop();
    if (!tooLarge && !timedOut) {
        const QByteArray rest = reply->readAll();
        if (answer.body.size() + rest.size() > kMaxRateResponseBytes)
            tooLarge = true;
        else
            answer.body.append(rest);
    }

    if (tooLarge)
        throw Failure(FailureCode::validation, QStringLiteral("汇率源响应体积超出限制"));
    if (timedOut)
        throw RequestError{kRateReasonTimeout};
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid()) {
        answer.status = status.toInt();
        answer.redirect = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
        co_return answer;
    }
    throw RequestError{reasonOfNetworkError(reply->error())};
}

// The answer text of `address`: follows up to kMaxRateRedirects redirects
// itself, never from https to http, and fails on a status outside 2xx.
QCoro::Task<QString> getJsonText(const HttpExchangeRateProvider::ClientFactory& factory, QString address,
                                 std::chrono::milliseconds timeout)
{
    std::unique_ptr<QNetworkAccessManager> client = factory ? factory() : std::make_unique<QNetworkAccessManager>();
    client->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    client->setTransferTimeout(int(timeout.count()));
    QUrl url(address, QUrl::StrictMode);
    // Close the client's connections whether the request succeeded or not.
    const auto closeConnections = qScopeGuard([&client] {
        client->clearConnectionCache();
        client.reset();
    });
    QString text;
    {
        for (int hop = 0;; ++hop) {
            const QString scheme = url.scheme().toLower();
            if (!url.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
                throw RequestError{kRateReasonOther};
            const Answer answer = co_await getOnce(*client, url, timeout);
            if (answer.status >= 300 && answer.status < 400 && answer.redirect.isValid()) {
                const QUrl next = url.resolved(answer.redirect);
                // A redirect never leaves https for plain http.
                if (hop >= kMaxRateRedirects
                    || (scheme == QLatin1String("https") && next.scheme().toLower() != QLatin1String("https")))
                    throw RequestError{kRateReasonOther};
                url = next;
                continue;
            }
            if (answer.status < 200 || answer.status > 299)
                throw Failure(FailureCode::remoteUnavailable, QStringLiteral("汇率源返回 HTTP %1").arg(answer.status));
            text = QString::fromUtf8(answer.body); // malformed sequences become U+FFFD
            break;
        }
    }
    co_return text;
}

QString hostOf(const QString& address) { return QUrl(address).host(); }

} // namespace

HttpExchangeRateProvider::HttpExchangeRateProvider(OnlineRateSettings settings, ClientFactory clientFactory,
                                                   PublicEndpoints publicEndpoints, std::chrono::milliseconds timeout)
    : m_settings(std::move(settings)), m_clientFactory(std::move(clientFactory)),
      m_publicEndpoints(publicEndpoints ? std::move(publicEndpoints) : PublicEndpoints(&publicEndpointsForBase)),
      m_timeout(timeout)
{}

settings::Capability HttpExchangeRateProvider::capability() const
{
    if (!m_settings.enabled())
        return settings::Capability::unconfigured(kOfflineMessage);
    QString url;
    try {
        url = validateCustomRateEndpointUrl(m_settings.customEndpointUrl());
    } catch (const Failure& f) {
        return settings::Capability::unconfigured(f.message());
    }
    if (url.isEmpty())
        return settings::Capability::available(QStringLiteral("已开启（公共免密钥多源容灾）"));
    return settings::Capability::available(QStringLiteral("已开启（自定义源：%1）").arg(hostOf(url)));
}

QStringList HttpExchangeRateProvider::publicEndpointsForBase(const QString& base)
{
    const QString code = ledger::normalizeCurrency(base).value_or(ledger::kAnchorCurrency);
    return {
        QStringLiteral("https://open.er-api.com/v6/latest/%1").arg(code),
        QStringLiteral("https://cdn.jsdelivr.net/npm/@fawazahmed0/currency-api@latest/v1/currencies/%1.json")
            .arg(code.toLower()),
        QStringLiteral("https://api.frankfurter.app/v1/latest?base=%1").arg(code),
    };
}

QStringList HttpExchangeRateProvider::candidateEndpoints(const QString& base) const
{
    const QString custom = validateCustomRateEndpointUrl(m_settings.customEndpointUrl());
    QStringList out;
    if (!custom.isEmpty())
        out << custom;
    for (const QString& address : m_publicEndpoints(base))
        if (address != custom)
            out << address;
    return out;
}

QCoro::Task<FetchedExchangeRates> HttpExchangeRateProvider::fetchRatesRelativeToBase(QString base)
{
    if (!m_settings.enabled())
        throw Failure(FailureCode::unsupportedCapability, kOfflineMessage);
    static const QRegularExpression codePattern(QStringLiteral("^[A-Z]{3,8}\\z"));
    const QString code = ledger::normalizeCurrency(base).value_or(QString());
    if (!codePattern.match(code).hasMatch())
        throw Failure(FailureCode::validation, QStringLiteral("本位币代码无效"));
    const QString custom = validateCustomRateEndpointUrl(m_settings.customEndpointUrl());
    const QStringList candidates = candidateEndpoints(code);

    QString lastReason = QStringLiteral("无可用汇率源");
    for (const QString& address : candidates) {
        try {
            const QString text = co_await getJsonText(m_clientFactory, address, m_timeout);
            const ParsedOnlineRates parsed = parseOnlineRatesPayload(text, code);
            const QString label = !custom.isEmpty() && address == custom
                ? QStringLiteral("自定义源 (%1)").arg(hostOf(address))
                : hostOf(address);
            co_return FetchedExchangeRates{parsed.rates, label};
        } catch (const Failure& f) {
            lastReason = f.message();
        } catch (const RequestError& e) {
            lastReason = e.reason;
        } catch (const jsontext::Json::exception&) {
            lastReason = kRateReasonOther; // an answer of the wrong shape: the next source is tried
        }
    }
    throw Failure(
        FailureCode::remoteUnavailable,
        QStringLiteral("无法获取最新在线汇率（已尝试 %1 个汇率源：%2）").arg(candidates.size()).arg(lastReason));
}

} // namespace zm::catalog
