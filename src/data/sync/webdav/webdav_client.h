// WebDavClient: the HTTP side of the WebDAV store, a request builder over the one HTTP client
// (platform/net/http_client.h). One net::HttpSession (its connections kept open between requests)
// per session or per one-shot operation, redirects followed by hand under
// the cross-origin rule, Basic authentication from the configuration (any
// user information in the stored address is dropped), explicit
// Content-Length and Accept-Encoding, bodies in 32 KiB slices, our own
// timers for the request and transfer phases, the server's clock from every
// Date header, and one translation of statuses and transport errors into
// Failure values. The object operations (collections, atomic writes,
// reads, deletes, listings, archives) build on send().
#pragma once

#include "data/sync/cloud_store.h"
#include "platform/net/http_client.h"
#include "domain/sync/webdav_config.h"

#include <QCoro/QCoroTask>

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QUrl>

#include <memory>
#include <set>
#include <optional>

namespace zm::sync {

using HttpAnswer = net::HttpOutcome;
using net::HttpSession;

// The phase time-outs; tests scale them down.
struct WebDavTimeouts {
    int requestMs = 25000;
    int transferMs = 90000;
    int verifyPauseMs = 80;
};

class WebDavClient {
public:
    static constexpr qint64 kSliceBytes = 32768;
    static constexpr qint64 kReadBackLimit = 262144;

    WebDavClient(WebDavConfig config, HttpClientFactory factory, Clock clock);

    const WebDavConfig& config() const { return m_config; }
    static WebDavTimeouts& timeouts();

    // ---- addresses ----
    // The base address: scheme, host and port as written, no user
    // information, its path as segments. Fails with validation "WebDAV 未配置".
    QUrl baseUri() const;
    QStringList remoteDirSegments() const { return webDavRemoteDirSegments(m_config.remoteDirectory); }
    QUrl relativePathUri(const QStringList& segments) const;
    QUrl directoryUri(const QStringList& segments) const;
    QUrl fileUri(const QString& name) const;

    // ---- sessions ----
    // A fresh session over the factory's client; one already closed once
    // abortActiveSessions ran.
    std::shared_ptr<HttpSession> openSession();
    void registerSession(const std::shared_ptr<HttpSession>& session) { m_activeSessions.insert(session); }
    void unregisterSession(const std::shared_ptr<HttpSession>& session) { m_activeSessions.erase(session); }
    // Force-closes every session opened so far (registered ones and the
    // one-shot ones of single requests) and every one opened later: their
    // requests fail at once. The client is done with: the exit uses it, so
    // that a sync that retries after a failure cannot reach the server again.
    void abortActiveSessions();

    // ---- sending ----
    // Sends one request on the session and follows redirects (at most 5,
    // under the cross-origin rule); reads the whole body of the final answer
    // (with the download progress when given) and discards those of
    // redirects. Besides its phase time-outs every request has a total one:
    // the request and transfer time-outs plus the time the bytes it moves
    // take at kMinimumBytesPerSecond, so a body that trickles in ends too.
    // A body past `maxBodyBytes` (declared or received) is not read on.
    // Throws Failure for redirect refusals, transport errors, time-outs and
    // remoteUnavailable "WebDAV 响应内容过大，已停止读取" for a body too large.
    QCoro::Task<HttpAnswer> send(std::shared_ptr<HttpSession> session, QByteArray method, QUrl url,
                                 QHash<QByteArray, QByteArray> headers = QHash<QByteArray, QByteArray>(),
                                 std::optional<QByteArray> body = std::nullopt,
                                 TransferProgress onUpload = TransferProgress(),
                                 std::optional<int> responseTimeoutMs = std::nullopt,
                                 TransferProgress onDownload = TransferProgress(),
                                 std::optional<qint64> maxBodyBytes = std::nullopt);
    // The slowest pace a transfer may keep over its whole length.
    static constexpr qint64 kMinimumBytesPerSecond = 16 * 1024;
    // The status rule: fails for 401, 403, 429, 503, 507 and server errors
    // other than 501 and 502; returns otherwise.
    void checkAuthAndStorageStatus(int status, const QString& label, const std::optional<QString>& retryAfter) const;
    qint64 nowMs() const { return m_clock ? m_clock() : QDateTime::currentMSecsSinceEpoch(); }
    std::optional<qint64> lastServerTimeMs() const { return m_lastServerTimeMs; }

    // ---- state of the file operations ----
    QSet<QString>& knownCollections() { return m_knownCollections; }
    std::optional<QString>& lastEtag() { return m_lastEtag; }

    // Slices handed to the HTTP layer by the last upload (tests).
    int lastUploadSlices() const { return m_lastUploadSlices; }

private:
    WebDavConfig m_config;
    HttpClientFactory m_factory;
    Clock m_clock;
    std::set<std::shared_ptr<HttpSession>> m_activeSessions;
    std::vector<std::weak_ptr<HttpSession>> m_openedSessions;
    bool m_aborted = false;
    QSet<QString> m_knownCollections;
    std::optional<QString> m_lastEtag;
    std::optional<qint64> m_lastServerTimeMs;
    int m_lastUploadSlices = 0;
};

// Whether a redirect from `from` to `to` may be followed: same host, and the
// same scheme and port, or http:80 to https:443. Fails with
// remoteUnavailable "WebDAV 服务器返回不安全的 HTTPS 降级重定向，已拒绝连接"
// for https to anything else.
bool isAllowedWebDavRedirect(const QUrl& from, const QUrl& to);

} // namespace zm::sync
