/*
 * Drives one HTTP exchange as a chain of socket and timer signals around http_parser. start()
 * builds the head and opens or reuses a socket, sendRequest() writes the head, feedRequestBody()
 * runs again on bytesWritten until the body is out, and readAnswer() passes what arrives to
 * parse(). The parser callbacks fill m_outcome but do not call finish() themselves: they set flags
 * such as m_messageComplete, which parse() or onPeerClosed() turns into a result once the parser
 * has returned. Results are reported through finish(), which acts on its first call only, so
 * handlers test m_finished before they go on.
 */
#include "platform/net/http_connection.h"

#include <QSslSocket>
#include <QTcpSocket>

#include <http_parser.h>

#include <algorithm>
#include <climits>
#include <optional>
#include <utility>

namespace zm::net {
namespace {

using Trouble = HttpOutcome::Trouble;

bool isHttps(const QUrl& url) { return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0; }

// Whether the text is an HTTP token (a header's name, a method).
bool isToken(const QByteArray& text)
{
    // An empty name would pass all_of and yield a line that starts with its colon.
    if (text.isEmpty())
        return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u > 0x20 && u < 0x7f && !QByteArrayView("()<>@,;:\\\"/[]?={}").contains(c);
    });
}

// Whether the pair is one header line: a token for its name, no line break
// or NUL in its value.
bool isSendableHeader(const QByteArray& name, const QByteArray& value)
{
    // A CR or LF in the value would end its line early and turn the rest into another header or
    // the start of the body.
    return isToken(name) && !value.contains('\r') && !value.contains('\n') && !value.contains('\0');
}

// The Host header of the address: the host in its ASCII form (an IPv6
// address in brackets), with the port when it is not the scheme's own.
QByteArray hostHeaderOf(const QUrl& url)
{
    const QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    QByteArray out = host.contains(':') && !host.startsWith('[') ? "[" + host + "]" : host;
    // QUrl gives port -1 when the address names none. For https, 443 adds nothing and 8443 adds
    // ":8443".
    const int defaultPort = isHttps(url) ? 443 : 80;
    if (url.port() >= 0 && url.port() != defaultPort)
        out += ":" + QByteArray::number(url.port());
    return out;
}

// The request's head, or nothing when its method or one of its headers
// cannot be sent.
std::optional<QByteArray> requestHeadOf(const HttpClientRequest& request, bool keepAlive)
{
    if (!isToken(request.method))
        return std::nullopt;
    // The list holds one entry per name, compared without case: each step below replaces an entry
    // or appends a new one. The order decides who wins: the caller may replace Host and
    // Accept-Encoding, while Content-Length and "Connection: close", when set, come later and
    // override the caller's.
    HttpHeaderPairs headers;
    setHttpHeader(headers, "Host", hostHeaderOf(request.url));
    setHttpHeader(headers, "Accept-Encoding", "identity");
    for (const auto& [name, value] : request.headers) {
        auto it = std::find_if(headers.begin(), headers.end(),
                               [&](const auto& h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
        if (it != headers.end())
            *it = {name, value};
        else
            headers.append(std::make_pair(name, value));
    }
    if (request.sendContentLength || !request.body.isEmpty())
        setHttpHeader(headers, "Content-Length", QByteArray::number(request.body.size()));
    if (std::none_of(headers.begin(), headers.end(),
                     [](const auto& h) { return h.first.compare("user-agent", Qt::CaseInsensitive) == 0; }))
        headers.append(std::make_pair(QByteArray("User-Agent"), QByteArray("Mozilla/5.0")));
    if (!keepAlive)
        setHttpHeader(headers, "Connection", "close");

    // A path /a with query b=1 and fragment c gives "/a?b=1". An address with a query but no path
    // gives "?b=1", which needs the slash put in front to be a valid target.
    QByteArray target = request.url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (!target.startsWith('/'))
        target.prepend('/');
    QByteArray head = request.method + ' ' + target + " HTTP/1.1\r\n";
    for (const auto& [name, value] : headers) {
        if (!isSendableHeader(name, value))
            return std::nullopt;
        head += name + ": " + value + "\r\n";
    }
    return head + "\r\n";
}

// Sorts socket errors into the outcome's kinds. TLS handshake errors fall to the default, so
// onSocketError() marks them apart in tlsFailed.
Trouble troubleOf(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::SocketTimeoutError: return Trouble::timedOut;
    case QAbstractSocket::ConnectionRefusedError:
    case QAbstractSocket::RemoteHostClosedError:
    case QAbstractSocket::HostNotFoundError:
    case QAbstractSocket::NetworkError:
    case QAbstractSocket::TemporaryError:
    case QAbstractSocket::ProxyConnectionRefusedError:
    case QAbstractSocket::ProxyConnectionClosedError:
    case QAbstractSocket::ProxyConnectionTimeoutError:
    case QAbstractSocket::ProxyNotFoundError: return Trouble::connection;
    case QAbstractSocket::ProxyProtocolError: return Trouble::protocol;
    default: return Trouble::other;
    }
}

} // namespace

