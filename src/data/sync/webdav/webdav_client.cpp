/*
 * Sends WebDAV requests over a session the caller supplies and follows redirects itself, so the
 * Basic credentials go only to addresses that pass isAllowedWebDavRedirect. The address builders
 * join the configured server address with encoded path segments, and send turns transport trouble
 * into a Failure but returns the answer for any status it does not follow. Judging that status is
 * left to the caller, with checkAuthAndStorageStatus for the common refusals. Sessions made by
 * openSession are remembered weakly, so an abort can close them without keeping them alive; after
 * an abort, openSession hands out closed sessions.
 */
#include "data/sync/webdav/webdav_client.h"

#include "core/failure.h"

#include <algorithm>
#include <limits>

namespace zm::sync {
namespace {

// What went wrong below HTTP; translated once by the operation (see
// translateWebDavError in webdav_backup_target.cpp).
enum class TransportKind { connect, tls, protocol, timeout };

const QString kConnectMessage = QStringLiteral("无法连接 WebDAV 服务器，请检查网络或服务器地址");
const QString kTlsMessage = QStringLiteral("WebDAV TLS 证书握手失败，请检查 HTTPS 配置");
const QString kProtocolMessage = QStringLiteral("WebDAV HTTP 协议响应异常");
const QString kTimeoutMessage = QStringLiteral("连接 WebDAV 服务器超时，请稍后重试");

// The timeout case leaves the switch and throws below it, so no path can return, as noreturn
// demands.
[[noreturn]] void throwTransport(TransportKind kind)
{
    switch (kind) {
    case TransportKind::connect: throw Failure(FailureCode::remoteUnavailable, kConnectMessage);
    case TransportKind::tls: throw Failure(FailureCode::remoteUnavailable, kTlsMessage);
    case TransportKind::protocol: throw Failure(FailureCode::remoteUnavailable, kProtocolMessage);
    case TransportKind::timeout: break;
    }
    throw Failure(FailureCode::remoteUnavailable, kTimeoutMessage);
}

// The kind of a trouble that came before any answer.
TransportKind kindOf(const HttpAnswer& answer)
{
    // The TLS flag outranks the trouble value; whatever is neither TLS nor protocol counts as a
    // connection failure.
    if (answer.tlsFailed)
        return TransportKind::tls;
    return answer.trouble == HttpAnswer::Trouble::protocol ? TransportKind::protocol : TransportKind::connect;
}

qint64 effectivePort(const QUrl& url)
{
    if (url.port() >= 0)
        return url.port();
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80;
}

// Encodes each segment on its own, so a slash inside a name cannot split the path: "a b/c" becomes
// "/a%20b%2Fc".
QString encodeSegments(const QStringList& segments)
{
    QString out;
    for (const QString& segment : segments)
        out += QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(segment, "!$&'()*+,;=:@"));
    return out;
}

} // namespace

WebDavClient::WebDavClient(WebDavConfig config, HttpClientFactory factory, Clock clock)
    : m_config(std::move(config)), m_factory(std::move(factory)), m_clock(std::move(clock))
{}

// One static value shared by all clients; a change through the reference affects every request
// built afterwards.
WebDavTimeouts& WebDavClient::timeouts()
{
    static WebDavTimeouts value;
    return value;
}

// The address builders all pass through here, so an unconfigured target fails before any request
// is made.
QUrl WebDavClient::baseUri() const
{
    if (!m_config.isConfigured())
        throwValidation(QStringLiteral("WebDAV 未配置"));
    return QUrl(m_config.serverUrl.trimmed());
}

