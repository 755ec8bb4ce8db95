#include "data/sync/webdav/webdav_client.h"

#include "core/failure.h"

#include <QCoro/QCoroSignal>

#include <QBuffer>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace zm::sync {
namespace {

// What went wrong below HTTP; translated once by the operation (see
// translateWebDavError in webdav_backup_target.cpp).
enum class TransportKind { connect, tls, protocol, timeout };

const QString kConnectMessage = QStringLiteral("无法连接 WebDAV 服务器，请检查网络或服务器地址");
const QString kTlsMessage = QStringLiteral("WebDAV TLS 证书握手失败，请检查 HTTPS 配置");
const QString kProtocolMessage = QStringLiteral("WebDAV HTTP 协议响应异常");
const QString kTimeoutMessage = QStringLiteral("连接 WebDAV 服务器超时，请稍后重试");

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

TransportKind kindOf(QNetworkReply::NetworkError error, bool statusKnown)
{
    switch (error) {
    case QNetworkReply::SslHandshakeFailedError: return TransportKind::tls;
    case QNetworkReply::ProtocolFailure:
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError: return TransportKind::protocol;
    case QNetworkReply::RemoteHostClosedError: return statusKnown ? TransportKind::protocol : TransportKind::connect;
    default: return TransportKind::connect;
    }
}

// A large body or one with a progress callback, handed to the HTTP layer in
// slices of kSliceBytes: a read never crosses a slice boundary, and each
// completed slice is counted and reported to the callback. The HTTP layer
// may pull a slice in smaller reads; the transfer timer restarts with each
// slice it takes (see send()).
class SlicedBody : public QIODevice {
public:
    SlicedBody(QByteArray bytes, TransferProgress onProgress, int* slices)
        : m_bytes(std::move(bytes)), m_onProgress(std::move(onProgress)), m_slices(slices)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_bytes.size(); }
    // The HTTP layer rewinds to send the body again (a reconnect): the count
    // and the progress start over.
    bool seek(qint64 pos) override
    {
        if (pos == 0)
            *m_slices = 0;
        return QIODevice::seek(pos);
    }
    bool reset() override { return seek(0); }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 at = pos();
        const qint64 total = m_bytes.size();
        if (at >= total)
            return -1;
        const qint64 sliceEnd = std::min(total, (at / WebDavClient::kSliceBytes + 1) * WebDavClient::kSliceBytes);
        const qint64 n = std::min(maxSize, sliceEnd - at);
        if (n <= 0)
            return 0;
        memcpy(data, m_bytes.constData() + at, size_t(n));
        if (at + n == sliceEnd) {
            ++*m_slices;
            if (m_onProgress)
                m_onProgress(at + n, total);
        }
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    TransferProgress m_onProgress;
    int* m_slices;
};

qint64 effectivePort(const QUrl& url)
{
    if (url.port() >= 0)
        return url.port();
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80;
}

QString encodeSegments(const QStringList& segments)
{
    QString out;
    for (const QString& segment : segments)
        out += QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(segment, "!$&'()*+,;=:@"));
    return out;
}

} // namespace

std::optional<QString> WebDavResponse::header(const char* name) const
{
    const auto it = headers.constFind(QByteArray(name).toLower());
    if (it == headers.constEnd())
        return std::nullopt;
    return QString::fromUtf8(*it);
}

void WebDavHttpSession::forceClose()
{
    closed = true;
    const QSet<QNetworkReply*> pending = replies;
    for (QNetworkReply* reply : pending)
        reply->abort();
    if (manager)
        manager->clearConnectionCache();
}

WebDavClient::WebDavClient(WebDavConfig config, HttpClientFactory factory, Clock clock)
    : m_config(std::move(config)), m_factory(std::move(factory)), m_clock(std::move(clock))
{}