// The parser's state, the buffer its input is read into, and the static callbacks it calls during
// http_parser_execute(). Each callback finds its connection through parser.data; a nonzero return
// from most of them stops the parser with an error.
struct HttpConnection::Parse {
    http_parser parser{};
    http_parser_settings settings{};
    bool tooLarge = false;
    char slice[kHttpReadSlice];

    static HttpConnection* self(http_parser* p) { return static_cast<HttpConnection*>(p->data); }

    // A header's name and value, each possibly in pieces: a new name starts
    // when a value was being read.
    static int onHeaderField(http_parser* p, const char* at, size_t length)
    {
        // A name split as "Content-" and "Type" arrives in two calls and is joined, because
        // m_inHeaderValue is still false at the second.
        HttpConnection* c = self(p);
        if (c->m_inHeaderValue) {
            c->m_headerName.clear();
            c->m_inHeaderValue = false;
        }
        c->m_headerName.append(at, qsizetype(length));
        return 0;
    }

    static int onHeaderValue(http_parser* p, const char* at, size_t length)
    {
        HttpConnection* c = self(p);
        // The separator goes in only at the first piece of a value, so a value in pieces stays
        // unbroken while a repeated header with "a" then "b" becomes "a, b". An empty earlier
        // value adds no comma.
        QByteArray& slot = c->m_outcome.headers[c->m_headerName.toLower()];
        if (!c->m_inHeaderValue && !slot.isEmpty())
            slot += ", ";
        c->m_inHeaderValue = true;
        slot.append(at, qsizetype(length));
        return 0;
    }

    // The head is whole: a declared length past the cap stops the parser.
    static int onHeadersComplete(http_parser* p)
    {
        HttpConnection* c = self(p);
        c->m_headComplete = true;
        c->m_outcome.status = int(p->status_code);
        const bool head = c->m_request.method == "HEAD";
        if (p->flags & F_CONTENTLENGTH) {
            // The parser's length is unsigned 64-bit; capping it at LLONG_MAX keeps the signed
            // field from turning negative.
            c->m_outcome.expectedLength = qint64(std::min<quint64>(p->content_length, quint64(LLONG_MAX)));
            if (p->content_length > quint64(c->m_request.maxBodyBytes)) {
                // The parser reports only that a callback failed, so this flag tells parse() that
                // the cap was the reason.
                c->m_parse->tooLarge = true;
                return -1;
            }
            // Reserved only after the cap check, so a declared length cannot allocate more than
            // the cap.
            if (!head)
                c->m_outcome.body.reserve(qsizetype(p->content_length));
        }
        const int status = c->m_outcome.status;
        // m_errorBody keeps parse() from restarting the phase timer at each read, which would turn
        // this single limit back into one per gap.
        if (status >= 200 && c->m_request.errorBodyTimeoutMs > 0 && status >= 300 && status != 304) {
            // An error answer's body comes whole within its own time-out.
            c->m_errorBody = true;
            c->m_timer.start(c->m_request.errorBodyTimeoutMs);
        }
        // The declared length is known now and may lengthen the pace bound.
        c->repace();
        // An answer to HEAD has no body, whatever its head declares.
        return head ? 1 : 0;
    }

