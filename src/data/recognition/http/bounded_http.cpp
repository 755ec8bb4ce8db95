#include "data/recognition/http/bounded_http.h"

#include "core/failure.h"
#include "data/recognition/http/bounded_http_connection.h"

#include <QCoro/QCoroSignal>

#include <QNetworkAccessManager>

#include <algorithm>

namespace zm::recognition {
namespace {

// Releases the connection from the event loop (it may have just emitted the
// signal its awaiting coroutine resumed on), closed at once: a caller that
// drops the exchange leaves no socket reading on.
struct AbandonAndDeleteLater {
    void operator()(BoundedHttpConnection* connection) const
    {
        connection->abandon();
        connection->deleteLater();
    }
};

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
    // The user information as it can appear inside an address ("user:pass@"
    // before the host), written, encoded or decoded; only that part goes,
    // never the same letters elsewhere in the text.
    if (url.userInfo().isEmpty() && url.userName().isEmpty() && url.password().isEmpty())
        return text;
    const QString decoded = url.userName(QUrl::FullyDecoded)
        + (url.password().isEmpty() ? QString() : QLatin1Char(':') + url.password(QUrl::FullyDecoded));
    for (const QString& part : {url.userInfo(QUrl::FullyEncoded), url.userInfo(QUrl::PrettyDecoded), decoded}) {
        if (!part.isEmpty())
            text.replace(part + QLatin1Char('@'), QString());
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
    using Trouble = BoundedHttpOutcome::Trouble;
    const int timeoutMs = boundedTimeoutMs(request.timeoutSeconds, timeScale);
    // The factory's client gives the connection its proxy and is released
    // with it.
    std::shared_ptr<QNetworkAccessManager> client = factory ? factory() : nullptr;
    const QNetworkProxy proxy = client ? client->proxy() : QNetworkProxy(QNetworkProxy::DefaultProxy);
    const QUrl url = request.url;
    std::unique_ptr<BoundedHttpConnection, AbandonAndDeleteLater> connection(
        new BoundedHttpConnection(std::move(request), timeoutMs, proxy));
    connection->start();
    if (!connection->isFinished())
        co_await qCoro(connection.get(), &BoundedHttpConnection::finished);
    BoundedHttpOutcome outcome = connection->takeOutcome();
    connection.reset();
    client.reset();

    if (outcome.trouble == Trouble::tooLarge)
        throwValidation(texts.tooLarge);
    if (outcome.trouble == Trouble::timedOut)
        failUnavailable(texts.timedOut);
    if (outcome.status == 401 || outcome.status == 403)
        throw Failure(FailureCode::authRequired,
                      texts.label + QStringLiteral("鉴权未通过（HTTP %1），请检查 API Key").arg(outcome.status));
    if (outcome.status != 0 && (outcome.status < 200 || outcome.status > 299))
        failUnavailable(texts.label + QStringLiteral("请求失败（HTTP %1）").arg(outcome.status));
    switch (outcome.status == 0 && outcome.trouble == Trouble::none ? Trouble::other : outcome.trouble) {
    case Trouble::none: break;
    case Trouble::connection: failUnavailable(texts.connectionPrefix + withoutUserInfo(outcome.troubleText, url));
    case Trouble::protocol: failUnavailable(texts.protocolPrefix + withoutUserInfo(outcome.troubleText, url));
    case Trouble::timedOut:
    case Trouble::tooLarge:
    case Trouble::other: failUnavailable(texts.other);
    }
    co_return BoundedHttpAnswer{outcome.status, std::move(outcome.body)};
}

} // namespace zm::recognition
