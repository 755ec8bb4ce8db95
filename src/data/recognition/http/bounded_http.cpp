/*
 * Sends one HTTP request for a recognition client and turns the outcome into a 2xx answer or a
 * Failure worded with the endpoint's own texts. Request builders add the user's headers with
 * applyCustomHeaders first. exchangeBoundedHttpAnswer then hands the request to net::exchangeHttp
 * and sorts the result, and exchangeBoundedHttp wraps it for callers that need just the body.
 * Nothing is kept between calls.
 */
#include "data/recognition/http/bounded_http.h"

#include "core/failure.h"

#include <algorithm>
#include <limits>

namespace zm::recognition {
namespace {

[[noreturn]] void failUnavailable(const QString& message) { throw Failure(FailureCode::remoteUnavailable, message); }

} // namespace

BoundedHttpTexts aiHttpTexts()
{
    // Filled by position, in the field order of BoundedHttpTexts. The fields are all QString, so
    // two swapped lines would compile and show the wrong message.
    return {QStringLiteral("AI 接口"),
            QStringLiteral("AI 接口响应体积超出限制"),
            QStringLiteral("AI 接口请求超时，请检查网络或服务状态"),
            QStringLiteral("无法连接 AI 接口："),
            QStringLiteral("AI 接口通信异常："),
            QStringLiteral("AI 识账请求未完成，请检查接口配置")};
}

int boundedTimeoutMs(int timeoutSeconds, double timeScale)
{
    // At scale 1.0, 2 s is raised to 5000 ms and 300 s is cut to 120000 ms. The clamp comes before
    // the scale, so tests can go below 5 s.
    const double ms = double(std::clamp(timeoutSeconds, 5, 120)) * 1000.0 * timeScale;
    // The cast truncates: 5 s at scale 0.0001 is 0.5 ms, cut to 0 and then raised to 1.
    return std::max(1, int(ms));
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
            // Goes from the back, so removing an entry does not shift those still to be checked.
            for (qsizetype i = headers.size() - 1; i > at; --i)
                if (headers[i].first.compare(n, Qt::CaseInsensitive) == 0)
                    headers.removeAt(i);
        } else {
            headers.append(std::make_pair(n, v));
        }
    }
}

QCoro::Task<QByteArray> exchangeBoundedHttp(net::HttpClientFactory factory, BoundedHttpRequest request,
                                            BoundedHttpTexts texts, double timeScale)
{
    auto exchange = exchangeBoundedHttpAnswer(std::move(factory), std::move(request), std::move(texts), timeScale);
    BoundedHttpAnswer answer = co_await std::move(exchange);
    co_return std::move(answer.body);
}

QCoro::Task<BoundedHttpAnswer> exchangeBoundedHttpAnswer(net::HttpClientFactory factory, BoundedHttpRequest request,
                                                         BoundedHttpTexts texts, double timeScale)
{
    using Trouble = net::HttpOutcome::Trouble;
    const int timeoutMs = boundedTimeoutMs(request.timeoutSeconds, timeScale);
    // Copied before request.url is moved away, because the failure texts below need the address to
    // strip its user information.
    const QUrl url = request.url;
    net::HttpClientRequest out;
    out.url = std::move(request.url);
    out.method = std::move(request.method);
    out.headers = std::move(request.headers);
    out.body = std::move(request.body);
    out.phaseTimeoutMs = timeoutMs;
    // 30 s gives 120000 ms. The product is taken in 64 bits and capped, so it cannot overflow int.
    out.deadlineMs =
        int(std::min<qint64>(qint64(timeoutMs) * kBoundedHttpDeadlineFactor, std::numeric_limits<int>::max()));
    out.maxBodyBytes = request.maxBodyBytes;
    auto exchange = net::exchangeHttp(std::move(factory), std::move(out));
    net::HttpOutcome outcome = co_await std::move(exchange);

    // The order of these checks picks the message: a 500 whose body passes the cap is reported as
    // too large, not as HTTP 500.
    if (outcome.trouble == Trouble::tooLarge)
        throwValidation(texts.tooLarge);
    if (outcome.trouble == Trouble::timedOut)
        failUnavailable(texts.timedOut);
    if (outcome.status == 401 || outcome.status == 403)
        throw Failure(FailureCode::authRequired,
                      texts.label + QStringLiteral("鉴权未通过（HTTP %1），请检查 API Key").arg(outcome.status));
    // Status 0 goes on to the switch, where the trouble picks the message.
    if (outcome.status != 0 && (outcome.status < 200 || outcome.status > 299))
        failUnavailable(texts.label + QStringLiteral("请求失败（HTTP %1）").arg(outcome.status));
    // The status is 0 or 2xx here. A 2xx with a trouble still fails, and status 0 without one
    // counts as `other`, since there is no answer to return.
    switch (outcome.status == 0 && outcome.trouble == Trouble::none ? Trouble::other : outcome.trouble) {
    case Trouble::none: break;
    case Trouble::connection: failUnavailable(texts.connectionPrefix + withoutUserInfo(outcome.troubleText, url));
    case Trouble::protocol: failUnavailable(texts.protocolPrefix + withoutUserInfo(outcome.troubleText, url));
    case Trouble::timedOut:
    case Trouble::tooLarge:
    case Trouble::redirectRefused:
    case Trouble::other: failUnavailable(texts.other);
    }
    co_return BoundedHttpAnswer{outcome.status, std::move(outcome.body)};
}

} // namespace zm::recognition