    // A piece of the body: past the cap, the parser stops before it is kept.
    static int onBody(http_parser* p, const char* at, size_t length)
    {
        HttpConnection* c = self(p);
        QByteArray& body = c->m_outcome.body;
        // With a cap of 100000, a full buffer of capacity 65536 and a piece of 10000, needed is
        // 75536; doubling asks for 131072 and the cap cuts it to 100000. The result is never below
        // needed, which has already passed the cap check.
        const qint64 needed = qint64(body.size()) + qint64(length);
        if (needed > c->m_request.maxBodyBytes) {
            c->m_parse->tooLarge = true;
            return -1;
        }
        // The buffer doubles as it fills, but never past the cap: a body at
        // the cap never holds twice its size while it is copied.
        if (needed > body.capacity())
            body.reserve(qsizetype(
                std::min(c->m_request.maxBodyBytes, std::max({needed, 2 * qint64(body.capacity()), kHttpReadSlice}))));
        body.append(at, qsizetype(length));
        const qint64 expected = c->m_outcome.expectedLength;
        // A chunked answer, or one read up to the close, declares no length: expected stays -1 and
        // no progress is reported.
        if (c->m_request.onDownload && expected > 0)
            c->m_request.onDownload(body.size(), expected);
        return 0;
    }

    // An interim answer (1xx but 101) is passed over; any other ends the
    // exchange, and the parser reads nothing after it.
    static int onMessageComplete(http_parser* p)
    {
        HttpConnection* c = self(p);
        const int status = c->m_outcome.status;
        if (status >= 100 && status < 200 && status != 101) {
            // The parser goes on to the final answer within the same input, so what the interim
            // head left is cleared; otherwise its headers would be joined with the final ones.
            c->m_headComplete = false;
            c->m_outcome.status = 0;
            c->m_outcome.body.clear();
            c->m_outcome.headers.clear();
            c->m_headerName.clear();
            c->m_inHeaderValue = false;
            return 0;
        }
        c->m_messageComplete = true;
        // Both sides must agree: this request was sent to keep the connection, and the answer's
        // version, headers and framing allow it. A body that ends with the close never qualifies.
        c->m_reusable = c->m_keepAlive && http_should_keep_alive(p) != 0;
        // Pausing makes http_parser_execute() return at the end of the message, so its count shows
        // parse() whether bytes follow the answer.
        http_parser_pause(p, 1);
        return 0;
    }
};

HttpConnection::HttpConnection(HttpClientRequest request, int timeoutMs, int deadlineMs, const QNetworkProxy& proxy)
    : m_request(std::move(request)), m_timeoutMs(std::max(1, timeoutMs)), m_deadlineMs(deadlineMs), m_proxy(proxy),
      m_parse(std::make_unique<Parse>())
{
    // The three timers bound the current phase, the whole connection and the minimum pace. All end
    // in the same timedOut, and whichever fires first wins.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { finish(Trouble::timedOut); });
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] { finish(Trouble::timedOut); });
    m_pace.setSingleShot(true);
    connect(&m_pace, &QTimer::timeout, this, [this] { finish(Trouble::timedOut); });
    // Kept apart because feedRequestBody() clears the body once it is out, while repace() still
    // needs its size.
    m_bodySize = m_request.body.size();
    http_parser_init(&m_parse->parser, HTTP_RESPONSE);
    // The parser keeps a plain pointer to this object, which is how the static callbacks reach it.
    m_parse->parser.data = this;
    http_parser_settings_init(&m_parse->settings);
    m_parse->settings.on_header_field = &Parse::onHeaderField;
    m_parse->settings.on_header_value = &Parse::onHeaderValue;
    m_parse->settings.on_headers_complete = &Parse::onHeadersComplete;
    m_parse->settings.on_body = &Parse::onBody;
    m_parse->settings.on_message_complete = &Parse::onMessageComplete;
}