WebDavTimeouts& WebDavClient::timeouts()
{
    static WebDavTimeouts value;
    return value;
}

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
    QStringList all = base.path(QUrl::FullyDecoded).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    all += segments;
    QString host = base.host(QUrl::FullyEncoded);
    if (host.contains(QLatin1Char(':')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    QString text = base.scheme().toLower() + QStringLiteral("://") + host;
    if (base.port() >= 0)
        text += QLatin1Char(':') + QString::number(base.port());
    text += encodeSegments(all);
    if (trailingSlash || all.isEmpty())
        text += QLatin1Char('/');
    return QUrl::fromEncoded(text.toUtf8(), QUrl::StrictMode);
}

QUrl WebDavClient::relativePathUri(const QStringList& segments) const
{
    return addressOf(baseUri(), remoteDirSegments() + segments, false);
}

QUrl WebDavClient::directoryUri(const QStringList& segments) const { return addressOf(baseUri(), segments, true); }

QUrl WebDavClient::fileUri(const QString& name) const
{
    return addressOf(baseUri(), remoteDirSegments() << name, false);
}

std::shared_ptr<WebDavHttpSession> WebDavClient::openSession()
{
    auto session = std::make_shared<WebDavHttpSession>();
    session->manager = m_factory ? m_factory() : nullptr;
    if (!session->manager)
        session->manager = std::make_shared<QNetworkAccessManager>();
    session->manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    return session;
}

void WebDavClient::abortActiveSessions()
{
    const auto sessions = m_activeSessions;
    m_activeSessions.clear();
    for (const auto& session : sessions)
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

QCoro::Task<WebDavResponse> WebDavClient::send(std::shared_ptr<WebDavHttpSession> session, QByteArray method, QUrl url,
                                               QHash<QByteArray, QByteArray> headers, std::optional<QByteArray> body,
                                               TransferProgress onUpload, std::optional<int> responseTimeoutMs,
                                               TransferProgress onDownload, std::optional<qint64> maxBodyBytes)
{
    const int responseMs = responseTimeoutMs.value_or(timeouts().requestMs);
    const QByteArray authorization =
        "Basic " + (m_config.username.trimmed() + QLatin1Char(':') + m_config.password).toUtf8().toBase64();
    QUrl current = std::move(url);
    int redirects = 0;
    for (;;) {
        if (session->closed)
            throwTransport(TransportKind::connect);
        QNetworkRequest request(current);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        request.setRawHeader("Authorization", authorization);
        request.setRawHeader("Accept-Encoding", "identity");
        for (auto it = headers.constBegin(); it != headers.constEnd(); ++it)
            request.setRawHeader(it.key(), it.value());
        request.setHeader(QNetworkRequest::ContentLengthHeader, body ? qint64(body->size()) : qint64(0));

        // A small body without a callback goes in one write; any other in
        // slices with a progress call each.
        QNetworkReply* reply = nullptr;
        m_lastUploadSlices = 0;
        if (method == "HEAD") {
            reply = session->manager->head(request);
        } else if (!body) {
            reply = session->manager->sendCustomRequest(request, method);
        } else if (!onUpload && body->size() <= kSliceBytes) {
            m_lastUploadSlices = body->isEmpty() ? 0 : 1;
            reply = session->manager->sendCustomRequest(request, method, *body);
        } else {
            if (body->isEmpty())
                onUpload(0, 0);
            auto* device = new SlicedBody(*body, onUpload, &m_lastUploadSlices);
            reply = session->manager->sendCustomRequest(request, method, device);
            device->setParent(reply);
        }
        session->replies.insert(reply);

        // Our own phase timers: the response time-out until the headers,
        // the transfer time-out while a body moves.
        QTimer timer;
        timer.setSingleShot(true);
        bool timedOut = false;
        bool tooLarge = false;
        QByteArray received;
        qint64 expected = -1;
        QElapsedTimer elapsed;
        elapsed.start();
        // Each phase arms the timer for its own time-out, cut to what is
        // left of the total one.
        const auto arm = [&](int phaseMs) {
            const qint64 moved = std::max({body ? qint64(body->size()) : qint64(0), expected, qint64(received.size())});
            const qint64 totalMs =
                qint64(timeouts().requestMs) + timeouts().transferMs + moved * 1000 / kMinimumBytesPerSecond;
            timer.start(int(std::clamp<qint64>(totalMs - elapsed.elapsed(), 0, phaseMs)));
        };
        const auto refuseTooLarge = [&] {
            tooLarge = true;
            reply->abort();
        };
        QObject::connect(&timer, &QTimer::timeout, reply, [&] {
            timedOut = true;
            reply->abort();
        });
        QObject::connect(reply, &QNetworkReply::uploadProgress, &timer,
                         [&](qint64 sent, qint64 total) { arm(sent < total ? timeouts().transferMs : responseMs); });
        QObject::connect(reply, &QNetworkReply::metaDataChanged, &timer, [&] {
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            expected = length.isValid() ? length.toLongLong() : -1;
            if (maxBodyBytes && expected > *maxBodyBytes)
                return refuseTooLarge();
            arm(timeouts().transferMs);
        });
        QObject::connect(reply, &QNetworkReply::readyRead, &timer, [&] {
            received += reply->readAll();
            if (maxBodyBytes && received.size() > *maxBodyBytes)
                return refuseTooLarge();
            arm(timeouts().transferMs);
            if (onDownload && expected > 0)
                onDownload(received.size(), expected);
        });
        arm(body && !body->isEmpty() ? timeouts().transferMs : responseMs);
        if (!reply->isFinished())
            co_await qCoro(reply, &QNetworkReply::finished);
        timer.stop();
        if (reply->isOpen() && !tooLarge)
            received += reply->readAll();
        session->replies.remove(reply);
        reply->deleteLater();

        WebDavResponse response;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        response.status = status.isValid() ? status.toInt() : 0;
        // A repeated header is kept joined with ", " (as HTTP folds it).
        for (const auto& [name, value] : reply->rawHeaderPairs()) {
            QByteArray& slot = response.headers[name.toLower()];
            slot = slot.isEmpty() ? value : slot + ", " + value;
        }
        response.body = received;
        const QNetworkReply::NetworkError error = reply->error();
        if (tooLarge)
            throw Failure(FailureCode::remoteUnavailable, QStringLiteral("WebDAV 响应内容过大，已停止读取"));
        if (timedOut)
            throwTransport(TransportKind::timeout);
        if (error == QNetworkReply::OperationCanceledError)
            throwTransport(TransportKind::connect); // the session was closed
        if (response.status == 0)
            throwTransport(kindOf(error, false));
        if (error == QNetworkReply::RemoteHostClosedError || error == QNetworkReply::ProtocolFailure) {
            // The connection ended inside the body.
            if (method == "GET" && expected >= 0 && received.size() != expected)
                throw Failure(FailureCode::remoteUnavailable, QStringLiteral("下载中断：远端字节长度与响应头不一致"));
            throwTransport(TransportKind::protocol);
        }
        if (const std::optional<qint64> date = parseHttpDateHeaderMs(response.header("date")))
            m_lastServerTimeMs = date;

        const int code = response.status;
        const bool follow = code == 301 || code == 302 || code == 307 || code == 308
            || (code == 303 && (method == "GET" || method == "HEAD"));
        if (!follow)
            co_return response;
        const QString location = response.header("location").value_or(QString()).trimmed();
        // Qt's HTTP layer keeps only the last of a repeated Location, so a
        // doubled one is followed as that last one (under the same rule).
        if (location.isEmpty() || redirects >= 5)
            throw Failure(FailureCode::remoteUnavailable,
                          QStringLiteral("WebDAV 重定向响应异常或超过最大跳数（状态码 %1）").arg(code));
        const QUrl next = current.resolved(QUrl(location));
        if (!isAllowedWebDavRedirect(current, next))
            throw Failure(
                FailureCode::remoteUnavailable,
                QStringLiteral("WebDAV 服务器发生跨域重定向，为保护凭据安全已拒绝跟随，请直接填写最终 WebDAV 地址"));
        ++redirects;
        current = next;
    }
}

void WebDavClient::checkAuthAndStorageStatus(int status, const QString& label,
                                             const std::optional<QString>& retryAfter) const
{
    if (status == 401)
        throw Failure(FailureCode::authRequired, QStringLiteral("WebDAV 认证失败（401），请检查用户名与应用密码"));
    if (status == 403)
        throw Failure(FailureCode::authRequired, QStringLiteral("WebDAV 无目录权限（403），请检查用户名与应用密码"));
    if (status == 429 || status == 503)
        throw Failure(FailureCode::remoteUnavailable,
                      label + QStringLiteral("触发远端限流或繁忙（状态码 %1），请稍后重试").arg(status),
                      parseHttpRetryAfterMs(retryAfter, nowMs()));
    if (status == 507)
        throw Failure(FailureCode::storageFull, QStringLiteral("WebDAV 远端存储空间不足"));
    if (status >= 500 && status != 501 && status != 502)
        throw Failure(FailureCode::remoteUnavailable,
                      label + QStringLiteral("失败（远端服务器状态码 %1）").arg(status));
}

} // namespace zm::sync
