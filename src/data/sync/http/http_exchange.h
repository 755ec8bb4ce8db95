// HttpExchange: the one HTTP transport under the WebDAV and S3 clients. A session is one QNetworkAccessManager
// (from the factory, else a default one) with redirects left to the caller; a request goes out with explicit
// Content-Length and Accept-Encoding, no cache and no HTTP/2, its body in 32 KiB slices with a progress call per
// slice (a small body without a callback in one write); our own phase timers (the response time-out until the
// headers, the transfer time-out for each slice and each received chunk, and, where the client asks, a total
// time-out that a trickling body cannot stretch); a body cap checked against Content-Length and the bytes received;
// the whole body read; status and headers returned (names lower-cased, a repeated header joined with ", ").
// exchangeHttpOnce never throws for transport trouble: it reports what happened (time-out, cap, network error) and
// each client turns that into its own Failure texts. Redirects are followed by the client under
// isAllowedHttpRedirect (same origin, or http:80 to https:443; never https to anything else); Retry-After and Date
// are read with domain/sync/cloud_sync_rules.h.
#pragma once

#include "data/sync/cloud_store.h"

#include <QCoro/QCoroTask>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QNetworkReply>
#include <QPair>
#include <QSet>
#include <QUrl>

#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace zm::sync {

// The HTTP client of one session or one-shot operation.
struct HttpSession {
    std::shared_ptr<QNetworkAccessManager> manager;
    QSet<QNetworkReply*> replies;
    bool closed = false;
    // Aborts every pending reply, drops the connections and marks the
    // session closed. Never fails.
    void forceClose();
};

// A fresh session over the factory's manager (the default one when the
// factory gives none; `defaultTransferTimeoutMs` above 0 is set on that
// default one only); redirects are never followed by the manager.
std::shared_ptr<HttpSession> openHttpSession(const HttpClientFactory& factory, int defaultTransferTimeoutMs = 0);

// One request.
struct HttpRequest {
    QByteArray method;
    QUrl url;
    // Set in this order, after Accept-Encoding "identity" (so one of them may
    // replace it).
    QList<QPair<QByteArray, QByteArray>> headers;
    std::optional<QByteArray> body;
    // Content-Length is sent (0 without a body).
    bool sendContentLength = true;
    TransferProgress onUpload;
    TransferProgress onDownload;
};

// The timers and the cap of one request.
struct HttpLimits {
    // Until the answer's headers once the body is out (or at once without one).
    int responseMs = 25000;
    // Each body slice going out and the gap between two received chunks.
    int transferMs = 90000;
    // Above 0: a total time-out of requestMs + transferMs + the time the bytes
    // moved take at this pace.
    qint64 minimumBytesPerSecond = 0;
    int requestMs = 25000;
    // An error answer (300 and above, 304 aside) has its body read within
    // requestMs from its headers, whole, instead of chunk by chunk.
    bool errorBodyWithinRequestMs = false;
    // A body past this (declared or received) is not read on.
    std::optional<qint64> maxBodyBytes;
};

// What one exchange gave.
struct HttpAnswer {
    // 0 when no answer arrived.
    int status = 0;
    QHash<QByteArray, QByteArray> headers;
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    // Qt's description of the error ("" without one).
    QString errorText;
    bool timedOut = false;
    bool tooLarge = false;
    // The Content-Length of the answer, -1 without one.
    qint64 expectedLength = -1;
    // Slices the body went out in (1 for a whole write of a non-empty body).
    int uploadSlices = 0;
    std::optional<QString> header(const char* name) const;
};

inline constexpr qint64 kHttpSliceBytes = 32768;

// Sends the request once on the session; follows no redirect. A closed
// session gives an answer with status 0 and OperationCanceledError without
// sending. Never throws for transport trouble.
QCoro::Task<HttpAnswer> exchangeHttpOnce(std::shared_ptr<HttpSession> session, HttpRequest request, HttpLimits limits);

// Whether a redirect from `from` to `to` may be followed: same host, and the
// same scheme and port, or http:80 to https:443. Fails with remoteUnavailable
// and `downgradeMessage` for https to anything else.
bool isAllowedHttpRedirect(const QUrl& from, const QUrl& to, const QString& downgradeMessage);

} // namespace zm::sync