HttpConnection::~HttpConnection()
{
    if (m_socket) {
        // Disconnected first, so that the signals abort() raises do not reach an object being
        // destroyed. A socket given away by releaseSocket() is no longer in m_socket and stays
        // open.
        m_socket->disconnect(this);
        m_socket->abort();
    }
}

void HttpConnection::start()
{
    // The checks come before a socket is made or a timer started. They report at once from inside
    // this call, so the caller has to be connected to finished() beforehand or test isFinished()
    // afterwards.
    const QUrl& url = m_request.url;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return finish(Trouble::protocol, QStringLiteral("Protocol \"%1\" is unknown").arg(scheme));
    std::optional<QByteArray> head = requestHeadOf(m_request, m_keepAlive);
    if (!head)
        return finish(Trouble::protocol, QStringLiteral("The request holds a header that cannot be sent"));
    m_head = std::move(*head);

    const bool tls = isHttps(url);
    if (!m_adopted && tls && !QSslSocket::supportsSsl())
        return finish(Trouble::other, QStringLiteral("TLS is not available"));
    QSslSocket* ssl = nullptr;
    // An adopted socket is already connected, and encrypted for https, so it keeps its proxy and
    // read buffer settings and needs no signal to begin sending.
    if (!m_adopted) {
        ssl = tls ? new QSslSocket(this) : nullptr;
        m_socket = ssl ? ssl : new QTcpSocket(this);
        m_socket->setProxy(m_proxy);
        // With the read buffer bounded, the socket stops taking data from the network when the
        // parser falls behind, instead of storing the answer itself.
        m_socket->setReadBufferSize(kHttpReadSlice);
        if (ssl)
            connect(ssl, &QSslSocket::encrypted, this, &HttpConnection::sendRequest);
        else
            connect(m_socket, &QTcpSocket::connected, this, &HttpConnection::sendRequest);
    }
    connectSocket();

    // Started before repace(), which subtracts the time elapsed since here.
    m_elapsed.start();
    armPhase(m_bodySize == 0 && m_request.headTimeoutMs > 0 ? m_request.headTimeoutMs : m_timeoutMs);
    repace();
    if (m_deadlineMs > 0)
        m_deadline.start(m_deadlineMs);
    // The connected or encrypted signal of an adopted socket has long passed, so the request is
    // sent directly.
    if (m_adopted)
        return sendRequest();
    const QString host = url.host(QUrl::FullyEncoded);
    const quint16 port = quint16(url.port(tls ? 443 : 80));
    if (ssl)
        ssl->connectToHostEncrypted(host, port);
    else
        m_socket->connectToHost(host, port);
}

void HttpConnection::connectSocket()
{
    connect(m_socket, &QTcpSocket::bytesWritten, this, &HttpConnection::feedRequestBody);
    connect(m_socket, &QTcpSocket::readyRead, this, &HttpConnection::readAnswer);
    connect(m_socket, &QTcpSocket::disconnected, this, &HttpConnection::onPeerClosed);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &HttpConnection::onSocketError);
}

void HttpConnection::adopt(QTcpSocket* socket)
{
    // Call before start(). Taking the parent role makes this object delete the socket unless
    // releaseSocket() hands it on.
    socket->setParent(this);
    m_socket = socket;
    m_adopted = true;
}

