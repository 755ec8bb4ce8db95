/*
 * Asks a list of exchange-rate addresses one after the other and returns the first answer that
 * parses into rates. fetchRatesRelativeToBase checks the settings and the base, takes its list
 * from candidateEndpoints, and for each address runs getJsonText and then the payload parser. What
 * goes wrong with one address arrives there as a RequestError, a Failure or a JSON exception, and
 * becomes the reason shown if no later address succeeds. The checks before that loop throw
 * straight to the caller, so a bad setting is not hidden by a fallback source.
 */
#include "data/catalog/http_exchange_rate_provider.h"

#include "core/json_text.h"
#include "domain/ledger/rate_table.h"

#include "platform/net/http_client.h"

#include <QRegularExpression>
#include <QUrl>

namespace zm::catalog {

namespace {

const QString kOfflineMessage = QStringLiteral("默认离线（未开启联网汇率）");

// Why one request failed, as the all-sources failure reports it.
struct RequestError {
    QString reason;
};

// Trouble::none comes here too, when an exchange reports no trouble but also no status. tooLarge
// does not come from getJsonText, which gives it a message of its own first.
QString reasonOfTrouble(net::HttpOutcome::Trouble trouble)
{
    using Trouble = net::HttpOutcome::Trouble;
    // Without a default label the compiler can warn when a new Trouble value is not listed.
    switch (trouble) {
    case Trouble::connection: return kRateReasonConnection;
    case Trouble::timedOut: return kRateReasonTimeout;
    case Trouble::protocol: return kRateReasonProtocol;
    case Trouble::none:
    case Trouble::tooLarge:
    case Trouble::redirectRefused:
    case Trouble::other: break;
    }
    return kRateReasonOther;
}

// The GET of `address` for JSON: up to kMaxRateRedirects redirects followed,
// never from https to http; each step must progress within `timeout`.
net::HttpClientRequest rateRequest(const QUrl& url, std::chrono::milliseconds timeout)
{
    net::HttpClientRequest request;
    request.url = url;
    request.headers = {{"accept", "application/json"}};
    request.phaseTimeoutMs = int(timeout.count());
    // The cap is 4 × 1024 × 1024 = 4,194,304 bytes; a larger body comes back as Trouble::tooLarge.
    request.maxBodyBytes = kMaxRateResponseBytes;
    request.redirects = net::RedirectPolicy::keepHttps;
    request.maxRedirects = kMaxRateRedirects;
    return request;
}

// The answer text of `address`; fails on a status outside 2xx. Throws
// RequestError or Failure.
QCoro::Task<QString> getJsonText(const HttpExchangeRateProvider::ClientFactory& factory, QString address,
                                 std::chrono::milliseconds timeout)
{
    // Strict parsing makes a malformed address invalid instead of letting QUrl repair it.
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        throw RequestError{kRateReasonOther};
    auto exchange = net::exchangeHttp(factory, rateRequest(url, timeout));
    const net::HttpOutcome answer = co_await std::move(exchange);
    if (answer.trouble == net::HttpOutcome::Trouble::tooLarge)
        throw Failure(FailureCode::validation, QStringLiteral("汇率源响应体积超出限制"));
    // A missing status must be caught before the range test below, which would otherwise report
    // "HTTP 0".
    if (answer.trouble != net::HttpOutcome::Trouble::none || answer.status == 0)
        throw RequestError{reasonOfTrouble(answer.trouble)};
    if (answer.status < 200 || answer.status > 299)
        throw Failure(FailureCode::remoteUnavailable, QStringLiteral("汇率源返回 HTTP %1").arg(answer.status));
    co_return QString::fromUtf8(answer.body); // malformed sequences become U+FFFD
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
    // The switch is tested first, so a bad custom address is not reported while online rates are
    // off.
    if (!m_settings.enabled())
        return settings::Capability::unconfigured(kOfflineMessage);
    QString url;
    try {
        url = validateCustomRateEndpointUrl(m_settings.customEndpointUrl());
    } catch (const Failure& f) {
        // A bad address becomes a state to show, because callers ask for the capability without
        // expecting a Failure.
        return settings::Capability::unconfigured(f.message());
    }
    if (url.isEmpty())
        return settings::Capability::available(QStringLiteral("已开启（公共免密钥多源容灾）"));
    // Only the host is shown; the path and query of the custom address stay out of the text.
    return settings::Capability::available(QStringLiteral("已开启（自定义源：%1）").arg(hostOf(url)));
}

QStringList HttpExchangeRateProvider::publicEndpointsForBase(const QString& base)
{
    // The sources differ in letter case: for "CNY" the first and third addresses carry "CNY", the
    // second "cny".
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
    // A custom address equal to a public one is asked only once. The comparison is by exact text,
    // so a trailing slash makes a different address.
    for (const QString& address : m_publicEndpoints(base))
        if (address != custom)
            out << address;
    return out;
}

// The loop reads m_clientFactory and m_timeout after a suspension, so the provider must outlive
// the returned task.
QCoro::Task<FetchedExchangeRates> HttpExchangeRateProvider::fetchRatesRelativeToBase(QString base)
{
    if (!m_settings.enabled())
        throw Failure(FailureCode::unsupportedCapability, kOfflineMessage);
    static const QRegularExpression codePattern(QStringLiteral("^[A-Z]{3,8}\\z"));
    // Unlike publicEndpointsForBase, a blank base is not read as "CNY" here: the empty text fails
    // the pattern.
    const QString code = ledger::normalizeCurrency(base).value_or(QString());
    if (!codePattern.match(code).hasMatch())
        throw Failure(FailureCode::validation, QStringLiteral("本位币代码无效"));
    // Validated outside the try block, so a bad custom address ends the fetch instead of counting
    // as one failed source.
    const QString custom = validateCustomRateEndpointUrl(m_settings.customEndpointUrl());
    const QStringList candidates = candidateEndpoints(code);

    // This text survives only when the candidate list is empty.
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
            // Covers an oversized body and a bad status as well as Failures from the parser; the
            // loop goes on with the next address.
            lastReason = f.message();
        } catch (const RequestError& e) {
            lastReason = e.reason;
        } catch (const jsontext::Json::exception&) {
            lastReason = kRateReasonOther; // an answer of the wrong shape: the next source is tried
        }
    }
    // Only the last reason is reported. With three sources failing by timeout, HTTP 404 and lost
    // connection, the text says 3 sources and "网络连接失败".
    throw Failure(
        FailureCode::remoteUnavailable,
        QStringLiteral("无法获取最新在线汇率（已尝试 %1 个汇率源：%2）").arg(candidates.size()).arg(lastReason));
}

} // namespace zm::catalog