// The address of the segments under the base path. User information of the
// stored address is never carried (it would send a password the user did
// not type into the password field).
static QUrl addressOf(const QUrl& base, const QStringList& segments, bool trailingSlash)
{
    // The base path is decoded first because encodeSegments encodes it again; otherwise a stored
    // "%20" would turn into "%2520". Doubled and trailing slashes drop out.
    QStringList all = base.path(QUrl::FullyDecoded).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    all += segments;
    QString host = base.host(QUrl::FullyEncoded);
    // QUrl returns an IPv6 host without its brackets, and without them its colons would run into
    // the port.
    if (host.contains(QLatin1Char(':')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    QString text = base.scheme().toLower() + QStringLiteral("://") + host;
    if (base.port() >= 0)
        text += QLatin1Char(':') + QString::number(base.port());
    text += encodeSegments(all);
    if (trailingSlash || all.isEmpty())
        text += QLatin1Char('/');
    // The text is already percent-encoded, so it must be parsed as encoded; strict mode gives an
    // invalid URL rather than repairing a bad one.
    return QUrl::fromEncoded(text.toUtf8(), QUrl::StrictMode);
}

QUrl WebDavClient::relativePathUri(const QStringList& segments) const
{
    return addressOf(baseUri(), remoteDirSegments() + segments, false);
}

// Unlike the other builders this does not prepend the remote directory, so the segments must be
// the whole path below the base address.
QUrl WebDavClient::directoryUri(const QStringList& segments) const { return addressOf(baseUri(), segments, true); }

QUrl WebDavClient::fileUri(const QString& name) const
{
    return addressOf(baseUri(), remoteDirSegments() << name, false);
}

std::shared_ptr<HttpSession> WebDavClient::openSession()
{
    auto session = std::make_shared<HttpSession>(m_factory);
    if (m_aborted) {
        // The session is returned closed rather than null, so send on it fails with the ordinary
        // connection message.
        session->forceClose();
        return session;
    }
    std::erase_if(m_openedSessions, [](const std::weak_ptr<HttpSession>& s) { return s.expired(); });
    m_openedSessions.push_back(session);
    return session;
}

void WebDavClient::abortActiveSessions()
{
    m_aborted = true;
    // The list is copied and cleared before any close, so a close that leads back into this client
    // cannot disturb the loop.
    const auto sessions = m_activeSessions;
    m_activeSessions.clear();
    for (const auto& session : sessions)
        session->forceClose();
    const std::vector<std::weak_ptr<HttpSession>> opened = std::exchange(m_openedSessions, {});
    for (const std::weak_ptr<HttpSession>& weak : opened)
        if (const std::shared_ptr<HttpSession> session = weak.lock())
            session->forceClose();
}

bool isAllowedWebDavRedirect(const QUrl& from, const QUrl& to)
{
    const QString fromScheme = from.scheme().toLower();
    const QString toScheme = to.scheme().toLower();
    if (fromScheme == QLatin1String("https") && toScheme != QLatin1String("https"))
        throw Failure(FailureCode::remoteUnavailable,
                      QStringLiteral("WebDAV 服务器返回不安全的 HTTPS 降级重定向，已拒绝连接"));
    if (from.host().compare(to.host(), Qt::CaseInsensitive) != 0)
        return false;
    if (fromScheme == toScheme && effectivePort(from) == effectivePort(to))
        return true;
    return fromScheme == QLatin1String("http") && effectivePort(from) == 80 && toScheme == QLatin1String("https")
        && effectivePort(to) == 443;
}

// Arguments are taken by value because they must outlive the suspension at co_await. Members are
// used after it as well, so the client must live until the task ends.
QCoro::Task<HttpAnswer> WebDavClient::send(std::shared_ptr<HttpSession> session, QByteArray method, QUrl url,
                                           QHash<QByteArray, QByteArray> headers, std::optional<QByteArray> body,
                                           TransferProgress onUpload, std::optional<int> responseTimeoutMs,
                                           TransferProgress onDownload, std::optional<qint64> maxBodyBytes)
{
    // Only the user name is trimmed; spaces in the password are kept as typed.
    const QByteArray authorization =
        "Basic " + (m_config.username.trimmed() + QLatin1Char(':') + m_config.password).toUtf8().toBase64();
    QUrl current = std::move(url);
    int redirects = 0;
    for (;;) {
        if (session->isClosed())
            throwTransport(TransportKind::connect);
        net::HttpClientRequest request;
        request.method = method;
        request.url = current;
        request.headers.append({QByteArray("Authorization"), authorization});
        for (auto it = headers.constBegin(); it != headers.constEnd(); ++it)
            request.headers.append({it.key(), it.value()});
        // Copied, not moved, because a followed redirect sends the same method and body again.
        request.body = body.value_or(QByteArray());
        request.onUpload = onUpload;
        request.onDownload = onDownload;
        request.uploadSliceBytes = kSliceBytes;
        // The response time-out until the head once the body is out, the
        // transfer time-out for each slice and each gap of the answer's body,
        // and a total one that a trickling body cannot stretch.
        request.phaseTimeoutMs = timeouts().transferMs;
        request.headTimeoutMs = responseTimeoutMs.value_or(timeouts().requestMs);
        request.minimumBytesPerSecond = kMinimumBytesPerSecond;
        request.paceAllowanceMs = timeouts().requestMs + timeouts().transferMs;
        request.maxBodyBytes = maxBodyBytes.value_or(std::numeric_limits<qint64>::max());
        // Cleared before the wait, so an exchange that throws does not leave the previous
        // request's count behind.
        m_lastUploadSlices = 0;
        HttpAnswer response = co_await net::exchangeHttpOnSession(session, std::move(request));
        m_lastUploadSlices = response.uploadSlices;
        using Trouble = HttpAnswer::Trouble;
        if (response.trouble == Trouble::tooLarge)
            throw Failure(FailureCode::remoteUnavailable, QStringLiteral("WebDAV 响应内容过大，已停止读取"));
        if (response.trouble == Trouble::timedOut)
            throwTransport(TransportKind::timeout);
        // A forced close surfaces as trouble too; testing it here keeps it from being reported as
        // a protocol error.
        if (response.trouble != Trouble::none && session->isClosed())
            throwTransport(TransportKind::connect); // the session was closed
        // Status 0 means no answer head arrived; past this point, trouble concerns the body.
        if (response.status == 0)
            throwTransport(kindOf(response));
        if (response.trouble == Trouble::connection || response.trouble == Trouble::protocol) {
            // The connection ended inside the body.
            if (method == "GET" && response.expectedLength >= 0 && response.body.size() != response.expectedLength)
                throw Failure(FailureCode::remoteUnavailable, QStringLiteral("下载中断：远端字节长度与响应头不一致"));
            throwTransport(TransportKind::protocol);
        }
        if (const std::optional<qint64> date = parseHttpDateHeaderMs(response.header("date")))
            m_lastServerTimeMs = date;

        const int code = response.status;
        // A 303 asks for a GET on the new address, so for other methods it is returned to the
        // caller instead of repeating the write there.
        const bool follow = code == 301 || code == 302 || code == 307 || code == 308
            || (code == 303 && (method == "GET" || method == "HEAD"));
        if (!follow)
            co_return response;
        // A repeated Location is followed as its last one (under the same
        // rule); an address holds no ", ".
        const QString location =
            response.header("location").value_or(QString()).split(QStringLiteral(", ")).constLast().trimmed();
        // Five hops are followed; a sixth redirect finds the counter at 5 and throws.
        if (location.isEmpty() || redirects >= 5)
            throw Failure(FailureCode::remoteUnavailable,
                          QStringLiteral("WebDAV 重定向响应异常或超过最大跳数（状态码 %1）").arg(code));
        // A relative Location such as "/b" is resolved against the current hop, and the check
        // compares with that hop, so after an upgrade to https a return to http is refused.
        const QUrl next = current.resolved(QUrl(location));
        if (!isAllowedWebDavRedirect(current, next))
            throw Failure(
                FailureCode::remoteUnavailable,
                QStringLiteral("WebDAV 服务器发生跨域重定向，为保护凭据安全已拒绝跟随，请直接填写最终 WebDAV 地址"));
        ++redirects;
        current = next;
    }
}

// Returns normally for statuses it does not name, such as 404 or 412, so the caller must still
// check for success.
void WebDavClient::checkAuthAndStorageStatus(int status, const QString& label,
                                             const std::optional<QString>& retryAfter) const
{
    if (status == 401)
        throw Failure(FailureCode::authRequired, QStringLiteral("WebDAV 认证失败（401），请检查用户名与应用密码"));
    if (status == 403)
        throw Failure(FailureCode::authRequired, QStringLiteral("WebDAV 无目录权限（403），请检查用户名与应用密码"));
    // Tested before the general 5xx rule so that a 503 keeps its retry delay; the current time is
    // passed because Retry-After may be a date.
    if (status == 429 || status == 503)
        throw Failure(FailureCode::remoteUnavailable,
                      label + QStringLiteral("触发远端限流或繁忙（状态码 %1），请稍后重试").arg(status),
                      parseHttpRetryAfterMs(retryAfter, nowMs()));
    if (status == 507)
        throw Failure(FailureCode::storageFull, QStringLiteral("WebDAV 远端存储空间不足"));
    // 501 and 502 pass through without a throw, leaving their meaning to the caller.
    if (status >= 500 && status != 501 && status != 502)
        throw Failure(FailureCode::remoteUnavailable,
                      label + QStringLiteral("失败（远端服务器状态码 %1）").arg(status));
}

} // namespace zm::sync