QTcpSocket* HttpConnection::releaseSocket()
{
    // Unread bytes would be taken for the beginning of the next answer, so they rule the socket
    // out, as does a peer that has closed in the meantime.
    if (!m_finished || !m_reusable || !m_socket || m_outcome.trouble != Trouble::none
        || m_socket->state() != QAbstractSocket::ConnectedState || m_socket->bytesAvailable() > 0)
        return nullptr;
    // Clearing m_socket keeps the destructor from aborting the socket, and removing the parent
    // passes ownership to the caller. finish() has already disconnected its signals from this
    // object.
    QTcpSocket* socket = std::exchange(m_socket, nullptr);
    socket->setParent(nullptr);
    return socket;
}

bool HttpConnection::failedBeforeAnswerOnReuse() const
{
    // A time-out does not count, since the server may still be working on the request.
    return m_finished && m_adopted && !m_answerStarted && m_outcome.trouble == Trouble::connection;
}

void HttpConnection::cancel(const QString& text) { finish(Trouble::connection, text); }

void HttpConnection::armPhase(int ms) { m_timer.start(std::max(1, ms)); }

void HttpConnection::repace()
{
    const qint64 rate = m_request.minimumBytesPerSecond;
    if (rate <= 0 || m_finished)
        return;
    // The larger figure counts, not the sum. At 1000 bytes a second with an allowance of 5000 ms,
    // a body of 20000 bytes gives 25000 ms in total; 3000 ms into the exchange the timer is set to
    // 22000. An undeclared length of -1 never wins, as the body size is at least 0.
    const qint64 moved = std::max({m_bodySize, m_outcome.expectedLength, qint64(m_outcome.body.size())});
    const qint64 totalMs = qint64(m_request.paceAllowanceMs) + moved * 1000 / rate;
    // A bound already passed gives 0, so the time-out fires from the event loop and not inside
    // this call.
    m_pace.start(int(std::clamp<qint64>(totalMs - m_elapsed.elapsed(), 0, INT_MAX)));
}

void HttpConnection::sendRequest()
{
    if (m_finished)
        return;
    m_socket->write(m_head);
    m_head.clear();
    // Until this is set, feedRequestBody() does nothing, so the body cannot go out ahead of the
    // head.
    m_headSent = true;
    if (m_bodySize == 0 && m_request.onUpload)
        m_request.onUpload(0, 0);
    feedRequestBody();
}

void HttpConnection::feedRequestBody()
{
    if (m_finished || m_requestOut || !m_headSent)
        return;
    const QByteArray& body = m_request.body;
    const qint64 slice = std::max<qint64>(1, m_request.uploadSliceBytes);
    // A slice is added only while less than one slice waits in the socket, which keeps the queue
    // under two slices. A body of 150000 bytes with slices of 65536 goes out as 65536, 65536 and
    // 18928, the later ones as bytesWritten reports room.
    while (m_bodySent < body.size() && m_socket->bytesToWrite() < slice) {
        const qint64 n = std::min<qint64>(slice, body.size() - m_bodySent);
        m_socket->write(body.constData() + m_bodySent, n);
        m_bodySent += n;
        ++m_outcome.uploadSlices;
        if (m_request.onUpload) {
            m_request.onUpload(m_bodySent, body.size());
            // The caller's callback may have cancelled the exchange, and the socket is then
            // closed.
            if (m_finished)
                return;
        }
    }
    if (m_bodySent == body.size() && m_socket->bytesToWrite() == 0) {
        // Out whole: the head's time-out now bounds the wait for the answer.
        m_requestOut = true;
        m_request.body.clear();
    }
    // A server may answer before the upload ends. Once its head is in, the timer belongs to the
    // answer's body and a late bytesWritten must not restart it.
    if (!m_headComplete)
        armPhase(m_requestOut && m_request.headTimeoutMs > 0 ? m_request.headTimeoutMs : m_timeoutMs);
}

void HttpConnection::readAnswer()
{
    // m_finished is tested on each pass because parse() can end the exchange and abort the socket.
    while (!m_finished && m_socket->bytesAvailable() > 0) {
        const qint64 n = m_socket->read(m_parse->slice, kHttpReadSlice);
        if (n <= 0)
            return;
        m_answerStarted = true;
        parse(m_parse->slice, n);
    }
}

