#include "data/recognition/http/bounded_http.h"

#include "core/failure.h"
#include "data/sync/http/http_exchange.h"

#include <QNetworkAccessManager>
#include <QTimer>

#include <algorithm>

namespace zm::recognition {
namespace {

enum class TransportKind { timedOut, connection, protocol, other };

TransportKind transportKindOf(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError: return TransportKind::timedOut;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError: return TransportKind::connection;
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::ProtocolFailure:
    case QNetworkReply::InsecureRedirectError:
    case QNetworkReply::TooManyRedirectsError: return TransportKind::protocol;
    default: return TransportKind::other;
    }
}

[[noreturn]] void failUnavailable(const QString& message) { throw Failure(FailureCode::remoteUnavailable, message); }

} // namespace

BoundedHttpTexts aiHttpTexts()
{
    return {QStringLiteral("AI 接口"),
            QStringLiteral("AI 接口响应体积超出限制"),
            QStringLiteral("AI 接口请求超时，请检查网络或服务状态"),
            QStringLiteral("无法连接 AI 接口："),
            QStringLiteral("AI 接口通信异常："),
            QStringLiteral("AI 识账请求未完成，请检查接口配置")};
}

int boundedTimeoutMs(int timeoutSeconds, double timeScale)
{
    const double ms = double(std::clamp(timeoutSeconds, 5, 120)) * 1000.0 * timeScale;
    return std::max(1, int(ms));
}

QString withoutUserInfo(QString text, const QUrl& url)
{
    for (const QString& part :
         {url.userInfo(QUrl::FullyEncoded), url.userInfo(QUrl::PrettyDecoded), url.password(QUrl::FullyEncoded),
          url.password(QUrl::FullyDecoded), url.userName(QUrl::FullyEncoded), url.userName(QUrl::FullyDecoded)}) {
        if (!part.isEmpty())
            text.replace(part, QString());
    }
    return text;
}

void applyCustomHeaders(HttpHeaderPairs& headers, const auto_bill::HttpHeaderList& custom)
{
    for (const auto& [name, value] : auto_bill::normalizeHttpCustomHeaders(custom)) {
        const QByteArray n = name.toUtf8();
        const QByteArray v = value.toUtf8();
        auto it = std::find_if(headers.begin(), headers.end(),
                               [&](const auto& h) { return h.first.compare(n, Qt::CaseInsensitive) == 0; });
        if (it != headers.end()) {
            *it = {n, v};
            // A later duplicate of the replaced name goes too.
            const qsizetype at = it - headers.begin();
            for (qsizetype i = headers.size() - 1; i > at; --i)
                if (headers[i].first.compare(n, Qt::CaseInsensitive) == 0)
                    headers.removeAt(i);
        } else {
            headers.append(std::make_pair(n, v));
        }
    }
}

void setHttpHeader(HttpHeaderPairs& headers, const QByteArray& name, const QByteArray& value)
{
    headers.removeIf([&](const auto& h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
    headers.append(std::make_pair(name, value));
}

QCoro::Task<QByteArray> exchangeBoundedHttp(sync::HttpClientFactory factory, BoundedHttpRequest request,
                                            BoundedHttpTexts texts, double timeScale)
{
    auto exchange = exchangeBoundedHttpAnswer(std::move(factory), std::move(request), std::move(texts), timeScale);
    BoundedHttpAnswer answer = co_await std::move(exchange);
    co_return std::move(answer.body);
}

QCoro::Task<BoundedHttpAnswer> exchangeBoundedHttpAnswer(sync::HttpClientFactory factory, BoundedHttpRequest request,
                                                         BoundedHttpTexts texts, double timeScale)
{
    const int timeoutMs = boundedTimeoutMs(request.timeoutSeconds, timeScale);
    std::shared_ptr<sync::HttpSession> session = sync::openHttpSession(factory, timeoutMs);
    session->manager->setTransferTimeout(timeoutMs);

    sync::HttpRequest out;
    out.method = request.method;
    out.url = request.url;
    for (const auto& [name, value] : request.headers)
        out.headers.append(qMakePair(name, value));
    out.body = request.body;
    sync::HttpLimits limits;
    limits.responseMs = timeoutMs;
    limits.transferMs = timeoutMs;
    limits.requestMs = timeoutMs;
    limits.maxBodyBytes = request.maxBodyBytes;

    auto exchange = sync::exchangeHttpOnce(session, std::move(out), limits);
    const sync::HttpAnswer answer = co_await std::move(exchange);
    // The client closes at once, with any connection it still holds; it is
    // released from the event loop, since this may run inside the signal of
    // a reply it owns.
    session->forceClose();
    QTimer::singleShot(0, [manager = std::move(session->manager)]() mutable { manager.reset(); });
    session.reset();

    if (answer.tooLarge)
        throwValidation(texts.tooLarge);
    if (answer.timedOut)
        failUnavailable(texts.timedOut);
    if (answer.status == 401 || answer.status == 403)
        throw Failure(FailureCode::authRequired,
                      texts.label + QStringLiteral("鉴权未通过（HTTP %1），请检查 API Key").arg(answer.status));
    if (answer.status != 0 && (answer.status < 200 || answer.status > 299))
        failUnavailable(texts.label + QStringLiteral("请求失败（HTTP %1）").arg(answer.status));
    if (answer.status == 0 || answer.error != QNetworkReply::NoError) {
        const QString qtText = withoutUserInfo(answer.errorText, request.url);
        switch (transportKindOf(answer.error)) {
        case TransportKind::timedOut: failUnavailable(texts.timedOut);
        case TransportKind::connection: failUnavailable(texts.connectionPrefix + qtText);
        case TransportKind::protocol: failUnavailable(texts.protocolPrefix + qtText);
        case TransportKind::other: failUnavailable(texts.other);
        }
    }
    co_return BoundedHttpAnswer{answer.status, answer.body};
}

} // namespace zm::recognition
