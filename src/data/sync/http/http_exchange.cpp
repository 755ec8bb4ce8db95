/*
 * Carries one HTTP exchange from request to plain answer on a session's manager. openHttpSession
 * prepares the manager, startReply chooses how the body leaves, and exchangeHttpOnce waits for the
 * reply while slots on its signals collect bytes and rearm a single timer. The time-outs, the size
 * cap and forceClose all end an exchange the same way, by aborting the reply, so one path after
 * the wait cleans up and fills the answer. The session's reply set is what lets forceClose reach
 * exchanges still waiting.
 */
#include "data/sync/http/http_exchange.h"

#include "core/failure.h"

#include <QCoro/QCoroSignal>

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QTimer>

#include <algorithm>
#include <cstring>

namespace zm::sync {
namespace {

// A body handed to the HTTP layer in slices of kHttpSliceBytes: a read never
// crosses a slice boundary, and each completed slice is counted and reported
// to the callback. The HTTP layer may pull a slice in smaller reads; the
// transfer timer restarts with each slice it takes.
class SlicedBody : public QIODevice {
public:
    SlicedBody(QByteArray bytes, TransferProgress onProgress, std::shared_ptr<int> slices)
        : m_bytes(std::move(bytes)), m_onProgress(std::move(onProgress)), m_slices(std::move(slices))
    {
        // Unbuffered, so QIODevice does not read ahead and the slice count follows what the HTTP
        // layer really takes.
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    // Random access gives the HTTP layer the size up front and lets it rewind; a sequential device
    // would by default be buffered whole first.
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
        // With 100000 bytes and a position of 40000, the slice ends at 65536, so this read gives
        // at most 25536 bytes; the last slice ends at 100000, not at a full multiple.
        const qint64 sliceEnd = std::min(total, (at / kHttpSliceBytes + 1) * kHttpSliceBytes);
        const qint64 n = std::min(maxSize, sliceEnd - at);
        if (n <= 0)
            return 0;
        memcpy(data, m_bytes.constData() + at, size_t(n));
        // Only the read that reaches the slice's end counts, however many smaller reads came
        // before: 100000 bytes report 32768, 65536, 98304 and 100000, four slices.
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
    std::shared_ptr<int> m_slices;
};

// QUrl gives -1 for a port that is not written out, so an https URL with and without :443 compares
// equal; any other scheme falls back to 80.
qint64 effectivePort(const QUrl& url)
{
    if (url.port() >= 0)
        return url.port();
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80;
}

// The request with the attributes every exchange carries.
QNetworkRequest networkRequestOf(const HttpRequest& request)
{
    QNetworkRequest out(request.url);
    out.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    out.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    out.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    out.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    out.setRawHeader("Accept-Encoding", "identity");
    for (const auto& [name, value] : request.headers)
        out.setRawHeader(name, value);
    if (request.sendContentLength)
        out.setHeader(QNetworkRequest::ContentLengthHeader, request.body ? qint64(request.body->size()) : qint64(0));
    return out;
}

// Starts the request: HEAD through head() (a custom "HEAD" waits for a
// body), a small body without a callback in one write, any other in slices.
QNetworkReply* startReply(QNetworkAccessManager& manager, const QNetworkRequest& networkRequest,
                          const HttpRequest& request, const std::shared_ptr<int>& slices)
{
    const std::optional<QByteArray>& body = request.body;
    if (request.method == "HEAD")
        return manager.head(networkRequest);
    if (!body)
        return manager.sendCustomRequest(networkRequest, request.method);
    if (!request.onUpload && body->size() <= kHttpSliceBytes) {
        *slices = body->isEmpty() ? 0 : 1;
        return manager.sendCustomRequest(networkRequest, request.method, *body);
    }
    // An empty body gets here only with a callback set. readData would return -1 at once and
    // report nothing, so the callback gets its one call here.
    if (body->isEmpty())
        request.onUpload(0, 0);
    auto* device = new SlicedBody(*body, request.onUpload, slices);
    QNetworkReply* reply = manager.sendCustomRequest(networkRequest, request.method, device);
    // The device must outlive the sending; as the reply's child it is freed together with it.
    device->setParent(reply);
    return reply;
}

} // namespace

void HttpSession::forceClose()
{
    closed = true;
    // abort() emits finished at once, which can resume a waiting exchange that removes its reply
    // from the set, so the loop walks a copy. The closed flag is already set by then, so resumed
    // code cannot start another request on this session.
    const QSet<QNetworkReply*> pending = replies;
    for (QNetworkReply* reply : pending)
        reply->abort();
    if (manager)
        manager->clearConnectionCache();
}

std::shared_ptr<HttpSession> openHttpSession(const HttpClientFactory& factory, int defaultTransferTimeoutMs)
{
    auto session = std::make_shared<HttpSession>();
    session->manager = factory ? factory() : nullptr;
    if (!session->manager) {
        session->manager = std::make_shared<QNetworkAccessManager>();
        if (defaultTransferTimeoutMs > 0)
            session->manager->setTransferTimeout(defaultTransferTimeoutMs);
    }
    session->manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    return session;
}

std::optional<QString> HttpAnswer::header(const char* name) const
{
    const auto it = headers.constFind(QByteArray(name).toLower());
    if (it == headers.constEnd())
        return std::nullopt;
    return QString::fromUtf8(*it);
}

QCoro::Task<HttpAnswer> exchangeHttpOnce(std::shared_ptr<HttpSession> session, HttpRequest request, HttpLimits limits)
{
    HttpAnswer answer;
    if (session->closed) {
        answer.error = QNetworkReply::OperationCanceledError;
        co_return answer;
    }
    const auto slices = std::make_shared<int>(0);
    QNetworkReply* reply = startReply(*session->manager, networkRequestOf(request), request, slices);
    // Registered before the first suspension, so a forceClose during the wait finds this reply.
    session->replies.insert(reply);

    const qint64 sent = request.body ? qint64(request.body->size()) : qint64(0);
    // The timer is the sender or the context object of each connection below. When it dies with
    // the coroutine frame they are all cut, so no slot can touch the locals captured by reference.
    QTimer timer;
    timer.setSingleShot(true);
    bool timedOut = false;
    bool tooLarge = false;
    bool errorBody = false;
    QByteArray received;
    qint64 expected = -1;
    QElapsedTimer elapsed;
    elapsed.start();
    // Each phase arms the timer for its own time-out, cut to what is left of
    // the total one when there is one.
    const auto arm = [&](int phaseMs) {
        if (limits.minimumBytesPerSecond <= 0)
            return timer.start(phaseMs);
        // The larger direction sets the allowance. With the default limits, 1048576 bytes at 65536
        // per second add 16000 ms, 131000 in total; after 100000 ms a 90000 ms phase is cut to
        // 31000. Once the total is used up the timer gets 0 and fires on the next turn of the
        // event loop.
        const qint64 moved = std::max({sent, expected, qint64(received.size())});
        const qint64 totalMs =
            qint64(limits.requestMs) + limits.transferMs + moved * 1000 / limits.minimumBytesPerSecond;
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
    // Once the last byte is out, the wait is for the server's headers, so the response time-out
    // takes over.
    QObject::connect(reply, &QNetworkReply::uploadProgress, &timer,
                     [&](qint64 done, qint64 total) { arm(done < total ? limits.transferMs : limits.responseMs); });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &timer, [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        expected = length.isValid() ? length.toLongLong() : -1;
        if (limits.maxBodyBytes && expected > *limits.maxBodyBytes)
            return refuseTooLarge();
        const int code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        errorBody = limits.errorBodyWithinRequestMs && code >= 300 && code != 304;
        arm(errorBody ? limits.requestMs : limits.transferMs);
    });
    QObject::connect(reply, &QNetworkReply::readyRead, &timer, [&] {
        received += reply->readAll();
        if (limits.maxBodyBytes && received.size() > *limits.maxBodyBytes)
            return refuseTooLarge();
        // An error body keeps the timer armed at its headers; rearming here would let a slow
        // trickle extend it.
        if (!errorBody)
            arm(limits.transferMs);
        if (request.onDownload && expected > 0)
            request.onDownload(received.size(), expected);
    });
    arm(sent > 0 ? limits.transferMs : limits.responseMs);
    // A reply that has already finished will not emit the signal again, and waiting for it would
    // hang.
    if (!reply->isFinished())
        co_await qCoro(reply, &QNetworkReply::finished);
    timer.stop();
    // Picks up bytes that arrived without a readyRead of their own. An aborted reply is closed and
    // cannot be read, and a body over the cap is not added to.
    if (reply->isOpen() && !tooLarge)
        received += reply->readAll();
    session->replies.remove(reply);
    // Deferred, because this code may be running inside the reply's own finished signal; the reply
    // also stays readable for the lines below.
    reply->deleteLater();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    answer.status = status.isValid() ? status.toInt() : 0;
    for (const auto& [name, value] : reply->rawHeaderPairs()) {
        QByteArray& slot = answer.headers[name.toLower()];
        slot = slot.isEmpty() ? value : slot + ", " + value;
    }
    answer.body = std::move(received);
    answer.error = reply->error();
    if (answer.error != QNetworkReply::NoError)
        answer.errorText = reply->errorString();
    // A time-out, the cap and forceClose all leave the same cancelled error; these two flags tell
    // them apart. The status can still be set if the headers came before the abort.
    answer.timedOut = timedOut;
    answer.tooLarge = tooLarge;
    answer.expectedLength = expected;
    answer.uploadSlices = *slices;
    co_return answer;
}

bool isAllowedHttpRedirect(const QUrl& from, const QUrl& to, const QString& downgradeMessage)
{
    const QString fromScheme = from.scheme().toLower();
    const QString toScheme = to.scheme().toLower();
    // Checked before the host, so leaving https throws even when the target is another host,
    // instead of returning false.
    if (fromScheme == QLatin1String("https") && toScheme != QLatin1String("https"))
        throw Failure(FailureCode::remoteUnavailable, downgradeMessage);
    if (from.host().compare(to.host(), Qt::CaseInsensitive) != 0)
        return false;
    if (fromScheme == toScheme && effectivePort(from) == effectivePort(to))
        return true;
    // Both ports must be the defaults: http on 80 to https on 443 passes, http on 8080 to https on
    // 443 does not.
    return fromScheme == QLatin1String("http") && effectivePort(from) == 80 && toScheme == QLatin1String("https")
        && effectivePort(to) == 443;
}

} // namespace zm::sync
