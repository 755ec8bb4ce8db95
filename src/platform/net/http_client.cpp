/*
 * Runs HTTP exchanges as coroutines over HttpConnection, either one at a time or on a session that
 * keeps sockets open. exchangeHttp opens a connection for each hop and follows redirects under one
 * overall deadline. exchangeHttpOnSession makes no redirect decision; it looks for an idle socket
 * with the same address and proxy, and puts the socket back when the connection releases it. The
 * session's state lists idle sockets and running connections, so forceClose can end both.
 */
#include "platform/net/http_client.h"

#include "domain/sync/cloud_sync_rules.h"
#include "platform/net/http_connection.h"

#include <QCoro/QCoroSignal>

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QSet>
#include <QTcpSocket>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace zm::net {
namespace {

// Releases the connection from the event loop (it may have just emitted the
// signal its awaiting coroutine resumed on), closed at once: a caller that
// drops the exchange leaves no socket reading on.
struct AbandonAndDeleteLater {
    void operator()(HttpConnection* connection) const
    {
        connection->abandon();
        connection->deleteLater();
    }
};

// The proxy for `url`: the client's proxy factory's first answer when it has
// one, else its proxy; the system's setting without a client.
QNetworkProxy proxyFor(QNetworkAccessManager* client, const QUrl& url)
{
    if (!client)
        return QNetworkProxy(QNetworkProxy::DefaultProxy);
    // The factory may list several proxies in order of preference; the first is used and the rest
    // are not tried as fallbacks.
    if (QNetworkProxyFactory* factory = client->proxyFactory()) {
        const QList<QNetworkProxy> proxies = factory->queryProxy(QNetworkProxyQuery(url));
        if (!proxies.isEmpty())
            return proxies.first();
    }
    return client->proxy();
}

bool isRedirectStatus(int status)
{
    // Other 3xx answers, such as 304, are not redirects to follow and go back to the caller as
    // they are.
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// One connection for the request; the deadline is what is left of the whole
// exchange's.
QCoro::Task<HttpOutcome> exchangeOnce(QNetworkAccessManager* client, HttpClientRequest request, int deadlineMs)
{
    const QNetworkProxy proxy = proxyFor(client, request.url);
    // Read before the request is moved into the connection, since the order in which arguments are
    // evaluated is not fixed.
    const int timeoutMs = request.phaseTimeoutMs;
    std::unique_ptr<HttpConnection, AbandonAndDeleteLater> connection(
        new HttpConnection(std::move(request), timeoutMs, deadlineMs, proxy));
    connection->start();
    // A connection that finished inside start() has already emitted its signal, and waiting for it
    // then would never end.
    if (!connection->isFinished())
        co_await qCoro(connection.get(), &HttpConnection::finished);
    co_return connection->takeOutcome();
}

// The address and proxy a connection serves; a kept connection serves only
// requests of the same.
QString connectionKey(const QUrl& url, const QNetworkProxy& proxy)
{
    const bool tls = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    return url.scheme().toLower() + QLatin1Char('|') + url.host(QUrl::FullyEncoded).toLower() + QLatin1Char('|')
        + QString::number(url.port(tls ? 443 : 80)) + QLatin1Char('|') + QString::number(int(proxy.type()))
        + QLatin1Char('|') + proxy.hostName() + QLatin1Char('|') + QString::number(proxy.port());
}

const QString kSessionClosed = QStringLiteral("The session was closed");

} // namespace

// The session owns this socket by hand: whoever removes the entry must either delete the socket or
// give it to a connection.
struct HttpSession::Idle {
    QString key;
    QTcpSocket* socket = nullptr;
};

struct HttpSession::State {
    std::shared_ptr<QNetworkAccessManager> client;
    // Oldest first, because sockets are added at the back; the search for reuse therefore runs
    // from the end.
    std::vector<Idle> idle;
    // Not owned: the running exchanges own their connections, and this set only lets forceClose
    // reach them.
    QSet<HttpConnection*> active;
};

HttpSession::HttpSession(const HttpClientFactory& factory) : m_state(std::make_unique<State>())
{
    m_state->client = factory ? factory() : nullptr;
}

HttpSession::~HttpSession() { forceClose(); }

void HttpSession::forceClose()
{
    // Set before anything is cancelled, so an exchange resumed by the cancel sees a closed session
    // and neither retries nor keeps its socket.
    m_closed = true;
    for (Idle& idle : std::exchange(m_state->idle, {})) {
        idle.socket->abort();
        idle.socket->deleteLater();
    }
    // Cancelling can resume an exchange that removes its connection from the set, so the loop
    // walks a copy and asks the live set before touching each pointer.
    const QSet<HttpConnection*> active = m_state->active;
    for (HttpConnection* connection : active)
        if (m_state->active.contains(connection))
            connection->cancel(kSessionClosed);
}

QCoro::Task<HttpOutcome> exchangeHttpOnSession(std::shared_ptr<HttpSession> session, HttpClientRequest request)
{
    // The reference stays valid across the waits because the coroutine holds the session by shared
    // pointer.
    HttpSession::State& state = *session->m_state;
    const QNetworkProxy proxy = proxyFor(state.client.get(), request.url);
    const QString key = connectionKey(request.url, proxy);
    // Runs at most twice: only the first attempt can be repeated. The closed check is made again
    // each time.
    for (int attempt = 0;; ++attempt) {
        HttpOutcome outcome;
        if (session->isClosed()) {
            outcome.trouble = HttpOutcome::Trouble::connection;
            outcome.troubleText = kSessionClosed;
            outcome.url = request.url;
            co_return outcome;
        }
        // The newest idle connection that is still open; the others that
        // closed meanwhile go.
        QTcpSocket* reused = nullptr;
        while (!reused && !state.idle.empty()) {
            const auto it = std::find_if(state.idle.rbegin(), state.idle.rend(),
                                         [&](const HttpSession::Idle& idle) { return idle.key == key; });
            if (it == state.idle.rend())
                break;
            QTcpSocket* socket = it->socket;
            // A reverse iterator's base() is one element further on, so it is advanced first. With
            // idle sockets A and B and a match on B, base() would be the end, while
            // next(it).base() is B itself.
            state.idle.erase(std::next(it).base());
            // Bytes waiting on an idle socket belong to no request and would be read as the start
            // of the next answer, so such a socket is dropped and the search goes on.
            if (socket->state() == QAbstractSocket::ConnectedState && socket->bytesAvailable() == 0) {
                reused = socket;
            } else {
                socket->abort();
                socket->deleteLater();
            }
        }
        // The request is copied, not moved, because a second attempt needs it again.
        std::unique_ptr<HttpConnection, AbandonAndDeleteLater> connection(
            new HttpConnection(request, request.phaseTimeoutMs, request.deadlineMs, proxy));
        connection->setKeepAlive(true);
        if (reused)
            connection->adopt(reused);
        // Listed before it starts, so forceClose can cancel it while it runs.
        state.active.insert(connection.get());
        connection->start();
        if (!connection->isFinished())
            co_await qCoro(connection.get(), &HttpConnection::finished);
        state.active.remove(connection.get());
        // The server may close a kept socket just as it is reused. If no answer had begun, the
        // request is sent once more; a second failure goes to the caller.
        if (attempt == 0 && connection->failedBeforeAnswerOnReuse() && !session->isClosed())
            continue;
        if (QTcpSocket* socket = connection->releaseSocket()) {
            // The session may have been closed while the exchange ran, and forceClose has then
            // already emptied the idle list.
            if (session->isClosed()) {
                socket->abort();
                socket->deleteLater();
            } else {
                state.idle.push_back({key, socket});
                // The limit counts sockets for all addresses together. The front one has been idle
                // longest and goes first.
                if (state.idle.size() > size_t(HttpSession::kHttpSessionIdleConnections)) {
                    state.idle.front().socket->abort();
                    state.idle.front().socket->deleteLater();
                    state.idle.erase(state.idle.begin());
                }
            }
        }
        co_return connection->takeOutcome();
    }
}

std::optional<QString> HttpOutcome::header(const char* name) const
{
    // The lookup uses the lower-case name, so it finds only headers stored under lower-case keys.
    const auto it = headers.constFind(QByteArray(name).toLower());
    if (it == headers.constEnd())
        return std::nullopt;
    return QString::fromUtf8(*it);
}

std::optional<qint64> HttpOutcome::retryAfterMs(qint64 nowMs) const
{
    // The current time is needed because Retry-After may hold a date instead of a number of
    // seconds.
    return sync::parseHttpRetryAfterMs(header("retry-after"), nowMs);
}

QCoro::Task<HttpOutcome> exchangeHttp(HttpClientFactory factory, HttpClientRequest request)
{
    // The factory's client gives each connection its proxy and is released
    // with the exchange.
    std::shared_ptr<QNetworkAccessManager> client = factory ? factory() : nullptr;
    QElapsedTimer elapsed;
    elapsed.start();
    HttpOutcome outcome;
    for (int hop = 0;; ++hop) {
        int left = 0;
        if (request.deadlineMs > 0) {
            // The hops share one deadline: with 10000 ms and 4000 spent, the next hop gets 6000.
            // Once the time is used up it gets 1, because 0 is what a request without a deadline
            // passes.
            left = int(std::max<qint64>(1, request.deadlineMs - elapsed.elapsed()));
        }
        outcome = co_await exchangeOnce(client.get(), request, left);
        if (request.redirects == RedirectPolicy::none || outcome.trouble != HttpOutcome::Trouble::none
            || !isRedirectStatus(outcome.status))
            break;
        const QUrl location(outcome.header("location").value_or(QString()));
        // A redirect without a usable Location is returned as an ordinary answer, with no trouble
        // set.
        if (!location.isValid() || location.isEmpty())
            break;
        const QUrl next = request.url.resolved(location);
        const QString scheme = next.scheme().toLower();
        const bool downgrade = request.url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
            && scheme != QLatin1String("https");
        const bool web = scheme == QLatin1String("http") || scheme == QLatin1String("https");
        // With maxRedirects 2, hops 0 and 1 are followed and a redirect on hop 2 is refused, after
        // three requests. A refused outcome keeps the redirect's own status and headers.
        if (hop >= request.maxRedirects || downgrade || !web) {
            outcome.trouble = HttpOutcome::Trouble::redirectRefused;
            break;
        }
        request.url = next;
    }
    client.reset();
    co_return outcome;
}

void setHttpHeader(HttpHeaderPairs& headers, const QByteArray& name, const QByteArray& value)
{
    // Every spelling of the name goes, so one value remains, and a replaced header moves to the
    // end of the list.
    headers.removeIf([&](const auto& h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
    headers.append(std::make_pair(name, value));
}

QString withoutUserInfo(QString text, const QUrl& url)
{
    // The user information as it can appear inside an address ("user:pass@"
    // before the host), written, encoded or decoded; only that part goes,
    // never the same letters elsewhere in the text.
    if (url.userInfo().isEmpty() && url.userName().isEmpty() && url.password().isEmpty())
        return text;
    // For the user "a" and the password "p@s", an address may show "a:p%40s@" or "a:p@s@"; the
    // loop below removes either form.
    const QString decoded = url.userName(QUrl::FullyDecoded)
        + (url.password().isEmpty() ? QString() : QLatin1Char(':') + url.password(QUrl::FullyDecoded));
    for (const QString& part : {url.userInfo(QUrl::FullyEncoded), url.userInfo(QUrl::PrettyDecoded), decoded}) {
        // An empty part would leave a bare "@" as the pattern and strip every at sign from the
        // text.
        if (!part.isEmpty())
            text.replace(part + QLatin1Char('@'), QString());
    }
    return text;
}

} // namespace zm::net