void HttpConnection::parse(const char* data, qint64 size)
{
    const size_t parsed = http_parser_execute(&m_parse->parser, &m_parse->settings, data, size_t(size));
    // onDownload runs inside the parser and may have ended the exchange; the outcome is then
    // already reported.
    if (m_finished)
        return;
    // Tested before the parser's error, since a callback that stops the parser also leaves an
    // error code, which would be reported as protocol trouble.
    if (m_parse->tooLarge)
        return finish(Trouble::tooLarge);
    // Also ahead of the error test: the pause set at the end of the message counts as an error
    // code. m_reusable is settled before finish(), which closes the socket by it.
    if (m_messageComplete) {
        // Bytes past the answer leave the connection unfit for another.
        if (parsed < size_t(size))
            m_reusable = false;
        return finish(Trouble::none);
    }
    const auto error = http_errno(m_parse->parser.http_errno);
    if (error != HPE_OK)
        return finish(Trouble::protocol, QString::fromLatin1(http_errno_description(error)));
    // Past the head, T bounds each gap between two reads; the head itself
    // must come whole within one T, however it trickles in.
    if (m_headComplete && !m_errorBody)
        armPhase(m_timeoutMs);
    repace();
}

void HttpConnection::onPeerClosed()
{
    if (m_finished)
        return;
    // Bytes that arrived with the close may still be in the socket's buffer and can complete the
    // answer.
    readAnswer();
    if (m_finished)
        return;
    // The end of the stream ends a body read up to the close.
    http_parser_execute(&m_parse->parser, &m_parse->settings, nullptr, 0);
    // Reached by an answer with neither a declared length nor chunks, whose body the close ends. A
    // declared length that falls short leaves the message incomplete and gives connection trouble.
    if (m_messageComplete)
        return finish(Trouble::none);
    finish(Trouble::connection,
           m_headComplete ? QStringLiteral("The connection closed before the whole answer")
                          : QStringLiteral("The remote host closed the connection"));
}

void HttpConnection::onSocketError()
{
    if (m_finished)
        return;
    const QAbstractSocket::SocketError error = m_socket->error();
    // The close arrives as an error too, yet it may be the regular end of a body, so
    // onPeerClosed() decides.
    if (error == QAbstractSocket::RemoteHostClosedError)
        return onPeerClosed();
    // Set before finish(), whose signal lets the receiver read the outcome.
    m_outcome.tlsFailed = error == QAbstractSocket::SslHandshakeFailedError
        || error == QAbstractSocket::SslInternalError || error == QAbstractSocket::SslInvalidUserDataError;
    finish(troubleOf(error), m_socket->errorString());
}

void HttpConnection::abandon()
{
    // Setting m_finished first turns any later cancel() or timer call into a no-op. finished() is
    // not emitted, and the outcome is left without a trouble.
    m_finished = true;
    m_timer.stop();
    m_deadline.stop();
    m_pace.stop();
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
    }
}

void HttpConnection::finish(Trouble trouble, const QString& text)
{
    if (m_finished)
        return;
    // Set before the socket is touched and the signal sent, so a nested call returns at once and
    // the first reason stands.
    m_finished = true;
    m_timer.stop();
    m_deadline.stop();
    m_pace.stop();
    m_outcome.trouble = trouble;
    m_outcome.url = m_request.url;
    m_outcome.troubleText = text;
    if (trouble != Trouble::none)
        m_reusable = false;
    if (m_socket) {
        // Disconnected before abort(), whose signals would otherwise come back to the handlers
        // here.
        m_socket->disconnect(this);
        // A whole answer on a connection kept open leaves it to releaseSocket.
        if (!m_reusable)
            m_socket->abort();
    }
    // Last, when the outcome is complete and the socket is either closed or ready for
    // releaseSocket(), because a receiver may use both straight from its slot.
    emit finished();
}

} // namespace zm::net
