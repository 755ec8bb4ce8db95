// The one HTTP client of the application: every network client (the AI, OCR and speech uploads, the exchange-rate
// sources) builds an HttpClientRequest and hands it to exchangeHttp, which sends it on an HTTP/1.1 connection of its
// own (HttpConnection, http_connection.h: a QTcpSocket, or a QSslSocket with the system's trust for https) and closes
// it at the end; a client of many requests to one server (WebDAV, S3) sends them on an HttpSession, whose connections
// stay open between requests. The answer is read through http_parser with every byte counted against the body cap, so nothing
// past the cap is ever held in memory.
//
// Time: one phase time-out T bounds the connection with the first bytes of the request, each slice of the request
// going out, the answer's head (however it trickles in) and each gap between two reads of its body; an overall
// deadline, when set, bounds the whole exchange with its redirects, however evenly its bytes trickle.
// Redirects are followed by the request's policy (none: a 3xx is an answer like any other). Retry-After is read
// from the answer's headers. exchangeHttp never throws: the outcome says what happened, and each builder turns it
// into its own Failure texts (quoting the transport's text through withoutUserInfo).
#pragma once

#include "platform/net/http_client_factory.h"

#include <QCoro/QCoroTask>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace zm::net {

using HttpHeaderPairs = QList<std::pair<QByteArray, QByteArray>>;

// Which redirects exchangeHttp follows.
enum class RedirectPolicy {
    // None: a 3xx is the answer.
    none,
    // To any http or https address, but never from https to anything else.
    keepHttps,
};

// One request.
struct HttpClientRequest {
    QUrl url;
    QByteArray method = "GET";
    // Set in order after Host and Accept-Encoding "identity", each replacing an earlier one of the same name;
    // Content-Length is the body's, User-Agent is added when none is given, and "Connection: close" ends the list.
    HttpHeaderPairs headers;
    QByteArray body;
    // T, the phase time-out (at least 1 ms).
    int phaseTimeoutMs = 30000;
    // Above 0: the whole exchange, redirects included.
    int deadlineMs = 0;
    // A body past this (declared or received) is not read on.
    qint64 maxBodyBytes = 4194304;
    RedirectPolicy redirects = RedirectPolicy::none;
    // The most redirects followed under the policy; one more is refused.
    int maxRedirects = 0;
    // The body goes out in slices of this size; each slice written is counted and reported here with the body's
    // size (an empty body reports (0, 0) once).
    qint64 uploadSliceBytes = 65536;
    std::function<void(qint64 done, qint64 total)> onUpload;
    // Each piece of the body read, with the declared length (called only when one above 0 is declared).
    std::function<void(qint64 done, qint64 total)> onDownload;
    // Above 0: the wait for the answer's head once the request is out (and the connection of a request without a
    // body) instead of T.
    int headTimeoutMs = 0;
    // Above 0: an answer of 300 and above (304 aside) has its whole body within this from its head, instead of T
    // for each gap.
    int errorBodyTimeoutMs = 0;
    // Above 0: the whole exchange also ends at paceAllowanceMs plus the time the bytes it moves (the larger of the
    // body, the declared length of the answer and the bytes read) take at this many bytes a second.
    qint64 minimumBytesPerSecond = 0;
    int paceAllowanceMs = 0;
    // Without it, a request without a body carries no Content-Length.
    bool sendContentLength = true;
};

// What one exchange gave. `trouble` none with a status is a whole answer.
struct HttpOutcome {
    enum class Trouble { none, timedOut, tooLarge, connection, protocol, redirectRefused, other };
    // 0 when no answer's head arrived.
    int status = 0;
    // Names lower-cased; a repeated header joined with ", ".
    QHash<QByteArray, QByteArray> headers;
    QByteArray body;
    Trouble trouble = Trouble::none;
    // The socket's or the parser's description of the trouble ("" without).
    QString troubleText;
    // The address that gave the answer (the request's, or the last redirect's).
    QUrl url;
    // The answer's declared Content-Length, -1 without one.
    qint64 expectedLength = -1;
    // The slices the request's body went out in.
    int uploadSlices = 0;
    // Whether the trouble is the TLS handshake's.
    bool tlsFailed = false;

    std::optional<QString> header(const char* name) const;
    // The delay the answer's Retry-After asks for (seconds or an HTTP date against `nowMs`), none without one.
    std::optional<qint64> retryAfterMs(qint64 nowMs) const;
};

// Sends the request (and the redirects its policy allows) and gives what happened. The factory's client, asked for
// the proxy of each address, is released before the call returns; so is every connection. Never throws.
QCoro::Task<HttpOutcome> exchangeHttp(HttpClientFactory factory, HttpClientRequest request);

class HttpConnection;

// The connections of a run of requests to one server (a backup, a sync run): an answer read whole, on a connection
// the server keeps open, leaves its connection idle for the next request to the same address and proxy (at most
// kHttpSessionIdleConnections are kept; the rest close). A reused connection that the server closed before any byte
// of the answer is retried once on a new one. close() ends the exchanges under way and every later one.
class HttpSession {
public:
    static constexpr int kHttpSessionIdleConnections = 6;

    // The factory's client gives each connection its proxy and is kept until the session closes.
    explicit HttpSession(const HttpClientFactory& factory);
    ~HttpSession();
    HttpSession(const HttpSession&) = delete;
    HttpSession& operator=(const HttpSession&) = delete;

    // Ends every exchange under way (each gives trouble connection, "The session was closed"), closes the idle
    // connections, and makes every later exchange give the same at once. Never fails.
    void forceClose();
    bool isClosed() const { return m_closed; }

private:
    friend QCoro::Task<HttpOutcome> exchangeHttpOnSession(std::shared_ptr<HttpSession> session,
                                                          HttpClientRequest request);
    struct Idle;
    struct State;
    std::unique_ptr<State> m_state;
    bool m_closed = false;
};

// Sends the request once on the session's connections; follows no redirect, whatever the request's policy.
// Never throws.
QCoro::Task<HttpOutcome> exchangeHttpOnSession(std::shared_ptr<HttpSession> session, HttpClientRequest request);

// Sets the header on the list: replaces every entry of the same name (compared without case) with one entry, or
// appends it.
void setHttpHeader(HttpHeaderPairs& headers, const QByteArray& name, const QByteArray& value);

// `text` with the user-information part of the address ("user:password@", as written, percent-encoded or decoded)
// taken out wherever the address occurs; the rest of the text is kept as it is.
QString withoutUserInfo(QString text, const QUrl& url);

} // namespace zm::net
